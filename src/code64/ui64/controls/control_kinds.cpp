// The control-kind table. The window-procedure column is filled, and the
// procedures of the edit, numeric, scroll and trackbar kinds; the owner-drawn
// buttons (0x15, 0x18) get their own window procedure with their other
// procedures.
#include "ui64/controls/control_kinds.hpp"

#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/subclass/control_window_proc.hpp"

namespace {

constexpr ControlKind Row(uint16_t kind, WNDPROC windowProcedure = UiControlWindowProc) {
  return {static_cast<int16_t>(kind), nullptr, nullptr, nullptr, nullptr, nullptr, windowProcedure};
}

// A row with its init, show-value, command and message procedures.
constexpr ControlKind Row(uint16_t kind, UiInitProcedure init, UiShowValueProcedure showValue,
                          UiCommandProcedure command, UiMessageProcedure message) {
  return {static_cast<int16_t>(kind), nullptr, init, showValue, command, message, UiControlWindowProc};
}

// In lookup order: the first row of a kind wins.
constexpr ControlKind kControlKinds[kControlKindRows] = {
    Row(kKindStaticText),
    Row(kKindValuePicture),
    Row(kKindIconPicture),
    Row(kKindGroupBox),
    Row(0x05),  // static texts
    Row(0x06),
    Row(kKindButton, nullptr),
    Row(kKindJoinedButton, nullptr),
    Row(kKindCheckBox),
    Row(kKindRadio),
    Row(kKindList, UiFillListFromOptions, UiSelectListByValue, UiOnListCommand, nullptr),
    Row(kKindCombo, UiFillComboFromOptions, UiSelectComboByValue, UiOnComboCommand, nullptr),
    Row(0x2c),  // static texts
    Row(0x2d),
    Row(0x2e),
    Row(kKindPictureList, UiFillOwnerDrawList, nullptr, UiOnListCommand, UiDrawPictureListItem),
    Row(kKindDrawnCombo, UiFillComboFromOptions, UiShowComboValue, UiOnComboCommand, UiDrawComboItem),
    Row(kKindSwitchList, UiFillOwnerDrawList, nullptr, UiOnListCommand, UiDrawTextListItem),
    Row(kKindPresetIconList, UiFillPresetIconList, nullptr, UiOnPresetIconListCommand, UiDrawPresetIconListItem),
    Row(kKindEdit, UiInitEdit, UiShowEditText, UiOnEditCommand, nullptr),
    Row(kKindEditAlt, UiInitEdit, UiShowEditText, UiOnEditCommand, nullptr),
    Row(kKindNumericEdit, UiInitNumericEdit, UiShowNumericValue, UiOnNumericEditCommand, UiOnNumericEditMessage),
    Row(kKindSpinScroll, UiInitScrollBar, UiShowScrollBarValue, nullptr, UiOnScrollBar),
    Row(0x40),  // static texts
    Row(0x41),
    Row(kKindSpinScrollAlt, UiInitScrollBar, UiShowScrollBarValue, nullptr, UiOnScrollBar),
    Row(kKindThemedScroll, UiInitThemedScroll, UiShowThemedScrollValue, nullptr, UiOnThemedScroll),
    Row(0x53),  // static text
    Row(kKindDrawnScroll, UiInitThemedScroll, UiShowThemedScrollValueReversed, nullptr, UiOnThemedScroll),
    Row(kKindTrackbar, UiInitTrackbar, UiShowTrackbarValue, nullptr, UiOnTrackbarScroll),
    Row(0x65),  // static texts
    Row(0x66),
    Row(kKindTab),
    Row(kKindTree),
};

// Replaced only by tests, on the window thread; constant-initialised.
constinit std::span<const ControlKind> g_controlKinds{kControlKinds};

}  // namespace

std::span<const ControlKind> UiGetControlKinds() { return g_controlKinds; }

void UiSetControlKinds(const ControlKind *rows, int count) {
  if (rows && count > 0)
    g_controlKinds = {rows, static_cast<size_t>(count)};
  else
    g_controlKinds = kControlKinds;
}

const ControlKind *UiFindControlKind(int kind) {
  const auto code = static_cast<int16_t>(kind);
  for (const ControlKind &row : g_controlKinds)
    if (row.kind == code) return &row;
  return nullptr;
}
