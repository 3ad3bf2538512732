// Finishing status records beside the colour codes: manual-tray orientation
// (58), load sharing (61), index rotation (62), back and reverse covers
// (64, 65), cover media (66), corner (68), crop marks (70), creep margins
// (71), folding (79) and toner save (264).
#include <initializer_list>

#include "core/description/availability.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// Result of RulCheckValueOnNode that SetCover treats as a conflict for a back cover in mode 3,
// refusing it with kErrCombination.
constexpr uint32_t kMarkedVerdict = 5;
// The only kdmMediaType value on which StSetIndexRotation accepts a setting.
constexpr uint32_t kIndexMedia = 272;
// Folding type that means folding is off: StSetFolding reads it as a request to clear the switch,
// and StGetFolding reports it whenever the folding switch is off.
constexpr uint32_t kFoldingOff = 255;

// Every getter below returns this size, even when the record is null, so a caller can pass null to
// learn the buffer size for the code and version.
int32_t Size(StatusCode code, uint32_t version) { return static_cast<int32_t>(ApiStatusRecordSize(code, version)); }
// Sets the session's last error before refusing, so callers can tell this refusal from the plain
// kRefused returns, which set no error.
int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}

}  // namespace

// --- Manual-tray orientation --------------------------------------------------

MELV_STATUS_SET(StSetManualTrayOrientation) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ManualTrayRecord *>(record);
  const uint32_t on = r->enabled, orientation = r->orientation;
  // Turning the feature off clears only the switch item; the orientation item keeps its old value
  // and is not checked.
  if (on == 0) {
    ApiPut(session, kdmExtOutput2OrientationManualTray, 0);
    return kTaken;
  }
  // Both values are checked before either is written, so a refusal leaves the session unchanged.
  if (!ApiAllowed(session, kdmExtOutput2OrientationManualTray, on) ||
      !ApiAllowed(session, kdmOrientationManualTray, orientation))
    return kRefused;
  ApiPut(session, kdmExtOutput2OrientationManualTray, on);
  ApiPut(session, kdmOrientationManualTray, orientation);
  return kTaken;
}

MELV_STATUS_SET(StVerifyManualTrayOrientation) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ManualTrayRecord *>(record);
  const uint32_t on = r->enabled;
  // The orientation counts only when the record asks for the feature on; an off record matches
  // whatever orientation is stored.
  return ApiItem(session, kdmExtOutput2OrientationManualTray) == on &&
                 (on == 0 || ApiItem(session, kdmOrientationManualTray) == r->orientation)
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetManualTrayOrientation) {
  auto *r = static_cast<ManualTrayRecord *>(record);
  // A null record skips the reads and only returns the size.
  if (record) {
    r->enabled = ApiItem(session, kdmExtOutput2OrientationManualTray);
    r->orientation = ApiItem(session, kdmOrientationManualTray);
  }
  return Size(code, version);
}

// --- Load sharing -------------------------------------------------------------------

MELV_STATUS_SET(StSetLoadShare) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  const uint32_t value = r->value;
  // kLoadShareTable maps record values to item types; only entries the device offers are
  // considered, and the first offered entry with a matching value decides.
  for (int i = 0; i < kLoadShareEntries; ++i) {
    if (!ApiIsLoadShareOffered(i) || kLoadShareTable[i].value != value) continue;
    // The previous type is kept so the paper-fit check can be undone.
    const uint32_t before = ApiItem(session, kdmLoadShare);
    ApiPut(session, kdmLoadShare, kLoadShareTable[i].type);
    // A nonzero paper-fit answer means the new type clashes with the paper settings, so the old
    // type is restored and the refusal carries kErrCombination.
    if (ApiPaperFitsComputedItem(session->context) != 0) {
      ApiPut(session, kdmLoadShare, before);
      return Refuse(session, kErrCombination);
    }
    return kTaken;
  }
  // No offered entry carries this value, so nothing is written and no last error is set.
  return kRefused;
}

