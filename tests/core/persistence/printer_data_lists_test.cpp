// What the item passes keep in printer data beside the single items: the
// font lists, the lock values and the locked default image, the custom
// media, and the special functions of the user-information ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/description/paper_geometry.hpp"
#include "core/devmode.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/custom_media.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "hand_description.hpp"
#include "plat/files.h"
#include "plat/security.h"
#include "plat/version.h"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::Number;

// Helpers over the printer data that the settings fixture stores. records<T> turns a stored value
// into whole records, and Name reads a record's name up to its terminator. PointerOf reads an
// item's value as the address it holds, and store_half writes one 64-byte name.
class PrinterDataLists : public melv::test::SettingsFileFixture {
 protected:
  template <typename T>
  std::vector<T> records(const char16_t *name) {
    const std::vector<uint8_t> bytes = stored(name);
    // A trailing partial record is dropped; memcpy fills the records without depending on the
    // alignment of the byte vector.
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }
  static std::u16string Name(const char16_t *text) { return text; }
  void *PointerOf(uint16_t id) { return reinterpret_cast<void *>(static_cast<uintptr_t>(get(id))); }
  // A 64-byte half of a substitution record.
  void store_half(const std::u16string &name, const std::u16string &text) {
    // Thirty-two zeroed characters make 64 bytes; the text is copied without a terminator and
    // relies on the zero padding.
    char16_t half[32] = {};
    std::copy(text.begin(), text.end(), half);
    store(name.c_str(), half, sizeof half);
  }
};

// --- Font lists ---

TEST_F(PrinterDataLists, AFirstOpeningStoresTheDescriptionsFontsAndReadsThemBack) {
  // Counts are stored as two bytes, low byte first, so {5, 0} means five fonts.
  EXPECT_EQ(stored(u"DeviceFontNum"), (std::vector<uint8_t>{5, 0}));
  const auto fonts = records<FontListRecord>(u"DeviceFont");
  ASSERT_EQ(fonts.size(), 5u);
  EXPECT_EQ(Name(fonts[0].name), u"Courier");
  EXPECT_EQ(fonts[4].fontId, 5);
  EXPECT_EQ(stored(u"OptionFontNum"), (std::vector<uint8_t>{2, 0}));
  // The read pass puts the count into an item and the address of the held record block into
  // kdmDeviceFont.
  EXPECT_EQ(get(item::kdmDeviceFontNum), 5u);
  const auto *held = reinterpret_cast<const FontListRecord *>(static_cast<uintptr_t>(get(item::kdmDeviceFont)));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Name(held[1].name), u"CG Times");
  // The description has no substitution table: none is stored or held.
  EXPECT_TRUE(stored(u"FontTableNum").empty());
  EXPECT_EQ(get(item::kdmFontTable), 0u);
}

TEST_F(PrinterDataLists, ASubstitutionTableWithAMissingHalfIsDroppedWhole) {
  const int16_t two = 2;
  // The count claims two pairs, but only three of the four halves follow.
  store(u"FontTableNum", &two, sizeof two);
  store_half(u"TTFontTable1", u"Arial");
  store_half(u"DevFontTable1", u"Univers");
  store_half(u"TTFontTable2", u"Times New Roman");
  // The held font items are freed first, so the read starts from no blocks, since the reader
  // leaves earlier blocks to their owner.
  PerFreeFontItems(ctx_);
  // One missing half drops the whole table: the read returns 0 and both table items stay 0.
  EXPECT_EQ(PerReadFontTableList(admin(), ctx_), 0);
  EXPECT_EQ(get(item::kdmFontTableNum), 0u);
  EXPECT_EQ(get(item::kdmFontTable), 0u);
  store_half(u"DevFontTable2", u"CG Times");
  // With the fourth half stored, the same read succeeds and holds both pairs.
  EXPECT_EQ(PerReadFontTableList(admin(), ctx_), 1);
  EXPECT_EQ(get(item::kdmFontTableNum), 2u);
}

