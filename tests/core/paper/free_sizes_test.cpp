// The custom-size table of the user lists: its paper map and unit
// conversions, the slots loaded from the "FreeSize" sections and copied to
// and from the items, and the preset images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/description/records.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/string_resources.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"
#include "plat/testing.h"

namespace {

using melv::test::ListTransfer;
using melv::test::ListTransfers;
namespace item = melv::item;

// Papers 384 to 393 are the free sizes in slots 0 to 9; 256 and 448 take slots 10 and 11 without
// being free sizes; any other paper also gives slot 0, so slot 0 means something only when
// CfgIsFreeSizePaper holds. The high 16 bits of a paper are ignored.
TEST(FreeSizeMap, PapersSlotsAndUnitsMapBothWays) {
  const struct {
    uint32_t paper;
    int isFree, slot;
  } papers[] = {{383, 0, 0}, {384, 1, 0}, {385, 1, 1}, {393, 1, 9},  {394, 0, 0},
                {256, 0, 10}, {448, 0, 11}, {9, 0, 0},   {0x10000 + 384, 1, 0}};
  for (const auto &c : papers) {
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(CfgIsFreeSizePaper(c.paper), c.isFree);
    EXPECT_EQ(CfgPaperToFreeSizeSlot(c.paper, nullptr), c.slot);
  }
  // Slots 10 and 11 map back only when the count passed, 12, covers them; with 10, or for a slot
  // past the count, the paper is 0.
  const struct {
    int slot, count;
    uint32_t paper;
  } slots[] = {{0, 12, 384}, {9, 12, 393}, {10, 12, 256}, {11, 12, 448}, {10, 10, 0}, {11, 10, 0}, {13, 12, 0}};
  for (const auto &c : slots) {
    SCOPED_TRACE(testing::Message() << c.slot << "/" << c.count);
    EXPECT_EQ(CfgFreeSizeSlotToPaper(c.slot, c.count, nullptr), c.paper);
  }
  // Ten free-size slots; the map adds the user and print sizes for twelve.
  EXPECT_EQ(CfgGetFreeSizeCount(nullptr), 10);
  EXPECT_EQ(CfgGetFreeSizeSlotCountRaw(nullptr), 10);
  EXPECT_EQ(CfgGetFreeSizeMapLength(nullptr), 12);
  const FreeSizeItemRow &last = CfgGetFreeSizeItemTable()[9];
  EXPECT_EQ(last.width, item::wdmFreeSize10Width);
  EXPECT_EQ(last.orientation, item::wdmFreeSize10Orient);

  // One hundredth inch is 2.54 tenths of a millimetre and fractions go up: 1 gives 3, and 1169
  // gives 2969.26 and so 2970. 20000000 times 254 exceeds 32 bits yet comes back exact; UINT32_MAX
  // comes back unchanged.
  const struct {
    uint32_t in, tenthMm;
  } toMm[] = {{0, 0}, {1, 3}, {100, 254}, {1169, 2970}, {20000000, 50800000}, {UINT32_MAX, UINT32_MAX}};
  for (const auto &c : toMm) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CfgHundredthInchToTenthMm(c.in), c.tenthMm);
  }
  // This way fractions are dropped: 3 gives 1.18 and so 1, 2970 gives 1169.29 and so 1169, so 1169
  // survives a round trip.
  const struct {
    uint32_t in, hundredthInch;
  } toInch[] = {{254, 100}, {3, 1}, {2, 0}, {2970, 1169}, {50000000, 19685039}};
  for (const auto &c : toInch) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CfgTenthMmToHundredthInch(c.in), c.hundredthInch);
  }
}

