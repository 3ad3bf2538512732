// Source paper (items 40-45) and output paper (items 47-52) in dots from a
// paper code: the description's printable area of the code's option, or
// for a user size its custom-size slot at the destination resolution.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/build_variant.hpp"
#include "core/description/availability.hpp"
#include "core/description/paper_geometry.hpp"
#include "core/devmode_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "plat/devmode.h"
#include "settings/devmode_bytes.hpp"

namespace item = melv::item;
namespace dm = melv::dm;

namespace {

constexpr size_t kLengthAt = offsetof(DEVMODEW, dmPaperLength), kWidthAt = offsetof(DEVMODEW, dmPaperWidth);
constexpr uint32_t kSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

// The six paper items of one side: length, width, printable length and
// width, left and top margin.
struct PaperItems {
  uint16_t first;
  constexpr uint16_t at(int n) const { return static_cast<uint16_t>(first + n); }
};
constexpr PaperItems kSourceItems{item::kdmSrcPaperLengthDot};
constexpr PaperItems kOutputItems{item::kdmDstPaperLengthDot};

// The printable area of a paper option; all zero when none is described.
struct Area {
  RECT rect{};
  POINT size{};  // paper width (x) and length (y) in dots
  bool found = false;
};

Area AreaOf(SettingsContext *context, uint32_t option) {
  Area area;
  area.found = RulGetPrintableArea(context, &area.rect, &area.size, option) != 0;
  return area;
}

// 1200-dpi dots at another resolution. 64 bits: a slot's size comes from
// the per-printer ini unclamped, and 70000 dots at 32767 dpi pass 2^31; a
// negative result (a damaged size or resolution) counts as none.
uint32_t DotsAt(int64_t dots, int64_t dpi) {
  const int64_t scaled = dots * dpi / 1200;
  return static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, UINT32_MAX));
}

void SetItem(SettingsContext *context, uint16_t id, uint32_t value) { CfgSetItemValue(context, id, value); }
uint32_t GetItem(SettingsContext *context, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context, id)); }

// Length and width with the margins of the area: the printable sizes take
// the margin off both sides.
void WriteDots(SettingsContext *context, PaperItems items, uint32_t length, uint32_t width, const RECT &margins) {
  const auto left = static_cast<uint32_t>(margins.left), top = static_cast<uint32_t>(margins.top);
  SetItem(context, items.at(0), length);
  SetItem(context, items.at(1), width);
  SetItem(context, items.at(2), length - 2 * top);
  SetItem(context, items.at(3), width - 2 * left);
  SetItem(context, items.at(4), left);
  SetItem(context, items.at(5), top);
}

// Sizes and margins from a described printable area.
void WriteArea(SettingsContext *context, PaperItems items, const Area &area) {
  const RECT &r = area.rect;
  SetItem(context, items.at(0), static_cast<uint32_t>(area.size.y));
  SetItem(context, items.at(1), static_cast<uint32_t>(area.size.x));
  SetItem(context, items.at(2), static_cast<uint32_t>(r.bottom) - static_cast<uint32_t>(r.top));
  SetItem(context, items.at(3), static_cast<uint32_t>(r.right) - static_cast<uint32_t>(r.left));
  SetItem(context, items.at(4), static_cast<uint32_t>(r.left));
  SetItem(context, items.at(5), static_cast<uint32_t>(r.top));
}

// Loads the custom-size slots, refills the paper's slot from its items and
// copies it into the source (915-919 of the source side) or output custom
// items; the slot, or null.
const FreeSizeSlot *LoadUserSlot(SettingsContext *context, uint32_t paper, bool source) {
  CfgLoadFreeSizeTable(context);
  const int slot = CfgPaperToFreeSizeSlot(paper, context);
  CfgFillFreeSizeSlot(context, paper, slot);
  if (source) CfgFreeSizeSlotToSrcItems(context, slot);
  else CfgFreeSizeSlotToItems(context, slot);
  return CfgGetFreeSizeSlot(context, slot);
}

// A slot side kept within the display-unit limits of item 916 (width) or
// 917 (length); a clamped side becomes the limit's even 1200-dpi dots.
int64_t ClampToLimits(SettingsContext *context, uint16_t limitItem, int64_t dots) {
  uint32_t minimum = 0, maximum = 0;
  if (!CfgGetFreeSizeLimits(context, limitItem, &minimum, &maximum)) return dots;
  const int32_t side = static_cast<int32_t>(std::clamp<int64_t>(dots, INT32_MIN, INT32_MAX));
  const uint32_t units = CfgItemDotsToDisplayUnits(context, 0, side);
  if (units < minimum) return CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(minimum));
  if (units > maximum) return CfgDisplayUnitsToItemDots(context, 0, static_cast<int32_t>(maximum));
  return dots;
}

