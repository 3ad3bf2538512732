// The status engine behind MELVDrvSetStatus and MELVDrvGetStatus: the code's
// checks, the version rules of the value records, the snapshots a failing
// set is rolled back to, the handlers, and the post-set resolution.
#include "status/status_engine.hpp"

#include <cstring>
#include <optional>

#include "core/chapters.hpp"
#include "core/context.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_queries.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

constexpr DWORD kAllPrinterAccess = 0xF000C;
constexpr uint32_t kNoPreset = 255;
using S = StatusCode;

bool IsOneOf(StatusCode code, std::initializer_list<StatusCode> codes) {
  for (StatusCode c : codes)
    if (c == code) return true;
  return false;
}

// Both bounds are inclusive, so every range test in this file depends on the declaration order of
// the StatusCode enumerators.
bool InRange(StatusCode code, StatusCode first, StatusCode last) { return code >= first && code <= last; }

// Step 7: the code checks before any rule test → 0 passes, else the error.
int32_t CheckCode(ApiSession *session, StatusCode code, const StatusCommand *command) {
  SettingsContext *context = session->context;
  // The checks run in order and the first hit decides the error. For example, a colour code whose
  // primary item is unavailable fails with kErrNotSupported before the user-macro test is reached.
  if (IsOneOf(code, {S::kColor, S::kPlanes, S::kColorMode, S::kSaturation, S::kColorBalance, S::kColorRevision,
                     S::kEmfSpool, S::kFold, S::kFolding}) &&
      !ApiIsItemAvailable(context, static_cast<uint16_t>(command->primaryItem)))
    return kErrNotSupported;
  if ((InRange(code, S::kJobBinder, S::kOverlayJob) || InRange(code, S::kJobPause, S::kJobPrintAndSave)) &&
      ApiIsTerminalServerSession(context))
    return kErrTerminalServer;
  if (IsOneOf(code, {S::kResolution, S::kPlanes, S::kColorRevision, S::kImagePrint, S::kAdjustObject}) ||
      InRange(code, S::kAdjustMode, S::kColorBalance) || InRange(code, S::kColorMatching, S::kColorMatchingMode)) {
    const int32_t macro = ApiAskCapability(session, CapabilityCode::kUserMacro);
    // A capability answer of 0 or -1 lets the set pass. Any other answer refuses it unless the
    // context holds a 160 user macro.
    if (macro != 0 && macro != -1 && !ApiIsUserMacro160(context)) return kErrUserMacro;
  }
  if ((code == S::kCropMarks || code == S::kCreepMargin) && ApiGetEffectiveVersion() < MELVDRV_VERSION_PAGE_SEPARATION) return kErrNotSupported;
  return 0;
}

bool ChoiceZeroBlocked(DescriptionNode *node, SettingsContext *context, bool *marked) {
  *marked = RulIsChoiceMarked(node, 0, context) != 0;
  return RulIsChoiceExcluded(node, 0, context) != 0 || *marked;
}

// Step 8: the primary item's rule state refuses the set, with five
// exceptions.
bool PrimaryItemBlocked(ApiSession *session, StatusCode code, const StatusCommand *command, const void *record) {
  SettingsContext *context = session->context;
  const auto primary = static_cast<uint16_t>(command->primaryItem);
  DescriptionNode *node = primary ? ApiFindItemNode(primary, context) : nullptr;
  bool marked = false;
  // A code with no primary item, or whose item has no node, is never refused here.
  if (!node || !ChoiceZeroBlocked(node, context, &marked)) return false;
  // A sort being switched on against a marked primary item is allowed when kdmSortType is missing
  // or free. When kdmSortType is blocked too, the checks below all miss for kSort, so the set is
  // refused.
  if (code == S::kSort && marked && static_cast<const SortRecord *>(record)->on != 0) {
    DescriptionNode *sort = ApiFindItemNode(kdmSortType, context);
    bool sortMarked = false;
    if (!sort || !ChoiceZeroBlocked(sort, context, &sortMarked)) return false;
  }
  if (code == S::kRotation && marked) return false;
  if (InRange(code, S::kColorMatching, S::kColorMatchingMode)) return false;
  if (code == S::kDuplex && CfgIsDuplexLocked(context)) return false;
  if (code == S::kNup && CfgIsNupKindLocked(context)) return false;
  return true;
}

