// GDIINFO and DEVINFO of a physical device, and the page geometry and code
// page they are made from.
#include "gr64/device_description.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/devmode.h"

namespace item = melv::item;

namespace {

constexpr ULONG kGdiVersion = 0x500;
constexpr ULONG kTextCaps = 0x581F;  // character and stroke output, any rotation, underline, strike-out, vector
constexpr ULONG kAspectDiagonalPerMille = 1414;
constexpr LONG kStyleStepDivisor = 25;
constexpr int16_t kPrintAreaMillimetres = 2;  // kdmExtPrintArea: sizes in millimetres
constexpr ULONG kPatternSizeLimit = 15;        // a larger code is replaced by...
constexpr ULONG kPatternSizeFallback = 5;      // ...6 x 6
constexpr ULONG kAllColours = 0xFFFFFF;

// Dither cell side of each halftone pattern size code 0-15.
constexpr USHORT kDitherCell[kPatternSizeLimit + 1] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

// Resolutions from which each pattern size code applies, largest first.
struct PatternStep {
  ULONG minimum;
  ULONG code;
};
// Scanned from the first row, so the largest minimum not above the resolution wins; the last row's
// minimum of 0 catches every resolution. For example, 600 dpi stops at {400, 7}.
constexpr PatternStep kPatternSteps[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}, {180, 5}, {0, 3}};

// Rows of character set and code page. GrMapCharsetToCodePage returns the first row whose selected
// column equals the value asked for.
constexpr CharsetCodePage kCharsets[] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

constexpr COLORINFO kColorInfo = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0}, {5210, 2100, 0},
    {4750, 5100, 0}, {3127, 3290, 0}, 12500,           12500,           12500,
    585,             120,             0,               0,               0,
    10000,
};

// The default font: 10.5 points high at the resolution, half as wide.
constexpr LONG kFontPoints = 10, kPointsPerInch = 72;
constexpr LONG kFontWeight = 400;
constexpr BYTE kFontOutPrecision = 1, kFontClipPrecision = 2, kFontPitchAndFamily = 17;
constexpr char16_t kFontFace[] = u"\u660E\u671D";

// The depth of a mode and colour setting.
struct ColorDepth {
  ULONG bitsPixel;
  ULONG planes;
  ULONG colors;
  ULONG paletteRegisters;
  bool oneBitHalftone;
};

// True only for raster output with colour process 1 and a monochrome setting. That one case
// selects the one-bit halftone, the two-entry indexed palette and forced dithering.
bool RasterMonochrome(const DriverPdev *device) {
  return GrIsRasterMode(device) && device->colorProcess == 1 && device->state.color == DMCOLOR_MONOCHROME;
}

// Cases are tried in order. Raster mode gives one-bit monochrome or three planes. Otherwise colour
// process 1 gives one bit per pixel: 8 colours for a colour setting, else 2, with the one-bit
// halftone only when monoDeviceSurface is set. Process 2 gives 24 bits, and any other process
// falls back to three planes.
ColorDepth DepthOf(const DriverPdev *device) {
  const uint32_t color = device->state.color;
  const ColorDepth threePlanes{8, 3, kAllColours, kAllColours, false};
  if (GrIsRasterMode(device)) return RasterMonochrome(device) ? ColorDepth{1, 1, 2, 2, true} : threePlanes;
  if (device->colorProcess == 1 && color == DMCOLOR_COLOR) return {1, 1, 8, 20, false};
  if (device->colorProcess == 1)
    return {1, 1, 2, 2, device->monoDeviceSurface != 0 && color == DMCOLOR_MONOCHROME};
  if (device->colorProcess == 2) return {24, 1, kAllColours, kAllColours, false};
  return threePlanes;
}

// A size held in a signed 32-bit field: merged items may claim any size, and
// one too large to express keeps its sign at the field's limit rather than
// wrapping into another size.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The printable size in the unit of kdmExtPrintArea: millimetres, else
// micrometres given negative.
ULONG PhysicalSize(const DriverPdev *device, int32_t tenths) {
  // Integer division drops the last tenth, so 2032 tenths give 203 millimetres. Otherwise the
  // product is formed in 64 bits and clamped, so 2032 tenths become -203200, stored in the ULONG
  // as its unsigned bit pattern.
  if (device->printAreaMode == kPrintAreaMillimetres) return static_cast<ULONG>(tenths / 10);
  return static_cast<ULONG>(Saturated(int64_t{tenths} * -100));
}

