// The common sheet pages' choices and buttons (common_page_controls.hpp).
#include "ui64/features/common/common_page_controls.hpp"

#include <algorithm>
#include <iterator>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/environment_setters.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/device_options.hpp"
#include "core/setting_predicates.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"

namespace item = melv::item;

namespace {

// Source tray, paper size, the two print sizes and the scale type.
constexpr ControlId kPageChoices[] = {
    ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY, ControlId::MVX_IDC_PRESET_CHOICE_PAPERSIZE,
    ControlId::MVX_IDC_PRESET_CHOICE_PRINTSIZE, ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE,
    ControlId::MVX_IDC_BASIC_CHOICE_SCALE_TYPE};

constexpr uint16_t kOptionsNotFetched = 7002;
constexpr uint16_t kPrintAreaChanged = 10056;
constexpr uint32_t kFinishingFeature = 2;

HWND Window(const PageDescriptor *page) { return UiGetPageRuntime(page).window; }

// A choice of the preset or basic page: set, the sheet told, the page
// brought up to date.
intptr_t ChoosePageSetting(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                           uintptr_t first, intptr_t second) {
  UiRunControlCommand(context, page, control, first, second);
  if (HWND window = Window(page)) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  UiRefreshPage(context, page, 0);
  return 1;
}

// The defaults of a locked finishing page still carry the staple and punch
// choices' own actions, so that what the lock fixes stays consistent.
void RunLockedFinishingActions(SettingsContext *context, PageDescriptor *page) {
  if (!CfgIsDefaultLocked(context)) return;
  const struct {
    ControlId list;
    uint16_t function;
  } lists[] = {{ControlId::MVX_IDC_FINISH_CHOICE_STAPLE_TYPE, item::kdmFuncSelectStaple}, {ControlId::MVX_IDC_FINISH_CHOICE_PUNCH_TYPE, item::kdmFuncSelectPunch}};
  for (const auto &entry : lists) {
    if (!CfgGetItemValue(context, entry.function)) continue;
    if (ControlDescriptor *list = CfgFindControlById(context, page, entry.list); list && list->node)
      UisRunEntryActions(list->node, context);
  }
}

// The printer is asked for its options before the option dialog opens;
// when it cannot answer, the user is told to set them by hand.
void FetchDeviceOptions(SettingsContext *context, PageDescriptor *page) {
  if (PerFetchDeviceOptionsWithState(context, Window(page))) return;
  CfgSetBiDirectOn(context);
  UiMessageBoxOk(context, Window(page), kOptionsNotFetched);
}

// A new print area is pointed out before it is taken.
void WarnOfPrintArea(SettingsContext *context, ControlDescriptor *control) {
  HWND combo = control->window;
  const LRESULT selected = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (selected < 0 || !control->node || !control->node->itemId) return;
  const auto option = static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (option != CfgGetItemOption(context, control->node->itemId))
    UiMessageBoxOk(context, GetParent(combo), kPrintAreaChanged);
}

}  // namespace

intptr_t PgCommonPageControlOnCommand(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                      uint32_t message, uintptr_t first, intptr_t second) {
  if (!context || !page || !control || message != WM_COMMAND || LOWORD(first) != control->id) return 0;
  const uint16_t notification = HIWORD(first);
  switch (page->id) {
    case PageId::MVX_IDD_PRESET:
    case PageId::MVX_IDD_BASIC:
      if (notification == CBN_SELCHANGE && std::ranges::find(kPageChoices, control->id) != std::end(kPageChoices))
        return ChoosePageSetting(context, page, control, first, second);
      return 0;
    case PageId::MVX_IDD_FINISH:
      if (control->id != ControlId::MVX_IDC_FINISH_BUTTON_DEFAULT || notification != BN_CLICKED || !CfgIsFeatureEnabled(kFinishingFeature))
        return 0;
      UiRunControlCommand(context, page, control, first, second);
      RunLockedFinishingActions(context, page);
      return 1;
    case PageId::MVX_IDD_DIALOG_INIT:
      if (control->id == ControlId::MVX_IDC_INIT_BUTTON_OPTION && notification == BN_CLICKED) FetchDeviceOptions(context, page);
      if (control->id == ControlId::MVX_IDC_INIT_CHOICE_PRINTAREA && notification == CBN_SELCHANGE) WarnOfPrintArea(context, control);
      return 0;
    default: return 0;
  }
}
