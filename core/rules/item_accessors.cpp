// Cached item accessors and the finisher-group predicates.
#include "core/description/item_accessors.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"

namespace {

namespace item = melv::item;

// Item of each accessor, in slot order.
constexpr uint16_t kAccessorItems[kAccessorSlotCount] = {
    item::dmOrientation, item::dmDefaultSource, item::kdmCoverInputTray, item::kdmMPInputTray,
    item::kdmBackCoverInputTray, item::wdmChapterTray, item::kdmReverseCoverInputTray,
    item::kdmFuncSelectStaple, item::kdmStapleType, item::kdmFuncSelectPunch, item::kdmPunchType,
    item::kdmFuncSelectNup, item::kdmNUPType, item::kdmFuncSelectDuplex, item::kdmDuplexType,
    item::kdmTray1Paper, item::kdmTray2Paper, item::kdmTray3Paper, item::kdmTray4Paper,
    item::kdmTray26PaperLCT1, item::kdmTray26PaperLCT1, item::kdmTray6Paper, item::kdmTray7Paper,
    item::kdmTray28PaperManual, item::kdmTray29PaperMulti, item::kdmTray30PaperExt1,
    item::kdmTrayOrient0, item::kdmTrayOrient1, item::kdmTrayOrient2, item::kdmTrayOrient3,
    item::kdmTrayOrient25, item::kdmTrayOrient25, item::kdmTrayOrient5, item::kdmTrayOrient6,
    item::kdmTrayOrient27, item::kdmTrayOrient28, item::kdmTrayOrient29,
    item::kdmTrayLock0, item::kdmTrayLock1, item::kdmTrayLock2, item::kdmTrayLock3,
    item::kdmTrayLock25, item::kdmTrayLock25, item::kdmTrayLock5, item::kdmTrayLock6,
    item::kdmTrayLock27, item::kdmTrayLock28,
    item::kdmSourceOptionTypeManual, item::kdmSourceOptionTypeMulti, item::kdmSourceOptionTypeLCT1,
    item::kdmOutputOptionTypeFin2000, item::kdmOutputOptionTypeFin2000NA, item::kdmOutputOptionTypeFin2000EU,
    item::kdmOutputOptionTypeFin2000NE, item::kdmOutputOptionTypeFin2000NoPunch,
    item::kdmOutputOptionTypeFin3000, item::kdmOutputOption2TypeFin3000NA2, item::kdmOutputOption2TypeFin3000EU2,
    item::kdmOutputOption2TypeFin3000NA3, item::kdmOutputOption2TypeFin3000NoPunch,
    item::kdmOutputOptionTypeFin1000, item::kdmOutputOptionTypeFinBF, item::kdmOutputOptionType14,
    item::kdmOutputOptionType15,
    item::kdmOutputOption2TypeFinMF, item::kdmOutputOption2TypeFIN1NA, item::kdmOutputOption2TypeFIN1EU,
    item::kdmOutputOption2TypeFIN1NE, item::kdmOutputOption2TypeFIN1NoPunch,
    item::kdmOutputOption2TypeFIN2NA, item::kdmOutputOption2TypeFIN2EU, item::kdmOutputOption2TypeFIN2NE,
    item::kdmOutputOption2TypeFIN2NoPunch,
    item::kdmOutputOption2TypeFIN2NA, item::kdmOutputOption2TypeFIN2EU, item::kdmOutputOption2TypeFIN2NE,
    item::kdmOutputOption2TypeFIN2NoPunch,
    item::kdmOutputOption2TypeFin50, item::kdmOutputOption2TypeFin100,
    item::kdmOutputOption2TypeFIN3NA, item::kdmOutputOption2TypeFIN3EU, item::kdmOutputOption2TypeFIN3NE,
    item::kdmOutputOption2TypeFIN3NoPunch,
    item::kdmOutputOption2TypeFin1Dom, item::kdmOutputOption2TypeFin1Dom,
    item::kdmOutputOption2TypeFIN4NA2, item::kdmOutputOption2TypeFIN4EU, item::kdmOutputOption2TypeFIN4NE,
    item::kdmOutputOption2TypeFIN4NoPunch,
    item::kdmOutputOption2TypeFIN4NA2, item::kdmOutputOption2TypeFIN4EU, item::kdmOutputOption2TypeFIN4NE,
    item::kdmOutputOption2TypeFIN4NoPunch,
    item::kdmOutputOption2TypeFIN4NA2, item::kdmOutputOption2TypeFIN4EU, item::kdmOutputOption2TypeFIN4NE,
    item::kdmOutputOption2TypeFIN4NoPunch,
    item::kdmOutputOption2TypeFin2Dom, item::kdmOutputOption2TypeFin3Dom, item::kdmOutputOption2TypeFin4Dom,
};

// These three slots are always read by id and never stored in the work cache.
constexpr bool IsUncached(AccessorSlot slot) {
  return slot == kAccBackCoverInputTray || slot == kAccChapterTray || slot == kAccReverseCoverInputTray;
}

// Option bits of each group, in the order they are tested; unused entries
// are kAccessorSlotCount.
constexpr AccessorSlot kNone = kAccessorSlotCount;
// A group is present when any slot in its row reads nonzero. The scan stops at the first kNone.
constexpr AccessorSlot kGroupBits[kFinisherGroupCount][6] = {
    {kAccFin2000, kAccFin2000NA, kAccFin2000EU, kAccFin2000NE, kAccFin2000NoPunch, kNone},
    {kAccFin3000, kAccFin3000NA2, kAccFin3000EU2, kAccFin3000NA3, kAccFin3000NoPunch, kNone},
    {kAccFin1000, kNone, kNone, kNone, kNone, kNone},
    {kAccFinBF, kNone, kNone, kNone, kNone, kNone},
    {kAccType14, kNone, kNone, kNone, kNone, kNone},
    {kAccType15, kNone, kNone, kNone, kNone, kNone},
    {kAccFinMF, kAccFin1NA, kAccFin1EU, kAccFin1NE, kAccFin1NoPunch, kNone},
    {kAccFin2NA, kAccFin2EU, kAccFin2NE, kAccFin2NoPunch, kNone, kNone},
    {kAccFin50, kAccFin50Fin2NA, kAccFin50Fin2EU, kAccFin50Fin2NE, kAccFin50Fin2NoPunch, kNone},
    {kAccFin100, kAccFin3NA, kAccFin3EU, kAccFin3NE, kAccFin3NoPunch, kNone},
    {kAccFin1Dom775, kAccFin4NA2_775, kAccFin4EU_775, kAccFin4NE_775, kAccFin4NoPunch_775, kAccFin2Dom},
    {kAccFin1Dom730, kAccFin4NA2_730, kAccFin4EU_730, kAccFin4NE_730, kAccFin4NoPunch_730, kNone},
    {kAccFin3Dom, kNone, kNone, kNone, kNone, kNone},
    {kAccFin4Dom, kAccFin4NA2_Dom, kAccFin4EU_Dom, kAccFin4NE_Dom, kAccFin4NoPunch_Dom, kNone},
};

}  // namespace

