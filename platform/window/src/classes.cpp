// Window classes: the registered ones of each instance and the built-in
// classes every process has.
#include <atomic>
#include <cstring>
#include <mutex>

#include "plat/commctrl.h"
#include "state.hpp"

namespace melvwin {

namespace {

// All classes of the process live in one vector guarded by lock. builtins records whether the
// built-in rows were appended, so each entry point calls add_builtins under the lock before
// searching. next_atom counts up by one for each registration, starting at 0xC000, and atoms are
// not reused after unregistering.
struct ClassTable {
  std::mutex lock;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
  bool builtins = false;
};

ClassTable &table() {
  static ClassTable *instance = new ClassTable;  // outlives static destructors
  return *instance;
}

// Names match without regard to ASCII case: "Button" and "BUTTON" both fold to "BUTTON", and
// characters outside a to z compare as they are.
bool same_name(const std::u16string &a, std::u16string_view b) { return upper_text(a) == upper_text(b); }

struct BuiltIn {
  const char16_t *name;
  WNDPROC proc;
  UINT style;
  int window_extra;
  DWORD icc;  // the common-control bit that registers it, 0: always there
};

// The common-control classes registered so far (InitCommonControlsEx).
std::atomic<DWORD> registered_icc{0};

// Runs once per table, on first use by any entry point, with the lock held. The rows keep their
// order in the vector, ahead of any class registered later.
void add_builtins(ClassTable &t) {
  if (t.builtins) return;
  t.builtins = true;
  const BuiltIn rows[] = {
      {u"BUTTON", button_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"STATIC", static_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"EDIT", edit_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"LISTBOX", listbox_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"COMBOBOX", combobox_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"ComboLBox", listbox_proc, CS_DBLCLKS | CS_SAVEBITS, 0, 0},
      {u"SCROLLBAR", scrollbar_proc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
      {u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0},
      {WC_TABCONTROLW, tab_proc, CS_DBLCLKS | CS_PARENTDC, 0, ICC_TAB_CLASSES},
      {WC_TREEVIEWW, treeview_proc, CS_DBLCLKS, 0, ICC_TREEVIEW_CLASSES},
      {TRACKBAR_CLASSW, trackbar_proc, 0, 0, ICC_BAR_CLASSES},
      {WC_LISTVIEWW, listview_proc, CS_DBLCLKS, 0, ICC_LISTVIEW_CLASSES},
  };
  // Built-in atoms count up from 0x8000 in row order, so BUTTON gets 0x8000 and the list view row
  // gets 0x800B. This keeps them below the 0xC000 start of registered atoms.
  ATOM atom = 0x8000;
  for (const BuiltIn &row : rows) {
    auto c = std::make_shared<WindowClass>();
    c->name = row.name;
    c->proc = row.proc;
    // Every built-in is made global, so the fallback search finds it for any instance.
    c->style = row.style | CS_GLOBALCLASS;
    c->window_extra = row.window_extra;
    c->builtin = true;
    c->icc = row.icc;
    c->atom = atom++;
    t.classes.push_back(std::move(c));
  }
}

// A class name given as text or as an atom.
std::u16string name_of(LPCWSTR name) {
  // A null name gives an empty string, which find_class treats as no class.
  if (name == nullptr) return {};
  // A value small enough to be an integer resource is an atom. It is looked up among the existing
  // classes, and an unknown atom gives an empty name. The callers in this file already hold the
  // lock.
  if (IS_INTRESOURCE(name)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (const auto &c : table().classes)
      if (c->atom == atom) return c->name;
    return {};
  }
  return text_of(name);
}

std::shared_ptr<WindowClass> find_locked(ClassTable &t, const std::u16string &name, HINSTANCE instance, bool exact) {
  // The instance's own classes first, then global and built-in ones.
  for (const auto &c : t.classes)
    if (!c->builtin && c->instance == instance && same_name(c->name, name)) return c;
  if (exact) return nullptr;
  // The fallback accepts built-ins, global classes and classes registered with no instance. A
  // common-control built-in counts only once its icc bit has been registered. For example, with
  // only ICC_TAB_CLASSES set, the tab class is found but the tree view class is not.
  for (const auto &c : t.classes)
    if ((c->builtin || (c->style & CS_GLOBALCLASS) || c->instance == nullptr) && same_name(c->name, name) &&
        (c->icc == 0 || (registered_icc.load() & c->icc) != 0))
      return c;
  return nullptr;
}

}  // namespace

// Only ASCII a to z is folded, by subtracting 32 (0x61 'a' becomes 0x41 'A'); every other
// character passes unchanged.
std::u16string upper_text(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t &c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

std::shared_ptr<WindowClass> find_class(LPCWSTR name, HINSTANCE instance) {
  ClassTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  add_builtins(t);
  // The name is resolved only after add_builtins, so atoms of built-in classes can be turned into
  // names.
  const std::u16string wanted = name_of(name);
  if (wanted.empty()) return nullptr;
  return find_locked(t, wanted, instance, false);
}

// Bits only accumulate and are never cleared, so a common-control class stays findable once
// enabled.
void register_common_classes(DWORD icc) { registered_icc.fetch_or(icc); }

// upper_name must already be upper case and null-terminated. Both strings must end together, so
// class "EDI" fails at the 'T' and class "EDITX" fails where upper_name ends.
bool class_is(const Window *w, const char16_t *upper_name) {
  if (w == nullptr || !w->cls) return false;
  // Compared in place: hit tests and geometry ask this for every window.
  const std::u16string &name = w->cls->name;
  size_t i = 0;
  for (; i < name.size(); ++i) {
    const char16_t c = name[i] >= u'a' && name[i] <= u'z' ? static_cast<char16_t>(name[i] - 32) : name[i];
    if (upper_name[i] == 0 || c != upper_name[i]) return false;
  }
  return upper_name[i] == 0;
}

}  // namespace melvwin

using namespace melvwin;

extern "C" {

PLATAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *lpwcx) {
  // Rejects a wrong struct size, a missing procedure or name, and extra-byte counts that are
  // negative or above 40000, all with ERROR_INVALID_PARAMETER.
  if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXW) || lpwcx->lpfnWndProc == nullptr ||
      lpwcx->lpszClassName == nullptr || lpwcx->cbClsExtra < 0 || lpwcx->cbWndExtra < 0 ||
      lpwcx->cbClsExtra > 40000 || lpwcx->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A class name passed as an atom becomes an empty name and is refused below, as are names longer
  // than 255 characters.
  const std::u16string name = IS_INTRESOURCE(lpwcx->lpszClassName) ? std::u16string() : text_of(lpwcx->lpszClassName);
  if (name.empty() || name.size() > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ClassTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  add_builtins(t);
  for (const auto &c : t.classes) {
    // A name clashes with any built-in or with a class of the same instance. Different instances
    // may each register the same name, and a global class of another instance does not block
    // registration.
    const bool clash = same_name(c->name, name) && (c->builtin || c->instance == lpwcx->hInstance);
    if (clash) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->style = lpwcx->style;
  c->proc = lpwcx->lpfnWndProc;
  c->class_extra = lpwcx->cbClsExtra;
  c->window_extra = lpwcx->cbWndExtra;
  c->instance = lpwcx->hInstance;
  c->icon = lpwcx->hIcon;
  c->icon_small = lpwcx->hIconSm;
  c->cursor = lpwcx->hCursor;
  c->background = lpwcx->hbrBackground;
  c->menu_name = lpwcx->lpszMenuName;
  // The class extra bytes start zeroed, sized by cbClsExtra; GetClassLongPtrW and SetClassLongPtrW
  // index into them.
  c->class_bytes.assign(static_cast<size_t>(lpwcx->cbClsExtra), 0);
  c->atom = t.next_atom++;
  t.classes.push_back(c);
  return c->atom;
}

PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  ClassTable &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  add_builtins(t);
  const std::u16string name = name_of(lpClassName);
  for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
    const auto &c = *it;
    // Only non-built-in classes of exactly hInstance can be removed. A class with live windows
    // stays in place and fails with ERROR_CLASS_HAS_WINDOWS.
    if (c->builtin || c->instance != hInstance || !same_name(c->name, name)) continue;
    if (c->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    // The function returns right after erase, because the iterator is no longer valid.
    t.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

PLATAPI BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  if (lpwcx == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Uses the non-exact search, so built-ins and global classes are reported for any instance.
  const auto c = find_class(lpszClass, hInstance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  lpwcx->cbSize = sizeof(WNDCLASSEXW);
  lpwcx->style = c->style;
  lpwcx->lpfnWndProc = c->proc;
  lpwcx->cbClsExtra = c->class_extra;
  lpwcx->cbWndExtra = c->window_extra;
  lpwcx->hInstance = c->instance;
  lpwcx->hIcon = c->icon;
  lpwcx->hIconSm = c->icon_small;
  lpwcx->hCursor = c->cursor;
  lpwcx->hbrBackground = c->background;
  lpwcx->lpszMenuName = c->menu_name;
  // The name pointer is echoed back as the caller passed it, which may be an atom.
  lpwcx->lpszClassName = lpszClass;
  // On success the result is the class atom, which is nonzero for every class in the table.
  return static_cast<BOOL>(c->atom);
}

PLATAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  if (lpClassName == nullptr || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return copy_text(w->cls->name, lpClassName, nMaxCount);
}

PLATAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  WindowClass &c = *w->cls;
  switch (nIndex) {
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.window_extra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.class_extra);
    default: break;
  }
  // Any other index reads a pointer-sized value from the extra bytes, but only if all of it fits.
  // With 16 extra bytes and an 8-byte ULONG_PTR, indexes 0 to 8 work and 9 fails with
  // ERROR_INVALID_INDEX. memcpy is used because the offset need not be aligned.
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) <= c.class_bytes.size()) {
    ULONG_PTR v = 0;
    std::memcpy(&v, c.class_bytes.data() + nIndex, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

PLATAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window *w = window_of(hWnd);
  if (w == nullptr) return 0;
  WindowClass &c = *w->cls;
  // Only extra bytes can be written, under the same bounds rule as the getter; the previous value
  // is returned.
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) <= c.class_bytes.size()) {
    ULONG_PTR old = 0;
    std::memcpy(&old, c.class_bytes.data() + nIndex, sizeof old);
    std::memcpy(c.class_bytes.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

}  // extern "C"
