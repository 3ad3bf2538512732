// Layout and finishing status records with a switch: scale (11), cover
// (12), mark sheet (13), n-up (14), duplex (15), margin shift (18), sort
// (19), staple, punch and fold (20, 21, 51) and rotation (28).
#include <initializer_list>

#include "core/description/availability.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/setting_predicates.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;
using S = StatusCode;

// Verdict of RulCheckValueOnNode that StSetCover treats as a refusal, and only for cover type 3.
constexpr uint32_t kMarkedVerdict = 5;

// Gives the switch item registered for a status code, or 0 when ApiFindStatusSwitch has no entry;
// VerifySwitched reads that 0 as "no switch".
uint16_t SwitchOf(StatusCode code) {
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  return entry ? static_cast<uint16_t>(entry->item) : 0;
}
// Record size for a code and interface version, narrowed to the int32 that the getters return
// whether or not a record was passed.
int32_t Size(StatusCode code, uint32_t version) { return static_cast<int32_t>(ApiStatusRecordSize(code, version)); }

// The verify of a switched code: no switch fails, flag 0 passes, a switch
// left off fails; then the code's own comparison.
template <typename Compare>
int32_t VerifySwitched(ApiSession *session, StatusCode code, const void *record, Compare compare) {
  auto *r = static_cast<const ValueRecord *>(record);
  const uint16_t switchItem = SwitchOf(code);
  // A code without a switch entry can never verify, whatever the record holds.
  if (!switchItem) return kRefused;
  // A record with its on flag at 0 passes before any item is read, so the compare callback runs
  // only for records that ask for the function.
  if (r->on == 0) return kTaken;
  // The record wants the function but the session's switch item reads 0, so it is refused before
  // comparing values.
  if (!ApiItem(session, switchItem)) return kRefused;
  return compare() ? kTaken : kRefused;
}

// Shared failure path of the getters when ApiTakeRecordVersion finds no row: it records
// kErrVersion as the last error and then refuses.
int32_t VersionRefused(ApiSession *session) {
  ApiSetLastError(session, kErrVersion);
  return kRefused;
}

}  // namespace

// --- Scale -------------------------------------------------------------------

MELV_STATUS_SET(StSetScale) {
  (void)changed, (void)mode;
  auto *r = static_cast<ScaleRecord *>(record);
  uint32_t taken = 0;
  // An unknown record version refuses before anything else is read; taken then gates the centering
  // field, which is only checked and written when taken is 2 or more.
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  // When the switch-off path handles the record, it is accepted at once, and no scale field is
  // checked or written.
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  const uint32_t type = r->type;
  // Type 1 carries a horizontal factor only, and type 3 carries both; e.g. type 2 sets neither
  // flag, so only the type is checked and stored.
  const bool horizontal = type == 1 || type == 3, vertical = type == 3;
  // Every check comes before the first ApiPut, so a refusal leaves the session's scale items as
  // they were.
  if (!ApiAllowed(session, kdmScaleType, type) ||
      (horizontal && !ApiAllowed(session, kdmScaleH, r->horizontal)) ||
      (vertical && !ApiAllowed(session, kdmScaleV, r->vertical)) ||
      (taken >= 2 && !ApiAllowed(session, kdmScaleCentering, r->centering)))
    return kRefused;
  ApiPut(session, kdmScaleType, type);
  if (horizontal) ApiPut(session, kdmScaleH, r->horizontal);
  if (vertical) ApiPut(session, kdmScaleV, r->vertical);
  if (taken >= 2) ApiPut(session, kdmScaleCentering, r->centering);
  // The switch is written only after all values are stored, so the on flag never leads the values
  // it guards.
  ApiPutSwitch(session, code, record);
  // Type 2 also starts the paper follow-up, as StGetScale does before it reads.
  if (type == 2) ApiApplyPaperFollowUp(session->context, kPaperUpdateChanged);
  return kTaken;
}

