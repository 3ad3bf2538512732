// The preset maintenance dialog: its list of the saved presets (filled
// here, as its item is the dialog's own slot item and not the preset in
// force), the move, delete, load and refresh buttons, the name and comment
// edits that save into the selected slot's file, and the device-option
// snapshot of the refresh. Entry 0 is the default entry: never moved,
// deleted or saved over from here.
#include "ui64/features/presets/preset_maintenance.hpp"

#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/features/options/settings_summary.hpp"
#include "ui64/refresh/cross_page_refresh.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/runner/file_dialog_results.hpp"
#include "ui64/services/controls/control_text.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/subclass/hint_popup.hpp"

namespace {

// The dialog's status control; ControlMessage rebuilds its summary text on every WM_PAINT.
constexpr ControlId kSummary = ControlId::MVX_IDC_MAINTENANCE_STATUS;

// Shown by HasRoom when the list already holds kPresetSlots entries, before any file is added.
constexpr uint16_t kNoRoomMessage = 10049;
// Shown by ShowDuplicate when a refresh found two entries with the same stored name.
constexpr uint16_t kNameTakenMessage = 10052;
// Shown by PgRequirePresetName when the name item is empty, so the slot is not saved.
constexpr uint16_t kNameMissingMessage = 10031;

// Every list of the preset module shows the entries in slot order.
constexpr int kSlotOrder = 0;
// What a settings file calls its preset: the field names of the items the
// name and comment edits show.
constexpr const char16_t *kFileNameKey = u"wdmPresetName";
// ImportFile reads both keys from the printer's section of the chosen settings file itself, not
// from the per-printer ini.
constexpr const char16_t *kFileCommentKey = u"wdmPresetComment";
// Custom-media items, snapshotted with the device items.
constexpr uint16_t kCustomMediaFirst = 1495, kCustomMediaLast = 1543;

// The dialog as one handler sees it: its page, window and entry list.
struct Dialog {
  SettingsContext *context;
  PageDescriptor *page;
  // The entry list. The message handler and the import require its window; PgRequirePresetName may
  // leave it null, and then only guarded calls touch it.
  ControlDescriptor *list;
  HWND window;
};

// The selected row is taken as the slot; -1 (LB_ERR) when nothing is selected, which Move, Delete
// and EditText all reject as below 1.
int Selection(const Dialog &dialog) {
  return static_cast<int>(SendMessageW(dialog.list->window, LB_GETCURSEL, 0, 0));
}

// Only moves the list's highlight; the item's option and the loaded settings stay as they are (see
// CommitSlot and LoadAndShow).
void Select(const Dialog &dialog, int slot) {
  SendMessageW(dialog.list->window, LB_SETCURSEL, static_cast<WPARAM>(slot), 0);
}

void WriteSlotOption(const Dialog &dialog, uint32_t option) {
  if (dialog.list->item) CfgWriteItemOption(dialog.context, dialog.list->item, option);
}

// The slot written to the list's item and committed, as a selection would.
void CommitSlot(const Dialog &dialog, int slot) {
  WriteSlotOption(dialog, kPresetOptionFirst + static_cast<uint32_t>(slot));
  UiCommitControlValue(dialog.context, dialog.page, dialog.list, 0, 0);
}

// Loads the slot into the settings and shows it as the selected entry.
void LoadAndShow(const Dialog &dialog, int slot) {
  // The settings are loaded before the commit and the page refresh, which then show the new slot's
  // values.
  UisLoadPresetSlot(dialog.context, slot);
  CommitSlot(dialog, slot);
  UiRefreshPage(dialog.context, dialog.page, 1);
}

void ShowEntryTexts(const Dialog &dialog, int slot) {
  // One buffer of kPresetTextLength characters serves both reads; PgReadPresetEntryText empties it
  // first, so a slot without keys shows empty edits, and c_str ends each text at its first null.
  std::u16string text(kPresetTextLength, u'\0');
  PgReadPresetEntryText(dialog.context, kSlotOrder, slot, kPresetEntryName, text.data());
  UisSetControlItemText(dialog.context, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME, text.c_str());
  PgReadPresetEntryText(dialog.context, kSlotOrder, slot, kPresetEntryComment, text.data());
  UisSetControlItemText(dialog.context, ControlId::MVX_IDC_MAINTENANCE_EDIT_HELP, text.c_str());
}

HWND ControlWindow(const Dialog &dialog, ControlId id) {
  const ControlDescriptor *control = CfgFindControlById(dialog.context, dialog.page, id);
  return control ? control->window : nullptr;
}

void FocusNameEdit(const Dialog &dialog) {
  if (HWND edit = ControlWindow(dialog, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME)) SetFocus(edit);
}

// The entries as the icon-list kind draws them: the slot's key stem as the
// text and its option id as the data, at most the stored count.
intptr_t FillEntries(const Dialog &dialog) {
  HWND window = dialog.list->window;
  SendMessageW(window, LB_RESETCONTENT, 0, 0);
  const int count = CfgGetPresetCount(dialog.context);
  for (int slot = 0; slot < count && slot < kPresetSlots; ++slot) {
    char16_t stem[kListKeyChars] = {};
    CfgFormatPresetKey(stem, slot, 0);
    const LRESULT entry = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(stem));
    // Adding stops at the first row the list refuses, so later slots stay out.
    if (entry < 0) break;
    SendMessageW(window, LB_SETITEMDATA, static_cast<WPARAM>(entry), kPresetOptionFirst + slot);
  }
  // The dialog's own slot item, not kdmPresetNo, picks the row: option kPresetOptionFirst + 3
  // selects row 3. Without an item, or with an option below the first, nothing is selected.
  const auto selected =
      dialog.list->item ? static_cast<int64_t>(CfgReadItemOption(dialog.context, dialog.list->item)) : -1;
  if (selected >= kPresetOptionFirst) Select(dialog, static_cast<int>(selected - kPresetOptionFirst));
  return 1;
}

