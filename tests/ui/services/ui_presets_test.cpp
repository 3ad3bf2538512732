// The UI's presets and user lists: which preset a load ends with and what
// it tells the user, the stamp a preset may keep, the file a save goes to,
// stamp deletion, the custom-size slots, and the refresh that rewrites the
// lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_types.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/work/user_list_state.hpp"
#include "list_transfers.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::EventRecorder;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;
using melv::test::Number;


// Fixture for preset and user-list tests. Its helpers read and write keys in the printer's section
// of the fixture ini and build preset files for that printer.
class UiPresets : public melv::test::UiSettingsFixture {
 protected:
  // Keys go into the printer section of ini_, the file the UI reads the preset list from.
  void put_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), ini_.c_str()));
  }
  std::u16string key_value(const std::u16string &key) {
    char16_t value[260] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), key.c_str(), u"<none>", value, 260, ini_.c_str());
    return value;
  }
  // A preset file of this printer (or of machine 91, whose header is
  // refused) with its lines after the header.
  std::u16string preset_file(const std::u16string &name, const std::string &body, const std::string &machine = "90") {
    const std::u16string path = file(name);
    const std::string text = "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=" + machine +
                             "\r\nNstLanguage=" + std::to_string(get(item::kdmLanguageID)) + "\r\nNstOSKind=0\r\n" +
                             body;
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
  // Each slot is three keys: PresetListN with the file, and PresetListNName and PresetListNComment
  // holding "Name N" and "Comment N", which the load tests read back.
  void preset(int slot, const std::u16string &path) {
    put_key(u"PresetList" + Number(slot), path);
    put_key(u"PresetList" + Number(slot) + u"Name", u"Name " + Number(slot));
    put_key(u"PresetList" + Number(slot) + u"Comment", u"Comment " + Number(slot));
  }
  std::u16string text(uint16_t id) {
    char16_t value[600] = {};
    // The 600-character buffer leaves room for a long preset comment.
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, id), value);
    return value;
  }
  // The copies join the preset set, as a description makes its items
  // members; the files carry them.
  static constexpr uint16_t kPresetItem = item::dmCopies;
  // State bit 0x4 is set on the copies item after the base setup, so the preset loads and saves in
  // these tests carry it.
  void SetUp() override {
    UiSettingsFixture::SetUp();
    ItemDescriptor *copiesItem = CfgFindDescriptor(ctx_, kPresetItem);
    ASSERT_NE(copiesItem, nullptr);
    copiesItem->state |= 0x4;
  }
  // One ini line, field=n with CRLF, giving the copies value a preset file sets.
  std::string copies(int n) { return field(kPresetItem) + "=" + std::to_string(n) + "\r\n"; }
};

// Slot 0 holds copies 2 and serves as the fallback. A readable slot 1 loads 3 and keeps its key. A
// refused or missing file falls back to 2, shows one box naming the path, and empties the key. An
// empty key falls back silently.
TEST_F(UiPresets, ALoadEndsWithTheSlotOrPresetZeroAndWarnsAtMostOnceBeforeEventEleven) {
  const struct {
    const char *name;
    bool write;         // the slot's file exists
    std::string machine;
    bool keyEmpty;      // slot 1 names no file
    uint64_t copies;    // dmCopies afterwards
    size_t boxes;
    std::u16string keyAfter;  // "" when emptied, else the file
  } cases[] = {
      {"a readable preset", true, "90", false, 3, 0, u"slot"},
      {"a refused header", true, "91", false, 2, 1, u""},
      {"a missing file", false, "90", false, 2, 1, u""},
      {"an empty key", false, "90", true, 2, 0, u""},
  };
  preset(0, preset_file(u"zero.nst", copies(2)));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = file(u"one.nst");
    // The slot file is deleted at the start of each case, so the missing-file case does not find
    // one written by an earlier row.
    DeleteFileW(path.c_str());
    if (c.write) preset_file(u"one.nst", copies(3), c.machine);
    preset(1, c.keyEmpty ? u"" : path);
    // The cached preset images are freed so this load reads the files rather than what the
    // previous case loaded.
    CfgPresetImageCache(ctx_, nullptr, kPresetImageFree);
    set(kPresetItem, 9);
    // Message boxes are reset so boxes() counts only this load's boxes.
    PlatUserReset();
    EventRecorder::events().clear();
    size_t boxesAtRevalidation = 99;
    // The answer hook records the box count when the revalidation event arrives, proving any
    // warning is shown before that event.
    EventRecorder::answer() = [&](uint32_t event, uint64_t *) -> uint32_t {
      if (event == kEventRevalidateSettings) boxesAtRevalidation = static_cast<size_t>(PlatUserMessageBoxCount());
      return 0;
    };
    UisLoadPresetSlot(ctx_, 1);
    EventRecorder::answer() = nullptr;
    EXPECT_EQ(get(kPresetItem), c.copies);
    EXPECT_EQ(boxes().size(), c.boxes);
    EXPECT_EQ(boxesAtRevalidation, c.boxes);  // the box comes before the event
    ASSERT_FALSE(EventRecorder::events().empty());
    EXPECT_EQ(EventRecorder::events().back(), kEventRevalidateSettings);
    // The "slot" marker in the table means the key should still name the file.
    EXPECT_EQ(key_value(u"PresetList1"), c.keyAfter == u"slot" ? path : c.keyAfter);
    EXPECT_EQ(text(item::wdmPresetName), u"Name 1");
    EXPECT_EQ(text(item::wdmPresetComment), u"Comment 1");
    if (c.boxes) {
      EXPECT_NE(text_of(boxes()[0]).find(path), std::u16string::npos);
    }
  }
}

