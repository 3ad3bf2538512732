// The colour-matching profiles module: the profile list of the per-printer
// ini and its bounds, the commands that add, modify, delete, load and store
// profiles, the judge-hook items, the saved choice around a deletion and the
// events of the print-quality pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/color_matching.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/post_format.hpp"
#include "core/string_resources.hpp"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"
#include "plat/text.h"

namespace melv::test {
namespace {
namespace color_matching_test {

namespace item = melv::item;

// text() falls back to this value when a key is missing, so a missing key can be told apart from
// an empty one.
constexpr const char16_t *kNone = u"<none>";

class ColorMatching : public PrinterIniFixture {
 protected:
  // The list-transfer recorder is installed before any test runs. The context's language code is
  // cached because it names the list section.
  void SetUp() override {
    PrinterIniFixture::SetUp();
    ListTransfers::install();
    language_ = CfgGetLanguageCode(context_);
  }
  void list_value(const char16_t *key, const std::u16string &value) {
    CfgIniWriteString(language_.c_str(), key, value.c_str(), ini_.c_str());
  }
  // Entries 0..n-1 named "P<n>" with the file "C:\p<n>.icm"; the count n.
  void profiles(int n) {
    // For example, profiles(3) writes sections 0 to 2 holding "P0" to "P2" with the files
    // "C:\p0.icm" to "C:\p2.icm", then sets "CmmCount" to 3.
    for (int i = 0; i < n; ++i) entry(i, u"P" + Number(i), u"C:\\p" + Number(i) + u".icm");
    list_value(u"CmmCount", Number(n));
  }
  // For example, entry 2 lives in the section "ColorMatching2" with the language code appended.
  std::u16string section(int n) { return u"ColorMatching" + Number(n) + language_; }
  void entry(int n, const std::u16string &name, const std::u16string &file) {
    CfgIniWriteString(section(n).c_str(), u"kdmColorMatchingMode", name.c_str(), ini_.c_str());
    CfgIniWriteString(section(n).c_str(), u"wdmColorProfilePath", file.c_str(), ini_.c_str());
  }
  std::u16string text(const std::u16string &sec, const char16_t *key) {
    char16_t value[300];
    // The result is limited to the 300-character buffer, including its terminator.
    CfgIniReadString(sec.c_str(), key, kNone, value, 300, ini_.c_str());
    return value;
  }
  void transfer(const std::u16string &name, const std::u16string &file) {
    // lstrcpynW cuts each text to kCmmTextChars characters, its terminator included.
    lstrcpynW(RulGetCmmProfileName(context_), name.c_str(), kCmmTextChars);
    lstrcpynW(RulGetCmmProfilePath(context_), file.c_str(), kCmmTextChars);
  }
  std::u16string name() { return RulGetCmmProfileName(context_); }
  std::u16string path() { return RulGetCmmProfilePath(context_); }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  uint64_t get(uint16_t id) { return CfgGetItemValue(context_, id); }
  // Commands and events pass no extra argument.
  uint32_t command(uint16_t code) { return RulQualityOnCommand(context_, code, nullptr); }
  uint32_t event(uint32_t code, void *argument) { return RulQualityOnEvent(context_, code, argument, nullptr); }

