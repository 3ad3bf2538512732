// Module 10, common pages: the separation-sheet cycle, the answers the
// device-option fetch, the paper decisions and the resolution list ask for,
// node values, the copy-guard and stamp controls of the edit page, and the
// judge-hook items of the rules.
#include <initializer_list>

#include "core/build_variant.hpp"
#include "core/color_matching.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialog_types.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/device_options.hpp"
#include "core/settings_context.hpp"

namespace item = melv::item;

namespace {

// The edit page's copy-guard controls and its stamp controls.
constexpr std::initializer_list<ControlId> kCopyGuardControls = {ControlId::MVX_IDC_EDIT_CHOICE_ILLEGALCOPY_PROTECT,
                                                                 ControlId::MVX_IDC_EDIT_BUTTON_ILLEGALCOPY_PROTECT,
                                                                 ControlId::MVX_IDC_EDIT_BMP_ILLEGALCOPY_PROTECT};
// These are hidden when kdmFunc2SelectUICtrlWaterMark is nonzero, just as the copy-guard list is
// hidden by its own function-select item.
constexpr std::initializer_list<ControlId> kStampControls = {
    ControlId::MVX_IDC_EDIT_CHOICE_STAMP,      ControlId::MVX_IDC_EDIT_CHOICE_STAMP_TYPE,
    ControlId::MVX_IDC_EDIT_BUTTON_STAMP,      ControlId::MVX_IDC_EDIT_BUTTON_CHARSTAMP,
    ControlId::MVX_IDC_EDIT_BUTTON_IMAGESTAMP, ControlId::MVX_IDC_EDIT_BUTTON_STAMP_DEL,
    ControlId::MVX_IDC_EDIT_BUTTON_OVERLAY};

// Event arguments carry pointers in 64-bit slots, so they are narrowed through uintptr_t.
template <typename T>
T *Pointer(uint64_t field) {
  return reinterpret_cast<T *>(static_cast<uintptr_t>(field));
}

// Keeps the low 16 bits of the value as signed; for example 0xFFFF reads as -1.
int16_t Signed16(SettingsContext *context, uint16_t id) {
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

bool Listed(uint16_t id, std::initializer_list<ControlId> ids) {
  for (ControlId each : ids)
    if (each == id) return true;
  return false;
}

// Clears the hide bits, sets the lowest one and keeps every other state bit.
void Hide(ControlDescriptor *control) {
  control->state = static_cast<uint16_t>((control->state & ~kControlHideMask) | 1u);
}

void HideFunctionControls(SettingsContext *context, const PageDescriptor *page, ControlDescriptor *control) {
  // Only the edit page is handled, and each control list is hidden on its own when its
  // function-select item is nonzero.
  if (!page || !control || page->id != PageId::MVX_IDD_EDIT) return;
  if (CfgGetItemValue(context, item::kdmFunc2SelectUICtrlCopyGuard) && Listed(control->id, kCopyGuardControls))
    Hide(control);
  if (CfgGetItemValue(context, item::kdmFunc2SelectUICtrlWaterMark) && Listed(control->id, kStampControls))
    Hide(control);
}

uint32_t NodeValue(SettingsContext *context, const ItemDescriptor *descriptor) {
  if (!descriptor) return 0;
  uint32_t value = RulGetNodeCurrentValue(descriptor->id, context);
  // When the descriptor has options and bit 0 of the node kind is set, the node holds an option
  // index, which is converted to its value.
  if (descriptor->side.options && (RulGetNodeKind(descriptor->id, context) & 1))
    value = CfgOptionToValue(context, descriptor, value);
  return value;
}

}  // namespace

uint32_t RulCommonPagesOnCommand(SettingsContext *context, uint16_t command, void *) {
  // The copy count becomes the separation cycle only when it is positive; the command is still
  // reported as handled when nothing changes.
  if (command != kCommandSeparationCycle) return 0;
  const int16_t copies = Signed16(context, item::dmCopies);
  if (copies > 0) CfgSetItemValue(context, item::kdmSeparationSheetCycle, static_cast<uint64_t>(copies));
  return 1;
}

uint32_t RulCommonPagesOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  auto *arg = static_cast<uint64_t *>(argument);
  // melvgr fetches no device options.
  const bool graphics = CfgGetBuildVariant() == CoreVariant::Gr;
  // Both fetch events go unanswered in that variant before the switch can handle them.
  if (graphics && (event == kEventFetchOptionsWithState || event == kEventFetchOptionsAllowed)) return 0;
  switch (event) {
    case kEventFetchOptionsWithState:
      // arg[0] carries the argument for the fetch, and its result goes back in arg[1].
      if (arg) arg[1] = PerFetchDeviceOptionsWithState(context, Pointer<void>(arg[0]));
      return 1;
    case kEventFetchOptionsAllowed:
    case kEventFitSizeQuery:
      // Answers yes through arg[0].
      if (arg) arg[0] = 1;
      return 1;
    case kEventListExcludedChoices:
      if (arg) arg[0] = 0;
      return 1;
    case kEventNodeValue:
      // arg[1] is the item descriptor; only the low 32 bits of arg[2] take the node value, and its
      // high half is kept.
      if (arg) arg[2] = (arg[2] & ~uint64_t{0xffffffff}) | NodeValue(context, Pointer<const ItemDescriptor>(arg[1]));
      return 1;
    case kEventDialogCancelled:
      // Cancel restores the saved colour-matching choice and confirm discards it; both act only on
      // user quality pages.
      RulRestoreColorMatchingChoice(context, arg ? Pointer<void>(arg[0]) : nullptr);
      return 1;
    case kEventDialogConfirmed:
      RulClearColorMatchingSave(context, arg ? Pointer<void>(arg[0]) : nullptr);
      return 1;
    case kEventCommonControlState:
      if (arg) HideFunctionControls(context, Pointer<const PageDescriptor>(arg[0]), Pointer<ControlDescriptor>(arg[1]));
      return 1;
    case kEventComboValueChanged:
      // The control keeps its list from then on.
      if (arg && arg[0]) Pointer<ControlDescriptor>(arg[0])->lockFlags |= kLockFlagKeepList;
      return 1;
    default:
      return 0;
  }
}

uint32_t RulSeparationJudgeHook(SettingsContext *context, uint16_t id) {
  if (id != item::wdmJudgeHookUcf90) return 0;
  // Signed compare: 1 when the copy count is below the separation cycle.
  return Signed16(context, item::dmCopies) < Signed16(context, item::kdmSeparationSheetCycle) ? 1 : 0;
}

uint32_t RulJudgeHookValue(SettingsContext *context, uint16_t id) {
  // Ids in the first range go to the colour-matching hook and ids in the second to the separation
  // hook, tested in that order; any other id gives 0.
  if (id >= item::wdmJudgeHookUcf20 && id <= item::wdmJudgeHookUcf215) return RulCmmJudgeHook(context, id);
  if (id >= item::wdmJudgeHookUcf90 && id <= item::wdmJudgeHookUcf915) return RulSeparationJudgeHook(context, id);
  return 0;
}
