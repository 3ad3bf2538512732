// Capability handlers that answer a flag, a number or a pair: whether an
// item is offered or active, ranges in tenths of a millimetre or as words,
// text limits, the custom-size, copy and scale limits, and the model's and
// interface's facts.
#include <cstring>

#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_queries.hpp"
#include "core/units.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/services.hpp"

namespace {

namespace item = melv::item;

constexpr int kFreeSizeMaximum16 = 5, kFreeSizeMinimum16 = 4;  // RulGetFreeSizeRange16's selectors
constexpr int kFreeSizeMaximum32 = 1, kFreeSizeMinimum32 = 0;
// Pages tried in order by TonerSavePage, whose answer is the 1-based index of the first page on
// which toner save is available.
constexpr PageId kTonerSavePages[2] = {PageId::MVX_IDD_PRINTQUALITY, PageId::MVX_IDD_DIALOG_USER_OTHERS};
// Answer of the word ranges when the item has no numeric range.
constexpr uint32_t kNoWord = 0xFFFF;
constexpr uint32_t kColorLockAllowsColor = 2;  // wdmLock8Info

// The item of the capability's table record, narrowed to 16 bits.
uint16_t ItemOf(const ApiCall &call) { return static_cast<uint16_t>(call.command->item); }
uint64_t Value(const ApiCall &call, uint16_t id) { return CfgGetItemValue(call.context, id); }
int32_t Flag(bool yes) { return yes ? 1 : 0; }
// Offered requires only "not excluded"; OfferedFree additionally requires "not marked".
int32_t OfferedItem(const ApiCall &call, uint16_t id) {
  return ApiIsItemOffered(call.context, id, 0, kOfferedNotExcluded);
}

// Device dots converted to metric units at the device resolution; the unit ranges below answer in
// these.
int32_t Units(uint32_t dots) { return static_cast<int32_t>(CfgDotsToUnits(kUnitMetric, dots, kDeviceDpi)); }

// A pair of 16-bit values into data (width first) → length << 16 | width.
int32_t Pair16(ApiCall &call, uint16_t width, uint16_t length) {
  if (call.data) {
    const uint16_t pair[2] = {width, length};
    std::memcpy(call.data, pair, sizeof pair);
  }
  // The packed pair is answered even without data. For example, width 2100 and length 2970 answer
  // 2970 << 16 | 2100 = 194644020.
  return static_cast<int32_t>(uint32_t{length} << 16 | width);
}

int32_t FreeSize16(ApiCall &call, int which) {
  // Pre-zeroed, so any element the rule call leaves unfilled answers 0.
  uint16_t range[2] = {};
  RulGetFreeSizeRange16(call.context, range, which);
  return Pair16(call, range[0], range[1]);
}

int32_t FreeSize32(ApiCall &call, int which) {
  int32_t range[2] = {};
  RulGetFreeSizeRange32(call.context, range, which);
  if (call.data) std::memcpy(call.data, range, sizeof range);
  // The 32-bit form always answers 1. Its values travel only through data, so a count query gets 1
  // with nothing written.
  return 1;
}

int32_t ScaleRange(ApiCall &call, bool maximum) {
  uint16_t low[2] = {}, high[2] = {};
  // Answers -1 when the scale range cannot be read; otherwise the high or low pair is packed as by
  // Pair16.
  if (!RulGetScaleRange(call.context, low, high)) return -1;
  const uint16_t *pair = maximum ? high : low;
  return Pair16(call, pair[0], pair[1]);
}

// The second 16-bit word of a String node's limits: the text's length.
int32_t TextLimitOf(SettingsContext *context, uint16_t id) {
  DescriptionNode *node = ApiFindItemNode(id, context);
  // Answers 0, not -1, when the item has no String node with limits.
  if (!node || !node->values || RulNodeValueShape(node->kind) != kShapeString) return 0;
  return static_cast<const StringLimits *>(node->values)->maxLength;
}

}  // namespace

bool ApiItemRange(SettingsContext *context, uint16_t id, int32_t *minimum, int32_t *maximum) {
  const DescriptionNode *node = RulGetItemNode(id, context);
  // Only a numeric node with a range counts. Either output may be null to read just one end.
  if (!node || RulBaseKind(node->kind) != kKindNumeric || !node->values) return false;
  const auto *range = static_cast<const NumericRange *>(node->values);
  if (minimum) *minimum = range->minimum;
  if (maximum) *maximum = range->maximum;
  return true;
}

