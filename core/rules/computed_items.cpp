// The computed-item dispatcher: one rule per id, derived afresh on every
// request from the current settings.
#include "core/description/computed_items.hpp"

#include "core/description/feed_decision.hpp"
#include "core/description/fold_media.hpp"
#include "core/description/item_accessors.hpp"
#include "core/description/paper_lists.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/setting_predicates.hpp"

namespace {

namespace item = melv::item;

// The accessor each finishing option bit is read through.
constexpr AccessorSlot kOptionSlots[kFinisherOptionCount - 1] = {
    kAccFin1Dom730, kAccFin4NA2_730, kAccFin4EU_730, kAccFin4NE_730, kAccFin4NoPunch_730,
    kAccFin50, kAccFin2NA, kAccFin2EU, kAccFin2NE, kAccFin2NoPunch,
    kAccFinBF, kAccType15, kAccFin2Dom, kAccFin3Dom, kAccFin4Dom,
    kAccFin100, kAccFin3NA, kAccFin3EU, kAccFin3NE, kAccFin3NoPunch,
    kAccFinMF, kAccFin1NA, kAccFin1EU, kAccFin1NE, kAccFin1NoPunch,
};

// Tray codes of the same-size items (0: no rule). Items 829-833 have no
// name in the model: they go by number.
int16_t SameSizeTray(uint16_t id) {
  // A nonzero code lets RulComputeItemValue ask whether that tray holds the effective output
  // paper; 829 shares the code of MVX_SameSizeTray4.
  switch (id) {
    case item::MVX_SameSizeAuto: return 7;
    case item::MVX_SameSizeTray1: return 1;
    case item::MVX_SameSizeTray2: return 3;
    case item::MVX_SameSizeTray3: return 2;
    case item::MVX_SameSizeTray4: case 829: return 256;
    case item::MVX_SameSizeLCT: return 11;
    case item::MVX_SameSizeMulti: return 4;
    case 830: return 261;
    case 832: return 262;
    case 833: return 263;
    default: return 0;
  }
}

// Insertion-tray items of MVX_SamePaperCoverSrcTray to
// MVX_SamePaperReverseCoverSrcTray.
constexpr uint16_t kSamePaperTrayItems[] = {item::kdmCoverInputTray, item::kdmMPInputTray,
                                            item::kdmBackCoverInputTray, item::wdmChapterTray,
                                            item::kdmReverseCoverInputTray};

// MVX_IllegalProtectDefMode and MVX_TonerSaveDefMode: the default is locked
// with the function on.
uint32_t LockedDefaultOn(SettingsContext *context, uint16_t function) {
  // Both must hold: the context's defaults are locked and the function item's default value is
  // nonzero; otherwise the result is 0.
  return CfgIsDefaultLocked(context) && CfgGetDefaultItemValue(context, function) != 0 ? 1 : 0;
}

// The finishing-position items, by their runs of the catalogue (several
// have no name in the model).
bool IsFinishingItem(uint16_t id) {
  // Ids in these runs are answered by RulEvalFinishingItem from the gathered finishing inputs,
  // before any other rule is tried.
  return (id >= 730 && id <= 736) || (id >= 759 && id <= 765) || (id >= 771 && id <= 781) ||
         (id >= 787 && id <= 792) || (id >= 795 && id <= 801) || (id >= 803 && id <= 809) ||
         (id >= 811 && id <= 817) || (id >= 872 && id <= 882);
}

}  // namespace

FinishingInputs RulGatherFinishingInputs(SettingsContext *context) {
  // Value-initialised, so options starts with no bits set and any field not filled below is zero.
  FinishingInputs in{};
  in.paper = static_cast<uint16_t>(CfgGetEffectiveOutPaperSize(context));
  in.landscape = RulIsEffectiveLandscape(context) != 0;
  in.feedFlags = RulGetTrayFeedFlags(context, in.paper);
  // Source-tray feed is asked separately for source 0 and source 1, with the same paper.
  in.sourceFeed[0] = RulIsSourceTrayFeed(context, in.paper, 0) != 0;
  in.sourceFeed[1] = RulIsSourceTrayFeed(context, in.paper, 1) != 0;
  in.stapleCode = static_cast<uint16_t>(RulReadAccessor(context, kAccStapleType));
  // Only the low byte of the punch type is kept.
  in.punchCode = static_cast<uint16_t>(RulReadAccessor(context, kAccPunchType) & 0xffu);
  // Bit n of options is set when the accessor kOptionSlots[n] reads nonzero, so bit 0 follows
  // kAccFin1Dom730.
  for (int option = 0; option < kFinisherOptionCount - 1; ++option) {
    if (RulReadAccessor(context, kOptionSlots[option]) != 0) in.options |= 1u << option;
  }
  // The punch unit has its own bit, taken from the installed-option item rather than from an
  // accessor.
  if (CfgGetItemValue(context, item::kdmOutputOptionTypePunch) != 0) in.options |= 1u << kOptPunchUnit;
  // Both list flags are filled for the same effective output paper.
  RulGetPaperLists(context, in.paper, &in.inList, &in.inExtendedList);
  return in;
}