// --- Moving and deleting ---

void Move(const Dialog &dialog, int step) {
  // Entry 0 stays put both ways: a move from it, or one that would land on it, is dropped. With 4
  // entries, moving back from 1 gives 0 and moving next from 3 keeps 3, so neither changes
  // anything.
  const int from = Selection(dialog);
  const int count = CfgGetPresetCount(dialog.context);
  int to = from;
  if (step < 0 && from > 0) to = from - 1;
  if (step > 0 && from < count - 1) to = from + 1;
  if (to == from || from < 1 || to < 1) return;
  PgSwapPresetEntries(dialog.context, kSlotOrder, from, to);
  UiRefreshPresetControls(dialog.context);
  Select(dialog, to);
  // The moved entry's option goes into the item, but the slot is neither reloaded nor committed
  // here.
  WriteSlotOption(dialog, kPresetOptionFirst + static_cast<uint32_t>(to));
  ShowEntryTexts(dialog, to);
  UiRefreshPage(dialog.context, dialog.page, 0);
}

intptr_t Delete(const Dialog &dialog, ControlDescriptor *button) {
  const int slot = Selection(dialog);
  // Entry 0, or no selection, answers 0: the message is left unhandled.
  if (slot < 1) return 0;
  // Unless the prompt for the button's node returns IDOK, the message counts as handled and the
  // list stays as it is.
  if (UiPromptConstraintConflict(dialog.context, dialog.page, button->node) != IDOK) return 1;
  const int count = CfgGetPresetCount(dialog.context);
  if (slot >= count) return 1;
  // The entry travels to the end, where only the last one can be removed.
  for (int n = slot; n < count - 1; ++n) PgSwapPresetEntries(dialog.context, kSlotOrder, n, n + 1);
  // Worked case: 5 entries with slot 2 selected swap 2 with 3 and 3 with 4, then remove entry 4,
  // which now holds the deleted preset.
  PgDeletePresetEntry(dialog.context, kSlotOrder, count - 1);
  UiRefreshPresetControls(dialog.context);
  // The entry now at the same position stays selected, or the new last one when the last was
  // removed: slot 4 of 5 keeps 3, slot 2 of 5 keeps 2. As slot is at least 1, count is at least 2
  // and kept never drops below 0.
  const int kept = slot >= count - 1 ? count - 2 : slot;
  Select(dialog, kept);
  UisLoadPresetSlot(dialog.context, kept);
  CommitSlot(dialog, kept);
  ShowEntryTexts(dialog, kept);
  UiRefreshPage(dialog.context, dialog.page, 1);
  return 1;
}

// --- Import ---

