// GDIINFO and DEVINFO as the graphics engine receives them, from device
// records whose fields the tests set, and end to end through the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "gr64/device_description.hpp"
#include "gr_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using DeviceDescription = GrPrinterFixture;

// Holds what one Describe call yields. The palette fields are filled only when GrFillDevInfo
// returns 1, because the palette is read through a translation object while the device that owns
// it still lives.
struct Described {
  GDIINFO gdi{};
  DEVINFO dev{};
  int result = 0;
  USHORT paletteMode = 0;             // of the default palette, read while it lived
  std::vector<ULONG> paletteColors;   // an indexed palette's colours
};

void ReadPalette(Described &d) {
  // Translates the default palette onto itself, so that its type and its colours can be read from
  // the source side of the translation object.
  XLATEOBJ *xlate = PlatEngCreateXlate(d.dev.hpalDefault, d.dev.hpalDefault, 0);
  ASSERT_NE(xlate, nullptr);
  d.paletteMode = xlate->iSrcType;
  // The first call, with a count of 0 and no buffer, returns how many entries the palette holds.
  // The vector is sized to that count before the second call copies the entries into it.
  d.paletteColors.resize(XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, 0, nullptr));
  XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, static_cast<ULONG>(d.paletteColors.size()), d.paletteColors.data());
  PlatEngDeleteXlate(xlate);
}

// GDIINFO and DEVINFO of a record after `set`.
template <typename Set>
Described Describe(Set set) {
  // Every case starts from the same record: 600 dpi, a printable area of 4800 by 6800 dots and of
  // 2032 by 2878 tenths of a millimetre, and enhanced-metafile spooling on. Each test's `set` then
  // changes only what that test examines.
  LocalPdev device;
  device->state.resolution = 600;
  device->state.printableWidthDots = 4800;
  device->state.printableLengthDots = 6800;
  device->printableWidthTenthMm = 2032;
  device->printableLengthTenthMm = 2878;
  device->emfSpool = 1;
  set(*device.get());
  Described d;
  // The halftone pattern size that GrFillGdiInfo returns must equal the one it writes into
  // GDIINFO. It is passed on to GrFillDevInfo so that both structures are built from one value.
  const ULONG pattern = GrFillGdiInfo(device.get(), sizeof d.gdi, &d.gdi);
  EXPECT_EQ(pattern, d.gdi.ulHTPatternSize);
  d.result = GrFillDevInfo(device.get(), sizeof d.dev, &d.dev, pattern);
  // Filling the descriptions also sets the record's band to the whole printable area in dots.
  // DEVINFO hands the engine the record's own palette handle.
  EXPECT_EQ(device->bandWidth, static_cast<int32_t>(device->state.printableWidthDots));
  EXPECT_EQ(device->bandHeight, static_cast<int32_t>(device->state.printableLengthDots));
  EXPECT_EQ(d.dev.hpalDefault, device->palette);
  // Only a successful DEVINFO fill leaves a palette worth reading.
  if (d.result == 1) ReadPalette(d);
  return d;
}