MELV_STATUS_SET(StVerifyLoadShare) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  const uint32_t value = r->value, now = ApiItem(session, kdmLoadShare);
  // Refuses only when an offered entry with the value names a type other than the stored one; a
  // value with no offered entry passes.
  for (int i = 0; i < kLoadShareEntries; ++i)
    if (ApiIsLoadShareOffered(i) && kLoadShareTable[i].value == value && kLoadShareTable[i].type != now)
      return kRefused;
  return kTaken;
}

MELV_STATUS_GET(StGetLoadShare) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) {
    const uint32_t now = ApiItem(session, kdmLoadShare);
    // The last offered entry whose type matches wins; if none matches, the caller's value is left
    // in the record.
    for (int i = 0; i < kLoadShareEntries; ++i)
      if (ApiIsLoadShareOffered(i) && kLoadShareTable[i].type == now) r->value = kLoadShareTable[i].value;
  }
  return Size(code, version);
}

// --- Index rotation -------------------------------------------------------------------

MELV_STATUS_SET(StSetIndexRotation) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  const uint32_t value = r->value;
  // Valid values are 0, 1 and 2; the media check follows, so media other than kIndexMedia is
  // refused with kErrCombination even for value 0.
  if (value > 2) return kRefused;
  if (ApiItem(session, kdmMediaType) != kIndexMedia) return Refuse(session, kErrCombination);
  // Value 0 clears both switches, 1 turns on rotation only, 2 turns on rotation and shift print;
  // PairMode reads the pair back the same way.
  ApiPut(session, kdmExtOutputIndexRotation, value >= 1 ? 1 : 0);
  ApiPut(session, kdmExtOutputShiftPrint, value == 2 ? 1 : 0);
  return kTaken;
}

namespace {
// Two switches read as one mode: 0 both off, 1 the first, 2 both.
uint32_t PairMode(ApiSession *session, uint16_t first, uint16_t second) {
  // The second switch is read only when the first is on, so shift print on with rotation off still
  // reads as 0.
  if (!ApiItem(session, first)) return 0;
  return ApiItem(session, second) ? 2 : 1;
}
}  // namespace

MELV_STATUS_SET(StVerifyIndexRotation) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  // The second clause refuses shift print on with rotation off, which PairMode alone would accept
  // as mode 0.
  return PairMode(session, kdmExtOutputIndexRotation, kdmExtOutputShiftPrint) == r->value &&
                 (ApiItem(session, kdmExtOutputIndexRotation) || !ApiItem(session, kdmExtOutputShiftPrint))
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetIndexRotation) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) r->value = PairMode(session, kdmExtOutputIndexRotation, kdmExtOutputShiftPrint);
  return Size(code, version);
}

// --- Back and reverse covers --------------------------------------------------------------

