// The subclass tables and their look-up.
#include "ui64/subclass/subclass_tables.hpp"

#include "plat/window.h"
#include "ui64/controls/control_kinds.hpp"

namespace {

// Each row pairs a message with up to nine kind/action pairs ended by kind 0; the row with message
// 0 ends the table. A press and a double click of a step button both take the press action.
constexpr SubclassTableRow kTableA[11] = {
    {WM_KILLFOCUS, {{kKindNumericEdit, kSubclassSlotThenSaved}, {kKindDrawnScroll, kSubclassInvalidateThenSaved}}},
    {WM_PAINT, {{kKindValuePicture, kSubclassClippedPaint}, {kKindDrawnScroll, kSubclassClippedPaint}}},
    {WM_ERASEBKGND,
     {{kKindPresetIconList, kSubclassEraseBackground},
      {kKindPictureList, kSubclassEraseBackground},
      {kKindValuePicture, kSubclassEraseBackground}}},
    {WM_KEYDOWN, {{kKindButton, kSubclassStepKeyDown}, {kKindNumericEdit, kSubclassArrowStep}}},
    {WM_KEYUP, {{kKindButton, kSubclassStepKeyUp}}},
    {WM_CHAR,
     {{kKindSwitchList, kSubclassSlotThenSaved},
      {kKindNumericEdit, kSubclassNumericFilter},
      {kKindEdit, kSubclassTextLimit}}},
    {WM_PASTE, {{kKindEdit, kSubclassPasteLimit}}},
    {WM_LBUTTONDOWN, {{kKindButton, kSubclassStepPress}, {kKindDrawnScroll, kSubclassScrollClick}}},
    {WM_LBUTTONDBLCLK, {{kKindButton, kSubclassStepPress}, {kKindDrawnScroll, kSubclassScrollClick}}},
    {kStepRepeatMessage, {{kKindButton, kSubclassStepRepeat}}},
    {0, {}},
};

// Holds only its end row, so every look-up currently falls through to table A.
constexpr SubclassTableRow kTableB[1] = {{0, {}}};

SubclassAction FindIn(const SubclassTableRow *table, uint32_t message, uint16_t kind) {
  // Rows are scanned to the end marker without stopping at the first row of the message, so a
  // later row with the same message would also be searched; the first kind match wins.
  for (const SubclassTableRow *row = table; row->message != 0; ++row) {
    if (row->message != message) continue;
    for (const SubclassKindAction &entry : row->kinds) {
      if (entry.kind == 0) break;
      if (entry.kind == kind) return static_cast<SubclassAction>(entry.action);
    }
  }
  return kSubclassPassOn;
}

}  // namespace

const SubclassTableRow *UisGetSubclassTableA() { return kTableA; }
const SubclassTableRow *UisGetSubclassTableB() { return kTableB; }

// A pass-on result from table B is treated as absent, so table B can only add actions, never mask
// table A's with pass-on.
SubclassAction UiFindSubclassAction(uint32_t message, uint16_t kind) {
  const SubclassAction first = FindIn(kTableB, message, kind);
  return first != kSubclassPassOn ? first : FindIn(kTableA, message, kind);
}