TEST_F(DeviceDescription, TheResolutionSetsAspectStylesPatternAndDefaultFont) {
  struct Case {
    uint16_t resolution;
    ULONG aspectXY;
    LONG styleStep;
    ULONG pattern;
    LONG fontHeight;
  };
  // In these rows the style denominator is the resolution divided by 25 and truncated: 179 gives
  // 7.16, so 7. The font height is the resolution times 7 divided by 48, truncated: 300 gives
  // 43.75, so 43. The width is half the height, truncated: 87 / 2 gives 43. The rows 179 and 180
  // straddle a halftone step, where 180 reaches pattern 5 and 179 stays at 3.
  const Case cases[] = {
      {600, 848, 24, 7, 87}, {1200, 1696, 48, 11, 175}, {300, 424, 12, 5, 43}, {150, 212, 6, 3, 21},
      {2400, 3393, 96, 15, 350}, {179, 253, 7, 3, 26}, {180, 254, 7, 5, 26},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.resolution);
    // Each case builds a fresh record through Describe. Only the resolution and the wish for a
    // default font differ from Describe's starting values. The font must be wanted so that
    // lfHeight is filled in at every resolution.
    const Described d = Describe([&](DriverPdev &p) {
      p.state.resolution = c.resolution;
      p.defaultFontWanted = 1;
    });
    EXPECT_EQ(d.gdi.ulLogPixelsX, c.resolution);
    EXPECT_EQ(d.gdi.ulAspectX, c.resolution);
    EXPECT_EQ(d.gdi.ulAspectXY, c.aspectXY);
    EXPECT_EQ(d.gdi.denStyleStep, c.styleStep);
    EXPECT_EQ(d.gdi.xStyleStep, 1);
    EXPECT_EQ(d.gdi.ulHTPatternSize, c.pattern);
    EXPECT_EQ(d.dev.lfDefaultFont.lfHeight, c.fontHeight);
    EXPECT_EQ(d.dev.lfDefaultFont.lfWidth, c.fontHeight / 2);
  }
}

TEST_F(DeviceDescription, TheDefaultFontIsWantedOnlyOnVectorPagesOfLanguageZero) {
  struct Case {
    const char *name;
    bool raster;
    int16_t language;
    uint32_t wanted;
    bool font;
  };
  // Only the first row meets every condition. Each other row breaks exactly one of them: the
  // wanted flag cleared, language 1, or a raster page. Any of these leaves the default font
  // zeroed.
  const Case cases[] = {
      {"vector, language 0, item 353", false, 0, 1, true},
      {"without item 353", false, 0, 0, false},
      {"language 1", false, 1, 1, false},
      {"raster", true, 0, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Described d = Describe([&](DriverPdev &p) {
      p.state.resolution = 1200;
      p.state.rasterMode = c.raster ? 1 : 0;
      p.languageId = c.language;
      p.defaultFontWanted = c.wanted;
    });
    const LOGFONTW &f = d.dev.lfDefaultFont;
    if (c.font) {
      EXPECT_EQ(f.lfHeight, 175);
      EXPECT_EQ(f.lfWidth, 87);
      EXPECT_EQ(f.lfWeight, 400);
      EXPECT_EQ(f.lfOutPrecision, 1);
      EXPECT_EQ(f.lfClipPrecision, 2);
      EXPECT_EQ(f.lfPitchAndFamily, 17);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(f.lfFaceName)), u"\u660E\u671D");
    } else {
      EXPECT_EQ(f.lfHeight, 0);
      EXPECT_EQ(f.lfFaceName[0], 0);
    }
    // Both ANSI fonts are copies of the default font with the character set forced to 0, whether
    // or not the default font was filled. The device reports no fonts of its own.
    LOGFONTW ansi = f;
    ansi.lfCharSet = 0;
    EXPECT_EQ(std::memcmp(&d.dev.lfAnsiVarFont, &ansi, sizeof ansi), 0);
    EXPECT_EQ(std::memcmp(&d.dev.lfAnsiFixFont, &ansi, sizeof ansi), 0);
    EXPECT_EQ(d.dev.cFonts, 0u);
  }
}

