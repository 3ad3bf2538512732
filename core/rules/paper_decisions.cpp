// Effective output paper and fit sizes.
#include "core/paper_decisions.hpp"

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_rules.hpp"

namespace item = melv::item;

namespace {

// Bit of kdmFrontFunc that enables the output A4 fit.
constexpr uint32_t kFrontFuncA4Fit = 8;

int32_t OutPaper(SettingsContext *context) {
  // The stored value is read as a signed 16-bit number, so 0xFFFF becomes -1 before any
  // comparison.
  return static_cast<int16_t>(CfgGetItemValue(context, item::kdmOutPaperSize));
}

// Inclusive range check against kOutPaperFitFirst and kOutPaperFitLast.
bool IsFitValue(int32_t v) { return v >= kOutPaperFitFirst && v <= kOutPaperFitLast; }

}  // namespace

int CfgIsLetterRegion(SettingsContext *context) {
  const bool region = CfgGetItemValue(context, item::kdmDriverType) != 0 && CfgGetItemValue(context, item::kdmLocaleID) != 0;
  // Both items nonzero mark the region, and kdmHiddenFunc16 equal to 1 inverts the answer. A
  // driver type of 2 with locale 0 gives 0 normally and 1 with the hidden function set.
  if (CfgGetItemValue(context, item::kdmHiddenFunc16) == 1) return region ? 0 : 1;
  return region ? 1 : 0;
}

uint32_t CfgGetFitPaperSize(SettingsContext *context) {
  const bool letter = CfgIsLetterRegion(context) == 1;
  uint64_t answer[1] = {0};
  // The answer starts at 0, and only a module that writes exactly 1 selects the smaller size.
  CfgBroadcastModuleEvent(context, kEventFitSizeQuery, answer);
  const bool smaller = answer[0] == 1;
  if (letter) return smaller ? kPaperLetter : kPaperTabloid;
  return smaller ? kPaperA4 : kPaperA3;
}

int CfgCheckOutputA4Fit(SettingsContext *context) {
  if (!(CfgGetItemValue(context, item::kdmFrontFunc) & kFrontFuncA4Fit) ||
      CfgGetItemValue(context, item::kdmExtOutput2A4Fit) == 0)
    return 0;
  const int32_t out = OutPaper(context);
  // The output must keep the input size or be one of the fit values for the fit to apply.
  if (out != kOutPaperKeepInput && !IsFitValue(out)) return 0;
  const uint64_t method = CfgGetItemValue(context, item::kdmPrnMethod);
  if (method == 5 || method == 7) return 0;
  if (CfgGetItemValue(context, item::kdmFuncSelectScale) != 0 && CfgGetItemValue(context, item::kdmScaleType) != 2)
    return 0;
  const uint32_t paper = static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize));
  // A paper already at the fit size needs no fitting; otherwise the model key list decides.
  if (paper == CfgGetFitPaperSize(context)) return 0;
  return CfgIsInModelKeyList(context, paper);
}

uint32_t CfgGetEffectiveOutPaperSize(SettingsContext *context) {
  const int32_t out = OutPaper(context);
  // With keep-input, the input paper is used unless the A4 fit applies. Fit values always resolve
  // to the region's fit size, and any other output size is returned as it is.
  if (out == kOutPaperKeepInput) {
    if (CfgCheckOutputA4Fit(context) == 1) return CfgGetFitPaperSize(context);
    return static_cast<uint32_t>(CfgGetItemValue(context, item::dmPaperSize));
  }
  if (IsFitValue(out)) return CfgGetFitPaperSize(context);
  return static_cast<uint32_t>(out);
}
