// Dialog items by id, their texts, numbers and check states, and the
// keyboard navigation of IsDialogMessageW (tab order, groups, Enter and
// Escape).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "state.hpp"

namespace melvwin {

namespace {

// A control can receive focus only while it is visible and not disabled; tab and group navigation
// both skip controls that fail this test.
bool can_take_focus(const Window *w) {
  return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Returns a copy of the child list, so GetNextDlgTabItem can reverse it without reordering the
// dialog's own children.
std::vector<Window *> controls_of(Window *dlg) { return dlg->children; }

// The control among the dialog's children that holds (or contains) `child`.
Window *direct_child(Window *dlg, Window *child) {
  while (child != nullptr && child->parent != dlg) child = child->parent;
  // Null when the walk runs out of parents without reaching the dialog, that is when `child` is
  // null or lies outside it.
  return child;
}

// Only direct children are searched, and the first one with a matching id wins.
Window *button_of_command(Window *dlg, int id) {
  for (Window *child : dlg->children)
    if (child->id == id) return child;
  return nullptr;
}

// A disabled button swallows the command. When no button has the id, WM_COMMAND is still sent to
// the dialog with a null control handle, so Enter and Escape reach the procedure even without such
// a button.
void press(Window *dlg, int id) {
  Window *button = button_of_command(dlg, id);
  if (button != nullptr && (button->style & WS_DISABLED)) return;
  send(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), button != nullptr ? reinterpret_cast<LPARAM>(button->handle) : 0);
}

// Controls reporting DLGC_HASSETSEL get their whole text selected before taking focus, so typing
// replaces it.
void focus_control(HWND control) {
  if (control == nullptr) return;
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

}  // namespace

}  // namespace melvwin

using namespace melvwin;

extern "C" {

// Searches only direct children. An id matches on its full value or on its low 16 bits, so -1
// finds a control whose id is 0xFFFF. ERROR_CONTROL_ID_NOT_FOUND is set only after the dialog
// handle resolves.
PLATAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window *w = window_of(hDlg);
  if (w == nullptr) return nullptr;
  for (Window *child : w->children)
    if (static_cast<int>(child->id) == nIDDlgItem || static_cast<WORD>(child->id) == static_cast<WORD>(nIDDlgItem))
      return child->handle;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

// Top-level windows have no control id and report 0.
PLATAPI int WINAPI GetDlgCtrlID(HWND hWnd) {
  Window *w = window_of(hWnd);
  return w == nullptr || w->parent == nullptr ? 0 : static_cast<int>(w->id);
}

// The search starts just after the direct child holding hCtl and wraps around once. A null or
// foreign hCtl starts at the first child, or at the last when bPrevious reverses the list. For
// children A, B, C with focus in B, forward tries C, then A, then B. When no child is a visible,
// enabled tab stop, the control holding hCtl comes back, or null when there is none.
PLATAPI HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  Window *dlg = window_of(hDlg);
  if (dlg == nullptr) return nullptr;
  std::vector<Window *> list = controls_of(dlg);
  if (bPrevious) std::reverse(list.begin(), list.end());
  Window *from = direct_child(dlg, window_quiet(hCtl));
  size_t start = 0;
  if (from != nullptr) {
    const auto at = std::find(list.begin(), list.end(), from);
    start = at == list.end() ? 0 : static_cast<size_t>(at - list.begin()) + 1;
  }
  for (size_t n = 0; n < list.size(); ++n) {
    Window *c = list[(start + n) % list.size()];
    if ((c->style & WS_TABSTOP) && can_take_focus(c)) return c->handle;
  }
  return from != nullptr ? from->handle : nullptr;
}

// A group opens at a WS_GROUP control (or the first child) and ends before the next one; movement
// wraps inside it and needs no WS_TABSTOP. For [A(group), B, C, D(group)] starting from C:
// first=0, last=3, count=3, here=2. Forward gives (2+1)%3=0, which is A; backward gives
// (2+3-1)%3=1, which is B. A control outside the dialog gives null.
PLATAPI HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  Window *dlg = window_of(hDlg);
  if (dlg == nullptr) return nullptr;
  const std::vector<Window *> &list = dlg->children;
  Window *from = direct_child(dlg, window_quiet(hCtl));
  const auto at = std::find(list.begin(), list.end(), from);
  if (at == list.end()) return nullptr;
  // The group: from the nearest WS_GROUP at or before the control to the
  // next WS_GROUP.
  size_t first = static_cast<size_t>(at - list.begin());
  while (first > 0 && !(list[first]->style & WS_GROUP)) --first;
  size_t last = first + 1;
  while (last < list.size() && !(list[last]->style & WS_GROUP)) ++last;
  const size_t count = last - first, here = static_cast<size_t>(at - list.begin()) - first;
  for (size_t n = 1; n <= count; ++n) {
    const size_t i = bPrevious ? (here + count - n) % count : (here + n) % count;
    Window *c = list[first + i];
    if (can_take_focus(c)) return c->handle;
  }
  // Reached only when no group member, the control itself included, can take focus.
  return from->handle;
}

