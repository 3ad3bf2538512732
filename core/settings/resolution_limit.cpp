// The resolution limit by paper size, resolution lock and tint block.
#include "core/resolution_limit.hpp"

#include "core/description/resolution_table.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"
#include "plat/devmode.h"

namespace item = melv::item;

namespace {

// This is both the quality above which the paper size is checked and the quality returned when the
// paper does not fit.
constexpr uint32_t kLoweredQuality = 600;
// With the tint block UI on in the device-mode path, this print quality yields the lowered quality
// without any paper check.
constexpr int32_t kTintBlockQuality = 200;
// For this output paper code, the wide-limit check measures the source paper instead of the output
// paper.
constexpr uint32_t kCustomOutPaper = 1024;
constexpr uint64_t kPosterKind = 9;
// Poster N-up types: 32769 doubles one side, and each type above 32769 multiplies both sides by
// its distance from 32768.
constexpr uint32_t kPosterBase = 32768, kPosterTwoSheets = 32769;
constexpr uint64_t kScaleFit = 2, kScaleZoom = 1;
// kdmLoadShare 0-2 (automatic, printer and driver, 32-bit) take the wide
// limit, every other value the narrow one.
constexpr uint64_t kLastWideShare = 2;

uint32_t Unsigned(SettingsContext *context, uint16_t id) {
  return static_cast<uint32_t>(CfgGetItemValue(context, id));
}

// Both dimensions must be at or below the limit; a dimension equal to it passes.
bool Within(SettingsContext *context, uint16_t width, uint16_t length, uint32_t limit) {
  return Unsigned(context, width) <= limit && Unsigned(context, length) <= limit;
}

// The locked resolution: its record, or none when the lock is off or its
// code is unknown.
const ResolutionRow *LockedResolution(SettingsContext *context) {
  if (!CfgIsResolutionLocked(context)) return nullptr;
  return RulFindResolution(Unsigned(context, item::kdmLockDstResolutionBoth));
}

// Step 3: the resolution items, then source and output paper, from the
// fields the device mode held when the call began.
void RefreshFromFields(SettingsContext *context, int deviceModePath, uint32_t fields) {
  uint8_t *devmode = context->buffer;
  // The paper size code is read after the fields and before the resolution sync.
  const uint32_t source = Unsigned(context, item::dmPaperSize);
  // Path 0 takes print quality as the master resolution, and any other path takes the destination
  // width. The device-mode paper size is used only when both DM_PAPERLENGTH and DM_PAPERWIDTH are
  // set; one flag alone falls back to the paper size code.
  if (deviceModePath == 0) {
    CfgSyncResolutionFromPrintQuality(devmode, context);
    if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
      CfgSetSourcePaperFromDevmodeSize(devmode, context);
    else
      CfgApplySourcePaperUnrotated(source, item::dmPaperSize, context, devmode);
  } else {
    CfgSyncResolutionFromDstResolution(devmode, context);
    CfgApplySourcePaperUnrotated(source, item::dmPaperSize, context, devmode);
  }
  // The output paper is applied after the source paper, on both paths.
  CfgApplyOutputPaperUnrotated(Unsigned(context, item::kdmOutPaperSize), item::kdmOutPaperSize, context, devmode);
}

bool PaperFits(SettingsContext *context) {
  // Any quality at or below 600 fits: 300 returns true without reading the paper sizes.
  if (Unsigned(context, item::dmPrintQuality) <= kLoweredQuality) return true;
  const uint64_t share = CfgGetItemValue(context, item::kdmLoadShare);
  if (share <= kLastWideShare) {
    return Unsigned(context, item::kdmOutPaperSize) == kCustomOutPaper ? RulIsSrcPaperWithinWideLimit(context) != 0
                                                                       : RulIsOutPaperWithinWideLimit(context) != 0;
  }
  // Shares above 2 need both the output paper and the scaled source paper within the narrow limit.
  return RulIsOutPaperWithinLimit(context) && RulIsScaledPaperWithinLimit(context);
}

}  // namespace

int RulIsOutPaperWithinLimit(SettingsContext *context) {
  return Within(context, item::kdmDstPaperWidthDot, item::kdmDstPaperLengthDot, kNarrowPaperLimit) ? 1 : 0;
}

