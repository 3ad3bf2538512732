// Status records of the paper, layout, finishing and colour codes: custom
// paper sizes in the record and the device mode, n-up layouts of a later
// interface version, refusals that leave the settings untouched, and
// colour values written into the item of the adjusted object.
#include <gtest/gtest.h>

#include "core/chapters.hpp"
#include "core/description/records.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/units.hpp"
#include "status/status_handlers.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using StatusRecords = StatusFixture;

// Paper code the tests pass for a custom size; both the status record and the dmPaperSize item
// carry it unchanged.
constexpr uint32_t kCustomPaper = 256;
// Bits of dmFields that the paper tests mask. An in-range custom size expects width and length set
// and the size bit clear. An oversized one expects only the size bit.
constexpr uint32_t kWidthBit = 0x8, kLengthBit = 0x4, kSizeBit = 0x2;

// Gives the dots a free-size item should hold for a length in display units, so expectations
// follow the context's conversion instead of a fixed number. The unsigned units are cast to
// int32_t for the call.
uint32_t Dots(SettingsContext *context, uint16_t id, uint32_t units) {
  return CfgDisplayUnitsToItemDots(context, id, static_cast<int32_t>(units));
}

TEST_F(StatusRecords, ACustomPaperTakesTheShorterSideAsWidthInTheRecordAndTheDeviceMode) {
  const uint32_t h = enable_at(16);
  // The sides come in longer first, 2100 then 1480. The handler swaps them so the width is the
  // shorter side, and the two checks below show the swap is written back into the caller's record.
  MelvStatusValues paper = values(1, {kCustomPaper, 2100, 1480});
  ASSERT_EQ(set(h, MELVDRV_STATUS_PAPER_SIZE, &paper), 0) << last(h);
  EXPECT_EQ(paper.adwValue[1], 1480u);
  EXPECT_EQ(paper.adwValue[2], 2100u);
  EXPECT_EQ(item(h, item::dmPaperSize), kCustomPaper);
  EXPECT_EQ(item(h, item::dmPaperWidth), 1480u);
  EXPECT_EQ(item(h, item::dmPaperLength), 2100u);
  // With the in-range size, only the width and length bits of the masked three are expected, not
  // the paper-size bit.
  EXPECT_EQ(item(h, item::dmFields) & (kWidthBit | kLengthBit | kSizeBit), kWidthBit | kLengthBit);
  // The free-size items hold dots rather than display units, so they are compared against the
  // conversion of the same numbers.
  EXPECT_EQ(item(h, item::kdmPaperFreeSizeWidth), Dots(context(h), item::kdmPaperFreeSizeWidth, 1480));
  EXPECT_EQ(item(h, item::kdmPaperFreeSizeLength), Dots(context(h), item::kdmPaperFreeSizeLength, 2100));
  // Zero here because 1480 by 2100 fits the device mode's fields; the next test shows when this
  // flag turns to 1.
  EXPECT_EQ(item(h, item::kdmFuncSelectFreeShortOver), 0u);
  MelvStatusValues read{};
  // A version-2 read returns 32, the byte size of a values record, and hands back the custom code
  // with width before length.
  EXPECT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, &read, 2), 32);
  EXPECT_EQ(read.adwValue[0], kCustomPaper);
  EXPECT_EQ(read.adwValue[1], 1480u);
  EXPECT_EQ(read.adwValue[2], 2100u);
}