// Appends one chosen settings file, named by its preset name or else by
// its file name without the last extension, and selects it → false when
// the list could not be written.
bool ImportFile(const Dialog &dialog, const std::u16string &path) {
  const char16_t *section = CfgGetPrinterSection(dialog.context);
  std::u16string name(kPresetTextLength, u'\0');
  std::u16string comment(kPresetTextLength, u'\0');
  CfgIniReadString(section, kFileNameKey, u"", name.data(), kPresetTextLength, path.c_str());
  CfgIniReadString(section, kFileCommentKey, u"", comment.data(), kPresetTextLength, path.c_str());
  // Both strings were sized to kPresetTextLength with nulls, so the name is cut at its first null
  // before empty() tests whether anything was read.
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  if (name.empty()) {
    // Fallback example: a path ending in \Office.v2.nst gives the name Office.v2; a file name
    // without a dot is kept whole.
    const size_t slash = path.rfind(u'\\');
    name = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos) name.resize(dot);
  }
  // Success is judged only by Count growing by exactly one across the append.
  const int before = CfgGetPresetCount(dialog.context);
  RulAppendPresetListEntry(dialog.context, path.c_str(), name.c_str(), comment.c_str());
  const int count = CfgGetPresetCount(dialog.context);
  if (count != before + 1) return false;
  UisLoadPresetSlot(dialog.context, count - 1);
  CommitSlot(dialog, count - 1);
  UiRefreshPresetControls(dialog.context);
  WriteSlotOption(dialog, kPresetOptionNone + static_cast<uint32_t>(count));
  UiRefreshPage(dialog.context, dialog.page, 1);
  return true;
}

// Files beyond the list's 16 entries are left out, said once.
bool HasRoom(const Dialog &dialog) {
  // Each failing call shows the message, but ImportSeveral stops at the first false, so a batch
  // says it once.
  if (CfgGetPresetCount(dialog.context) < kPresetSlots) return true;
  UiMessageBoxOk(dialog.context, dialog.window, kNoRoomMessage);
  return false;
}

void ImportSeveral(const Dialog &dialog, const std::u16string &text, int firstName) {
  // firstName is the index where the first file name starts, just past the folder and one
  // separator; values outside the text import nothing.
  if (firstName < 1 || static_cast<size_t>(firstName) > text.size()) return;
  std::u16string folder = text.substr(0, static_cast<size_t>(firstName) - 1);
  // Worked case: the text "C:\d a.nst b.nst" with firstName 5 gives the folder "C:\d\" and imports
  // "C:\d\a.nst", then "C:\d\b.nst".
  if (folder.empty() || folder.back() != u'\\') folder.push_back(u'\\');
  size_t start = static_cast<size_t>(firstName);
  while (start < text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string::npos) end = text.size();
    // Runs of spaces give empty names, which are skipped; the loop ends at the first full list or
    // failed import.
    if (end > start) {
      if (!HasRoom(dialog) || !ImportFile(dialog, folder + text.substr(start, end - start))) return;
    }
    start = end + 1;
  }
}

intptr_t Load(const Dialog &dialog, ControlDescriptor *button, uintptr_t first, intptr_t second) {
  if (SendMessageW(dialog.list->window, LB_GETCOUNT, 0, 0) >= kPresetSlots) return 1;
  // The flag is cleared first so that only the command just run can set it; left at 0, nothing is
  // imported.
  dialog.context->work->sheet.applied = 0;
  UiRunControlCommand(dialog.context, dialog.page, button, first, second);
  if (!dialog.context->work->sheet.applied) return 1;
  const char16_t *returned = PgGetWorkPathBuffer(dialog.context);
  if (!returned) return 1;
  const std::u16string path(returned, std::char_traits<char16_t>::length(returned));
  // A first-name index with a space after it marks a folder followed by several names; otherwise
  // the whole text is one path.
  const int firstName = PgGetLastFileDialogSlot();
  const bool several = firstName > 0 && static_cast<size_t>(firstName) <= path.size() &&
                       path.find(u' ', static_cast<size_t>(firstName)) != std::u16string::npos;
  if (several) ImportSeveral(dialog, path, firstName);
  else if (HasRoom(dialog)) ImportFile(dialog, path);
  return 1;
}

// --- Refresh ---

// Only number and switch items: an option of a text or block item would be
// written back as an address.
bool HoldsOption(const ItemDescriptor &descriptor) {
  const uint32_t type = TypeOfWord(descriptor.sizeWord);
  return IsBitType(type) || (type >= kTypeS8 && type <= kTypeU32Unsigned);
}

bool IsSnapshotItem(const ItemDescriptor &descriptor, bool customMedia) {
  if (!HoldsOption(descriptor)) return false;
  if (PerIsPrinterDataItem(&descriptor)) return true;
  return customMedia && descriptor.id >= kCustomMediaFirst && descriptor.id <= kCustomMediaLast;
}

