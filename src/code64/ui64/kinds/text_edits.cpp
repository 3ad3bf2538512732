// Text edits (kinds 0x3d and 0x3e): an item's text in an edit. Line breaks
// of a multi-line edit are stored as the two characters "\n".
#include <cstring>
#include <string>

#include "core/conversions.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/work/sheet_state.hpp"
#include "plat/controls.h"
#include "plat/text.h"
#include "plat/window.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/kind_common.hpp"

namespace {

// Bit in control->flags: when set, a string limit from the node's limits that is above 260 is
// lowered to 260. For example, a maxLength of 512 becomes 260, and 100 stays 100.
constexpr uint32_t kCapLimitAt260 = 0x00400000;
// Bit in control->flags: when set, losing focus leaves leading and trailing spaces in place,
// because UiOnEditCommand returns before trimming.
constexpr uint32_t kKeepBlanks = 0x00800000;
constexpr int kCappedLimit = 260;

// True only for a control with an item whose size word has a nonzero area. Edit commands from
// other controls are ignored, and their shown text is re-read from the window itself.
bool IsStoredText(const ControlDescriptor *control) {
  return control->item && AreaOfWord(control->item->sizeWord) != 0;
}
// Callers must have checked control->item first, because it is dereferenced without a test.
int ItemBytes(const ControlDescriptor *control) { return static_cast<int>(SizeOfWord(control->item->sizeWord)); }
bool IsMultiLine(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0; }

void Replace(std::u16string &text, std::u16string_view from, std::u16string_view to) {
  // The next search starts after the inserted text, so a replacement is never searched again. For
  // example, "a\nb" (four characters) becomes "a\r\nb" and the search resumes at the 'b'.
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The item's text (its destination holds as many characters as the item
// has bytes).
std::u16string ItemText(SettingsContext *context, const ControlDescriptor *control) {
  // One more character than the item has bytes, all zero, so the text read always ends in a NUL.
  // The resize then cuts at the first NUL.
  std::u16string text(static_cast<size_t>(ItemBytes(control)) + 1, u'\0');
  CfgReadItemText(context, control->item, text.data());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The text cut to what the item holds in the system code page.
std::u16string CutToItem(const std::u16string &text, int bytes) {
  // A size below 1 gives empty text.
  if (bytes < 1) return {};
  // The cut is made by a round trip through a narrow buffer of exactly `bytes` bytes. Only what
  // survives that buffer comes back, and the result's length is whatever RulAnsiToWide reports.
  std::string ansi(static_cast<size_t>(bytes), '\0');
  RulWideToAnsiZ(ansi.data(), text.c_str(), static_cast<size_t>(bytes));
  std::u16string wide(static_cast<size_t>(bytes) + 1, u'\0');
  const int length = RulAnsiToWide(wide.data(), ansi.c_str(), bytes + 1);
  wide.resize(static_cast<size_t>(length));
  return wide;
}

void WriteIfChanged(SettingsContext *context, ControlDescriptor *control, const std::u16string &text) {
  // The item's current text is compared first, so repeated EN_CHANGE/EN_UPDATE notifications with
  // the same text write nothing.
  if (text != ItemText(context, control)) CfgWriteItemText(context, control->item, text.c_str());
}

// Only U+0020 spaces are trimmed, not tabs or line breaks. For example, "  ab " becomes "ab", and
// text made only of spaces becomes empty.
void TrimBlanks(std::u16string &text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

}  // namespace

intptr_t UiInitEdit(SettingsContext *, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return 0;
  // A control with a node takes its limit from the node's string limits. A control without one
  // takes its limit from the item's size. If the node has no limits, no limit is set at all.
  if (control->node) {
    const StringLimits *limits = UiControlStringLimits(control);
    if (!limits) return 0;
    int limit = limits->maxLength;
    if ((control->flags & kCapLimitAt260) && limit > kCappedLimit) limit = kCappedLimit;
    SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    // The '*' mask is set only when the current password character differs from it.
    if (limits->display == kDisplayPassword && SendMessageW(control->window, EM_GETPASSWORDCHAR, 0, 0) != u'*')
      SendMessageW(control->window, EM_SETPASSWORDCHAR, u'*', 0);
    return 0;
  }
  const uint32_t type = TypeOfWord(control->item->sizeWord);
  const int bytes = ItemBytes(control);
  // Wide types use two bytes per character, and one character is kept for the terminator. For
  // example, a 64-byte item allows 31 wide or 63 narrow characters. A zero-byte item would give
  // -1, which is clamped to 0.
  const int limit = type == kTypeWide || type == kTypeWideText ? bytes / 2 - 1 : bytes - 1;
  SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit < 0 ? 0 : limit), 0);
  return 0;
}

void UiShowEditText(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->item || !control->window) return;
  // Its text is written by a feature page.
  if (UiGetControlExtra<ExtraListNotes>(control)) return;
  // Stored items show the item's text. Other controls re-show their own window text, so only the
  // length cap and the line-break conversion apply to them.
  std::u16string text = IsStoredText(control) ? ItemText(context, control)
                                              : UiReadWindowText(control->window, kSheetScratchChars);
  if (text.size() >= kSheetScratchChars) text.resize(kSheetScratchChars - 1);
  // The stored two-character "\n" becomes CR LF for display. UiOnEditCommand converts it back.
  if (IsMultiLine(control->window)) Replace(text, u"\\n", u"\r\n");
  UiSetWindowTextIfDifferent(control->window, text.c_str());
}

intptr_t UiOnEditCommand(SettingsContext *context, PageDescriptor *, ControlDescriptor *control, uintptr_t first,
                         intptr_t) {
  if (!control || !control->item || !control->window || !IsStoredText(control)) return 0;
  // The notification code is the high word of the WM_COMMAND wParam.
  const uint32_t code = (first >> 16) & 0xFFFF;
  const bool multiLine = IsMultiLine(control->window);
  // Every change is written at once, cut to what the item holds, and answered with 1. Losing focus
  // only trims spaces.
  if (code == EN_CHANGE || code == EN_UPDATE) {
    std::u16string text = UiReadWindowText(control->window, kSheetScratchChars);
    if (multiLine) Replace(text, u"\r\n", u"\\n");
    WriteIfChanged(context, control, CutToItem(text, ItemBytes(control)));
    return 1;
  }
  if (code != EN_KILLFOCUS) return 0;
  // The read is limited to the item's size in characters, and never more than the scratch size.
  int characters = ItemBytes(control);
  if (characters > kSheetScratchChars) characters = kSheetScratchChars;
  std::u16string text = UiReadWindowText(control->window, characters);
  if (multiLine) Replace(text, u"\r\n", u"\\n");
  if (control->flags & kKeepBlanks) return 0;
  const size_t before = text.size();
  TrimBlanks(text);
  // Writing happens only when trimming removed something. The trimmed text is written uncut, still
  // in its "\n" form. The edit is then re-shown from the item so the window matches what was
  // stored.
  if (text.size() != before) {
    CfgWriteItemText(context, control->item, text.c_str());
    UiShowEditText(context, nullptr, control);
  }
  return 0;
}
