// Feature module 7 of melvui: the font pages' family list (one
// substitution line per installed TrueType family), the device-font list
// that changes a family's substitute, the default button, and the table
// stored from the family list's lines.
#include "ui64/features/fonts/font_table_module.hpp"

#include <algorithm>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/model_database.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/window.h"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/features/fonts/font_family_enum.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_services.hpp"

namespace {

// The field's character count is derived from its byte size. deviceName goes through the same
// StoreName, so it must have this length or the call would not compile.
constexpr size_t kRecordNameChars = sizeof(FontPairRecord::trueTypeName) / sizeof(char16_t);

HWND ControlWindow(SettingsContext *context, PageDescriptor *page, ControlId id) {
  const ControlDescriptor *control = CfgFindControlById(context, page, id);
  return control ? control->window : nullptr;
}

// Gives -1 for a null window, the same as a list with no selection.
int Selection(HWND list) { return list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1; }

// PSM_CHANGED is sent to the sheet, the parent of the page window; nothing is sent when the page
// has no window yet.
void MarkSheetChanged(PageDescriptor *page) {
  HWND pageWindow = UiGetPageRuntime(page).window;
  if (pageWindow) SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
}

// A line whose device part equals this name has no substitute and is left out of the stored table.
// The name is empty when the lookup fails.
std::u16string DeviceFontZero(SettingsContext *context) {
  const char16_t *name = UisGetDeviceFontName(context, 0);
  return name ? name : u"";
}

// A name into a 32-character record field, cut to leave its terminator.
void StoreName(char16_t (&field)[kRecordNameChars], const std::u16string &name) {
  // For a 32-character field, a 40-character name keeps 31 characters plus the terminator.
  const size_t length = std::min(name.size(), kRecordNameChars - 1);
  std::copy_n(name.begin(), length, field);
  field[length] = u'\0';
}

// The selected line's family column in the name control of the page.
void ShowSelectedLine(SettingsContext *context, PageDescriptor *page, HWND familyList) {
  // With no selection, the name controls keep their text.
  const int selected = Selection(familyList);
  if (selected < 0) return;
  const std::u16string column = PgFontLineFamilyColumn(UiEntryText(familyList, kListEntries, selected));
  // Whichever of the two name controls exists on this page gets the column.
  for (ControlId id : {kFontTableFamilyName, kUserFontTableFamilyName})
    if (HWND name = ControlWindow(context, page, id)) SetWindowTextW(name, column.c_str());
}

intptr_t InitFamilyList(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  HWND list = control->window;
  // Redraw is off while the list is emptied and refilled, so it is not repainted per string; the
  // InvalidateRect at the end repaints it once.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Each family's line is built in the sheet's scratch buffer; the callback adds nothing to this
  // list when the buffer is null.
  FontFamilyEnumRequest request{context, control, context->work->sheet.scratchText};
  // The desktop's context is borrowed for the enumeration only.
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, PgEnumFontFamilyProc, reinterpret_cast<LPARAM>(&request));
  ReleaseDC(desktop, dc);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // The first line is selected and shown. The device list is scrolled to the top with no
  // selection, since its matching entry is picked only when a family is chosen.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  ShowSelectedLine(context, page, list);
  if (HWND devices = ControlWindow(context, page, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT)) {
    SendMessageW(devices, LB_SETTOPINDEX, 0, 0);
    SendMessageW(devices, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

intptr_t InitDeviceList(SettingsContext *context, ControlDescriptor *control) {
  HWND list = control->window;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Device fonts whose names begin with '@' are left out, as the families are.
  for (int n = 0, count = UisGetDeviceFontCount(context); n < count; ++n) {
    const char16_t *name = UisGetDeviceFontName(context, n);
    if (name && name[0] != u'@') SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// A family chosen: its device font chosen in the device list too (scrolled
// to the top when the list is disabled and so cannot be scrolled by hand).
void FamilyChosen(SettingsContext *context, PageDescriptor *page, HWND familyList) {
  ShowSelectedLine(context, page, familyList);
  const int selected = Selection(familyList);
  const ControlDescriptor *devices = CfgFindControlById(context, page, ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT);
  // With no family selected or no device-list window, the device list is left as it is.
  if (selected < 0 || !devices || !devices->window) return;
  const std::u16string device = PgFontLineDevicePart(UiEntryText(familyList, kListEntries, selected));
  const int count = static_cast<int>(SendMessageW(devices->window, LB_GETCOUNT, 0, 0));
  // The first device entry whose text equals the line's device part exactly is selected; with no
  // match, the device selection is left unchanged.
  for (int n = 0; n < count; ++n) {
    if (UiEntryText(devices->window, kListEntries, n) != device) continue;
    SendMessageW(devices->window, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    if (devices->state & kControlDisableMask) SendMessageW(devices->window, LB_SETTOPINDEX, static_cast<WPARAM>(n), 0);
    return;
  }
}

// A device font chosen for the selected family: its line gets the new
// device part and the whole table is stored again.
void DeviceChosen(SettingsContext *context, PageDescriptor *page, HWND deviceList) {
  HWND familyList = ControlWindow(context, page, ControlId::MVX_IDC_TTF_CHOICE_TTF);
  const int family = Selection(familyList);
  const int device = Selection(deviceList);
  if (family < 0 || device < 0) return;
  std::u16string line = UiEntryText(familyList, kListEntries, family);
  // The line is padded or cut to the device column, so the family part stays and the old device
  // name is replaced by the chosen one.
  line.resize(kFontLineDeviceStart, u' ');
  line += UiEntryText(deviceList, kListEntries, device);
  // Deleting and inserting at the same index replaces the entry; it is then selected again.
  SendMessageW(familyList, LB_DELETESTRING, static_cast<WPARAM>(family), 0);
  SendMessageW(familyList, LB_INSERTSTRING, static_cast<WPARAM>(family), reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageW(familyList, LB_SETCURSEL, static_cast<WPARAM>(family), 0);
  // The whole table is rebuilt from every line, not only the changed one, before the sheet is told
  // of the change.
  PgSaveFontTable(context, familyList);
  MarkSheetChanged(page);
}

intptr_t RestoreDefaultTable(SettingsContext *context, PageDescriptor *page) {
  // A null table with count 0 brings back the printer's default table. The family list is then
  // attached again and the page refreshed with 1.
  UisReplaceFontTable(context, 0, nullptr);
  if (ControlDescriptor *families = CfgFindControlById(context, page, ControlId::MVX_IDC_TTF_CHOICE_TTF))
    UiAttachControl(context, page, families);
  MarkSheetChanged(page);
  UiRefreshPage(context, page, 1);
  return 1;
}

}  // namespace

int PgSaveFontTable(SettingsContext *context, HWND familyList) {
  // The first pass counts the lines to keep and the second fills them; both must skip the same
  // lines, or the records would not match count.
  const std::u16string none = DeviceFontZero(context);
  const int lines = familyList ? static_cast<int>(SendMessageW(familyList, LB_GETCOUNT, 0, 0)) : 0;
  uint32_t count = 0;
  for (int n = 0; n < lines; ++n)
    if (PgFontLineDevicePart(UiEntryText(familyList, kListEntries, n)) != none) ++count;
  // At least one record's room: an empty table is a table, where a null
  // one would bring the printer's default table back.
  auto *table = static_cast<FontPairRecord *>(CfgAlloc(std::max<uint32_t>(count, 1) * sizeof(FontPairRecord)));
  // If the allocation fails, a null table is passed, which restores the default table.
  if (!table) return UisReplaceFontTable(context, 0, nullptr);
  FontPairRecord *record = table;
  for (int n = 0; n < lines; ++n) {
    const std::u16string line = UiEntryText(familyList, kListEntries, n);
    const std::u16string device = PgFontLineDevicePart(line);
    if (device == none) continue;
    // The family comes from the padded column with trailing blanks trimmed. For an all-blank
    // column, find_last_not_of gives npos, npos + 1 wraps to 0, and the name becomes empty.
    std::u16string family = line.substr(0, kFontLineFamilyChars + 1);
    family.erase(family.find_last_not_of(u' ') + 1);
    StoreName(record->trueTypeName, family);
    StoreName(record->deviceName, device);
    ++record;
  }
  return UisReplaceFontTable(context, count, table);
}

intptr_t PgFontTableOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                              uint32_t message, uintptr_t first, intptr_t second, void *) {
  if (!context || !context->work || !page || !control || !control->window) return 0;
  if (page->id != PageId::MVX_IDD_TTF && page->id != PageId::MVX_IDD_DIALOG_USER_TTF) return 0;
  // A WM_COMMAND from another control's id is ignored; other messages, such as init and draw, go
  // on.
  if (message == WM_COMMAND && LOWORD(first) != control->id) return 0;
  const bool selectionChanged = message == WM_COMMAND && UiGetCommandNotifyCode(first) == LBN_SELCHANGE;
  switch (control->id) {
    case ControlId::MVX_IDC_TTF_CHOICE_TTF:
      if (message == WM_INITDIALOG) return InitFamilyList(context, page, control);
      if (selectionChanged) {
        FamilyChosen(context, page, control->window);
        return 1;
      }
      // Messages not handled above go to the owner-draw painter.
      return PgDrawFontTableEntry(control, message, second);
    case ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT:
      if (message == WM_INITDIALOG) return InitDeviceList(context, control);
      if (selectionChanged) {
        DeviceChosen(context, page, control->window);
        return 1;
      }
      return PgDrawFontTableEntry(control, message, second);
    case ControlId::MVX_IDC_TTF_BUTTON_DEFAULT:
      // Any WM_COMMAND from the default button restores the table, whatever its notification code.
      return message == WM_COMMAND ? RestoreDefaultTable(context, page) : 0;
    default: return 0;
  }
}