TEST_F(StatusRecords, ACustomSizeBeyondTheDeviceModesFieldsLeavesThemZeroWithThePaperSizeBit) {
  const uint32_t h = enable_at(16);
  DriverConstants *constants = context(h)->constants;
  // The free-size maxima are raised to 400000 so the handler accepts sizes beyond 32760; without
  // this the second case would be refused rather than flagged.
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeWidthMax)].number = 400000;
  constants->slot[static_cast<int>(ConstantSlot::FreeSizeLengthMax)].number = 400000;
  const struct {
    uint32_t width;
    uint32_t length;
    uint32_t over;
  } cases[] = {{32760, 32760, 0}, {32761, 32800, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    MelvStatusValues paper = values(1, {kCustomPaper, c.width, c.length});
    ASSERT_EQ(set(h, MELVDRV_STATUS_PAPER_SIZE, &paper), 0) << last(h);
    EXPECT_EQ(item(h, item::kdmFuncSelectFreeShortOver), c.over);
    EXPECT_EQ(item(h, item::dmPaperWidth), c.over ? 0u : c.width);
    EXPECT_EQ(item(h, item::dmFields) & (kWidthBit | kLengthBit | kSizeBit),
              c.over ? kSizeBit : kWidthBit | kLengthBit);
    // The record reads the size from the items in dots.
    MelvStatusValues read{};
    ASSERT_EQ(get(h, MELVDRV_STATUS_PAPER_SIZE, &read, 1), 32);
    // The width comes back unchanged in both cases, even when dmPaperWidth is zero, because the
    // free-size items still hold it.
    EXPECT_EQ(read.adwValue[1], c.width);
  }
  MelvStatusValues outside = values(1, {kCustomPaper, 0, 2000});  // a zero side is outside any range
  // A refused set returns -1 and leaves its reason in the session's last error.
  EXPECT_EQ(set(h, MELVDRV_STATUS_PAPER_SIZE, &outside), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
}

// N-up with the layouts of interface version 15 and the post-n-up kinds.
constexpr const char *kNupLayouts = R"(*FileVersion: 9.00
*OpenUI *MVX_kdmFuncSelectNup: Numeric
*NumericValue: 0 "0 0 0 1 0 0 1 1"
*CloseUI: *MVX_kdmFuncSelectNup
*OpenUI *MVX_kdmNUPType: PickOne
*DefaultMVX_kdmNUPType: IDS_NUPTYPE_LAYOUT1
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT1: "1"
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT33: "33"
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT129: "129"
*CloseUI: *MVX_kdmNUPType
*OpenUI *MVX_kdmNUPPOSTKind: Numeric
*NumericValue: 0 "0 0 0 20 0 0 1 1"
*CloseUI: *MVX_kdmNUPPOSTKind
)";

