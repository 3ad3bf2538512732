// The numeric edit (kind 0x3f): the item's number as text, with the node's
// decimals and unit; a length in dots is shown and typed in display units.
#include <algorithm>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/free_size_module.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/model_types.hpp"
#include "core/string_resources.hpp"
#include "core/units.hpp"
#include "core/work/sheet_state.hpp"
#include "plat/controls.h"
#include "plat/text.h"
#include "plat/window.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/kind_common.hpp"
#include "ui64/kinds/number_parse.hpp"

namespace item = melv::item;

namespace {

constexpr int kSuffixChars = 16;
constexpr int kFormattedChars = 32;
// Text length limit used when the control has no node or its node has no range.
constexpr int kNoNodeLimit = 6;
// Character code of backspace, posted as WM_CHAR to delete the last typed character.
constexpr uint32_t kBackspace = 8;
// The EN_UPDATE notification code, sent before the edit shows changed text.
constexpr uint32_t kEnUpdate = 0x400;
// The largest whole numbers of millimetres and inches whose dots still
// fit a signed 32-bit number.
constexpr int32_t kLargestMillimetres = 45455070;
constexpr int32_t kLargestInches = 1789569;

// Empty when there is no range or its suffix string id is 0; otherwise the string is loaded into a
// 16-character buffer.
std::u16string SuffixOf(SettingsContext *context, const NumericRange *range) {
  if (!range || UiRangeSuffix(range) == 0) return {};
  char16_t suffix[kSuffixChars] = {};
  CfgLoadString(context, UiRangeSuffix(range), suffix, kSuffixChars, 1);
  return suffix;
}

// What the control's text is read and shown with: 10 or 100 for a length,
// the node's divisor otherwise, whole numbers without a node.
uint32_t DivisorOf(SettingsContext *context, const ControlDescriptor *control, const NumericRange *range) {
  if (UiIsLengthControl(control)) return UiLengthDivisor(context);
  return range ? UiRangeDivisor(range) : 1;
}

// The text's value in the item's terms: dots for a length.
int32_t TypedValue(SettingsContext *context, const ControlDescriptor *control, const NumericRange *range,
                   const std::u16string &text) {
  // The text is parsed with the control's divisor. A length's result, which is in display units,
  // is then converted to dots.
  const int32_t number = UiParseNumber(text.c_str(), DivisorOf(context, control, range), context);
  return UiIsLengthControl(control) ? UiUnitsToDots(context, number) : number;
}

// The value formatted as the control shows it: units and decimals of a
// length, the node's decimals otherwise, then the unit suffix.
std::u16string Formatted(SettingsContext *context, const ControlDescriptor *control, const NumericRange *range,
                         int32_t shown) {
  char16_t text[kFormattedChars] = {};
  // Uses the same divisors as DivisorOf, except that 0 rather than 1 is passed when there is no
  // range and the control is not a length.
  const uint32_t divisor = UiIsLengthControl(control) ? UiLengthDivisor(context) : range ? UiRangeDivisor(range) : 0;
  CfgFormatDecimal(text, divisor, shown, context);
  return text + SuffixOf(context, range);
}

bool JustChanged(const ItemDescriptor *descriptor) {
  // A masked change state of 1 is the mark that UiOnNumericEditMessage sets on focus loss.
  return descriptor && (descriptor->state & kStateChangeMask) == 1;
}

bool DisplayUnitJustChanged(SettingsContext *context) {
  ItemDescriptor *unit = nullptr;
  // The display unit item's descriptor is fetched so its change state can be tested.
  CfgGetItemValue(context, item::kdmDspUnit, &unit);
  return JustChanged(unit);
}

bool IsNumberItem(const ControlDescriptor *control) {
  // Any type from kTypeS8 through kTypeU32Unsigned counts as a number.
  const uint32_t type = TypeOfWord(control->item->sizeWord);
  return type >= kTypeS8 && type <= kTypeU32Unsigned;
}

// A dot value the item cannot hold, or a text whose whole part makes
// more dots than a signed 32-bit number holds.
bool LengthOverflows(SettingsContext *context, const ControlDescriptor *control, const std::u16string &text,
                     int64_t dots, bool parsedOverflow) {
  // The caller passes -1 dots for a negative typed value, so negatives are always rejected here.
  if (parsedOverflow || dots < 0) return true;
  const uint32_t type = TypeOfWord(control->item->sizeWord);
  // 16-bit items take at most 32767 (signed) or 65535 (unsigned) dots.
  if ((type == kTypeS16 && dots > 32767) || (type == kTypeU16 && dots > 65535)) return true;
  // Parsing again with divisor 1 keeps only the whole part, e.g. "12.5" gives 12, which is then
  // compared with the largest whole number for the display unit.
  const UiParsedNumber whole = UiParseNumberChecked(text.c_str(), 1, context);
  const int32_t largest = CfgIsMetricDisplayUnit(context) ? kLargestMillimetres : kLargestInches;
  return whole.overflow || whole.value > largest;
}

// The backspace is posted rather than sent, so it reaches the edit after the current notification
// has returned.
void TakeBackLastCharacter(HWND window) { PostMessageW(window, WM_CHAR, kBackspace, 0); }

}  // namespace

