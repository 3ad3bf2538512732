// The terms the status handlers share: version tables, the switch table,
// capability answers, item reads and writes with their rule tests, the
// switch paths and the switch-on trial, and record fields.
#include "status/status_terms.hpp"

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

namespace {

using namespace melv::item;

struct VersionTable {
  uint32_t code;
  uint32_t newest;
  StatusVersionRow rows[4];
};

constexpr VersionTable kVersionTables[] = {
    {7, 2, {{0, 0}, {32, 1}, {32, 12}, {0, 0}}},
    {8, 3, {{0, 0}, {32, 1}, {32, 10}, {32, 12}}},
    {10, 3, {{0, 0}, {392, 1}, {408, 10}, {484, 14}}},
    {11, 2, {{0, 0}, {32, 1}, {32, 14}, {0, 0}}},
    {14, 2, {{0, 0}, {32, 1}, {32, 10}, {0, 0}}},
    {16, 3, {{0, 0}, {372, 1}, {412, 3}, {420, 10}}},
    {19, 2, {{0, 0}, {32, 1}, {32, 10}, {0, 0}}},
    {28, 3, {{0, 0}, {32, 1}, {32, 12}, {32, 14}}},
    {47, 2, {{0, 0}, {104, 8}, {108, 10}, {0, 0}}},
    {56, 2, {{0, 0}, {0, 0}, {824, 11}, {0, 0}}},
    {67, 2, {{0, 0}, {36, 13}, {40, 15}, {0, 0}}},
};

// Sizes of the codes without a version table that are not 32 bytes.
struct FixedSize {
  uint32_t code;
  uint32_t size;
};
constexpr FixedSize kFixedSizes[] = {{1, 824}, {26, 392}, {50, 300}, {55, 172}, {59, 524}, {60, 44}, {63, 56}};
constexpr uint32_t kSimpleRecordSize = 32;

constexpr StatusSwitchEntry kSwitches[] = {
    {11, kdmFuncSelectScale, 0},
    {12, kdmFuncSelectCover, kSwitchIgnoreBlocked | kSwitchIgnoreCoverOff},
    {13, kdmFuncSelectMark, kSwitchIgnoreCoverOff},
    {14, kdmFuncSelectNup, 0},
    {15, kdmFuncSelectDuplex, 0},
    {17, kdmFuncSelectWaterMark, 0},
    {18, kdmFuncSelectMargin, 0},
    {19, kdmFuncSelectSort, 0},
    {20, kdmFuncSelectStaple, 0},
    {21, kdmFuncSelectPunch, 0},
    {262, kdmUseUserMacro, 0},
    {264, kdmFuncSelectTonerSave, 0},
    {51, kdmFuncSelectFold, 0},
    {55, kdmFuncSelectCopyProtect, 0},
    {58, kdmExtOutput2OrientationManualTray, 0},
    {79, kdmFunc2SelectFolding, 0},
};
static_assert(sizeof kSwitches / sizeof kSwitches[0] == 16, "16 switch rows");

constexpr uint32_t kOnFlagOffset = 28;

SettingsContext *Context(ApiSession *session) { return session ? session->context : nullptr; }

}  // namespace

const StatusVersionRow *ApiFindVersionTable(uint32_t code, uint32_t *newest) {
  for (const VersionTable &table : kVersionTables)
    if (table.code == code) {
      if (newest) *newest = table.newest;
      return table.rows;
    }
  return nullptr;
}

const StatusVersionRow *ApiTakeRecordVersion(uint32_t code, uint32_t version, uint32_t *taken) {
  uint32_t newest = 0;
  const StatusVersionRow *rows = ApiFindVersionTable(code, &newest);
  if (!rows) return nullptr;
  // Version 0 speaks the first layout; a version the table does not know
  // yet is taken at its newest layout, under that layout's own minimum.
  uint32_t v = version == 0 ? 1 : version;
  if (v > newest) v = newest;
  if (static_cast<int32_t>(rows[v].minimumVersion) > ApiGetEffectiveVersion()) return nullptr;
  if (taken) *taken = v;
  return &rows[v];
}

uint32_t ApiStatusRecordSize(uint32_t code, uint32_t version) {
  uint32_t newest = 0;
  if (const StatusVersionRow *rows = ApiFindVersionTable(code, &newest)) {
    uint32_t v = version == 0 ? 1 : version;
    if (v > newest) v = newest;
    // Code 56's first layout has no size: it is read at its second.
    return rows[v].size ? rows[v].size : rows[newest].size;
  }
  for (const FixedSize &fixed : kFixedSizes)
    if (fixed.code == code) return fixed.size;
  return kSimpleRecordSize;
}

const StatusSwitchEntry *ApiFindStatusSwitch(uint32_t code) {
  for (const StatusSwitchEntry &entry : kSwitches)
    if (static_cast<uint32_t>(entry.code) == code) return &entry;
  return nullptr;
}

