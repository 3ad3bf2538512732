// The feature-module table of the settings library: one row per module in
// dispatch order.
#include "core/chapters.hpp"
#include "core/color_matching.hpp"
#include "core/feature_module_table.hpp"
#include "core/free_size_module.hpp"
#include "core/setting_locks.hpp"

namespace {

// The chapter module keeps its state in the work area; the block stays for
// the table's layout.
constexpr int64_t kChapterPrivateSize = 8;

constexpr FeatureModule kModules[kFeatureModuleCount] = {
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 1 presets
    {0, nullptr, RulStampsOnCommand, nullptr, RulModuleAnswersNothing},           // 2 stamps
    {0, nullptr, RulQualityOnCommand, nullptr, RulQualityOnEvent},                // 3 print quality
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulFreeSizeOnEvent},            // 4 custom paper size
    {kChapterPrivateSize, nullptr, RulChapterOnCommand, nullptr, RulChapterOnEvent},  // 5 chapters
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 6 printer options
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulFontSubstitutionOnEvent},    // 7 font substitution
    {0, nullptr, RulModuleClaimsNothing, nullptr, RulModuleAnswersNothing},       // 8 settings summary
    {0, nullptr, RulLockOnCommand, nullptr, RulLockOnEvent},                      // 9 setting locks
    {0, nullptr, RulCommonPagesOnCommand, nullptr, RulCommonPagesOnEvent},        // 10 common pages
};

}  // namespace

const FeatureModule *RulGetFeatureModules(int *count) {
  if (count) *count = kFeatureModuleCount;
  return kModules;
}