// Step 6: the stored settings read afresh and the current buffer committed
// as the base the changed codes compare against.
void PrepareStatusSet(ApiSession *session, HANDLE printer) {
  SettingsContext *context = session->context;
  // The settings are re-read before the commit so that the base holds the stored settings, not
  // whatever an earlier call left in the buffer.
  PerReadSettingsFromPrinterData(printer, SettingsSelector::DeviceModeAndExtended, context);
  // Without a base buffer nothing is committed and no constraint map is built. ApiResolveAfterSet
  // makes the same test and then does nothing.
  if (!context->work || !context->work->context.baseBuffer) return;
  CfgFreeBasePointerItems(context);
  CfgCommitBaseBuffer(context);
  // The map is built after the commit and before the handler runs, so it records each related
  // item's rule state as it was before the set. ItemCounts compares the current state against it.
  ApiBuildStatusConstraintMap(session);
}

// What a failing set is put back to.
struct SetSnapshots {
  uint8_t *devmode = nullptr;
  uint8_t *area3 = nullptr;
  ChapterEntry *chapters = nullptr;
  size_t chapterRows = 0;
};

void RollBack(ApiSession *session, SetSnapshots &s, uint8_t *changed) {
  SettingsContext *context = session->context;
  // Passing 1 restores from the snapshot. The changed-code buffer is cleared after each restore so
  // a failed set reports no codes.
  ApiRestoreSettings(context, s.devmode, 1);
  if (changed) std::memset(changed, 0, ApiChangedSetBytes());
  ApiRestoreArea3(context, s.area3, 1);
  if (changed) std::memset(changed, 0, ApiChangedSetBytes());
  CfgSaveArea3ToIni(context);
  if (s.chapters) {
    if (ChapterEntry *list = RulGetChapterList(context)) {
      // The copy is clamped to the shorter of the two tables. For example, a capacity of 4 gives 5
      // current rows, and a snapshot of 7 rows then copies only 5.
      const size_t rows = static_cast<size_t>(context->work->chapters.capacity) + 1;
      std::memcpy(list, s.chapters, (rows < s.chapterRows ? rows : s.chapterRows) * sizeof(ChapterEntry));
    }
    CfgSaveArea3ToIni(context);
  }
  CfgFree(s.chapters);
  // Resetting to empty keeps a second RollBack or Release from freeing the same snapshots again.
  s = {};
}

void Release(SetSnapshots &s, SettingsContext *context) {
  // Passing 0 discards the snapshots without restoring them.
  ApiRestoreSettings(context, s.devmode, 0);
  ApiRestoreArea3(context, s.area3, 0);
  CfgFree(s.chapters);
  s = {};
}

int32_t RunSet(ApiSession *session, StatusCode code, const StatusCommand *command, void *record, uint8_t *changed,
               uint32_t mode, HANDLE printer, int versionCompare, SetSnapshots &snapshots) {
  SettingsContext *context = session->context;
  snapshots.devmode = ApiSnapshotSettings(context);
  snapshots.area3 = ApiSnapshotArea3(context);
  snapshots.chapters = ApiCopyChapterTable(context, &snapshots.chapterRows);
  // All three snapshots are required. A context with no chapter list yields no chapter copy, so
  // such a set fails with kErrResource. ApiSetStatus then rolls back any partial snapshots.
  if (!snapshots.devmode || !snapshots.area3 || !snapshots.chapters) {
    ApiSetLastError(session, kErrResource);
    return -1;
  }
  // The margin kind is read before PrepareStatusSet re-reads the stored settings.
  const bool reviewMargin = ApiIsMarginKind(context, code) != 0;
  PrepareStatusSet(session, printer);
  if (const int32_t error = CheckCode(session, code, command)) {
    ApiSetLastError(session, error);
    return -1;
  }
  if (PrimaryItemBlocked(session, code, command, record)) {
    ApiSetLastError(session, kErrRefused);
    return -1;
  }
  const int32_t kept = ApiPeekLastError(session);
  // kErrRefused is preset so that a handler which returns anything but kTaken without setting its
  // own error reports a refusal. On success the error seen before the call is put back.
  ApiSetLastError(session, kErrRefused);
  if (command->set(session, code, record, changed, mode) != kTaken) return -1;
  ApiRestoreLastError(session, kept);
  ApiResolveAfterSet(session, command, record, changed);
  // When the shift-margin capability answers 0, kMarginShift is removed from the changed codes
  // even if the resolution marked it.
  if (changed && ApiAskCapability(session, CapabilityCode::kShiftMargin) == 0)
    ApiCodeSetClear(changed, CodeNumber(S::kMarginShift));
  // The verify step is optional. When it is present, it runs after the resolution and may still
  // refuse the whole set.
  if (command->verify && command->verify(session, code, record, changed, mode) != kTaken) {
    ApiSetLastError(session, kErrRefused);
    return -1;
  }
  if (reviewMargin) ApiEnsureMarginItems(context);
  // Every successful set other than kCommand and kPreset writes kNoPreset into kdmPresetNo.
  if (code != S::kCommand && code != S::kPreset) CfgSetItemOption(context, kdmPresetNo, kNoPreset);
  // A compare result of 1 means the caller's record is newer than the table's layout. The table's
  // version is returned so the caller can tell which layout was read.
  return versionCompare == 1 ? command->recordVersion : 0;
}