// Transfers are recorded, not run; the context uses the fixture's own description naming the
// English UI resource library, with language 1 and display unit 0, under which slot texts come in
// millimetres.
class FreeSizes : public melv::test::ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    ListTransfers::install();
    ini_ = CfgGetPrinterIniPath(context_);
    // The English resource library, for the list texts of the slots.
    shared_ = context_->description;
    description_.uiResDllName = const_cast<char16_t *>(u"MELVUIUS.DLL");
    context_->description = &description_;
    CfgSetItemValue(context_, item::kdmLanguageID, 1);
    CfgSetItemValue(context_, item::kdmDspUnit, 0);
    // Installed at the path the context reports, where the library load looks.
    melv::test::install_module(CfgGetResourceDllPath(context_), MELV_UI_RESOURCES_US);
    // Read after language 1 is set; every FreeSize section name ends with it.
    language_ = CfgGetLanguageCode(context_);
  }
  // Libraries are freed before the shared description goes back.
  void TearDown() override {
    if (context_) {
      CfgFreeResourceLibraries(context_);
      context_->description = shared_;
    }
    ContextFixture::TearDown();
  }
  // Width and length go in as options, tray and orientation as values.
  void set_size_items(const std::u16string &name, uint32_t width, uint32_t length, uint64_t tray, uint64_t orient) {
    CfgWriteItemText(context_, CfgFindDescriptor(context_, item::wdmFreeSizeName), name.c_str());
    CfgSetItemOption(context_, item::wdmFreeSizeWidth, width);
    CfgSetItemOption(context_, item::wdmFreeSizeLength, length);
    CfgSetItemValue(context_, item::wdmFreeSizeTray, tray);
    CfgSetItemValue(context_, item::wdmFreeSizeOrient, orient);
  }
  // Zero-filled so an item without text reads back empty.
  std::u16string text_of(uint16_t id) {
    char16_t text[128] = {};
    CfgReadItemText(context_, CfgFindDescriptor(context_, id), text);
    return text;
  }
  // ini_ is the path each transfer must name.
  std::u16string ini_, language_;
  CompiledDescription *shared_ = nullptr;
  CompiledDescription description_{};
};

// Each "FreeSize<n>" section holds size n: "Size n", 1000(n+1) x 2000+n,
// tray n, orientation 1.
void ImportSizeOfSection(SettingsContext *context, const ListTransfer &call) {
  // Other transfers leave the items as they are.
  if (call.flags != kTransferFreeSize) return;
  // "FreeSize" is 8 characters, so index 8 holds the slot digit: FreeSize3 plus the language gives
  // 3. Only one digit is read, enough for slots 0 to 9.
  const int n = call.section[8] - u'0';
  const std::u16string name = u"Size " + melv::test::Number(n);
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmFreeSizeName), name.c_str());
  CfgSetItemOption(context, item::wdmFreeSizeWidth, static_cast<uint32_t>(1000 * (n + 1)));
  CfgSetItemOption(context, item::wdmFreeSizeLength, static_cast<uint32_t>(2000 + n));
  CfgSetItemValue(context, item::wdmFreeSizeTray, static_cast<uint64_t>(n));
  CfgSetItemValue(context, item::wdmFreeSizeOrient, 1);
}