uint32_t TenthMm(int64_t dots) {
  return CfgDotsToUnits(kUnitMetric, static_cast<uint32_t>(std::clamp<int64_t>(dots, 0, UINT32_MAX)), kDeviceDpi);
}

// A user size of the source side: the slot clamped into the custom limits,
// turned as the library turns it, in dots at kdmDstResolutionW; the device
// mode takes its size unless it is beyond the longest user paper.
void ApplySourceUserSize(uint32_t paper, const Area &area, SettingsContext *context, uint8_t *devmode, bool rotate) {
  const FreeSizeSlot *slot = LoadUserSlot(context, paper, true);
  int64_t length = ClampToLimits(context, item::wdmFreeSizeLength, slot ? slot->length : 0);
  int64_t width = ClampToLimits(context, item::wdmFreeSizeWidth, slot ? slot->width : 0);
  const CoreVariant variant = CfgGetBuildVariant();
  const bool turn = dm::IsLandscape(devmode) && (rotate || variant == CoreVariant::Gr);
  if (turn) std::swap(length, width);
  const bool over = length > kFreeSizeOverDots || width > kFreeSizeOverDots;
  CfgSetItemValue(context, item::kdmFuncSelectFreeShortOver, over ? 1 : 0);
  const int32_t resolution = CfgGetDstResolutionW(context);
  WriteDots(context, kSourceItems, DotsAt(length, resolution), DotsAt(width, resolution), area.rect);
  // Only melvexc hands the device mode the slot's own orientation back.
  if (turn && variant == CoreVariant::Exc) std::swap(length, width);
  if (over) {
    dm::PutShort(devmode, kLengthAt, 0);
    dm::PutShort(devmode, kWidthAt, 0);
    dm::ClearFieldBits(devmode, kSizeBits);
  } else {
    uint64_t record[2] = {reinterpret_cast<uintptr_t>(devmode), 0};
    CfgBroadcastModuleEvent(context, kEventDevmodeSizeFromItems, record);
    // A module that fills the size itself (the inch entry) answers 1.
    if (record[1] == 0) {
      dm::PutShort(devmode, kLengthAt, static_cast<int32_t>(TenthMm(length)));
      dm::PutShort(devmode, kWidthAt, static_cast<int32_t>(TenthMm(width)));
    }
    dm::SetFieldBits(devmode, kSizeBits);
  }
  dm::SetFieldBits(devmode, DM_PAPERSIZE);
}

void ApplySourcePaper(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode, bool rotate) {
  if (!context || !context->buffer) return;
  if (!devmode) devmode = context->buffer;
  const Area area = AreaOf(context, CfgValueToOption(context, CfgFindDescriptor(context, id), paper));
  CfgSetItemValue(context, item::kdmFuncSelectFreeShortOver, 0);
  const auto code = static_cast<int32_t>(paper);
  if (RulIsUserPaperSize(code)) return ApplySourceUserSize(paper, area, context, devmode, rotate);
  if (!RulCheckPaperSize(paper, context) || !area.found) return;
  WriteArea(context, kSourceItems, area);
  SIZE described{};
  if (RulGetPaperDimensions(context, &described, id)) {
    dm::PutShort(devmode, kLengthAt, described.cy);
    dm::PutShort(devmode, kWidthAt, described.cx);
  }
  dm::ClearFieldBits(devmode, kSizeBits);
  dm::SetFieldBits(devmode, DM_PAPERSIZE);
}

// Items 596 and 597: the described size of the output paper.
void SetOutputPaperMillimetres(SettingsContext *context) {
  SIZE out{};
  if (RulGetOutPaperDimensions(context, &out)) {
    SetItem(context, item::kdmDstPaperLengthMM, static_cast<uint32_t>(out.cy));
    SetItem(context, item::kdmDstPaperWidthMM, static_cast<uint32_t>(out.cx));
  }
}

void CopySourceToOutput(SettingsContext *context) {
  for (int n = 0; n < 6; ++n) SetItem(context, kOutputItems.at(n), GetItem(context, kSourceItems.at(n)));
}

