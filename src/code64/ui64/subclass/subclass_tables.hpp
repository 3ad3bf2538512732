// The subclass tables: which control kinds act on which window message
// in their own way, and how. Table A holds a row per message (ten rows and
// an end row); the control subclass procedure looks a message and kind up
// in it before its common handling. Table B holds the rows that stand in
// front of table A; it is empty (a single end row). Rows are 40 bytes,
// read-only.
#pragma once

#include <cstdint>

// What the subclass procedure does for a kind that a row lists.
enum SubclassAction : uint16_t {
  kSubclassPassOn = 0,           // the saved window procedure
  kSubclassSlotThenSaved,        // the kind's message procedure, then the saved one
  kSubclassInvalidateThenSaved,  // the whole control invalidated without erasing, then the saved one
  kSubclassClippedPaint,         // painted with the windows above it clipped out
  kSubclassEraseBackground,      // face brush when disabled, else white
  kSubclassStepKeyDown,          // space presses a step button
  kSubclassStepKeyUp,            // space releases it
  kSubclassArrowStep,            // up and down step a numeric edit
  kSubclassNumericFilter,        // only digits, backspace and the decimal separator
  kSubclassTextLimit,            // the ASCII filter and the byte limit of a text edit
  kSubclassPasteLimit,           // a paste into a full text edit refused
  kSubclassStepPress,            // a press starts the step button's repeat
  kSubclassScrollClick,          // the click of the driver-drawn scroll bar
  kSubclassStepRepeat,           // the step button's repeat loop
  kSubclassActionCount,
};

struct SubclassKindAction {
  uint16_t kind;  // 0 ends the row's list
  uint16_t action;
};

struct SubclassTableRow {
  uint32_t message;  // 0 ends the table
  SubclassKindAction kinds[9];
};
static_assert(sizeof(SubclassTableRow) == 40);

// The message the step buttons post to themselves: wParam the message that
// started a repeat, 0 to end it.
inline constexpr uint32_t kStepRepeatMessage = 32770;

const SubclassTableRow *UisGetSubclassTableA();
const SubclassTableRow *UisGetSubclassTableB();
// The action of table B, else table A, for the message and kind;
// kSubclassPassOn when neither lists them.
SubclassAction UiFindSubclassAction(uint32_t message, uint16_t kind);
