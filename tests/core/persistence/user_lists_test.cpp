// Presets, quality sets, stamps and chapter limits of the per-printer ini,
// with the settings-file transfer recorded by a stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "core/driver_folder.hpp"
#include "plat/files.h"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"

namespace {

using melv::test::ListTransfer;
using melv::test::ListTransfers;
namespace item = melv::item;

class UserLists : public melv::test::PrinterIniFixture {
 protected:
  void SetUp() override {
    PrinterIniFixture::SetUp();
    // Installs the recorder, so list transfers are logged in calls() instead of being carried out.
    ListTransfers::install();
    // The printer section and the language code are read once; the expected section names are
    // built from them.
    printer_name_ = CfgGetPrinterSection(context_);
    language_ = CfgGetLanguageCode(context_);
  }
  void set_printer_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(printer_name_.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
  }
  void set_stamp_count(int n) {
    CfgSetStampCount(context_, n);
    ASSERT_EQ(CfgGetStampCount(context_), n);
  }
  std::vector<ListTransfer> &calls() { return ListTransfers::calls(); }

  std::u16string printer_name_, language_;
};

TEST_F(UserLists, KeysAndSectionsAreNamedByNumberKindAndLanguage) {
  char16_t dst[kListKeyChars];
  const struct {
    int n, kind;
    std::u16string key;
  } presets[] = {{0, 0, u"PresetList0"}, {15, 1, u"PresetList15Name"}, {3, 2, u"PresetList3Comment"}};
  for (const auto &c : presets) {
    // Kind 0 gives the bare key, 1 adds "Name" and 2 adds "Comment".
    CfgFormatPresetKey(dst, c.n, c.kind);
    EXPECT_EQ(std::u16string(dst), c.key);
  }
  // Kind 99 adds no suffix to the quality key.
  CfgFormatQualityKey(dst, 7, 99);
  EXPECT_EQ(std::u16string(dst), u"QualityList7");
  // A stamp section is "Stamp", its number and the language code.
  CfgFormatStampSection(dst, 12, 0, context_);
  EXPECT_EQ(std::u16string(dst), u"Stamp12" + language_);
}

TEST_F(UserLists, APresetIsImportedFromItsFileOrElseFromTheFirstPresetsFile) {
  set_printer_key(u"PresetList0", u"C:\\sets\\zero.nsr");
  set_printer_key(u"PresetList3", u"C:\\sets\\three.nsr");
  CfgSetTransferStatus(context_, 2);
  CfgApplyPresetByIndex(context_, 3);
  CfgApplyPresetByIndex(context_, 5);  // no file of its own
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].path, u"C:\\sets\\three.nsr");
  EXPECT_EQ(calls()[0].flags, kTransferPresetSet);
  EXPECT_EQ(calls()[0].section, printer_name_);
  EXPECT_EQ(calls()[1].path, u"C:\\sets\\zero.nsr");
  // Applying presets set the transfer status back from 2 to 0.
  EXPECT_EQ(CfgGetTransferStatus(context_), 0u);
  // Indices below 0 or above 15 return 0 and record no transfer.
  for (int n : {-1, 16}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(CfgApplyPresetByIndex(context_, n), 0);
  }
  EXPECT_EQ(calls().size(), 2u);
  set_printer_key(u"Count", u"4");
  // The preset count is read from the printer section's "Count" key.
  EXPECT_EQ(CfgGetPresetCount(context_), 4);
}

TEST_F(UserLists, APresetsStampIsKeptOnlyWhileTheListHasIt) {
  const struct {
    uint64_t select, stamp, kind;
    int count;
    uint64_t wantSelect, wantStamp;
    bool loads;
  } cases[] = {
      {1, 2, 1, 3, 1, 2, true},   // listed stamp: reloaded from its section
      {1, 2, 3, 3, 1, 2, true},
      {1, 3, 1, 3, 0, 0, false},  // not below the count: switched off
      {0, 1, 1, 3, 0, 0, false},  // off: stays off, number cleared
      {1, 2, 0, 3, 1, 2, false},  // a kind not loaded from the list
      {1, 2, 4, 3, 1, 2, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.select << " " << c.stamp << " " << c.kind << " " << c.count);
    set_stamp_count(c.count);
    CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, c.select);
    CfgSetItemValue(context_, item::kdmWmID, c.stamp);
    CfgSetItemValue(context_, item::kdmWmKind, c.kind);
    calls().clear();
    CfgApplyPreset(context_, u"PresetList1");
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectWaterMark), c.wantSelect);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), c.wantStamp);
    // Call 0 is the preset's own import, and a second call appears only when the stamp is loaded
    // from its section.
    ASSERT_EQ(calls().size(), c.loads ? 2u : 1u);
    if (c.loads) {
      EXPECT_EQ(calls()[1].flags, kTransferStampSet);
      EXPECT_EQ(calls()[1].section, u"Stamp" + melv::test::Number(c.stamp) + language_);
    }
  }
}