MELV_STATUS_SET(StVerifyScale) {
  (void)changed, (void)mode;
  auto *r = static_cast<ScaleRecord *>(record);
  uint32_t taken = 0;
  // The result is ignored here; if the call leaves taken at 0, the centering comparison below is
  // skipped.
  ApiTakeRecordVersion(code, r->version, &taken);
  return VerifySwitched(session, code, record, [&] {
    const uint32_t type = r->type;
    // Mirrors the set rules: horizontal is compared for types 1 and 3, vertical only for 3, and
    // centering only from taken 2.
    return ApiItem(session, kdmScaleType) == type &&
           (!(type == 1 || type == 3) || ApiItem(session, kdmScaleH) == r->horizontal) &&
           (type != 3 || ApiItem(session, kdmScaleV) == r->vertical) &&
           (taken < 2 || ApiItem(session, kdmScaleCentering) == r->centering);
  });
}

MELV_STATUS_GET(StGetScale) {
  auto *r = static_cast<ScaleRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return VersionRefused(session);
  // A null record is a size query; it returns before the paper follow-up, so only a real read can
  // trigger that follow-up.
  if (!record) return static_cast<int32_t>(row->size);
  if (ApiItem(session, kdmScaleType) == 2) ApiApplyPaperFollowUp(session->context, kPaperUpdateChanged);
  r->type = ApiItem(session, kdmScaleType);
  r->horizontal = ApiItem(session, kdmScaleH);
  r->vertical = ApiItem(session, kdmScaleV);
  // Centering is written only for taken 2 or more, so a shorter record's memory past its known
  // fields is left alone.
  if (taken >= 2) r->centering = ApiItem(session, kdmScaleCentering);
  r->on = ApiItem(session, kdmFuncSelectScale);
  return static_cast<int32_t>(row->size);
}

// --- Cover and mark sheet ----------------------------------------------------

