// The read-only model tables, generated at build time by melv-modelgen from
// the reviewed data files in core/model/ (never edit the generated source).
// All of them are constant-initialised: loading a library runs no code.
#pragma once

#include "core/item_ids.hpp"  // generated: item ids by field name, table sizes
#include "core/dialog_types.hpp"
#include "core/lookup_types.hpp"
#include "core/model_types.hpp"

namespace melv::model {

// Item descriptor template, ascending ids: 1-1555, then 10001-10434.
extern const ItemDescriptor kItemTemplates[kItemCount];
// Name table, ascending name index.
extern const NameTableEntry kNameRows[kNameCount];
// Value names (option id = value) and value displays (option id = string id),
// in item order.
extern const ValueNameEntry kValueNameRows[kValueNameCount];
extern const ValueNameEntry kValueDisplayRows[kValueDisplayCount];
// The model's driver constants; every context copies them. Slot 64 points
// at kModelFlagsTable.
extern const DriverConstants kDriverConstants;

// Dialogs: the pages in table order, their controls grouped by page (a
// page points at its first), the constraint messages, the item-control
// rows.
extern const PageDescriptor kPageRows[kPageCount];
extern const ControlDescriptor kControlRows[kControlCount];
extern const ConstraintMessage kMessageRows[kMessageCount];
extern const ItemControlRow kItemControlRows[kItemControlCount];

// Lookup tables, each with its end row.
extern const ModelFlagsTable kModelFlagsTable;
extern const CustomMediaRow kCustomMediaRows[kCustomMediaCount + 1];
extern const LockCodePair kLockPairRows[kLockPairCount + 1];
extern const ResolutionRow kResolutionRows[kResolutionCount + 1];
extern const LanguageRow kLanguageRows[kLanguageCount + 1];
extern const ValueListRow kValueListRows[kValueListCount + 1];
extern const FixedIdListRow kFixedIdListRows[kFixedIdListCount + 1];
extern const CodeMapRow kTrayFieldCodeMap[kTrayFieldCodeMapCount + 1];
extern const CodeMapRow kTrayOrientCodeMap[kTrayOrientCodeMapCount + 1];
extern const CodeMapRow kTrayPaperCodeMap[kTrayPaperCodeMapCount + 1];
extern const CodeMapRow kTrayMediaCodeMap[kTrayMediaCodeMapCount + 1];
extern const CodeMapRow kTrayLockCodeMap[kTrayLockCodeMapCount + 1];
extern const CodeMapRow kTrayNumberCodeMap[kTrayNumberCodeMapCount + 1];
extern const CodeMapRow kPaperSizeCodeMap[kPaperSizeCodeMapCount + 1];    // tried first
extern const CodeMapRow kPaperSizeCodeMap2[kPaperSizeCodeMap2Count + 1];  // paper fed rotated
extern const CodeMapRow kMediaTypeCodeMap[kMediaTypeCodeMapCount + 1];
extern const CodeMapRow kReplyCodeItemMap[kReplyCodeItemMapCount + 1];
extern const uint32_t kListedOptionCodes[kListedOptionCodesCount];      // no end row
extern const FreeSizeLimitRow kFreeSizeLimitRows[kFreeSizeLimitCount + 1];
extern const TrayMarginRow kTrayMarginRows[kTrayMarginCount + 1];
extern const PostFormatEntry kPostFormatRows[kPostFormatCount + 1];
extern const PictureRow kPictureRows[kPictureCount + 1];
extern const PictureAreaSet kPictureAreaSets[kPictureAreaSetCount + 1];
// One record per item of the fallback spans, in id order (no end row).
extern const ItemFallbackRecord kItemFallbackRows[kItemFallbackCount];

inline constexpr NameTable kNameTable = {static_cast<int16_t>(kNameCount), kNameRows};
inline constexpr ValueNameTable kValueNameTable = {static_cast<int16_t>(kValueNameCount), kValueNameRows};
inline constexpr ValueNameTable kValueDisplayTable = {static_cast<int16_t>(kValueDisplayCount), kValueDisplayRows};
inline constexpr ModelTable<ItemDescriptor> kItemTemplateTable = {static_cast<int16_t>(kItemCount), kItemTemplates};
inline constexpr ModelTable<PageDescriptor> kPageTemplateTable = {static_cast<int16_t>(kPageCount), kPageRows};
inline constexpr MessageTable kMessageTable = {static_cast<int16_t>(kMessageCount), kMessageRows};

}  // namespace melv::model