// Version 14 refuses layout 129 with -1 and keeps the post kind at 0. Version 15 accepts it and
// sets post kind 11, and layout 33 is accepted at version 14 with post kind 2.
TEST_F(StatusRecords, NupLayoutsOfInterface15AreRefusedBeforeItAndSetTheirPostKind) {
  const struct {
    int32_t version;
    uint32_t type;
    int32_t result;
    uint32_t postKind;
  } cases[] = {{14, 129, -1, 0}, {15, 129, 0, 11}, {14, 33, 0, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    const uint32_t h = enable_at(c.version);
    // Installs the description above, which offers layouts 1, 33 and 129 and post kinds up to 20.
    rules(h, kNupLayouts);
    put(h, item::kdmFuncSelectNup, 1);
    // The post kind is zeroed first, so any non-zero value afterwards was written by this set.
    put(h, item::kdmNUPPOSTKind, 0);
    MelvStatusValues nup = values(1, {c.type}, 1);
    EXPECT_EQ(set(h, MELVDRV_STATUS_NUP, &nup), c.result);
    EXPECT_EQ(item(h, item::kdmNUPPOSTKind), c.postKind);
    if (c.result == 0) {
      EXPECT_EQ(item(h, item::kdmNUPType), c.type);
    }
    // Each case enables its own session at its own version, so the handle is disabled before the
    // next one.
    disable(h);
  }
}

TEST_F(StatusRecords, RefusedRecordsLeaveTheSettingsAsTheyWere) {
  const uint32_t h = enable_at(16);
  settle(h);
  // Duplex and back-cover selection start off, so the first case asks for an outside back cover
  // with no duplex and is refused with error 15.
  put(h, item::kdmFuncSelectDuplex, 0);
  put(h, item::kdmFuncSelectBack, 0);
  const struct {
    const char *what;
    uint32_t code;
    MelvStatusValues record;
    int32_t error;
  } cases[] = {
      {"back cover outside without duplex", MELVDRV_STATUS_BACK_COVER, values(1, {3, 1, 0}), 15},
      {"back cover mode 4", MELVDRV_STATUS_BACK_COVER, values(1, {4, 1, 0}), MELVDRV_ERROR_REFUSED},
      {"index rotation mode 3", 62, values(1, {3}), MELVDRV_ERROR_REFUSED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Snapshot of the guarded settings bytes; comparing it after the refused set shows the refusal
    // wrote nothing, not even part of the record.
    const std::vector<uint8_t> before = guarded(h);
    MelvStatusValues record = c.record;
    EXPECT_EQ(set(h, c.code, &record), -1);
    EXPECT_EQ(last(h), c.error);
    EXPECT_EQ(guarded(h), before);
  }
}

// The model names no node of the planes, so the engine refuses code 35 as
// not available, and all planes off never reach an item.
TEST_F(StatusRecords, ColourPlanesAllOffAreRefusedWithoutTouchingAnItem) {
  const uint32_t h = enable_at(16);
  // Snapshot of the whole settings, compared after both refusals below.
  const std::vector<uint8_t> before = whole(h);
  MelvStatusValues record = values(1, {0, 0, 0, 0});
  EXPECT_EQ(set(h, MELVDRV_STATUS_PLANES, &record), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_NOT_SUPPORTED);
  // Calling the handler directly skips the engine's availability refusal, so this -1 comes from
  // the handler's own check of four zero planes.
  EXPECT_EQ(StSetPlanes(session(h), StatusCode::kPlanes, &record, nullptr, 0), -1);
  EXPECT_EQ(whole(h), before);
}

TEST_F(StatusRecords, AColourValueGoesIntoTheItemOfTheAdjustedObject) {
  const uint32_t h = enable_at(16, 2);  // the colour-mode list ends with 255
  describe(h);
  // Declares the colour mode as a pick-one item with three offered values, so the handler has a
  // list to check the colour against.
  available(item::kdmColorMode, kKindPickOne, {7120, 7121, 7122});
  const struct {
    uint32_t adjustMode;
    uint32_t object;
    int32_t result;
    uint16_t written;
  } cases[] = {{1, 0, -1, 0}, {1, 2, 0, item::wdmColorModeImage}, {0, 0, 0, item::kdmColorMode}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.object);
    put(h, item::kdmAdjustMode, c.adjustMode);
    put(h, item::kdmAdjustObject, c.object);
    put(h, item::kdmColorMode, 0);
    // Both target items are cleared before each case, so a 255 found afterwards was written by
    // this set.
    put(h, item::wdmColorModeImage, 0);
    MelvStatusColor color{};
    color.dwVersion = 1;
    color.asValue[0] = 255;
    EXPECT_EQ(set(h, MELVDRV_STATUS_COLOR_MODE, &color), c.result);
    // The refused case has written 0, so no item is checked for it.
    if (c.written) {
      EXPECT_EQ(item(h, c.written), 255u);
    }
  }
}

TEST_F(StatusRecords, HeaderAndFooterFlagsAreMaskedInTheCallersRecord) {
  const uint32_t h = enable_at(16);
  // All three parts start on, so the clearing done by the record below is visible.
  for (uint16_t id : {item::kdmHFFuncSelectDate, item::kdmHFFuncSelectPage, item::kdmHFFuncSelectString}) put(h, id, 1);
  MelvStatusHeaderFooter hf{};
  hf.dwVersion = 2;
  hf.dwFlags = 0xF8;  // no date, page or text: every part off
  ASSERT_EQ(set(h, MELVDRV_STATUS_HEADER_FOOTER, &hf), 0) << last(h);
  // The masked flags are written back into the caller's record, so 0xF8 comes back as 0.
  EXPECT_EQ(hf.dwFlags, 0u);
  for (uint16_t id : {item::kdmHFFuncSelectDate, item::kdmHFFuncSelectPage, item::kdmHFFuncSelectString})
    EXPECT_EQ(item(h, id), 0u) << id;
  MelvStatusHeaderFooter read{};
  // A version-1 read returns 104 bytes and a version-2 read returns 108. Only the version-2 read
  // is checked for dwFlags.
  EXPECT_EQ(get(h, MELVDRV_STATUS_HEADER_FOOTER, &read, 1), 104);
  EXPECT_EQ(read.dwVersion, 1u);
  EXPECT_EQ(get(h, MELVDRV_STATUS_HEADER_FOOTER, &read, 2), 108);
  EXPECT_EQ(read.dwFlags, 0u);
}

TEST_F(StatusRecords, DeletingTheLastChapterTurnsTheChaptersOff) {
  const uint32_t h = enable_at(16);
  const std::u16string ini = CfgGetPrinterIniPath(context(h));
  // Creates the folder of the printer ini path, everything before its last backslash, so the
  // chapter list has a place to be stored.
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  put(h, item::wdmChapterMax, 10);  // room for chapters, taken when the list is made again
  // Frees the current list so the next set builds it again with the room given above.
  RulFreeChapterList(context(h));
  MelvStatusChapter chapter{};
  chapter.dwVersion = 2;
  chapter.dwOn = 1;
  chapter.dwOperation = 1;
  chapter.dwStartPage = 3;
  chapter.dwKind = 1;
  // Operation 1 adds a chapter starting at page 3; chapter 1 can then be read back as a 40-byte
  // record.
  ASSERT_EQ(set(h, MELVDRV_STATUS_CHAPTERS, &chapter), 0) << last(h);
  MelvStatusChapter read{};
  read.dwNumber = 1;
  ASSERT_EQ(get(h, MELVDRV_STATUS_CHAPTERS, &read, 2), 40);
  EXPECT_EQ(read.dwOn, 1u);
  EXPECT_EQ(read.dwCount, 1u);
  EXPECT_EQ(read.dwStartPage, 3u);
  read.dwNumber = 2;
  EXPECT_EQ(get(h, MELVDRV_STATUS_CHAPTERS, &read, 2), -1) << "no second chapter";
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
  // Operation 2 with number 1 deletes the only chapter, which turns the chapter selection off and
  // leaves a count of 0.
  chapter.dwOperation = 2;
  chapter.dwNumber = 1;
  ASSERT_EQ(set(h, MELVDRV_STATUS_CHAPTERS, &chapter), 0) << last(h);
  EXPECT_EQ(item(h, item::kdmFuncSelectChapter), 0u);
  read = {};
  ASSERT_EQ(get(h, MELVDRV_STATUS_CHAPTERS, &read, 2), 40);
  EXPECT_EQ(read.dwCount, 0u);
  chapter.dwStartPage = 30001;  // beyond the last page
  chapter.dwOperation = 1;
  // Start page 30001 is refused, and the chapter selection stays off.
  EXPECT_EQ(set(h, MELVDRV_STATUS_CHAPTERS, &chapter), -1);
}

// Each family of 32-byte records hands its items out at the places the
// public record names: the values in order, the on flag last.
TEST_F(StatusRecords, EachValuesRecordFamilyGivesItsItemsAtTheirPlaces) {
  const uint32_t h = enable_at(16);
  // Zero marks an unused slot in the item lists below and a family with no on item.
  constexpr uint16_t kNone = 0;
  const struct {
    uint32_t code;
    uint32_t version;
    uint16_t items[4];
    uint16_t on;
  } cases[] = {
      {MELVDRV_STATUS_SCALE, 2, {item::kdmScaleType, item::kdmScaleH, item::kdmScaleV, item::kdmScaleCentering},
       item::kdmFuncSelectScale},
      {MELVDRV_STATUS_COVER, 1, {item::kdmCoverType, item::kdmCoverInputTray}, item::kdmFuncSelectCover},
      {MELVDRV_STATUS_MARK_SHEET, 1, {item::kdmMarkPaperType, item::kdmMPInputTray}, item::kdmFuncSelectMark},
      {MELVDRV_STATUS_PLANES, 1,
       {item::kdmPlaneUseCMYKCyan, item::kdmPlaneUseCMYKMagenta, item::kdmPlaneUseCMYKYellow,
        item::kdmPlaneUseCMYKBlack},
       kNone},
      {CodeNumber(StatusCode::kManualTrayOrientation), 1, {item::kdmExtOutput2OrientationManualTray, item::kdmOrientationManualTray}, kNone},
      {CodeNumber(StatusCode::kCropMarks), 1, {item::kdmFuncSelectCrops, item::kdmFuncSelectCropsFirst}, kNone},
      {MELVDRV_STATUS_TONER_SAVE, 1, {item::kdmTonerSave}, item::kdmFuncSelectTonerSave},
  };
  // One field at 1 and the others 0 in turn: a value read from another
  // field's place shows, also for on/off items.
  for (const auto &c : cases) {
    // The loop stops at the first empty slot, so a family with two items is checked with fields 0
    // and 1 lit in turn.
    for (int lit = 0; lit < 4 && c.items[lit]; ++lit) {
      SCOPED_TRACE(testing::Message() << c.code << ", field " << lit);
      for (int i = 0; i < 4; ++i)
        if (c.items[i]) put(h, c.items[i], i == lit ? 1 : 0);
      // The on item is set to 1 before each read so the check below can show it lands in dwOn.
      if (c.on) put(h, c.on, 1);
      MelvStatusValues read{};
      // Each family reads as a 32-byte values record at the version listed for it.
      ASSERT_EQ(get(h, c.code, &read, c.version), 32) << last(h);
      for (int i = 0; i < 4; ++i) {
        if (c.items[i]) {
          EXPECT_EQ(read.adwValue[i], i == lit ? 1u : 0u) << i;
        }
      }
      if (c.on) {
        EXPECT_EQ(read.dwOn, 1u);
      }
    }
  }
}

}  // namespace
}  // namespace melv::test