namespace capability {

int32_t Always(ApiCall &) { return 1; }

int32_t Offered(ApiCall &call) { return OfferedItem(call, ItemOf(call)); }

int32_t OfferedFree(ApiCall &call) {
  return ApiIsItemOffered(call.context, ItemOf(call), 0, kOfferedNotExcluded | kOfferedNotMarked);
}

int32_t Active(ApiCall &call) { return RulItemHasActiveNode(call.context, 0, ItemOf(call)); }

int32_t RangeMaxUnits(ApiCall &call) {
  int32_t maximum = 0;
  // The range end is taken as unsigned dots before conversion. An item without a numeric range
  // answers -1.
  return ApiItemRange(call.context, ItemOf(call), nullptr, &maximum) ? Units(static_cast<uint32_t>(maximum)) : -1;
}

int32_t RangeMinUnits(ApiCall &call) {
  int32_t minimum = 0;
  return ApiItemRange(call.context, ItemOf(call), &minimum, nullptr) ? Units(static_cast<uint32_t>(minimum)) : -1;
}

int32_t RangeMaxWord(ApiCall &call) {
  int32_t maximum = 0;
  // Only the low 16 bits are kept, so a maximum of 70000 answers 4464. No range answers 0xFFFF
  // rather than -1.
  return ApiItemRange(call.context, ItemOf(call), nullptr, &maximum) ? static_cast<int32_t>(maximum & 0xFFFF)
                                                                      : static_cast<int32_t>(kNoWord);
}

int32_t RangeMinWord(ApiCall &call) {
  int32_t minimum = 0;
  return ApiItemRange(call.context, ItemOf(call), &minimum, nullptr) ? static_cast<int32_t>(minimum & 0xFFFF)
                                                                      : static_cast<int32_t>(kNoWord);
}

int32_t TextLimit(ApiCall &call) { return TextLimitOf(call.context, ItemOf(call)); }

int32_t Color(ApiCall &call) {
  // A model whose colour type is not 1 answers 0. A colour-locked model answers 1 only when the
  // lock value is 2; otherwise the answer is 1.
  if (Value(call, item::kdmMachineTypeColor) != 1) return 0;
  if (CfgIsColorLocked(call.context)) return Flag(Value(call, item::wdmLock8Info) == kColorLockAllowsColor);
  return 1;
}

// Any non-zero landscape angle counts as landscape support.
int32_t Landscape(ApiCall &call) { return Flag(CfgGetConstant(call.context, ConstantSlot::LandscapeAngle) != 0); }

int32_t CustomSizeMax16(ApiCall &call) { return FreeSize16(call, kFreeSizeMaximum16); }
int32_t CustomSizeMin16(ApiCall &call) { return FreeSize16(call, kFreeSizeMinimum16); }
int32_t CustomSizeMax32(ApiCall &call) { return FreeSize32(call, kFreeSizeMaximum32); }
int32_t CustomSizeMin32(ApiCall &call) { return FreeSize32(call, kFreeSizeMinimum32); }

int32_t MaxCopies(ApiCall &call) { return static_cast<int32_t>(RulGetMaxCopies(call.context)); }

int32_t ScaleMax(ApiCall &call) { return ScaleRange(call, true); }
int32_t ScaleMin(ApiCall &call) { return ScaleRange(call, false); }

int32_t Cover(ApiCall &call) {
  return Flag(OfferedItem(call, item::kdmFuncSelectCover) && CfgIsCollateSupported(call.context));
}

int32_t MarkSheet(ApiCall &call) {
  if (!OfferedItem(call, item::kdmFuncSelectMark)) return 0;
  ValueList sources;
  // A source list that cannot be read answers 0 rather than -1.
  if (ApiCollectAllowed(call.context, item::dmDefaultSource, sources) < 0) return 0;
  constexpr uint32_t kAutomatic = 7;  // DMBIN_AUTO
  uint32_t others = 0;
  // Automatic entries are not counted, and at least two other sources are needed: allowed sources
  // {7, 1, 15} count 2 and answer 1.
  for (uint32_t i = 0; i < sources.size(); ++i) others += sources[i] != kAutomatic;
  return Flag(others > 1);
}

int32_t Duplex(ApiCall &call) {
  // A duplex lock answers 1 even without a duplex unit.
  return CfgIsDuplexLocked(call.context) ? 1 : RulHasDuplexUnit(call.context);
}

int32_t ShiftMargin(ApiCall &call) { return ApiHasShiftMarginRanges(call.context); }

int32_t JobBinder(ApiCall &call) { return Flag(PerIsCompanionInstalled(kCompanionJobBinder, call.context) != 0); }

int32_t HardDisk(ApiCall &call) { return Flag(Value(call, item::kdmOutputOptionTypeHDD) != 0); }

int32_t ApiFlagBit(ApiCall &call) {
  // kFunctionBit2 reads its own flag directly. Every other code routed here reads the
  // page-separation flag, and only at or above that interface version.
  if (call.code == CapabilityCode::kFunctionBit2) return ApiHasApiFlag(call.context, kApiFlagFunctionBit2);
  return ApiGetEffectiveVersion() >= MELVDRV_VERSION_PAGE_SEPARATION ? ApiHasApiFlag(call.context, kApiFlagPageSeparation) : 0;
}

int32_t VersionAtLeast(ApiCall &call) {
  // The interface version each flag names.
  const int32_t least = call.code == CapabilityCode::kVersion10 ? 10 : 13;
  return Flag(ApiGetEffectiveVersion() >= least);
}

int32_t SeparationCycle(ApiCall &call) {
  if (!OfferedItem(call, item::kdmExtOutput2SeparationSheet)) return 0;
  int32_t maximum = 0;
  // Answers 0 when the separation sheet is not offered, -1 when the cycle item has no numeric
  // range, and otherwise the cycle's maximum.
  return ApiItemRange(call.context, item::kdmSeparationSheetCycle, nullptr, &maximum) ? maximum : -1;
}

int32_t Authentication(ApiCall &call) {
  if (!OfferedItem(call, item::kdmPrnFuncAuthenticationMode)) return 0;
  PageDescriptor *page = CfgFindPage(call.context, PageId::MVX_IDD_ADVANCED);
  // Secure mode (2) needs three things: the advanced page exists, its choice condition does not
  // evaluate to 1, and secure mode is offered. Otherwise the offered mode answers 1.
  const bool secure = page &&
                      RulEvalRuleChoiceCondition(page->nameIndex, 0, call.context) != 1 &&
                      OfferedItem(call, item::kdmPrnFuncAuthenticationSecureMode);
  return secure ? 2 : 1;
}

int32_t AuthenticationMode(ApiCall &call) {
  // The current mode value, truncated to 32 bits.
  return OfferedItem(call, item::kdmPrnFuncAuthenticationMode)
             ? static_cast<int32_t>(Value(call, item::kdmPrnFuncAuthenticationMode))
             : 0;
}

int32_t CoverMedia(ApiCall &call) {
  constexpr uint16_t kMediaItems[] = {item::kdmCoverMediaType, item::kdmBackCoverMediaType,
                                      item::kdmMPInputMediaType, item::kdmChapterMediaType,
                                      item::kdmReverseCoverMediaType};
  // Any one offered media item is enough.
  for (uint16_t id : kMediaItems)
    if (OfferedItem(call, id)) return 1;
  return 0;
}

int32_t ChapterMax(ApiCall &call) {
  // kChapters is asked without data and without the dispatch's frame. Only an answer of exactly 1
  // lets the stored maximum through.
  return ApiAskCode(call, CapabilityCode::kChapters) == 1 ? static_cast<int32_t>(Value(call, item::wdmChapterMax)) : 0;
}

int32_t MarginOverlap(ApiCall &call) {
  // The overlap is answered only when the edge-corner query answers exactly 1.
  return ApiAskCode(call, CapabilityCode::kEdgeCorner) == 1 ? OfferedItem(call, item::kdmFuncSelectMarginOverlap) : 0;
}

int32_t Folding(ApiCall &call) {
  if (!OfferedItem(call, item::kdmFunc2SelectFolding)) return 0;
  // Needs the folding item offered and at least one of the three folding output options non-zero.
  return Flag(Value(call, item::kdmOutputOption3TypeFoldingPunch) || Value(call, item::kdmOutputOption3TypeFoldingFan) ||
              Value(call, item::kdmOutputOption3TypeFoldingFolder));
}

int32_t TonerSavePage(ApiCall &call) {
  // Returns 1 when toner save is available on the print-quality page, else 2 for the user-others
  // page, else 0.
  for (int i = 0; i < 2; ++i)
    if (ApiIsItemAvailableOnPage(call.context, item::kdmFuncSelectTonerSave, kTonerSavePages[i])) return i + 1;
  return 0;
}

int32_t ColorMatching(ApiCall &call) {
  const uint64_t os = Value(call, item::kdmOSKind);
  // OS kinds 0 and 1 answer 0 without consulting the rule.
  return os != 0 && os != 1 ? RulItemHasActiveNode(call.context, 0, item::kdmColorMatching) : 0;
}

// The colour type value itself rather than a flag, so values above 1 pass through.
int32_t MachineColor(ApiCall &call) { return static_cast<int32_t>(Value(call, item::kdmMachineTypeColor)); }

}  // namespace capability