// Each of the ten imports reads its own section with save unset, after which slot n and row n of
// the item table hold the imported values.
TEST_F(FreeSizes, TheTableIsLoadedOnceAndLeavesOnlyTheItemQuadruples) {
  ListTransfers::on_import() = ImportSizeOfSection;
  set_size_items(u"Mine", 4000, 5000, 3, 2);
  CfgLoadFreeSizeTable(context_);
  ASSERT_EQ(ListTransfers::calls().size(), 10u);
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    const ListTransfer &call = ListTransfers::calls()[static_cast<size_t>(n)];
    EXPECT_FALSE(call.save);
    EXPECT_EQ(call.path, ini_);
    EXPECT_EQ(call.section, u"FreeSize" + melv::test::Number(n) + language_);
    const FreeSizeSlot *slot = CfgGetFreeSizeSlot(context_, n);
    ASSERT_NE(slot, nullptr);
    const std::string name = "Size " + std::to_string(n);
    EXPECT_EQ(std::string(slot->name), name);
    EXPECT_EQ(slot->width, 1000 * (n + 1));
    EXPECT_EQ(slot->length, 2000 + n);
    EXPECT_EQ(slot->tray, n);
    EXPECT_EQ(slot->orientation, 1);
    // The list text names the size and gives its dimensions.
    EXPECT_EQ(std::string(slot->displayTextA).rfind(name + "(", 0), 0u) << slot->displayTextA;
    // Both texts match over their whole size.
    EXPECT_EQ(std::memcmp(slot->displayTextA, slot->displayTextB, kFreeSizeTextBytes), 0);
    const FreeSizeItemRow &row = CfgGetFreeSizeItemTable()[n];
    EXPECT_EQ(CfgGetItemValue(context_, row.width), static_cast<uint64_t>(1000 * (n + 1)));
    EXPECT_EQ(CfgGetItemValue(context_, row.length), static_cast<uint64_t>(2000 + n));
    EXPECT_EQ(CfgGetItemValue(context_, row.tray), static_cast<uint64_t>(n));
    EXPECT_EQ(CfgGetItemValue(context_, row.orientation), 1u);
  }
  // The loads ran in a pushed history: the custom-size items are as before.
  EXPECT_EQ(text_of(item::wdmFreeSizeName), u"Mine");
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmFreeSizeWidth), 4000u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmFreeSizeOrient), 2u);
  EXPECT_TRUE(CfgGetPendingUpdates(context_) & kFreeSizeTableLoaded);
  // The second load, with the loaded flag set, makes no transfer.
  CfgLoadFreeSizeTable(context_);
  EXPECT_EQ(ListTransfers::calls().size(), 10u);
  // Slots run 0 to 11; 12 and -1 give null.
  EXPECT_EQ(CfgGetFreeSizeSlot(context_, 12), nullptr);
  EXPECT_EQ(CfgGetFreeSizeSlot(context_, -1), nullptr);
}

// Saving exports the working items to FreeSize4 plus the language and copies them into row 4's
// quadruple.
TEST_F(FreeSizes, ASavedSizeGoesToItsSectionAndItsItemQuadruple) {
  set_size_items(u"Card", 3000, 4200, 7, 2);
  CfgSaveFreeSizeEntry(context_, 4);
  ASSERT_EQ(ListTransfers::calls().size(), 1u);
  const ListTransfer &call = ListTransfers::calls()[0];
  EXPECT_TRUE(call.save);
  EXPECT_EQ(call.flags, kTransferFreeSize);
  EXPECT_EQ(call.section, u"FreeSize4" + language_);
  EXPECT_EQ(call.path, ini_);
  const FreeSizeItemRow &row = CfgGetFreeSizeItemTable()[4];
  EXPECT_EQ(CfgGetItemValue(context_, row.width), 3000u);
  EXPECT_EQ(CfgGetItemValue(context_, row.length), 4200u);
  EXPECT_EQ(CfgGetItemValue(context_, row.tray), 7u);
  EXPECT_EQ(CfgGetItemValue(context_, row.orientation), 2u);
  EXPECT_EQ(CfgApplyFreeSizeItemsBySection(context_, u"FreeSize4"), 0);  // no language: no size
  // The lowercase form with the language also returns 0.
  EXPECT_EQ(CfgApplyFreeSizeItemsBySection(context_, (u"freesize4" + language_).c_str()), 0);
}

// Loading clears the working items before the import, so with an import that finds nothing they
// stay cleared; the source items load the same way under kTransferSrcFreeSize.
TEST_F(FreeSizes, LoadingClearsTheItemsBeforeTheImport) {
  set_size_items(u"Old", 3000, 4200, 7, 2);
  CfgLoadFreeSizeEntry(context_, 1);  // the import finds nothing
  EXPECT_EQ(text_of(item::wdmFreeSizeName), u"");
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmFreeSizeWidth), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmFreeSizeTray), 0u);
  CfgSetItemValue(context_, item::wdmSrcFreeSizeTray, 5);
  CfgLoadSrcFreeSizeEntry(context_, 2);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmSrcFreeSizeTray), 0u);
  ASSERT_EQ(ListTransfers::calls().size(), 2u);
  EXPECT_EQ(ListTransfers::calls()[1].flags, kTransferSrcFreeSize);
  EXPECT_EQ(ListTransfers::calls()[1].section, u"FreeSize2" + language_);
}