uint32_t RulComputeItemValue(SettingsContext *context, uint16_t id) {
  // A null context yields 0 for every id.
  if (!context) return 0;
  if (IsFinishingItem(id)) return RulEvalFinishingItem(RulPassFinishingInputs(context), id);
  // A tray code of 0 means there is no same-size rule, so the condition falls through to the later
  // checks.
  if (int16_t tray = SameSizeTray(id)) {
    return RulTrayHasPaper(context, tray, CfgGetEffectiveOutPaperSize(context)) ? 1 : 0;
  }
  // The five ids are taken as consecutive and map in order onto kSamePaperTrayItems, so the first
  // id picks the cover input tray.
  if (id >= item::MVX_SamePaperCoverSrcTray && id <= item::MVX_SamePaperReverseCoverSrcTray)
    return RulIsSamePaperAsSource(context, kSamePaperTrayItems[id - item::MVX_SamePaperCoverSrcTray]) ? 1 : 0;
  if (id >= item::MVX_CustomMedia1QuotCheck && id <= item::MVX_CustomMedia16QuotCheck) {
    // The check ids and quotient items run in parallel, so the third check item reads
    // wdmCustomMedia1Quot + 2.
    const auto quot = static_cast<uint16_t>(item::wdmCustomMedia1Quot + (id - item::MVX_CustomMedia1QuotCheck));
    return RulIsCustomMediaInKindList(context, quot, 0) ? 1 : 0;
  }
  switch (id) {
    case item::MVX_PrintPaperOrient: return RulIsEffectiveLandscape(context) ? 1 : 0;
    case item::MVX_ForceFeedPort: return RulComputeItem827(context);
    case item::MVX_ForceFeedLand: return RulComputeItem828(context);
    // The item is 1 when the resolution-over hook returns 0 for mode 1.
    case item::MVX_ResolutionOverCheck: return CfgGetHooks().checkResolutionOver(context, 1) == 0 ? 1 : 0;
    case 841: return CfgCheckOutputA4Fit(context) ? 1 : 0;  // no name in the model
    case item::MVX_FoldPaperTypeOneselfandNotDouble:
    case item::MVX_FoldPaperTypeOneselfandDouble:
    case item::MVX_FoldPaperTypeNotOneselfandDouble: {
      // Fold kinds 1-3 in the order of the three items.
      const uint32_t kind = id - item::MVX_FoldPaperTypeOneselfandNotDouble + 1u;
      return RulGetFoldKind(context, CfgGetEffectiveOutPaperSize(context)) == kind ? 1 : 0;
    }
    case item::MVX_FoldRightLeft: return RulIsFoldDirectionHeld(context, 1) ? 1 : 0;
    case item::MVX_FoldBottom: return RulIsFoldDirectionHeld(context, 0) ? 1 : 0;
    case item::MVX_IllegalProtectDefMode: return LockedDefaultOn(context, item::kdmFuncSelectCopyProtect);
    case item::MVX_TonerSaveDefMode: return LockedDefaultOn(context, item::kdmFuncSelectTonerSave);
    case item::MVX_CustomMediaNotDuplex: return RulIsCustomMediaOfKind(context, 0) ? 1 : 0;
    case item::MVX_CustomMediaNotTray: return RulIsCustomMediaOfKind(context, 1) ? 1 : 0;
    case item::MVX_CustomMediaNotCover: return RulIsCustomMediaOfKind(context, 5) ? 1 : 0;
    default: return 0;
  }
}

// Both items read the same feed decision: 827 is 1 only for decision 1 and 828 only for decision
// 2, so at most one of them is 1.
uint32_t RulComputeItem827(SettingsContext *context) { return RulGetFeedDecision(context) == 1 ? 1 : 0; }
uint32_t RulComputeItem828(SettingsContext *context) { return RulGetFeedDecision(context) == 2 ? 1 : 0; }
