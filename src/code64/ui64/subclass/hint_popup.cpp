// The hint popup: its key, its text and size, its place clear of the
// taskbar, its creation with the page's show timer, and its painting.
#include "ui64/subclass/hint_popup.hpp"

#include <algorithm>
#include <array>

#include "core/string_resources.hpp"
#include "plat/bitmap.h"
#include "plat/controls.h"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace {

constexpr int kHintTextChars = 1025;
using HintText = std::array<char16_t, kHintTextChars>;

struct TextSize {
  int width = 0;
  int height = 0;
};

// The key of a hint within its control: the combo entry for the combo
// kinds, the anchor's y for the two printer pictures, else its x.
int32_t HintKey(const ControlDescriptor *control, int x, int y, int entry) {
  if (UiIsComboKind(control->kind)) {
    if (entry != -1) return entry;
    return static_cast<int32_t>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
  }
  if (UiIsPrinterPicture(control->id)) return y;
  return x;
}

// Measures each line of text (ended at separator) with the selected font:
// the widest line and the sum of the line heights.
TextSize MeasureLines(HDC dc, const char16_t *text, char16_t separator) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  TextSize size;
  const char16_t *line = text;
  for (;;) {
    const char16_t *end = line;
    while (*end && *end != separator) ++end;
    SIZE extent{0, 0};
    const int length = static_cast<int>(end - line);
    // A line feed left after a CR adds no width.
    int skip = (separator == u'\r' && *line == u'\n') ? 1 : 0;
    if (length - skip > 0) GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(line + skip), length - skip, &extent);
    size.width = std::max(size.width, static_cast<int>(extent.cx));
    size.height += extent.cy > 0 ? static_cast<int>(extent.cy) : static_cast<int>(metrics.tmHeight);
    if (!*end) break;
    line = end + 1;
  }
  return size;
}

// The text of a combo entry: the combo hint table's string for its item
// data, else the entry's own text.
void ComboEntryText(SettingsContext *context, const ControlDescriptor *control, int entry, HintText &text) {
  text[0] = 0;
  const LRESULT data = SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
  if (data != -1) {
    const uint16_t id = UisGetComboHintStringId(control, static_cast<uint16_t>(data));
    if (id != 0 && CfgLoadString(context, id, text.data(), kHintTextChars, 1) > 0) return;
  }
  const LRESULT length = SendMessageW(control->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0);
  if (length < 0 || length >= kHintTextChars) return;
  SendMessageW(control->window, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text.data()));
}

// The preset icon list: the column under (x, y) moves the anchor to the
// column's centre and names the preset whose comment is the text. False
// when the point is on no icon.
bool PresetColumnText(SettingsContext *context, const ControlDescriptor *control, HWND pageWindow, int &x, int &y,
                      HintText &text) {
  const UiCellSize cell = UiPresetListCell(control);
  if (cell.width <= 0 || cell.height <= 0) return false;
  const RECT list = UiControlRectInPage(control->window, pageWindow);
  if (x < list.left || y < list.top || y - list.top >= cell.height) return false;
  const int top = static_cast<int>(SendMessageW(control->window, LB_GETTOPINDEX, 0, 0));
  const int count = static_cast<int>(SendMessageW(control->window, LB_GETCOUNT, 0, 0));
  const int column = (x - list.left) / cell.width + std::max(top, 0);
  if (column >= count) return false;
  x = list.left + (column - std::max(top, 0)) * cell.width + cell.width / 2;
  y = list.top + cell.height / 2;
  UiReadPresetComment(context, column, text.data(), kHintTextChars);
  // The comment keeps its line breaks as a backslash and 'n'.
  HintText expanded{};
  int out = 0;
  for (int i = 0; text[i] && out < kHintTextChars - 2; ++i) {
    if (text[i] == u'\\' && text[i + 1] == u'n') {
      expanded[out++] = u'\r';
      expanded[out++] = u'\n';
      ++i;
    } else {
      expanded[out++] = text[i];
    }
  }
  expanded[out] = 0;
  text = expanded;
  return true;
}

// Forgets the hint in hand; a hint already shown leaves its place to be
// repainted.
void DropHint(UiPageState &state, HWND pageWindow) {
  const bool wasPending = state.hintTimer != 0;
  if (state.hintTimer != 0) {
    KillTimer(pageWindow, state.hintTimer);
    state.hintTimer = 0;
  }
  if (!state.hintWindow) return;
  DestroyWindow(state.hintWindow);
  state.hintWindow = nullptr;
  state.hintControlId = 0;
  state.hintKey = 0;
  if (!wasPending) PostMessageW(pageWindow, WM_PAINT, 0, 0);
}

}  // namespace

