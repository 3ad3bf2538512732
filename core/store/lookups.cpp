// The small lookup tables of the model database and the look-ups over
// them.
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/model_tables.hpp"

namespace {

using namespace melv::model;

// The model has no model-specific tray maps and no model keys.
constexpr CodeMapRow kEmptyCodeMap[] = {{0, 0}};
// The list is kModelKeySeparator followed by the terminating 0.
constexpr uint32_t kModelKeys[] = {kModelKeySeparator, 0};

const ModelFlagsTable *FlagsTable(SettingsContext *context) {
  return static_cast<const ModelFlagsTable *>(CfgGetConstantTable(context, ConstantSlot::ModelFlagsTable));
}

bool SameText(const char16_t *a, const char16_t *b) {
  // An exact, case-sensitive comparison of two zero-terminated strings. u"Abc" matches u"Abc";
  // against u"Abcd" the loop stops at the first string's end, with 0 facing 'd', so they do not
  // match.
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

const CustomMediaRow *CfgGetCustomMediaTable() { return kCustomMediaRows; }
const LockCodePair *CfgGetLockPairTable() { return kLockPairRows; }
const ResolutionRow *CfgGetResolutionTable() { return kResolutionRows; }
const LanguageRow *CfgGetLanguageTable() { return kLanguageRows; }
const ValueListRow *CfgGetValueListIndex() { return kValueListRows; }
const CodeMapRow *CfgGetReplyCodeItemMap() { return kReplyCodeItemMap; }
const FreeSizeLimitRow *CfgGetFreeSizeLimitTable() { return kFreeSizeLimitRows; }

const TrayMarginRow *CfgGetTrayMarginTable() { return kTrayMarginRows; }
const PostFormatEntry *CfgGetPostFormatTable() { return kPostFormatRows; }

const ItemFallbackRecord *CfgGetItemFallbackTable(int *count) {
  if (count) *count = kItemFallbackCount;
  return kItemFallbackRows;
}

const CodeMapRow *CfgGetTrayFieldCodeMap() { return kTrayFieldCodeMap; }
const CodeMapRow *CfgGetTrayOrientCodeMap() { return kTrayOrientCodeMap; }
const CodeMapRow *CfgGetTrayPaperCodeMap() { return kTrayPaperCodeMap; }
const CodeMapRow *CfgGetTrayMediaCodeMap() { return kTrayMediaCodeMap; }
const CodeMapRow *CfgGetTrayLockCodeMap() { return kTrayLockCodeMap; }
const CodeMapRow *CfgGetTrayNumberCodeMap() { return kTrayNumberCodeMap; }
const CodeMapRow *CfgGetPaperSizeCodeMap() { return kPaperSizeCodeMap; }
const CodeMapRow *CfgGetPaperSizeCodeMap2() { return kPaperSizeCodeMap2; }
const CodeMapRow *CfgGetMediaTypeCodeMap() { return kMediaTypeCodeMap; }
// The override maps are empty, so CfgMapDeviceCode gives 0 for any code looked up through them.
const CodeMapRow *CfgGetTrayFieldCodeOverride() { return kEmptyCodeMap; }
const CodeMapRow *CfgGetTrayOrientCodeOverride() { return kEmptyCodeMap; }
const CodeMapRow *CfgGetTrayPaperCodeOverride() { return kEmptyCodeMap; }
const CodeMapRow *CfgGetTrayMediaCodeOverride() { return kEmptyCodeMap; }
const CodeMapRow *CfgGetTrayLockCodeOverride() { return kEmptyCodeMap; }
const CodeMapRow *CfgGetTrayNumberCodeOverride() { return kEmptyCodeMap; }
const uint32_t *CfgGetModelKeyList() { return kModelKeys; }
const void *CfgGetModelLimitRecord() { return nullptr; }

uint32_t CfgMapDeviceCode(const CodeMapRow *map, uint32_t code) {
  // The scan ends at the first row whose value is 0, which makes that row the terminator, so no
  // code can map to 0. A null map or an unknown code gives 0, and with duplicate codes the first
  // row wins.
  for (; map && map->value != 0; ++map) {
    if (map->code == code) return map->value;
  }
  return 0;
}

const ValueListRow *CfgFindValueList(uint16_t id) {
  // The scan stops at the row whose item is 0; items are compared on their low 16 bits.
  for (const ValueListRow *row = kValueListRows; row->item != 0; ++row) {
    if (static_cast<uint16_t>(row->item) == id) return row;
  }
  return nullptr;
}

int CfgIsValueInList(const ValueListRow *row, uint32_t value) {
  // A null row or a null value list gives 0, so an unknown item reports no value as listed.
  if (!row || !row->values) return 0;
  for (uint32_t i = 0; i < row->count; ++i) {
    if (row->values[i] == value) return 1;
  }
  return 0;
}

int CfgIsInValueList(uint16_t id, uint32_t value) { return CfgIsValueInList(CfgFindValueList(id), value); }

const FixedIdListRow *CfgGetFixedIdList(int n) {
  // Valid row indices run from 0 to kFixedIdListCount - 1; any other n gives null.
  return n >= 0 && n < kFixedIdListCount ? &kFixedIdListRows[n] : nullptr;
}

int CfgIsInFixedIdList(int n, uint32_t id) {
  const FixedIdListRow *row = CfgGetFixedIdList(n);
  for (uint32_t i = 0; row && i < row->count; ++i) {
    if (row->ids[i] == id) return 1;
  }
  return 0;
}

const FixedIdListRow *CfgGetFixedIdListTable(int *count) {
  if (count) *count = kFixedIdListCount + 1;
  return kFixedIdListRows;
}

int CfgIsListedOptionCode(uint32_t code) {
  for (uint32_t listed : kListedOptionCodes) {
    if (listed == code) return 1;
  }
  return 0;
}

int CfgGetModelFlagsRowCount(SettingsContext *context) {
  // Row count of the model flags table taken from the context's constant slot, or 0 when the slot
  // yields no table.
  const ModelFlagsTable *table = FlagsTable(context);
  return table ? table->count : 0;
}

const ModelFlagsRow *CfgGetModelFlagsRow(SettingsContext *context, int n) {
  const ModelFlagsTable *table = FlagsTable(context);
  // A table without rows, or an index outside 0 to count - 1, gives null.
  return table && table->rows && n >= 0 && n < table->count ? &table->rows[n] : nullptr;
}

const ModelFlagsRow *CfgFindModelFlagsRow(SettingsContext *context, const char16_t *name) {
  const ModelFlagsTable *table = FlagsTable(context);
  if (!table || !table->rows || !name) return nullptr;
  // The first row whose driverName matches exactly wins, and rows with no driverName are skipped.
  for (uint16_t i = 0; i < table->count; ++i) {
    if (table->rows[i].driverName && SameText(table->rows[i].driverName, name)) return &table->rows[i];
  }
  return nullptr;
}

int CfgIsJobControlBuild() { return 1; }
// Selectors 0 to 5 are on; every higher selector is off.
int CfgIsFeatureEnabled(uint32_t selector) { return selector <= 5 ? 1 : 0; }
int CfgReturnZero() { return 0; }