MELV_STATUS_SET(StSetCover) {
  (void)changed, (void)mode;
  auto *r = static_cast<SheetRecord *>(record);
  // Switching cover off needs no type or tray checks.
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  SettingsContext *context = session->context;
  const uint32_t type = r->type, tray = r->tray;
  if (!ApiAllowed(session, kdmCoverType, type) || !ApiAllowed(session, kdmCoverInputTray, tray)) return kRefused;
  uint8_t *copy = ApiSnapshotSettings(context);
  if (!copy) {
    ApiSetLastError(session, kErrResource);
    return kRefused;
  }
  // The tray goes in first so that the rule check on the cover type sees the new tray.
  ApiPut(session, kdmCoverInputTray, tray);
  bool refused = type == 3 && RulCheckValueOnNode(nullptr, kdmCoverType, type, context) == kMarkedVerdict;
  const uint32_t duplex = ApiItem(session, kdmDuplexType);
  // With the duplex switch on and duplex type 17 to 19, the cover type must map to an option that
  // is neither excluded nor marked; e.g. duplex 18 with an unmapped type (option 0) is refused.
  if (!refused && ApiItem(session, kdmFuncSelectDuplex) && duplex >= 17 && duplex <= 19) {
    const uint32_t option = ApiFindChoiceByPublicValue(context, kdmCoverType, type);
    refused = option == 0 ||
              !ApiIsItemOffered(context, kdmCoverType, option, kOfferedNotExcluded | kOfferedNotMarked);
  }
  ApiRestoreSettings(context, copy, 1);
  if (refused) return kRefused;
  ApiPut(session, kdmCoverType, type);
  ApiPut(session, kdmCoverInputTray, tray);
  ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_SET(StSetMarkSheet) {
  (void)changed, (void)mode;
  auto *r = static_cast<SheetRecord *>(record);
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  SettingsContext *context = session->context;
  const uint32_t type = r->type, tray = r->tray;
  if (!ApiAllowed(session, kdmMarkPaperType, type) || !ApiAllowed(session, kdmMPInputTray, tray)) return kRefused;
  // Unlike the cover, this offered check applies whatever the duplex state. No snapshot is needed
  // because nothing has been put yet.
  const uint32_t option = ApiFindChoiceByPublicValue(context, kdmMarkPaperType, type);
  if (option == 0 || !ApiIsItemOffered(context, kdmMarkPaperType, option, kOfferedNotExcluded | kOfferedNotMarked))
    return kRefused;
  ApiPut(session, kdmMarkPaperType, type);
  ApiPut(session, kdmMPInputTray, tray);
  ApiPutSwitch(session, code, record);
  return kTaken;
}

namespace {
// Codes 12 and 13: type and tray items.
void CoverItems(StatusCode code, uint16_t *type, uint16_t *tray) {
  *type = code == S::kCover ? kdmCoverType : kdmMarkPaperType;
  *tray = code == S::kCover ? kdmCoverInputTray : kdmMPInputTray;
}
}  // namespace

// Serves both code 12 and code 13; CoverItems chooses the items, and only type and tray are
// compared.
MELV_STATUS_SET(StVerifyCover) {
  (void)changed, (void)mode;
  auto *r = static_cast<SheetRecord *>(record);
  // Any code other than kCover resolves to the mark-sheet items.
  uint16_t type, tray;
  CoverItems(code, &type, &tray);
  return VerifySwitched(session, code, record, [&] {
    return ApiItem(session, type) == r->type && ApiItem(session, tray) == r->tray;
  });
}

MELV_STATUS_GET(StGetCover) {
  auto *r = static_cast<SheetRecord *>(record);
  if (record) {
    uint16_t type, tray;
    CoverItems(code, &type, &tray);
    r->type = ApiItem(session, type);
    r->tray = ApiItem(session, tray);
    // The on flag comes from the code's own switch item, looked up through SwitchOf.
    r->on = ApiItem(session, SwitchOf(code));
  }
  // The size is returned for a real read and for a size query alike; no version check happens
  // here.
  return Size(code, version);
}

// --- N-up --------------------------------------------------------------------

namespace {
// The post-n-up kind a type selects; 0 leaves it. Kinds 10 and 11 come
// with interface version 15.
uint32_t PostNupKind(uint32_t type) {
  // Types 1 to 3 select kind 1.
  if (type >= 1 && type <= 3) return 1;
  // Each base covers offsets 1, 2, 5 and 6 and maps to base/32+1; e.g. type 65 gives k=1 and kind
  // 64/32+1=3, and type 36 gives k=4, which matches no base.
  for (uint32_t base : {32u, 64u, 96u}) {
    const uint32_t k = type - base;
    if (type > base && (k == 1 || k == 2 || k == 5 || k == 6)) return base / 32 + 1;
  }
  // Types 129 and 130 give kind 11 only from the page-separation interface version; below it they
  // fall through to 0, which StSetNup refuses.
  if ((type == 129 || type == 130) && ApiGetEffectiveVersion() >= MELVDRV_VERSION_PAGE_SEPARATION) return 11;
  if (type >= 161 && type <= 163 && ApiGetEffectiveVersion() >= MELVDRV_VERSION_PAGE_SEPARATION) return 10;
  // The booklet range 32769 to 32772 gives kind 9 with no version condition.
  if (type >= 32769 && type <= 32772) return 9;
  return 0;
}
// Types from this value up skip the line field in set and verify.
constexpr uint32_t kFirstBookletType = 32769;
}  // namespace

MELV_STATUS_SET(StSetNup) {
  (void)changed, (void)mode;
  auto *r = static_cast<NupRecord *>(record);
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  const uint32_t type = r->type;
  // With the n-up kind locked, type 0 is refused even before the switch-off path can accept it.
  if (CfgIsNupKindLocked(session->context) && type == 0) return kRefused;
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  if (!ApiAllowed(session, kdmNUPType, type)) return kRefused;
  const uint32_t oldKind = ApiItem(session, kdmNUPPOSTKind);
  const uint32_t kind = PostNupKind(type);
  // The kind is stored before the type passes ApiTrySwitchOn; e.g. type 65 puts kind 3 at this
  // point.
  if (kind) {
    if (!ApiAllowed(session, kdmNUPPOSTKind, kind)) return kRefused;
    ApiPut(session, kdmNUPPOSTKind, kind);
  } else if ((type == 129 || type == 130 || (type >= 161 && type <= 163))) {
    return kRefused;  // these layouts come with interface version 15
  }
  // The line field applies only from taken 2 and below the booklet types; e.g. type 32770 never
  // checks or writes a line.
  const bool line = taken >= 2 && type < kFirstBookletType;
  if (!ApiTrySwitchOn(session, code, kdmNUPType, type) ||
      (line && !ApiAllowed(session, kdmNUPLine, r->line))) {
    // Only the kind was changed before this point, so restoring it is enough to undo the attempt.
    ApiPut(session, kdmNUPPOSTKind, oldKind);
    return kRefused;
  }
  ApiPut(session, kdmNUPType, type);
  if (line) ApiPut(session, kdmNUPLine, r->line);
  ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_SET(StVerifyNup) {
  (void)changed, (void)mode;
  auto *r = static_cast<NupRecord *>(record);
  uint32_t taken = 0;
  ApiTakeRecordVersion(code, r->version, &taken);
  // Only the line is compared here, not the type; the line is skipped for taken below 2 and for
  // booklet types, matching StSetNup.
  return VerifySwitched(session, code, record, [&] {
    return taken < 2 || r->type >= kFirstBookletType ||
           ApiItem(session, kdmNUPLine) == r->line;
  });
}

MELV_STATUS_GET(StGetNup) {
  auto *r = static_cast<NupRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return VersionRefused(session);
  if (record) {
    r->type = ApiItem(session, kdmNUPType);
    r->on = ApiItem(session, kdmFuncSelectNup);
    // The line is filled only for taken 2 or more.
    if (taken >= 2) r->line = ApiItem(session, kdmNUPLine);
  }
  return static_cast<int32_t>(row->size);
}

// --- Duplex and margin shift ---------------------------------------------------

MELV_STATUS_SET(StSetDuplex) {
  (void)changed, (void)mode;
  auto *r = static_cast<DuplexRecord *>(record);
  SettingsContext *context = session->context;
  const uint32_t type = r->type;
  // When duplex is locked, the type must be in the kDuplexTypes capability list. This check comes
  // before the switch-off path, so it applies even to a record that switches duplex off.
  if (CfgIsDuplexLocked(context) && !ApiCapabilityListHas(session, CapabilityCode::kDuplexTypes, type)) return kRefused;
  if (ApiSwitchOffPath(session, code, record)) {
    // The device-mode duplex is derived again after a switch-off as well, so it follows the new
    // switch state.
    CfgDeriveDmDuplex(context->buffer, context);
    return kTaken;
  }
  if (!ApiAllowed(session, kdmDuplexType, type) || !ApiTrySwitchOn(session, code, kdmDuplexType, type))
    return kRefused;
  // Binding types 1 to 3 also carry odd and even margins.
  const bool binding = type >= 1 && type <= 3;
  // Margins are converted to dots before checking, because the margin items are checked and stored
  // in dots.
  const uint32_t odd = ApiDots(session, kdmMarginOdd, r->oddMargin);
  const uint32_t even = ApiDots(session, kdmMarginEven, r->evenMargin);
  if (binding && (!ApiAllowed(session, kdmMarginOdd, odd) || !ApiAllowed(session, kdmMarginEven, even)))
    return kRefused;
  ApiPut(session, kdmDuplexType, type);
  ApiPutSwitch(session, code, record);
  // Derived after the type and switch are stored; the margins come after and do not feed into it.
  CfgDeriveDmDuplex(context->buffer, context);
  if (binding) {
    // Turns on the margin function that StGetDuplex and StGetMarginShift test before they report
    // offsets.
    ApiPut(session, kdmFuncSelectMargin, 1);
    ApiPut(session, kdmMarginOdd, odd);
    ApiPut(session, kdmMarginEven, even);
  }
  return kTaken;
}

MELV_STATUS_GET(StGetDuplex) {
  auto *r = static_cast<DuplexRecord *>(record);
  if (record) {
    const bool margin = ApiItem(session, kdmFuncSelectMargin) != 0;
    r->type = ApiItem(session, kdmDuplexType);
    // Margins are reported in units, and as 0 while the margin function is off.
    r->oddMargin = margin ? ApiUnits(session, kdmMarginOdd) : 0;
    r->evenMargin = margin ? ApiUnits(session, kdmMarginEven) : 0;
    r->on = ApiItem(session, kdmFuncSelectDuplex);
  }
  return Size(code, version);
}

MELV_STATUS_SET(StSetMarginShift) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<MarginShiftRecord *>(record);
  const uint32_t direction = r->direction;
  const uint32_t x = ApiDots(session, kdmShiftMarginX, r->horizontal);
  const uint32_t y = ApiDots(session, kdmShiftMarginY, r->vertical);
  // All three values are checked before the first put, so a refusal changes nothing.
  if (!ApiAllowed(session, kdmShiftDir, direction) || !ApiAllowed(session, kdmShiftMarginX, x) ||
      !ApiAllowed(session, kdmShiftMarginY, y))
    return kRefused;
  ApiPut(session, kdmShiftDir, direction);
  ApiPut(session, kdmShiftMarginX, x);
  ApiPut(session, kdmShiftMarginY, y);
  ApiPut(session, kdmFuncSelectMargin, 1);  // this record has no on flag
  return kTaken;
}

MELV_STATUS_GET(StGetMarginShift) {
  auto *r = static_cast<MarginShiftRecord *>(record);
  if (record) {
    // kdmFuncSelectMargin is shared with duplex binding, so offsets also show after StSetDuplex
    // turns it on. The direction is reported whether or not the function is on.
    const bool on = ApiItem(session, kdmFuncSelectMargin) != 0;
    r->direction = ApiItem(session, kdmShiftDir);
    r->horizontal = on ? ApiUnits(session, kdmShiftMarginX) : 0;
    r->vertical = on ? ApiUnits(session, kdmShiftMarginY) : 0;
  }
  return Size(code, version);
}

// --- Sort ----------------------------------------------------------------------

MELV_STATUS_SET(StSetSort) {
  (void)changed, (void)mode;
  auto *r = static_cast<SortRecord *>(record);
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  const uint32_t sort = r->sort, sheet = r->separationSheet, cycle = r->cycle;
  // Separation sheet and cycle apply only from taken 2, and only when the kSeparationCycleMax
  // capability is present.
  const bool separation = taken >= 2 && ApiHasCapability(session, CapabilityCode::kSeparationCycleMax);
  // The cycle is checked, and later written, only when the separation sheet value is 1.
  if (!ApiAllowed(session, kdmSortType, sort) ||
      (separation && (!ApiAllowed(session, kdmExtOutput2SeparationSheet, sheet) ||
                      (sheet == 1 && !ApiAllowed(session, kdmSeparationSheetCycle, cycle)))))
    return kRefused;
  ApiPut(session, kdmSortType, sort);
  if (separation) {
    ApiPut(session, kdmExtOutput2SeparationSheet, sheet);
    if (sheet == 1) ApiPut(session, kdmSeparationSheetCycle, cycle);
  }
  ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_SET(StVerifySort) {
  (void)changed, (void)mode;
  auto *r = static_cast<SortRecord *>(record);
  uint32_t taken = 0;
  ApiTakeRecordVersion(code, r->version, &taken);
  // Only the separation sheet is compared; the sort type and the cycle are not checked here.
  return VerifySwitched(session, code, record, [&] {
    return taken < 2 || !ApiHasCapability(session, CapabilityCode::kSeparationCycleMax) ||
           ApiItem(session, kdmExtOutput2SeparationSheet) == r->separationSheet;
  });
}

MELV_STATUS_GET(StGetSort) {
  auto *r = static_cast<SortRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return VersionRefused(session);
  if (record) {
    const bool separation = taken >= 2 && ApiHasCapability(session, CapabilityCode::kSeparationCycleMax);
    r->sort = ApiItem(session, kdmSortType);
    // The separation fields are filled from taken 2, and are 0 when the capability is missing.
    if (taken >= 2) {
      r->separationSheet = separation ? ApiItem(session, kdmExtOutput2SeparationSheet) : 0;
      r->cycle = separation ? ApiItem(session, kdmSeparationSheetCycle) : 0;
    }
    r->on = ApiItem(session, kdmFuncSelectSort);
  }
  return static_cast<int32_t>(row->size);
}

// --- Staple, punch, fold -----------------------------------------------------------

namespace {
// Maps kStaple and kPunch to their items; any other code, such as the fold code, falls to the fold
// item.
uint16_t FinisherItem(StatusCode code) {
  return code == S::kStaple ? kdmStapleType : code == S::kPunch ? kdmPunchType : kdmFoldType;
}
}  // namespace

MELV_STATUS_SET(StSetFinisher) {
  (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  const uint16_t id = FinisherItem(code);
  const uint32_t value = r->value;
  // The switch attempt comes after the allowed check and before the put, so a refused switch
  // writes nothing.
  if (!ApiAllowed(session, id, value) || !ApiTrySwitchOn(session, code, id, value)) return kRefused;
  ApiPut(session, id, value);
  ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_GET(StGetFinisher) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) {
    r->value = ApiItem(session, FinisherItem(code));
    // The on flag is read from the code's switch item.
    r->on = ApiItem(session, SwitchOf(code));
  }
  return Size(code, version);
}

// --- Rotation ------------------------------------------------------------------------

MELV_STATUS_SET(StSetRotation) {
  (void)changed, (void)mode;
  auto *r = static_cast<RotationRecord *>(record);
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  const uint32_t rotation = r->rotation, rotationMode = r->mode;
  // A taken 1 record carries only the rotation.
  if (taken == 1) {
    if (!ApiAllowed(session, kdmExtOutputPaperRotation, rotation)) return kRefused;
    ApiPut(session, kdmExtOutputPaperRotation, rotation);
    return kTaken;
  }
  // From taken 2, the mode is checked first and decides which other fields apply.
  if (!ApiAllowed(session, kdmRotationMode, rotationMode)) return kRefused;
  // Mode 2 stores both rotation and mode; the rotation is checked before either put.
  if (rotationMode == 2) {
    if (!ApiAllowed(session, kdmExtOutputPaperRotation, rotation)) return kRefused;
    ApiPut(session, kdmExtOutputPaperRotation, rotation);
    ApiPut(session, kdmRotationMode, rotationMode);
    return kTaken;
  }
  // At taken 2, modes other than 2 store only the mode, and the record's rotation is ignored.
  if (taken == 2) {
    ApiPut(session, kdmRotationMode, rotationMode);
    return kTaken;
  }
  if (rotationMode != 1) return kTaken;  // other modes write nothing
  ApiPut(session, kdmRotationMode, rotationMode);
  // Mode 1 at taken 3 or more also sets the n-up and book layouts, each only when
  // ApiOfferedAndFree holds for it; index 0 is handled before index 1.
  const uint16_t layouts[2] = {kdmNupLayout, kdmBookLayout};
  for (int i = 0; i < 2; ++i) {
    if (!ApiOfferedAndFree(session, layouts[i])) continue;
    const uint32_t value = r->layouts[i];
    if (!ApiAllowed(session, layouts[i], value)) return kRefused;
    ApiPut(session, layouts[i], value);
  }
  return kTaken;
}

MELV_STATUS_SET(StVerifyRotation) {
  (void)changed, (void)mode;
  auto *r = static_cast<RotationRecord *>(record);
  // Reads the record's version field directly and not through ApiTakeRecordVersion.
  const uint32_t version = r->version;
  const uint32_t rotation = r->rotation, rotationMode = r->mode;
  // Versions above 3 pass without any comparison.
  if (version > 3) return kTaken;
  // Versions 0 and 1 compare the rotation only.
  if (version <= 1) return ApiItem(session, kdmExtOutputPaperRotation) == rotation ? kTaken : kRefused;
  if (ApiItem(session, kdmRotationMode) != rotationMode) return kRefused;
  // For version 2, or for mode 2, the rotation matters only in mode 2; e.g. version 2 with mode 1
  // passes once the mode matches.
  if (version == 2 || rotationMode == 2)
    return rotationMode != 2 || ApiItem(session, kdmExtOutputPaperRotation) == rotation ? kTaken : kRefused;
  (void)code;
  // Version 3 with a mode other than 2: layouts are compared only where they are offered and free,
  // as in StSetRotation.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint16_t id = i == 0 ? kdmNupLayout : kdmBookLayout;
    if (ApiOfferedAndFree(session, id) && ApiItem(session, id) != r->layouts[i]) return kRefused;
  }
  return kTaken;
}

MELV_STATUS_GET(StGetRotation) {
  auto *r = static_cast<RotationRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return VersionRefused(session);
  if (record) {
    r->rotation = ApiItem(session, kdmExtOutputPaperRotation);
    if (taken >= 2) r->mode = ApiItem(session, kdmRotationMode);
    // Layouts are read from taken 3 when the item is offered and not excluded; this test differs
    // from the ApiOfferedAndFree check in set and verify.
    if (taken >= 3) {
      SettingsContext *context = session->context;
      if (ApiIsItemOffered(context, kdmNupLayout, 0, kOfferedNotExcluded))
        r->layouts[0] = ApiItem(session, kdmNupLayout);
      if (ApiIsItemOffered(context, kdmBookLayout, 0, kOfferedNotExcluded))
        r->layouts[1] = ApiItem(session, kdmBookLayout);
    }
  }
  return static_cast<int32_t>(row->size);
}