namespace {

// One cover record's layout: the items for its switch, type and tray, its highest accepted mode,
// the type written for each mode, and whether mode 3 needs duplex and a rule check.
struct CoverKind {
  uint16_t switchItem, type, tray;
  uint32_t modes;                // highest mode
  // Indexed by record mode; entry 0 is never used because mode 0 only clears the switch.
  uint32_t typeOfMode[4];        // by mode
  bool duplexRule;               // mode 3 needs duplex and a free type
};
// Back cover: modes 1 to 3, writing types 0, 2 and 3, with the duplex rule on mode 3.
constexpr CoverKind kBack{kdmFuncSelectBack, kdmBackCoverType, kdmBackCoverInputTray, 3, {0, 0, 2, 3}, true};
// Reverse cover: modes 1 and 2, writing types 1 and 2; the fourth entry lies past the highest mode
// and is never read.
constexpr CoverKind kReverse{kdmFuncSelectReverseCover, kdmReverseCoverType, kdmReverseCoverInputTray, 2,
                             {0, 1, 2, 0}, false};

int32_t SetCover(ApiSession *session, const CoverKind &kind, void *record) {
  auto *r = static_cast<BackCoverRecord *>(record);
  SettingsContext *context = session->context;
  const uint32_t coverMode = r->mode, tray = r->tray, outside = r->outside;
  // Mode 0 clears only the switch; type, tray and the outside item keep their values.
  if (coverMode == 0) {
    ApiPut(session, kind.switchItem, 0);
    return kTaken;
  }
  // Modes above the kind's highest are refused with no last error set.
  if (coverMode > kind.modes) return kRefused;
  // Back-cover mode 3 needs duplex already on; otherwise the refusal carries kErrCombination.
  if (kind.duplexRule && coverMode == 3 && !ApiItem(session, kdmFuncSelectDuplex))
    return Refuse(session, kErrCombination);
  // The tray is checked before the snapshot, so this refusal has nothing to undo.
  if (!ApiAllowed(session, kind.tray, tray)) return kRefused;
  const uint32_t type = kind.typeOfMode[coverMode];
  // The snapshot lets the trial writes below be tested and then undone; if it cannot be taken,
  // nothing has been written yet and the refusal carries kErrResource.
  uint8_t *copy = ApiSnapshotSettings(context);
  if (!copy) return Refuse(session, kErrResource);
  // Trial writes, so that the rule check and the outside check see the new switch and tray.
  ApiPut(session, kind.switchItem, 1);
  ApiPut(session, kind.tray, tray);
  int32_t result = kTaken;
  // Whether the outside item is offered is read in the trial state and reused after the restore.
  const bool outsideOffered = ApiOfferedAndFree(session, kdmExtOutput2ReverseCoverOutside);
  // Only back-cover mode 3 asks the rule check about the new type; the marked verdict refuses with
  // kErrCombination before the type is written.
  if (kind.duplexRule && coverMode == 3 && RulCheckValueOnNode(nullptr, kind.type, type, context) == kMarkedVerdict) {
    ApiSetLastError(session, kErrCombination);
    result = kRefused;
  } else {
    ApiPut(session, kind.type, type);
    // The outside value is checked after the trial type is in place, and only when the item is
    // offered.
    if (outsideOffered && !ApiAllowed(session, kdmExtOutput2ReverseCoverOutside, outside)) result = kRefused;
  }
  // The snapshot is restored on every path past this point, so a refusal leaves no trial writes
  // behind.
  ApiRestoreSettings(context, copy, 1);
  if (result != kTaken) return result;
  // On success the same values are written again into the restored settings, in the order switch,
  // type, tray, outside.
  ApiPut(session, kind.switchItem, 1);
  ApiPut(session, kind.type, type);
  ApiPut(session, kind.tray, tray);
  if (outsideOffered) ApiPut(session, kdmExtOutput2ReverseCoverOutside, outside);
  return kTaken;
}

int32_t VerifyCover(ApiSession *session, const CoverKind &kind, const void *record) {
  auto *r = static_cast<const BackCoverRecord *>(record);
  const uint32_t coverMode = r->mode;
  // An off record matches only while the switch is off.
  if (coverMode == 0) return ApiItem(session, kind.switchItem) ? kRefused : kTaken;
  // For a nonzero mode, the stored type must equal the mode's mapped type and the tray must match;
  // the switch item itself is not compared.
  if (coverMode > kind.modes || ApiItem(session, kind.type) != kind.typeOfMode[coverMode] ||
      ApiItem(session, kind.tray) != r->tray)
    return kRefused;
  // The outside value is compared only when its item is offered.
  return !ApiOfferedAndFree(session, kdmExtOutput2ReverseCoverOutside) ||
                 ApiItem(session, kdmExtOutput2ReverseCoverOutside) == r->outside
             ? kTaken
             : kRefused;
}

void GetCover(ApiSession *session, const CoverKind &kind, void *record) {
  auto *r = static_cast<BackCoverRecord *>(record);
  if (!ApiItem(session, kind.switchItem)) {
    r->mode = 0;
  } else {
    const uint32_t type = ApiItem(session, kind.type);
    // The mode is found from the stored type, taking the first mode from 1 upward that maps to it;
    // for the back cover a stored type 0 reads as mode 1.
    for (uint32_t m = 1; m <= kind.modes; ++m)
      if (kind.typeOfMode[m] == type) {
        r->mode = m;  // another type leaves the caller's mode
        break;
      }
  }
  // Tray and outside are read whether or not the switch is on.
  r->tray = ApiItem(session, kind.tray);
  r->outside = ApiItem(session, kdmExtOutput2ReverseCoverOutside);
}

}  // namespace