int RulIsOutPaperWithinWideLimit(SettingsContext *context) {
  return Within(context, item::kdmDstPaperWidthDot, item::kdmDstPaperLengthDot, kWidePaperLimit) ? 1 : 0;
}

int RulIsSrcPaperWithinWideLimit(SettingsContext *context) {
  return Within(context, item::kdmSrcPaperWidthDot, item::kdmSrcPaperLengthDot, kWidePaperLimit) ? 1 : 0;
}

int RulIsScaledPaperWithinLimit(SettingsContext *context) {
  // Dimensions are widened to 64 bits before the percentage products below.
  int64_t w = static_cast<int32_t>(Unsigned(context, item::kdmSrcPaperWidthDot));
  int64_t l = static_cast<int32_t>(Unsigned(context, item::kdmSrcPaperLengthDot));
  if (CfgGetItemValue(context, item::kdmFuncSelectScale)) {
    const uint64_t type = CfgGetItemValue(context, item::kdmScaleType);
    const int64_t h = Unsigned(context, item::kdmScaleH), v = Unsigned(context, item::kdmScaleV);
    // Zoom scales both sides by the horizontal percentage, and fit leaves the sizes unchanged. Any
    // other type scales width by h and length by v, so width 4000 at h 150 becomes 6000.
    if (type == kScaleZoom) {
      w = w * h / 100;
      l = l * h / 100;
    } else if (type != kScaleFit) {
      w = w * h / 100;
      l = l * v / 100;
    }
  } else if (CfgGetItemValue(context, item::kdmFuncSelectNup) && CfgGetItemValue(context, item::kdmNUPPOSTKind) == kPosterKind) {
    const uint32_t type = static_cast<uint16_t>(Unsigned(context, item::kdmNUPType));
    // Two sheets doubles the shorter side, or the length when the sides are equal: 3000 by 4000
    // becomes 6000 by 4000.
    if (type == kPosterTwoSheets) {
      if (w >= l) l *= 2;
      else w *= 2;
    } else if (type > kPosterBase) {
      w *= type - kPosterBase;
      l *= type - kPosterBase;
    }
  }
  return w <= kNarrowPaperLimit && l <= kNarrowPaperLimit ? 1 : 0;
}

// Returns 0 when nothing needs lowering, else the quality to lower to. Returns 0 without a context
// or buffer.
uint16_t RulResolveResolutionLimit(SettingsContext *context, int deviceModePath, int strict) {
  if (!context || !context->buffer) return 0;
  if (deviceModePath == 0 && CfgGetItemValue(context, item::kdmFunc2SelectTintBlockUI) &&
      CfgGetPrintQuality(context) == kTintBlockQuality)
    return kLoweredQuality;
  // The fields are captured before the refresh; it chooses the source paper from these flags.
  const uint32_t fields = Unsigned(context, item::dmFields);
  const ResolutionRow *lock = LockedResolution(context);
  // This is the item the sync copies from, so writing the lock's x here spreads the locked
  // resolution to every resolution item.
  const uint16_t held = deviceModePath == 0 ? item::dmPrintQuality : item::kdmDstResolutionW;
  uint32_t before = 0;
  if (lock) {
    before = Unsigned(context, held);
    CfgSetItemValue(context, held, lock->x);
  }
  RefreshFromFields(context, deviceModePath, fields);
  uint32_t quality = PaperFits(context) ? 0 : kLoweredQuality;
  if (lock) {
    // Non-strict mode reports any difference from the value held before the lock; strict mode
    // reports only a drop below it. With 1200 held and 600 computed, both modes keep 600, capped
    // at the lock's x. With 0 held and 600 computed, strict returns 0.
    const bool lowers = strict == 0 ? before != quality : quality < before;
    if (!lowers) quality = 0;
    else if (lock->x < quality) quality = lock->x;
  }
  return static_cast<uint16_t>(quality);
}

// Non-strict comparison against the value held before the lock.
uint16_t RulApplyDevmodeResolution(SettingsContext *context, int flag) {
  return RulResolveResolutionLimit(context, flag, 0);
}

// Strict: reports only a quality below the value held before the lock.
uint16_t RulCheckResolutionOver(SettingsContext *context, int flag) {
  return RulResolveResolutionLimit(context, flag, 1);
}
