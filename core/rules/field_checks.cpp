// Device-mode field checks and paper-code tests: the description decides
// for a field it describes, the field's fixed set of codes otherwise.
#include "core/description/availability.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/user_lists.hpp"

namespace {

using namespace melv;

// The one paper code RulIsCustomPaperCode accepts.
constexpr int kCustomPaper = 1024;
// Inclusive range of ten codes, 384 to 393. UserIndexOf uses it to decide whether a paper has a
// free-size slot, and RulIsUserDefinedPaperCode uses it as part of its accepted set.
constexpr int kFirstUserSize = 384, kLastUserSize = 393;

using FixedSet = int (*)(int32_t value);
using DescriptionTest = int (*)(uint16_t id, uint32_t value, SettingsContext *context);

// Fallback for a field with no fixed set of codes: a value the description does not describe is
// always rejected.
int NoneValid(int32_t) { return 0; }

// 1 or 0 from the description; 2 or 3 (not described) → the fixed set.
int CheckField(uint16_t id, uint32_t value, bool sixteenBits, SettingsContext *context, FixedSet fallback,
               DescriptionTest test = RulIsValueAllowedPlain) {
  // For 16-bit fields only the low half is kept and sign-extended, so the fixed-set ranges compare
  // signed. For example, 0x0000FFFF and 0x0001FFFF both become -1 rather than 65535 or more.
  const int32_t v = sixteenBits ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
  // The description test also receives the sign-extended value, not the raw argument. Any result
  // other than 1, 2 or 3 rejects.
  switch (test(id, static_cast<uint32_t>(v), context)) {
    case 1: return 1;
    case 2:
    // The fallback sees the same narrowed value v, so a fixed set such as Within(v, 1, 15) never
    // sees the dropped high half.
    case 3: return fallback(v) ? 1 : 0;
    default: return 0;
  }
}

bool Within(int32_t v, int32_t low, int32_t high) { return low <= v && v <= high; }

// Any nonzero result from the value-list lookup counts as listed.
bool Listed(uint16_t id, int32_t v) { return CfgIsInValueList(id, static_cast<uint32_t>(v)) != 0; }

// A paper outside 384-393 gives -1 without asking the slot mapping. The code is narrowed to signed
// 16 bits first, so 0x10180, whose low half is 384, is treated as 384.
int UserIndexOf(uint32_t paper, SettingsContext *context) {
  const int32_t v = static_cast<int16_t>(paper);
  return Within(v, kFirstUserSize, kLastUserSize) ? CfgPaperToFreeSizeSlot(static_cast<uint32_t>(v), context) : -1;
}

}  // namespace

// Example: 7 passes by range alone; 260 passes only if the value list of dmDefaultSource contains
// it.
int RulIsBinCode(int32_t v) { return Within(v, 1, 15) || Listed(item::dmDefaultSource, v) ? 1 : 0; }
int RulIsValueOneOrTwo(int32_t v) { return v == 1 || v == 2 ? 1 : 0; }
int RulIsListedQuality(int32_t v) { return Listed(item::dmPrintQuality, v) ? 1 : 0; }
int RulIsDuplexCode(int32_t v) { return Within(v, 1, 3) ? 1 : 0; }
int RulIsTTOptionCode(int32_t v) { return Within(v, 1, 4) ? 1 : 0; }
int RulIsICMMethodCode(int32_t v) { return Within(v, 1, 4) || Listed(item::dmICMMethod, v) ? 1 : 0; }
int RulIsICMIntentCode(int32_t v) { return v == 1 || v == 2 || Listed(item::dmICMIntent, v) ? 1 : 0; }
int RulIsMediaTypeCode(int32_t v) { return Within(v, 1, 3) || Listed(item::dmMediaType, v) ? 1 : 0; }
int RulIsDitherTypeCode(int32_t v) { return Within(v, 1, 4) || v == 10 || Listed(item::dmDitherType, v) ? 1 : 0; }
// Accepts -4 to -1 only: -2 passes, while 0 and -5 fail.
int RulIsStandardQualityCode(int32_t v) { return Within(v, -4, -1) ? 1 : 0; }