LOGFONTW DefaultFont(const DriverPdev *device) {
  LOGFONTW font{};
  // An all-zero LOGFONTW comes back for raster mode, for a non-zero languageId, or when no default
  // font is wanted.
  if (GrIsRasterMode(device) || device->languageId != 0 || device->defaultFontWanted == 0) return font;
  const LONG resolution = device->state.resolution;
  // Adding half the resolution before dividing gives the extra half point. At 600 dpi, (6000 +
  // 300) / 72 = 87 after truncation, and the width becomes 43.
  font.lfHeight = (kFontPoints * resolution + resolution / 2) / kPointsPerInch;
  font.lfWidth = font.lfHeight / 2;
  font.lfWeight = kFontWeight;
  font.lfOutPrecision = kFontOutPrecision;
  font.lfClipPrecision = kFontClipPrecision;
  font.lfPitchAndFamily = kFontPitchAndFamily;
  // sizeof includes the face's terminating zero, so the copied name ends in 0.
  std::memcpy(font.lfFaceName, kFontFace, sizeof kFontFace);
  return font;
}

FLONG GraphicsCaps(const DriverPdev *device) {
  FLONG caps = GrIsRasterMode(device) ? GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER
                                      : GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                                            GCAPS_WINDINGFILL | GCAPS_HALFTONE;
  // Journalling is declined when EMF spooling is off or the filter forces raw output. ICM is
  // offered only with the colour setting, colour matching 1 and ICM type 1 together.
  if (device->emfSpool == 0 || device->filterForceRaw != 0) caps |= GCAPS_DONTJOURNAL;
  if (device->state.color == DMCOLOR_COLOR && device->colorMatching == 1 && device->icmType == 1) caps |= GCAPS_ICM;
  return caps;
}

// The default palette: black and white for one-bit raster pages, else
// colours with blue in the low byte. Null when it cannot be made.
HPALETTE MakePalette(DriverPdev *device) {
  // Non-monochrome devices get an entry-less palette in blue-green-red order. The two-entry table
  // is pool memory, freed as soon as EngCreatePalette returns, whether or not it made a palette.
  if (!RasterMonochrome(device)) return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  auto *entries = static_cast<ULONG *>(GrPoolAlloc(device->state.pool, 2 * sizeof(ULONG)));
  if (entries == nullptr) return nullptr;
  entries[0] = 0x000000;
  entries[1] = 0xFFFFFF;
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
  GrPoolFree(device->state.pool, entries);
  return palette;
}

// The item value is cast to 32 bits, so a wider value keeps only its low bits.
uint32_t Item(const DriverPdev *device, uint16_t id) {
  return static_cast<uint32_t>(CfgGetItemValue(device->settings, id));
}

}  // namespace

void GrReadPageGeometry(DriverPdev *device) {
  device->paperWidthDots = static_cast<int32_t>(Item(device, item::kdmSrcPaperWidthDot));
  device->paperLengthDots = static_cast<int32_t>(Item(device, item::kdmSrcPaperLengthDot));
  PdevWriterState &s = device->state;
  s.printableWidthDots = Item(device, item::kdmSrcPaperPrnWidthDot);
  s.printableLengthDots = Item(device, item::kdmSrcPaperPrnLengthDot);
  // With resolution 0 the tenth-millimetre sizes keep their earlier values instead of dividing by
  // zero. Example: 4800 printable dots at 600 dpi give 4800 * 254 / 600 = 2032 tenths. The 64-bit
  // product cannot overflow before Saturated clamps it.
  if (s.resolution != 0) {
    device->printableWidthTenthMm = Saturated(int64_t{s.printableWidthDots} * 254 / s.resolution);
    device->printableLengthTenthMm = Saturated(int64_t{s.printableLengthDots} * 254 / s.resolution);
  }
  device->offsetXDots = static_cast<int32_t>(Item(device, item::kdmSrcXOffset));
  device->offsetYDots = static_cast<int32_t>(Item(device, item::kdmSrcYOffset));
}