TEST_F(PrinterDataLists, ASavedTableIsWhatTheNextReadFinds) {
  FontPairRecord table[2] = {};
  // The copies carry no terminator; the zero-initialised table supplies it.
  std::u16string(u"Arial").copy(table[0].trueTypeName, 5);
  std::u16string(u"Univers").copy(table[0].deviceName, 7);
  std::u16string(u"Times New Roman").copy(table[1].trueTypeName, 15);
  std::u16string(u"CG Times").copy(table[1].deviceName, 8);
  // Flag 0 writes the live table, whose count is stored under both FontTableNum and
  // LastFontTableNum.
  ASSERT_EQ(PerWriteFontTableValues(admin(), table, 2, 0), 1);
  EXPECT_EQ(stored(u"FontTableNum"), (std::vector<uint8_t>{2, 0}));
  EXPECT_EQ(stored(u"LastFontTableNum"), (std::vector<uint8_t>{2, 0}));
  // Reading back gives a held block identical byte for byte to what was written.
  ASSERT_EQ(PerReadFontTableList(admin(), ctx_), 1);
  const auto *held = reinterpret_cast<const FontPairRecord *>(static_cast<uintptr_t>(get(item::kdmFontTable)));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::memcmp(held, table, sizeof table), 0);
  // The defaults form has names of its own.
  ASSERT_EQ(PerWriteFontTableValues(admin(), table, 2, kFontsDefaultsForm), 1);
  EXPECT_EQ(stored(u"DefFontTableNum"), (std::vector<uint8_t>{2, 0}));
  FontPairRecord back[2] = {};
  // This call is expected to return 0 here while still filling back with both pairs.
  EXPECT_EQ(PerReadFontTables(admin(), back, 2, kFontsDefaultsForm), 0u);
  EXPECT_EQ(std::memcmp(back, table, sizeof table), 0);
}

TEST_F(PrinterDataLists, AFontNameFromPrinterDataEndsWithinItsRecord) {
  FontListRecord record{};
  record.fontId = 9;
  // Every character of the name, the last one included, is 'N', so the stored record carries no
  // terminator.
  std::fill(std::begin(record.name), std::end(record.name), u'N');
  const int16_t one = 1;
  store(u"DeviceFontNum", &one, sizeof one);
  store(u"DeviceFont", &record, sizeof record);
  PerFreeFontItems(ctx_);  // the reader leaves earlier blocks to their owner
  ASSERT_EQ(PerReadDeviceFonts(admin(), ctx_), 1);
  const auto *held = reinterpret_cast<const FontListRecord *>(static_cast<uintptr_t>(get(item::kdmDeviceFont)));
  ASSERT_NE(held, nullptr);
  // The held copy reads as 31 'N's, so the reader ends the name inside the record.
  EXPECT_EQ(std::u16string(held[0].name), std::u16string(31, u'N'));
}

TEST_F(PrinterDataLists, ReadingTheListsAgainFreesTheBlocksTheyReplaceButNotAHistoryStepsBlock) {
  FontPairRecord table[1] = {};
  std::u16string(u"Arial").copy(table[0].trueTypeName, 5);
  std::u16string(u"Univers").copy(table[0].deviceName, 7);
  ASSERT_EQ(PerWriteFontTableValues(admin(), table, 1, 0), 1);
  ASSERT_EQ(PerReadFontLists(admin(), ctx_), 1);
  // PlatTestLiveBlocks counts the blocks still allocated; the same count after a second read shows
  // that each replaced block was freed.
  const LONG live = PlatTestLiveBlocks();
  ASSERT_EQ(PerReadFontLists(admin(), ctx_), 1);
  EXPECT_EQ(PlatTestLiveBlocks(), live);
  // A pushed step keeps its blocks: the pop brings back ones still alive.
  ASSERT_NE(ctx_->work->context.history[0], nullptr);
  CfgPushHistory(ctx_);
  ASSERT_EQ(PerReadFontLists(admin(), ctx_), 1);
  // The pop leaves what was read since the push to whoever read it.
  void *readSincePush[] = {PointerOf(item::kdmDeviceFont), PointerOf(item::kdmOptionFont),
                           PointerOf(item::kdmFontTable)};
  CfgPopHistory(ctx_, 1);
  for (void *block : readSincePush) CfgFree(block);
  // After the pop, the items again point at the blocks read before the push, which are still alive
  // and still hold their names.
  const auto *fonts = reinterpret_cast<const FontListRecord *>(static_cast<uintptr_t>(get(item::kdmDeviceFont)));
  const auto *pairs = reinterpret_cast<const FontPairRecord *>(static_cast<uintptr_t>(get(item::kdmFontTable)));
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(Name(fonts[1].name), u"CG Times");
  EXPECT_EQ(Name(pairs[0].deviceName), u"Univers");
}

