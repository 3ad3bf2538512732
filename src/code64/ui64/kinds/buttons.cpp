// The owner-drawn push buttons: captions from the caption table or a
// two-part record, the face with the pictures of the node's allowed
// choices, and a press handed to the node's action unless its conflict
// prompt runs.
#include "ui64/kinds/buttons.hpp"

#include <string>

#include "core/work/control_service_state.hpp"
#include "plat/controls.h"
#include "plat/gdi.h"
#include "ui64/changes/constraint_prompts.hpp"
#include "ui64/changes/node_actions.hpp"
#include "ui64/controls/button_face.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/subclass/control_window_proc.hpp"

namespace {

constexpr int kJoinedInset = 8;
constexpr int kJoinedLineGap = 7;       // below the first string's line
constexpr int kSeparatorAboveSecond = 4;
constexpr UINT kJoinedFormat = DT_WORDBREAK;

int Width(const RECT &r) { return r.right - r.left; }
int Height(const RECT &r) { return r.bottom - r.top; }

// DT_WORDBREAK wraps the text within rect, which is passed by value so the caller's rectangle is
// unchanged.
void DrawText(HDC dc, const std::u16string &text, RECT rect, bool disabled) {
  const auto length = static_cast<int>(text.size());
  if (disabled)
    UiDrawDisabledText(dc, text.c_str(), length, &rect, kJoinedFormat);
  else
    DrawTextW(dc, text.c_str(), length, &rect, kJoinedFormat);
}

void DrawSeparator(HDC dc, const RECT &text, int y, bool disabled) {
  // Only a disabled button gets a grey pen. An enabled one draws with whatever pen the context
  // already has.
  HPEN pen = disabled ? CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)) : nullptr;
  HGDIOBJ previous = pen ? SelectObject(dc, pen) : nullptr;
  MoveToEx(dc, text.left, y, nullptr);
  LineTo(dc, text.right, y);
  if (pen) {
    SelectObject(dc, previous);
    DeleteObject(pen);
  }
}

// The two strings one above the other, with the separator when asked.
void DrawJoinedCaption(SettingsContext *context, HWND window, HDC dc, RECT rect, const ExtraJoinedCaption &record) {
  const bool disabled = !IsWindowEnabled(window);
  // The button window's own font is used for the strings, and the old font and mode are restored
  // at the end.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The text starts one button height from the left, leaving the square that DrawChoicePictures
  // centres the pictures in.
  RECT text{rect.left + Height(rect), rect.top + kJoinedInset, rect.right - kJoinedInset, rect.bottom - kJoinedInset};
  const std::u16string first = UiLoadEntryString(context, record.first);
  const std::u16string second = UiLoadEntryString(context, record.second);
  DrawText(dc, first, text, disabled);
  SIZE line{};
  GetTextExtentPoint32W(dc, first.c_str(), static_cast<int>(first.size()), &line);
  // The second string starts one line of the first string below it, plus 7. For example, with rect
  // top 0 and a line height of 13, the first string is at 8, the second at 28, and the separator
  // at 24.
  text.top += line.cy + kJoinedLineGap;
  DrawText(dc, second, text, disabled);
  if (record.separator) DrawSeparator(dc, text, text.top - kSeparatorAboveSecond, disabled);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// The pictures of the node's allowed choices: centred on the left square of
// a two-part button, else left of a centred caption or in the middle.
void DrawChoicePictures(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc,
                        const RECT &rect, bool joined, int captionWidth) {
  // A control without a node draws no pictures.
  if (!control->node) return;
  PicturePlace place{dc, control->window, rect, 0, 0};
  uint32_t flags = kPictureTransparent;
  if (joined) {
    place.x = rect.left + Height(rect) / 2;
    place.y = (rect.top + rect.bottom) / 2;
    flags |= kPictureCentreX | kPictureCentreY;
  } else {
    place.y = rect.top + 2;
    // The pictures sit a button height left of the centred caption. For example, width 100, height
    // 20 and caption width 40 give left + 10, and with no caption width they give left + 40.
    place.x = rect.left + (captionWidth > 0 ? Width(rect) / 2 - captionWidth / 2 - Height(rect)
                                            : Width(rect) / 2 - Height(rect) / 2);
  }
  // Every allowed choice is drawn at the same place and with the same flags.
  UiForEachAllowedChoice(context, control->node, [&](uint32_t option) {
    UiDrawThemedPicture(context, page, place, MAKEINTRESOURCEW(option), flags, 0);
    return true;
  });
}

intptr_t DrawItem(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                  const DRAWITEMSTRUCT &item) {
  // Other draw actions are answered as handled without drawing.
  if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 1;
  const int pressed = (item.itemState & ODS_SELECTED) ? 1 : 0;
  const int focused = ((item.itemAction & ODA_FOCUS) || (item.itemState & ODS_FOCUS)) ? 1 : 0;
  const ExtraJoinedCaption *joined = UiGetControlExtra<ExtraJoinedCaption>(control);
  HWND window = item.hwndItem ? item.hwndItem : control->window;
  int captionWidth = 0;
  if (joined) {
    // For a two-part caption the face gets no window, and the caption is drawn separately over it.
    UiDrawButtonFace(context, page, control, nullptr, item.hDC, &item.rcItem, pressed, focused);
    if (window) DrawJoinedCaption(context, window, item.hDC, item.rcItem, *joined);
  } else {
    // The caption is selected into the work state only while the face is drawn. The width the face
    // returns then places the pictures.
    UisSelectButtonCaption(context, control);
    captionWidth = UiDrawButtonFace(context, page, control, window, item.hDC, &item.rcItem, pressed, focused);
    UisClearButtonCaption(context);
  }
  DrawChoicePictures(context, page, control, item.hDC, item.rcItem, joined != nullptr, captionWidth);
  return 1;
}

}  // namespace

