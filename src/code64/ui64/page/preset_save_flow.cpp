// The final check of a page and the preset-save flow of the save-as-new
// (11111) and overwrite (22222) buttons: the name checked, the save-preset
// dialog for a new entry, the entry appended or its file resolved, the
// settings saved into the slot and the sheet's OK pressed again.
#include <memory>
#include <new>

#include "core/dialog_ids.hpp"
#include "core/feature_module_table.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/page/page_internal.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/page/page_neighbours.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kEmptyPresetName = 10031;
constexpr uint16_t kPresetNotWritable = 10024;
constexpr uint16_t kConfirmOverwrite = 10032;
constexpr int kNameChars = 1025;

// The overwrite's name check → false when refused.
bool CheckOverwriteName(const UiPageCall &call) {
  // The sheet's shared scratch buffer; AppendPresetEntry reuses it for the file name.
  char16_t *name = call.context->work->sheet.scratchText;
  name[0] = 0;
  CfgReadItemText(call.context, CfgFindDescriptor(call.context, item::wdmPresetName), name);
  if (name[0] == 0) {
    UiShowPageMessage(call.context, call.window, kEmptyPresetName, MB_ICONWARNING);
    return false;
  }
  const int current = UiSelectedPresetSlot(call.context);
  // A result of 0 is refused, a negative result passes, and a positive slot must also be writable.
  const int slot = PgFindPresetSlotByName(call.context, name, current);
  if (slot == 0 || (slot > 0 && !UisIsPresetSlotWritable(call.context, slot))) {
    UiShowPageMessage(call.context, call.window, kPresetNotWritable, MB_ICONWARNING);
    return false;
  }
  // The name belongs to a slot other than the selected one: after the user confirms, that slot is
  // selected so the save goes into it.
  if (slot > 0 && slot != current) {
    if (UiShowPageMessage(call.context, call.window, kConfirmOverwrite, MB_ICONWARNING | MB_YESNO) != IDYES)
      return false;
    CfgSetItemOption(call.context, item::kdmPresetNo, kPresetOptionFirst + static_cast<uint32_t>(slot));
  }
  return true;
}

// A new preset entry for the settings as they stand, selected; the slot
// stays as it was when the name buffers cannot be had.
void AppendPresetEntry(const UiPageCall &call) {
  char16_t *file = call.context->work->sheet.scratchText;
  UisAllocUserSettingsFileName(call.context, file);
  // Both buffers are allocated without throwing and zero-filled; if either fails, the function
  // returns after the file name was allocated but before any entry is appended or selected.
  std::unique_ptr<char16_t[]> name(new (std::nothrow) char16_t[kNameChars]());
  std::unique_ptr<char16_t[]> comment(new (std::nothrow) char16_t[kNameChars]());
  if (!name || !comment) return;
  CfgReadItemText(call.context, CfgFindDescriptor(call.context, item::wdmPresetName), name.get());
  CfgReadItemText(call.context, CfgFindDescriptor(call.context, item::wdmPresetComment), comment.get());
  RulAppendPresetListEntry(call.context, file, name.get(), comment.get());
  CfgSetItemOption(call.context, item::kdmPresetNo,
                   kPresetOptionNone + static_cast<uint32_t>(CfgGetPresetCount(call.context)));
}

}  // namespace

int UiShowPageMessage(SettingsContext *context, HWND owner, uint16_t stringId, uint32_t type) {
  // Splits the MessageBox-style type into its icon and button parts: MB_ICONWARNING | MB_YESNO
  // gives icon MB_ICONWARNING and buttons MB_YESNO.
  return UiMessageBoxStyled(context, owner, stringId, static_cast<uint16_t>(type & MB_ICONMASK),
                            static_cast<uint16_t>(type & MB_TYPEMASK));
}

int UiRunFinalPageCheck(const UiPageCall &call) {
  // A blank descriptor that carries only the node of the page's name, when the page has one, so
  // the commit applies the page's own rules.
  ControlDescriptor blank{};
  if (call.page && call.page->nameIndex) blank.node = CfgFindUiNode(call.context, call.page->nameIndex);
  SheetState &sheet = call.context->work->sheet;
  const uint8_t former = sheet.applied;
  sheet.applied = 1;
  // The check passes only if the commit returns 0 and leaves applied nonzero, so the commit can
  // refuse either way; applied is restored afterwards whatever the result.
  const bool refused = UiCommitControlValue(call.context, call.page, &blank, 0, 0) != 0;
  const bool passed = !refused && sheet.applied != 0;
  sheet.applied = former;
  return passed ? 1 : 0;
}

INT_PTR UiRunPresetSave(const UiPageCall &call, uint16_t command, uint16_t received) {
  SettingsContext *context = call.context;
  // A failed check clears the under-way bit and refreshes the page incrementally.
  if (!UiRunFinalPageCheck(call)) {
    CfgClearPendingUpdates(context, kUiSaveAsNewUnderWay);
    UiRefreshCallPage(call, 0);
    return FALSE;
  }
  if (command == kUiOverwritePreset && !CheckOverwriteName(call)) {
    UisDispatchControlEvent(context, call.page, nullptr, kUiChangeRefused, 0, 0);
    return FALSE;
  }
  // Every early return comes before the wait cursor is set, so the cursor never has to be restored
  // on these paths.
  if (command == kUiSaveAsNewPreset && UiRunSubDialog(context, kSubDialogSingle, PageId::MVX_IDD_DIALOG_SAVE_PRESET, call.window) == IDCANCEL)
    return FALSE;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // An option below kPresetOptionFirst means no slot is selected, so a new entry is appended;
  // otherwise the selected slot's file is resolved.
  if (CfgGetItemOption(context, item::kdmPresetNo) < kPresetOptionFirst) {
    AppendPresetEntry(call);
  } else {
    char16_t file[MAX_PATH] = {};
    UisGetPresetSlotFileForSave(context, UiSelectedPresetSlot(context), file);
  }
  // The slot is the option minus kPresetOptionFirst: an option of kPresetOptionFirst+3 gives slot
  // 3, and only slots from 1 to kPresetSlots-1 are saved.
  const int slot = static_cast<int>(CfgGetItemOption(context, item::kdmPresetNo)) - static_cast<int>(kPresetOptionFirst);
  if (slot > 0 && slot < kPresetSlots) {
    char16_t key[kListKeyChars] = {};
    CfgFormatPresetKey(key, slot, 0);
    UisSavePresetSlot(context, key);
  }
  UiRefreshPresetControls(context);
  // After the preset controls are refreshed, the option is set back to the computed slot.
  CfgSetItemOption(context, item::kdmPresetNo, kPresetOptionFirst + static_cast<uint32_t>(slot));
  // Only when the command arrived as one of the two ids, not remapped from a control's flag, is
  // the save-before-OK bit cleared and the sheet's OK pressed again, so PSN_APPLY goes through.
  if (received == kUiSaveAsNewPreset || received == kUiOverwritePreset) {
    CfgClearPendingUpdates(context, kUiSavePresetBeforeOk);
    PostMessageW(call.window, WM_COMMAND, kUiPressSheetOk, 0);
  }
  SetCursor(previous);
  UiRefreshCallPage(call, 0);
  return FALSE;
}
