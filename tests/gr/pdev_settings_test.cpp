// The fields of a physical device read from its settings context: mode
// words, text and font switches, the image-shrinking permission and the
// print host's rule. The items are set on a context directly (a device
// mode entering through the merge always leaves emfSpool at 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "gr64/pdev_settings.hpp"
#include "gr_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using Items = std::vector<std::pair<uint16_t, uint64_t>>;

class PdevSettings : public GrPrinterFixture {
 protected:
  void SetUp() override {
    GrPrinterFixture::SetUp();
    // The same printer handle fills both printer arguments, and every LocalPdev in this file is
    // built on this one context, so items written here are what each device reads.
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
    // A fatal assertion in SetUp keeps gtest from running the test body with a null context.
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    // TearDown still runs after a failed SetUp assertion, which is why the context is checked for
    // null before it is destroyed.
    if (context_ != nullptr) CfgDestroyContext(context_, kReleaseDestroy);
    GrPrinterFixture::TearDown();
  }

  // A device read from the context after the items were set.
  void read(LocalPdev &device, const Items &items) {
    // Items are written in vector order, so a later entry with the same id overwrites an earlier
    // one; the tests append a case's items after their defaults to override them.
    for (const auto &[id, value] : items) CfgSetItemValue(context_, id, value);
    // The read comes after every write, so the device sees the full set of items.
    GrInitPdevFromSettings(device.get());
  }

  // Owned by the fixture: opened in SetUp and destroyed with kReleaseDestroy in TearDown.
  SettingsContext *context_ = nullptr;
};

