// Feature module 3, print quality: the user's list of colour-matching
// profiles, each a name and a profile file path, kept per printer and per
// display language in the per-printer ini ("CmmCount", "CmmDefault",
// "CmmMax" in the language section; entry n in the section
// "ColorMatching<n><language code>", keys "kdmColorMatchingMode" and
// "wdmColorProfilePath"). A colour-matching setting (133, 961-963) selects
// user profile n by holding 200 + n.
//
// Profiles are loaded into and stored from the texts of the add-profile
// dialog's name and file controls (2823 and 2825 on page 4011), which the
// work area keeps (ColorMatchingState); a missing control skips its half.
// The ini is outside input: "CmmCount" and "CmmMax" are taken at most 16
// (only 200-215 select a profile) and never below 0, texts are cut at 260
// characters.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct ControlDescriptor;

inline constexpr int kCmmMaxProfiles = 16;
inline constexpr uint32_t kCmmFirstProfileValue = 200;
// The colour-matching settings: kdmColorMatchingMode, then the text, line
// and image values used while the adjustment is per object.
inline constexpr uint16_t kCmmChoiceItems[4] = {133, 961, 962, 963};

// The name (2823) and file (2825) controls of page 4011 and the list
// control (2256) of page 4010; null when the context's pages lack them.
ControlDescriptor *RulFindCmmModeControl(SettingsContext *context);
ControlDescriptor *RulFindCmmPathControl(SettingsContext *context);
ControlDescriptor *RulFindCmmListControl(SettingsContext *context);
// The texts behind the name and file controls; null without the control.
char16_t *RulGetCmmProfileName(SettingsContext *context);
char16_t *RulGetCmmProfilePath(SettingsContext *context);

// The list values: "CmmCount" (0-16), "CmmMax" (default 16, at most 16) and
// "CmmDefault" (default 4), the supplied profiles leading the list.
int RulGetCmmCount(SettingsContext *context);
void RulSetCmmCount(SettingsContext *context, int n);
int RulGetCmmMax(SettingsContext *context);
int RulGetCmmDefault(SettingsContext *context);

// Entry n into the texts: n at or above the count loads entry 0, a negative
// n empty texts. RulSelectCmmProfile and RulLoadCmmProfileToControls are the
// same here (both reach the texts through the controls).
void RulSelectCmmProfile(SettingsContext *context, int n);
void RulLoadCmmProfileToControls(SettingsContext *context, int n);
// The texts stored as entry n for 0 <= n < count; nothing otherwise.
void RulStoreCmmProfileChoice(SettingsContext *context, int n);
// Entry n removed (the later entries move up, the count drops by one); the
// section of the old last entry stays in the file.
void RulDeleteCmmProfile(SettingsContext *context, int n);
// value - 200 when it is an entry of the list, else -1; of an item's value;
// of the list control's item (-1 without the control or its item).
int RulCmmIndexFromValue(SettingsContext *context, uint32_t value);
int RulCmmIndexOfItem(SettingsContext *context, uint16_t id);
int RulCmmIndexOfListControl(SettingsContext *context);

// Judge-hook items 1292-1307: 1292 the selected entry is a supplied one,
// 1293 the list is full, 1294 the file control exists; the rest 0.
uint32_t RulCmmJudgeHook(SettingsContext *context, uint16_t id);

// The colour-matching value in force saved (before a deletion), restored
// when a user quality dialog (page kind 0x20) is cancelled, and cleared when
// it is confirmed. The page is a PageDescriptor or null.
void RulSaveColorMatchingChoice(SettingsContext *context);
void RulRestoreColorMatchingChoice(SettingsContext *context, void *page);
void RulClearColorMatchingSave(SettingsContext *context, void *page);
// Event 36: a colour-matching value that points past the list takes the
// selected user quality set's value; values below 200 never change.
void RulFixCmmChoicesAfterChange(SettingsContext *context);

uint32_t RulQualityOnCommand(SettingsContext *context, uint16_t command, void *privateBlock);
uint32_t RulQualityOnEvent(SettingsContext *context, uint32_t event, void *argument, void *privateBlock);
