// The character and paste filters of the common pages' edit fields.
#include <array>

#include "core/dialog_ids.hpp"
#include "core/setting_predicates.hpp"
#include "plat/dialog.h"
#include "plat/memory.h"
#include "plat/text.h"
#include "plat/window.h"
#include "ui64/features/common/common_input.hpp"

namespace {

// Backspace passes the Printable rule although it is below 32, so the field can still be edited.
constexpr uint32_t kBackspace = 8;

// How a typed WM_CHAR is judged; None takes every character.
enum class CharRule : uint8_t { None, Printable, NameKind, TextKind, NoQuote };

struct InputFilter {
  PageId page;
  ControlId control;
  CharRule typed;
  PasteRule pasted;
  // It is zero in every entry whose rule never reads the text (Pass or Swallow).
  uint16_t pasteBytes;  // how much of the clipboard text the paste rule reads
};

// Each page and control pair is searched in order and the first match wins, so the same control id
// can have different rules on different pages.
constexpr std::array<InputFilter, 19> kFilters{{
    {PageId::MVX_IDD_ADVANCED, ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY, CharRule::Printable, PasteRule::Swallow,
     0},
    {PageId::MVX_IDD_DIALOG_ATPASSWORD_INPUT, ControlId::MVX_IDC_ATPASSWORD_EDIT_PASSWORD, CharRule::TextKind,
     PasteRule::Pass, 0},
    {PageId::MVX_IDD_DIALOG_NETWORK_KEY_INPUT, ControlId::MVX_IDC_NETWORK_KEY_EDIT_KEY, CharRule::Printable,
     PasteRule::Pass, 0},
    {PageId::MVX_IDD_DIALOG_AUTHENTICATION, ControlId::MVX_IDC_AUTHENTICATION_EDIT_USERNAME, CharRule::NameKind,
     PasteRule::NameSingleByte, 128},
    {PageId::MVX_IDD_DIALOG_AUTHENTICATION, ControlId::MVX_IDC_AUTHENTICATION_EDIT_PASSWORD, CharRule::TextKind,
     PasteRule::Swallow, 0},
    // Owner, document and job-merge names end up inside double-quoted job
    // commands.
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_OWNER, CharRule::NoQuote, PasteRule::NoQuote,
     16},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_DOCUMENT, CharRule::NoQuote,
     PasteRule::NoQuote, 17},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME, CharRule::NoQuote, PasteRule::NoQuote,
     65},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_HOLD, CharRule::NoQuote,
     PasteRule::NoQuote, 17},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE, CharRule::NoQuote,
     PasteRule::NoQuote, 17},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_NAME_SAVE, CharRule::NoQuote,
     PasteRule::NoQuote, 17},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD, CharRule::None, PasteRule::Swallow,
     0},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE, CharRule::None,
     PasteRule::Swallow, 0},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_SAVE, CharRule::None,
     PasteRule::Swallow, 0},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_PASSWORD_STORED, CharRule::None,
     PasteRule::Swallow, 0},
    {PageId::MVX_IDD_DIALOG_PRINTTYPE, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, CharRule::None, PasteRule::AsciiAlnum,
     8},
    {PageId::MVX_IDD_DIALOG_INIT, ControlId::MVX_IDC_PRINTTYPE_EDIT_USERID, CharRule::None, PasteRule::AsciiAlnum, 8},
    {PageId::MVX_IDD_DIALOG_DISKLIMIT, ControlId::MVX_IDC_DISKLIMIT_EDIT_LIMIT, CharRule::None, PasteRule::Swallow, 0},
}};

// A null result makes PgCommonFilterInput answer -1.
const InputFilter *FindFilter(uint16_t page, uint16_t control) {
  for (const InputFilter &filter : kFilters)
    if (filter.page == page && filter.control == control) return &filter;
  return nullptr;
}

bool TypedRefused(CharRule rule, uint32_t character) {
  switch (rule) {
    case CharRule::None: return false;
    // Only 32 through 126 and backspace pass: Tab (9) and 233 are both refused.
    case CharRule::Printable: return (character < 32 || character > 126) && character != kBackspace;
    case CharRule::NameKind: return !CfgIsAllowedInputChar(character, kInputName);
    case CharRule::TextKind: return !CfgIsAllowedInputChar(character, kInputText);
    case CharRule::NoQuote: return character == '"';
  }
  return false;
}

bool IsAsciiAlnum(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Reads the clipboard's text and judges it; a clipboard that cannot be read
// lets the paste through. The clipboard is always unlocked and closed.
bool ClipboardPasteRefused(PasteRule rule, size_t limit) {
  // An unreadable clipboard lets the paste through. CF_TEXT holds bytes in the ANSI code page,
  // which is why the lead-byte tests apply.
  if (!OpenClipboard(nullptr)) return false;
  bool refused = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto *text = static_cast<const uint8_t *>(GlobalLock(data))) {
      // GlobalSize bounds the scan, so text past the locked block is never read.
      refused = PgPasteRefused(rule, text, GlobalSize(data), limit);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return refused;
}

}  // namespace

bool PgPasteRefused(PasteRule rule, const uint8_t *block, size_t blockSize, size_t limit) {
  // Pass and Swallow decide without reading the block, so Swallow refuses even when the block is
  // null.
  if (rule == PasteRule::Pass) return false;
  if (rule == PasteRule::Swallow) return true;
  if (!block) return false;
  // The scan stops at the smaller of limit and blockSize, or at the first zero byte. For an owner
  // name (limit 16), a quote at byte 20 is not seen.
  const size_t end = limit < blockSize ? limit : blockSize;
  for (size_t n = 0; n < end && block[n]; ++n) {
    const uint8_t byte = block[n];
    switch (rule) {
      case PasteRule::AsciiAlnum:
        // "ab12" passes; "ab-1" is refused at '-'.
        if (!IsAsciiAlnum(byte)) return true;
        break;
      case PasteRule::NoQuote:
        if (byte == '"') return true;
        // The trail byte of a pair may be any byte, '"' included; a lead
        // byte right before the terminator still leaves the text there.
        if (IsDBCSLeadByte(byte) && n + 1 < end && block[n + 1]) ++n;
        break;
      case PasteRule::NameSingleByte:
        // Any lead byte refuses the text, so double-byte names cannot be pasted.
        if (IsDBCSLeadByte(byte) || !CfgIsAllowedInputChar(byte, kInputName)) return true;
        break;
      default: break;
    }
  }
  return false;
}

intptr_t PgCommonFilterInput(const PageDescriptor *page, const ControlDescriptor *control, uint32_t message,
                             uintptr_t character) {
  // -1 for any other message, or for a missing page or control.
  if (!page || !control || (message != WM_CHAR && message != WM_PASTE)) return -1;
  const InputFilter *filter = FindFilter(page->id, control->id);
  if (!filter) return -1;
  // 1 swallows the typed character; a paste is judged by the field's paste rule and byte count.
  if (message == WM_CHAR) return TypedRefused(filter->typed, static_cast<uint32_t>(character)) ? 1 : 0;
  return ClipboardPasteRefused(filter->pasted, filter->pasteBytes) ? 1 : 0;
}
