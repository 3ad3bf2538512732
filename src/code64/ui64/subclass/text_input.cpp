// Keyboard input of the page's edits: the byte limit and ASCII filter of
// text edits, the numeric-character filter and the arrow-key stepping of
// numeric edits.
#include "ui64/subclass/text_input.hpp"

#include "core/description/records.hpp"
#include "core/feature_modules.hpp"
#include "core/free_size_module.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"
#include "core/units.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "plat/text.h"
#include "plat/window.h"
#include "ui64/subclass/subclass_common.hpp"

namespace {

constexpr uint32_t kBackspace = 8;
// Flag of a numeric edit that does not step on the arrow keys.
constexpr uint32_t kNoArrowStepping = 0x200000;

// The string record of the control's node, when it has an item too.
const StringLimits *TextLimits(const ControlDescriptor *control) {
  if (!control || !control->item || !control->node) return nullptr;
  if (RulNodeValueShape(control->node->kind) != kShapeString) return nullptr;
  return static_cast<const StringLimits *>(control->node->values);
}

const NumericRange *NumberRange(const ControlDescriptor *control) {
  if (!control || !control->node || RulNodeValueShape(control->node->kind) != kShapeNumeric) return nullptr;
  return static_cast<const NumericRange *>(control->node->values);
}

bool IsAsciiLetterOrDigit(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The item's byte size less its terminator.
int ByteLimit(const ControlDescriptor *control) { return static_cast<int>(control->item->sizeWord & 0xFFFF) - 1; }

int AnsiBytes(const char16_t *text, int length) {
  if (length <= 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text), length, nullptr, 0, nullptr, nullptr);
}

// The edit's text without its selection, in system-code-page bytes, and
// whether anything was selected. The scratch text holds the edit's text.
int TextBytesWithoutSelection(SettingsContext *context, const ControlDescriptor *control, bool *selected) {
  char16_t *text = context->work->sheet.scratchText;
  const int length = GetWindowTextW(control->window, reinterpret_cast<LPWSTR>(text), kSheetScratchChars);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(control->window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int from = static_cast<int>(start < end ? start : end);
  const int to = static_cast<int>(start < end ? end : start);
  const int cutFrom = from < length ? from : length;
  const int cutTo = to < length ? to : length;
  if (selected) *selected = cutTo > cutFrom;
  return AnsiBytes(text, cutFrom) + AnsiBytes(text + cutTo, length - cutTo);
}

// The clipboard's text in system-code-page bytes; -1 when it cannot be
// read (the paste then goes on unchecked, as the edit takes what it gets).
int ClipboardTextBytes() {
  if (!OpenClipboard(nullptr)) return -1;
  int bytes = 0;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const auto *text = static_cast<const char16_t *>(GlobalLock(data));
    if (text) {
      int length = 0;
      while (text[length]) ++length;
      bytes = AnsiBytes(text, length);
      GlobalUnlock(data);
    } else {
      bytes = -1;
    }
  }
  CloseClipboard();
  return bytes;
}

}  // namespace

int UiIsNumericCharacter(SettingsContext *context, uint32_t character) {
  const uint32_t low = character & 0xFF;
  if ((low >= '0' && low <= '9') || low == kBackspace) return 1;
  const uint32_t separator = CfgUsesDecimalComma(context) ? ',' : '.';
  return low == separator ? 1 : 0;
}

bool UiTextEditTakesCharacter(SettingsContext *context, const ControlDescriptor *control, uint32_t character) {
  const StringLimits *limits = TextLimits(control);
  if (!limits || !context || !context->work) return true;
  if ((limits->charset & kCharsetAscii) && character != kBackspace && !IsAsciiLetterOrDigit(character)) return false;
  if (character == kBackspace) return true;
  const int count = TextBytesWithoutSelection(context, control, nullptr);
  const char16_t typed = static_cast<char16_t>(character);
  const int typedBytes = AnsiBytes(&typed, 1);
  return count + (typedBytes > 1 ? 2 : 1) <= ByteLimit(control);
}

bool UiTextEditTakesPaste(SettingsContext *context, const ControlDescriptor *control) {
  if (!TextLimits(control) || !context || !context->work) return true;
  bool selected = false;
  const int count = TextBytesWithoutSelection(context, control, &selected);
  if (!selected && count >= ByteLimit(control)) return false;
  // A paste is typing many characters at once: it must fit as they would.
  const int pasted = ClipboardTextBytes();
  return pasted < 0 || count + pasted <= ByteLimit(control);
}

bool UiStepNumericEdit(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  if (!control || !control->item || (control->flags & kNoArrowStepping)) return false;
  const NumericRange *range = NumberRange(control);
  if (!range) return false;
  const int32_t value = static_cast<int32_t>(CfgReadItemOption(context, control->item));
  int32_t minimum = range->minimum;
  int32_t maximum = range->maximum;
  int32_t step = 1;
  if (control->flags & kControlLengthInDots) {
    // A length steps by one display unit, within the custom-size limits.
    step = static_cast<int32_t>(CfgDisplayUnitsToItemDots(context, 0, 1));
    RulGetFreeSizeControlLimits(context, control, &maximum, &minimum);
    if (step < 1) step = 1;
  }
  int64_t next = 0;
  if (key == VK_UP) {
    if (value == maximum) return true;
    next = static_cast<int64_t>(value) + step > maximum ? maximum : static_cast<int64_t>(value) + step;
  } else {
    if (value == minimum) return true;
    next = static_cast<int64_t>(value) - step < minimum ? minimum : static_cast<int64_t>(value) - step;
  }
  uint64_t event[2] = {reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(next)};
  CfgBroadcastModuleEvent(context, kEventEditValueApplied, event);
  CfgWriteItemOption(context, control->item, static_cast<uint32_t>(next));
  PostMessageW(control->window, WM_PAINT, 0, 0);
  if (HWND pageWindow = UiPageWindowOf(page)) PostMessageW(pageWindow, WM_PAINT, 0, 0);
  return true;
}