int32_t ApiAskCapability(ApiSession *session, uint32_t code) {
  return session ? ApiGetCaps(session->handle, code, nullptr) : -1;
}

bool ApiHasCapability(ApiSession *session, uint32_t code) {
  const int32_t answer = ApiAskCapability(session, code);
  return answer != 0 && answer != -1;
}

bool ApiCapabilityListHas(ApiSession *session, uint32_t code, uint32_t value) {
  const int32_t count = ApiAskCapability(session, code);
  if (count <= 0) return false;
  auto *values = static_cast<uint32_t *>(CfgAlloc(static_cast<size_t>(count) * sizeof(uint32_t)));
  if (!values) return false;
  const int32_t filled = ApiGetCaps(session->handle, code, values);
  bool found = false;
  for (int32_t i = 0; i < filled && i < count && !found; ++i) found = values[i] == value;
  CfgFree(values);
  return found;
}

uint32_t ApiItem(ApiSession *session, uint16_t id) {
  return static_cast<uint32_t>(CfgGetItemValue(Context(session), id));
}

void ApiPut(ApiSession *session, uint16_t id, uint32_t value) { CfgSetItemValue(Context(session), id, value); }

bool ApiAllowed(ApiSession *session, uint16_t id, uint32_t value) {
  return RulIsValueAllowed(id, value, Context(session)) == 1;
}

bool ApiOfferedAndFree(ApiSession *session, uint16_t id) {
  return ApiIsItemOffered(Context(session), id, 0, kOfferedNotExcluded | kOfferedNotMarked) != 0;
}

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

void ApiReloadItem(ApiSession *session, uint16_t id) {
  SettingsContext *context = Context(session);
  ItemDescriptor *descriptor = context ? CfgFindDescriptor(context, id) : nullptr;
  if (!descriptor) return;
  if (descriptor->persistence == 1)
    PerReadItemFromPrinterData(context->printer, context, descriptor);
  else if (descriptor->persistence == 2)
    PerReadItemFromIni(context, descriptor, CfgGetPrinterIniPath(context));
}

void ApiSetFieldMask(ApiSession *session, uint32_t set, uint32_t clear) {
  const uint32_t fields = ApiItem(session, dmFields);
  ApiPut(session, dmFields, (fields | set) & ~clear);
}

bool ApiSwitchOffPath(ApiSession *session, uint32_t code, const void *record) {
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  if (!entry || ApiField(record, kOnFlagOffset) != 0) return false;
  ApiPut(session, static_cast<uint16_t>(entry->item), 0);
  return true;
}

void ApiPutSwitch(ApiSession *session, uint32_t code, const void *record) {
  if (const StatusSwitchEntry *entry = ApiFindStatusSwitch(code))
    ApiPut(session, static_cast<uint16_t>(entry->item), ApiField(record, kOnFlagOffset));
}

int32_t ApiVerifySwitchOnly(ApiSession *session, uint32_t code, const void *record) {
  const StatusSwitchEntry *entry = ApiFindStatusSwitch(code);
  if (!entry) return kRefused;
  return ApiField(record, kOnFlagOffset) == 0 || ApiItem(session, static_cast<uint16_t>(entry->item)) ? kTaken
                                                                                                       : kRefused;
}

bool ApiTrySwitchOn(ApiSession *session, uint32_t code, uint16_t id, uint32_t value) {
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
  const bool duplex = code == 15;
  ApiPut(session, switchItem, 1);
  ApiPut(session, id, value);
  if (duplex) CfgDeriveDmDuplex(context->buffer, context);
  CfgApplyItemNodeActions(context, switchItem);
  if (duplex) CfgDeriveDmDuplex(context->buffer, context);
  ApiMergeDevmode(session, nullptr);
  const bool passes = ApiItem(session, switchItem) != 0 && ApiAllowed(session, id, value);
  ApiRestoreSettings(context, copy, 1);
  return passes;
}

uint32_t ApiField(const void *record, uint32_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof value);
  return value;
}

void ApiPutField(void *record, uint32_t offset, uint32_t value) {
  std::memcpy(static_cast<uint8_t *>(record) + offset, &value, sizeof value);
}

bool ApiTextEnds(const char *field, uint32_t width) { return field && std::memchr(field, 0, width) != nullptr; }

void ApiItemTextToField(ApiSession *session, uint16_t id, char *field, uint32_t width) {
  SettingsContext *context = Context(session);
  const ItemDescriptor *descriptor = context ? CfgFindDescriptor(context, id) : nullptr;
  const uint8_t *bytes = descriptor ? CfgGetItemAddress(context, descriptor) : nullptr;
  if (!bytes) {
    std::memset(field, 0, width);
    return;
  }
  // The item's own bytes need not be ended: read at most its size.
  const uint32_t size = SizeOfWord(descriptor->sizeWord);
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
  if (size > sizeof text) return;  // the write copies the item's whole size
  ApiCopyNarrow(text, size, field);
  CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(text));
}