TEST_F(DeviceDescription, ThePrintAreaModeChoosesMillimetresOrNegativeMicrometres) {
  for (int16_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    const Described d = Describe([&](DriverPdev &p) {
      p.printAreaMode = mode;
      p.printableWidthTenthMm = 2000;
      p.printableLengthTenthMm = 2970;
    });
    // Mode 2 reports the printable size in millimetres, so 2000 tenths gives 200. Modes 0, 1 and 3
    // report it as negative micrometres: 2000 × 100 = 200000, negated.
    EXPECT_EQ(static_cast<LONG>(d.gdi.ulHorzSize), mode == 2 ? 200 : -200000);
    EXPECT_EQ(static_cast<LONG>(d.gdi.ulVertSize), mode == 2 ? 297 : -297000);
  }
  // A size too large for micrometres gives the farthest negative size, not
  // a wrapped one.
  for (int32_t tenths : {INT32_MAX, 21474837}) {
    // The width 21474837 × 100 = 2147483700 exceeds INT32_MAX by 53, so it lands on INT32_MIN, as
    // INT32_MAX itself does. The length 21474836 × 100 = 2147483600 still fits and is only
    // negated.
    SCOPED_TRACE(tenths);
    const Described d = Describe([&](DriverPdev &p) {
      p.printAreaMode = 0;
      p.printableWidthTenthMm = tenths;
      p.printableLengthTenthMm = 21474836;
    });
    EXPECT_EQ(static_cast<LONG>(d.gdi.ulHorzSize), INT32_MIN);
    EXPECT_EQ(static_cast<LONG>(d.gdi.ulVertSize), -2147483600);
  }
}

