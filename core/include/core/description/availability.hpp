// Availability of values: whether an item may take a value under the
// context's description and the driver's own rules on top of it, the
// correction of a value that is not allowed, and the device-mode field
// checks that fall back on fixed value sets when the description is silent.
//
// Verdicts (RulGetValueVerdict): 0 not allowed, 1 allowed, 4 excluded by the
// choice's first condition, 5 marked by its second (counts as allowed).
// Item tests: 1 allowed (or corrected), 0 not allowed, 2 the item is not
// described (no descriptor, or name index 0), 3 the description has no node
// for it (or the node's kind word is TypeUnknown alone).
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"

inline constexpr int kVerdictNotAllowed = 0;
inline constexpr int kVerdictAllowed = 1;
inline constexpr int kVerdictExcluded = 4;
inline constexpr int kVerdictMarked = 5;
inline constexpr int kItemNotDescribed = 2;
inline constexpr int kItemWithoutNode = 3;

// The verdict of a value against a node (none: 1). Checking a layout of item
// 92 while N-up is on may move items 91 and 92 to a layout of the value's
// kind, also when the caller only asks.
int RulGetValueVerdict(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context,
                       DescriptionNode *node);
int RulCheckValueOnNode(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context);
int RulIsValueAllowed(uint16_t id, uint32_t value, SettingsContext *context);
int RulValidateItemValue(uint16_t id, uint32_t value, SettingsContext *context);
// By the node's kind alone: no item-specific rule, marks ignored.
int RulCheckValueByNodeKind(ItemDescriptor *descriptor, uint16_t id, uint32_t value, SettingsContext *context);
int RulIsValueAllowedPlain(uint16_t id, uint32_t value, SettingsContext *context);
int RulValidatePlainValue(uint16_t id, uint32_t value, SettingsContext *context);
// Items 89 and 90 with a Numeric range: a value outside it is written as the
// nearer bound; anything else resets the item from its node.
void RulClampScaleItem(SettingsContext *context, ItemDescriptor *descriptor, uint16_t id, uint32_t value);

int RulIsChoiceOfList(const DescriptionChoice *first, uint32_t option);
int RulIsBooleanValue(uint32_t value);
int RulIsInNumericRange(const NumericRange *range, uint32_t value);
// The N-up kind of a layout of item 92 (0 for none); the first layout of
// kind 1, 10 or 11 for an orientation (dmOrientation 1 portrait).
uint32_t RulNupKindOfLayout(uint32_t layout);
uint32_t RulFirstLayoutOfKind(uint32_t kind, int portrait);

// Device-mode field checks: 1 valid, 0 not. The description decides when it
// describes the field; else the fixed set of the field. 16-bit fields are
// compared as signed 16-bit numbers.
int RulCheckDefaultSource(uint32_t value, SettingsContext *context);
int RulCheckOrientation(uint32_t value, SettingsContext *context);
int RulCheckPaperSize(uint32_t value, SettingsContext *context);
int RulCheckPrintQuality(uint32_t value, SettingsContext *context);
int RulCheckDuplex(uint32_t value, SettingsContext *context);
int RulCheckColor(uint32_t value, SettingsContext *context);
int RulCheckTTOption(uint32_t value, SettingsContext *context);
int RulCheckICMMethod(uint32_t value, SettingsContext *context);
int RulCheckICMIntent(uint32_t value, SettingsContext *context);
int RulCheckMediaType(uint32_t value, SettingsContext *context);
int RulCheckDitherType(uint32_t value, SettingsContext *context);
int RulAcceptAnyValue(uint32_t value, SettingsContext *context);

// The fixed sets.
int RulIsBinCode(int32_t value);
int RulIsValueOneOrTwo(int32_t value);
int RulIsListedQuality(int32_t value);
int RulIsDuplexCode(int32_t value);
int RulIsTTOptionCode(int32_t value);
int RulIsICMMethodCode(int32_t value);
int RulIsICMIntentCode(int32_t value);
int RulIsMediaTypeCode(int32_t value);
int RulIsDitherTypeCode(int32_t value);
int RulIsStandardQualityCode(int32_t value);

// Paper codes.
int RulIsStandardPaperCode(int32_t value);
int RulIsCustomPaperCode(int32_t value);
int RulIsUserDefinedPaperCode(int32_t value);
int RulIsUserPaperSize(int32_t value);
// The custom-size slot of dmPaperSize, resp. kdmOutPaperSize, when it is
// one of the custom sizes 384-393; else -1.
int RulUserPaperIndexOfPaperSize(SettingsContext *context);
int RulUserPaperIndexOfOutPaperSize(SettingsContext *context);

// Item 118 while the watermark is on, else -1; the user quality entry of
// item 179 (its option id - 135) while item 176 is 1, else -1.
int32_t RulGetSelectedWatermark(SettingsContext *context);
int32_t RulGetSelectedUserMacro(SettingsContext *context);

// The item takes, by option id, its description node's current value;
// nothing without a node.
void CfgResetItemFromNode(SettingsContext *context, ItemDescriptor *descriptor);
