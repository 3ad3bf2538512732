// The UI's builds of a few settings-library operations (languages, value
// checks, the user quality file, custom-size trays, offered values) and the
// small getters the pages and entry points use.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

// The model's descriptor of an item (device modes from outside are read
// with it, as they have no context); null for an unknown id.
const ItemDescriptor *UisTemplateDescriptor(uint16_t id);
#include "core/template_context.hpp"
#include "plat/devmode.h"

// ---- Languages ----------------------------------------------------------
// The language of the driver's help file (its DRIVER_INFO_3 pHelpFile): the
// index, 1 without a help file; the code, "us" without one.
uint32_t UisGetHelpFileLanguageIndex(SettingsContext *context);
const char16_t *UisGetHelpFileLanguageCode(SettingsContext *context);
// The code of printer data "HelpFileName"; "us" when missing.
const char16_t *UisGetPrinterDataHelpLanguageCode(HANDLE printer);
// The language index of the user's default locale; 0xFFFF when no row of
// the language table matches.
uint32_t UisGetUserLanguageIndex();
inline constexpr uint32_t kUisNoLanguage = 0xFFFF;
// The primary language id of an index (no sub-language); 0 when unknown.
uint32_t UisGetPrimaryLanguageId(uint32_t index);

// ---- Item checks and writes --------------------------------------------
// The value check of an item against its node: 0 rejected, 1 accepted,
// 4 disabled, 5 hidden; the settings library's check.
int UisCheckListItemChoice(ItemDescriptor *descriptor, uint16_t item, uint32_t value, SettingsContext *context);
// N-up kind of an N-up type; *flag 1, or 2 for type 3. 0 for other types.
uint32_t UisRemapNupType(uint32_t type, uint32_t *flag);
// With kdmUseUserMacro 1 and kdmUserPrintMacro 32-39 or 160 imports the
// quality file of key "QualityList<macro - 32>" (128 for 160); with merge
// flag 0x80000 loads that entry's name.
void UisApplyUserMacroFile(SettingsContext *context);
// For a user-defined paper (256, 384-393, 448; else 0): refreshes its
// custom-size slot from the current user size (256 and 448) and takes the
// slot's tray; mode 0 → the tray, mode 1 writes it into dmDefaultSource
// and → 1, other modes → 0.
int UisUpdateCustomSizeTray(SettingsContext *context, uint32_t paper, int mode);
int UisApplyFreeSizeTray(SettingsContext *context, uint32_t paper, int mode);
// 0 when the device mode's colour-machine bit is clear, or flags bit 0 is
// set and dmColor is 1 (monochrome); else 1.
int UisIsColorOutput(uint32_t flags, const DEVMODEW *devmode);
// Bit n of the low 8 bits of value.
int UisBit(uint32_t value, int n);
// The offered resolution pairs {x, y}: the count (pairs null) or the fill.
int UisListResolutions(SettingsContext *context, int32_t *pairs);
// 1 when the allowed-values query, off entries left out, reports a value.
int UisHasAllowedValue(SettingsContext *context, uint16_t item);
// The offered values of the item's node: *count their number; 1 when at
// least one is offered and they were not copied for want of an output or
// room, else 0 (copied, or none offered).
int UisListOfferedValues(SettingsContext *context, uint16_t item, uint32_t capacity, uint32_t *values,
                         uint32_t *count, int skipDisabled);
// Empty handlers for the UI's handler tables.
int UisIgnoreItemEvent(SettingsContext *context, uintptr_t argument);
int UisIgnoreDevmodeEvent(SettingsContext *context, uintptr_t argument);

// ---- Getters -----------------------------------------------------------
// The context's current settings buffer.
uint8_t *UisGetSettingsBuffer(SettingsContext *context);
// The UI library's read-only model database.
const ModelDatabase *UisGetModelDatabase();
// The number of user paper-size slots: 10.
inline constexpr int kUisFreeSizeSlots = 10;
int UisGetFreeSizeMax(SettingsContext *context);