TEST_F(PdevSettings, TheModeWordsFollowTheirItems) {
  struct Case {
    const char *name;
    Items items;
    int16_t rasterMode;
    int16_t colorProcess;
    uint16_t resolution;
  };
  // A case lists only what differs from the loop's defaults. dmPrintQuality 0 reads as 600 dpi.
  // kdmImagePrint 1 gives raster mode unless kdmJobBinder is 3. kdmHidden2Func9 turns colour
  // process 0 into 2 only on a vector page: with image printing on, or with colour process 1, it
  // changes nothing.
  const Case cases[] = {
      {"print quality 0 means 600 dpi", {{item::dmPrintQuality, 0}}, 0, 0, 600},
      {"1200 dpi", {{item::dmPrintQuality, 1200}}, 0, 0, 1200},
      {"image printing renders bands", {{item::kdmImagePrint, 1}}, 1, 0, 600},
      {"pass-through with image printing stays vector",
       {{item::kdmImagePrint, 1}, {item::kdmJobBinder, 3}}, 0, 0, 600},
      {"item 456 colours a vector page", {{item::kdmHidden2Func9, 1}, {item::kdmColorProcess, 0}}, 0, 2, 600},
      {"item 456 leaves a raster page", {{item::kdmHidden2Func9, 1}, {item::kdmImagePrint, 1}}, 1, 0, 600},
      {"item 456 leaves another process", {{item::kdmHidden2Func9, 1}, {item::kdmColorProcess, 1}}, 0, 1, 600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The defaults are 600 dpi, image printing off, job binder 0, colour process 0 and
    // kdmHidden2Func9 clear. They come first so the case's appended items win.
    Items items = {{item::dmPrintQuality, 600}, {item::kdmImagePrint, 0},   {item::kdmJobBinder, 0},
                   {item::kdmColorProcess, 0},  {item::kdmHidden2Func9, 0}};
    items.insert(items.end(), c.items.begin(), c.items.end());
    // A fresh device for each case, so fields set in one case cannot carry into the next.
    LocalPdev device(context_, printer_);
    read(device, items);
    EXPECT_EQ(device->state.rasterMode, c.rasterMode);
    // GrIsRasterMode must agree with the raw field, with any nonzero rasterMode counting as
    // raster.
    EXPECT_EQ(GrIsRasterMode(device.get()), c.rasterMode != 0);
    EXPECT_EQ(device->colorProcess, c.colorProcess);
    EXPECT_EQ(device->state.resolution, c.resolution);
  }
}

// Merged items may claim any printable size: one too large for the field
// stays at its limit instead of wrapping into a small or negative size.
TEST_F(PdevSettings, ThePrintableSizeInTenthsOfAMillimetre) {
  struct Case {
    const char *name;
    uint64_t quality;
    uint64_t widthDots;
    uint64_t lengthDots;
    int32_t widthTenths;
    int32_t lengthTenths;
  };
  // Tenths are dots × 254 / dpi, truncated. At 600 dpi, 4800 dots give 2032 and 6800 dots give
  // 2878.67, kept as 2878. At 1200 dpi, 5 dots give 1270 / 1200 = 1 and 1 dot gives 0. At 1 dpi,
  // 10 dots give 2540, while 0xFFFFFFFF dots exceed int32 and are held at INT32_MAX.
  const Case cases[] = {
      {"A4's printable area at 600 dpi", 600, 4800, 6800, 2032, 2878},
      {"integer division", 1200, 1, 5, 0, 1},
      {"the largest size at 1 dpi", 1, 0xFFFFFFFF, 10, INT32_MAX, 2540},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LocalPdev device(context_, printer_);
    // Only the quality and the source printable dots are set; every other item keeps its value in
    // the context.
    read(device, {{item::dmPrintQuality, c.quality},
                  {item::kdmSrcPaperPrnWidthDot, c.widthDots},
                  {item::kdmSrcPaperPrnLengthDot, c.lengthDots}});
    EXPECT_EQ(device->printableWidthTenthMm, c.widthTenths);
    EXPECT_EQ(device->printableLengthTenthMm, c.lengthTenths);
  }
}

TEST_F(PdevSettings, EveryFieldTakesItsItem) {
  LocalPdev device(context_, printer_);
  // The record is dirtied before the read so the expectations show the read resetting flags and
  // pageCount to 0 rather than leaving them as they were.
  device->state.flags = kPdevAborted;
  device->state.pageCount = 4;
  // kdmPrnMethod 7 must give both printMethod 7 and holdMethod 1, and kdmJobBinder 1 must give
  // passThrough 1. The remaining items each land in the field of the matching name below.
  read(device, {{item::dmOrientation, 2},
                {item::dmCopies, 12},
                {item::kdmLanguageID, 3},
                {item::kdmJobBinder, 1},
                {item::kdmMachineTypeColor, 1},
                {item::kdmExtOutputEMFSpool, 1},
                {item::dmColor, 2},
                {item::kdmColorMatching, 1},
                {item::kdmICMType, 1},
                {item::kdmExtPrintArea, 2},
                {item::kdmHiddenFunc4, 1},
                {item::kdmHiddenFunc18, 1},
                {item::kdmHiddenFunc30, 1},
                {item::kdmHiddenFunc5, 1},
                {item::kdmHidden2Func11, 1},
                {item::kdmPrnMethod, 7},
                {item::kdmPrnFuncTakeOver, 1}});
  const DriverPdev &d = *device.get();
  EXPECT_EQ(d.state.flags, 0u);
  EXPECT_EQ(d.state.pageCount, 0);
  EXPECT_EQ(d.languageId, 3);
  EXPECT_EQ(d.state.passThrough, 1);
  EXPECT_EQ(d.state.machineTypeColor, 1u);
  EXPECT_EQ(d.emfSpool, 1u);
  EXPECT_EQ(d.state.color, 2u);
  EXPECT_EQ(d.colorMatching, 1);
  EXPECT_EQ(d.icmType, 1);
  EXPECT_EQ(d.printAreaMode, 2);
  EXPECT_EQ(d.defaultFontWanted, 1u);
  EXPECT_EQ(d.skipDrawing, 1u);
  EXPECT_EQ(d.monoDeviceSurface, 1);
  EXPECT_EQ(d.reducedHooks, 1);
  EXPECT_EQ(d.state.pathLimitMode, 1u);
  EXPECT_EQ(d.state.printMethod, 7u);
  EXPECT_EQ(d.state.holdMethod, 1u);
  EXPECT_EQ(d.takeOver, 1u);
  // No item set here names the output library, yet the read must leave this name in the record.
  EXPECT_EQ(d.outputLibraryName, std::u16string(u"melvout.DLL"));
  EXPECT_EQ(d.state.writer.device, &d.state) << "the writer points back at the record";
}

TEST_F(PdevSettings, TheFontAndTextSwitches) {
  struct Case {
    const char *name;
    Items items;
    uint32_t altFontMode;
    uint32_t textAsBitmap;
  };
  // altFontMode is set by kdmHiddenFunc15 or by bit 0x80 of kdmFrontFunc, and 0x7F (all the other
  // bits) leaves it 0. textAsBitmap comes from kdmQualityFuncTextBitmap while
  // kdmQualityFuncTextBitmapSupport is set, and from kdmHiddenFunc26 while it is clear; the other
  // source is ignored.
  const Case cases[] = {
      {"nothing set", {}, 0, 0},
      {"item 364", {{item::kdmHiddenFunc15, 1}}, 1, 0},
      {"bit 0x80 of item 348", {{item::kdmFrontFunc, 0x80}}, 1, 0},
      {"other bits of item 348", {{item::kdmFrontFunc, 0x7F}}, 0, 0},
      {"167 while 166 is set", {{item::kdmQualityFuncTextBitmapSupport, 1}, {item::kdmQualityFuncTextBitmap, 1}}, 0, 1},
      {"166 set: 375 does not count",
       {{item::kdmQualityFuncTextBitmapSupport, 1}, {item::kdmQualityFuncTextBitmap, 0}, {item::kdmHiddenFunc26, 1}}, 0, 0},
      {"166 clear: 167 does not count", {{item::kdmQualityFuncTextBitmap, 1}}, 0, 0},
      {"166 clear: 375", {{item::kdmHiddenFunc26, 1}}, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All five switches start at 0, so only a case's own items are nonzero.
    Items items = {{item::kdmHiddenFunc15, 0},
                   {item::kdmFrontFunc, 0},
                   {item::kdmQualityFuncTextBitmapSupport, 0},
                   {item::kdmQualityFuncTextBitmap, 0},
                   {item::kdmHiddenFunc26, 0}};
    items.insert(items.end(), c.items.begin(), c.items.end());
    LocalPdev device(context_, printer_);
    read(device, items);
    EXPECT_EQ(device->altFontMode, c.altFontMode);
    EXPECT_EQ(device->textAsBitmap, c.textAsBitmap);
  }
}

// After the merge of a device mode the model's description says that the
// user's TrueType choice (167) decides, whatever the device mode carried
// in the support bit (166); item 375 then does not count.
TEST_F(PdevSettings, AfterAMergedDeviceModeTheUsersTextChoiceDecides) {
  const struct {
    const char *name;
    uint64_t choice, hidden;
    uint32_t textAsBitmap;
  } cases[] = {
      {"text as bitmaps chosen", 1, 0, 1},
      {"not chosen, item 375 set", 0, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The device mode carries the support item as 0, yet it must come out of the merge as 1. So
    // the choice item decides, and kdmHiddenFunc26 set to 1 gives no bitmap text.
    GrDevice device = enable(devmode_with({{item::kdmQualityFuncTextBitmapSupport, 0},
                                           {item::kdmQualityFuncTextBitmap, c.choice},
                                           {item::kdmHiddenFunc26, c.hidden}}));
    ASSERT_TRUE(device) << device.error;
    EXPECT_EQ(CfgGetItemValue(device.pdev()->settings, item::kdmQualityFuncTextBitmapSupport), 1u);
    EXPECT_EQ(device.pdev()->textAsBitmap, c.textAsBitmap);
    // Each device is disabled inside the loop, so each case starts from a fresh enable.
    disable(device);
  }
}

TEST_F(PdevSettings, ImagesMayBeShrunkUnlessOneOfSixConditionsHolds) {
  struct Case {
    const char *name;
    Items items;
    uint32_t shrink;
  };
  // Against the 1000×1000 source and 900×900 destination, shrinking is refused when the
  // destination is larger in either direction: 1001 refuses, while equal at 1000 still allows. It
  // is also refused for N-up of kind 9, where kind 8 and kind 9 without N-up still allow it, for
  // either scale above 100, and for print method 7 or 5.
  const Case cases[] = {
      {"none holds", {}, 1},
      {"a longer destination", {{item::kdmDstPaperPrnLengthDot, 1001}}, 0},
      {"a wider destination", {{item::kdmDstPaperPrnWidthDot, 1001}}, 0},
      {"equal sizes", {{item::kdmDstPaperPrnLengthDot, 1000}, {item::kdmDstPaperPrnWidthDot, 1000}}, 1},
      {"N-up of kind 9", {{item::kdmFuncSelectNup, 1}, {item::kdmNUPPOSTKind, 9}}, 0},
      {"N-up of another kind", {{item::kdmFuncSelectNup, 1}, {item::kdmNUPPOSTKind, 8}}, 1},
      {"kind 9 without N-up", {{item::kdmNUPPOSTKind, 9}}, 1},
      {"a horizontal scale over 100", {{item::kdmScaleH, 101}}, 0},
      {"a vertical scale over 100", {{item::kdmScaleV, 101}}, 0},
      {"the hold method", {{item::kdmPrnMethod, 7}}, 0},
      {"print method 5", {{item::kdmPrnMethod, 5}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // kdmScaleType stays 0 in every case; only the listed items vary.
    Items items = {{item::kdmScaleType, 0},
                   {item::kdmSrcPaperPrnLengthDot, 1000},
                   {item::kdmSrcPaperPrnWidthDot, 1000},
                   {item::kdmDstPaperPrnLengthDot, 900},
                   {item::kdmDstPaperPrnWidthDot, 900},
                   {item::kdmFuncSelectNup, 0},
                   {item::kdmNUPPOSTKind, 0},
                   {item::kdmScaleH, 100},
                   {item::kdmScaleV, 100},
                   {item::kdmPrnMethod, 0}};
    items.insert(items.end(), c.items.begin(), c.items.end());
    LocalPdev device(context_, printer_);
    read(device, items);
    EXPECT_EQ(device->state.shrinkImages, c.shrink);
  }
}

// The 64-bit print host spools its own way: emfSpool is 1 whatever item
// 193 says, and no filter can force the raw stream there.
TEST_F(PdevSettings, TheSixtyFourBitPrintHostSpoolsEnhancedMetafiles) {
  struct Case {
    const char *name;
    const char *version;
    const char *image;
    uint32_t emfSpool;
  };
  // emfSpool must be 1 only for version 6.2 or later with the image at splwow64.exe directly in
  // the Windows folder, matched in any letter case. Versions 6.1 and 5.2, a copy in system32 and
  // the spooler itself all follow item kdmExtOutputEMFSpool, which is set to 0.
  const Case cases[] = {
      {"10.0, the host in other letters", "10.0.19045", "c:\\WINDOWS\\SplWow64.EXE", 1},
      {"6.2", "6.2.9200", "C:\\Windows\\splwow64.exe", 1},
      {"6.1", "6.1.7601", "C:\\Windows\\splwow64.exe", 0},
      {"5.2", "5.2.3790", "C:\\Windows\\splwow64.exe", 0},
      {"the host's name elsewhere", "10.0.19045", "C:\\Windows\\system32\\splwow64.exe", 0},
      {"the spooler", "10.0.19045", "C:\\Windows\\system32\\spoolsv.exe", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // windows_folder stays C:\Windows in every case, so only the version and the image path vary.
    use_platform_ini(std::string("[system]\nversion = ") + c.version +
                     "\nwindows_folder = C:\\Windows\n[process]\nimage_path = " + c.image + "\n");
    LocalPdev device(context_, printer_);
    read(device, {{item::kdmExtOutputEMFSpool, 0}});
    EXPECT_EQ(device->emfSpool, c.emfSpool);
    // filterForceRaw must stay 0 in every case, including those where emfSpool is forced to 1.
    EXPECT_EQ(device->filterForceRaw, 0);
  }
}

}  // namespace
}  // namespace melv::test