// The device and custom-media items' options in descriptor order, for the
// page that opened the dialog to write back once it has closed.
void TakeDeviceOptionSnapshot(SettingsContext *context) {
  PgFreeDeviceOptionSnapshot(context);
  const ItemDescriptorTable *items = context->items;
  if (!items) return;
  const bool customMedia = PerIsCustomMediaFeatureOn(context) != 0;
  int count = 0;
  // Two passes over the same table: the first counts, so the second fills exactly count pairs plus
  // the {0, 0} end marker.
  for (int16_t n = 0; n < items->count; ++n) count += IsSnapshotItem(items->rows[n], customMedia);
  if (count == 0) return;
  auto *pairs = static_cast<DeviceOptionPair *>(CfgAlloc((count + 1) * sizeof(DeviceOptionPair)));
  if (!pairs) return;
  int next = 0;
  for (int16_t n = 0; n < items->count; ++n) {
    const ItemDescriptor &descriptor = items->rows[n];
    if (!IsSnapshotItem(descriptor, customMedia)) continue;
    // Each pair keeps the row's index in the table, not the item id; PgApplyDeviceOptionSnapshot
    // indexes rows with it.
    pairs[next++] = {static_cast<uint32_t>(n), CfgReadItemOption(context, &descriptor)};
  }
  pairs[next] = {0, 0};
  // The work area owns the block until PgApplyDeviceOptionSnapshot or PgFreeDeviceOptionSnapshot
  // releases it.
  context->work->presetMaintenance.deviceOptions = pairs;
}

void Refresh(const Dialog &dialog) {
  SettingsContext *context = dialog.context;
  // The fetch comes before the snapshot, which then reads the item options as they stand after it.
  PerFetchDeviceOptionsWithState(context, nullptr);
  UiHideHint(context, dialog.window);
  TakeDeviceOptionSnapshot(context);
  UisRefreshPresetList(context, 1);
  // A whole-list scan (-1): the later slot of a duplicate pair is returned and also posted as
  // kPresetDuplicateMessage; with no pair entry 0 is selected.
  int slot = PgNotifyDuplicatePresetName(context, dialog.window, -1);
  if (slot < 0) slot = 0;
  UiRefreshPresetControls(context);
  Select(dialog, slot);
  if (HWND edit = ControlWindow(dialog, ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME)) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  // The posted duplicate message arrives after this and loads the same slot again through
  // ShowDuplicate.
  LoadAndShow(dialog, slot);
}

// --- Name and comment ---

intptr_t EditText(const Dialog &dialog, ControlDescriptor *edit, uintptr_t first, intptr_t second) {
  const uint16_t notification = HIWORD(first);
  // Each change runs the control's command at once; saving waits until focus leaves the edit.
  if (notification == EN_CHANGE) {
    UiRunControlCommand(dialog.context, dialog.page, edit, first, second);
    return 1;
  }
  if (notification != EN_KILLFOCUS) return 0;
  // Set by PgRequirePresetName while its message box is open: the focus the box takes would
  // otherwise re-enter this path and prompt again.
  if (dialog.context->work->presetMaintenance.refusingName) return 1;
  UiRunControlCommand(dialog.context, dialog.page, edit, first, second);
  const int slot = Selection(dialog);
  // Entry 0 is never saved over; any other selected slot is saved under its key stem only when
  // PgRequirePresetName finds a name (answers 0).
  if (slot > 0 && !PgRequirePresetName(dialog.context, dialog.page, kSlotOrder, slot)) {
    char16_t key[kListKeyChars] = {};
    CfgFormatPresetKey(key, slot, 0);
    UisSavePresetSlot(dialog.context, key);
  }
  return 1;
}

// A duplicate name the refresh found: said, and its later entry selected.
intptr_t ShowDuplicate(const Dialog &dialog, uintptr_t slot) {
  UiMessageBoxOk(dialog.context, dialog.window, kNameTakenMessage);
  FocusNameEdit(dialog);
  Select(dialog, static_cast<int>(slot));
  LoadAndShow(dialog, static_cast<int>(slot));
  return 1;
}

intptr_t PageMessage(const Dialog &dialog, uint32_t message, uintptr_t first) {
  if (message == kPresetDuplicateMessage) return ShowDuplicate(dialog, first);
  return 0;
}