// The six handlers below only bind the back or reverse cover kind to the shared routines.
MELV_STATUS_SET(StSetBackCover) {
  (void)code, (void)changed, (void)mode;
  return SetCover(session, kBack, record);
}
MELV_STATUS_SET(StVerifyBackCover) {
  (void)code, (void)changed, (void)mode;
  return VerifyCover(session, kBack, record);
}
MELV_STATUS_GET(StGetBackCover) {
  if (record) GetCover(session, kBack, record);
  return Size(code, version);
}
MELV_STATUS_SET(StSetReverseCover) {
  (void)code, (void)changed, (void)mode;
  return SetCover(session, kReverse, record);
}
MELV_STATUS_SET(StVerifyReverseCover) {
  (void)code, (void)changed, (void)mode;
  return VerifyCover(session, kReverse, record);
}
MELV_STATUS_GET(StGetReverseCover) {
  if (record) GetCover(session, kReverse, record);
  return Size(code, version);
}

// --- Cover media ------------------------------------------------------------------------------

MELV_STATUS_SET(StSetCoverMedia) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  const uint32_t value = r->value;
  // Only the first item's permission is checked; the value is then copied into all five media
  // items.
  if (!ApiAllowed(session, kdmCoverMediaType, value)) return kRefused;
  for (uint16_t id : {kdmCoverMediaType, kdmBackCoverMediaType, kdmMPInputMediaType, kdmChapterMediaType,
                      kdmReverseCoverMediaType})
    ApiPut(session, id, value);
  return kTaken;
}

MELV_STATUS_GET(StGetCoverMedia) {
  auto *r = static_cast<ValueRecord *>(record);
  // Reads from the multipurpose input item, one of the five the setter writes.
  if (record) r->value = ApiItem(session, kdmMPInputMediaType);
  return Size(code, version);
}

// --- Corner, crop marks, creep margins ---------------------------------------------------------

MELV_STATUS_SET(StSetCorner) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  // Corner, crop marks and creep margins all ask ApiMarginShiftRefuses first, so a refusal there
  // stops before any record field is used.
  if (ApiMarginShiftRefuses(session, true)) return kRefused;
  const uint32_t on = r->on, position = r->value;
  // Off clears only the corner switch; the margin switch and position remain.
  if (!on) {
    ApiPut(session, kdmFunc2SelectEdgeCorner, 0);
    return kTaken;
  }
  if (!ApiAllowed(session, kdmCornerPosi, position)) return kRefused;
  // Turning the corner on also turns on the margin function switch.
  ApiPut(session, kdmFuncSelectMargin, 1);
  ApiPut(session, kdmFunc2SelectEdgeCorner, on);
  ApiPut(session, kdmCornerPosi, position);
  return kTaken;
}

MELV_STATUS_SET(StVerifyCorner) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  // A record with the corner off matches any stored state.
  if (r->on == 0) return kTaken;
  return ApiItem(session, kdmFunc2SelectEdgeCorner) && ApiItem(session, kdmCornerPosi) == r->value
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetCorner) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) {
    r->value = ApiItem(session, kdmCornerPosi);
    r->on = ApiItem(session, kdmFunc2SelectEdgeCorner);
  }
  return Size(code, version);
}

