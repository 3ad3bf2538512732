// The cross-page refreshes: fixed lists of (page, control) pairs whose
// controls are refilled by their kinds wherever their page is open.
#include "ui64/refresh/cross_page_refresh.hpp"

#include "core/description/availability.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

constexpr UiPageControlPair kSourceTrays[] = {{PageId::MVX_IDD_PRESET, 2007}, {PageId::MVX_IDD_BASIC, 2007}, {0, 0}};
constexpr UiPageControlPair kPaperSizes[] = {
    {PageId::MVX_IDD_PRESET, 2017}, {PageId::MVX_IDD_PRESET, 2023}, {PageId::MVX_IDD_BASIC, 2017}, {PageId::MVX_IDD_BASIC, 2053}, {0, 0}};
constexpr UiPageControlPair kOutputTrays[] = {{PageId::MVX_IDD_PRESET, 2011}, {PageId::MVX_IDD_BASIC, 2066}, {0, 0}};
// The N-up type and duplex type pictures.
constexpr UiPageControlPair kLayoutTypes[] = {{PageId::MVX_IDD_EDIT, 2085}, {PageId::MVX_IDD_EDIT, 2087}, {0, 0}};
constexpr UiPageControlPair kPresetControls[] = {
    {PageId::MVX_IDD_MAINTENANCE, 2139}, {PageId::MVX_IDD_PRESET, 2001},       {PageId::MVX_IDD_BASIC, 2036},        {PageId::MVX_IDD_BASIC, 2388},
    {PageId::MVX_IDD_EDIT, 2078},        {PageId::MVX_IDD_EDIT, 2389},         {PageId::MVX_IDD_FINISH, 2095},       {PageId::MVX_IDD_FINISH, 2390},
    {PageId::MVX_IDD_MASTERPRINT, 2921}, {PageId::MVX_IDD_MASTERPRINT, 2924},  {PageId::MVX_IDD_MASTERPRINT2, 3112}, {PageId::MVX_IDD_MASTERPRINT2, 3113},
    {PageId::MVX_IDD_OTHERS, 2109},      {PageId::MVX_IDD_OTHERS, 2391},       {PageId::MVX_IDD_CVRMARK, 2713},    {PageId::MVX_IDD_CVRMARK, 2733},
    {0, 0}};
constexpr UiPageControlPair kStampType[] = {{PageId::MVX_IDD_EDIT, 2089}, {0, 0}};

// The two preset icon lists, whose item may name a slot that no longer
// holds a preset.
constexpr uint16_t kPresetIconLists[] = {2139, 2001};

// The control of the pair when its page is open and has it.
ControlDescriptor *OpenControl(SettingsContext *context, const UiPageControlPair &pair, PageDescriptor **page) {
  *page = CfgFindPage(context, static_cast<PageId>(pair.page));
  if (!*page || !UiGetPageRuntime(*page).window) return nullptr;
  return CfgFindControlById(context, *page, static_cast<ControlId>(pair.control));
}

void CorrectPresetIconLists(SettingsContext *context) {
  const int count = CfgGetPresetCount(context);
  for (const uint16_t id : kPresetIconLists) {
    ControlDescriptor *list = CfgFindControlById(context, nullptr, static_cast<ControlId>(id));
    if (!list || !list->item) continue;
    const auto slot = static_cast<int64_t>(CfgReadItemOption(context, list->item)) - kPresetOptionFirst;
    if (slot >= count) CfgWriteItemOption(context, list->item, kPresetOptionFirst);
  }
}

}  // namespace

void UiRefreshControlPairs(SettingsContext *context, const UiPageControlPair *pairs) {
  if (!context || !pairs) return;
  for (const UiPageControlPair *pair = pairs; pair->page != 0; ++pair) {
    PageDescriptor *page = nullptr;
    if (ControlDescriptor *control = OpenControl(context, *pair, &page)) UiAttachControl(context, page, control);
  }
}

void UiRefreshSourceTrayControls(SettingsContext *context) { UiRefreshControlPairs(context, kSourceTrays); }

void UiRefreshPaperSizeControls(SettingsContext *context) { UiRefreshControlPairs(context, kPaperSizes); }

void UiRefreshOutputTrayControls(SettingsContext *context) { UiRefreshControlPairs(context, kOutputTrays); }

void UiRefreshLayoutTypeControls(SettingsContext *context) { UiRefreshControlPairs(context, kLayoutTypes); }

void UiRefreshPresetControls(SettingsContext *context) {
  if (!context) return;
  CorrectPresetIconLists(context);
  UiRefreshControlPairs(context, kPresetControls);
}

void UiRefreshStampTypeControls(SettingsContext *context) {
  if (!context || RulGetSelectedWatermark(context) < 0) return;
  for (const UiPageControlPair *pair = kStampType; pair->page != 0; ++pair) {
    PageDescriptor *page = nullptr;
    ControlDescriptor *control = OpenControl(context, *pair, &page);
    if (!control) continue;
    // The combo's kind appends its entries; the old ones go first.
    if (control->window) SendMessageW(control->window, CB_RESETCONTENT, 0, 0);
    UiAttachControl(context, page, control);
  }
}
