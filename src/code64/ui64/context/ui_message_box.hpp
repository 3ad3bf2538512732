// The UI's message boxes: a text from the resource library (a format when
// an insert is given), captioned with the printer name unless a caption
// string is named, shown with the window layer's MessageBoxW; and the
// system error box, which shows the system's text of an error code.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/window.h"

inline constexpr uint16_t kUiIconWarning = 0x30;   // MB_ICONWARNING
inline constexpr uint16_t kUiButtonsOk = 0;        // MB_OK
inline constexpr uint16_t kUiButtonsOkCancel = 1;  // MB_OKCANCEL

inline constexpr uint16_t kUiInsertText = 1;     // one wide text
inline constexpr uint16_t kUiInsertNumbers = 2;  // up to eight 16-bit numbers
inline constexpr uint16_t kUiInsertNumbersMax = 8;

struct MessageBoxRequest {
  uint16_t textId = 0;
  uint16_t captionId = 0;  // 0: the printer name
  uint16_t icon = kUiIconWarning;
  uint16_t buttons = kUiButtonsOk;
  const char16_t *leadingText = nullptr;
  uint16_t insertKind = 0;
  uint16_t insertCount = 0;  // numbers of kind 2
  const void *insert = nullptr;
  const char16_t *trailingText = nullptr;
};

// The box's answer (IDOK, IDCANCEL, ...); 0 when the request is refused (no
// request, an insert without a kind, kind 2 without numbers) or memory
// fails. A missing string gives an empty text; the box is still shown.
// The text is formatted within its block: each conversion takes the next
// argument the request carries (kind 2: the first `insertCount` numbers,
// only the first when the count is above 8), and conversions past them
// stay empty.
int UiShowMessageBox(SettingsContext *context, const MessageBoxRequest *request, HWND owner);

// Short forms: a warning icon, the owner the active window when null.
int UiMessageBoxOk(SettingsContext *context, HWND owner, uint16_t textId);
int UiMessageBoxOkCancel(SettingsContext *context, HWND owner, uint16_t textId);
int UiMessageBoxSimple(SettingsContext *context, HWND owner, uint16_t textId, uint16_t buttons);
int UiMessageBoxWithInsert(SettingsContext *context, HWND owner, uint16_t textId, const char16_t *text);
int UiMessageBoxStyled(SettingsContext *context, HWND owner, uint16_t textId, uint16_t icon, uint16_t buttons);

// The system's text of the error code in a warning box captioned with the
// printer name; nothing shown when the system has no text for it → 1.
int UiShowSystemErrorBox(SettingsContext *context, uint32_t errorCode, HWND owner);
