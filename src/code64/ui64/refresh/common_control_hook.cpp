// The common control hook: labels that depend on the rules or the machine,
// set as their page initialises.
#include "ui64/refresh/common_control_hook.hpp"

#include <memory>
#include <new>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/string_resources.hpp"
#include "plat/dialog.h"
#include "plat/window.h"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/controls/control_states.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kStampOrOverlayText = 563;
// The two feed-direction radio buttons and their texts.
constexpr uint16_t kFeedRadioFirst = 2173;
constexpr uint16_t kFeedRadioSecond = 2175;
constexpr uint16_t kLongEdgeFirstText = 13724;
constexpr uint16_t kShortEdgeFirstText = 13725;

constexpr int kTextChars = 1025;

// Loads the string into a buffer of its own and gives it to the page's
// dialog item; without the buffer the item keeps its text.
void SetItemText(SettingsContext *context, HWND pageWindow, uint16_t itemId, uint16_t stringId) {
  std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[kTextChars]());
  if (!text) return;
  CfgLoadString(context, stringId, text.get(), kTextChars, 0);
  SetDlgItemTextW(pageWindow, itemId, text.get());
}

void LabelStampChoice(SettingsContext *context, PageDescriptor *page, HWND pageWindow) {
  ControlDescriptor *overlay = CfgFindControlById(context, page, ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY);
  if (!overlay || UisIsChoiceDisabled(context, overlay->node, overlay->id)) return;
  SetItemText(context, pageWindow, ControlId::MVX_IDC_EDIT_CHOICE_STAMP, kStampOrOverlayText);
}

// The machine's feed decides which radio button is the long-edge one.
void LabelFeedDirections(SettingsContext *context, HWND pageWindow) {
  const bool shortEdgeMachine = CfgGetItemValue(context, item::kdmMachineTypeFeed) == 0;
  SetItemText(context, pageWindow, kFeedRadioFirst, shortEdgeMachine ? kShortEdgeFirstText : kLongEdgeFirstText);
  SetItemText(context, pageWindow, kFeedRadioSecond, shortEdgeMachine ? kLongEdgeFirstText : kShortEdgeFirstText);
}

}  // namespace

intptr_t UiCommonControlHook(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                             uint32_t message) {
  if (message != WM_INITDIALOG || control || !page || !context) return 0;
  HWND pageWindow = UiGetPageRuntime(page).window;
  if (!pageWindow) return 0;
  if (page->id == PageId::MVX_IDD_EDIT) LabelStampChoice(context, page, pageWindow);
  if (page->id == PageId::MVX_IDD_DIALOG_OPTION) LabelFeedDirections(context, pageWindow);
  return 0;
}
