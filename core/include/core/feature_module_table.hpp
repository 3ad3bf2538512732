// The settings library's ten feature modules: the table every context
// copies, the judge-hook items the rules read, and the preset-list writes.
//
// Row order is dispatch order: 1 presets, 2 stamps, 3 print quality and
// colour-matching profiles, 4 custom paper size, 5 covers, inserted sheets
// and chapters, 6 printer options, 7 font substitution, 8 settings summary,
// 9 setting locks, 10 common pages.
#pragma once

#include <cstdint>

#include "core/feature_modules.hpp"
#include "core/user_lists.hpp"

// Control state word: bits 0-1 hide, bits 2-3 disable.
inline constexpr uint16_t kControlHideMask = 0x3;
inline constexpr uint16_t kControlDisableMask = 0xc;
// Lock-flags bit of a combo whose choice changed its item: the refresh that
// follows keeps its list instead of rebuilding it.
inline constexpr uint32_t kLockFlagKeepList = 0x2;

// The table (count 10). Installed as CoreHooks::getFeatureModules.
const FeatureModule *RulGetFeatureModules(int *count);

// Items 1260-1419: group 2 (1292-1307) from the colour-matching profiles,
// group 9 (1404-1419) from the common pages, every other item 0.
uint32_t RulJudgeHookValue(SettingsContext *context, uint16_t id);
// Item 1404: 1 while dmCopies is below kdmSeparationSheetCycle; 1405-1419 0.
uint32_t RulSeparationJudgeHook(SettingsContext *context, uint16_t id);

// 1 for the texts read against a '*' default (kdmCopyProtectChar and
// wdmAuthenticationUserName), so a stored empty text is not a missing key.
int RulIsMaskedTextItem(uint16_t id);

// Callbacks of the small modules, shared by the table's rows.
uint32_t RulModuleClaimsNothing(SettingsContext *, uint16_t, void *);
uint32_t RulModuleAnswersNothing(SettingsContext *, uint32_t, void *, void *);
uint32_t RulStampsOnCommand(SettingsContext *context, uint16_t command, void *);
uint32_t RulFontSubstitutionOnEvent(SettingsContext *context, uint32_t event, void *argument, void *);
uint32_t RulCommonPagesOnCommand(SettingsContext *context, uint16_t command, void *);
uint32_t RulCommonPagesOnEvent(SettingsContext *context, uint32_t event, void *argument, void *);