POINT UiPlaceHint(int x, int y, int width, int height) {
  RECT limits{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const int halfWidth = limits.right / 2;
  const int halfHeight = limits.bottom / 2;
  if (HWND taskbar = FindWindowW(reinterpret_cast<LPCWSTR>(u"Shell_TrayWnd"), nullptr)) {
    RECT bar{};
    GetWindowRect(taskbar, &bar);
    if (bar.left > halfWidth) limits.right = bar.left;
    if (bar.right < halfWidth) limits.left = bar.right;
    if (bar.bottom < halfHeight) limits.top = bar.bottom;
    if (bar.top > halfHeight) limits.bottom = bar.top;
  }
  POINT corner{x, y};
  if (x + width + kHintMarginX > limits.right)
    corner.x = std::max(limits.right - width - kHintMarginX, limits.left + kHintMarginX);
  if (y + height + kHintMarginY > limits.bottom)
    corner.y = std::max(limits.bottom - height - kHintMarginY, limits.top + kHintMarginY);
  return corner;
}

void UiHideHint(SettingsContext *context, HWND pageWindow) { UiUpdateHint(context, nullptr, pageWindow, 0, 0, -1); }

void UiUpdateHint(SettingsContext *context, ControlDescriptor *control, HWND pageWindow, int x, int y, int entry) {
  if (!context || !context->work) return;
  UiPageState &state = context->work->pages;
  const int32_t key = control ? HintKey(control, x, y, entry) : 0;
  if (control && control->id == state.hintControlId && key == state.hintKey && state.hintWindow) return;
  if (!control && state.hintWindow && state.hintTimer != 0) return;
  DropHint(state, pageWindow);
  if (!control) return;

  const bool combo = UiIsComboKind(control->kind) && entry != -1;
  const bool presetList = control->kind == kKindPresetIconList;
  if (control->hint == 0 && !combo && !presetList) return;

  HintText text{};
  char16_t separator = u'\n';
  if (presetList) {
    if (!PresetColumnText(context, control, pageWindow, x, y, text)) return;
    separator = u'\r';
  } else if (control->hint != 0) {
    CfgLoadString(context, control->hint, text.data(), kHintTextChars, 1);
  } else {
    ComboEntryText(context, control, entry, text);
    separator = 0;
  }

  HFONT font = reinterpret_cast<HFONT>(SendMessageW(pageWindow, WM_GETFONT, 0, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const TextSize size = MeasureLines(dc, text.data(), separator);
  if (oldFont) SelectObject(dc, oldFont);
  DeleteDC(dc);
  if (presetList && size.width == 0) return;

  POINT anchor{x, y};
  ClientToScreen(pageWindow, &anchor);
  const POINT corner = UiPlaceHint(anchor.x, anchor.y, size.width, size.height);
  HWND hint = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), reinterpret_cast<LPCWSTR>(text.data()),
                              WS_POPUP | WS_BORDER, corner.x, corner.y, size.width + kHintPadWidth,
                              size.height + kHintPadHeight, pageWindow, nullptr,
                              reinterpret_cast<HINSTANCE>(context->stringModule), nullptr);
  if (!hint) return;
  SendMessageW(hint, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  state.hintWindow = hint;
  state.hintControlId = control->id;
  state.hintKey = key;
  state.hintTimer = SetTimer(pageWindow, kHintTimerId, kHintDelayMs, nullptr);
  state.hintTarget = control->window;
}

void UiPaintHint(SettingsContext *context) {
  if (!context || !context->work || !context->work->pages.hintWindow) return;
  HWND hint = context->work->pages.hintWindow;
  char16_t *text = context->work->sheet.scratchText;
  GetWindowTextW(hint, reinterpret_cast<LPWSTR>(text), kSheetScratchChars);
  HDC dc = GetDC(hint);
  if (dc) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(hint, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT client{};
    GetClientRect(hint, &client);
    HBRUSH background = CreateSolidBrush(kHintBackground);
    if (background) {
      FillRect(dc, &client, background);
      DeleteObject(background);
    }
    const COLORREF oldColor = SetTextColor(dc, 0);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    InflateRect(&client, -2, -2);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &client, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(hint, dc);
  }
  ValidateRect(hint, nullptr);
}
