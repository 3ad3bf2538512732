// The feature-module table of the settings library, with the frames of the
// large modules still to come (colour-matching profiles, setting locks):
// each claims its commands and events so dispatch order
// holds, and does the least its neighbours rely on until its own behaviour
// is built.
#include "core/build_variant.hpp"
#include "core/chapters.hpp"
#include "core/feature_module_table.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

bool InRange(uint32_t code, uint32_t low, uint32_t high) { return code >= low && code <= high; }

// --- Module 3, print quality and colour-matching profiles ---

uint32_t QualityOnCommand(SettingsContext *, uint16_t command, void *) {
  return InRange(command, kCommandAddCmmProfile, kCommandSelectCmmProfileInForce) ? 1 : 0;
}

// kEventPostFormatText (the profile texts 565-580) is passed on until the profile list
// exists: claiming it would leave the caller's text buffer unwritten.
uint32_t QualityOnEvent(SettingsContext *, uint32_t event, void *, void *) {
  return event == kEventCopySettingsIni || event == kEventFixColorMatchingChoices || event == kEventPictureShading ||
                 event == kEventScrollReversedQuery
             ? 1
             : 0;
}

// --- Module 9, usage limitation and setting locks ---

bool IsLockCode(uint16_t code) {
  for (const LockCodePair *pair = CfgGetLockPairTable(); pair && pair->code; ++pair)
    if (pair->code == code) return true;
  return false;
}

uint32_t LockOnCommand(SettingsContext *context, uint16_t command, void *) {
  if (command == kCommandApplyLockData) return 1;
  return InRange(command, kCommandFirstLockCode, kCommandLastLockCode) && CfgGetItemValue(context, item::kdmLock000InfoBitDefault) &&
                 IsLockCode(command)
             ? 1
             : 0;
}

uint32_t LockOnEvent(SettingsContext *, uint32_t event, void *, void *) { return event == kEventApplySettingLocks || event == kEventApplyResolutionLocks ? 1 : 0; }

// The chapter module keeps its state in the work area; the block stays for
// the table's layout.
constexpr int64_t kChapterPrivateSize = 8;

constexpr FeatureModule kModules[kFeatureModuleCount] = {
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 1 presets
    {0, nullptr, RulStampsOnCommand, nullptr, RulModuleAnswersNothing},           // 2 stamps
    {0, nullptr, QualityOnCommand, nullptr, QualityOnEvent},                      // 3 print quality
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulFreeSizeOnEvent},            // 4 custom paper size
    {kChapterPrivateSize, nullptr, RulChapterOnCommand, nullptr, RulChapterOnEvent},  // 5 chapters
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 6 printer options
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulFontSubstitutionOnEvent},    // 7 font substitution
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 8 settings summary
    {0, nullptr, LockOnCommand, nullptr, LockOnEvent},                            // 9 setting locks
    {0, nullptr, RulCommonPagesOnCommand, nullptr, RulCommonPagesOnEvent},        // 10 common pages
};

}  // namespace

const FeatureModule *RulGetFeatureModules(int *count) {
  if (count) *count = kFeatureModuleCount;
  return kModules;
}