intptr_t ControlMessage(const Dialog &dialog, ControlDescriptor *control, uint32_t message, uintptr_t first,
                        intptr_t second) {
  if (control->id == ControlId::MVX_IDC_MAINTENANCE_ICONLIST && message == WM_INITDIALOG) return FillEntries(dialog);
  if (control->id == kSummary && message == WM_PAINT) {
    PgBuildSettingsSummary(dialog.context, dialog.page, control);
    // 0 even after the rebuild, so the control is still painted as usual.
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(first) != control->id) return 0;
  switch (control->id) {
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVEBACK: Move(dialog, -1); return 1;
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVENEXT: Move(dialog, 1); return 1;
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_DELETE: return Delete(dialog, control);
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_LOAD: return Load(dialog, control, first, second);
    case ControlId::MVX_IDC_MAINTENANCE_BUTTON_REFRESH: Refresh(dialog); return 1;
    case ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME:
    case ControlId::MVX_IDC_MAINTENANCE_EDIT_HELP: return EditText(dialog, control, first, second);
    default: return 0;
  }
}

}  // namespace

intptr_t PgMaintenanceOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second, void *) {
  // 0 for every page but the maintenance dialog, so other pages' messages pass on.
  if (!context || !context->work || !page || page->id != PageId::MVX_IDD_MAINTENANCE) return 0;
  // A snapshot no opener applied is not carried into a new run.
  if (!control && message == WM_INITDIALOG) PgFreeDeviceOptionSnapshot(context);
  ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
  if (!list || !list->window) return 0;
  const Dialog dialog{context, page, list, UiGetPageRuntime(page).window};
  if (!control) return PageMessage(dialog, message, first);
  return ControlMessage(dialog, control, message, first, second);
}

// Returns 1 only when a snapshot was held, which leads the opener to refresh its tray and
// paper-size controls.
int PgApplyDeviceOptionSnapshot(SettingsContext *context) {
  if (!context || !context->work) return 0;
  DeviceOptionPair *pairs = context->work->presetMaintenance.deviceOptions;
  if (!pairs) return 0;
  // Walks to the {0, 0} marker, writing each option back to its table row; indexes past the
  // current table are skipped. The snapshot is freed afterwards, so it is applied once.
  for (const DeviceOptionPair *pair = pairs; pair->descriptorIndex != 0 || pair->option != 0; ++pair)
    if (context->items && pair->descriptorIndex < static_cast<uint32_t>(context->items->count))
      CfgWriteItemOption(context, &context->items->rows[pair->descriptorIndex], pair->option);
  PgFreeDeviceOptionSnapshot(context);
  return 1;
}

void PgFreeDeviceOptionSnapshot(SettingsContext *context) {
  if (!context || !context->work) return;
  CfgFree(context->work->presetMaintenance.deviceOptions);
  context->work->presetMaintenance.deviceOptions = nullptr;
}

void PgImportPresetFiles(SettingsContext *context, PageDescriptor *page, int, const char16_t *pathText,
                         int firstName) {
  if (!context || !context->work || !page || !pathText) return;
  ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
  if (!list || !list->window) return;
  const Dialog dialog{context, page, list, UiGetPageRuntime(page).window};
  // The same splitting as the dialog's own multi-file load: the folder up to firstName, then
  // space-separated names, stopping once the list is full.
  ImportSeveral(dialog, pathText, firstName);
}

int PgRequirePresetName(SettingsContext *context, PageDescriptor *page, int, int position) {
  if (!context || !page) return 0;
  char16_t name[kPresetTextLength] = {};
  // The name item's text as left by the name edit's command, which EditText runs just before this
  // check.
  if (const ItemDescriptor *descriptor = CfgFindDescriptor(context, melv::item::wdmPresetName)) CfgReadItemText(context, descriptor, name);
  if (name[0] != 0) return 0;
  ControlDescriptor *list = CfgFindControlById(context, page, ControlId::MVX_IDC_MAINTENANCE_ICONLIST);
  const Dialog dialog{context, page, list, UiGetPageRuntime(page).window};
  int32_t &refusing = context->work->presetMaintenance.refusingName;
  // The flag covers only the message box, so kill-focus notifications it causes are ignored by
  // EditText.
  refusing = 1;
  UiMessageBoxOk(context, dialog.window, kNameMissingMessage);
  refusing = 0;
  FocusNameEdit(dialog);
  // The refused slot is selected again when the list exists; answering 1 keeps the caller from
  // saving.
  if (list && list->window) Select(dialog, position);
  return 1;
}