// With a range, the limit is its maximum digit count plus the suffix length; for example, 5 digits
// and a 3-character suffix give 8.
intptr_t UiInitNumericEdit(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return 0;
  int limit = kNoNodeLimit;
  if (control->node) {
    const NumericRange *range = UiControlRange(control);
    limit = range ? UiRangeMaxDigits(range) + static_cast<int>(SuffixOf(context, range).size()) : kNoNodeLimit;
  }
  SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 0;
}

void UiShowNumericValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  const NumericRange *range = UiControlRange(control);
  const bool length = UiIsLengthControl(control);
  std::u16string text = UiReadWindowText(control->window, kSheetScratchChars);
  // Text typed in the previous unit is dropped so the value is rebuilt from the item.
  if (length && DisplayUnitJustChanged(context)) text.clear();
  const int32_t typed = TypedValue(context, control, range, text);
  const int32_t itemValue = UiReadControlValue(context, control);
  int32_t shown = itemValue;
  // A nonzero module answer, given in display units, replaces the item's value as the one to show.
  if (const uint64_t answer = UiBroadcastControlEvent(context, kEventEditValueQuery, control))
    shown = UiUnitsToDots(context, static_cast<int32_t>(answer));
  bool current = false;
  // For inches, when a module claims the dimension edit, the text counts as current if its
  // two-decimal value equals the item's value in units.
  if (length && !CfgIsMetricDisplayUnit(context) && UiBroadcastControlEvent(context, kEventDimensionEditQuery, control))
    current = UiParseNumber(text.c_str(), 100, context) == UiDotsToUnits(context, itemValue);
  const bool focused = GetFocus() == control->window;
  // The text is left alone when it already matches the value, or matches as current, and there is
  // some text or the edit has focus, unless the item has just changed while the edit is unfocused.
  if ((!text.empty() || focused) && (!JustChanged(control->item) || focused) && (shown == typed || current)) return;
  if (length) {
    // An out-of-range length with empty text on a shown control is clamped to the nearer bound,
    // and that bound is written back to the item.
    if (range && text.empty() && UiIsShown(control) && (shown > range->maximum || shown < range->minimum)) {
      shown = shown > range->maximum ? range->maximum : range->minimum;
      CfgWriteItemOption(context, control->item, static_cast<uint32_t>(shown));
    }
    // The in-range test is taken in dots before conversion; the unit bounds are applied only when
    // it passes.
    const bool insideInDots = !range || (shown >= range->minimum && shown <= range->maximum);
    shown = UiDotsToUnits(context, shown);
    uint32_t lowest = 0, highest = 0;
    if (insideInDots && CfgGetControlRangeUnits(context, control, &lowest, &highest)) {
      if (shown < static_cast<int32_t>(lowest)) shown = static_cast<int32_t>(lowest);
      if (shown > static_cast<int32_t>(highest)) shown = static_cast<int32_t>(highest);
    }
  }
  UiSetWindowTextIfDifferent(control->window, Formatted(context, control, range, shown).c_str());
}

