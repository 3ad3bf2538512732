// The control-kind table: six procedures per kind code, in lookup order.
#include "ui64/controls/control_kinds.hpp"

#include "ui64/controls/cycle_value.hpp"
#include "ui64/kinds/buttons.hpp"
#include "ui64/kinds/check_radio.hpp"
#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/list_kinds.hpp"
#include "ui64/kinds/pictures.hpp"
#include "ui64/kinds/scroll_kinds.hpp"
#include "ui64/kinds/static_text.hpp"
#include "ui64/kinds/tree_tab.hpp"
#include "ui64/subclass/control_window_proc.hpp"

namespace {

// A row with its init, show-value, command and message procedures.
constexpr ControlKind Row(uint16_t kind, UiInitProcedure init, UiShowValueProcedure showValue,
                          UiCommandProcedure command, UiMessageProcedure message) {
  // The short form leaves the click slot empty and always subclasses with UiControlWindowProc. The
  // kind is stored as int16_t so that it compares as the signed low 16 bits, the same way
  // UiFindControlKind casts its argument.
  return {static_cast<int16_t>(kind), nullptr, init, showValue, command, message, UiControlWindowProc};
}

// A row with every slot.
constexpr ControlKind Row(uint16_t kind, UiClickProcedure click, UiInitProcedure init,
                          UiShowValueProcedure showValue, UiCommandProcedure command, UiMessageProcedure message,
                          WNDPROC windowProcedure = UiControlWindowProc) {
  // The number of arguments picks the overload. Row(kKindTab, nullptr, UiFillTabControl, nullptr,
  // nullptr, UiOnTabChange) has six, so UiFillTabControl lands in init. Row(kKindList, fill,
  // select, command, nullptr) has five, so fill becomes init and select becomes show value. Only
  // the two button rows pass a window procedure other than the default.
  return {static_cast<int16_t>(kind), click, init, showValue, command, message, windowProcedure};
}

// A static text: its format shown, nothing else.
constexpr ControlKind StaticRow(uint16_t kind) {
  // Static rows fill only the show-value slot. The bare codes such as 0x05, 0x2c or 0x40 get
  // exactly this behaviour: no click, init, command or message procedure.
  return Row(kind, nullptr, nullptr, UiShowStaticText, nullptr, nullptr);
}

// In lookup order: the first row of a kind wins.
constexpr ControlKind kControlKinds[kControlKindRows] = {
    StaticRow(kKindStaticText),
    Row(kKindValuePicture, UiCycleToNextValue, nullptr, UiInvalidateControl, nullptr, nullptr),
    Row(kKindIconPicture, UiCycleToNextValue, nullptr, UiShowPictureValue, nullptr, nullptr),
    StaticRow(kKindGroupBox),
    StaticRow(0x05),
    StaticRow(0x06),
    Row(kKindButton, nullptr, UiSetButtonCaption, UiShowStaticText, UiOnButtonCommand, UiDrawButton,
        UiButtonWindowProc),
    Row(kKindJoinedButton, nullptr, UiSetJoinedCaption, UiShowStaticText, UiOnButtonCommand, UiDrawButton,
        UiButtonWindowProc),
    Row(kKindCheckBox, UiToggleCheck, nullptr, UiShowCheckValue, UiOnCheckCommand, nullptr),
    Row(kKindRadio, UiSelectRadio, nullptr, UiShowRadioValue, UiOnRadioCommand, nullptr),
    Row(kKindList, UiFillListFromOptions, UiSelectListByValue, UiOnListCommand, nullptr),
    Row(kKindCombo, UiFillComboFromOptions, UiSelectComboByValue, UiOnComboCommand, nullptr),
    StaticRow(0x2c),
    StaticRow(0x2d),
    StaticRow(0x2e),
    Row(kKindPictureList, UiFillOwnerDrawList, nullptr, UiOnListCommand, UiDrawPictureListItem),
    Row(kKindDrawnCombo, UiFillComboFromOptions, UiShowComboValue, UiOnComboCommand, UiDrawComboItem),
    Row(kKindSwitchList, UiFillOwnerDrawList, nullptr, UiOnListCommand, UiDrawTextListItem),
    Row(kKindPresetIconList, UiFillPresetIconList, nullptr, UiOnPresetIconListCommand, UiDrawPresetIconListItem),
    Row(kKindEdit, UiInitEdit, UiShowEditText, UiOnEditCommand, nullptr),
    Row(kKindEditAlt, UiInitEdit, UiShowEditText, UiOnEditCommand, nullptr),
    Row(kKindNumericEdit, UiInitNumericEdit, UiShowNumericValue, UiOnNumericEditCommand, UiOnNumericEditMessage),
    Row(kKindSpinScroll, UiInitScrollBar, UiShowScrollBarValue, nullptr, UiOnScrollBar),
    StaticRow(0x40),
    StaticRow(0x41),
    Row(kKindSpinScrollAlt, UiInitScrollBar, UiShowScrollBarValue, nullptr, UiOnScrollBar),
    Row(kKindThemedScroll, UiInitThemedScroll, UiShowThemedScrollValue, nullptr, UiOnThemedScroll),
    StaticRow(0x53),
    Row(kKindDrawnScroll, UiInitThemedScroll, UiShowThemedScrollValueReversed, nullptr, UiOnThemedScroll),
    Row(kKindTrackbar, UiInitTrackbar, UiShowTrackbarValue, nullptr, UiOnTrackbarScroll),
    StaticRow(0x65),
    StaticRow(0x66),
    Row(kKindTab, nullptr, UiFillTabControl, nullptr, nullptr, UiOnTabChange),
    Row(kKindTree, nullptr, UiFillTreeOfPages, nullptr, nullptr, UiIgnoreTreeMessage),
};

// Replaced only by tests, on the window thread; constant-initialised.
constinit std::span<const ControlKind> g_controlKinds{kControlKinds};

}  // namespace

// The span is either the library table of kControlKindRows rows or whatever UiSetControlKinds last
// put in force.
std::span<const ControlKind> UiGetControlKinds() { return g_controlKinds; }

// The span only points at the caller's rows and does not own them. A null pointer or a count of 0
// or less restores the library table, so UiSetControlKinds(rows, 0) acts like a reset.
void UiSetControlKinds(const ControlKind *rows, int count) {
  if (rows && count > 0)
    g_controlKinds = {rows, static_cast<size_t>(count)};
  else
    g_controlKinds = kControlKinds;
}

const ControlKind *UiFindControlKind(int kind) {
  // The cast drops the high bits. For example, 0x10069 becomes 0x0069 and finds the tree row,
  // while 0xFFFF becomes -1 and matches no row of the library table, since all of its codes are
  // positive.
  const auto code = static_cast<int16_t>(kind);
  // This is a linear scan in table order, so with duplicate codes the earliest row is always the
  // one returned.
  for (const ControlKind &row : g_controlKinds)
    if (row.kind == code) return &row;
  // A null result means callers find no procedure of any kind for the control.
  return nullptr;
}