ULONG GrFillGdiInfo(DriverPdev *device, ULONG size, GDIINFO *gdiInfo) {
  const PdevWriterState &s = device->state;
  const ColorDepth depth = DepthOf(device);
  GDIINFO info{};
  info.ulVersion = kGdiVersion;
  info.ulTechnology = DT_RASPRINTER;
  info.ulHorzSize = PhysicalSize(device, device->printableWidthTenthMm);
  info.ulVertSize = PhysicalSize(device, device->printableLengthTenthMm);
  info.ulHorzRes = s.printableWidthDots;
  info.ulVertRes = s.printableLengthDots;
  info.cBitsPixel = depth.bitsPixel;
  info.cPlanes = depth.planes;
  info.ulNumColors = depth.colors;
  info.ulNumPalReg = depth.paletteRegisters;
  info.ulLogPixelsX = info.ulLogPixelsY = s.resolution;
  info.flTextCaps = kTextCaps;
  info.ulAspectX = info.ulAspectY = s.resolution;
  // At 600 dpi the diagonal aspect is 600 * 1414 / 1000 = 848, and denStyleStep is 600 / 25 = 24.
  info.ulAspectXY = s.resolution * kAspectDiagonalPerMille / 1000;
  info.xStyleStep = info.yStyleStep = 1;
  info.denStyleStep = s.resolution / kStyleStepDivisor;
  info.ptlPhysOffset = POINTL{device->offsetXDots, device->offsetYDots};
  info.szlPhysSize = SIZEL{device->paperWidthDots, device->paperLengthDots};
  info.ciDevice = kColorInfo;
  info.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  // The same resolution is passed for both axes, so 600 dpi gives code 7. The clamp below keeps
  // the code within kDitherCell's sixteen entries.
  info.ulHTPatternSize = GrHalftonePatternSize(s.resolution, s.resolution, 0);
  if (info.ulHTPatternSize > kPatternSizeLimit) info.ulHTPatternSize = kPatternSizeFallback;
  info.ulHTOutputFormat = depth.oneBitHalftone ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // The band size is set here as a side effect, whether or not the caller asked for the GDIINFO
  // bytes.
  device->bandWidth = static_cast<int32_t>(s.printableWidthDots);
  device->bandHeight = static_cast<int32_t>(s.printableLengthDots);
  // The whole structure is built regardless of size, so the returned pattern size and the band
  // size do not depend on how many bytes the caller takes.
  if (gdiInfo != nullptr) std::memcpy(gdiInfo, &info, std::min<ULONG>(size, kGdiInfoBytes));
  return info.ulHTPatternSize;
}

int GrFillDevInfo(DriverPdev *device, ULONG size, DEVINFO *devInfo, ULONG patternSize) {
  DEVINFO info{};
  info.flGraphicsCaps = GraphicsCaps(device);
  CharsetCodePage pair{};
  // The charset comes from the current ANSI code page looked up in the table; for example, 932
  // gives 128. A code page missing from the table gives 0.
  const BYTE charset = GrMapCharsetToCodePage(GrGetCodePage(), &pair, kCharsetByCodePage) ? static_cast<BYTE>(pair.charset) : 0;
  info.lfDefaultFont = DefaultFont(device);
  // The ANSI variable and fixed fonts are copied before the charset is set, so only lfDefaultFont
  // carries it; the other two keep 0.
  info.lfAnsiVarFont = info.lfDefaultFont;
  info.lfAnsiFixFont = info.lfDefaultFont;
  info.lfDefaultFont.lfCharSet = charset;
  info.cFonts = 0;
  if (RasterMonochrome(device)) {
    info.iDitherFormat = BMF_1BPP;
    // std::min keeps the index inside kDitherCell. Pattern size 7 at 600 dpi gives an 8 by 8
    // dither cell.
    info.cxDither = info.cyDither = kDitherCell[std::min(patternSize, kPatternSizeLimit)];
    info.flGraphicsCaps |= GCAPS_FORCEDITHER;
  } else {
    info.iDitherFormat = BMF_24BPP;
  }
  // The old palette is deleted before the new one is made. A failure therefore leaves
  // device->palette null and devInfo untouched.
  if (device->palette != nullptr) EngDeletePalette(device->palette);
  device->palette = MakePalette(device);
  if (device->palette == nullptr) return 0;
  info.hpalDefault = device->palette;
  if (devInfo != nullptr) std::memcpy(devInfo, &info, std::min<size_t>(size, sizeof info));
  return 1;
}

// The smaller resolution decides: 600 by 1200 dpi uses 600 and gives 7, or 5 with smaller. The
// lowest code, 3, becomes 1 with smaller.
ULONG GrHalftonePatternSize(ULONG xResolution, ULONG yResolution, int smaller) {
  const ULONG resolution = std::min(xResolution, yResolution);
  ULONG code = 3;
  for (const PatternStep &step : kPatternSteps) {
    if (resolution >= step.minimum) {
      code = step.code;
      break;
    }
  }
  return smaller != 0 ? code - 2 : code;
}

int GrMapCharsetToCodePage(uint32_t value, CharsetCodePage *pair, int direction) {
  if (direction != kCharsetByCharset && direction != kCharsetByCodePage) return 0;
  for (const CharsetCodePage &row : kCharsets) {
    // The direction picks which column is compared. The first matching row is copied out, and pair
    // may be null when only the answer 1 or 0 is wanted.
    if ((direction == kCharsetByCharset ? row.charset : row.codePage) != value) continue;
    if (pair != nullptr) *pair = row;
    return 1;
  }
  return 0;
}

uint32_t GrGetCodePage() {
  USHORT ansi = 0;
  // Only the ANSI code page is wanted, so the OEM code page's out pointer is null.
  EngGetCurrentCodePage(nullptr, &ansi);
  return ansi;
}