// Working items go to a slot and out to the source items, and source items go to a slot and back
// to the working items.
TEST_F(FreeSizes, SlotsAndItemsCopyBothWays) {
  set_size_items(u"Label", 2400, 3600, 4, 1);
  CfgItemsToFreeSizeSlot(context_, 3);
  CfgFreeSizeSlotToSrcItems(context_, 3);
  EXPECT_EQ(text_of(item::wdmSrcFreeSizeName), u"Label");
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmSrcFreeSizeWidth), 2400u);
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmSrcFreeSizeLength), 3600u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmSrcFreeSizeTray), 4u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmSrcFreeSizeOrient), 1u);
  // Cleared so the values read back next can only have come through slots 3 and 5.
  set_size_items(u"", 0, 0, 0, 0);
  CfgSrcItemsToFreeSizeSlot(context_, 5);
  CfgFreeSizeSlotToItems(context_, 5);
  EXPECT_EQ(text_of(item::wdmFreeSizeName), u"Label");
  EXPECT_EQ(CfgGetItemOption(context_, item::wdmFreeSizeWidth), 2400u);
  // Applying slot 5 writes its values into row 5's quadruple.
  CfgApplyFreeSizeSlot(context_, 5);
  EXPECT_EQ(CfgGetItemValue(context_, CfgGetFreeSizeItemTable()[5].length), 3600u);
}

// Slots 10 and 11 fill from four items starting at the first id: width, length, tray, orientation.
TEST_F(FreeSizes, TheUserAndPrintSizesFillTheirSlotsFromTheirItems) {
  const struct {
    uint32_t paper;
    int slot;
    uint16_t first;
  } cases[] = {{256, 10, item::kdmPaperFreeSizeWidth}, {448, 11, item::kdmPrintFreeSizeWidth}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.paper);
    CfgSetItemOption(context_, c.first, 4800);
    CfgSetItemOption(context_, static_cast<uint16_t>(c.first + 1), 7200);
    CfgSetItemValue(context_, static_cast<uint16_t>(c.first + 2), 3);
    CfgSetItemValue(context_, static_cast<uint16_t>(c.first + 3), 2);
    CfgFillFreeSizeSlot(context_, c.paper, c.slot);
    const FreeSizeSlot *slot = CfgGetFreeSizeSlot(context_, c.slot);
    EXPECT_EQ(slot->width, 4800);
    EXPECT_EQ(slot->length, 7200);
    EXPECT_EQ(slot->tray, 3);
    EXPECT_EQ(slot->orientation, 2);
    // With display unit 0, 4800 by 7200 show as 101.6 x 152.4mm after the size's name.
    EXPECT_EQ(std::string(slot->displayTextA),
              std::string(c.paper == 256 ? "User size" : "Print size") + " (101.6 x 152.4mm)");
  }
  // Paper 385 is a free size, not the user or print size, so slot 1 stays as it was though
  // kdmPaperFreeSizeWidth changed.
  const FreeSizeSlot before = *CfgGetFreeSizeSlot(context_, 1);
  CfgSetItemOption(context_, item::kdmPaperFreeSizeWidth, 1234);
  CfgFillFreeSizeSlot(context_, 385, 1);
  EXPECT_EQ(std::memcmp(&before, CfgGetFreeSizeSlot(context_, 1), sizeof before), 0);
}

