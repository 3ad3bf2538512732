// The feed decision: staple and punch positions that only one paper feed can
// reach, per finisher model.
#include "core/description/feed_decision.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/description/item_accessors.hpp"
#include "core/description/paper_lists.hpp"
#include "core/paper_decisions.hpp"

namespace {

// How a code decides: a fixed answer, or by the effective landscape flag L
// (portrait-edge: 1 when L is 0, 2 when L is 1; other edge the reverse).
enum Rule : uint8_t { kZero, kOne, kEither, kByL12, kByL21, kByL02, kByL10 };

uint16_t Apply(Rule rule, bool landscape) {
  switch (rule) {
    case kOne: return kFeedPortrait;
    case kEither: return kFeedEither;
    case kByL12: return landscape ? kFeedLandscape : kFeedPortrait;
    case kByL21: return landscape ? kFeedPortrait : kFeedLandscape;
    case kByL02: return landscape ? kFeedLandscape : kFeedNone;
    case kByL10: return landscape ? kFeedNone : kFeedPortrait;
    default: return kFeedNone;
  }
}

enum PunchSets : uint8_t {
  kNoPunchStep,
  kPunchWide,    // {1, 17, 33, 49} / {2, 3, 18, 19, 34, 35, 50, 51}
  kPunchNarrow,  // {1, 17, 33} / {2, 3, 18, 19, 34, 35}
  kPunchFin100,  // the wide sets, and 65 and 66 with rules of their own
};

// Staple columns: 33, 34, 49, 50, 65, 66, 67, 68.
constexpr uint16_t kStapleCodes[] = {33, 34, 49, 50, 65, 66, 67, 68};
constexpr int kStapleColumns = 8;

struct Branch {
  FinisherGroup group;
  FinisherGroup alsoGroup;  // a second group taking the same branch
  PaperList list;
  bool extended;
  PunchSets punch;
  AccessorSlot noPunch[2];  // all clear → the punch step applies
  std::array<Rule, kStapleColumns> staple;
};

constexpr FinisherGroup kNoGroup = kFinisherGroupCount;
constexpr AccessorSlot kNoSlot = kAccessorSlotCount;

// The staple columns shared by the branches with a punch step.
constexpr std::array<Rule, kStapleColumns> Common(Rule staple68) {
  return {kByL12, kByL21, kEither, kEither, kByL12, kByL21, kByL21, staple68};
}

// Searched in order; the first present group decides.
constexpr Branch kBranches[] = {
    {kGroupFin2000, kGroupFin3000, kListFin2000, true, kPunchWide, {kAccFin2000NoPunch, kAccFin3000NoPunch},
     Common(kZero)},
    {kGroupFin1000, kNoGroup, kListFin1000, false, kNoPunchStep, {kNoSlot, kNoSlot},
     {{kByL12, kByL21, kZero, kZero, kZero, kZero, kZero, kZero}}},
    {kGroupFinBF, kNoGroup, kListFinBF, false, kNoPunchStep, {kNoSlot, kNoSlot},
     {{kEither, kEither, kZero, kZero, kByL12, kByL21, kByL21, kOne}}},
    {kGroupType14, kNoGroup, kListType14, false, kNoPunchStep, {kNoSlot, kNoSlot},
     {{kZero, kZero, kByL12, kByL21, kZero, kZero, kZero, kZero}}},
    {kGroupType15, kNoGroup, kListGroup771, false, kNoPunchStep, {kNoSlot, kNoSlot},
     {{kZero, kZero, kEither, kEither, kByL12, kByL21, kByL21, kZero}}},
    {kGroupFinMF, kNoGroup, kListGroup803, true, kPunchWide, {kAccFin1NoPunch, kNoSlot}, Common(kOne)},
    // This branch's no-punch bit is FIN3's, not FIN2's.
    {kGroupFin2, kNoGroup, kListGroup811, true, kPunchNarrow, {kAccFin3NoPunch, kNoSlot}, Common(kOne)},
    {kGroupFin50, kNoGroup, kListGroup759, true, kPunchWide, {kAccFin50Fin2NoPunch, kNoSlot},
     Common(kZero)},
    {kGroupFin100, kNoGroup, kListGroup795, true, kPunchFin100, {kAccFin3NoPunch, kNoSlot},
     Common(kOne)},
    {kGroup775, kNoGroup, kListGroup775, true, kPunchWide, {kAccFin4NoPunch_775, kNoSlot}, Common(kOne)},
    {kGroup730, kNoGroup, kListGroup730, true, kPunchWide, {kAccFin4NoPunch_730, kNoSlot}, Common(kOne)},
};

bool In(uint16_t code, std::initializer_list<uint16_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The punch code's rule; kZero with `decided` false when the code goes on to
// the staple step.
bool PunchRule(PunchSets sets, uint16_t code, Rule *rule) {
  if (sets == kPunchFin100 && (code == 65 || code == 66)) {
    *rule = code == 65 ? kByL02 : kByL10;
    return true;
  }
  const bool wide = sets != kPunchNarrow;
  if (In(code, {1, 17, 33}) || (wide && code == 49)) {
    *rule = kByL12;
    return true;
  }
  if (In(code, {2, 3, 18, 19, 34, 35}) || (wide && (code == 50 || code == 51))) {
    *rule = kByL21;
    return true;
  }
  return false;
}

const Branch *FindBranch(SettingsContext *context) {
  for (const Branch &branch : kBranches) {
    if (RulIsFinisherGroupPresent(context, branch.group) ||
        (branch.alsoGroup != kNoGroup && RulIsFinisherGroupPresent(context, branch.alsoGroup))) {
      return &branch;
    }
  }
  return nullptr;
}

}  // namespace

uint16_t RulGetFeedDecision(SettingsContext *context) {
  if (!context) return kFeedNone;
  const Branch *branch = FindBranch(context);
  if (!branch) return kFeedNone;
  const uint32_t paper = static_cast<uint16_t>(CfgGetEffectiveOutPaperSize(context));
  if (!RulIsPaperInList(context, branch->list, paper, branch->extended ? 1 : 0)) return kFeedNone;
  const bool landscape = RulIsEffectiveLandscape(context) != 0;

  if (branch->punch != kNoPunchStep && RulReadAccessor(context, kAccFuncSelectPunch) != 0) {
    bool noPunch = false;
    for (AccessorSlot bit : branch->noPunch) {
      if (bit != kNoSlot && RulReadAccessor(context, bit) != 0) noPunch = true;
    }
    Rule rule;
    if (!noPunch && PunchRule(branch->punch, static_cast<uint8_t>(RulReadAccessor(context, kAccPunchType)), &rule)) {
      return Apply(rule, landscape);
    }
  }

  if (RulReadAccessor(context, kAccFuncSelectStaple) == 0) return kFeedEither;
  const auto staple = static_cast<uint16_t>(RulReadAccessor(context, kAccStapleType));
  for (int column = 0; column < kStapleColumns; ++column) {
    if (kStapleCodes[column] == staple) return Apply(branch->staple[column], landscape);
  }
  return kFeedNone;
}
