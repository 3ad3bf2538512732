// The picture controls: a single-choice node shows the picture of the
// item's value, any other node every allowed choice layered on the first.
// Six items of a dependent-items record (or a module's answer) set the
// colour balance the pictures are drawn with; the feature modules hear of
// overlay pictures and of pictures without a control id.
#include "ui64/kinds/pictures.hpp"

#include <algorithm>

#include "core/description/records.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/work/picture_state.hpp"
#include "ui64/controls/control_extra.hpp"
#include "ui64/kinds/list_common.hpp"
#include "ui64/resources/picture_drawing.hpp"
#include "ui64/resources/picture_library.hpp"
#include "ui64/resources/picture_tables.hpp"

namespace {

constexpr uint64_t kNoShading = 0xFFFF;
constexpr uint32_t kWhite = 0xFFFFFF;

// Pictures the feature modules lay something over, with the two numbers
// their event carries.
constexpr uint16_t kFirstOverlayList[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                          6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr uint16_t kSecondOverlayList[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022,
                                           6024, 6026, 6028, 6030, 6032, 6034, 6035, 6036, 6038, 6039, 6041,
                                           6042, 6044, 6045, 7415};

// The numbers of an overlay picture → false for any other picture.
bool OverlayNumbers(uint32_t picture, uint64_t numbers[2]) {
  const auto on = [picture](const auto &list) {
    return std::find(std::begin(list), std::end(list), picture) != std::end(list);
  };
  if (on(kFirstOverlayList)) {
    numbers[0] = 50, numbers[1] = 69;
    return true;
  }
  if (on(kSecondOverlayList)) {
    numbers[0] = 68, numbers[1] = 50;
    return true;
  }
  return false;
}

// A single-choice node on a control no other control links its value to
// shows only the item's value.
bool ShowsOnlyTheValue(const ControlDescriptor *control) {
  return (control->node->kind & 0xFF) == kKindPickOne && control->link == 0;
}

void NeutralBalance(PictureState &state) { std::fill(std::begin(state.balance), std::end(state.balance), kNeutralBalance); }

// Each choice the filter lets through, up to option id 0: visit(option,
// allowed) answers false to stop.
template <class Visit>
void ForEachShownChoice(SettingsContext *context, const ControlDescriptor *control, Visit &&visit) {
  DescriptionNode *node = control->node;
  const bool onlyValue = ShowsOnlyTheValue(control);
  const uint32_t value = control->item ? CfgReadItemOption(context, control->item) & 0xFFFF : 0;
  for (const void *choice = UiFirstNodeChoice(node); choice; choice = UiNextNodeChoice(node, choice)) {
    uint32_t option = 0;
    const bool allowed = UiIsChoiceAllowed(context, node, choice, &option);
    if (option == 0) return;
    if (onlyValue && option != value) continue;
    if (!visit(option, allowed)) return;
  }
}

// A module's shading of the picture about to be drawn: the first balance
// value takes it, and the drawing takes its adjusted path once.
void ApplyModuleShading(SettingsContext *context, const ControlDescriptor *control, uint32_t option) {
  uint64_t record[3] = {reinterpret_cast<uintptr_t>(control), option, kNoShading};
  CfgBroadcastModuleEvent(context, kEventPictureShading, record);
  if (record[2] == kNoShading) return;
  PictureState &state = context->work->pictures;
  NeutralBalance(state);
  state.balance[0] = static_cast<int32_t>(record[2]) + kNeutralBalance;
  state.drawAsDib = 1;
}

void RaiseOverlay(SettingsContext *context, const ControlDescriptor *control, HDC dc, RECT area, uint32_t picture) {
  uint64_t numbers[2] = {};
  if (!OverlayNumbers(picture, numbers)) return;
  int row = 0;
  UiFindPictureRow(picture, &row);
  OffsetRect(&area, -area.left, -area.top);
  uint64_t record[6] = {reinterpret_cast<uintptr_t>(control), numbers[0], numbers[1], reinterpret_cast<uintptr_t>(dc),
                        reinterpret_cast<uintptr_t>(&area), static_cast<uint64_t>(row)};
  CfgBroadcastModuleEvent(context, kEventPictureOverlay, record);
}

}  // namespace

void UiInvalidateControl(SettingsContext *, PageDescriptor *, ControlDescriptor *control) {
  if (control && control->window) InvalidateRect(control->window, nullptr, FALSE);
}

void UiShowPictureValue(SettingsContext *context, PageDescriptor *, ControlDescriptor *control) {
  if (!control || !control->node || !control->window) return;
  const bool single = (control->node->kind & 0xFF) == kKindPickOne;
  ForEachShownChoice(context, control, [&](uint32_t option, bool allowed) {
    if (!allowed) return true;
    UiDrawResourceIconOnWindow(context, control->window, option);
    return !single;
  });
}

void UiDrawPictureControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, HDC dc,
                          const RECT *rect) {
  if (!context || !context->work || !control || !control->node || !UiFirstNodeChoice(control->node)) return;
  PictureState &state = context->work->pictures;
  const uint32_t savedBack = state.backColor;
  if (const auto *dependent = UiGetControlExtra<ExtraDependentItems>(control))
    for (int i = 0; i < 6; ++i)
      state.balance[i] = static_cast<int32_t>(CfgGetItemOption(context, dependent->items[i])) + kNeutralBalance;
  if (dc)
    state.paintDC = dc;
  else if (UiGetControlExtra<ExtraPreviewItems>(control))
    state.backColor = kWhite;
  UiResetPictureCache(context);

  RECT area{};
  if (dc && rect)
    area = *rect;
  else if (control->window)
    GetClientRect(control->window, &area);
  HWND window = dc ? nullptr : control->window;
  const bool single = (control->node->kind & 0xFF) == kKindPickOne;
  bool drewOne = false, overlaid = false;
  ForEachShownChoice(context, control, [&](uint32_t option, bool allowed) {
    ApplyModuleShading(context, control, option);
    if (!allowed) return true;
    const uint32_t flags = drewOne ? kPictureTransparent : 0;
    UiDrawPicture(context, page, control, window, dc ? &area : nullptr, MAKEINTRESOURCEW(option), flags, 0);
    if (!overlaid) {
      uint64_t numbers[2];
      overlaid = OverlayNumbers(option, numbers);
      if (overlaid) RaiseOverlay(context, control, dc, area, option);
    }
    if (!drewOne) NeutralBalance(state);  // later pictures are laid over without adjustment
    drewOne = true;
    return !single;
  });
  if (control->id == 0) {
    uint64_t record[3] = {reinterpret_cast<uintptr_t>(control), reinterpret_cast<uintptr_t>(&area), 0};
    CfgBroadcastModuleEvent(context, kEventUnnamedPicture, record);
  }
  UiBlitCachedPicture(context, window, dc ? &area : nullptr);
  state.paintDC = nullptr;
  NeutralBalance(state);
  state.drawAsDib = 0;
  state.backColor = savedBack;
}