  std::u16string language_;
};

TEST_F(ColorMatching, TheListValuesHaveDefaultsAndBounds) {
  const struct {
    const char16_t *count, *max;
    int wantCount, wantMax;
  } cases[] = {{nullptr, nullptr, 0, 16}, {u"5", u"8", 5, 8}, {u"40", u"40", 16, 16}, {u"-3", u"-1", 0, 0},
               {u"x", u"16", 0, 16}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wantCount);
    CfgIniWriteString(language_.c_str(), u"CmmCount", c.count, ini_.c_str());
    CfgIniWriteString(language_.c_str(), u"CmmMax", c.max, ini_.c_str());
    EXPECT_EQ(RulGetCmmCount(context_), c.wantCount);
    EXPECT_EQ(RulGetCmmMax(context_), c.wantMax);
  }
  // With no "CmmDefault" key, the default is 4.
  EXPECT_EQ(RulGetCmmDefault(context_), 4);
}

TEST_F(ColorMatching, AddingAppendsTheTransferTextsWhileTheListHasRoom) {
  profiles(5);
  transfer(u"Proof", u"C:\\proof.icm");
  // With 5 entries the new profile goes into section 5 and the count becomes 6.
  EXPECT_EQ(command(kCommandAddCmmProfile), 1u);
  EXPECT_EQ(RulGetCmmCount(context_), 6);
  EXPECT_EQ(text(section(5), u"kdmColorMatchingMode"), u"Proof");
  EXPECT_EQ(text(section(5), u"wdmColorProfilePath"), u"C:\\proof.icm");
  // Full, also when "CmmMax" claims more room than the list can have.
  const struct {
    int count;
    const char16_t *max;
  } full[] = {{16, u"16"}, {16, u"40"}, {6, u"6"}};
  for (const auto &c : full) {
    SCOPED_TRACE(c.count);
    list_value(u"CmmCount", Number(c.count));
    list_value(u"CmmMax", c.max);
    // The command still returns 1 on a full list, but it writes nothing and leaves the count as it
    // was.
    EXPECT_EQ(command(kCommandAddCmmProfile), 1u);
    EXPECT_EQ(RulGetCmmCount(context_), c.count);
    EXPECT_EQ(text(section(c.count), u"kdmColorMatchingMode"), kNone);
    // Judge hook Ucf21 answers 1 while the list is full.
    EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf21), 1u);
  }
  list_value(u"CmmMax", u"16");
  // With a count of 6 and a maximum of 16 there is room again, and the hook answers 0.
  EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf21), 0u);
  // Command 123 offers the add to the modules.
  list_value(u"CmmCount", u"5");
  CfgSendModuleCommand(context_, kCommandOfferAddCmmProfile);
  // Through the offer command the list grows from 5 to 6 entries.
  EXPECT_EQ(RulGetCmmCount(context_), 6);
}

TEST_F(ColorMatching, DeletingAnEntryMovesTheLaterOnesUp) {
  profiles(3);
  set(item::kdmColorMatchingMode, 201);  // the list control shows item 133
  EXPECT_EQ(command(kCommandDeleteCmmProfile), 1u);
  EXPECT_EQ(RulGetCmmCount(context_), 2);
  // Entry 2 ("P2") moves up into section 1. Entry 0 is not touched.
  EXPECT_EQ(text(section(1), u"kdmColorMatchingMode"), u"P2");
  EXPECT_EQ(text(section(1), u"wdmColorProfilePath"), u"C:\\p2.icm");
  EXPECT_EQ(text(section(0), u"kdmColorMatchingMode"), u"P0");
  // Nothing selected (a value below 200, or one past the list): nothing.
  for (uint64_t value : {1u, 202u}) {
    set(item::kdmColorMatchingMode, value);
    // With 2 entries, 1 is below 200 and 202 points one past the end, so neither deletes anything.
    command(kCommandDeleteCmmProfile);
    EXPECT_EQ(RulGetCmmCount(context_), 2);
  }
}

TEST_F(ColorMatching, ProfilesLoadIntoAndStoreFromTheTransferTexts) {
  profiles(3);
  entry(3, std::u16string(300, u'x'), u"C:\\long.icm");
  list_value(u"CmmCount", u"4");
  const struct {
    int n;
    std::u16string name, path;
  } loads[] = {{1, u"P1", u"C:\\p1.icm"}, {9, u"P0", u"C:\\p0.icm"}, {-1, u"", u""}, {3, std::u16string(260, u'x'), u"C:\\long.icm"}};
  for (const auto &c : loads) {
    SCOPED_TRACE(c.n);
    RulSelectCmmProfile(context_, c.n);
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(path(), c.path);
  }
  // Commands 114-117 load the profile of 133, 961, 962, 963; 118-121 store.
  const uint16_t items[] = {item::kdmColorMatchingMode, item::wdmColorMatchingText, item::wdmColorMatchingLine,
                            item::wdmColorMatchingImage};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (uint16_t id : items) set(id, 1);
    set(items[k], 202);
    transfer(u"", u"");
    EXPECT_EQ(command(static_cast<uint16_t>(kCommandSelectCmmProfile + k)), 1u);
    // Each store writes into section 2, so for k > 0 the load returns what the previous pass
    // stored, "Stored" followed by k - 1.
    EXPECT_EQ(name(), k == 0 ? u"P2" : u"Stored" + Number(k - 1));
    transfer(u"Stored" + Number(k), u"C:\\s.icm");
    EXPECT_EQ(command(static_cast<uint16_t>(kCommandStoreCmmProfile + k)), 1u);
    EXPECT_EQ(text(section(2), u"kdmColorMatchingMode"), u"Stored" + Number(k));
  }
  // Modify (113, offered by 122) stores into the selected entry.
  set(item::kdmColorMatchingMode, 200);
  // A value of 200 selects entry 0, the entry the modify command writes into.
  transfer(u"Changed", u"C:\\c.icm");
  CfgSendModuleCommand(context_, kCommandOfferModifyCmmProfile);
  EXPECT_EQ(text(section(0), u"kdmColorMatchingMode"), u"Changed");
  // An index outside the list stores nothing.
  RulStoreCmmProfileChoice(context_, 4);
  EXPECT_EQ(text(section(4), u"kdmColorMatchingMode"), kNone);
}