TEST_F(PrinterDataLists, AChangedOnlyWriteStoresAListOnlyWhenItDiffersFromTheBase) {
  // kFontsIfChanged compares against this committed base.
  CfgCommitBaseBuffer(ctx_);
  // Deleting the stored count makes any write visible: an empty value afterwards means nothing was
  // written.
  ASSERT_EQ(DeletePrinterDataW(admin(), u"DeviceFontNum"), 0u);
  // The list equals the base, so nothing is stored.
  EXPECT_EQ(PerWriteDeviceFonts(admin(), ctx_, kFontsIfChanged), 1);
  EXPECT_TRUE(stored(u"DeviceFontNum").empty());
  auto *held = reinterpret_cast<FontListRecord *>(static_cast<uintptr_t>(get(item::kdmDeviceFont)));
  // Editing the held block in place leaves the item's address unchanged, so the write must notice
  // the change in the records themselves.
  held[0].name[0] = u'K';
  EXPECT_EQ(PerWriteDeviceFonts(admin(), ctx_, kFontsIfChanged), 1);
  EXPECT_EQ(stored(u"DeviceFontNum"), (std::vector<uint8_t>{5, 0}));
  EXPECT_EQ(records<FontListRecord>(u"DeviceFont")[0].name[0], u'K');
}

TEST_F(PrinterDataLists, ThePostTrayNamesAreDeviceValuesOfSeventeenBytes) {
  // Seventeen bytes of narrow text, zero-padded after "Upper tray".
  const char name[17] = "Upper tray";
  store(u"Tray1", name, sizeof name);
  store(u"Tray9", name, sizeof name);
  // Area 2's read pass maps Tray1 and Tray9 to the post tray name items, which read back as wide
  // text.
  ASSERT_EQ(PerReadItemsByClass(admin(), ctx_, 2, 0), 1);
  char16_t text[18] = {};
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPrintPostTray1Name), text);
  EXPECT_EQ(std::u16string(text), u"Upper tray");
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPrintPostTray9Name), text);
  EXPECT_EQ(std::u16string(text), u"Upper tray");
  set_text(item::wdmPrintPostTray2Name, u"Lower");
  ASSERT_EQ(PerWriteItemsByClass(admin(), ctx_, 2, kWriteUnchanged), 1);
  // Written back, a name still takes 17 bytes, even one as short as "Lower".
  EXPECT_EQ(stored(u"Tray2").size(), 17u);
}

// --- Lock data ---

TEST_F(PrinterDataLists, AMissingLockValueAppliesNothingFurtherAndSendsNoCommand) {
  set(item::kdmLock000InfoBitTray, 1);
  set(item::kdmLock000InfoBitMedia, 1);
  // Only the media lock value is stored, while the tray lock enabled above finds no value. The
  // test expects the media type to stay untouched as well, and 0 to be returned.
  store_word(u"LockMediaData", 5);
  const uint64_t tray = get(item::dmDefaultSource);
  const uint64_t media = get(item::kdmMediaType);
  EXPECT_EQ(PerApplyLockData(admin(), ctx_), 0);
  EXPECT_EQ(get(item::dmDefaultSource), tray);
  EXPECT_EQ(get(item::kdmMediaType), media);
  // When the apply fails, no lock command reaches the modules.
  EXPECT_TRUE(melv::test::EventRecorder::commands().empty());
}

