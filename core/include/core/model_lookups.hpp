// The small lookup tables of the model database and the look-ups over
// them. Every getter returns the model's read-only table with its end row
// (see lookup_types.hpp); the tables are shared by all contexts.
#pragma once

#include <cstdint>

#include "core/lookup_types.hpp"
#include "core/settings_context.hpp"

// Table getters.
const CustomMediaRow *CfgGetCustomMediaTable();
const LockCodePair *CfgGetLockPairTable();
const ResolutionRow *CfgGetResolutionTable();
const LanguageRow *CfgGetLanguageTable();
const ValueListRow *CfgGetValueListIndex();
const CodeMapRow *CfgGetReplyCodeItemMap();
const FreeSizeLimitRow *CfgGetFreeSizeLimitTable();
// The model's tray-margin table (ended by tray 0).
const TrayMarginRow *CfgGetTrayMarginTable();
const PostFormatEntry *CfgGetPostFormatTable();
const ItemFallbackRecord *CfgGetItemFallbackTable(int *count);
const CodeMapRow *CfgGetTrayFieldCodeMap();
const CodeMapRow *CfgGetTrayOrientCodeMap();
const CodeMapRow *CfgGetTrayPaperCodeMap();
const CodeMapRow *CfgGetTrayMediaCodeMap();
const CodeMapRow *CfgGetTrayLockCodeMap();
const CodeMapRow *CfgGetTrayNumberCodeMap();
const CodeMapRow *CfgGetPaperSizeCodeMap();   // tried first
const CodeMapRow *CfgGetPaperSizeCodeMap2();  // a paper fed rotated
const CodeMapRow *CfgGetMediaTypeCodeMap();
// Model-specific variants of the tray maps: the model has none, so each is
// an empty map (its end row) and the default maps apply.
const CodeMapRow *CfgGetTrayFieldCodeOverride();
const CodeMapRow *CfgGetTrayOrientCodeOverride();
const CodeMapRow *CfgGetTrayPaperCodeOverride();
const CodeMapRow *CfgGetTrayMediaCodeOverride();
const CodeMapRow *CfgGetTrayLockCodeOverride();
const CodeMapRow *CfgGetTrayNumberCodeOverride();
// Two runs of keys separated by kModelKeySeparator and ended by 0; empty.
const uint32_t *CfgGetModelKeyList();
inline constexpr uint32_t kModelKeySeparator = 1027;
// The per-model limit record: the model has none (null).
const void *CfgGetModelLimitRecord();

// The value of the first row of a code map whose code matches; 0 when none
// does (or for a null map).
uint32_t CfgMapDeviceCode(const CodeMapRow *map, uint32_t code);

// Allowed-value lists.
const ValueListRow *CfgFindValueList(uint16_t id);
// 1 when the item has a list holding the value; 0 otherwise and for items
// without a list.
int CfgIsInValueList(uint16_t id, uint32_t value);
// 1 when the value is among the row's values; 0 for a null row.
int CfgIsValueInList(const ValueListRow *row, uint32_t value);

// Fixed id lists 0-12.
const FixedIdListRow *CfgGetFixedIdList(int n);  // null beyond 12
int CfgIsInFixedIdList(int n, uint32_t id);
// The table with its end row; count (optional) receives 14.
const FixedIdListRow *CfgGetFixedIdListTable(int *count);

// 1 for the eight device option codes that the option fetch notes apart.
int CfgIsListedOptionCode(uint32_t code);

// The model-flags table (driver constant slot 64 of the context, the
// model's without one).
int CfgGetModelFlagsRowCount(SettingsContext *context);
const ModelFlagsRow *CfgGetModelFlagsRow(SettingsContext *context, int n);
// The first row whose driver name is present and equals the name exactly.
const ModelFlagsRow *CfgFindModelFlagsRow(SettingsContext *context, const char16_t *name);

// Fixed answers of the build.
int CfgIsJobControlBuild();                  // 1
int CfgIsFeatureEnabled(uint32_t selector);  // 1 for selectors 0-5
int CfgReturnZero();