TEST_F(ColorMatching, ACommandAfterAMergeLoadsTheProfileOfTheItemInForce) {
  // Traced through: with adjust mode 0 the command follows kdmColorMatchingMode (200, "P0"). With
  // adjust mode 1 and adjust object 1 it follows wdmColorMatchingLine (202, "P2").
  profiles(3);
  set(item::kdmColorMatchingMode, 200);
  set(item::wdmColorMatchingLine, 202);
  set(item::kdmAdjustMode, 0);
  transfer(u"", u"");
  EXPECT_EQ(command(kCommandSelectCmmProfileInForce), 1u);
  EXPECT_EQ(name(), u"P0");
  set(item::kdmAdjustMode, 1);
  set(item::kdmAdjustObject, 1);
  EXPECT_EQ(command(kCommandSelectCmmProfileInForce), 1u);
  EXPECT_EQ(name(), u"P2");
}

TEST_F(ColorMatching, TheListButtonsFollowTheJudgeHookItems) {
  profiles(5);
  list_value(u"CmmDefault", u"4");
  // With "CmmDefault" 4, the values 200 to 203 answer 1 and 204 (entry 4) answers 0.
  for (uint64_t value = 200; value <= 204; ++value) {
    set(item::kdmColorMatchingMode, value);
    EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf20), value < 204 ? 1u : 0u) << value;
  }
  set(item::kdmColorMatchingMode, 1);  // nothing selected
  EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf20), 1u);
  EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf22), 1u);
  // An id the module does not handle answers 0. The library's judge-hook entry gives the same
  // answer as the module for Ucf20.
  EXPECT_EQ(RulCmmJudgeHook(context_, 1295), 0u);
  EXPECT_EQ(CfgGetHooks().judgeHookValue(context_, item::wdmJudgeHookUcf20), 1u);
  // Without the file control (its id changed in this context's copy).
  RulFindCmmPathControl(context_)->id = 2826;
  EXPECT_EQ(RulCmmJudgeHook(context_, item::wdmJudgeHookUcf22), 0u);
  EXPECT_EQ(RulGetCmmProfilePath(context_), nullptr);
  RulSelectCmmProfile(context_, 1);
  EXPECT_EQ(name(), u"P1");
}

