// The tray-label painter and the page-level painter of the common pages.
//
// Layout of a label (a decision where the description of the label leaves
// the places open): the label's own text at the left; at the right edge,
// in mode 0, "/" and the media text, before it a square of the text's
// height with the feed-direction picture; the paper text takes the space
// between, a space's width from the label's text (so that it never reads
// as part of the tray's name) and right against the picture where there is
// one, cut with an ellipsis when it does not fit.
#include "ui64/refresh/tray_label_painter.hpp"

#include <algorithm>
#include <string>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/gdi.h"
#include "plat/window.h"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/resources/picture_drawing.hpp"

namespace item = melv::item;

namespace {

constexpr TrayLabelRow kTrayLabels[kTrayLabelRows] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28},
    {2462, 0},  {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28},
    {2538, 3},  {2539, 25}, {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25},
    {2546, 27}, {2547, 3},  {2548, 25}, {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25},
    {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29}, {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},
    {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27}, {2785, 28}, {2720, 4},  {2812, 29},
    {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25}, {2766, 27}, {2763, 28},
    {2719, 4},  {2811, 29}};

constexpr uint16_t kFeedSuffixText = 854;
constexpr uint16_t kFeedPicture = 6193;  // 6194 the other direction

constexpr int kTextChars = 1025;