TEST_F(UserLists, SavingAStampRaisesTheCountOnlyPastTheEnd) {
  const struct {
    // A stamp at or past the count raises the count to one past it (7 with a count of 3 gives 8),
    // one below it leaves the count alone, and 256 is saved without raising the count.
    int count, n, want;
  } cases[] = {{3, 7, 8}, {3, 2, 3}, {3, 3, 4}, {3, 256, 3}, {0, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    set_stamp_count(c.count);
    calls().clear();
    CfgSaveStamp(context_, c.n);
    EXPECT_EQ(CfgGetStampCount(context_), c.want);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), static_cast<uint64_t>(c.n));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_TRUE(calls()[0].save);
    EXPECT_EQ(calls()[0].flags, kTransferStampSet);
    EXPECT_EQ(calls()[0].path, ini_);
    EXPECT_EQ(calls()[0].section, u"Stamp" + melv::test::Number(c.n) + language_);
  }
  calls().clear();
  EXPECT_EQ(CfgSaveStamp(context_, -1), 0);  // no such stamp
  EXPECT_EQ(CfgLoadStamp(context_, -1), 0);
  EXPECT_TRUE(calls().empty());
  // The count is still 1 from the last table case, since -1 saves nothing.
  EXPECT_EQ(CfgGetStampCount(context_), 1);
  // The printer name is back after every stand-in.
  EXPECT_EQ(std::u16string(context_->work->context.printerName), printer_name_);
}

TEST_F(UserLists, TheCurrentStampIsReloadedOnlyWhenOnWithAListedKind) {
  const struct {
    uint64_t select, kind;
    int result;
  } cases[] = {{0, 1, 0}, {1, 9, 0}, {1, 1, 1}, {1, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.select << " " << c.kind);
    calls().clear();
    CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, c.select);
    CfgSetItemValue(context_, item::kdmWmKind, c.kind);
    CfgSetItemValue(context_, item::kdmWmID, 5);
    EXPECT_EQ(CfgReloadCurrentStamp(context_), c.result);
    EXPECT_EQ(calls().size(), c.result ? 1u : 0u);
    if (c.result) {
      EXPECT_EQ(calls()[0].section, u"Stamp5" + language_);
    }
  }
}

TEST_F(UserLists, ASectionTooLongForThePrinterNameIsRefused) {
  const std::u16string longSection(kPrinterNameChars, u'S');
  // A section of kPrinterNameChars characters is refused before any transfer, and the printer name
  // is left as it was.
  EXPECT_EQ(CfgLoadStampSection(context_, longSection.c_str()), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(std::u16string(context_->work->context.printerName), printer_name_);
}

TEST_F(UserLists, QualitySetsAreImportedAndExportedWithTheirNames) {
  set_printer_key(u"QualityList2", u"C:\\q\\fine.nsr");
  set_printer_key(u"QualityList2Name", u"Fine lines");
  set_printer_key(u"QualityCount", u"3");
  EXPECT_EQ(CfgGetQualityCount(context_), 3);
  CfgApplyQualityEntry(context_, 2);
  CfgSaveQualityEntry(context_, 2);
  CfgApplyQualityEntry(context_, 4);  // no file: an empty path, which the import refuses
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_FALSE(calls()[0].save);
  EXPECT_EQ(calls()[0].path, u"C:\\q\\fine.nsr");
  EXPECT_EQ(calls()[0].flags, kTransferQualitySet);
  EXPECT_TRUE(calls()[1].save);
  EXPECT_EQ(calls()[1].path, u"C:\\q\\fine.nsr");
  EXPECT_EQ(calls()[2].path, u"");
  char16_t name[64] = {};
  CfgReadItemText(context_, CfgFindDescriptor(context_, item::wdmUserSetName), name);
  // Loading entry 4, which has no name key, leaves the set name empty.
  EXPECT_EQ(std::u16string(name), u"");  // entry 4 has no name
  // The name is read from the given key with "Name" appended.
  CfgLoadQualityName(context_, u"QualityList2");
  CfgReadItemText(context_, CfgFindDescriptor(context_, item::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Fine lines");
}

TEST_F(UserLists, AQualityFileOfTheDataFolderIsReadFromItsLanguageSection) {
  set_printer_key(u"QualityList1", u"Draft.nsr");
  set_printer_key(u"QualityList1Name", u"Draft");
  CfgLoadQualityFile(context_, 1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].flags, kTransferQualityFromLanguage);
  char16_t nsr[260];
  ASSERT_TRUE(CfgBuildNsrPath(nsr, u"Draft.nsr", 260, context_));
  std::u16string expected(nsr);
  // A quality file of the data folder is taken from the NSR path with its extension swapped to
  // "nsq".
  expected.replace(expected.size() - 3, 3, u"nsq");
  EXPECT_EQ(calls()[0].path, expected);
  char16_t name[64] = {};
  CfgReadItemText(context_, CfgFindDescriptor(context_, item::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Draft");
}

TEST_F(UserLists, ChapterLimitsComeFromTheirKeysInThePrinterSection) {
  CfgSetItemValue(context_, item::wdmChapterMax, 9);
  CfgSetItemValue(context_, item::wdmChapterTrayMax, 9);
  set_printer_key(u"ChapterMax", u"40");
  CfgLoadChapterLimits(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterMax), 40u);
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmChapterTrayMax), 0u);  // absent: 0
  EXPECT_EQ(CfgEnsureChapterData(context_), 1u);  // no chapter module answers
}

TEST_F(UserLists, TheDefaultStampFontFollowsTheResourceLanguage) {
  char16_t font[32];
  CfgGetDefaultStampFont(context_, font, 32);
  // A Japanese resource module gives a full-width Japanese font name, and any other gives Arial.
  EXPECT_EQ(std::u16string(font), CfgIsJapaneseResourceDll(context_) ? u"ＭＳ Ｐゴシック" : u"Arial");
  // A buffer of 5 characters cannot hold the name, so the result is an empty string rather than a
  // cut-off name.
  CfgGetDefaultStampFont(context_, font, 5);  // does not fit: empty
  EXPECT_EQ(std::u16string(font), u"");
}

}  // namespace