// An out-of-range slot maps to item 0.
uint16_t RulGetAccessorItem(AccessorSlot slot) { return slot < kAccessorSlotCount ? kAccessorItems[slot] : 0; }

// An out-of-range slot or a null context reads as 0.
uint64_t RulReadAccessor(SettingsContext *context, AccessorSlot slot) {
  if (slot >= kAccessorSlotCount || !context) return 0;
  // Without work state there is nowhere to cache, so the item is read by id.
  if (IsUncached(slot) || !context->work) return CfgGetItemValue(context, kAccessorItems[slot]);
  // A reference to the cache entry, so the lookup below can fill it in place.
  ItemDescriptor *&cached = context->work->accessors.slots[slot];
  // A cached descriptor is read directly, skipping the lookup by id.
  if (cached) return CfgReadItemValue(context, cached);
  // Passes the cache entry's address to the lookup. Once it holds a descriptor, later reads take
  // the branch above.
  return CfgGetItemValue(context, kAccessorItems[slot], &cached);
}

int RulIsFinisherGroupPresent(SettingsContext *context, FinisherGroup group) {
  // An out-of-range group reads as not present.
  if (group >= kFinisherGroupCount) return 0;
  for (AccessorSlot bit : kGroupBits[group]) {
    if (bit == kNone) break;
    if (RulReadAccessor(context, bit) != 0) return 1;
  }
  // Every slot in the row read 0.
  return 0;
}
