// The terms the status handlers share: version tables, the switch table,
// capability answers, item reads and writes with their rule tests, the
// switch paths and the switch-on trial, and record fields.
#include "status/status_terms.hpp"

#include <cstddef>
#include <cstring>

#include "core/description/availability.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/units.hpp"
#include "numeric/caller_devmode.hpp"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

using S = StatusCode;

// One code's layouts: rows is indexed by record version with row 0 unused, and newest is the
// highest index a version is clamped to. Rows past newest hold {0, 0} and are never reached.
struct VersionTable {
  StatusCode code;
  uint32_t newest;
  StatusVersionRow rows[4];
};

// Record sizes of the layouts, and the layouts' first interface versions.
constexpr uint32_t kValues = sizeof(MelvStatusValues);
// The first header-footer layout ends where dwOrder begins, so its size is that field's offset.
// kChapterV1 is built the same way from dwEndPage.
constexpr uint32_t kHeaderFooterV1 = offsetof(MelvStatusHeaderFooter, dwOrder);
constexpr uint32_t kChapterV1 = offsetof(MelvStatusChapter, dwEndPage);
// Each row is {size, minimum interface version}. For example, an output-paper record of version 5
// clamps to 3 and needs interface version 12. Preset's row 1 is {0, 0}, so size lookups for it
// fall through to row 2.
constexpr VersionTable kVersionTables[] = {
    {S::kPaperSize, 2, {{0, 0}, {kValues, 1}, {kValues, 12}, {0, 0}}},
    {S::kOutputPaper, 3, {{0, 0}, {kValues, 1}, {kValues, 10}, {kValues, 12}}},
    {S::kJobType, 3, {{0, 0}, {MELVDRV_JOB_SIZE_V1, 1}, {MELVDRV_JOB_SIZE_V2, 10}, {MELVDRV_JOB_SIZE_V3, 14}}},
    {S::kScale, 2, {{0, 0}, {kValues, 1}, {kValues, 14}, {0, 0}}},
    {S::kNup, 2, {{0, 0}, {kValues, 1}, {kValues, 10}, {0, 0}}},
    {S::kWatermark, 3,
     {{0, 0}, {MELVDRV_WATERMARK_SIZE_V1, 1}, {MELVDRV_WATERMARK_SIZE_V2, 3}, {MELVDRV_WATERMARK_SIZE_V3, 10}}},
    {S::kSort, 2, {{0, 0}, {kValues, 1}, {kValues, 10}, {0, 0}}},
    {S::kRotation, 3, {{0, 0}, {kValues, 1}, {kValues, 12}, {kValues, 14}}},
    {S::kHeaderFooter, 2, {{0, 0}, {kHeaderFooterV1, 8}, {sizeof(MelvStatusHeaderFooter), 10}, {0, 0}}},
    {S::kPreset, 2, {{0, 0}, {0, 0}, {sizeof(MelvStatusSettingsFile), 11}, {0, 0}}},
    {S::kChapters, 2, {{0, 0}, {kChapterV1, 13}, {sizeof(MelvStatusChapter), 15}, {0, 0}}},
};

// Sizes of the codes without a version table that are not a values record.
struct FixedSize {
  StatusCode code;
  uint32_t size;
};
// Consulted only for codes that have no version table. A code found in neither list is sized as a
// values record.
constexpr FixedSize kFixedSizes[] = {
    {S::kSettingsFile, sizeof(MelvStatusSettingsFile)}, {S::kUserId, MELVDRV_JOB_SIZE_V1},
    {S::kCommand, sizeof(MelvStatusCommand)},           {S::kCopyProtect, sizeof(MelvStatusCopyProtect)},
    {S::kAuthentication, sizeof(MelvStatusAuthentication)}, {S::kNetworkKey, sizeof(MelvStatusNetworkKey)},
    {S::kTray, sizeof(MelvStatusTray)},
};

