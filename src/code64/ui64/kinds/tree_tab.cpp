// The tab control, whose tabs each show their own controls of the page, and
// the tree view that lists the context's pages with their controls and
// values.
#include "ui64/kinds/tree_tab.hpp"

#include <string>

#include "core/conversions.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "plat/commctrl.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/controls/control_label.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

// Size in characters of the buffer that Wide converts names into.
constexpr int kPageNameChars = 256;

// Uses the page's runtime window when there is one. Otherwise it uses the parent of the control's
// window, or null when neither exists.
HWND PageWindowOf(const PageDescriptor *page, const ControlDescriptor *control) {
  if (HWND window = UiGetPageRuntime(page).window) return window;
  return control && control->window ? GetParent(control->window) : nullptr;
}

// Each control id of the tab is looked up as a child of the page window and shown or hidden
// together with its label. `how` is SW_SHOW or SW_HIDE.
void ShowTabControls(HWND pageWindow, const TabEntry &tab, int how) {
  for (int16_t n = 0; n < tab.controlCount; ++n)
    UiShowControlWithLabel(GetDlgItem(pageWindow, tab.controls[n]), how);
}

// A null name gives empty text. The zero-filled buffer is read up to its first NUL.
std::u16string Wide(const char *text) {
  if (!text) return {};
  char16_t wide[kPageNameChars] = {};
  RulAnsiToWide(wide, text, kPageNameChars);
  return wide;
}

// The new item carries the context pointer as its lParam. The result is the handle returned by
// TVM_INSERTITEMW.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, HTREEITEM after, const std::u16string &text, LPARAM context) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char16_t *>(text.c_str());
  insert.item.lParam = context;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// "name：value", or "none" for a control without a name.
std::u16string ControlLine(SettingsContext *context, const ControlDescriptor *control) {
  // The value is the item's option read as a signed 32-bit number, or 0 when the control has no
  // item. For example, a name "X" with option 3 gives "X：3" with the full-width colon, and option
  // 0xFFFFFFFF gives "X：-1".
  const NameTableEntry *entry = CfgFindNameEntryByIndex(control->nameIndex);
  if (!entry || !entry->name) return u"none";
  const int32_t value = control->item ? static_cast<int32_t>(CfgReadItemOption(context, control->item)) : 0;
  std::u16string line = Wide(entry->name) + u"\uFF1A";
  // The digits of std::to_string are ASCII, so each one is widened character by character.
  for (char c : std::to_string(value)) line += static_cast<char16_t>(c);
  return line;
}

}  // namespace

intptr_t UiFillTabControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control) {
  const ExtraTabList *list = control ? UiGetControlExtra<ExtraTabList>(control) : nullptr;
  if (!list || !control->window) return 0;
  // A control attached again (a refill) gets its tabs once, not twice.
  SendMessageW(control->window, TCM_DELETEALLITEMS, 0, 0);
  // One tab per list entry, inserted at index n in list order. Each caption is loaded from its
  // string id, and each tab carries the context as its lParam.
  for (int16_t n = 0; n < list->count; ++n) {
    std::u16string caption = UiLoadEntryString(context, list->tabs[n].caption);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = caption.data();
    tab.lParam = reinterpret_cast<LPARAM>(context);
    SendMessageW(control->window, TCM_INSERTITEMW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&tab));
  }
  // After each fill, the controls of tab 0 are the ones shown.
  UiShowTabPage(page, control, 0);
  return 0;
}

intptr_t UiOnTabChange(SettingsContext *, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                       uintptr_t, intptr_t second) {
  // Only a TCN_SELCHANGE from this control's own window is handled. A current selection of -1 is
  // then rejected by UiShowTabPage's range check.
  if (message != WM_NOTIFY || !second || !control || !control->window) return 0;
  const auto *header = reinterpret_cast<const NMHDR *>(second);
  if (header->hwndFrom != control->window || header->code != TCN_SELCHANGE) return 0;
  UiShowTabPage(page, control, static_cast<int>(SendMessageW(control->window, TCM_GETCURSEL, 0, 0)));
  return 0;
}

void UiShowTabPage(PageDescriptor *page, ControlDescriptor *tabControl, int index) {
  const ExtraTabList *list = tabControl ? UiGetControlExtra<ExtraTabList>(tabControl) : nullptr;
  if (!list || index < 0 || index >= list->count) return;
  HWND pageWindow = PageWindowOf(page, tabControl);
  if (!pageWindow) return;
  // The other tabs are hidden before the chosen one is shown, so a control listed under both the
  // chosen tab and another tab ends up visible.
  for (int16_t n = 0; n < list->count; ++n)
    if (n != index) ShowTabControls(pageWindow, list->tabs[n], SW_HIDE);
  ShowTabControls(pageWindow, list->tabs[index], SW_SHOW);
}

intptr_t UiFillTreeOfPages(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->window || !context) return 0;
  HWND tree = control->window;
  // Deleting TVI_ROOT empties the whole tree, so a refill never duplicates items. Without a page
  // table the tree stays empty.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (!context->pages) return 0;
  const auto parameter = reinterpret_cast<LPARAM>(context);
  // Adds one top-level item per page of context->pages, each with one child line per control in
  // the page's control order.
  for (int16_t p = 0; p < context->pages->count; ++p) {
    const PageDescriptor &page = context->pages->rows[p];
    HTREEITEM item = InsertItem(tree, TVI_ROOT, TVI_ROOT, Wide(page.name), parameter);
    for (int16_t c = 0; c < page.controlCount; ++c)
      InsertItem(tree, item, TVI_LAST, ControlLine(context, &page.controls[c]), parameter);
  }
  return 0;
}

intptr_t UiIgnoreTreeMessage(SettingsContext *, PageDescriptor *, ControlDescriptor *, uint32_t, uintptr_t,
                             intptr_t) {
  return 0;
}
