// The cross-page refreshes: fixed lists of (page, control) pairs whose
// controls are refilled by their kinds wherever their page is open.
#include "ui64/refresh/cross_page_refresh.hpp"

#include "core/description/availability.hpp"
#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/resources/page_runtime.hpp"

namespace {

constexpr uint16_t kPresetPage = 1001;      // MVX_IDD_PRESET
constexpr uint16_t kBasicPage = 1002;       // MVX_IDD_BASIC
constexpr uint16_t kEditPage = 1003;        // MVX_IDD_EDIT
constexpr uint16_t kFinishPage = 1004;      // MVX_IDD_FINISH
constexpr uint16_t kOthersPage = 1005;      // MVX_IDD_OTHERS
constexpr uint16_t kMaintenancePage = 1007; // MVX_IDD_MAINTENANCE
constexpr uint16_t kMasterPrintPage = 4016; // MVX_IDD_MASTERPRINT
constexpr uint16_t kMasterPrint2Page = 4030;
constexpr uint16_t kCoverMarkPage = 1042;   // MVX_IDD_CVRMARK

constexpr UiPageControlPair kSourceTrays[] = {{kPresetPage, 2007}, {kBasicPage, 2007}, {0, 0}};
constexpr UiPageControlPair kPaperSizes[] = {
    {kPresetPage, 2017}, {kPresetPage, 2023}, {kBasicPage, 2017}, {kBasicPage, 2053}, {0, 0}};
constexpr UiPageControlPair kOutputTrays[] = {{kPresetPage, 2011}, {kBasicPage, 2066}, {0, 0}};
// The N-up type and duplex type pictures.
constexpr UiPageControlPair kLayoutTypes[] = {{kEditPage, 2085}, {kEditPage, 2087}, {0, 0}};
constexpr UiPageControlPair kPresetControls[] = {
    {kMaintenancePage, 2139}, {kPresetPage, 2001},       {kBasicPage, 2036},        {kBasicPage, 2388},
    {kEditPage, 2078},        {kEditPage, 2389},         {kFinishPage, 2095},       {kFinishPage, 2390},
    {kMasterPrintPage, 2921}, {kMasterPrintPage, 2924},  {kMasterPrint2Page, 3112}, {kMasterPrint2Page, 3113},
    {kOthersPage, 2109},      {kOthersPage, 2391},       {kCoverMarkPage, 2713},    {kCoverMarkPage, 2733},
    {0, 0}};
constexpr UiPageControlPair kStampType[] = {{kEditPage, 2089}, {0, 0}};

// The two preset icon lists, whose item may name a slot that no longer
// holds a preset.
constexpr uint16_t kPresetIconLists[] = {2139, 2001};

// The control of the pair when its page is open and has it.
ControlDescriptor *OpenControl(SettingsContext *context, const UiPageControlPair &pair, PageDescriptor **page) {
  *page = CfgFindPage(context, pair.page);
  if (!*page || !UiGetPageRuntime(*page).window) return nullptr;
  return CfgFindControlById(context, *page, pair.control);
}

void CorrectPresetIconLists(SettingsContext *context) {
  const int count = CfgGetPresetCount(context);
  for (const uint16_t id : kPresetIconLists) {
    ControlDescriptor *list = CfgFindControlById(context, nullptr, id);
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
