// melvui's feature-module table over the settings engine's.
#include "ui64/entry/module_table.hpp"

#include <array>

#include "core/feature_module_table.hpp"
#include "ui64/features/chapters/chapter_module.hpp"
#include "ui64/features/common/common_module.hpp"
#include "ui64/features/fonts/font_table_module.hpp"
#include "ui64/features/options/free_size_module.hpp"
#include "ui64/features/options/lock_module.hpp"
#include "ui64/features/presets/preset_module.hpp"
#include "ui64/features/options/printer_option_module.hpp"
#include "ui64/features/quality/quality_module.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui64/features/stamps/stamp_module.hpp"
#include "ui64/services/controls/control_services.hpp"

namespace {

// The UI's own callbacks of a module; null where the UI has none yet.
struct UiModuleSlots {
  uint32_t (*command)(SettingsContext *, uint16_t, void *);
  UisModuleControlCallback control;
  uint32_t (*event)(SettingsContext *, uint32_t, void *, void *);
};

// In module order: presets, stamps, print quality, custom sizes, covers and
// chapters, printer options, font substitution, settings summary, usage
// limitation and locks, common pages. A slot the UI has no callback for
// keeps the engine's.
constexpr std::array<UiModuleSlots, kFeatureModuleCount> kUiSlots{{
    {nullptr, PgPresetOnControl, PgPresetOnEvent},
    {nullptr, PgStampOnControl, PgStampOnEvent},
    {PgQualityOnCommand, PgQualityOnControl, nullptr},
    {PgFreeSizeOnCommand, PgFreeSizeOnControl, nullptr},
    {PgChapterOnCommand, PgChapterOnControl, PgChapterOnEvent},
    {nullptr, PgPrinterOptionOnControl, nullptr},
    {nullptr, PgFontTableOnControl, nullptr},
    {nullptr, PgSummaryOnControl, nullptr},
    {PgLockOnCommand, PgLockOnControl, PgLockOnEvent},
    {PgCommonOnCommand, PgCommonOnControl, PgCommonOnEvent},
}};

std::array<FeatureModule, kFeatureModuleCount> Merge() {
  std::array<FeatureModule, kFeatureModuleCount> table{};
  int count = 0;
  const FeatureModule *engine = RulGetFeatureModules(&count);
  for (int n = 0; n < kFeatureModuleCount; ++n) {
    if (engine && n < count) table[n] = engine[n];
    const UiModuleSlots &ui = kUiSlots[n];
    if (ui.command) table[n].command = ui.command;
    if (ui.control) table[n].control = reinterpret_cast<void *>(ui.control);
    if (ui.event) table[n].event = ui.event;
  }
  return table;
}

}  // namespace

const FeatureModule *UiGetFeatureModules(int *count) {
  static const std::array<FeatureModule, kFeatureModuleCount> table = Merge();
  if (count) *count = kFeatureModuleCount;
  return table.data();
}