// Only paper 256 under display unit 1 counts.
TEST_F(FreeSizes, TheUserPaperCountsInInchUnitsOnly) {
  const struct {
    uint64_t unit, paper;
    int want;
  } cases[] = {{0, 256, 0}, {1, 256, 1}, {1, 9, 0}, {0, 9, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.paper);
    CfgSetItemValue(context_, item::kdmDspUnit, c.unit);
    CfgSetItemValue(context_, item::dmPaperSize, c.paper);
    EXPECT_EQ(CfgIsUserPaperWithDspUnit(context_), c.want);
  }
}

// Shares the FreeSizes setup for its recorder and resources.
class PresetImages : public FreeSizes {};

// A key counts only as PresetList, in that case, then 0 to 15 with no leading zero or other
// character; any other key stores nothing and loads 0.
TEST_F(PresetImages, OnlyTheSixteenPresetKeysHoldAnImage) {
  for (const char16_t *key : {u"presetlist1", u"PresetList16", u"PresetList", u"QualityList1", u"PresetList01",
                              u"PresetList1x", u"PresetList-1", u"PresetList100", u"PresetList 1", u"PresetList15 "}) {
    SCOPED_TRACE(testing::Message() << std::string(key, key + std::char_traits<char16_t>::length(key)));
    EXPECT_EQ(CfgPresetImageCache(context_, key, kPresetImageStore), 0);
    EXPECT_EQ(CfgPresetImageCache(context_, key, kPresetImageLoad), 0);
  }
  EXPECT_EQ(CfgPresetImageCache(context_, u"PresetList15", kPresetImageLoad), 0);  // nothing stored yet
  // Nothing is allocated until a store.
  for (uint8_t *image : context_->work->lists.presetImages) EXPECT_EQ(image, nullptr);
  for (const char16_t *key : {u"PresetList0", u"PresetList9", u"PresetList10", u"PresetList15"}) {
    SCOPED_TRACE(testing::Message() << std::string(key, key + std::char_traits<char16_t>::length(key)));
    // Store then load gives 1 at both ends of the range and on each side of the step to two
    // digits.
    CfgPresetImageCache(context_, key, kPresetImageStore);
    EXPECT_EQ(CfgPresetImageCache(context_, key, kPresetImageLoad), 1);
  }
  // Free takes no key and releases the cached images.
  CfgPresetImageCache(context_, nullptr, kPresetImageFree);
}

// A load writes back only the member bits of the watermark select word, keeps the word's other
// bits, and goes straight into the item buffer.
TEST_F(PresetImages, ALoadRestoresMembersAndOnlyTheBitOfABitItem) {
  ItemDescriptor *select = CfgFindDescriptor(context_, item::kdmFuncSelectWaterMark);
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(IsBitType(TypeOfWord(select->sizeWord)));
  ASSERT_EQ(SizeOfWord(select->sizeWord), 4u);
  // The bits of that word that belong to members of the image.
  uint32_t memberBits = 0;
  // A descriptor shares the word when its top two sizeWord bits and its offset match; its bit type
  // minus kTypeFirstBit gives its position, and it is a member when marked preset or stamp.
  for (int i = 0; i < context_->items->count; ++i) {
    const ItemDescriptor &d = context_->items->rows[i];
    if (d.sizeWord >> 30 == select->sizeWord >> 30 && d.offset == select->offset &&
        IsBitType(TypeOfWord(d.sizeWord)) && (d.state & (kStatePresetMask | kStateStampMask))) {
      memberBits |= 1u << (TypeOfWord(d.sizeWord) - kTypeFirstBit);
    }
  }
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 1);
  CfgSetItemValue(context_, item::kdmWmID, 6);
  uint32_t stored = 0;
  std::memcpy(&stored, CfgGetItemAddress(context_, select), 4);
  EXPECT_EQ(CfgPresetImageCache(context_, u"PresetList2", kPresetImageStore), 0);

  // Flipping every bit makes member and non-member bits all differ from the image, so the expected
  // word shows which ones the load restored.
  const uint32_t changed = ~stored;
  std::memcpy(CfgGetItemAddress(context_, select), &changed, 4);
  CfgSetItemValue(context_, item::kdmWmID, 9);
  // Cleared so a change flagged by the load would show.
  context_->work->items.settingsChanged = 0;
  EXPECT_EQ(CfgPresetImageCache(context_, u"PresetList2", kPresetImageLoad), 1);
  uint32_t word = 0;
  std::memcpy(&word, CfgGetItemAddress(context_, select), 4);
  EXPECT_EQ(word, (changed & ~memberBits) | (stored & memberBits));
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectWaterMark), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), 6u);
  EXPECT_EQ(context_->work->items.settingsChanged, 0u);  // straight into the buffer
}

