// The EDIT class: single-line and multi-line text, the selection, limits,
// numbers only (ES_NUMBER), read-only, passwords, the clipboard, and the
// EN_* notifications.
#include "controls_common.hpp"

namespace melvwin {

namespace {

// Runs the EDIT control's window procedure: edit_proc keeps an EditState per control and
// dispatches characters, keys, mouse clicks, clipboard and EM_* messages. Typed text, deletions,
// pastes and EM_REPLACESEL go through replace_selection, which applies line, case and length rules
// and moves the caret; callers then call changed to repaint and send EN_UPDATE and EN_CHANGE. The
// selection is a pair of indices into w->text that may be in either order, so code takes their min
// and max before use. paint redraws the whole client area, showing password characters in place of
// the text.
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMostLimit = 0x7FFFFFFE;

struct EditState : FontHolder {
  size_t start = 0, end = 0;  // the selection; the caret is at `end`
  // Maximum text length in UTF-16 units; WM_CREATE raises it for multi-line controls and
  // EM_LIMITTEXT with 0 sets kMostLimit.
  size_t limit = kDefaultLimit;
  bool focused = false;
  bool modified = false;
  // Character drawn in place of each text unit; 0 shows the text as is and lets copy and cut reach
  // the clipboard.
  WCHAR password = 0;
};

bool multiline(const Window *w) { return (w->style & ES_MULTILINE) != 0; }

void changed(Window *w) {
  // A control destroyed by an earlier notification is left alone.
  if (!alive(w)) return;
  invalidate(w, nullptr, true);
  notify_parent(w, EN_UPDATE);
  notify_parent(w, EN_CHANGE);
}

// Replaces the selection with `text`, as much as the limit lets in; false
// when nothing of a non-empty text fitted.
bool replace_selection(Window *w, EditState &s, std::u16string text) {
  if (!multiline(w)) {
    // A single-line control keeps only what comes before the first CR or LF.
    const size_t stop = text.find_first_of(u"\r\n");
    if (stop != std::u16string::npos) text.resize(stop);
  }
  if (w->style & ES_UPPERCASE) text = upper_text(text);
  // Lowercasing touches only ASCII A to Z.
  if (w->style & ES_LOWERCASE)
    for (char16_t &c : text)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  const size_t start = std::min(s.start, s.end), end = std::max(s.start, s.end);
  // kept is the text left after removing the selection. Example: limit 10, 8 units of text, 2
  // selected: kept 6, room 4, so pasting abcdef inserts abcd and sends EN_MAXTEXT.
  const size_t kept = w->text.size() - (end - start);
  const size_t room = s.limit > kept ? s.limit - kept : 0;
  const bool cut = text.size() > room;
  if (cut) text.resize(room);
  // Fails only when something had to be inserted and there was no room; an empty text with room 0
  // still deletes the selection.
  if (cut && text.empty()) {
    notify_parent(w, EN_MAXTEXT);
    return false;
  }
  w->text.replace(start, end - start, text);
  // The caret collapses just after the inserted text.
  s.start = s.end = start + text.size();
  s.modified = true;
  if (cut) notify_parent(w, EN_MAXTEXT);
  return true;
}

std::u16string clipboard_text(HWND owner) {
  std::u16string text;
  if (!OpenClipboard(owner)) return text;
  // Only CF_UNICODETEXT is read; after a successful open the clipboard is closed on every path.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto *p = static_cast<const WCHAR *>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void put_clipboard(HWND owner, const std::u16string &text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // The block includes the terminating zero; if SetClipboardData refuses it, the block is freed
  // here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  if (block != nullptr) {
    auto *p = static_cast<WCHAR *>(GlobalLock(block));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(block);
    if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
  }
  CloseClipboard();
}

void type_char(Window *w, EditState &s, WCHAR ch) {
  if (w->style & ES_READONLY) return;
  // Backspace with an empty selection first selects the unit before the caret, then deletes it
  // like any selection; at position 0 it does nothing.
  if (ch == 8) {
    if (s.start == s.end && s.end > 0) s.start = s.end - 1;
    if (s.start == s.end) return;
    replace_selection(w, s, u"");
    changed(w);
    return;
  }
  if (ch == 1) {  // Ctrl+A
    s.start = 0;
    s.end = w->text.size();
    invalidate(w, nullptr, false);
    return;
  }
  if (ch == 3 || ch == 22 || ch == 24) {  // Ctrl+C, Ctrl+V, Ctrl+X
    // Clipboard keys become messages, so the read-only and password checks in edit_proc apply to
    // them too.
    send(w, ch == 3 ? WM_COPY : (ch == 22 ? WM_PASTE : WM_CUT), 0, 0);
    return;
  }
  // Enter inserts CR LF only in multi-line controls; elsewhere it is dropped with the other
  // control characters.
  if (ch == 13 && multiline(w)) {
    if (replace_selection(w, s, u"\r\n")) changed(w);
    return;
  }
  if (ch < 32) return;
  // ES_NUMBER accepts only ASCII digits and beeps otherwise; a character that does not fit under
  // the limit also beeps.
  if ((w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  if (replace_selection(w, s, std::u16string(1, ch))) {
    changed(w);
  } else {
    MessageBeep(0xFFFFFFFF);
  }
}

size_t index_at(Window *w, EditState &s, int x) {
  size_t i = 0;
  while (i < w->text.size() && text_width(s.font, std::u16string_view(w->text).substr(0, i + 1)) <= x - 1) ++i;
  return i;
}

void paint(Window *w, EditState &s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  if (dc == nullptr) return;
  use_font(dc, s.font);
  const bool grey = (w->style & (ES_READONLY | WS_DISABLED)) != 0;
  // Read-only and disabled controls ask the parent for static colours.
  HBRUSH brush = control_brush(w, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  const RECT client{0, 0, client_width(w), client_height(w)};
  FillRect(dc, &client, brush);
  std::u16string shown = w->text;
  // Masking keeps the length, so selection indices still line up with the shown text.
  if (s.password != 0) shown.assign(shown.size(), s.password);
  const COLORREF ink = (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  RECT r{client.left + 1, client.top + 1, client.right - 1, client.bottom};
  if (multiline(w)) {
    // The lines scroll in the window: their rectangle is as tall as they are.
    RECT lines = r;
    // DT_CALCRECT only measures; the drawing rectangle is then made tall enough for every wrapped
    // line.
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &lines,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    r.bottom = std::max(r.bottom, lines.bottom);
    draw_text(dc, shown, r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, ink);
  } else {
    const size_t start = std::min(s.start, s.end), end = std::max(s.start, s.end);
    UINT align = DT_LEFT;
    if ((w->style & 3) == ES_CENTER) align = DT_CENTER;
    if ((w->style & 3) == ES_RIGHT) align = DT_RIGHT;
    draw_text(dc, shown, r, align | DT_SINGLELINE | DT_NOPREFIX, ink);
    // The selected run is redrawn over the plain text in highlight colours; centred and
    // right-aligned text gets no highlight.
    if (s.focused && start < end && align == DT_LEFT) {
      const int x1 = r.left + text_width(s.font, std::u16string_view(shown).substr(0, start));
      const int x2 = r.left + text_width(s.font, std::u16string_view(shown).substr(0, end));
      const RECT sel{x1, r.top, x2, r.top + line_height(s.font)};
      fill(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
      draw_text(dc, std::u16string_view(shown).substr(start, end - start), sel, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX,
                GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
  }
  EndPaint(w->handle, &ps);
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window *w = window_quiet(hwnd);
  EditState *s = control_state<EditState>(hwnd);
  if (w == nullptr || s == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // Font messages are handled first and end dispatch when font_message claims them.
  if (font_message(w, s->font, msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_CREATE:
      if (w->style & ES_PASSWORD) s->password = u'*';
      if (w->style & ES_MULTILINE) s->limit = kMostLimit;
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto *m = reinterpret_cast<const MSG *>(lp);
      // Only Return in a multi-line ES_WANTRETURN control asks for all keys, so Enter reaches the
      // control instead of the dialog's default button.
      if (multiline(w) && (w->style & ES_WANTRETURN) && m != nullptr && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: type_char(w, *s, static_cast<WCHAR>(wp)); return 0;
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      // Arrows, Home and End move the caret end; without Shift the anchor follows, with Shift it
      // stays and the selection grows.
      size_t caret = s->end;
      switch (wp) {
        case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
        case VK_RIGHT: caret = std::min(caret + 1, w->text.size()); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = w->text.size(); break;
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          // Delete with an empty selection first selects the following unit.
          if (s->start == s->end && s->end < w->text.size()) s->end = s->end + 1;
          if (s->start != s->end && replace_selection(w, *s, u"")) changed(w);
          return 0;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
      }
      s->end = caret;
      if (!shift) s->start = caret;
      invalidate(w, nullptr, false);
      return 0;
    }
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(std::min(s->start, s->end)), end = static_cast<DWORD>(std::max(s->start, s->end));
      if (wp != 0) *reinterpret_cast<DWORD *>(wp) = start;
      if (lp != 0) *reinterpret_cast<DWORD *>(lp) = end;
      // The pointers get full values; the packed result caps each at 0xFFFF, so a selection
      // starting at 70000 reports 0xFFFF in the low word.
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      const auto size = w->text.size();
      const auto start = static_cast<INT_PTR>(wp), end = static_cast<INT_PTR>(lp);
      // A start of -1 removes the selection, leaving the caret where it was.
      if (start == -1) {
        s->start = s->end;
      } else {
        s->start = static_cast<size_t>(std::clamp<INT_PTR>(start, 0, static_cast<INT_PTR>(size)));
        // A negative end means the end of the text. Example: 12 units, wp 5, lp -1 selects 5..12;
        // reversed bounds are swapped.
        s->end = end < 0 ? size : static_cast<size_t>(std::min<INT_PTR>(end, static_cast<INT_PTR>(size)));
        if (s->start > s->end) std::swap(s->start, s->end);
      }
      invalidate(w, nullptr, false);
      return 0;
    }
    case EM_REPLACESEL:
      if (replace_selection(w, *s, text_of(reinterpret_cast<LPCWSTR>(lp)))) changed(w);
      return 0;
    case EM_LIMITTEXT:
      s->limit = wp == 0 ? kMostLimit : static_cast<size_t>(wp);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
      s->password = static_cast<WCHAR>(wp);
      invalidate(w, nullptr, true);
      return 0;
    case EM_GETPASSWORDCHAR: return s->password;
    case EM_SETREADONLY:
      if (wp) w->style |= ES_READONLY;
      else w->style &= ~static_cast<DWORD>(ES_READONLY);
      invalidate(w, nullptr, true);
      return TRUE;
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wp != 0; return 0;
    case EM_CANUNDO: return FALSE;
    case EM_GETLINECOUNT: {
      LRESULT lines = 1;
      // Lines are counted by LF, so an empty text has one line.
      for (char16_t c : w->text) lines += c == u'\n';
      return lines;
    }
    case WM_SETTEXT:
      w->text = text_of(reinterpret_cast<LPCWSTR>(lp));
      // New text puts the caret at the start and clears the modified flag; only single-line
      // controls notify the parent here.
      s->start = s->end = 0;
      s->modified = false;
      invalidate(w, nullptr, true);
      if (!multiline(w)) {
        notify_parent(w, EN_UPDATE);
        notify_parent(w, EN_CHANGE);
      }
      return TRUE;
    case WM_PASTE:
      if (!(w->style & ES_READONLY)) {
        const std::u16string text = clipboard_text(hwnd);
        if (!text.empty() && replace_selection(w, *s, text)) changed(w);
      }
      return 0;
    case WM_COPY:
    case WM_CUT:
    case WM_CLEAR: {
      const size_t start = std::min(s->start, s->end), end = std::max(s->start, s->end);
      if (start == end) return 0;
      // Text of a password control never goes to the clipboard; WM_CUT in a read-only control
      // copies but does not delete.
      if (msg != WM_CLEAR && s->password == 0) put_clipboard(hwnd, w->text.substr(start, end - start));
      if (msg != WM_COPY && !(w->style & ES_READONLY) && replace_selection(w, *s, u"")) changed(w);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      // SetFocus can run focus handlers that destroy the control, so it is checked before its
      // state is used.
      if (!alive(w)) return 0;
      s->start = s->end = index_at(w, *s, GET_X_LPARAM(lp));
      invalidate(w, nullptr, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      s->start = 0;
      s->end = w->text.size();
      invalidate(w, nullptr, false);
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      invalidate(w, nullptr, false);
      notify_parent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      invalidate(w, nullptr, false);
      notify_parent(w, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: invalidate(w, nullptr, true); return 0;
    // Nonzero reports the background as erased; paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(w, *s); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace melvwin
