// Reading a drawn window back (window_reading.hpp).
#include "window_reading.hpp"

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/text.h"

namespace melv::pages {

std::string Narrow(const char16_t *text) {
  if (text == nullptr || text[0] == 0) return {};
  // With length -1 the result counts the terminating NUL: for "Ab" it is 3.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A failed conversion (0) leaves a single NUL, which the resize below turns into an empty
  // string.
  std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  // Cuts at the first NUL, dropping the terminator the conversion wrote: "Ab\0" becomes "Ab".
  out.resize(std::char_traits<char>::length(out.c_str()));
  for (char &c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

std::string ClassOf(HWND window) {
  char16_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Narrow(name);
}

std::string TextOf(HWND window) {
  // One extra place for the terminator; Narrow trims anything past the first NUL.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return Narrow(text.c_str());
}

int EntriesOf(HWND control, const std::string &kind) {
  if (kind == "ListBox" || kind == "LISTBOX") return static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
  if (kind == "ComboBox" || kind == "COMBOBOX") return static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
  if (kind == "SysListView32") return static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
  if (kind == "SysTreeView32") return static_cast<int>(SendMessageW(control, TVM_GETCOUNT, 0, 0));
  return -1;
}

std::string ShownTextOf(HWND control, const std::string &kind, int entries) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // A list holds strings when it says so or when it is not owner-drawn.
  const bool strings = (style & LBS_HASSTRINGS) || !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
  if ((kind == "ListBox" || kind == "LISTBOX") && entries > 0 && strings) {
    const LRESULT length = SendMessageW(control, LB_GETTEXTLEN, 0, 0);
    // LB_ERR (-1) falls through to the window text.
    if (length >= 0) {
      std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
      SendMessageW(control, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
      return Narrow(text.c_str());
    }
  }
  return TextOf(control);
}

}  // namespace melv::pages