// Each code's switch item and its ignore flags. Lookups are linear and take the first match, so a
// code should appear once.
constexpr StatusSwitchEntry kSwitches[] = {
    {S::kScale, kdmFuncSelectScale, 0},
    {S::kCover, kdmFuncSelectCover, kSwitchIgnoreBlocked | kSwitchIgnoreCoverOff},
    {S::kMarkSheet, kdmFuncSelectMark, kSwitchIgnoreCoverOff},
    {S::kNup, kdmFuncSelectNup, 0},
    {S::kDuplex, kdmFuncSelectDuplex, 0},
    {S::kWatermarkSelect, kdmFuncSelectWaterMark, 0},
    {S::kMarginShift, kdmFuncSelectMargin, 0},
    {S::kSort, kdmFuncSelectSort, 0},
    {S::kStaple, kdmFuncSelectStaple, 0},
    {S::kPunch, kdmFuncSelectPunch, 0},
    {S::kUserMacro, kdmUseUserMacro, 0},
    {S::kTonerSave, kdmFuncSelectTonerSave, 0},
    {S::kFold, kdmFuncSelectFold, 0},
    {S::kCopyProtect, kdmFuncSelectCopyProtect, 0},
    {S::kManualTrayOrientation, kdmExtOutput2OrientationManualTray, 0},
    {S::kFolding, kdmFunc2SelectFolding, 0},
};
// The count is pinned, so adding or removing a switch row also means updating this assert.
static_assert(sizeof kSwitches / sizeof kSwitches[0] == 16, "16 switch rows");

// Every item helper below goes through here, so a null session reaches the settings calls as a
// null context.
SettingsContext *Context(ApiSession *session) { return session ? session->context : nullptr; }

}  // namespace

// newest is written only on a match; a miss leaves it untouched and returns null.
const StatusVersionRow *ApiFindVersionTable(StatusCode code, uint32_t *newest) {
  for (const VersionTable &table : kVersionTables)
    if (table.code == code) {
      if (newest) *newest = table.newest;
      return table.rows;
    }
  return nullptr;
}

// Example for scale: version 0 becomes 1 (minimum 1); version 9 clamps to 2, which needs an
// effective version of at least 14, otherwise null. taken receives the clamped version.
const StatusVersionRow *ApiTakeRecordVersion(StatusCode code, uint32_t version, uint32_t *taken) {
  uint32_t newest = 0;
  const StatusVersionRow *rows = ApiFindVersionTable(code, &newest);
  if (!rows) return nullptr;
  // Version 0 speaks the first layout; a version the table does not know
  // yet is taken at its newest layout, under that layout's own minimum.
  uint32_t v = version == 0 ? 1 : version;
  if (v > newest) v = newest;
  // The minimum is cast to signed to compare against the signed effective version.
  if (static_cast<int32_t>(rows[v].minimumVersion) > ApiGetEffectiveVersion()) return nullptr;
  if (taken) *taken = v;
  return &rows[v];
}

// Unlike ApiTakeRecordVersion, no interface-version check is made here. The size comes from the
// version table first, then the fixed sizes, then the values record.
uint32_t ApiStatusRecordSize(StatusCode code, uint32_t version) {
  uint32_t newest = 0;
  if (const StatusVersionRow *rows = ApiFindVersionTable(code, &newest)) {
    uint32_t v = version == 0 ? 1 : version;
    if (v > newest) v = newest;
    // Code 56's first layout has no size: it is read at its second.
    return rows[v].size ? rows[v].size : rows[newest].size;
  }
  for (const FixedSize &fixed : kFixedSizes)
    if (fixed.code == code) return fixed.size;
  return kValues;
}

const StatusSwitchEntry *ApiFindStatusSwitch(StatusCode code) {
  for (const StatusSwitchEntry &entry : kSwitches)
    if (entry.code == code) return &entry;
  return nullptr;
}

// -1 stands both for the library's own -1 answer and for a null session.
int32_t ApiAskCapability(ApiSession *session, CapabilityCode code) {
  return session ? ApiGetCaps(session->handle, CodeNumber(code), nullptr) : -1;
}

