// The print-quality step of the public merge: the incoming dmPrintQuality
// checked against the description, offered to the feature modules when
// refused, matched to a resolution code when the resolution is numeric,
// then the user quality entry and the resolution fix-up.
#include <cstddef>
#include <cstdint>

#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/resolution_limit.hpp"
#include "core/description/resolution_table.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_context.hpp"
#include "core/user_lists.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

namespace item = melv::item;
namespace dm = melv::dm;

namespace {

constexpr size_t kQualityAt = offsetof(DEVMODEW, dmPrintQuality);
constexpr uint32_t kFirstUserQuality = 32, kLastUserQuality = 39, kOwnUserQuality = 160;

bool Allowed(int verdict) { return verdict == kVerdictAllowed || verdict == kVerdictMarked; }

// Event 32 offers a refused value to the modules → the value they leave.
uint32_t OfferRefused(SettingsContext *context, uint8_t *target, ItemDescriptor *descriptor, uint32_t value) {
  uint64_t record[3] = {reinterpret_cast<uintptr_t>(target), reinterpret_cast<uintptr_t>(descriptor), value};
  CfgBroadcastModuleEvent(context, kEventNodeValue, record);
  return static_cast<uint32_t>(record[2]);
}

// For a numeric resolution the value checked is a resolution code of the
// print quality: the user quality's own code when it has that resolution,
// else the first code of that resolution item 152 allows, else the print
// quality itself.
uint32_t ResolutionCandidate(SettingsContext *context, int32_t quality) {
  const auto x = static_cast<uint32_t>(quality);
  const auto both = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmDstResolutionBoth));
  if (CfgGetItemValue(context, item::kdmUseUserMacro) == 1) {
    const ResolutionRow *row = RulFindResolution(both);
    if (row && row->x == x) return both;
  }
  ItemDescriptor *descriptor = CfgFindDescriptor(context, item::kdmDstResolutionBoth);
  for (uint16_t code = RulFindResolutionCodeByX(x); code != 0; code = RulFindNextResolutionCodeByX(x, code)) {
    if (Allowed(RulCheckValueOnNode(descriptor, item::kdmDstResolutionBoth, code, context))) return code;
  }
  return x;
}

// The destination resolution (or, when it is numeric, the resolution code)
// must allow the print quality; a refused one is offered to the modules.
void CheckResolution(SettingsContext *context, uint8_t *target) {
  uint16_t id = item::kdmDstResolutionW;
  auto candidate = static_cast<uint32_t>(dm::GetShort(target, kQualityAt));
  if (RulGetNodeKind(item::kdmDstResolutionW, context) == kKindNumeric) {
    id = item::kdmDstResolutionBoth;
    candidate = ResolutionCandidate(context, dm::GetShort(target, kQualityAt));
  }
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor || Allowed(RulCheckValueOnNode(descriptor, id, candidate, context))) return;
  const uint32_t value = OfferRefused(context, target, descriptor, candidate);
  if (id == item::kdmDstResolutionW) {
    CfgSetPrintQuality(context, static_cast<int32_t>(value));
  } else if (const ResolutionRow *row = RulFindResolution(value)) {
    CfgSetPrintQuality(context, row->x);
  }
}

// A user quality entry of its own resolution: the entry is applied in a
// pushed history only to read its resolution, which the print quality
// then takes.
void FollowUserQuality(SettingsContext *context, uint8_t *target, uint32_t flags) {
  if (CfgGetItemValue(context, item::kdmUseUserMacro) != 1) return;
  if (!(flags & kMergeEnableSettings) || !(flags & kMergePromptWork)) return;
  const auto macro = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmUserPrintMacro));
  if ((macro < kFirstUserQuality || macro > kLastUserQuality) && macro != kOwnUserQuality) return;
  const int32_t remembered = dm::GetShort(target, kQualityAt);
  CfgPushHistory(context);
  CfgApplyQualityEntry(context, static_cast<int>(macro - kFirstUserQuality));
  const int32_t resolution = CfgGetDstResolutionW(context);
  CfgPopHistory(context, 1);
  if (resolution != remembered) CfgSetPrintQuality(context, resolution);
}

}  // namespace

void CfgMergePrintQuality(uint8_t *target, const uint8_t *incoming, SettingsContext *context) {
  if (!target || !incoming || !context || !context->buffer || !context->work) return;
  const uint32_t flags = context->work->merge.flags;
  const int32_t requested = dm::GetShort(incoming, kQualityAt);
  const auto slotDefault = static_cast<int32_t>(CfgGetConstant(context, ConstantSlot::DefaultPrintQuality));
  if (RulIsStandardQualityCode(requested)) {
    // A standard code names no resolution: the node's current one.
    if (RulFindItemNode(item::dmPrintQuality, context))
      CfgResetItemFromNode(context, CfgFindDescriptor(context, item::dmPrintQuality));
    else
      dm::PutShort(target, kQualityAt, slotDefault);
  } else if (RulCheckPrintQuality(static_cast<uint32_t>(requested), context)) {
    dm::PutShort(target, kQualityAt, requested);
  } else if (ItemDescriptor *resolution = CfgFindDescriptor(context, item::kdmDstResolutionW)) {
    CfgSetPrintQuality(context, static_cast<int32_t>(OfferRefused(context, target, resolution, static_cast<uint32_t>(requested))));
  } else {
    dm::PutShort(target, kQualityAt, slotDefault);
  }
  CheckResolution(context, target);
  FollowUserQuality(context, target, flags);
  if (!(flags & kMergeSettingsImport)) {
    if (const uint16_t lowered = RulApplyDevmodeResolution(context, 0)) CfgSetPrintQuality(context, lowered);
  }
  dm::SetFieldBits(target, DM_PRINTQUALITY);
}
