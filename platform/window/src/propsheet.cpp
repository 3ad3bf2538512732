// PropertySheetW: the sheet dialog with its tab control, the pages shown in
// turn, the OK, Cancel, Apply and Help buttons, the PSN_* notifications and
// the PSM_* messages pages send. PSM_PRESSBUTTON presses a button by its
// role, whatever id a page gave it; commands of other buttons on the sheet
// go to the current page.
#include <algorithm>
#include <set>

#include "dialog_template.hpp"
#include "plat/locale.h"
#include "plat/resource.h"
#include "propsheet.hpp"

namespace melvwin {

namespace {

// Layout sizes in pixels: the outer margin, the gap above and between buttons, and the button
// size.
constexpr int kMargin = 7, kGap = 6, kButtonWidth = 75, kButtonHeight = 23;
// add_page refuses any page beyond this count.
constexpr int kMaxPages = 100;  // MAXPROPPAGES

// The frame owns this through DWLP_USER, and WM_NCDESTROY deletes it together with every page
// still held.
struct Sheet {
  HWND window = nullptr;
  HWND tabs = nullptr;
  // These handles belong to the sheet; remove_page or WM_NCDESTROY destroys them. Index i matches
  // tab item i.
  std::vector<HPROPSHEETPAGE> pages;  // the sheet's own
  // This is an index into pages, or -1 while no page is shown.
  int current = -1;
  DWORD flags = 0;
  bool modeless = false;
  // Once set it is never cleared, so a modal sheet returns 1 even when Cancel follows a successful
  // Apply.
  bool saved = false;  // an apply succeeded
  // A modeless sheet is only hidden when it ends, so this flag makes PSM_GETCURRENTPAGEHWND answer
  // null from then on.
  bool ended = false;
  // Holds the page windows that sent PSM_CHANGED without a later PSM_UNCHANGED; Apply is enabled
  // exactly while it is non-empty.
  std::set<HWND> changed;
  RECT area{};  // where pages go, in the sheet's client coordinates
  // Holds the header's callback; it is called here only with PSCB_INITIALIZED.
  PFNPROPSHEETCALLBACK callback = nullptr;
};

// The frame's own words, in the thread's UI language (German or English).
struct FrameWords {
  const char16_t *ok, *cancel, *apply, *help, *close, *properties;
};

// Any primary UI language other than German gets the English words.
const FrameWords &frame_words() {
  static constexpr FrameWords kEnglish{u"OK", u"Cancel", u"&Apply", u"Help", u"Close", u" Properties"};
  static constexpr FrameWords kGerman{u"OK", u"Abbrechen", u"\u00DC&bernehmen", u"Hilfe", u"Schlie\u00DFen",
                                      u" - Eigenschaften"};
  return PRIMARYLANGID(GetThreadUILanguage()) == LANG_GERMAN ? kGerman : kEnglish;
}

// Returns null before WM_INITDIALOG stores the pointer and after WM_NCDESTROY clears it.
Sheet *sheet_of(HWND window) { return reinterpret_cast<Sheet *>(GetWindowLongPtrW(window, DWLP_USER)); }

// An index out of range, -1 included, gives null, so callers may pass current unchecked.
SheetPage *page_at(Sheet &s, int i) {
  return i >= 0 && i < static_cast<int>(s.pages.size()) ? page_of(s.pages[static_cast<size_t>(i)]) : nullptr;
}

// Returns null for pages whose dialog has not been made yet, since dialogs are made only when a
// page is first activated.
HWND page_window(Sheet &s, int i) {
  SheetPage *p = page_at(s, i);
  return p != nullptr && IsWindow(p->dialog) ? p->dialog : nullptr;
}

// A notification to a page's dialog; its DWLP_MSGRESULT answer.
LRESULT tell(Sheet &s, HWND page, UINT code, LPARAM lparam) {
  // A null page answers 0, which every caller reads as agreement, so pages never shown are skipped
  // silently.
  if (page == nullptr) return 0;
  PSHNOTIFY n{{s.window, 0, code}, lparam};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void enable_apply(Sheet &s) {
  // Does nothing when the sheet has no Apply button, as with PSH_NOAPPLYNOW.
  if (HWND apply = GetDlgItem(s.window, ID_APPLY_NOW)) EnableWindow(apply, s.changed.empty() ? FALSE : TRUE);
}

// Removes the handle and the tab at the same index, keeping the two aligned; current is then kept
// pointing at the same page, for example current 3 becomes 2 when page 1 goes, or -1 when the
// current page itself goes.
void remove_page(Sheet &s, int i) {
  HPROPSHEETPAGE page = s.pages[static_cast<size_t>(i)];
  s.pages.erase(s.pages.begin() + i);
  SendMessageW(s.tabs, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
  // The dialog is read before DestroyPropertySheetPage frees the SheetPage.
  if (SheetPage *p = page_of(page)) s.changed.erase(p->dialog);
  DestroyPropertySheetPage(page);
  if (s.current == i) s.current = -1;
  else if (s.current > i) --s.current;
}

// Shows page i, making its dialog first; a page that cannot be made leaves
// the sheet and the next one is tried.
bool activate(Sheet &s, int i) {
  // A failed page is removed, so the next page slides into index i; past the end, i falls back to
  // the last page. For example, with 3 pages a failed page 2 leaves 2 pages and page 1 is tried
  // next.
  while (i >= 0 && i < static_cast<int>(s.pages.size())) {
    SheetPage *p = page_at(s, i);
    if (p != nullptr && make_page_dialog(*p, s.window, s.area) != nullptr) break;
    remove_page(s, i);
    if (i >= static_cast<int>(s.pages.size())) i = static_cast<int>(s.pages.size()) - 1;
  }
  // This fails only when every page from i onward, and every page before it that was reached by
  // falling back, could not be made.
  if (i < 0 || i >= static_cast<int>(s.pages.size())) return false;
  // The old window is looked up before current changes.
  HWND old = page_window(s, s.current);
  HWND page = page_window(s, i);
  s.current = i;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so setting the tab here does not re-enter activate.
  SendMessageW(s.tabs, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
  // When the page being activated is already current, it is not hidden before being shown.
  if (old != nullptr && old != page) ShowWindow(old, SW_HIDE);
  ShowWindow(page, SW_SHOW);
  tell(s, page, PSN_SETACTIVE, 0);
  // Help is enabled per page, according to the page's own PSP_HASHELP.
  if (HWND help = GetDlgItem(s.window, IDHELP)) {
    const PROPSHEETPAGEW *psp = page_at(s, i)->record();
    EnableWindow(help, (psp->dwFlags & PSP_HASHELP) ? TRUE : FALSE);
  }
  return true;
}

// Leaves the current page for another: false when it refuses.
bool leave(Sheet &s) { return tell(s, page_window(s, s.current), PSN_KILLACTIVE, 0) == 0; }

// PSN_APPLY to every page made, in order; false when one refuses.
bool apply(Sheet &s, bool ok) {
  // ok is TRUE for OK and FALSE for Apply or PSM_APPLY, and it reaches the pages as the
  // notification's lParam.
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) {
    const LRESULT answer = tell(s, page_window(s, i), PSN_APPLY, ok ? TRUE : FALSE);
    if (!IsWindow(s.window)) return false;
    // PSNRET_INVALID brings the refusing page to the front, while PSNRET_INVALID_NOCHANGEPAGE
    // leaves the current page in place.
    if (answer == PSNRET_INVALID) {
      activate(s, i);
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // This is reached only when every made page accepted; it clears the changes and greys Apply
  // again.
  s.saved = true;
  s.changed.clear();
  enable_apply(s);
  return true;
}

// A modal sheet returns 1 from its loop when any apply succeeded during its life, otherwise 0.
void end(Sheet &s) {
  s.ended = true;
  if (s.modeless) {
    ShowWindow(s.window, SW_HIDE);
  } else {
    EndDialog(s.window, s.saved ? 1 : 0);
  }
}

// Acts by button role (PSBTN_*), not by control id.
void press(Sheet &s, int button) {
  switch (button) {
    case PSBTN_OK:
      // The current page must first agree to be left; the sheet then ends only if every page
      // applies.
      if (leave(s) && apply(s, true)) end(s);
      break;
    case PSBTN_APPLYNOW:
      // Apply is a no-op while no page is marked changed.
      if (!s.changed.empty() && leave(s)) apply(s, false);
      break;
    case PSBTN_CANCEL: {
      // A non-zero answer from the current page keeps the sheet open; otherwise every made page is
      // reset with lParam FALSE before the sheet ends.
      if (tell(s, page_window(s, s.current), PSN_QUERYCANCEL, 0) != 0) break;
      for (int i = 0; i < static_cast<int>(s.pages.size()); ++i) tell(s, page_window(s, i), PSN_RESET, FALSE);
      end(s);
      break;
    }
    case PSBTN_HELP: tell(s, page_window(s, s.current), PSN_HELP, 0); break;
    default: break;
  }
}

// The value travels back to the sender through DWLP_MSGRESULT, and TRUE marks the message as
// handled.
INT_PTR answer(HWND sheet, LONG_PTR value) {
  SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
  return TRUE;
}

// A null or unknown window gives -1.
int index_of_window(Sheet &s, HWND page) {
  for (int i = 0; i < static_cast<int>(s.pages.size()); ++i)
    if (page != nullptr && page_window(s, i) == page) return i;
  return -1;
}

// Refuses a handle that is not a page, a full sheet, or a page whose template cannot be read; the
// tab goes at the end so its index matches the vector, and the dialog is made later.
bool add_page(Sheet &s, HPROPSHEETPAGE page) {
  SheetPage *p = page_of(page);
  std::u16string title;
  SIZE size{};
  if (p == nullptr || static_cast<int>(s.pages.size()) >= kMaxPages || !describe_page(*p, title, size)) return false;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  SendMessageW(s.tabs, TCM_INSERTITEMW, s.pages.size(), reinterpret_cast<LPARAM>(&item));
  s.pages.push_back(page);
  return true;
}

INT_PTR CALLBACK sheet_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // lParam is the Sheet passed to build_dialog; FALSE leaves the focus where the dialog manager
  // put it.
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    return FALSE;
  }
  Sheet *s = sheet_of(hwnd);
  if (s == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      // The four standard ids map to their roles; any other command, including one from a button
      // relabelled by a page, goes to the page in front.
      switch (LOWORD(wp)) {
        case IDOK: press(*s, PSBTN_OK); return TRUE;
        case IDCANCEL: press(*s, PSBTN_CANCEL); return TRUE;
        case ID_APPLY_NOW: press(*s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: press(*s, PSBTN_HELP); return TRUE;
        default:
          // Buttons a page put on the sheet (or a relabelled OK) speak to
          // the page in front.
          if (HWND page = page_window(*s, s->current)) SendMessageW(page, WM_COMMAND, wp, lp);
          return TRUE;
      }
    case WM_NOTIFY: {
      const auto *header = reinterpret_cast<const NMHDR *>(lp);
      // Only the tab control's notifications are handled here.
      if (header == nullptr || header->hwndFrom != s->tabs) return FALSE;
      // A TRUE answer cancels the tab switch when the current page refuses to be left.
      if (header->code == TCN_SELCHANGING) return answer(hwnd, leave(*s) ? FALSE : TRUE);
      if (header->code == TCN_SELCHANGE)
        activate(*s, static_cast<int>(SendMessageW(s->tabs, TCM_GETCURSEL, 0, 0)));
      return FALSE;
    }
    case PSM_CHANGED:
      // wParam is the page window; the set ignores repeated notices from the same page.
      s->changed.insert(reinterpret_cast<HWND>(wp));
      enable_apply(*s);
      return TRUE;
    case PSM_UNCHANGED:
      s->changed.erase(reinterpret_cast<HWND>(wp));
      enable_apply(*s);
      return TRUE;
    case PSM_PRESSBUTTON: press(*s, static_cast<int>(wp)); return TRUE;
    // Answers TRUE only when the current page lets go and every page then applies.
    case PSM_APPLY: return answer(hwnd, leave(*s) && apply(*s, false) ? TRUE : FALSE);
    case PSM_GETCURRENTPAGEHWND: return answer(hwnd, reinterpret_cast<LONG_PTR>(s->ended ? nullptr : page_window(*s, s->current)));
    case PSM_GETTABCONTROL: return answer(hwnd, reinterpret_cast<LONG_PTR>(s->tabs));
    case PSM_ISDIALOGMESSAGE: return answer(hwnd, IsDialogMessageW(hwnd, reinterpret_cast<LPMSG>(lp)));
    case PSM_HWNDTOINDEX: return answer(hwnd, index_of_window(*s, reinterpret_cast<HWND>(wp)));
    case PSM_INDEXTOHWND: return answer(hwnd, reinterpret_cast<LONG_PTR>(page_window(*s, static_cast<int>(wp))));
    // A page handle in lParam that is found overrides the index in wParam; a handle that is not
    // found falls back to wParam. Selecting the current page answers TRUE without notifying
    // anyone.
    case PSM_SETCURSEL: {
      int i = static_cast<int>(wp);
      for (int k = 0; lp != 0 && k < static_cast<int>(s->pages.size()); ++k)
        if (s->pages[static_cast<size_t>(k)] == reinterpret_cast<HPROPSHEETPAGE>(lp)) i = k;
      if (i == s->current) return answer(hwnd, TRUE);
      // An index out of range answers FALSE without asking the current page.
      return answer(hwnd, i >= 0 && i < static_cast<int>(s->pages.size()) && leave(*s) && activate(*s, i) ? TRUE : FALSE);
    }
    case PSM_ADDPAGE: return answer(hwnd, add_page(*s, reinterpret_cast<HPROPSHEETPAGE>(lp)) ? TRUE : FALSE);
    // An index out of range is ignored but still answered TRUE.
    case PSM_REMOVEPAGE: {
      int i = static_cast<int>(wp);
      for (int k = 0; lp != 0 && k < static_cast<int>(s->pages.size()); ++k)
        if (s->pages[static_cast<size_t>(k)] == reinterpret_cast<HPROPSHEETPAGE>(lp)) i = k;
      if (i < 0 || i >= static_cast<int>(s->pages.size())) return TRUE;
      const bool was_current = i == s->current;
      remove_page(*s, i);
      // The page now at the same index is shown, or the previous one when the last was removed;
      // for example, removing current page 2 of 3 shows page 1. With no pages left, nothing is
      // shown.
      if (was_current) activate(*s, std::min(i, static_cast<int>(s->pages.size()) - 1));
      return TRUE;
    }
    case PSM_SETTITLEW: {
      const std::u16string title = text_of(reinterpret_cast<LPCWSTR>(lp));
      // PSH_PROPTITLE in wParam appends the localised " Properties" suffix.
      SetWindowTextW(hwnd, ((wp & PSH_PROPTITLE) ? title + frame_words().properties : title).c_str());
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      // Only the label changes: the id stays IDOK, so pressing it still applies and ends the
      // sheet.
      SetDlgItemTextW(hwnd, IDOK, frame_words().close);
      EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
      return TRUE;
    case WM_NCDESTROY: {
      // DWLP_USER is cleared before the delete, so any later message finds no sheet.
      for (HPROPSHEETPAGE page : s->pages) DestroyPropertySheetPage(page);
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      delete s;
      return FALSE;
    }
    default: return FALSE;
  }
}

// The sheet's caption: the header's text or string, " Properties" (in the
// frame's language) added with PSH_PROPTITLE.
std::u16string caption_of(const PROPSHEETHEADERW &h) {
  std::u16string text;
  // IS_INTRESOURCE also holds for null, hence the separate null check; an ordinal is loaded from
  // hInstance, keeping at most 255 characters, and a failed load gives an empty caption.
  if (h.pszCaption != nullptr && IS_INTRESOURCE(h.pszCaption)) {
    WCHAR buffer[256] = {};
    const int n = LoadStringW(h.hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(h.pszCaption)), buffer, 256);
    text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
  } else {
    text = text_of(h.pszCaption);
  }
  return (h.dwFlags & PSH_PROPTITLE) ? text + frame_words().properties : text;
}

// The frame: a dialog of the layer's own template, its children made here.
HWND make_frame(Sheet &s, const PROPSHEETHEADERW &h) {
  // The template holds no controls; PropertySheetW adds them after the frame exists, and &s
  // reaches sheet_proc as the WM_INITDIALOG lParam.
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK |
            ((h.dwFlags & PSH_NOCONTEXTHELP) ? 0 : DS_CONTEXTHELP);
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  t.title = template_text(caption_of(h));
  const std::vector<BYTE> bytes = write_dialog_template(t);
  return build_dialog(nullptr, bytes.data(), bytes.size(), h.hwndParent, sheet_proc, reinterpret_cast<LPARAM>(&s),
                      false);
}

HWND child(HWND parent, const char16_t *cls, const char16_t *text, DWORD style, const RECT &r, int id) {
  HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr,
                           nullptr);
  // Each child uses the same font as the sheet's dialog.
  if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font(window_quiet(parent))), FALSE);
  return h;
}

// Places the tab control, the pages' area and the buttons around the
// largest page, and sizes and centres the sheet to hold them.
void lay_out(Sheet &s, SIZE largest) {
  // TCM_ADJUSTRECT with TRUE grows the page size into the whole tab control's rectangle, which is
  // then moved so its top-left sits at the margin.
  RECT area{0, 0, largest.cx, largest.cy};
  SendMessageW(s.tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  OffsetRect(&area, kMargin - area.left, kMargin - area.top);
  SetWindowPos(s.tabs, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOZORDER);
  s.area = area;
  // With FALSE, the copy shrinks back to the tab's display area, which is where the pages go.
  SendMessageW(s.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s.area));
  const int width = area.right + kMargin;
  const int top = area.bottom + kGap;
  int right = width - kMargin;
  // Buttons are placed from the right edge leftwards, so Help is rightmost and OK leftmost; for
  // example, Help's left edge is width-82 and Apply's is width-163.
  const int buttons[] = {IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK};
  for (int id : buttons) {
    HWND b = GetDlgItem(s.window, id);
    // A button that was not made leaves no gap.
    if (b == nullptr) continue;
    SetWindowPos(b, nullptr, right - kButtonWidth, top, kButtonWidth, kButtonHeight, SWP_NOZORDER);
    right -= kButtonWidth + kGap;
  }
  RECT frame{}, client{};
  GetWindowRect(s.window, &frame);
  GetClientRect(s.window, &client);
  // The non-client size is the window rectangle minus the client rectangle, added to what the
  // client needs.
  const int outer_w = width + (frame.right - frame.left) - client.right;
  const int outer_h = top + kButtonHeight + kMargin + (frame.bottom - frame.top) - client.bottom;
  // Centres the sheet on the primary screen.
  SetWindowPos(s.window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - outer_w) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - outer_h) / 2, outer_w, outer_h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The sheet's pages from the header: copies of its records, or its page
// handles (which become the sheet's).
std::vector<HPROPSHEETPAGE> pages_of(const PROPSHEETHEADERW &h) {
  std::vector<HPROPSHEETPAGE> pages;
  // Records lie back to back, each dwSize bytes long; a record that CreatePropertySheetPageW
  // refuses is skipped, but the walk goes on.
  if (h.dwFlags & PSH_PROPSHEETPAGE) {
    const auto *at = reinterpret_cast<const BYTE *>(h.ppsp);
    for (UINT i = 0; at != nullptr && i < h.nPages; ++i) {
      const auto *psp = reinterpret_cast<const PROPSHEETPAGEW *>(at);
      if (psp->dwSize < PROPSHEETPAGEW_V1_SIZE) break;  // no way to find the next record
      if (HPROPSHEETPAGE page = CreatePropertySheetPageW(psp)) pages.push_back(page);
      at += psp->dwSize;
    }
  } else {
    // Handles are taken over as given, and those that are not pages are dropped.
    for (UINT i = 0; h.phpage != nullptr && i < h.nPages; ++i)
      if (page_of(h.phpage[i]) != nullptr) pages.push_back(h.phpage[i]);
  }
  return pages;
}

// Destroys every collected page, including handles the caller passed in.
INT_PTR fail(DWORD error, std::vector<HPROPSHEETPAGE> &pages) {
  for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
  SetLastError(error);
  return -1;
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph) {
  if (lppsph == nullptr || lppsph->dwSize < PROPSHEETHEADERW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const PROPSHEETHEADERW &h = *lppsph;
  std::vector<HPROPSHEETPAGE> pages = pages_of(h);
  // Wizards are refused before any window exists, but the pages already collected are still
  // destroyed.
  if (h.dwFlags & PSH_WIZARD) return fail(ERROR_NOT_SUPPORTED, pages);
  register_common_classes(ICC_WIN95_CLASSES);
  auto *s = new Sheet;
  s->flags = h.dwFlags;
  s->modeless = (h.dwFlags & PSH_MODELESS) != 0;
  s->callback = (h.dwFlags & PSH_USECALLBACK) ? h.pfnCallback : nullptr;
  s->window = make_frame(*s, h);
  if (s->window == nullptr) {
    const DWORD error = GetLastError();
    delete s;
    return fail(error, pages);
  }
  const RECT none{};
  // Controls start with empty rectangles; lay_out places them once the largest page is known.
  s->tabs = child(s->window, WC_TABCONTROLW, u"", WS_TABSTOP | WS_CLIPSIBLINGS, none, IDC_SHEET_TABS);
  const FrameWords &words = frame_words();
  child(s->window, u"BUTTON", words.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, none, IDOK);
  child(s->window, u"BUTTON", words.cancel, BS_PUSHBUTTON | WS_TABSTOP, none, IDCANCEL);
  // Apply starts disabled until some page sends PSM_CHANGED.
  if (!(h.dwFlags & PSH_NOAPPLYNOW)) EnableWindow(child(s->window, u"BUTTON", words.apply, WS_TABSTOP, none, ID_APPLY_NOW), FALSE);
  if (h.dwFlags & PSH_HASHELP) child(s->window, u"BUTTON", words.help, WS_TABSTOP, none, IDHELP);
  // Pages that cannot be read are left out.
  SIZE largest{0, 0};
  // The largest size also counts readable pages that add_page then refuses, for example past the
  // 100th; a refused page is destroyed.
  for (HPROPSHEETPAGE page : pages) {
    std::u16string title;
    SIZE size{};
    if (page_of(page) != nullptr && describe_page(*page_of(page), title, size)) {
      largest.cx = std::max(largest.cx, size.cx);
      largest.cy = std::max(largest.cy, size.cy);
    }
    if (!add_page(*s, page)) DestroyPropertySheetPage(page);
  }
  lay_out(*s, largest);
  int start = 0;
  // Titles are compared without case and the last match wins; with no match, or an nStartPage out
  // of range, the first page is used.
  if (h.dwFlags & PSH_USEPSTARTPAGE) {
    for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) {
      std::u16string title;
      SIZE size{};
      if (describe_page(*page_at(*s, i), title, size) && upper_text(title) == upper_text(text_of(h.pStartPage))) start = i;
    }
  } else if (h.nStartPage < s->pages.size()) {
    start = static_cast<int>(h.nStartPage);
  }
  HWND sheet = s->window;
  // activate(start) also tries the pages after start; activate(0) covers those before it, so both
  // fail only when no page can be made.
  if (!activate(*s, start) && !activate(*s, 0)) {
    DestroyWindow(sheet);  // frees the sheet and what pages it has
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Called only after a page has been activated.
  if (s->callback != nullptr) s->callback(sheet, PSCB_INITIALIZED, 0);
  if (s->modeless) {
    ShowWindow(sheet, SW_SHOWNORMAL);
    // A modeless sheet returns its window, and the caller's own loop drives it, for example
    // through PSM_ISDIALOGMESSAGE.
    return reinterpret_cast<INT_PTR>(sheet);
  }
  return run_modal(sheet, h.hwndParent);
}

}  // extern "C"
