// The UI's message boxes, composed from string resources.
#include "ui64/context/ui_message_box.hpp"

#include <iterator>

#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/dialog.h"
#include "plat/memory.h"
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
// what the insert gives: texts for kind 1, integers for kind 2. A text of
// any other form (a translation's slip) is shown as it is rather than read
// an argument of the wrong type.
bool FormatFits(const char16_t *format, uint16_t kind) {
  if (kind != kUiInsertText && kind != kUiInsertNumbers) return false;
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
  }
  return true;
}

// The loaded text as the format of the insert into formatted, one
// conversion at a time: each takes the next argument the request carries,
// and a conversion past them stays empty (never reading what is not there).
void FormatText(const MessageBoxRequest &r, const char16_t *format, char16_t *formatted, size_t chars) {
  const auto *numbers = static_cast<const uint16_t *>(r.insert);
  const int given = r.insertKind == kUiInsertText
                        ? 1
                        : (r.insertCount >= 1 && r.insertCount <= kUiInsertNumbersMax ? r.insertCount : 1);
  int used = 0;
  size_t at = 0;
  formatted[0] = 0;
  for (const char16_t *p = format; *p && at + 1 < chars;) {
    if (*p != u'%' || p[1] == u'%') {
      formatted[at++] = *p;
      p += *p == u'%' ? 2 : 1;
      continue;
    }
    // One conversion as FormatFits let it through: '%', flags and width,
    // an optional 'l', the type.
    char16_t one[16] = {u'%'};
    size_t n = 1;
    for (++p; n + 2 < std::size(one) && (*p == u'-' || *p == u'0' || *p == u'#' || *p == u' ' ||
                                         (*p >= u'1' && *p <= u'9') || *p == u'l');)
      one[n++] = *p++;
    if (!*p) break;
    one[n++] = *p++;
    formatted[at] = 0;
    if (used < given) {
      const int room = static_cast<int>(chars - at);
      if (r.insertKind == kUiInsertText)
        wnsprintfW(formatted + at, room, one, static_cast<const char16_t *>(r.insert));
      else
        wnsprintfW(formatted + at, room, one, static_cast<uint32_t>(numbers[used]));  // zero-extended
      ++used;
      at += static_cast<size_t>(lstrlenW(formatted + at));
    }
  }
  formatted[at] = 0;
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
      FormatText(r, loaded, formatted, chars);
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

int UiMessageBoxSimple(SettingsContext *context, HWND owner, uint16_t textId, uint16_t buttons) {
  return ShowShort(context, owner, textId, kUiIconWarning, buttons, nullptr);
}

int UiShowSystemErrorBox(SettingsContext *context, uint32_t errorCode, HWND owner) {
  char16_t *text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, errorCode, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length && text) {
    const char16_t *name = context ? CfgGetPrinterNamePlain(context) : nullptr;
    MessageBoxW(owner, text, name ? name : u"", MB_ICONWARNING);
  }
  if (text) LocalFree(text);
  return 1;
}