// A null session therefore reads as absent.
bool ApiHasCapability(ApiSession *session, CapabilityCode code) {
  const int32_t answer = ApiAskCapability(session, code);
  return answer != 0 && answer != -1;
}

// Two calls are made: the first gives the count, the second fills the list. The scan stops at
// whichever of filled and count is smaller. A count of 0 or below returns false before anything is
// allocated.
bool ApiCapabilityListHas(ApiSession *session, CapabilityCode code, uint32_t value) {
  const int32_t count = ApiAskCapability(session, code);
  if (count <= 0) return false;
  auto *values = static_cast<uint32_t *>(CfgAlloc(static_cast<size_t>(count) * sizeof(uint32_t)));
  if (!values) return false;
  const int32_t filled = ApiGetCaps(session->handle, CodeNumber(code), values);
  bool found = false;
  for (int32_t i = 0; i < filled && i < count && !found; ++i) found = values[i] == value;
  CfgFree(values);
  return found;
}

uint32_t ApiItem(ApiSession *session, uint16_t id) {
  return static_cast<uint32_t>(CfgGetItemValue(Context(session), id));
}

void ApiPut(ApiSession *session, uint16_t id, uint32_t value) { CfgSetItemValue(Context(session), id, value); }

// Only verdict 1 allows the value; every other verdict refuses it.
bool ApiAllowed(ApiSession *session, uint16_t id, uint32_t value) {
  return RulIsValueAllowed(id, value, Context(session)) == 1;
}

bool ApiOfferedAndFree(ApiSession *session, uint16_t id) {
  return ApiIsItemOffered(Context(session), id, 0, kOfferedNotExcluded | kOfferedNotMarked) != 0;
}

// Writes just this one descriptor, to the printer ini path the context names. Without a context it
// does nothing.
void ApiStoreItem(ApiSession *session, uint16_t id) {
  SettingsContext *context = Context(session);
  if (!context) return;
  PerWriteItem(context->printer, context, CfgFindDescriptor(context, id), CfgGetPrinterIniPath(context));
}

uint32_t ApiDots(ApiSession *session, uint16_t id, uint32_t units) {
  return CfgDisplayUnitsToItemDots(Context(session), id, static_cast<int32_t>(units));
}

uint32_t ApiUnits(ApiSession *session, uint16_t id) {
  return CfgItemDotsToDisplayUnits(Context(session), id, static_cast<int32_t>(ApiItem(session, id)));
}

// Persistence 1 reloads from printer data and 2 from the ini; any other value leaves the item as
// it is.
void ApiReloadItem(ApiSession *session, uint16_t id) {
  SettingsContext *context = Context(session);
  ItemDescriptor *descriptor = context ? CfgFindDescriptor(context, id) : nullptr;
  if (!descriptor) return;
  if (descriptor->persistence == 1)
    PerReadItemFromPrinterData(context->printer, context, descriptor);
  else if (descriptor->persistence == 2)
    PerReadItemFromIni(context, descriptor, CfgGetPrinterIniPath(context));
}

// clear is applied after set, so a bit in both ends cleared. Example: fields 0x5, set 0x2, clear
// 0x4 gives 0x3.
void ApiSetFieldMask(ApiSession *session, uint32_t set, uint32_t clear) {
  const uint32_t fields = ApiItem(session, dmFields);
  ApiPut(session, dmFields, (fields | set) & ~clear);
}

// The record is read through the ValueRecord view. A set on flag returns false and leaves the
// switch untouched for the caller's on path.
bool ApiSwitchOffPath(ApiSession *session, StatusCode code, const void *record) {
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  if (!entry || static_cast<const ValueRecord *>(record)->on != 0) return false;
  ApiPut(session, static_cast<uint16_t>(entry->item), 0);
  return true;
}

// The on flag is written as given, not narrowed to 0 or 1.
void ApiPutSwitch(ApiSession *session, StatusCode code, const void *record) {
  if (const StatusSwitchEntry *entry = ApiFindStatusSwitch(code))
    ApiPut(session, static_cast<uint16_t>(entry->item), static_cast<const ValueRecord *>(record)->on);
}

