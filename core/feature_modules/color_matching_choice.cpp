// The colour-matching choice around a profile deletion: saved when a
// profile is deleted, restored when the user quality dialog is cancelled,
// and values pointing past the shortened list repaired from the selected
// user quality set.
#include "core/color_matching.hpp"
#include "core/description/availability.hpp"
#include "core/dialog_types.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kUserQualityPage = 0x20;  // page kind of the user quality dialogs

ColorMatchingState *State(SettingsContext *context) {
  return context && context->work ? &context->work->colorMatching : nullptr;
}

bool UserQualityPage(const void *page) {
  return page && (static_cast<const PageDescriptor *>(page)->kind & kUserQualityPage) != 0;
}

// The slot of the choice in force: 0 without adjustment, else 1 + the
// adjusted object; -1 for an unknown object.
int SlotInForce(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmAdjustMode) == 0) return 0;
  const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
  return object <= 2 ? static_cast<int>(object) + 1 : -1;
}

}  // namespace

void RulSaveColorMatchingChoice(SettingsContext *context) {
  ColorMatchingState *state = State(context);
  const int slot = state ? SlotInForce(context) : -1;
  if (slot < 0) return;
  state->savedFlags = static_cast<uint8_t>(state->savedFlags | (1u << slot));
  state->savedValues[slot] = static_cast<uint8_t>(CfgGetItemValue(context, kCmmChoiceItems[slot]));
}

void RulRestoreColorMatchingChoice(SettingsContext *context, void *page) {
  ColorMatchingState *state = State(context);
  if (!state || !UserQualityPage(page)) return;
  for (int slot = 0; slot < 4; ++slot)
    if (state->savedFlags & (1u << slot)) CfgSetItemValue(context, kCmmChoiceItems[slot], state->savedValues[slot]);
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  if (const int32_t set = RulGetSelectedUserMacro(context); set != -1) CfgSaveQualityEntry(context, set);
  uint64_t record[1] = {reinterpret_cast<uintptr_t>(page)};
  CfgBroadcastModuleEvent(context, kEventDialogConfirmed, record);
}

void RulClearColorMatchingSave(SettingsContext *context, void *page) {
  ColorMatchingState *state = State(context);
  if (state && UserQualityPage(page)) state->savedFlags = 0;
}

void RulFixCmmChoicesAfterChange(SettingsContext *context) {
  const int32_t set = RulGetSelectedUserMacro(context);
  if (set == -1 || !context) return;
  uint32_t kept[4], fromSet[4];
  for (int i = 0; i < 4; ++i) kept[i] = static_cast<uint32_t>(CfgGetItemValue(context, kCmmChoiceItems[i]));
  // The set is applied in a pushed history only to read its values.
  CfgPushHistory(context);
  ItemDescriptorTable *descriptors = CfgSnapshotDescriptors(context);
  CfgLoadQualityFile(context, set);
  for (int i = 0; i < 4; ++i) fromSet[i] = static_cast<uint32_t>(CfgGetItemValue(context, kCmmChoiceItems[i]));
  CfgPopHistory(context, 1);
  CfgRestoreDescriptors(context, descriptors);
  const auto count = static_cast<uint32_t>(RulGetCmmCount(context));
  for (int i = 0; i < 4; ++i)
    if (kept[i] >= kCmmFirstProfileValue && kept[i] - kCmmFirstProfileValue >= count)
      CfgSetItemValue(context, kCmmChoiceItems[i], fromSet[i]);
}