TEST_F(DeviceDescription, TheColourTableByModeProcessAndColour) {
  struct Case {
    const char *name;
    bool raster;
    int16_t process;
    uint32_t color;
    int16_t mono;
    ULONG bits, planes, colors, registers, halftone;
    bool oneBitDither;
  };
  const ULONG all = 0xFFFFFF;
  // Among these rows, only a raster page with colour process 1 in monochrome gets the two-entry
  // indexed palette and the forced 8 × 8 one-bit dither. On vector pages, the monochrome-surface
  // flag switches the halftone format to 1 bpp only while the page colour is 1. With colour 2 or 0
  // it stays 24 bpp.
  const Case cases[] = {
      {"raster, process 1, monochrome", true, 1, 1, 0, 1, 1, 2, 2, HT_FORMAT_1BPP, true},
      {"raster, process 1, colour", true, 1, 2, 0, 8, 3, all, all, HT_FORMAT_24BPP, false},
      {"raster, process 0", true, 0, 1, 0, 8, 3, all, all, HT_FORMAT_24BPP, false},
      {"vector, process 1, colour", false, 1, 2, 0, 1, 1, 8, 20, HT_FORMAT_24BPP, false},
      {"vector, process 1, monochrome", false, 1, 1, 0, 1, 1, 2, 2, HT_FORMAT_24BPP, false},
      {"vector, process 1, monochrome surface", false, 1, 1, 1, 1, 1, 2, 2, HT_FORMAT_1BPP, false},
      {"vector, process 1, colour, monochrome surface", false, 1, 2, 1, 1, 1, 8, 20, HT_FORMAT_24BPP, false},
      {"vector, process 1, colour 0, monochrome surface", false, 1, 0, 1, 1, 1, 2, 2, HT_FORMAT_24BPP, false},
      {"vector, process 2", false, 2, 2, 0, 24, 1, all, all, HT_FORMAT_24BPP, false},
      {"vector, process 0", false, 0, 2, 1, 8, 3, all, all, HT_FORMAT_24BPP, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Described d = Describe([&](DriverPdev &p) {
      p.state.rasterMode = c.raster ? 1 : 0;
      p.colorProcess = c.process;
      p.state.color = c.color;
      p.monoDeviceSurface = c.mono;
    });
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.gdi.cBitsPixel, c.bits);
    EXPECT_EQ(d.gdi.cPlanes, c.planes);
    EXPECT_EQ(d.gdi.ulNumColors, c.colors);
    EXPECT_EQ(d.gdi.ulNumPalReg, c.registers);
    EXPECT_EQ(d.gdi.ulHTOutputFormat, c.halftone);
    // Raster and vector pages start from different capability sets. The forced-dither bit is the
    // only one these rows expect on top of the base set.
    const FLONG base = c.raster ? 0x430u : 0x1Fu;
    if (c.oneBitDither) {
      EXPECT_EQ(d.dev.iDitherFormat, BMF_1BPP);
      EXPECT_EQ(d.dev.cxDither, 8);
      EXPECT_EQ(d.dev.cyDither, 8);
      EXPECT_EQ(d.dev.flGraphicsCaps, base | GCAPS_FORCEDITHER);
      EXPECT_EQ(d.paletteMode, PAL_INDEXED);
      EXPECT_EQ(d.paletteColors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
    } else {
      EXPECT_EQ(d.dev.iDitherFormat, BMF_24BPP);
      EXPECT_EQ(d.dev.cxDither, 0);
      EXPECT_EQ(d.dev.flGraphicsCaps, base);
      EXPECT_EQ(d.paletteMode, PAL_BGR);
    }
  }
}

TEST_F(DeviceDescription, TheFixedMembersOfGdiInfo) {
  const Described d = Describe([](DriverPdev &p) {
    p.offsetXDots = 100;
    p.offsetYDots = 120;
    p.paperWidthDots = 4960;
    p.paperLengthDots = 7016;
  });
  // GDIINFO copies the record's offsets and paper size straight through. Its resolutions come from
  // Describe's printable dots, 4800 by 6800. The test also checks a sample of the fixed
  // colour-information members.
  EXPECT_EQ(d.gdi.ulVersion, 0x500u);
  EXPECT_EQ(d.gdi.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(d.gdi.ulHorzRes, 4800u);
  EXPECT_EQ(d.gdi.ulVertRes, 6800u);
  EXPECT_EQ(d.gdi.flTextCaps, 0x581Fu);
  EXPECT_EQ(d.gdi.ptlPhysOffset.x, 100);
  EXPECT_EQ(d.gdi.ptlPhysOffset.y, 120);
  EXPECT_EQ(d.gdi.szlPhysSize.cx, 4960);
  EXPECT_EQ(d.gdi.szlPhysSize.cy, 7016);
  EXPECT_EQ(d.gdi.ulPrimaryOrder, PRIMARY_ORDER_CBA);
  EXPECT_EQ(d.gdi.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
  EXPECT_EQ(d.gdi.ulDevicePelsDPI, 0u);
  const COLORINFO &ci = d.gdi.ciDevice;
  EXPECT_EQ(ci.Red.x, 6380);
  EXPECT_EQ(ci.Blue.y, 932);
  EXPECT_EQ(ci.AlignmentWhite.x, 3127);
  EXPECT_EQ(ci.GreenGamma, 12500);
  EXPECT_EQ(ci.MagentaInCyanDye, 585);
  EXPECT_EQ(ci.YellowInCyanDye, 120);
  EXPECT_EQ(ci.MagentaInYellowDye, 10000);
}

TEST_F(DeviceDescription, DontJournalAndColourMatchingCapabilities) {
  struct Case {
    const char *name;
    uint32_t emfSpool;
    int32_t forceRaw;
    uint32_t color;
    uint8_t matching, icm;
    FLONG extra;
  };
  // DONTJOURNAL appears when enhanced-metafile spooling is off or when a filter forces the raw
  // stream. Among these rows, ICM appears only for colour 2 with matching mode 1 and ICM type 1.
  // Each row that changes one of these three values loses it.
  const Case cases[] = {
      {"enhanced metafiles", 1, 0, 1, 0, 0, 0},
      {"no enhanced metafiles", 0, 0, 1, 0, 0, GCAPS_DONTJOURNAL},
      {"a filter forcing the raw stream", 1, 1, 1, 0, 0, GCAPS_DONTJOURNAL},
      {"colour matching on the host", 1, 0, 2, 1, 1, GCAPS_ICM},
      {"colour matching on a monochrome page", 1, 0, 1, 1, 1, 0},
      {"another matching mode", 1, 0, 2, 2, 1, 0},
      {"another ICM type", 1, 0, 2, 1, 2, 0},
      {"both", 0, 0, 2, 1, 1, GCAPS_DONTJOURNAL | GCAPS_ICM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Described d = Describe([&](DriverPdev &p) {
      p.emfSpool = c.emfSpool;
      p.filterForceRaw = c.forceRaw;
      p.state.color = c.color;
      p.colorMatching = c.matching;
      p.icmType = c.icm;
    });
    EXPECT_EQ(d.dev.flGraphicsCaps & (GCAPS_DONTJOURNAL | GCAPS_ICM), c.extra);
  }
}

TEST_F(DeviceDescription, TheDefaultFontsCharacterSetFollowsTheAnsiCodePage) {
  struct Case {
    const char *codePage;
    BYTE charset;
  };
  // The host's ANSI code page chooses the default font's character set even when no default font
  // is wanted: 932 gives 128, 1251 gives 204, 874 gives 222, and 437 and 1252 give 0. The ANSI
  // variable font keeps 0 in every case.
  for (const Case &c : {Case{"932", 128}, Case{"437", 0}, Case{"1252", 0}, Case{"1251", 204}, Case{"874", 222}}) {
    SCOPED_TRACE(c.codePage);
    // The platform settings with the code page are put in place before Describe creates and fills
    // the record.
    use_platform_ini(std::string("[system]\nansi_code_page = ") + c.codePage + "\n");
    const Described d = Describe([](DriverPdev &p) { p.defaultFontWanted = 0; });
    EXPECT_EQ(d.dev.lfDefaultFont.lfCharSet, c.charset);
    EXPECT_EQ(d.dev.lfAnsiVarFont.lfCharSet, 0);
  }
}

TEST_F(DeviceDescription, CallersGetAtMostTheirSizeAndKeepTheirTails) {
  LocalPdev device;
  device->state.resolution = 600;
  // These buffers are larger than the structures and filled with 0xCD. Any byte written past
  // sizeof(GDIINFO) or sizeof(DEVINFO) then shows up in the loops below.
  std::vector<uint8_t> gdi(400, 0xCD), dev(sizeof(DEVINFO) + 40, 0xCD);
  GrFillGdiInfo(device.get(), static_cast<ULONG>(gdi.size()), reinterpret_cast<GDIINFO *>(gdi.data()));
  ASSERT_EQ(GrFillDevInfo(device.get(), static_cast<ULONG>(dev.size()), reinterpret_cast<DEVINFO *>(dev.data()), 7), 1);
  EXPECT_EQ(reinterpret_cast<GDIINFO *>(gdi.data())->ulLogPixelsY, 600u);
  for (size_t n = sizeof(GDIINFO); n < gdi.size(); ++n) ASSERT_EQ(gdi[n], 0xCD) << n;
  for (size_t n = sizeof(DEVINFO); n < dev.size(); ++n) ASSERT_EQ(dev[n], 0xCD) << n;
  // A short buffer takes its own size only.
  std::vector<uint8_t> shortGdi(12, 0xCD), shortDev(8, 0xCD);
  // The first 12 and 8 bytes stay 0xCD and the added tails become 0xEE, so the checks below show
  // that only the declared size is written. Twelve bytes of GDIINFO already reach ulVersion, whose
  // value is checked.
  shortGdi.resize(24, 0xEE);
  shortDev.resize(16, 0xEE);
  GrFillGdiInfo(device.get(), 12, reinterpret_cast<GDIINFO *>(shortGdi.data()));
  GrFillDevInfo(device.get(), 8, reinterpret_cast<DEVINFO *>(shortDev.data()), 7);
  EXPECT_EQ(reinterpret_cast<GDIINFO *>(shortGdi.data())->ulVersion, 0x500u);
  for (size_t n = 12; n < shortGdi.size(); ++n) ASSERT_EQ(shortGdi[n], 0xEE) << n;
  for (size_t n = 8; n < shortDev.size(); ++n) ASSERT_EQ(shortDev[n], 0xEE) << n;
  // An older palette of the record makes way for the new one.
  EXPECT_EQ(GrFillDevInfo(device.get(), 0, nullptr, 7), 1);
}

TEST_F(DeviceDescription, HalftonePatternSizes) {
  struct Case {
    ULONG x, y;
    int smaller;
    ULONG code;
  };
  // These rows fit a rule in which the smaller of the two resolutions decides. For example, 1200
  // by 600 gives 7, as 600 does, with steps crossed at 180, 400, 900 and 2400. A nonzero `smaller`
  // lowers the result by one step: 600 gives 5 instead of 7, and 150 gives 1 instead of 3.
  const Case cases[] = {{2400, 2400, 0, 15}, {2399, 2400, 0, 13}, {1800, 9999, 0, 13}, {1200, 600, 0, 7},
                        {900, 900, 0, 9},    {899, 899, 0, 7},    {400, 400, 0, 7},    {399, 400, 0, 5},
                        {180, 180, 0, 5},    {179, 180, 0, 3},    {0, 0, 0, 3},        {600, 600, 1, 5},
                        {2400, 2400, 1, 13}, {150, 150, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " smaller " << c.smaller);
    EXPECT_EQ(GrHalftonePatternSize(c.x, c.y, c.smaller), c.code);
  }
}

TEST_F(DeviceDescription, CharacterSetsAndCodePagesMapBothWays) {
  CharsetCodePage pair{};
  // kCharsetByCodePage looks up a code page and fills both halves of the pair. kCharsetByCharset
  // looks up a character set instead, so 932, a code page, finds nothing in that direction.
  EXPECT_EQ(GrMapCharsetToCodePage(932, &pair, kCharsetByCodePage), 1);
  EXPECT_EQ(pair.charset, 128u);
  EXPECT_EQ(pair.codePage, 932u);
  EXPECT_EQ(GrMapCharsetToCodePage(136, &pair, kCharsetByCharset), 1);
  EXPECT_EQ(pair.codePage, 950u);
  EXPECT_EQ(GrMapCharsetToCodePage(0, &pair, kCharsetByCharset), 1);
  EXPECT_EQ(pair.codePage, 1252u);
  // The pair is preset to 7 and 7. The failing lookups, including the unknown direction 3, can
  // then be seen to leave it untouched.
  pair = CharsetCodePage{7, 7};
  EXPECT_EQ(GrMapCharsetToCodePage(437, &pair, kCharsetByCodePage), 0);
  EXPECT_EQ(GrMapCharsetToCodePage(932, &pair, kCharsetByCharset), 0) << "932 is no character set";
  EXPECT_EQ(GrMapCharsetToCodePage(932, &pair, 3), 0);
  EXPECT_EQ(pair.charset, 7u) << "nothing found, nothing written";
}

// End to end: a device mode's settings reach the engine through the
// library, and the print host's rule shows in DEVINFO.
TEST_F(DeviceDescription, TheLibraryDescribesTheDeviceOfItsDeviceMode) {
  // The device is built by the library from a device mode with print quality 1200. Its pattern
  // size of 11 matches what Describe's 1200 dpi row expects, and its horizontal resolution is the
  // pdev's printable width.
  GrDevice device = enable(devmode_with({{item::dmPrintQuality, 1200}, {item::kdmHiddenFunc4, 1}}));
  ASSERT_TRUE(device) << device.error;
  EXPECT_EQ(device.gdi.ulLogPixelsX, 1200u);
  EXPECT_EQ(device.gdi.ulHTPatternSize, 11u);
  EXPECT_EQ(device.gdi.ulHorzRes, device.pdev()->state.printableWidthDots);
  EXPECT_GT(device.gdi.ulHorzRes, 0u);
  EXPECT_EQ(device.dev.hpalDefault, device.pdev()->palette);
  EXPECT_NE(device.dev.hpalDefault, nullptr);
  EXPECT_EQ(device.pdev()->emfSpool, 1u) << "the merge sets item 193";
  EXPECT_EQ(device.dev.flGraphicsCaps & GCAPS_DONTJOURNAL, 0u);
}

}  // namespace
}  // namespace melv::test