// With no switch the verify refuses. An off record always passes; an on record passes only when
// the switch item is already nonzero.
int32_t ApiVerifySwitchOnly(ApiSession *session, StatusCode code, const void *record) {
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  if (!entry) return kRefused;
  return static_cast<const ValueRecord *>(record)->on == 0 || ApiItem(session, static_cast<uint16_t>(entry->item))
             ? kTaken
             : kRefused;
}

// If the switch is already on, this returns true without testing the value. Otherwise the settings
// are snapshotted, the switch and the value are tried together, and the snapshot is restored. A
// failed snapshot sets the resource error.
bool ApiTrySwitchOn(ApiSession *session, StatusCode code, uint16_t id, uint32_t value) {
  SettingsContext *context = Context(session);
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  if (!context || !entry) return false;
  const auto switchItem = static_cast<uint16_t>(entry->item);
  if (ApiItem(session, switchItem)) return true;
  uint8_t *copy = ApiSnapshotSettings(context);
  if (!copy) {
    ApiSetLastError(session, kErrResource);
    return false;
  }
  const bool duplex = code == S::kDuplex;
  ApiPut(session, switchItem, 1);
  ApiPut(session, id, value);
  // For duplex, the device-mode duplex is derived both before and after the switch's node actions,
  // so those actions see the new value and the result reflects them.
  if (duplex) CfgDeriveDmDuplex(context->buffer, context);
  CfgApplyItemNodeActions(context, switchItem);
  if (duplex) CfgDeriveDmDuplex(context->buffer, context);
  ApiMergeDevmode(session, nullptr);
  // This is evaluated before the restore, which discards the trial. It requires both that the
  // switch stayed on and that the value is still allowed.
  const bool passes = ApiItem(session, switchItem) != 0 && ApiAllowed(session, id, value);
  ApiRestoreSettings(context, copy, 1);
  return passes;
}

// memcpy reads four bytes at any alignment. The caller keeps offset + 4 inside the record.
uint32_t ApiField(const void *record, uint32_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof value);
  return value;
}

void ApiPutField(void *record, uint32_t offset, uint32_t value) {
  std::memcpy(static_cast<uint8_t *>(record) + offset, &value, sizeof value);
}

// A null field is false. Otherwise memchr looks for the terminator only within the width bytes.
bool ApiTextEnds(const char *field, uint32_t width) { return field && std::memchr(field, 0, width) != nullptr; }

void ApiItemTextToField(ApiSession *session, uint16_t id, char *field, uint32_t width) {
  SettingsContext *context = Context(session);
  const ItemDescriptor *descriptor = context ? CfgFindDescriptor(context, id) : nullptr;
  const uint8_t *bytes = descriptor ? CfgGetItemAddress(context, descriptor) : nullptr;
  // With no context, descriptor or item address, the field is zero-filled across its whole width.
  if (!bytes) {
    std::memset(field, 0, width);
    return;
  }
  // The item's own bytes need not be ended: read at most its size.
  const uint32_t size = SizeOfWord(descriptor->sizeWord);
  // The buffer is zeroed and the copy capped at 1023 bytes, so the text is terminated even when
  // the item fills its size. For example, a 2000-byte item copies 1023.
  char text[1024] = {};
  std::memcpy(text, bytes, size < sizeof text - 1 ? size : sizeof text - 1);
  ApiCopyNarrow(field, width, text);
}

void ApiFieldToItemText(ApiSession *session, uint16_t id, const char *field) {
  SettingsContext *context = Context(session);
  ItemDescriptor *descriptor = context ? CfgFindDescriptor(context, id) : nullptr;
  if (!descriptor) return;
  const uint32_t size = SizeOfWord(descriptor->sizeWord);
  char text[1024] = {};
  // An item larger than the buffer is left unchanged, with no error set.
  if (size > sizeof text) return;  // the write copies the item's whole size
  ApiCopyNarrow(text, size, field);
  // The item is written from the buffer's address passed as an integer; the buffer was filled by
  // ApiCopyNarrow within the item's size.
  CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(text));
}
