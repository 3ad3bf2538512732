// Feature module 1 of melvui: routing of the presets pages' messages and
// the control states of the maintenance dialog's buttons.
#include "ui64/features/presets/preset_module.hpp"

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/user_lists.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/features/presets/preset_maintenance.hpp"
#include "ui64/features/presets/preset_pages.hpp"
#include "ui64/services/settings/ui_presets.hpp"

namespace item = melv::item;

namespace {

// Whether the maintenance button is disabled for the selected slot e of n
// entries; false with answered unset for any other control.
bool MaintenanceButtonDisabled(uint16_t id, int e, int n, bool &answered) {
  // answered is set first so each listed case only returns the disabled flag; the default case
  // clears it so the caller leaves the control alone.
  answered = true;
  switch (id) {
    // Enabled only for 1 < e < n, so slots 0 and 1 never move back: with n = 4, e = 1 is disabled
    // and e = 2 enabled.
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVEBACK: return !(1 < e && e < n);
    // Enabled only for 0 < e < n-1: with n = 4, e = 2 is enabled and e = 3, the last entry, is
    // disabled.
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVENEXT: return !(0 < e && e < n - 1);
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_DELETE: return !(0 < e && e < n);
    // Import is disabled once the list holds 16 or more entries.
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_LOAD: return n > 15;
    // Save needs a selection; a negative e means none.
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_SAVE: return e < 0;
    default: answered = false; return false;
  }
}

// arg[0] holds the control, arg[1] the page (null is accepted), and arg[2] receives 1 when a state
// was set.
uint32_t MaintenanceButtonState(SettingsContext *context, uint64_t *arg) {
  auto *control = arg ? reinterpret_cast<ControlDescriptor *>(static_cast<uintptr_t>(arg[0])) : nullptr;
  const auto *page = arg ? reinterpret_cast<const PageDescriptor *>(static_cast<uintptr_t>(arg[1])) : nullptr;
  if (!control || (page && page->id != PageId::MVX_IDD_MAINTENANCE)) return 0;
  // The item's value is read as a signed byte, so a low byte of 0xFF gives e = -1, no selection.
  const auto e = static_cast<int8_t>(CfgGetItemValue(context, kMaintenanceListItem));
  bool answered = false;
  const bool disabled = MaintenanceButtonDisabled(control->id, e, CfgGetPresetCount(context), answered);
  if (!answered) return 0;
  // The disable bits are cleared first, then bit 2 is set only when the button is disabled.
  control->state = static_cast<uint16_t>((control->state & ~kControlDisableMask) | (disabled ? 1u << 2 : 0u));
  arg[2] = 1;
  return 1;
}

}  // namespace

void PgCommitPresetIconList(SettingsContext *context) {
  PageDescriptor *page = CfgFindPage(context, PageId::MVX_IDD_PRESET);
  ControlDescriptor *list = page ? CfgFindControlById(context, page, ControlId::MVX_IDC_PRESET_ICONLIST) : nullptr;
  // With no PRESET page or icon list, nothing is committed.
  if (list) UiCommitControlValue(context, page, list, 0, 0);
}

void PgSelectPresetSlot(SettingsContext *context, int slot) {
  UisLoadPresetSlot(context, slot);
  // The slot is loaded before item 37 takes 119 + slot, and the icon list is committed last.
  CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionFirst + static_cast<uint32_t>(slot));
  PgCommitPresetIconList(context);
}

intptr_t PgPresetOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message, uintptr_t first, intptr_t second, void *privateBlock) {
  if (!context || !context->work || !page) return 0;
  if (page->id == PageId::MVX_IDD_MAINTENANCE)
    return PgMaintenanceOnControl(context, page, control, message, first, second, privateBlock);
  const PresetCall call{context, page, control, message, first, second};
  // The save dialog's messages go nowhere else; other pages try the PRESET handler first, and only
  // its 0 passes the message to the choices handler.
  if (page->id == PageId::MVX_IDD_DIALOG_SAVE_PRESET) return PgOnSavePresetDialog(call);
  if (const intptr_t answer = PgOnPresetPage(call)) return answer;
  return PgOnPresetChoices(call);
}

uint32_t PgPresetOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  // Every event except control state is answered 0.
  if (event != kEventControlState || !context) return 0;
  return MaintenanceButtonState(context, static_cast<uint64_t *>(argument));
}