// The printable area of a code through the item's own option list when it
// offers the code, else through dmPaperSize's.
Area OutputAreaOf(SettingsContext *context, uint16_t id, uint32_t code) {
  const ItemDescriptor *own = CfgFindDescriptor(context, id);
  const ItemDescriptor *list = CfgIsValueOffered(context, own, code) ? own : CfgFindDescriptor(context, item::dmPaperSize);
  return AreaOf(context, CfgValueToOption(context, list, code));
}

void WriteUserOutputSize(SettingsContext *context, const Area &area, int64_t length, int64_t width) {
  WriteDots(context, kOutputItems, DotsAt(length, CfgGetDstResolutionH(context)),
            DotsAt(width, CfgGetDstResolutionW(context)), area.rect);
}

void ApplyOutputPaper(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode, bool rotate) {
  if (!context || !context->buffer) return;
  if (!devmode) devmode = context->buffer;
  if (CfgGetBuildVariant() == CoreVariant::Gr) return GrApplyOutputPaper(paper, id, context, devmode);
  SetOutputPaperMillimetres(context);
  uint32_t code = paper;
  if (RulIsCustomPaperCode(static_cast<int32_t>(code))) {
    code = static_cast<uint32_t>(dm::GetShort(context->buffer, offsetof(DEVMODEW, dmPaperSize)));
    // The output keeps a user size of the input exactly.
    if (RulIsUserPaperSize(static_cast<int32_t>(code))) return CopySourceToOutput(context);
  }
  const Area area = OutputAreaOf(context, id, code);
  if (RulIsUserPaperSize(static_cast<int32_t>(code))) {
    const FreeSizeSlot *slot = LoadUserSlot(context, code, false);
    int64_t length = slot ? slot->length : 0, width = slot ? slot->width : 0;
    if (rotate && dm::IsLandscape(devmode)) std::swap(length, width);
    return WriteUserOutputSize(context, area, length, width);
  }
  if (!RulCheckPaperSize(code, context) || !area.found) return;
  WriteArea(context, kOutputItems, area);
}

}  // namespace

void CfgApplySourcePaperUnrotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode) {
  ApplySourcePaper(paper, id, context, devmode, false);
}
void CfgApplySourcePaperRotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode) {
  ApplySourcePaper(paper, id, context, devmode, true);
}
void CfgApplyOutputPaperUnrotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode) {
  ApplyOutputPaper(paper, id, context, devmode, false);
}
void CfgApplyOutputPaperRotated(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *devmode) {
  ApplyOutputPaper(paper, id, context, devmode, true);
}

void GrApplyOutputPaper(uint32_t paper, uint16_t id, SettingsContext *context, uint8_t *) {
  if (!context || !context->buffer) return;
  SetOutputPaperMillimetres(context);
  if (RulIsCustomPaperCode(static_cast<int32_t>(paper))) {
    CopySourceToOutput(context);
    const auto size = static_cast<uint32_t>(dm::GetShort(context->buffer, offsetof(DEVMODEW, dmPaperSize)));
    if (RulIsUserPaperSize(static_cast<int32_t>(size))) LoadUserSlot(context, size, false);
    return;
  }
  const Area area = OutputAreaOf(context, id, paper);
  if (RulIsUserPaperSize(static_cast<int32_t>(paper))) {
    const FreeSizeSlot *slot = LoadUserSlot(context, paper, false);
    int64_t length = slot ? slot->length : 0, width = slot ? slot->width : 0;
    if (slot && slot->orientation == DMORIENT_LANDSCAPE) std::swap(length, width);
    return WriteUserOutputSize(context, area, length, width);
  }
  if (!RulCheckPaperSize(paper, context) || !area.found) return;
  WriteArea(context, kOutputItems, area);
}

void CfgSetSourcePaperFromDevmodeSize(uint8_t *devmode, SettingsContext *context) {
  if (!context || !context->buffer) return;
  if (!devmode) devmode = context->buffer;
  // A standard print-quality code is no resolution: no dots.
  const int32_t quality = CfgGetPrintQuality(context);
  const uint32_t dpi = quality > 0 ? static_cast<uint32_t>(quality) : 0;
  const Area area = AreaOf(context, CfgValueToOption(context, CfgFindDescriptor(context, item::dmPaperSize), kUserPaperSize));
  auto dots = [&](size_t at) {
    const int32_t tenths = dm::GetShort(devmode, at);
    return CfgUnitsToDots(kUnitMetric, tenths > 0 ? static_cast<uint32_t>(tenths) : 0, dpi);
  };
  WriteDots(context, kSourceItems, dots(kLengthAt), dots(kWidthAt), area.rect);
}