// Slot 0's file stands in for every slot that names none; once refused it
// is reported once, and slot 0 then reads as empty: no import, no box.
TEST_F(UiPresets, ARefusedPresetZeroIsReportedOnceAndItsSlotThenHoldsNothing) {
  // The first pass loads slot 0 directly. The second loads slot 1, which names no file and so
  // reaches slot 0 through the fallback.
  for (const int first : {0, 1}) {
    SCOPED_TRACE(first);
    // The refused file and both keys are rewritten each pass, because the load before emptied
    // PresetList0.
    const std::u16string zero = preset_file(u"zero.nst", copies(2), "91");
    preset(0, zero);
    preset(1, u"");
    CfgPresetImageCache(ctx_, nullptr, kPresetImageFree);
    set(kPresetItem, 9);
    PlatUserReset();
    UisLoadPresetSlot(ctx_, first);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(text_of(boxes()[0]).find(zero), std::u16string::npos);
    EXPECT_EQ(key_value(u"PresetList0"), u"");
    EXPECT_EQ(key_value(u"PresetList1"), u"");
    EXPECT_EQ(get(kPresetItem), 9u);
    // After the refusal, further loads of either slot add no box and leave copies at 9, yet each
    // still ends with the revalidation event.
    for (const int again : {0, 1, 0}) {
      CfgPresetImageCache(ctx_, nullptr, kPresetImageFree);
      EventRecorder::events().clear();
      UisLoadPresetSlot(ctx_, again);
      EXPECT_EQ(boxes().size(), 1u) << again;
      EXPECT_EQ(get(kPresetItem), 9u);
      ASSERT_FALSE(EventRecorder::events().empty());
      EXPECT_EQ(EventRecorder::events().back(), kEventRevalidateSettings);
    }
  }
}