TEST_F(ColorMatching, AValuePastTheShortenedListTakesTheQualitySetsValue) {
  // The import of the quality set (flags 0x2010) supplies the values 5 to 8 for the four items.
  ListTransfers::on_import() = [](SettingsContext *context, const ListTransfer &t) {
    if (t.flags != 0x2010) return;
    CfgSetItemValue(context, item::kdmColorMatchingMode, 5);
    CfgSetItemValue(context, item::wdmColorMatchingText, 6);
    CfgSetItemValue(context, item::wdmColorMatchingLine, 7);
    CfgSetItemValue(context, item::wdmColorMatchingImage, 8);
  };
  profiles(3);
  set(item::kdmUseUserMacro, 1);
  set(item::kdmUserPrintMacro, 33);
  set(item::kdmColorMatchingMode, 202);
  set(item::wdmColorMatchingText, 150);
  set(item::wdmColorMatchingLine, 201);
  set(item::wdmColorMatchingImage, 215);
  // Traced through: with 2 entries left, 202 and 215 point past the list and take the set's values
  // 5 and 8. 150 is below 200 and is kept, and 201 is still inside the list.
  EXPECT_EQ(command(kCommandDeleteCmmProfile), 1u);  // deletes entry 2, the last
  EXPECT_EQ(RulGetCmmCount(context_), 2);
  EXPECT_EQ(get(item::kdmColorMatchingMode), 5u);
  EXPECT_EQ(get(item::wdmColorMatchingText), 150u);
  EXPECT_EQ(get(item::wdmColorMatchingLine), 201u);
  EXPECT_EQ(get(item::wdmColorMatchingImage), 8u);
  // Without a selected quality set nothing changes.
  set(item::kdmUseUserMacro, 0);
  set(item::kdmColorMatchingMode, 210);
  // With no user quality set in use, the fixing event leaves the value 210 as it was.
  EXPECT_EQ(event(kEventFixColorMatchingChoices, nullptr), 1u);
  EXPECT_EQ(get(item::kdmColorMatchingMode), 210u);
}

TEST_F(ColorMatching, ACancelledUserQualityDialogRestoresTheSavedChoice) {
  profiles(3);
  set(item::kdmAdjustMode, 1);
  set(item::kdmAdjustObject, 2);
  set(item::wdmColorMatchingImage, 201);
  set(item::kdmColorMatchingMode, 201);
  // Adjust mode 1 with adjust object 2 puts wdmColorMatchingImage in force, so its value 201 is
  // the choice that is saved.
  EXPECT_EQ(command(kCommandDeleteCmmProfile), 1u);  // saves 963 (the item in force)
  set(item::wdmColorMatchingImage, 1);
  // Another page kind restores nothing.
  RulRestoreColorMatchingChoice(context_, CfgFindPage(context_, PageId::MVX_IDD_BASIC));
  EXPECT_EQ(get(item::wdmColorMatchingImage), 1u);
  PageDescriptor *quality = CfgFindPage(context_, PageId::MVX_IDD_DIALOG_USER_PQC);
  ASSERT_NE(quality, nullptr);
  set(item::kdmUseUserMacro, 1);
  set(item::kdmUserPrintMacro, 33);
  ListTransfers::calls().clear();
  // The event record carries the page's address as a 64-bit word.
  uint64_t record[1] = {reinterpret_cast<uintptr_t>(quality)};
  CfgBroadcastModuleEvent(context_, kEventDialogCancelled, record);  // cancelled
  EXPECT_EQ(get(item::wdmColorMatchingImage), 201u);
  // The selected set is saved with the choice restored.
  ASSERT_EQ(ListTransfers::calls().size(), 2u);  // the event-36 repair's import, then the save
  EXPECT_TRUE(ListTransfers::calls()[1].save);
  // The save was cleared by the confirmation the restore raises.
  set(item::wdmColorMatchingImage, 1);
  RulRestoreColorMatchingChoice(context_, quality);
  EXPECT_EQ(get(item::wdmColorMatchingImage), 1u);
}

TEST_F(ColorMatching, ProfileNamesAnswerStrings565To580WithinTheirBuffer) {
  profiles(3);
  entry(1, u"A rather long name", u"C:\\x.icm");
  char16_t buffer[8];
  PostFormatTextRequest request{566, buffer, 8};
  EXPECT_EQ(event(kEventPostFormatText, &request), 1u);
  // Entry 1's name is cut to 7 characters plus a terminator to fit the 8-character buffer.
  EXPECT_EQ(std::u16string(buffer), u"A rathe");
  request = PostFormatTextRequest{565, buffer, 8};
  EXPECT_EQ(event(kEventPostFormatText, &request), 1u);
  EXPECT_EQ(std::u16string(buffer), u"P0");
  request = PostFormatTextRequest{581, buffer, 8};
  // Only 565 to 580 are answered; 564 and 581 fall outside and return 0.
  EXPECT_EQ(event(kEventPostFormatText, &request), 0u);
  request = PostFormatTextRequest{564, buffer, 8};
  EXPECT_EQ(event(kEventPostFormatText, &request), 0u);
  // Through the string post-format of the library.
  char16_t loaded[64] = {};
  // String 567 maps to entry 2.
  CfgPostFormatString(context_, 567, loaded, 64);
  EXPECT_EQ(std::u16string(loaded), u"P2");
}