TEST_F(PrinterDataLists, TheDuplexLockTurnsDuplexOnWithTheLockedKindAndTellsTheModules) {
  set(item::kdmLock000InfoBitDuplex, 1);
  set(item::kdmFuncSelectDuplex, 0);
  // Duplex is switched off above, and the locked kind, 2, is stored as a word.
  store_word(u"LockDuplexTypeData", 2);
  // Clearing the marks first means the low two state bits checked below come from this apply
  // alone.
  CfgClearChangeMarks(ctx_);
  EXPECT_EQ(PerApplyLockData(admin(), ctx_), 1);
  EXPECT_EQ(get(item::kdmFuncSelectDuplex), 1u);
  EXPECT_EQ(get(item::kdmDuplexType), 2u);
  EXPECT_EQ(CfgFindDescriptor(ctx_, item::kdmFuncSelectDuplex)->state & 3, 1);
  EXPECT_EQ(CfgFindDescriptor(ctx_, item::kdmDuplexType)->state & 3, 1);
  // Exactly one command is recorded, kCommandApplyLockData.
  EXPECT_EQ(melv::test::EventRecorder::commands(), (std::vector<uint16_t>{kCommandApplyLockData}));
}

TEST_F(PrinterDataLists, TheResolutionLockFollowsTheFormOfTheResolutionNode) {
  const struct {
    const char *name;
    uint16_t kind;  // 0: no node
    std::vector<uint32_t> choices;
    uint16_t code;
    int result;
    uint64_t both;  // item 152 afterwards
  } cases[] = {
      {"no node", 0, {}, 4, 0, 3},
      {"a choice list", kKindPickOne, {600, 1200}, 4, 1, 3},
      {"a value without choices", kKindNumeric, {}, 4, 1, 4},
      {"a code the table lacks", kKindPickOne, {600, 1200}, 99, 0, 3},
  };
  set(item::kdmLock000InfoBitResolution, 1);
  // Each case starts with W and H at 600 and item 152 at 3. Lock code 4 gives 1200 in both
  // directions wherever the apply succeeds. A pick-one node leaves item 152 at 3, while a numeric
  // node sets it to the code, 4. With no node, or with code 99, nothing changes and 0 is returned.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    melv::test::HandDescription hand(ctx_);
    // Kind 0 leaves the resolution item without a node.
    if (c.kind) hand.node(item::kdmDstResolutionW, c.kind, c.choices);
    set(item::kdmLockDstResolutionBoth, c.code);
    set(item::kdmDstResolutionBoth, 3);
    set(item::kdmDstResolutionW, 600);
    set(item::kdmDstResolutionH, 600);
    EXPECT_EQ(PerApplyLockData(admin(), ctx_), c.result);
    EXPECT_EQ(get(item::kdmDstResolutionBoth), c.both);
    EXPECT_EQ(get(item::kdmDstResolutionW), c.result ? 1200u : 600u);
    EXPECT_EQ(get(item::kdmDstResolutionH), c.result ? 1200u : 600u);
  }
}