TEST_F(UiPresets, ASlotOutsideTheListEmptiesTheNameAndCommentAndLoadsNothing) {
  preset(0, preset_file(u"zero.nst", copies(2)));
  // 16 and -1 lie outside the list. The load returns 0, empties the name and comment items, and
  // leaves the settings and message boxes untouched.
  for (const int slot : {16, -1}) {
    SCOPED_TRACE(slot);
    set_text(item::wdmPresetName, u"kept?");
    set_text(item::wdmPresetComment, u"kept?");
    set(kPresetItem, 9);
    EXPECT_EQ(UisLoadPresetSlot(ctx_, slot), 0);
    EXPECT_EQ(text(item::wdmPresetName), u"");
    EXPECT_EQ(text(item::wdmPresetComment), u"");
    EXPECT_EQ(get(kPresetItem), 9u);
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(UiPresets, APresetKeepsItsStampOnlyWhenTheStampIsInTheList) {
  // The count is reset and three stamps are saved at 0 to 2, so the list is exactly three long.
  CfgSetStampCount(ctx_, 0);
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(CfgSaveStamp(ctx_, n));
  const struct {
    uint64_t id;
    uint64_t on, idAfter;
  } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 0, 0}, {7, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    const std::string body = field(item::kdmFuncSelectWaterMark) + "=1\r\n" + field(item::kdmWmKind) + "=1\r\n" +
                             field(item::kdmWmID) + "=" + std::to_string(c.id) + "\r\n";
    preset(0, preset_file(u"stamped.nst", body));
    // The cache is freed each case because the same file name is rewritten with a different id.
    CfgPresetImageCache(ctx_, nullptr, kPresetImageFree);
    UisLoadPresetSlot(ctx_, 0);
    EXPECT_EQ(get(item::kdmFuncSelectWaterMark), c.on);
    EXPECT_EQ(get(item::kdmWmID), c.idAfter);
  }
}

// An empty slot, or one naming a driver .nsr file in any case, gets a new user0000.nst path
// written back to its key. A user's .nst file is kept as it is.
TEST_F(UiPresets, ASaveOfADriverPresetOrAnEmptySlotGetsANewUserFile) {
  const struct {
    const char *name;
    std::u16string value;
    bool fresh;
  } cases[] = {
      {"an empty slot", u"", true},
      {"a driver preset", file(u"office.nsr"), true},
      {"a driver preset, upper case", file(u"OFFICE.NSR"), true},
      {"a user's file", file(u"mine.nst"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    put_key(u"PresetList4", c.value);
    // The 'x' shows whether the call wrote the buffer.
    char16_t buffer[260] = {u'x'};
    ASSERT_EQ(UisGetPresetSlotFileForSave(ctx_, 4, buffer), 1);
    const std::u16string chosen = buffer;
    if (c.fresh) {
      EXPECT_NE(chosen, c.value);
      EXPECT_NE(chosen.find(u"\\user0000.nst"), std::u16string::npos) << Narrow(chosen);
    } else {
      EXPECT_EQ(chosen, c.value);
    }
    EXPECT_EQ(key_value(u"PresetList4"), chosen);
  }
  char16_t buffer[260] = {u'x'};
  // Slot 16 is outside the list, so the call returns 0 and leaves an empty buffer.
  EXPECT_EQ(UisGetPresetSlotFileForSave(ctx_, 16, buffer), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(UiPresets, ASavedPresetReadsBackWithItsNameAndComment) {
  const std::u16string path = file(u"saved.nst");
  put_key(u"PresetList2", path);
  set(kPresetItem, 6);
  set_text(item::wdmPresetName, u"Office");
  set_text(item::wdmPresetComment, u"Both sides");
  // Saving writes the name and comment items into the slot's Name and Comment keys beside the
  // file.
  ASSERT_EQ(UisSavePresetSlot(ctx_, u"PresetList2"), 1);
  EXPECT_EQ(key_value(u"PresetList2Name"), u"Office");
  EXPECT_EQ(key_value(u"PresetList2Comment"), u"Both sides");
  set(kPresetItem, 1);
  set_text(item::wdmPresetName, u"");
  // Changing copies and the name before the load proves both come back from the saved file.
  UisLoadPresetSlot(ctx_, 2);
  EXPECT_EQ(get(kPresetItem), 6u);
  EXPECT_EQ(text(item::wdmPresetName), u"Office");
  EXPECT_TRUE(boxes().empty());
}

// The preset's texts are read and written in place in the current
// settings, as the pages' edits bind them.
TEST_F(UiPresets, ThePresetTextsAreTheSettingsOwnBytes) {
  set_text(item::wdmPresetName, u"Office");
  set_text(item::wdmPresetComment, u"Both sides");
  char *name = UisGetPresetNameText(ctx_);
  char *comment = UisGetPresetCommentText(ctx_);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(name, "Office");
  EXPECT_STREQ(comment, "Both sides");
  std::strcpy(name, "Home");
  std::strcpy(comment, "");
  EXPECT_EQ(text(item::wdmPresetName), u"Home");
  EXPECT_EQ(text(item::wdmPresetComment), u"");
  EXPECT_EQ(UisGetPresetNameText(nullptr), nullptr);
  EXPECT_EQ(UisGetPresetCommentText(nullptr), nullptr);
}

// The file a printer-section key names takes the quality-set members, or
// every setting and the preset images are dropped; neither touches the
// key's name and comment, and a key that names no file writes nothing.
TEST_F(UiPresets, TheSettingsGoToTheFileTheKeyNames) {
  ItemDescriptor *brightness = CfgFindDescriptor(ctx_, item::kdmBrightness);
  ASSERT_NE(brightness, nullptr);
  // Brightness must carry a quality-mask bit for the export below to be expected to write it.
  ASSERT_NE(brightness->state & kStateQualityMask, 0) << "a quality-set member of the model";
  const std::u16string quality = file(u"quality.nst");
  put_key(u"QualityList3", quality);
  set(item::kdmBrightness, 5);
  set(kPresetItem, 3);
  // The export writes only quality-set members, so brightness is 5 in the file while copies is
  // absent.
  ASSERT_EQ(UisExportSettingsToKeyFile(ctx_, u"QualityList3"), 1);
  const KeyLines qualityLines = lines(quality, printer());
  EXPECT_EQ(KeyValue(qualityLines, field(item::kdmBrightness)), "5");
  EXPECT_EQ(KeyValue(qualityLines, field(kPresetItem)), "<none>") << "not a quality-set member";

  const std::u16string path = preset_file(u"configured.nst", copies(4));
  preset(2, path);
  UisLoadPresetSlot(ctx_, 2);
  ASSERT_EQ(get(kPresetItem), 4u);
  set(kPresetItem, 6);
  // Saving to the configured file writes every setting into the path the key names and leaves the
  // slot's Name key as it was.
  ASSERT_EQ(UisSaveSettingsToConfiguredFile(ctx_, u"PresetList2"), 1);
  EXPECT_EQ(KeyValue(lines(path, printer()), field(kPresetItem)), "6");
  EXPECT_EQ(key_value(u"PresetList2Name"), u"Name 2");
  set(kPresetItem, 1);
  // No cache free comes before this load, yet it still reads 6, so the save must have dropped the
  // cached image.
  UisLoadPresetSlot(ctx_, 2);
  EXPECT_EQ(get(kPresetItem), 6u) << "read from the file, not from the image of the load before";

  // QualityList7 and PresetList9 were never written, so both calls return 0 and write nothing; a
  // null context also returns 0.
  EXPECT_EQ(UisExportSettingsToKeyFile(ctx_, u"QualityList7"), 0);
  EXPECT_EQ(UisSaveSettingsToConfiguredFile(ctx_, u"PresetList9"), 0);
  EXPECT_EQ(UisExportSettingsToKeyFile(nullptr, u"QualityList3"), 0);
}

// Stamps 0 to 2 are saved with angles 10, 11 and 12.
TEST_F(UiPresets, DeletingAStampMovesTheLaterOnesDown) {
  CfgSetStampCount(ctx_, 0);
  for (int n = 0; n < 3; ++n) {
    set(item::wdmWmAngle, static_cast<uint64_t>(10 + n));
    ASSERT_TRUE(CfgSaveStamp(ctx_, n));
  }
  set(kPresetItem, 4);
  // Deleting stamp 1 moves 12 down into Stamp1, leaves the count at 2, and keeps the settings.
  ASSERT_EQ(UisDeleteStamp(ctx_, 1), 1);
  EXPECT_EQ(CfgGetStampCount(ctx_), 2);
  EXPECT_EQ(get(kPresetItem), 4u);  // the settings as before
  const std::string lang = Narrow(CfgGetLanguageSection(ctx_));
  EXPECT_EQ(KeyValue(lines(ini_, "Stamp0" + lang), field(item::wdmWmAngle)), "10");
  EXPECT_EQ(KeyValue(lines(ini_, "Stamp1" + lang), field(item::wdmWmAngle)), "12");
  // Index 2 is now past the count of 2, so the delete returns 0 and changes nothing.
  EXPECT_EQ(UisDeleteStamp(ctx_, 2), 0);  // beyond the count
  EXPECT_EQ(CfgGetStampCount(ctx_), 2);
}

// The driver's sizes seed the slots; a Cancel or the default button goes
// back to the sizes the user stored. Whatever an ini lacks reads as A4
// portrait on tray 4.
TEST_F(UiPresets, CustomSizeSlotsAreSeededFromTheDriverIniAndReloadedFromTheUsersSizes) {
  const std::u16string lang = CfgGetLanguageSection(ctx_);
  const std::string width = field(item::wdmFreeSizeWidth);
  const std::string tray = field(item::wdmFreeSizeTray);
  // The section is FreeSize, one digit and the language section. A single digit is enough for the
  // 10 slots checked below.
  const auto put = [&](const std::u16string &ini, int slot, const std::string &key, const char16_t *value) {
    const std::u16string section = u"FreeSize" + std::u16string(1, static_cast<char16_t>(u'0' + slot)) + lang;
    ASSERT_TRUE(CfgIniWriteString(section.c_str(), std::u16string(key.begin(), key.end()).c_str(), value, ini.c_str()));
  };
  // The driver ini sets only slot 3's width; the user's ini sets slot 5's width and tray. Every
  // other value stays at its default.
  put(CfgGetDriverIniPath(ctx_), 3, width, u"5000");
  put(ini_, 5, width, u"6000");
  put(ini_, 5, tray, u"2");
  struct Case {
    const char *name;
    int (*read)(SettingsContext *);
    int changedSlot;
    int32_t width;
    int16_t tray;
  } cases[] = {
      {"seeded from the driver's sizes", UisInitFreeSizeSlots, 3, 5000, kDefaultFreeSizeTray},
      {"reloaded from the user's sizes", UisReloadFreeSizeSlots, 5, 6000, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each reader returns 1. Only its changed slot differs from the defaults, and the init case
    // keeps the default tray since the driver ini gives none.
    ASSERT_EQ(c.read(ctx_), 1);
    for (int n = 0; n < 10; ++n) {
      SCOPED_TRACE(n);
      const FreeSizeSlot &slot = ctx_->work->lists.freeSizes[n];
      EXPECT_EQ(slot.width, n == c.changedSlot ? c.width : kDefaultFreeSizeWidth);
      EXPECT_EQ(slot.length, kDefaultFreeSizeLength);
      EXPECT_EQ(slot.tray, n == c.changedSlot ? c.tray : kDefaultFreeSizeTray);
      EXPECT_EQ(slot.orientation, kDefaultFreeSizeOrientation);
    }
    // Named by its string, listed with the size it was given.
    EXPECT_STREQ(ctx_->work->lists.freeSizes[0].name, "Custom size 1 ");
    EXPECT_STREQ(ctx_->work->lists.freeSizes[0].displayTextA, "Custom size 1 (210.0 x 297.0mm)");
  }
  // Stored and read back as the user's custom sizes; the settings as before.
  ASSERT_EQ(UisInitFreeSizeSlots(ctx_), 1);
  set(kPresetItem, 5);
  ASSERT_EQ(UisSaveFreeSizeTable(ctx_), 1);
  EXPECT_EQ(get(kPresetItem), 5u);
  const std::string narrowLang = Narrow(lang);
  EXPECT_EQ(KeyValue(lines(ini_, "FreeSize3" + narrowLang), width), "5000");
  EXPECT_EQ(KeyValue(lines(ini_, "FreeSize0" + narrowLang), width), "9921");
  EXPECT_EQ(UisReloadFreeSizeSlots(ctx_), 1);
  EXPECT_EQ(ctx_->work->lists.freeSizes[3].width, 5000);
  // Reloading now finds slot 5 at the default, because the saved table replaced the user's earlier
  // 6000.
  EXPECT_EQ(ctx_->work->lists.freeSizes[5].width, kDefaultFreeSizeWidth) << "the table saved over it";
}

// The refresh rewrites the preset file, keeping its Readonly=1 and copies 4, while the current
// copies of 7, the slot's name and the message boxes stay as they were.
TEST_F(UiPresets, TheRefreshRewritesThePresetsKeepingTheirReadOnlyMarkAndTheSettings) {
  const std::u16string path = preset_file(u"driver.nsr", copies(4) + "Readonly=1\r\n");
  preset(0, path);
  // Count is set to 1 so the list covers the single preset in slot 0.
  put_key(u"Count", u"1");
  set(kPresetItem, 7);
  EXPECT_EQ(UisRefreshUserLists(admin(), ctx_), 1);
  EXPECT_EQ(get(kPresetItem), 7u);
  const KeyLines written = lines(path, printer());
  EXPECT_EQ(KeyValue(written, "Readonly"), "1");
  EXPECT_EQ(KeyValue(written, field(kPresetItem)), "4");
  EXPECT_EQ(key_value(u"PresetList0Name"), u"Name 0");
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