// Shown as far as the label itself goes, whether or not its page is on
// the screen yet.
bool IsShown(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

bool IsDisabled(const ControlDescriptor *control) {
  return (control->state & 0xC) != 0 || !IsWindowEnabled(control->window);
}

std::u16string LoadText(SettingsContext *context, uint32_t stringId) {
  std::u16string text(kTextChars, u'\0');
  CfgLoadString(context, stringId, text.data(), kTextChars, 0);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The label's own text: on the initial-settings page its window text,
// elsewhere the string of its item's option, with the feed suffix unless
// the label shows its text alone. A label bound to no item keeps its window
// text too, rather than showing the suffix alone.
std::u16string LabelText(SettingsContext *context, const PageDescriptor *page, const ControlDescriptor *control,
                         int mode) {
  if (page->id == PageId::MVX_IDD_DIALOG_INIT || !control->item) {
    std::u16string text(kTextChars, u'\0');
    GetWindowTextW(control->window, text.data(), kTextChars);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  std::u16string text = LoadText(context, CfgReadItemOption(context, control->item));
  if (mode != kTrayLabelTextOnly) text += LoadText(context, kFeedSuffixText);
  return text;
}

// The text of a per-tray item's value, mapped to its option through the
// item of the choice control that offers such values.
std::u16string TrayValueText(SettingsContext *context, const ControlDescriptor *choice, uint16_t itemId) {
  const auto value = static_cast<uint32_t>(CfgGetItemValue(context, itemId));
  const uint32_t option = choice && choice->item ? CfgValueToOption(context, choice->item, value) : value;
  return LoadText(context, option);
}

// 6193 or 6194 by the tray's orientation and the machine's feed.
uint32_t FeedPicture(SettingsContext *context, int tray) {
  const bool feedOne = CfgGetItemValue(context, item::kdmMachineTypeFeed) == 1;
  const bool turned = CfgGetItemValue(context, static_cast<uint16_t>(item::kdmTrayOrient0 + tray)) != 0;
  return kFeedPicture + (turned ? (feedOne ? 1 : 0) : (feedOne ? 0 : 1));
}

int TextWidth(HDC dc, const std::u16string &text) {
  if (text.empty()) return 0;
  SIZE size{};
  UiMeasureText(dc, text.c_str(), &size);
  return size.cx;
}

void DrawLine(HDC dc, const std::u16string &text, RECT rect, UINT extra = 0) {
  if (text.empty() || rect.right <= rect.left) return;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | extra);
}

// Paper, picture and media right of the label's text, from x on.
void PaintTrayValues(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc, RECT client,
                     int x, int tray, int mode) {
  ControlDescriptor *paperChoice = CfgFindControlById(context, nullptr, ControlId::MVX_IDC_OPTION_CHOICE_PAPERSIZE);
  if (!paperChoice) return;
  const bool pictured = tray != kTrayLabelWithoutPicture;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int square = pictured ? static_cast<int>(metrics.tmHeight) : 0;
  std::u16string media;
  if (pictured && mode == kTrayLabelPaperAndMedia)
    media = u"/" + TrayValueText(context, CfgFindControlById(context, nullptr, ControlId::MVX_IDC_OPTION_CHOICE_PAPERMEDIA),
                                 static_cast<uint16_t>(item::kdmTray1Media + tray));
  const std::u16string paper =
      TrayValueText(context, paperChoice, static_cast<uint16_t>(item::kdmTray1Paper + tray));
  const int mediaWidth = TextWidth(dc, media);
  const int right = std::max(x, static_cast<int>(client.right) - mediaWidth - square);
  DrawLine(dc, paper, RECT{x + TextWidth(dc, u" "), client.top, right, client.bottom},
           (pictured ? DT_RIGHT : 0) | DT_END_ELLIPSIS);
  if (!pictured) return;
  const int top = client.top + (client.bottom - client.top - square) / 2;
  const RECT place{right, top, right + square, top + square};
  UiDrawPicture(context, page, control, nullptr, &place,
                MAKEINTRESOURCEW(FeedPicture(context, tray)), kPictureTransparent, 0);
  DrawLine(dc, media, RECT{right + square, client.top, client.right, client.bottom});
}

}  // namespace

const TrayLabelRow *UiGetTrayLabelTable() { return kTrayLabels; }

int UiFindTrayLabelTray(uint16_t controlId) {
  for (const TrayLabelRow &row : kTrayLabels)
    if (row.control == controlId) return row.tray;
  return -1;
}

void UiDrawTrayLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc, int tray,
                     int mode) {
  if (!context || !context->work || !page || !control || !control->window || !dc) return;
  // The pictures draw on this context while it is lent to them.
  PictureState &pictures = context->work->pictures;
  const HANDLE lent = pictures.paintDC;
  pictures.paintDC = dc;
  const int saved = SaveDC(dc);
  RECT client{};
  GetClientRect(control->window, &client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  if (HBRUSH brush = CreateSolidBrush(face)) {
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  SetBkColor(dc, face);
  SetTextColor(dc, GetSysColor(IsDisabled(control) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  if (HWND pageWindow = UiGetPageRuntime(page).window)
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(pageWindow, WM_GETFONT, 0, 0))) SelectObject(dc, font);
  const std::u16string label = LabelText(context, page, control, mode);
  DrawLine(dc, label, client);
  if (mode != kTrayLabelTextOnly)
    PaintTrayValues(context, page, control, dc, client, client.left + TextWidth(dc, label), std::clamp(tray, 0, 31),
                    mode);
  RestoreDC(dc, saved);
  pictures.paintDC = lent;
}

intptr_t UiPaintTrayLabel(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                          uint32_t message, int tray, int mode) {
  if (!context || !context->work || !page || !control || !control->window) return 0;
  if (message == WM_ERASEBKGND) {
    PostMessageW(control->window, WM_PAINT, 0, 0);
    return 1;
  }
  if (message != WM_PAINT) return 0;
  PAINTSTRUCT paint{};
  if (HDC dc = BeginPaint(control->window, &paint)) {
    UiDrawTrayLabel(context, page, control, dc, tray, mode);
    EndPaint(control->window, &paint);
  }
  return 1;
}

intptr_t UiPaintValueLabelMode0(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray) {
  return UiPaintTrayLabel(context, page, control, message, tray, kTrayLabelPaperAndMedia);
}

intptr_t UiPaintValueLabelMode1(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray) {
  return UiPaintTrayLabel(context, page, control, message, tray, kTrayLabelPaperOnly);
}

intptr_t UiPaintValueLabelMode2(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, int tray) {
  return UiPaintTrayLabel(context, page, control, message, tray, kTrayLabelTextOnly);
}

intptr_t UiPaintLabelPairs(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uint32_t message) {
  if (!page) return 0;
  if (!control) {
    if (message != WM_ERASEBKGND) return 0;
    for (int16_t n = 0; n < page->controlCount; ++n) {
      ControlDescriptor &label = page->controls[n];
      const int tray = UiFindTrayLabelTray(label.id);
      if (tray < 0 || !IsShown(label.window)) continue;
      UiPaintTrayLabel(context, page, &label, WM_PAINT, tray, kTrayLabelPaperAndMedia);
      break;
    }
    return 0;
  }
  const int tray = UiFindTrayLabelTray(control->id);
  if (tray < 0 || !IsShown(control->window)) return 0;
  return UiPaintTrayLabel(context, page, control, message, tray, kTrayLabelPaperAndMedia);
}
