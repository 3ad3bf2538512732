// The UI's message boxes, composed from string resources.
#include "ui64/pending/ui_message_box.hpp"

#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/dialog.h"
#include "plat/format.h"
#include "plat/text.h"

namespace {

constexpr size_t kMessageSlack = 2048;  // bytes beyond the texts' own
constexpr int kCaptionChars = 261;
constexpr int kTextChars = 1024;
constexpr size_t kBytesPerNumber = 32;

size_t TextBytes(const char16_t *text) { return text ? (static_cast<size_t>(lstrlenW(text)) + 1) * 2 : 0; }

// Appends within the block of `chars` characters (always terminated).
void Append(char16_t *dst, size_t chars, const char16_t *text) {
  size_t at = static_cast<size_t>(lstrlenW(dst));
  for (; text && *text && at + 1 < chars; ++text) dst[at++] = *text;
  dst[at] = 0;
}

// A text serves as the format of an insert only when its conversions take
// what the insert gives: at most one text for kind 1, up to eight integers
// for kind 2. A text of any other form (a translation's slip) is shown as
// it is rather than read arguments that are not there.
bool FormatFits(const char16_t *format, uint16_t kind) {
  if (kind != kUiInsertText && kind != kUiInsertNumbers) return false;
  int conversions = 0;
  for (const char16_t *p = format; *p; ++p) {
    if (*p != u'%') continue;
    ++p;
    if (*p == u'%') continue;
    while (*p == u'-' || *p == u'0' || *p == u'#' || *p == u' ' || (*p >= u'1' && *p <= u'9')) ++p;
    if (*p == u'h') return false;  // 8-bit text or short numbers: not what is passed
    if (*p == u'l') ++p;
    const bool text = *p == u's';
    const bool number = *p == u'd' || *p == u'u' || *p == u'x' || *p == u'X' || *p == u'i';
    if (kind == kUiInsertText ? !text : !number) return false;
    ++conversions;
  }
  return conversions <= (kind == kUiInsertText ? 1 : kUiInsertNumbersMax);
}

// The loaded text as the format of the insert into formatted.
void FormatText(const MessageBoxRequest &r, const char16_t *format, char16_t *formatted, int chars) {
  if (r.insertKind == kUiInsertText) {
    wnsprintfW(formatted, chars, format, static_cast<const char16_t *>(r.insert));
    return;
  }
  const auto *numbers = static_cast<const uint16_t *>(r.insert);
  const int n = r.insertCount >= 1 && r.insertCount <= kUiInsertNumbersMax ? r.insertCount : 1;
  uint32_t args[kUiInsertNumbersMax] = {};
  for (int i = 0; i < n; ++i) args[i] = numbers[i];  // zero-extended
  wnsprintfW(formatted, chars, format, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
}

int ShowShort(SettingsContext *context, HWND owner, uint16_t textId, uint16_t icon, uint16_t buttons,
              const char16_t *insert) {
  MessageBoxRequest request;
  request.textId = textId;
  request.icon = icon;
  request.buttons = buttons;
  request.insertKind = kUiInsertText;
  request.insert = insert;
  return UiShowMessageBox(context, &request, owner ? owner : GetActiveWindow());
}

}  // namespace

int UiShowMessageBox(SettingsContext *context, const MessageBoxRequest *request, HWND owner) {
  if (!request) return 0;
  const MessageBoxRequest &r = *request;
  if (r.insert && (r.insertKind == 0 || (r.insertKind == kUiInsertNumbers && r.insertCount == 0))) return 0;
  size_t insertBytes = 0;
  if (r.insert && r.insertKind == kUiInsertText) insertBytes = TextBytes(static_cast<const char16_t *>(r.insert));
  if (r.insert && r.insertKind == kUiInsertNumbers) insertBytes = kBytesPerNumber * r.insertCount;
  const size_t bytes = TextBytes(r.leadingText) + insertBytes + TextBytes(r.trailingText) + kMessageSlack;
  const size_t chars = bytes / 2;
  auto *message = static_cast<char16_t *>(CfgAlloc(bytes));
  auto *formatted = static_cast<char16_t *>(CfgAlloc(bytes));
  auto *loaded = static_cast<char16_t *>(CfgAlloc(bytes));
  int answer = 0;
  if (message && formatted && loaded) {
    char16_t caption[kCaptionChars] = {};
    if (r.captionId) {
      CfgLoadString(context, r.captionId, caption, kCaptionChars, 1);
    } else if (const char16_t *name = context ? CfgGetPrinterNamePlain(context) : nullptr) {
      // The spooler's name: a settings-file transfer may hold the driver
      // name in the context's printer section while it tells the user.
      lstrcpynW(caption, name, kCaptionChars);
    }
    if (r.leadingText) {
      Append(message, chars, r.leadingText);
      Append(message, chars, u"\r\n\r\n");
    }
    const int loadChars = chars < static_cast<size_t>(kTextChars) ? static_cast<int>(chars) : kTextChars;
    CfgLoadString(context, r.textId, loaded, loadChars, 1);
    if (r.insert && FormatFits(loaded, r.insertKind)) {
      FormatText(r, loaded, formatted, static_cast<int>(chars));
      Append(message, chars, formatted);
    } else {
      Append(message, chars, loaded);
    }
    if (r.trailingText) {
      Append(message, chars, u"\r\n\r\n");
      Append(message, chars, r.trailingText);
      Append(message, chars, u"\r\n\r\n");
    }
    answer = MessageBoxW(owner, message, caption, static_cast<UINT>(r.buttons) | r.icon);
  }
  CfgFree(message);
  CfgFree(formatted);
  CfgFree(loaded);
  return answer;
}

int UiMessageBoxOk(SettingsContext *context, HWND owner, uint16_t textId) {
  return ShowShort(context, owner, textId, kUiIconWarning, kUiButtonsOk, nullptr);
}

int UiMessageBoxOkCancel(SettingsContext *context, HWND owner, uint16_t textId) {
  return ShowShort(context, owner, textId, kUiIconWarning, kUiButtonsOkCancel, nullptr);
}

int UiMessageBoxWithInsert(SettingsContext *context, HWND owner, uint16_t textId, const char16_t *text) {
  return ShowShort(context, owner, textId, kUiIconWarning, kUiButtonsOk, text);
}

int UiMessageBoxStyled(SettingsContext *context, HWND owner, uint16_t textId, uint16_t icon, uint16_t buttons) {
  return ShowShort(context, owner, textId, icon, buttons, nullptr);
}