TEST_F(ColorMatching, CopyingASettingsIniCarriesTheListValues) {
  // The folder keeps its trailing backslash, so file names can be appended directly.
  const std::u16string folder = ini_.substr(0, ini_.rfind(u'\\') + 1);
  const std::u16string source = folder + u"source.ini", target = folder + u"target.ini";
  CfgIniWriteString(language_.c_str(), u"CmmMax", u"12", source.c_str());
  CfgIniWriteString(language_.c_str(), u"CmmDefault", u"3", source.c_str());
  auto read = [&](const char16_t *key) {
    char16_t value[16];
    CfgIniReadString(language_.c_str(), key, kNone, value, 16, target.c_str());
    return std::u16string(value);
  };
  const struct {
    uint64_t keep;
    const char16_t *before, *after;
  } cases[] = {{0, nullptr, u"3"}, {1, u"7", u"7"}, {0, u"7", u"3"}, {1, nullptr, u"3"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keep);
    CfgIniWriteString(language_.c_str(), u"CmmCount", c.before, target.c_str());
    // The record holds the source path, the target path and the keep flag, each as a 64-bit word.
    uint64_t record[3] = {reinterpret_cast<uintptr_t>(source.c_str()), reinterpret_cast<uintptr_t>(target.c_str()), c.keep};
    EXPECT_EQ(event(kEventCopySettingsIni, record), 1u);
    EXPECT_EQ(read(u"CmmMax"), u"12");
    EXPECT_EQ(read(u"CmmDefault"), u"3");
    // Traced through: "CmmMax" and "CmmDefault" are always copied. "CmmCount" keeps its 7 only
    // when the keep flag is 1 and the target already has a count; otherwise it becomes "3", the
    // same text as the source's "CmmDefault".
    EXPECT_EQ(read(u"CmmCount"), c.after);
  }
}

TEST_F(ColorMatching, TheDensityPicturesAreShadedAndItsScrollBarsReversed) {
  ControlDescriptor sample{}, bar{}, other{};
  sample.id = 3039;
  bar.id = 3035;
  other.id = 3040;
  const struct {
    uint16_t part, density;
    uint32_t option;
    uint64_t shade;
  } cases[] = {{6990, item::kdmTonerSaveDensityImage, 0, 25}, {6982, item::kdmTonerSaveDensityText, 1, 13},
               {7668, item::kdmTonerSaveDensityLine, 2, 0},   {7668, item::kdmTonerSaveDensityLine, 3, 99},
               {1234, item::kdmTonerSaveDensityLine, 0, 99}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.part);
    // The option set for one row is still in force for the rows after it.
    CfgSetItemOption(context_, c.density, c.option);
    uint64_t record[3] = {reinterpret_cast<uintptr_t>(&sample), c.part, 99};
    EXPECT_EQ(event(kEventPictureShading, record), 1u);
    EXPECT_EQ(record[2], c.shade);
  }
  uint64_t record[3] = {reinterpret_cast<uintptr_t>(&other), 6990, 99};
  // Control 3040 is not a density picture, so its shade stays 99.
  EXPECT_EQ(event(kEventPictureShading, record), 1u);
  EXPECT_EQ(record[2], 99u);
  uint64_t reversed[2] = {reinterpret_cast<uintptr_t>(&bar), 0};
  EXPECT_EQ(event(kEventScrollReversedQuery, reversed), 1u);
  // Scroll bar 3035 is reported as reversed; the other control is not.
  EXPECT_EQ(reversed[1], 1u);
  uint64_t plain[2] = {reinterpret_cast<uintptr_t>(&other), 0};
  EXPECT_EQ(event(kEventScrollReversedQuery, plain), 1u);
  EXPECT_EQ(plain[1], 0u);
}

}  // namespace color_matching_test
}  // namespace
}  // namespace melv::test