MELV_STATUS_SET(StSetCrops) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<CropsRecord *>(record);
  if (ApiMarginShiftRefuses(session, true)) return kRefused;
  const uint32_t crops = r->crops, first = r->first;
  // The first-page value is checked and written only when crops is 1; other crops values leave it
  // untouched.
  if (!ApiAllowed(session, kdmFuncSelectCrops, crops) ||
      (crops == 1 && !ApiAllowed(session, kdmFuncSelectCropsFirst, first)))
    return kRefused;
  ApiPut(session, kdmFuncSelectCrops, crops);
  if (crops == 1) ApiPut(session, kdmFuncSelectCropsFirst, first);
  // Setting crops always turns on the margin function switch, even when crops is 0.
  ApiPut(session, kdmFuncSelectMargin, 1);
  return kTaken;
}

MELV_STATUS_SET(StVerifyCrops) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<CropsRecord *>(record);
  const uint32_t crops = r->crops;
  return ApiItem(session, kdmFuncSelectCrops) == crops &&
                 (crops != 1 || ApiItem(session, kdmFuncSelectCropsFirst) == r->first)
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetCrops) {
  auto *r = static_cast<CropsRecord *>(record);
  if (record) {
    r->crops = ApiItem(session, kdmFuncSelectCrops);
    r->first = ApiItem(session, kdmFuncSelectCropsFirst);
  }
  return Size(code, version);
}

MELV_STATUS_SET(StSetCreep) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<CreepRecord *>(record);
  if (ApiMarginShiftRefuses(session, true)) return kRefused;
  // Record margins are converted to dots before the checks and writes; the verify and get handlers
  // convert back with ApiUnits, so comparisons stay in record units.
  const uint32_t inside = ApiDots(session, kdmCreepMarginInside, r->inside);
  const uint32_t outside = ApiDots(session, kdmCreepMarginOutside, r->outside);
  if (!ApiAllowed(session, kdmCreepMarginInside, inside) || !ApiAllowed(session, kdmCreepMarginOutside, outside))
    return kRefused;
  ApiPut(session, kdmCreepMarginInside, inside);
  ApiPut(session, kdmCreepMarginOutside, outside);
  ApiPut(session, kdmFuncSelectMargin, 1);
  return kTaken;
}

MELV_STATUS_SET(StVerifyCreep) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<CreepRecord *>(record);
  return ApiUnits(session, kdmCreepMarginInside) == r->inside &&
                 ApiUnits(session, kdmCreepMarginOutside) == r->outside
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetCreep) {
  auto *r = static_cast<CreepRecord *>(record);
  if (record) {
    // Margins read as 0 while the margin switch is off, even though the items keep their values.
    const bool on = ApiItem(session, kdmFuncSelectMargin) != 0;
    r->inside = on ? ApiUnits(session, kdmCreepMarginInside) : 0;
    r->outside = on ? ApiUnits(session, kdmCreepMarginOutside) : 0;
  }
  return Size(code, version);
}

// --- Folding -----------------------------------------------------------------------------------

namespace {
// The detail item of folding types 5 to 7; 0 for others.
uint16_t FoldingDetail(uint32_t type) {
  // Types 5, 6 and 7 each carry one extra detail item; other types have none and their detail
  // field is ignored.
  switch (type) {
    case 5: return kdmFoldingLongFanType;
    case 6: return kdmFoldingCustomType;
    case 7: return kdmFoldingProgramType;
    default: return 0;
  }
}
}  // namespace

