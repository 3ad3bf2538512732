// Helpers shared by the edit, numeric, scroll and trackbar kinds.
#include "ui64/kinds/kind_common.hpp"

#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/units.hpp"
#include "core/work/sheet_state.hpp"
#include "plat/text.h"

// Null when the control, its node or the node's values are missing, or when the node's kind has no
// numeric value shape; otherwise the values are read as a NumericRange.
const NumericRange *UiControlRange(const ControlDescriptor *control) {
  if (!control || !control->node || !control->node->values) return nullptr;
  if (RulNodeValueShape(control->node->kind) != kShapeNumeric) return nullptr;
  return static_cast<const NumericRange *>(control->node->values);
}

// The same checks as UiControlRange, but for the string value shape.
const StringLimits *UiControlStringLimits(const ControlDescriptor *control) {
  if (!control || !control->node || !control->node->values) return nullptr;
  if (RulNodeValueShape(control->node->kind) != kShapeString) return nullptr;
  return static_cast<const StringLimits *>(control->node->values);
}

bool UiIsLengthControl(const ControlDescriptor *control) {
  return control && (control->flags & kControlLengthInDots) != 0;
}

uint32_t UiLengthDivisor(SettingsContext *context) { return CfgIsMetricDisplayUnit(context) ? 10 : 100; }

// The record is two 64-bit words, the control pointer and the value. Modules may overwrite the
// second word, and whatever it holds afterwards is returned, which is the value passed in when no
// module changes it.
uint64_t UiBroadcastControlEvent(SettingsContext *context, uint32_t event, const ControlDescriptor *control,
                                 uint64_t value) {
  uint64_t record[2] = {reinterpret_cast<uintptr_t>(control), value};
  CfgBroadcastModuleEvent(context, event, record);
  return record[1];
}

int32_t UiReadControlValue(SettingsContext *context, const ControlDescriptor *control) {
  // The unsigned option id is reinterpreted as signed: 0xFFFFFFFF reads as -1.
  return static_cast<int32_t>(CfgReadItemOption(context, control->item));
}

int32_t UiUnitsToDots(SettingsContext *context, int32_t units) {
  return static_cast<int32_t>(CfgDisplayUnitsToItemDots(context, 0, units));
}

int32_t UiDotsToUnits(SettingsContext *context, int32_t dots) {
  return static_cast<int32_t>(CfgItemDotsToDisplayUnits(context, 0, dots));
}

void UiSetWindowTextIfDifferent(HWND window, const char16_t *text) {
  // The comparison sees at most kSheetScratchChars - 1 characters of the current text.
  if (window && UiReadWindowText(window, kSheetScratchChars) != text) SetWindowTextW(window, text);
}

std::u16string UiReadWindowText(HWND window, int characters) {
  std::u16string text(static_cast<size_t>(characters), u'\0');
  // GetWindowTextW answers the number of characters copied (0 on failure or an empty text), and
  // the string is cut to that count.
  const int length = GetWindowTextW(window, text.data(), characters);
  text.resize(static_cast<size_t>(length < 0 ? 0 : length));
  return text;
}
