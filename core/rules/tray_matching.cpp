// Which trays hold the job's paper, and with which orientation bit.
#include <iterator>

#include "core/description/item_accessors.hpp"
#include "core/description/paper_lists.hpp"
#include "core/item_ids.hpp"

namespace {

namespace item = melv::item;

// One past the last accessor slot, so it equals no real slot: it marks the cover feeder as having
// no lock and an item with no insertion tray. The cover feeder's lock is not read, since only
// RulGetTrayPaper can find that tray and it reads the paper and orientation slots alone.
constexpr AccessorSlot kNoSlot = kAccessorSlotCount;

// The three accessor slots read for one tray: its paper code, its orientation flag and its lock
// flag.
struct TraySlots {
  AccessorSlot paper;
  AccessorSlot orientation;
  AccessorSlot lock;
};

constexpr TraySlots kManualTray = {kAccTray28PaperManual, kAccTrayOrient27, kAccTrayLock27};
constexpr TraySlots kMultiTray = {kAccTray29PaperMulti, kAccTrayOrient28, kAccTrayLock28};
constexpr TraySlots kLctTray = {kAccTray26Paper11, kAccTrayOrient25_11, kAccTrayLock25_11};
constexpr TraySlots kCoverFeeder = {kAccTray30PaperExt1, kAccTrayOrient29, kNoSlot};

// The fixed trays Auto visits first, in visiting order.
struct FixedTray {
  int16_t code;
  TraySlots slots;
};
// Order matters: Auto takes the first tray here that answers, and these are all tried before any
// optional tray in VisitAutoTrays. These trays are checked only for their lock, not for being
// installed.
constexpr FixedTray kFixedTrays[] = {
    {kTray1, {kAccTray1Paper, kAccTrayOrient0, kAccTrayLock0}},
    {kTray2, {kAccTray2Paper, kAccTrayOrient1, kAccTrayLock1}},
    {kTray3, {kAccTray3Paper, kAccTrayOrient2, kAccTrayLock2}},
    {kTray4, {kAccTray4Paper, kAccTrayOrient3, kAccTrayLock3}},
    {kTrayLct261, {kAccTray26Paper261, kAccTrayOrient25_261, kAccTrayLock25_261}},
    {kTray262, {kAccTray6Paper, kAccTrayOrient5, kAccTrayLock5}},
    {kTray263, {kAccTray7Paper, kAccTrayOrient6, kAccTrayLock6}},
};

// Any non-zero accessor value counts as set.
bool IsSet(SettingsContext *context, AccessorSlot slot) { return RulReadAccessor(context, slot) != 0; }

// The slots of a tray code other than Auto; false for code 4 without the
// manual or multi-purpose tray, and for codes outside the table. The cover
// feeder (286) is known only when `coverFeeder`.
bool FindTray(SettingsContext *context, int16_t tray, bool coverFeeder, TraySlots *slots) {
  // The fixed table is searched first, so a code listed there never reaches the switch below.
  for (const FixedTray &fixed : kFixedTrays) {
    if (fixed.code == tray) {
      *slots = fixed.slots;
      return true;
    }
  }
  switch (tray) {
    case kTrayLct: *slots = kLctTray; return true;
    case kTrayManualOrMulti:
      // With both the manual and the multi-purpose tray installed, code 4 means the manual tray.
      if (IsSet(context, kAccSourceManual)) {
        *slots = kManualTray;
        return true;
      }
      if (IsSet(context, kAccSourceMulti)) {
        *slots = kMultiTray;
        return true;
      }
      return false;
    case kTrayCoverFeeder:
      if (!coverFeeder) return false;
      *slots = kCoverFeeder;
      return true;
    default: return false;
  }
}

// Only the low 16 bits of the stored paper are compared, so a paper above 65535 matches no tray.
bool Holds(SettingsContext *context, const TraySlots &slots, uint32_t paper) {
  return static_cast<uint16_t>(RulReadAccessor(context, slots.paper)) == paper;
}

int32_t OrientationBit(SettingsContext *context, const TraySlots &slots) {
  return IsSet(context, slots.orientation) ? 1 : 0;
}

// 0 when the tray holds another paper, else the feed flag of its orientation bit.
uint16_t FeedFlagsOf(SettingsContext *context, const TraySlots &slots, uint32_t paper) {
  if (!Holds(context, slots, paper)) return 0;
  return OrientationBit(context, slots) == 0 ? kFeedOrient0 : kFeedOrient1;
}

// Calls `visit` for each tray Auto may take, in order, until it returns
// true; true when one did. Locked and uninstalled trays are skipped.
template <typename Visit>
bool VisitAutoTrays(SettingsContext *context, Visit visit) {
  for (const FixedTray &fixed : kFixedTrays) {
    if (!IsSet(context, fixed.slots.lock) && visit(fixed.slots)) return true;
  }
  // The optional trays also need their installed flag; they are visited after every fixed tray,
  // LCT first and manual last.
  const struct {
    AccessorSlot installed;
    const TraySlots &slots;
  } optional[] = {{kAccSourceLct1, kLctTray}, {kAccSourceMulti, kMultiTray}, {kAccSourceManual, kManualTray}};
  for (const auto &tray : optional) {
    if (IsSet(context, tray.installed) && !IsSet(context, tray.slots.lock) && visit(tray.slots)) return true;
  }
  return false;
}

int16_t SourceTray(SettingsContext *context) {
  return static_cast<int16_t>(RulReadAccessor(context, kAccDefaultSource));
}

AccessorSlot InsertionTraySlot(uint16_t trayItem) {
  switch (trayItem) {
    case item::kdmCoverInputTray: return kAccCoverInputTray;
    case item::kdmMPInputTray: return kAccMPInputTray;
    case item::kdmBackCoverInputTray: return kAccBackCoverInputTray;
    case item::wdmChapterTray: return kAccChapterTray;
    case item::kdmReverseCoverInputTray: return kAccReverseCoverInputTray;
    default: return kNoSlot;
  }
}

}  // namespace