MELV_STATUS_SET(StSetFolding) {
  (void)changed, (void)mode;
  auto *r = static_cast<FoldingRecord *>(record);
  const uint32_t type = r->type, detail = r->detail, flags = r->flags;
  // Only codes with a status switch may turn folding off by type; without one, kFoldingOff goes
  // through the full checks like any other type.
  const bool hasSwitch = ApiFindStatusSwitch(code) != nullptr;
  if (type == kFoldingOff && hasSwitch) {
    ApiPut(session, kdmFunc2SelectFolding, 0);
    return kTaken;
  }
  const uint16_t detailItem = FoldingDetail(type);
  // All checks precede all writes. Bit 0 of flags is punch and bit 1 corner; for example flags 3
  // asks for both, flags 2 for corner only.
  if (!ApiAllowed(session, kdmFunc2SelectFolding, 1) ||
      !ApiAllowed(session, kdmFunc2SelectFoldingPunch, flags & 1) ||
      !ApiAllowed(session, kdmFunc2SelectFoldingCorner, (flags >> 1) & 1) ||
      !ApiAllowed(session, kdmFoldingType, type) || (detailItem && !ApiAllowed(session, detailItem, detail)))
    return kRefused;
  // A kFoldingOff type that passed the checks writes the type and flags but leaves the folding
  // switch as it was.
  if (type != kFoldingOff) ApiPut(session, kdmFunc2SelectFolding, 1);
  ApiPut(session, kdmFunc2SelectFoldingPunch, flags & 1);
  ApiPut(session, kdmFunc2SelectFoldingCorner, (flags >> 1) & 1);
  ApiPut(session, kdmFoldingType, type);
  if (detailItem) ApiPut(session, detailItem, detail);
  return kTaken;
}

MELV_STATUS_SET(StVerifyFolding) {
  (void)changed, (void)mode;
  auto *r = static_cast<FoldingRecord *>(record);
  // Codes without a status switch never verify; otherwise an off record, or a stored switch that
  // is on, passes without comparing type, detail or flags.
  if (!ApiFindStatusSwitch(code)) return kRefused;
  return r->type == kFoldingOff || ApiItem(session, kdmFunc2SelectFolding) ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetFolding) {
  auto *r = static_cast<FoldingRecord *>(record);
  if (record) {
    const bool on = ApiItem(session, kdmFunc2SelectFolding) != 0;
    const uint32_t type = ApiItem(session, kdmFoldingType);
    const uint16_t detailItem = FoldingDetail(type);
    // The type reads as kFoldingOff while the switch is off, but detail and flags are still taken
    // from the stored type and items.
    r->type = on ? type : kFoldingOff;
    r->detail = detailItem ? ApiItem(session, detailItem) : 0;
    r->flags = ApiItem(session, kdmFunc2SelectFoldingPunch) | (ApiItem(session, kdmFunc2SelectFoldingCorner) << 1);
  }
  return Size(code, version);
}

// --- Toner save ------------------------------------------------------------------------------

MELV_STATUS_SET(StSetTonerSave) {
  (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  // A capability answer of 0 refuses; 2 needs user macro 160 in the context, otherwise the refusal
  // carries kErrUserMacro.
  const int32_t availability = ApiAskCapability(session, CapabilityCode::kTonerSavePage);
  if (availability == 0) return kRefused;
  if (availability == 2 && !ApiIsUserMacro160(session->context)) return Refuse(session, kErrUserMacro);
  // When the switch-off path handles the record, the value is not checked or written.
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  const uint32_t value = r->value;
  // A capability answer of 1 fixes the value: the record must equal the stored value and nothing
  // is written.
  if (ApiAskCapability(session, CapabilityCode::kTonerSaveValues) == 1) {
    if (ApiItem(session, kdmTonerSave) != value) return kRefused;
  } else {
    if (!ApiAllowed(session, kdmTonerSave, value)) return kRefused;
    ApiPut(session, kdmTonerSave, value);
  }
  // The switch is written only for codes that have a status switch.
  if (ApiFindStatusSwitch(code)) ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_SET(StVerifyTonerSave) {
  (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  // Codes without a status switch never verify; an off record then passes without comparing
  // anything.
  if (!ApiFindStatusSwitch(code)) return kRefused;
  const uint32_t on = r->on;
  if (on == 0) return kTaken;
  return ApiItem(session, kdmFuncSelectTonerSave) == on && ApiItem(session, kdmTonerSave) == r->value
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetTonerSave) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) {
    r->value = ApiItem(session, kdmTonerSave);
    r->on = ApiItem(session, kdmFuncSelectTonerSave);
  }
  return Size(code, version);
}
