// The dialog manager: dialogs built from templates, DefDlgProcW, modal loops
// and EndDialog, dialog units.
#include <algorithm>
#include <cstring>

#include "dialog_template.hpp"
#include "controls_common.hpp"
#include "plat/resource.h"

namespace melvwin {

namespace {

// Size bound given to the reader for templates passed by pointer with no length.
constexpr size_t kUnsizedTemplate = 64 * 1024;

// The procedure is kept in the window's extra bytes at DWLP_DLGPROC; a window whose extra area is
// too short has none. memcpy avoids an unaligned read.
DLGPROC dialog_procedure(Window *w) {
  if (w->extra.size() < DWLP_DLGPROC + sizeof(LONG_PTR)) return nullptr;
  DLGPROC proc = nullptr;
  std::memcpy(&proc, w->extra.data() + DWLP_DLGPROC, sizeof proc);
  return proc;
}

// The value a dialog procedure stores at DWLP_MSGRESULT to answer a message it handled; 0 when the
// extra area is too short.
LONG_PTR message_result(Window *w) {
  if (w->extra.size() < DWLP_MSGRESULT + sizeof(LONG_PTR)) return 0;
  LONG_PTR v = 0;
  std::memcpy(&v, w->extra.data() + DWLP_MSGRESULT, sizeof v);
  return v;
}

// Messages whose answer is the dialog procedure's own value, not
// DWLP_MSGRESULT.
bool answers_directly(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

// With an explicit default id, the first child with that id wins; otherwise the first BUTTON
// styled BS_DEFPUSHBUTTON wins.
Window *default_button(Window *dlg) {
  for (Window *child : dlg->children) {
    if (dlg->dialog->default_id != 0 ? child->id == dlg->dialog->default_id
                                     : (class_is(child, u"BUTTON") && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON))
      return child;
  }
  return nullptr;
}

// Promotes the push button with the id and demotes every other default push button, redrawing
// each. Buttons of other types are left alone, but the id is recorded either way.
void set_default(Window *dlg, WORD id) {
  for (Window *child : dlg->children) {
    if (!class_is(child, u"BUTTON")) continue;
    const DWORD type = child->style & BS_TYPEMASK;
    if (child->id == id && type == BS_PUSHBUTTON) send(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    if (child->id != id && type == BS_DEFPUSHBUTTON) send(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  dlg->dialog->default_id = id;
}

// Dialog units are quarters of the base width horizontally and eighths of the base height
// vertically. With a base of 8 by 16, 100 units across is MulDiv(100, 8, 4) = 200 pixels, and 50
// units down is MulDiv(50, 16, 8) = 100.
LONG to_pixels(short units, LONG base, int per) { return MulDiv(units, base, per); }

// The dialog window's own rectangle from the template's client size.
RECT dialog_rect(const DialogTemplate &t, DWORD style, DWORD ex_style, SIZE base, Window *owner) {
  // A throwaway window carrying the final styles yields the frame sizes that are added around the
  // template's client size.
  Window probe;
  probe.style = style;
  probe.ex_style = ex_style;
  const Frame f = frame_of(&probe);
  const LONG width = to_pixels(t.cx, base.cx, 4) + f.left + f.right;
  const LONG height = to_pixels(t.cy, base.cy, 8) + f.top + f.bottom;
  LONG x = to_pixels(t.x, base.cx, 4), y = to_pixels(t.y, base.cy, 8);
  // DS_CENTER centres the dialog on the screen. Otherwise an owned popup without DS_ABSALIGN is
  // placed relative to the owner's client origin.
  if (t.style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  } else if (owner != nullptr && !(style & WS_CHILD) && !(t.style & DS_ABSALIGN)) {
    const POINT o = client_origin(owner);
    x += o.x;
    y += o.y;
  }
  return RECT{x, y, x + width, y + height};
}

// Focus for a control that the dialog manager moves to: an edit selects all.
void give_focus(HWND control) {
  if (control == nullptr) return;
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

// A null control makes the search start at the first child.
HWND first_tab_stop(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

// Idle callback for the modal loop. The first idle turn for a dialog posts WM_CLOSE, so its
// procedure can answer as it would to the close box. If the next idle turn finds the dialog still
// running, it is ended with IDCANCEL. Returns false only once the window is gone.
bool end_on_idle(void *data) {
  auto *w = static_cast<Window *>(data);
  if (!alive(w)) return false;
  if (w->dialog->ended) return true;
  // Nothing more will come: close it as its close box would, once.
  static thread_local Window *closing = nullptr;
  if (closing != w) {
    closing = w;
    PostMessageW(w->handle, WM_CLOSE, 0, 0);
    return true;
  }
  closing = nullptr;
  EndDialog(w->handle, IDCANCEL);
  return true;
}

}  // namespace

// Builds a dialog and its controls from template bytes, sends WM_INITDIALOG, and shows the dialog
// if the template asks. Returns null, with the last error set, on bad data or a missing class.
// With as_child the dialog becomes a borderless child page at 0,0.
HWND build_dialog(HINSTANCE instance, const BYTE *data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                  bool as_child) {
  DialogTemplate t;
  DWORD error = 0;
  if (!read_dialog_template(data, size, t, error)) {
    SetLastError(error);
    return nullptr;
  }
  if (as_child) {
    // A page inside another dialog: no frame, caption or place of its own.
    t.style = (t.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER |
                                             WS_DLGFRAME | WS_VISIBLE | DS_MODALFRAME | DS_CENTER | DS_CONTEXTHELP |
                                             DS_ABSALIGN)) |
              WS_CHILD | DS_CONTROL;
    t.ex_style &= ~static_cast<DWORD>(WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    t.x = t.y = 0;
  }
  // Every class must exist before anything is made.
  for (const ItemTemplate &item : t.items) {
    const std::u16string name = item_class_name(item.class_name);
    if (name.empty() || !find_class(name.c_str(), instance)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
  }
  // A template that names no class uses the standard dialog class.
  const std::u16string dialog_class = t.class_name.present ? item_class_name(t.class_name) : u"#32770";
  if (dialog_class.empty() || !find_class(dialog_class.c_str(), instance)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HFONT font = template_font(t);
  // A font made from the template belongs to the dialog and is deleted along with its DialogState,
  // or right here if creation fails. The shared default font is never deleted.
  const bool own_font = font != default_font();
  const SIZE base = base_units(font);
  DWORD ex_style = t.ex_style;
  if (t.style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (t.style & DS_CONTEXTHELP) ex_style |= WS_EX_CONTEXTHELP;
  if (t.style & DS_CONTROL) ex_style |= WS_EX_CONTROLPARENT;
  // WS_VISIBLE is withheld so the window appears only after its controls exist and WM_INITDIALOG
  // has run.
  const DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  Window *owner = window_quiet(parent);
  const RECT r = dialog_rect(t, style, ex_style, base, owner);
  // An ordinal title has no text and shows as empty.
  const std::u16string title = t.title.is_ordinal ? u"" : t.title.text;
  HWND dlg = CreateWindowExW(ex_style, dialog_class.c_str(), title.c_str(), style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, instance, nullptr);
  if (dlg == nullptr) {
    if (own_font) DeleteObject(font);
    return nullptr;
  }
  Window *w = window_quiet(dlg);
  Pin pin(w);
  w->dialog = std::make_unique<DialogState>();
  w->dialog->font = font;
  w->dialog->own_font = own_font;
  w->dialog->base = base;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.has_font) send(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ItemTemplate &item : t.items) {
    // Creating each control may run code that destroys the dialog, so the dialog is checked before
    // every step.
    if (!alive(w)) return nullptr;
    const std::u16string cls = item_class_name(item.class_name);
    const std::u16string text = item.title.is_ordinal ? u"" : item.title.text;
    // Controls are always children and never notify the dialog of their creation. Each takes the
    // low 16 bits of its id as its menu handle and gets the item's extra bytes as creation data.
    HWND control = CreateWindowExW(item.ex_style | WS_EX_NOPARENTNOTIFY, cls.c_str(), text.c_str(),
                                   item.style | WS_CHILD, to_pixels(item.x, base.cx, 4), to_pixels(item.y, base.cy, 8),
                                   to_pixels(item.cx, base.cx, 4), to_pixels(item.cy, base.cy, 8), dlg,
                                   reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(static_cast<WORD>(item.id))),
                                   instance, item.extra.empty() ? nullptr : const_cast<BYTE *>(item.extra.data()));
    if (control == nullptr) {
      // With DS_NOFAILCREATE, a control that fails is left out and the rest are still made;
      // otherwise the whole dialog is destroyed.
      if (t.style & DS_NOFAILCREATE) continue;
      if (alive(w)) DestroyWindow(dlg);
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A bitmap static whose title is an ordinal loads that bitmap resource as its image.
    if (item.title.is_ordinal && cls == u"STATIC" && (item.style & SS_TYPEMASK) == SS_BITMAP) {
      HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(item.title.ordinal));
      if (bitmap != nullptr) SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    }
    if (cls == u"STATIC" && (item.style & SS_TYPEMASK) == SS_ICON && (item.title.is_ordinal || !item.title.text.empty())) {
      // The title names the icon, by ordinal or by name.
      HICON icon = LoadIconW(instance, item.title.is_ordinal ? MAKEINTRESOURCEW(item.title.ordinal) : item.title.text.c_str());
      if (icon != nullptr) SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
  }
  if (!alive(w)) return nullptr;
  HWND focus = first_tab_stop(dlg);
  // A non-zero WM_INITDIALOG answer asks for default focus. The first tab stop is looked up again
  // because the procedure may have changed the controls.
  if (send(w, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && alive(w)) give_focus(first_tab_stop(dlg));
  if (!alive(w)) return nullptr;
  // A dialog ended during WM_INITDIALOG is not shown.
  if ((t.style & WS_VISIBLE) && !w->dialog->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

// The bytes of a dialog resource and their size.
bool dialog_resource(HINSTANCE instance, LPCWSTR name, const BYTE **data, size_t *size) {
  // Returns false when the resource is missing, fails to load or cannot be locked; the size comes
  // from the resource itself.
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(instance, found);
  if (loaded == nullptr) return false;
  *data = static_cast<const BYTE *>(LockResource(loaded));
  *size = SizeofResource(instance, found);
  return *data != nullptr;
}

// Disables the owner's top-level window while the dialog runs, but only if it was enabled, and
// re-enables it only in that case. Returns the EndDialog result, or -1 when the dialog handle is
// not a window; the dialog is destroyed after the loop.
INT_PTR run_modal(HWND dlg, HWND owner_handle) {
  Window *w = window_quiet(dlg);
  Window *owner = top_level(window_quiet(owner_handle));
  // The owner may be destroyed while the dialog runs (its close box); it is
  // looked at again afterwards.
  Pin owner_pin(owner);
  const bool disabled_owner = owner != nullptr && !(owner->style & WS_DISABLED);
  if (disabled_owner) EnableWindow(owner->handle, FALSE);
  INT_PTR result = -1;
  if (w != nullptr) {
    Pin pin(w);
    w->dialog->modal = true;
    if (!w->dialog->ended) ShowWindow(dlg, SW_SHOWNORMAL);
    modal_loop(dlg, &w->dialog->ended, end_on_idle, w);
    result = w->dialog->result;
    if (alive(owner) && disabled_owner) EnableWindow(owner->handle, TRUE);
    if (alive(w)) DestroyWindow(dlg);
  } else if (alive(owner) && disabled_owner) {
    EnableWindow(owner->handle, TRUE);
  }
  // If nothing is active afterwards, activation returns to the owner.
  if (alive(owner) && GetActiveWindow() == nullptr) SetActiveWindow(owner->handle);
  return result;
}

// The point size becomes a negative pixel height at 96 per inch: 9 points gives -MulDiv(9, 96, 72)
// = -12. The face is cut to LF_FACESIZE - 1 units so the zeroed struct keeps its terminator. If
// creation fails, the default font is used.
HFONT template_font(const DialogTemplate &t) {
  if (!t.has_font) return default_font();
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(t.point_size, 96, 72);
  lf.lfWeight = t.weight;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  std::memcpy(lf.lfFaceName, t.face.data(), std::min<size_t>(t.face.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
  HFONT made = CreateFontIndirectW(&lf);
  return made != nullptr ? made : default_font();
}

// Makes the template's font only to measure base units, then deletes it unless it is the shared
// default.
SIZE template_client_size(const DialogTemplate &t) {
  HFONT font = template_font(t);
  const SIZE base = base_units(font);
  if (font != default_font()) DeleteObject(font);
  return SIZE{to_pixels(t.cx, base.cx, 4), to_pixels(t.cy, base.cy, 8)};
}

// Deletes the font only when own_font says the dialog made it.
DialogState::~DialogState() {
  if (own_font && font != nullptr) DeleteObject(font);
}

// Non-dialog windows and null fall back to the default font.
HFONT dialog_font(const Window *dialog) {
  return dialog != nullptr && dialog->dialog ? dialog->dialog->font : default_font();
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI HWND PlatCreateDialogFromTemplate(HINSTANCE hInstance, const void *lpTemplate, SIZE_T cbTemplate,
                                          HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return build_dialog(hInstance, static_cast<const BYTE *>(lpTemplate), cbTemplate, hWndParent, lpDialogFunc,
                      dwInitParam, false);
}

// An indirect template carries no length, so the reader is bounded by kUnsizedTemplate.
PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return build_dialog(hInstance, reinterpret_cast<const BYTE *>(lpTemplate), kUnsizedTemplate, hWndParent,
                      lpDialogFunc, dwInitParam, false);
}

PLATAPI HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  const BYTE *data = nullptr;
  size_t size = 0;
  if (!dialog_resource(hInstance, lpTemplateName, &data, &size)) return nullptr;
  return build_dialog(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

PLATAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  const BYTE *data = nullptr;
  size_t size = 0;
  if (!dialog_resource(hInstance, lpTemplateName, &data, &size)) return -1;
  HWND dlg = build_dialog(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam, false);
  // Returns -1 when the resource is missing or the dialog cannot be built.
  return dlg == nullptr ? -1 : run_modal(dlg, hWndParent);
}

PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  HWND dlg = build_dialog(hInstance, reinterpret_cast<const BYTE *>(hDialogTemplate), kUnsizedTemplate, hWndParent,
                          lpDialogFunc, dwInitParam, false);
  return dlg == nullptr ? -1 : run_modal(dlg, hWndParent);
}

// Only records the result. A modal dialog is destroyed later by run_modal; a modeless one is
// merely hidden and stays alive.
PLATAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Window *w = window_of(hDlg);
  if (w == nullptr) return FALSE;
  if (!w->dialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  w->dialog->ended = true;
  w->dialog->result = nResult;
  if (!w->dialog->modal) ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

// The dialog procedure sees each message first, and a non-zero return means it was handled. The
// answer is then that return value for colour messages and WM_INITDIALOG, and the value stored at
// DWLP_MSGRESULT otherwise. A zero return falls through to the defaults below.
PLATAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window *w = window_quiet(hDlg);
  if (w == nullptr) return 0;
  Pin pin(w);
  if (DLGPROC proc = dialog_procedure(w)) {
    const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
    // If the procedure destroyed the dialog, its return value is passed straight back.
    if (!alive(w)) return r;
    if (r != 0) return answers_directly(Msg) ? r : message_result(w);
  }
  if (!alive(w)) return 0;
  switch (Msg) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // A page with the tab texture shows the themed pane behind its controls.
      if (w->tab_texture && themed(w)) {
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), pane_colour());
        return reinterpret_cast<LRESULT>(pane_brush());
      }
      return DefWindowProcW(hDlg, Msg, wParam, lParam);
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself for its WM_CTLCOLORDLG brush, so a procedure that supplies one also
      // paints the background. Without one, the button face colour is used.
      auto brush = reinterpret_cast<HBRUSH>(send(w, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
      RECT r{0, 0, client_width(w), client_height(w)};
      FillRect(dc, &r, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // Close acts as the Cancel button, unless a Cancel button exists and is disabled.
      if (cancel == nullptr || IsWindowEnabled(cancel))
        send(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      if (!w->dialog) return 0;
      Window *button = default_button(w);
      // Answers MAKELRESULT(id, DC_HASDEFID): id 1 gives DC_HASDEFID in the high word and 1 in the
      // low word, which is what IsDialogMessageW unpacks. 0 means no default.
      const WORD id = w->dialog->default_id != 0 ? w->dialog->default_id : (button ? static_cast<WORD>(button->id) : 0);
      return id != 0 ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      if (w->dialog) set_default(w, static_cast<WORD>(wParam));
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      // A non-zero LOWORD(lParam) means wParam is the control's handle. Otherwise a non-zero
      // wParam moves back one tab stop and zero moves forward.
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        target = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
      }
      if (window_quiet(target) != nullptr) give_focus(target);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->dialog ? w->dialog->font : nullptr);
    case WM_SETFONT:
      // Only the font is recorded; the base units measured at creation stay as they were.
      if (w->dialog) w->dialog->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_SETFOCUS: {
      HWND last = w->last_focus;
      // Focus returns to the control that last had it while that is still a live child; otherwise
      // it goes to the first tab stop.
      if (last == hDlg || window_quiet(last) == nullptr || !IsChild(hDlg, last)) last = first_tab_stop(hDlg);
      if (last != nullptr) give_focus(last);
      return 0;
    }
    case WM_DESTROY:
      // A modal dialog destroyed without EndDialog ends its loop with result 0.
      if (w->dialog && w->dialog->modal && !w->dialog->ended) {
        w->dialog->ended = true;
        w->dialog->result = 0;
      }
      return 0;
    default: return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

// Measured from the default font, with the width in the low word and the height in the high word.
PLATAPI LONG WINAPI GetDialogBaseUnits(void) {
  const SIZE base = base_units(default_font());
  return MAKELONG(base.cx, base.cy);
}

// Uses the dialog's own base units, or the default font's for other windows. With a base of 6 by
// 13, a left of 10 becomes MulDiv(10, 6, 4) = 15 and a top of 8 becomes MulDiv(8, 13, 8) = 13.
PLATAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  Window *w = window_of(hDlg);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  const SIZE base = w->dialog ? w->dialog->base : base_units(default_font());
  lpRect->left = MulDiv(lpRect->left, base.cx, 4);
  lpRect->right = MulDiv(lpRect->right, base.cx, 4);
  lpRect->top = MulDiv(lpRect->top, base.cy, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, base.cy, 8);
  return TRUE;
}

}  // extern "C"