// Applying preset 7 caches its image; saving stamp 0 drops it.
TEST_F(PresetImages, AppliedPresetsStoreAndSavedStampsDropTheImages) {
  CfgApplyPresetByIndex(context_, 7);
  EXPECT_NE(context_->work->lists.presetImages[7], nullptr);
  EXPECT_EQ(CfgPresetImageCache(context_, u"PresetList7", kPresetImageLoad), 1);
  CfgSaveStamp(context_, 0);
  EXPECT_EQ(CfgPresetImageCache(context_, u"PresetList7", kPresetImageLoad), 0);
  EXPECT_EQ(context_->work->lists.presetImages[7], nullptr);
}

// With allocations made to fail, applying preset 1 makes no transfer and caches no image.
TEST_F(PresetImages, WithoutMemoryAPresetImportsNothingAndStoresNoImage) {
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 1);
  CfgSetItemValue(context_, item::kdmWmID, 4);
  PlatTestFailAllocation(1, TRUE);
  CfgApplyPresetByIndex(context_, 1);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_TRUE(ListTransfers::calls().empty());
  EXPECT_EQ(context_->work->lists.presetImages[1], nullptr);
  // The stamp check still ran: no stamp list could be read.
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), 0u);
}

// melvgr has no resource library: its slots take the size's name as their
// list texts, in the system code page like the name.
TEST_F(FreeSizes, TheGraphicsDriversSlotsNameThemselves) {
  // Code page 932 turns the names into bytes; the 16-character name takes two bytes a character,
  // 32 in all.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  const std::u16string kanji(16, u'\u660E');
  std::string kanjiBytes;
  for (int n = 0; n < 16; ++n) kanjiBytes += "\x96\xBE";
  struct Case {
    const char *name;
    CoreVariant variant;
    std::u16string size;
    std::string bytes;
    bool textIsName;
  };
  // Under melvexc the text comes from the resource library and differs from the name; under melvgr
  // it is the name.
  const Case cases[] = {
      {"melvexc", CoreVariant::Exc, u"Label", "Label", false},
      {"melvgr", CoreVariant::Gr, u"Label", "Label", true},
      {"melvgr, 16 kanji", CoreVariant::Gr, kanji, kanjiBytes, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CfgSetBuildVariant(c.variant);
    set_size_items(c.size, 2400, 3600, 4, 2);
    CfgItemsToFreeSizeSlot(context_, 3);
    const FreeSizeSlot *slot = CfgGetFreeSizeSlot(context_, 3);
    EXPECT_EQ(std::string(slot->name), c.bytes);
    EXPECT_EQ(slot->width, 2400);
    EXPECT_EQ(slot->orientation, 2);
    EXPECT_EQ(std::string(slot->displayTextA) == c.bytes, c.textIsName) << slot->displayTextA;
    EXPECT_EQ(std::string(slot->displayTextB), std::string(slot->displayTextA));
  }
  // Under melvgr the source items name their slot too.
  CfgSetBuildVariant(CoreVariant::Gr);
  CfgWriteItemText(context_, CfgFindDescriptor(context_, item::wdmSrcFreeSizeName), u"Source");
  CfgSrcItemsToFreeSizeSlot(context_, 4);
  EXPECT_EQ(std::string(CfgGetFreeSizeSlot(context_, 4)->displayTextA), "Source");
}

}  // namespace