int RulCheckDefaultSource(uint32_t value, SettingsContext *context) {
  // Uses the default description test RulIsValueAllowedPlain, like every check here except
  // orientation.
  return CheckField(item::dmDefaultSource, value, true, context, RulIsBinCode);
}
int RulCheckOrientation(uint32_t value, SettingsContext *context) {
  // Orientation is the only check that passes RulValidatePlainValue as the description test.
  return CheckField(item::dmOrientation, value, true, context, RulIsValueOneOrTwo, RulValidatePlainValue);
}
int RulCheckPaperSize(uint32_t value, SettingsContext *context) {
  // With NoneValid, a paper size is accepted only when the description test itself returns 1.
  return CheckField(item::dmPaperSize, value, true, context, NoneValid);
}
int RulCheckPrintQuality(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmPrintQuality, value, true, context, RulIsListedQuality);
}
int RulCheckDuplex(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmDuplex, value, true, context, RulIsDuplexCode);
}
int RulCheckColor(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmColor, value, true, context, RulIsValueOneOrTwo);
}
int RulCheckTTOption(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmTTOption, value, true, context, RulIsTTOptionCode);
}
int RulCheckICMMethod(uint32_t value, SettingsContext *context) {
  // The four 32-bit fields pass false, so the whole value is reinterpreted as signed and nothing
  // is truncated.
  return CheckField(item::dmICMMethod, value, false, context, RulIsICMMethodCode);
}
int RulCheckICMIntent(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmICMIntent, value, false, context, RulIsICMIntentCode);
}
int RulCheckMediaType(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmMediaType, value, false, context, RulIsMediaTypeCode);
}
int RulCheckDitherType(uint32_t value, SettingsContext *context) {
  return CheckField(item::dmDitherType, value, false, context, RulIsDitherTypeCode);
}
// Accepts every value and ignores the context, which may be null.
int RulAcceptAnyValue(uint32_t, SettingsContext *) { return 1; }

// Codes 1 to 118 pass by range; any other code passes only if the dmPaperSize value list holds it.
int RulIsStandardPaperCode(int32_t v) { return Within(v, 1, 118) || Listed(item::dmPaperSize, v) ? 1 : 0; }
int RulIsCustomPaperCode(int32_t v) { return v == kCustomPaper ? 1 : 0; }
// Accepts 256, 384 to 393, and 448.
int RulIsUserDefinedPaperCode(int32_t v) { return v == 256 || Within(v, kFirstUserSize, kLastUserSize) || v == 448 ? 1 : 0; }

// Zero is rejected up front. Otherwise every slot is mapped back to a paper code with a null
// context, and any slot that matches returns 1. The comparison is unsigned, so a negative v is
// compared as its two's-complement bit pattern.
int RulIsUserPaperSize(int32_t v) {
  if (v == 0) return 0;
  for (int slot = 0; slot < kFreeSizeSlotCount; ++slot) {
    if (CfgFreeSizeSlotToPaper(slot, kFreeSizeSlotCount, nullptr) == static_cast<uint32_t>(v)) return 1;
  }
  return 0;
}

// Reads the current dmPaperSize and gives its free-size slot, or -1 when the paper is not in
// 384-393.
int RulUserPaperIndexOfPaperSize(SettingsContext *context) {
  return UserIndexOf(static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize)), context);
}
int RulUserPaperIndexOfOutPaperSize(SettingsContext *context) {
  return UserIndexOf(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize)), context);
}

// -1 means the watermark function is off. Otherwise the kdmWmID value is returned, truncated to 32
// bits.
int32_t RulGetSelectedWatermark(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmFuncSelectWaterMark) == 0) return -1;
  return static_cast<int32_t>(CfgGetItemValue(context, item::kdmWmID));
}

// Only a value of exactly 1 turns macros on. The result is the option, not the value, minus 135:
// option 135 gives 0 and option 136 gives 1.
int32_t RulGetSelectedUserMacro(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmUseUserMacro) != 1) return -1;
  return static_cast<int32_t>(CfgGetItemOption(context, item::kdmUserPrintMacro)) - 135;
}
