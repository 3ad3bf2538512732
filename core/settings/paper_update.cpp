// The paper items after a paper choice: source and output paper in dots and
// the scale that fits one onto the other, or the chosen custom size loaded.
#include <algorithm>

#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"

namespace item = melv::item;

namespace {

// 100 is both the unscaled value SetScale writes and the middle argument of each CfgScaleRatio
// call.
constexpr int32_t kUnscaled = 100;
// Fits the source onto the output only while kdmFuncSelectScale is exactly 1.
constexpr uint32_t kScaleFitToPaper = 2;

// Keeps the low 16 bits of the item value and sign-extends them, so a stored 0xFFFF reads as -1.
int32_t Signed16(SettingsContext *context, uint16_t id) {
  return static_cast<int16_t>(static_cast<uint16_t>(CfgGetItemValue(context, id)));
}

// Both ends of the range count as fit sizes.
bool IsFitSize(int32_t paper) { return paper >= kOutPaperFitFirst && paper <= kOutPaperFitLast; }

// The paper items' values are their option ids.
int32_t Dots(SettingsContext *context, uint16_t id) { return static_cast<int32_t>(CfgGetItemOption(context, id)); }

// The horizontal and vertical scales are always written together, so the page keeps its aspect.
void SetScale(SettingsContext *context, int32_t scale) {
  CfgSetItemOption(context, item::kdmScaleH, static_cast<uint32_t>(scale));
  CfgSetItemOption(context, item::kdmScaleV, static_cast<uint32_t>(scale));
}

// Both papers are applied before the ratios are taken, so the dot items already hold the new sizes
// when they are read.
void ApplyPaperChange(SettingsContext *context) {
  const int32_t out = Signed16(context, item::kdmOutPaperSize);
  const bool fit = IsFitSize(out);
  CfgApplySourcePaperRotated(static_cast<uint32_t>(Signed16(context, item::dmPaperSize)), item::dmPaperSize, context,
                             context->buffer);
  CfgApplyOutputPaperRotated(fit ? CfgGetFitPaperSize(context) : static_cast<uint32_t>(out), item::kdmOutPaperSize,
                             context, context->buffer);
  const bool scaling = CfgGetItemValue(context, item::kdmFuncSelectScale) == 1;
  const bool fitToPaper = scaling && CfgGetItemValue(context, item::kdmScaleType) == kScaleFitToPaper;
  if (fit || fitToPaper) {
    // A source side of 0 gives the ratio -1.
    const int32_t w = CfgScaleRatio(Dots(context, item::kdmDstPaperWidthDot), kUnscaled,
                                    Dots(context, item::kdmSrcPaperWidthDot));
    const int32_t l = CfgScaleRatio(Dots(context, item::kdmDstPaperLengthDot), kUnscaled,
                                    Dots(context, item::kdmSrcPaperLengthDot));
    // The smaller ratio wins: with w of 80 and l of 90 the scale becomes 80, which fits both
    // sides.
    SetScale(context, std::min(w, l));
  } else if (out == kOutPaperKeepInput && !(CfgGetItemValue(context, item::kdmFuncSelectScale) &&
                                            CfgGetItemValue(context, item::kdmScaleType) != kScaleFitToPaper)) {
    // Keep-input output without a manual scale goes back to 100. Any other output leaves the scale
    // as it was.
    SetScale(context, kUnscaled);
  }
}

void LoadCustomSizeOf(SettingsContext *context, uint16_t id) {
  const int32_t paper = Signed16(context, id);
  // Codes of 0x8000 and up read as negative through Signed16, and this test skips them.
  if (CfgIsFreeSizePaper(static_cast<uint32_t>(paper)) && paper >= 0)
    CfgLoadFreeSizeEntry(context, CfgPaperToFreeSizeSlot(static_cast<uint32_t>(paper), context));
}

}  // namespace

void CfgApplyPaperUpdate(SettingsContext *context, int kind) {
  if (!context || !context->buffer) return;
  // An unknown kind changes nothing.
  switch (kind) {
    case kPaperUpdateChanged: return ApplyPaperChange(context);
    case kPaperUpdateCustomInput: return LoadCustomSizeOf(context, item::dmPaperSize);
    case kPaperUpdateCustomOutput: return LoadCustomSizeOf(context, item::kdmOutPaperSize);
    default: return;
  }
}
