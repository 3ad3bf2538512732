// A control's label (control_label.hpp).
#include "ui64/controls/control_label.hpp"

#include <string_view>

#include "plat/controls.h"
#include "plat/dialog.h"

namespace {

// The id of a template's texts that no code addresses.
constexpr int kNoControlId = 0xFFFF;
// GetClassNameW truncates longer class names to this buffer, which still leaves room for the six
// characters compared below.
constexpr int kClassChars = 16;

bool IsStaticText(HWND window) {
  char16_t name[kClassChars] = {};
  GetClassNameW(window, name, kClassChars);
  // Both spellings are tested because the comparison is exact and case-sensitive.
  return std::u16string_view(name) == u"STATIC" || std::u16string_view(name) == u"Static";
}

bool IsVisible(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

HWND UiLabelOfControl(HWND control) {
  HWND previous = control ? GetWindow(control, GW_HWNDPREV) : nullptr;
  // Only the immediately previous sibling counts, and only when its id's low 16 bits are 0xFFFF
  // and its class is a static text. Any other neighbour gives null.
  if (!previous || (GetDlgCtrlID(previous) & 0xFFFF) != kNoControlId || !IsStaticText(previous)) return nullptr;
  return previous;
}

void UiShowControlWithLabel(HWND control, int how) {
  if (!control) return;
  const bool visible = how != SW_HIDE;
  // ShowWindow is called only when the state actually differs, for the control and likewise for
  // its label.
  if (IsVisible(control) != visible) ShowWindow(control, how);
  HWND label = UiLabelOfControl(control);
  if (label && IsVisible(label) != visible) ShowWindow(label, how);
}