intptr_t UiSetButtonCaption(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control) return 1;
  UisSelectButtonCaption(context, control);
  // With no context or work state, caption is 0 and the template text stays.
  const uint16_t caption = context && context->work ? context->work->controls.buttonCaption : 0;
  // A button not in the table (and one drawn without a caption) keeps its
  // template text.
  if (caption != 0 && caption != kEmptyCaption && control->window)
    SetWindowTextW(control->window, UiLoadEntryString(context, caption).c_str());
  UisClearButtonCaption(context);
  return 1;
}

intptr_t UiSetJoinedCaption(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  const ExtraJoinedCaption *record = control ? UiGetControlExtra<ExtraJoinedCaption>(control) : nullptr;
  if (record && control->window) {
    // The window text joins the two strings with one space between them.
    const std::u16string text = UiLoadEntryString(context, record->first) + u" " +
                                UiLoadEntryString(context, record->second);
    SetWindowTextW(control->window, text.c_str());
  }
  return 1;
}

intptr_t UiOnButtonCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uintptr_t,
                           intptr_t) {
  // The node's action runs only when the conflict prompt returns 0.
  if (control && control->node && UiPromptConstraintConflict(context, page, control->node) == 0)
    UiRunNodeAction(context, page, control->node, static_cast<uint32_t>(control->command));
  return 1;
}

intptr_t UiDrawButton(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t message,
                      uintptr_t, intptr_t second) {
  if (!control) return 0;
  // The item is measured as the control's client rectangle, or 0 x 0 when the control has no
  // window.
  if (message == WM_MEASUREITEM && second) {
    auto *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(second);
    RECT client{};
    if (control->window) GetClientRect(control->window, &client);
    measure->itemWidth = static_cast<UINT>(Width(client));
    measure->itemHeight = static_cast<UINT>(Height(client));
    return 1;
  }
  if (const DRAWITEMSTRUCT *item = UiDrawRequestFor(control, message, second))
    return DrawItem(context, page, control, *item);
  return 0;
}

LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window whose user data is 0 answers every message with 0 and never reaches the shared
  // control procedure.
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return 0;
  return UiControlWindowProc(window, message, wParam, lParam);
}