// The layout a get wrote: the requested one when older than the table's;
// for version 0 of a code with a version table the first layout it served.
uint32_t StampOf(StatusCode code, const StatusCommand *command, uint32_t version, int compare) {
  // A compare result of 1 means the requested version is older than the table's, and the get wrote
  // that older layout.
  if (compare == 1) return version;
  if (version == 0)
    if (const StatusVersionRow *rows = ApiFindVersionTable(code, nullptr))
      return rows[1].size ? 1 : 2;  // code 56's first layout has no size: it serves its second
  return static_cast<uint32_t>(command->recordVersion);
}

}  // namespace

uint32_t ApiChangedSetBytes() {
  // Interfaces below MELVDRV_VERSION_WIDE_CODE_SETS use the narrower changed-code set. Both
  // clearing and bit limits depend on this size.
  return static_cast<uint32_t>(ApiGetEffectiveVersion() < MELVDRV_VERSION_WIDE_CODE_SETS ? kCodeSetBytesBelow6 : kCodeSetBytes);
}

int ApiCompareSetVersion(int32_t tableVersion, uint32_t callerVersion, uint32_t mode) {
  // For example, with a table version of 3: a caller version of 3 or less gives 0; version 5 with
  // mode 2 gives 2, and ApiSetStatus returns 3 without setting anything; version 5 with any other
  // mode gives 1, and the set runs.
  if (callerVersion <= static_cast<uint32_t>(tableVersion)) return 0;
  return mode == 2 ? 2 : 1;
}

int ApiCompareGetVersion(int32_t tableVersion, uint32_t requested) {
  // For example, with a table version of 3: a request for 0 or 3 gives 0, a request for 2 gives 1,
  // and a request for 4 gives 2, which ApiGetStatus refuses with kErrVersion.
  if (requested == 0 || requested == static_cast<uint32_t>(tableVersion)) return 0;
  return requested < static_cast<uint32_t>(tableVersion) ? 1 : 2;
}

ChapterEntry *ApiCopyChapterTable(SettingsContext *context, size_t *rows) {
  ChapterEntry *list = RulGetChapterList(context);
  if (!list) return nullptr;
  // The rows the list has: its capacity, which may lag wdmChapterMax when
  // the list could not grow.
  const size_t n = static_cast<size_t>(context->work->chapters.capacity) + 1;
  auto *copy = static_cast<ChapterEntry *>(CfgAlloc(n * sizeof(ChapterEntry)));
  if (copy) std::memcpy(copy, list, n * sizeof(ChapterEntry));
  // When the allocation fails, *rows is 0 and null is returned. Callers release the copy with
  // CfgFree.
  if (rows) *rows = copy ? n : 0;
  return copy;
}

const StatusConstraint *ApiConstraintEntry(const ApiSession *session, StatusCode status, int j) {
  const uint32_t code = CodeNumber(status);
  if (!session || !session->block || !session->block->constraintMap || code == 0 ||
      code > session->block->constraintCodes || j < 0 || j >= kStatusRelatedItems)
    return nullptr;
  // Each code has kStatusRelatedItems slots, and code 1 starts at slot 0. A null result from the
  // guards is treated by ItemCounts as an item that counts.
  return &session->block->constraintMap[(code - 1) * kStatusRelatedItems + static_cast<uint32_t>(j)];
}