intptr_t UiOnNumericEditCommand(SettingsContext *context, PageDescriptor *, ControlDescriptor *control,
                                uintptr_t first, intptr_t) {
  // Hidden controls and controls without an item or window ignore commands.
  if (!control || !control->item || !control->window || !UiIsShown(control)) return 0;
  const NumericRange *range = UiControlRange(control);
  const uint32_t code = (first >> 16) & 0xFFFF;
  // While a suffix exists, the limit grows by the suffix length only if the text ends with it; for
  // example, 4 digits with a 2-character suffix give 6 for "12 %" but 4 for "12".
  if (code == kEnUpdate) {
    const std::u16string suffix = SuffixOf(context, range);
    if (suffix.empty()) return 0;
    const std::u16string text = UiReadWindowText(control->window, kSheetScratchChars);
    int limit = UiRangeMaxDigits(range);
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
      limit += static_cast<int>(suffix.size());
    SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    return 0;
  }
  // Beyond EN_UPDATE, only EN_CHANGE on a number-typed item is acted on.
  if (code != EN_CHANGE || !IsNumberItem(control)) return 0;
  const std::u16string text = UiReadWindowText(control->window, kSheetScratchChars);
  const UiParsedNumber typed = UiParseNumberChecked(text.c_str(), DivisorOf(context, control, range), context);
  int32_t value = typed.value;
  if (UiIsLengthControl(control)) {
    // A negative value maps to -1 so LengthOverflows rejects it. Any other value is converted to
    // dots in 64 bits so the INT32_MAX test can catch overflow.
    const int64_t dots = typed.value < 0 ? -1 : static_cast<int64_t>(CfgDisplayUnitsToItemDots(context, 0, typed.value));
    // An overflowing keystroke is undone by posting a backspace, and the item keeps its value.
    if (LengthOverflows(context, control, text, dots, typed.overflow) || dots > INT32_MAX) {
      TakeBackLastCharacter(control->window);
      return 0;
    }
    // A length text that already shows the stored value in units does not rewrite the item.
    if (typed.value == UiDotsToUnits(context, UiReadControlValue(context, control))) return 0;
    value = static_cast<int32_t>(dots);
  }
  if (value == UiReadControlValue(context, control)) return 0;
  // Modules hear the typed number itself, in display units for a length, before the item is
  // written.
  UiBroadcastControlEvent(context, kEventEditValueTyped, control, static_cast<uint64_t>(static_cast<int64_t>(typed.value)));
  CfgWriteItemOption(context, control->item, static_cast<uint32_t>(value));
  // 1 means a new value was written to the item.
  return 1;
}

intptr_t UiOnNumericEditMessage(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t, intptr_t) {
  // Only losing focus commits the edit.
  if (message != WM_KILLFOCUS || !control || !control->item) return 0;
  const NumericRange *range = UiControlRange(control);
  const bool length = UiIsLengthControl(control);
  int32_t current = UiReadControlValue(context, control);
  int32_t next = current;
  // Without a range the current item value is kept. The clamp's upper bound is never below the
  // minimum, so std::clamp always gets an ordered pair.
  if (range && control->window) {
    const std::u16string text = UiReadWindowText(control->window, kSheetScratchChars);
    // A length is parsed again only when its text differs from the formatted current value, so
    // untouched text keeps the stored dots unchanged.
    if (!length)
      next = UiParseNumber(text.c_str(), UiRangeDivisor(range), context);
    else if (text != Formatted(context, control, range, UiDotsToUnits(context, current)))
      next = TypedValue(context, control, range, text);
    // What the user leaves typed stays inside the node's range: the items
    // go to the printer as they are.
    next = std::clamp(next, range->minimum, std::max(range->minimum, range->maximum));
  }
  // A module's shown value, in display units, replaces the current value as the baseline for the
  // change test.
  const uint64_t shown = UiBroadcastControlEvent(context, kEventEditValueShow, control);
  if (shown) current = UiUnitsToDots(context, static_cast<int32_t>(shown));
  // The committed event goes out only when a module supplied the shown value.
  if (next != current) {
    if (shown)
      UiBroadcastControlEvent(context, kEventEditValueCommitted, control,
                              static_cast<uint64_t>(static_cast<int64_t>(next)));
    CfgWriteItemOption(context, control->item, static_cast<uint32_t>(next));
  }
  // The commit runs whether or not a new value was written.
  UiCommitControlValue(context, page, control, 0, 0);
  const uint16_t pageId = page ? page->id : 0;
  // On the two free-size pages, a length outside the unit bounds is forced to the nearer bound.
  // For example, 5 units with a lowest of 10 writes the dots of 10.
  if ((pageId == PageId::MVX_IDD_DIALOG_FREESIZE || pageId == PageId::MVX_IDD_DIALOG_FREESIZE_INPUT) && length && range) {
    const int32_t units = UiDotsToUnits(context, UiReadControlValue(context, control));
    uint32_t lowest = 0, highest = 0;
    if (CfgGetControlRangeUnits(context, control, &lowest, &highest) &&
        (units < static_cast<int32_t>(lowest) || units > static_cast<int32_t>(highest))) {
      const int32_t limit = UiUnitsToDots(context, static_cast<int32_t>(units < static_cast<int32_t>(lowest) ? lowest : highest));
      UiBroadcastControlEvent(context, kEventEditValueCommitted, control,
                              static_cast<uint64_t>(static_cast<int64_t>(limit)));
      CfgWriteItemOption(context, control->item, static_cast<uint32_t>(limit));
    }
  }
  // Marks the item as just changed, so UiShowNumericValue's JustChanged test sees it.
  control->item->state = static_cast<uint16_t>((control->item->state & ~kStateChangeMask) | 1);
  // Repaints the edit without erasing its background.
  if (control->window) InvalidateRect(control->window, nullptr, FALSE);
  return 0;
}