void RulGetTrayPaper(SettingsContext *context, int16_t tray, int32_t *paper, int32_t *orientationBit) {
  TraySlots slots;
  if (!context || !FindTray(context, tray, true, &slots)) return;
  *paper = static_cast<uint16_t>(RulReadAccessor(context, slots.paper));
  *orientationBit = OrientationBit(context, slots);
}

int RulTrayHasPaper(SettingsContext *context, int16_t tray, uint32_t paper) {
  if (!context) return 0;
  // For Auto the orientation is ignored: 1 as soon as any unlocked tray it may take holds the
  // paper.
  if (tray == kTrayAuto) {
    return VisitAutoTrays(context, [&](const TraySlots &slots) { return Holds(context, slots, paper); }) ? 1 : 0;
  }
  TraySlots slots;
  return FindTray(context, tray, false, &slots) && Holds(context, slots, paper) ? 1 : 0;
}

int RulTrayHoldsPaper(SettingsContext *context, int16_t tray, uint32_t paper, int32_t orientationBit) {
  if (!context) return 0;
  auto holds = [&](const TraySlots &slots) {
    return Holds(context, slots, paper) && OrientationBit(context, slots) == orientationBit;
  };
  if (tray == kTrayAuto) return VisitAutoTrays(context, holds) ? 1 : 0;
  TraySlots slots;
  return FindTray(context, tray, false, &slots) && holds(slots) ? 1 : 0;
}

// The tray asked about is the code stored in the default source accessor, which may be Auto.
int RulIsSourceTrayFeed(SettingsContext *context, uint32_t paper, int orientationBit) {
  return RulTrayHoldsPaper(context, SourceTray(context), paper, orientationBit);
}

uint16_t RulGetTrayFeedFlags(SettingsContext *context, uint32_t paper) {
  if (!context) return 0;
  const int16_t tray = SourceTray(context);
  if (tray == kTrayAuto) {
    // Unlike the checks above, Auto here ORs the flags of all its trays, so a paper loaded in two
    // trays with different orientations yields both flags.
    uint16_t flags = 0;
    VisitAutoTrays(context, [&](const TraySlots &slots) {
      flags |= FeedFlagsOf(context, slots, paper);
      return false;  // every visited tray counts
    });
    return flags;
  }
  TraySlots slots;
  return FindTray(context, tray, false, &slots) ? FeedFlagsOf(context, slots, paper) : 0;
}

// The insertion tray item's accessor holds a tray code; that tray's paper is looked up with the
// cover feeder allowed, then matched, orientation included, against the source tray.
int RulIsSamePaperAsSource(SettingsContext *context, uint16_t trayItem) {
  const AccessorSlot slot = InsertionTraySlot(trayItem);
  if (!context || slot == kNoSlot) return 0;
  // -1 matches no paper code, so an insertion tray without paper matches
  // nothing.
  int32_t paper = -1;
  int32_t orientationBit = -1;
  RulGetTrayPaper(context, static_cast<int16_t>(RulReadAccessor(context, slot)), &paper, &orientationBit);
  // Negative only when RulGetTrayPaper found no tray and left -1: a stored code 4 with neither the
  // manual nor the multi-purpose tray installed returns 0. A found paper is read as 16 bits and so
  // is never negative.
  if (paper < 0) return 0;
  return RulIsSourceTrayFeed(context, static_cast<uint32_t>(paper), orientationBit);
}