// Returns FALSE only for a missing dialog or message, or for a message aimed outside the dialog.
// Every other message is either consumed as navigation or translated and dispatched, and TRUE is
// returned.
PLATAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  Window *dlg = window_quiet(hDlg);
  if (dlg == nullptr || lpMsg == nullptr) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  Pin pin(dlg);
  const UINT msg = lpMsg->message;
  if (msg == WM_KEYDOWN || msg == WM_CHAR) {
    const auto key = static_cast<UINT>(lpMsg->wParam);
    // The target control is asked with the message itself, so it can claim particular keys through
    // DLGC_WANTMESSAGE.
    const LRESULT code = SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
    const bool wants_all = (code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) != 0;
    // A negative GetKeyState value means the key is down, so Shift+Tab moves backward.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // Characters are swallowed under exactly the conditions in which the matching WM_KEYDOWN case
    // below acts, so a handled Tab, Enter or Escape never also types a character.
    if (msg == WM_CHAR) {
      // The characters of navigation keys are not typed into controls.
      if ((key == u'\t' && !(code & DLGC_WANTTAB) && !wants_all) || ((key == u'\r' || key == 27) && !wants_all))
        return TRUE;
    } else {
      switch (key) {
        case VK_TAB:
          if ((code & DLGC_WANTTAB) || wants_all) break;
          focus_control(GetNextDlgTabItem(hDlg, GetFocus(), shift));
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if ((code & DLGC_WANTARROWS) || wants_all) break;
          // Left and Up move backward within the group; Right and Down move forward.
          HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), key == VK_LEFT || key == VK_UP);
          focus_control(next);
          const LRESULT next_code = next != nullptr ? SendMessageW(next, WM_GETDLGCODE, 0, 0) : 0;
          const LONG_PTR style = next != nullptr ? GetWindowLongPtrW(next, GWL_STYLE) & BS_TYPEMASK : 0;
          // An auto radio button is clicked when focus arrives on it, so the check follows the
          // arrow keys.
          if ((next_code & DLGC_RADIOBUTTON) && style == BS_AUTORADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
          return TRUE;
        }
        case VK_RETURN: {
          if (wants_all) break;
          int id = IDOK;
          HWND focus = GetFocus();
          const LRESULT focus_code = focus != nullptr ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
          // A focused push button, default or not, answers Enter with its own id. Otherwise the
          // dialog is asked for its default id, and IDOK is used when it reports none.
          if (focus_code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = GetDlgCtrlID(focus);
          } else {
            const LRESULT def = send(dlg, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
          }
          press(dlg, id);
          return TRUE;
        }
        case VK_ESCAPE:
          if (wants_all) break;
          press(dlg, IDCANCEL);
          return TRUE;
        default: break;
      }
    }
  }
  // Keys that no case consumed, and all other messages, go through the normal
  // translate-and-dispatch path.
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}

// A missing item gives 0, which cannot be told apart from a control that answered 0.
PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : SendMessageW(item, Msg, wParam, lParam);
}

PLATAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item != nullptr && SetWindowTextW(item, lpString);
}

PLATAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  // The buffer is emptied first, so a missing item still leaves a terminated empty string.
  if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

PLATAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // With bSigned the bits are read as int, so 0xFFFFFFFF becomes "-1" rather than "4294967295".
  // The ASCII digits widen directly to UTF-16 units.
  const std::string digits = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// Only spaces are trimmed, and a single leading minus is allowed only when bSigned is set. Any
// other character, empty text or an out-of-range value gives 0 and leaves *lpTranslated FALSE.
PLATAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
  if (lpTranslated != nullptr) *lpTranslated = FALSE;
  WCHAR buffer[64];
  // Empty text and a missing item both read back 0 characters; GetDlgItem tells them apart, and
  // empty text goes on to fail at the emptiness check below.
  if (GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64) == 0 && GetDlgItem(hDlg, nIDDlgItem) == nullptr) return 0;
  std::u16string text(buffer);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (bSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i == text.size()) return 0;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    value = value * 10 + (text[i] - u'0');
    // Checked after every digit, so the 64-bit accumulator stays far below its own limit.
    if (value > 0xFFFFFFFFull) return 0;
  }
  // Signed values may reach 2147483647, or a magnitude of 2147483648 when negative.
  if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (lpTranslated != nullptr) *lpTranslated = TRUE;
  // Negatives wrap as two's complement: "  -42 " parses to 42, and 0-42 gives 0xFFFFFFD6.
  return negative ? static_cast<UINT>(0 - value) : static_cast<UINT>(value);
}

PLATAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (item == nullptr) return FALSE;
  // The BM_SETCHECK answer is ignored; TRUE only says the item was found.
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

PLATAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  return item == nullptr ? 0 : static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0));
}

// Every direct child whose id lies in the inclusive range is checked or unchecked, whatever its
// class. A check id outside the range unchecks them all, and TRUE comes back even when nothing
// matched.
PLATAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  Window *dlg = window_of(hDlg);
  if (dlg == nullptr) return FALSE;
  // Walking a copy of the list, together with the alive test, keeps the walk valid if a
  // BM_SETCHECK handler destroys or adds children.
  const std::vector<Window *> children = dlg->children;
  for (Window *child : children) {
    const int id = static_cast<int>(child->id);
    if (id < nIDFirstButton || id > nIDLastButton || !alive(child)) continue;
    send(child, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

}  // extern "C"