uint32_t ApiBuildStatusConstraintMap(ApiSession *session) {
  if (!session || !session->block || !session->block->constraintMap) return 0;
  ApiSessionBlock *block = session->block;
  // The whole map is zeroed first, so skipped codes and items without a node read as neither
  // excluded nor marked.
  std::memset(block->constraintMap, 0, static_cast<size_t>(block->constraintCodes) * kStatusRelatedItems *
                                           sizeof(StatusConstraint));
  SettingsContext *context = session->context;
  ApiForEachCode(kStatusCodes, ApiGetEffectiveVersion(), [&](uint32_t code) {
    const StatusCommand *command = ApiFindStatusCommand(code);
    if (!command || !command->supported || code > block->constraintCodes) return;
    for (int j = 0; j < kStatusRelatedItems && command->related[j]; ++j) {
      DescriptionNode *node = ApiFindItemNode(command->related[j], context);
      if (!node) continue;
      StatusConstraint &entry = block->constraintMap[(code - 1) * kStatusRelatedItems + static_cast<uint32_t>(j)];
      entry.excluded = RulIsChoiceExcluded(node, 0, context) ? 1 : 0;
      entry.marked = RulIsChoiceMarked(node, 0, context) ? 1 : 0;
    }
  });
  return block->constraintCodes;
}

int32_t ApiSetStatus(ApiSession *session, uint32_t code, void *record, uint8_t *changed, uint32_t mode) {
  const StatusCommand *command = ApiFindStatusCommand(code);
  int32_t error = 0;
  // The first failing check decides the error, and nothing is opened or changed before it.
  if (!command) error = kErrResource;
  else if (!command->supported) error = kErrNotSupported;
  else if (!record) error = kErrNoRecord;
  else if (!command->set) error = kErrResource;
  if (error) {
    ApiSetLastError(session, error);
    return -1;
  }
  PRINTER_DEFAULTSW all{nullptr, nullptr, kAllPrinterAccess};
  std::optional<SessionPrinter> opened;
  // The first open uses kAllPrinterAccess. If it fails, that object is destroyed and the default
  // open is tried in its place.
  opened.emplace(session, &all);
  if (!opened->open()) {
    opened.reset();
    opened.emplace(session);
  }
  HANDLE printer = opened->handle();
  // A null handle after both attempts ends the call with kErrResource.
  if (!printer) {
    ApiSetLastError(session, kErrResource);
    return -1;
  }
  const int versionCompare = ApiCompareSetVersion(command->recordVersion, RecordVersion(record), mode);
  // A newer record in mode 2 returns the table's version before any snapshot is taken or anything
  // is changed.
  if (versionCompare == 2) return command->recordVersion;
  SetSnapshots snapshots;
  const int32_t result =
      RunSet(session, command->code, command, record, changed, mode, printer, versionCompare, snapshots);
  // Any -1 from RunSet, including a failed snapshot, puts back the devmode, area 3 and the
  // chapters. Success only frees the snapshots.
  if (result == -1)
    RollBack(session, snapshots, changed);
  else
    Release(snapshots, session->context);
  return result;
}

int32_t ApiGetStatus(ApiSession *session, uint32_t code, void *record, uint32_t version) {
  const StatusCommand *command = ApiFindStatusCommand(code);
  if (!command || !command->supported) {
    ApiSetLastError(session, command ? kErrNotSupported : kErrResource);
    return -1;
  }
  // This returns -1 without setting any error.
  if (!command->get) return -1;  // codes served by another code's handlers
  SessionPrinter printer(session);
  if (!printer.open()) {
    ApiSetLastError(session, kErrResource);
    return -1;
  }
  const int32_t kept = ApiPeekLastError(session);
  // kErrResource is preset for the duration of the get. The earlier error is restored only on
  // success, so a version refusal leaves kErrVersion in place.
  ApiSetLastError(session, kErrResource);
  const int compare = ApiCompareGetVersion(command->recordVersion, version);
  if (compare == 2) {
    ApiSetLastError(session, kErrVersion);
    return -1;
  }
  const int32_t result = command->get(session, command->code, record, version);
  // The version stamp is written only into a record that exists and was filled successfully.
  if (record && result != -1) PutRecordVersion(record, StampOf(command->code, command, version, compare));
  if (result != -1) ApiRestoreLastError(session, kept);
  return result;
}