TEST_F(PrinterDataLists, ALockedDefaultImageIsTakenOnlyWhole) {
  // An accepted image lands in defaultBuffer, which is zeroed before each case so that a refusal
  // shows as all zeros.
  uint8_t *defaults = ctx_->work->context.defaultBuffer;
  set(item::dmCopies, 12);
  // The image is the current settings with copies set to 12.
  std::vector<uint8_t> image(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  const auto base = [](std::vector<uint8_t> &bytes, int area) -> uint8_t * {
    // The address of the given area's 16-bit base inside the private part of the image.
    return bytes.data() + kPublicDevmodeSize + kPrivAreaBases + 2 * area;
  };
  const struct {
    const char *name;
    size_t size;
    uint8_t machine;
    bool moveBases;
    int taken;
  } cases[] = {
      {"whole", kSettingsBufferSize, 90, false, 1},
      {"a byte short", kSettingsBufferSize - 1, 90, false, 0},
      {"a byte long", kSettingsBufferSize + 1, 90, false, 0},
      {"another machine", kSettingsBufferSize, 91, false, 0},
      {"bases moved", kSettingsBufferSize, 90, true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = image;
    bytes.resize(c.size);
    // The machine byte and the bases are written only when the image is long enough. The short
    // case keeps the image's own machine byte, so it is refused for its size alone.
    if (c.size >= kSettingsBufferSize) {
      // 90 is accepted and 91 refused in these cases.
      bytes[kPublicDevmodeSize + kPrivMachineID] = c.machine;
      for (int area = 0; area < 3 && c.moveBases; ++area) {
        // The moved bases 7, 8 and 9 replace the image's own.
        const uint16_t moved = static_cast<uint16_t>(7 + area);
        std::memcpy(base(bytes, area), &moved, 2);
      }
    }
    std::memset(defaults, 0, kSettingsBufferSize);
    store(kLockDefaultDataValue, bytes.data(), static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(PerReadLockDefaultData(admin(), ctx_), c.taken);
    if (!c.taken) {
      // A refused image leaves every byte of the default buffer zero.
      EXPECT_EQ(std::count(defaults, defaults + kSettingsBufferSize, 0), kSettingsBufferSize);
      continue;
    }
    EXPECT_EQ(CfgGetDefaultItemValue(ctx_, item::dmCopies), 12u);
    EXPECT_EQ(CfgGetDefaultItemValue(ctx_, item::kdmDeviceFont), 0u);  // no address of another process
    uint16_t bases[3];
    // memcpy reads the three 16-bit bases without an unaligned access.
    std::memcpy(bases, defaults + kPublicDevmodeSize + kPrivAreaBases, sizeof bases);
    // The bases come out as 0, 1236 and 6500 even when the image carried 7, 8 and 9, so they are
    // not taken from the image.
    EXPECT_EQ(bases[0], 0);
    EXPECT_EQ(bases[1], 1236);
    EXPECT_EQ(bases[2], 6500);
  }
}

TEST_F(PrinterDataLists, TheStoredDefaultImageHoldsNoPasswordOfTheDefaultBuffer) {
  set_text(item::kdmJOBPassword, u"jobpw1");
  set_text(item::wdmAuthenticationPassword, u"authpw1");
  set_text(item::kdmUserCode, u"CODE1");
  // The default buffer receives the current settings, texts included, before the lock image is
  // written.
  std::memcpy(ctx_->work->context.defaultBuffer, ctx_->buffer, kSettingsBufferSize);
  ASSERT_EQ(PerWriteLockDefaultData(admin(), ctx_), 1);
  const std::vector<uint8_t> image = stored(kLockDefaultDataValue);
  ASSERT_EQ(image.size(), kSettingsBufferSize);
  // As a std::string the image keeps its zero bytes, so find searches the whole image.
  const std::string text(image.begin(), image.end());
  EXPECT_EQ(text.find("jobpw1"), std::string::npos);
  EXPECT_EQ(text.find("authpw1"), std::string::npos);
  // The user code is stored, while both passwords are left out.
  EXPECT_NE(text.find("CODE1"), std::string::npos);
  EXPECT_NE(std::string(reinterpret_cast<const char *>(CfgGetDefaultItemAddress(
                            ctx_, CfgFindDescriptor(ctx_, item::kdmJOBPassword)))),
            "");  // the default buffer itself keeps it
  // The read pass of a printer whose default image is locked takes it.
  const uint8_t defaultLocked = 1;
  // A single byte, 1, in kdmLock000InfoBit marks the default image as locked.
  store(u"kdmLock000InfoBit", &defaultLocked, 1);
  // A second context on the same printer runs the read pass, which sees the lock bit and takes the
  // stored image as its defaults.
  SettingsContext *next = CfgOpenContext(admin(), admin(), nullptr, kModeCommandString);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(CfgGetItemValue(next, item::kdmLock000InfoBitDefault), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(CfgGetDefaultItemAddress(
                next, CfgFindDescriptor(next, item::kdmUserCode)))),
            "CODE1");
  CfgDestroyContext(next, kReleaseDestroy);
}

// --- Custom media and special functions ---

class CustomMedia : public PrinterDataLists {
 protected:
  void SetUp() override {
    PrinterDataLists::SetUp();
    ctx_->work->context.modelFlags = 1;  // a model with printer-defined media
  }
  // The value of the slot's name item is the address of narrow text, or 0 when none is held; slots
  // are counted on from wdmCustomMedia1Name by consecutive ids.
  std::string name(int slot) {
    ItemDescriptor *d = nullptr;
    const auto *text = reinterpret_cast<const char *>(
        static_cast<uintptr_t>(CfgGetItemValue(ctx_, static_cast<uint16_t>(item::wdmCustomMedia1Name + slot), &d)));
    return text ? std::string(text) : std::string();
  }
};

TEST_F(CustomMedia, WithoutAStoredCountTheSlotsStayReset) {
  set(item::wdmCustomMediaMaxNum, 5);
  set(item::wdmCustomMedia1Quot, 7);
  // With no stored count the read returns 0, and the data count becomes the capacity, 5. The slot
  // values return to their reset state: 7 becomes 1, the character set is 0 and the name is empty.
  EXPECT_EQ(PerReadCustomMediaData(admin(), ctx_), 0);
  EXPECT_EQ(get(item::wdmCustomMediaDataNum), 5u);
  EXPECT_EQ(get(item::wdmCustomMedia1Quot), 1u);
  EXPECT_EQ(get(item::wdmMedia16NameCharSet), 0u);
  EXPECT_EQ(name(0), "");
}

TEST_F(CustomMedia, ACapacityAboveTheSlotsReadsSixteenAndWritesZerosPastThem) {
  std::vector<CustomMediaRecord> array(40);
  for (size_t i = 0; i < array.size(); ++i) {
    array[i].baseMediaType = static_cast<uint32_t>(100 + i);
    array[i].charSet = 128;
    // Each name fills its whole field without a terminator, and its first letter counts on from
    // 'A', so record 15 begins with 'P'.
    std::memset(array[i].name, 'M', sizeof array[i].name);  // no terminator: cut at the item
    array[i].name[0] = static_cast<char>('A' + i % 26);
  }
  const uint16_t capacity = 40;
  // The capacity and the stored count are both 40, more than the sixteen slots.
  store(u"CustomMediaMax", &capacity, sizeof capacity);
  store(u"CustomMediaDataNum", &capacity, sizeof capacity);
  store(u"CustomMediaData", array.data(), static_cast<DWORD>(array.size() * sizeof(CustomMediaRecord)));
  // The read pass maps the capacity and reads the record at item 1495.
  ASSERT_EQ(PerReadItemsByClass(admin(), ctx_, 2, 0), 1);
  EXPECT_EQ(get(item::wdmCustomMediaMaxNum), 40u);
  // Only sixteen records are read. Slot 16 gets record 15, whose base type is 100 + 15 = 115 and
  // whose name, cut at the item, is 256 characters beginning with 'P'.
  EXPECT_EQ(get(item::wdmCustomMediaDataNum), 16u);
  EXPECT_EQ(get(item::wdmCustomMedia16Quot), 115u);
  EXPECT_EQ(name(15).size(), 256u);
  EXPECT_EQ(name(15)[0], 'P');
  EXPECT_EQ(get(item::wdmMedia1NameCharSet), 128u);

  // With the stored records deleted, the check below reads only what this write stores.
  ASSERT_EQ(DeletePrinterDataW(admin(), u"CustomMediaData"), 0u);
  ASSERT_EQ(PerWriteItemsByClass(admin(), ctx_, 2, kWriteDeviceItems | kWriteUnchanged), 1);
  const auto written = records<CustomMediaRecord>(u"CustomMediaData");
  // The write keeps the capacity of 40 records, with a count of 16: slot data fills the first
  // sixteen records and the rest are zeroed.
  ASSERT_EQ(written.size(), 40u);
  EXPECT_EQ(stored(u"CustomMediaDataNum"), (std::vector<uint8_t>{16, 0}));
  EXPECT_EQ(written[15].baseMediaType, 115u);
  EXPECT_EQ(std::string(written[15].name).size(), 256u);
  const CustomMediaRecord zero{};
  for (size_t i = 16; i < written.size(); ++i) {
    EXPECT_EQ(std::memcmp(&written[i], &zero, sizeof zero), 0) << i;
  }
}

class SpecialFunctions : public PrinterDataLists {
 protected:
  // "UserInfomationFile" of the driver data ini's printer section.
  void name_file(const std::u16string &path) {
    // The key goes into the fixture printer's section of the driver data ini, where the
    // special-function read looks for the file name.
    ASSERT_EQ(WritePrivateProfileStringW(melv::test::kFixturePrinter, u"UserInfomationFile", path.c_str(),
                                         CfgGetDriverIniPath(ctx_)),
              TRUE);
  }
  // A user-information file: "SectionName" and Function<n> = n in `section`.
  std::u16string user_file(const std::u16string &kind, const std::u16string &section) {
    // Every call writes the same userinfo.ini, so a caller switching sections deletes it first.
    const std::u16string path = file(u"userinfo.ini");
    WritePrivateProfileStringW(u"Common", u"SectionName", kind.c_str(), path.c_str());
    // Function<n> is set to n, so each value read shows which function it came from.
    for (int n = 1; n <= 16; ++n) {
      WritePrivateProfileStringW(section.c_str(), (u"Function" + Number(static_cast<uint64_t>(n))).c_str(),
                                 Number(static_cast<uint64_t>(n)).c_str(), path.c_str());
    }
    return path;
  }
  std::vector<uint64_t> specials() {
    std::vector<uint64_t> values;
    // The special items are read as one consecutive range of ids.
    for (uint16_t id = item::wdmSpecial1; id <= item::wdmSpecial16; ++id) values.push_back(get(id));
    return values;
  }
  void preset_specials() {
    // 99 goes into every slot, so a zero afterwards shows the read cleared it.
    for (uint16_t id = item::wdmSpecial1; id <= item::wdmSpecial16; ++id) set(id, 99);
  }
};

// The build offers functions 8, 9, 11, 12, 13 and 14.
const std::vector<uint64_t> kOffered = {0, 0, 0, 0, 0, 0, 0, 8, 9, 0, 11, 12, 13, 14, 0, 0};
const std::vector<uint64_t> kNone(16, 0);

TEST_F(SpecialFunctions, TheSectionNameSelectsWhoseFunctionsAreRead) {
  char16_t user[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  // The account case needs the current user's name as its section.
  ASSERT_TRUE(GetUserNameW(user, &size));
  const struct {
    const char *name;
    std::u16string kind, section;
    std::vector<uint64_t> values;
  } cases[] = {
      {"printer in small letters", u"printer", melv::test::kFixturePrinter, kOffered},
      {"the driver", u"Driver", CfgGetDriverName(ctx_), kOffered},
      {"the account", u"USER", user, kOffered},
      {"an unknown kind", u"Everyone", u"Everyone", kNone},
  };
  // The kind matches regardless of case, and reads the section named after the printer, the driver
  // or the account. An unknown kind reads no section and clears all sixteen.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the previous case's file keeps its section from answering this case.
    DeleteFileW(file(u"userinfo.ini").c_str());
    name_file(user_file(c.kind, c.section));
    preset_specials();
    PerReadSpecialFunctions(ctx_);
    EXPECT_EQ(specials(), c.values);
  }
}

TEST_F(SpecialFunctions, WithoutAFileNameEveryFunctionIsZero) {
  // With no file named in the driver ini, the read sets all sixteen to zero over the preset 99s.
  preset_specials();
  PerReadSpecialFunctions(ctx_);
  EXPECT_EQ(specials(), kNone);
}

TEST_F(SpecialFunctions, AFileNameUnderTheSystemRootIsExpanded) {
  char16_t windows[260] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, 260), 0u);
  // The file is placed in the real Windows folder, which %SYSTEMROOT% is expected to name.
  const std::u16string path = std::u16string(windows) + u"\\userinfo.ini";
  WritePrivateProfileStringW(u"Common", u"SectionName", u"Printer", path.c_str());
  WritePrivateProfileStringW(melv::test::kFixturePrinter, u"Function8", u"80", path.c_str());
  // Only Function8 is written, and its item reads 80.
  name_file(u"%SYSTEMROOT%\\userinfo.ini");
  PerReadSpecialFunctions(ctx_);
  EXPECT_EQ(get(item::wdmSpecial8), 80u);
}

TEST_F(SpecialFunctions, TheReadPassOfAreaThreeReadsThemAtTheEnd) {
  name_file(user_file(u"Printer", melv::test::kFixturePrinter));
  preset_specials();
  // Area 3's read pass reads the special functions at its end, replacing the preset 99s with the
  // offered values.
  ASSERT_EQ(PerReadItemsByClass(admin(), ctx_, 3, 0), 1);
  EXPECT_EQ(specials(), kOffered);
  // ... and tells the lock module at the lock words.
  EXPECT_EQ(melv::test::EventRecorder::commands(), (std::vector<uint16_t>{kCommandApplyLockData}));
}

}  // namespace
