// The ini wrappers: normalised sections, flushed writes another process
// reads at once, and the defaults when a section is refused or memory
// fails; the section-name normalisation itself.
#include <gtest/gtest.h>

#include <string>

#include "child_process.hpp"
#include "core/ini_files.hpp"
#include "core/ini_text.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "settings_file_fixture.hpp"
#include "plat/testing.h"

namespace {

constexpr const char16_t *kIni = u"C:\\_melv\\melvsets.ini";

class IniFiles : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    CreateDirectoryW(u"C:\\_melv", nullptr);
  }
  static std::string child_reads(const char *section, const char *key) {
    return melv::test::run_program(MELV_INI_CHILD, {"read", "C:\\_melv\\melvsets.ini", section, key}).out;
  }
};

TEST_F(IniFiles, BracketsInASectionNameBecomeCommasOnTheirWayToTheFile) {
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Copies", u"3", kIni), 1);
  EXPECT_NE(melv::test::get_file(kIni).find("[Printer ,Main,]"), std::string::npos);
  EXPECT_EQ(child_reads("Printer ,Main,", "Copies"), "3\n");
  EXPECT_EQ(CfgIniReadInt(u"Printer [Main]", u"Copies", 0, kIni), 3u);
  char16_t value[16];
  EXPECT_EQ(CfgIniReadString(u"Printer [Main]", u"Copies", u"", value, 16, kIni), 1u);
  EXPECT_EQ(std::u16string(value), u"3");
  // Each write is seen by the other process at once.
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Copies", u"4", kIni), 1);
  EXPECT_EQ(child_reads("Printer ,Main,", "Copies"), "4\n");
  // A null value deletes the key, a null key the section.
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Other", u"x", kIni), 1);
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Copies", nullptr, kIni), 1);
  EXPECT_EQ(child_reads("Printer ,Main,", "Copies"), "<default>\n");
  EXPECT_EQ(child_reads("Printer ,Main,", "Other"), "x\n");
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", nullptr, nullptr, kIni), 1);
  EXPECT_EQ(child_reads("Printer ,Main,", "Other"), "<default>\n");
}

TEST_F(IniFiles, ASectionTooLongOrMissingMemoryGivesTheDefault) {
  const std::u16string longSection(261, u's');
  EXPECT_EQ(CfgIniWriteString(longSection.c_str(), u"k", u"v", kIni), 0);
  EXPECT_EQ(melv::test::get_file(kIni), "<missing>");
  const std::u16string cut(260, u's');
  ASSERT_EQ(CfgIniWriteString(cut.c_str(), u"k", u"v", kIni), 1);
  EXPECT_EQ(CfgIniReadInt(longSection.c_str(), u"k", 7, kIni), 7u);
  char16_t value[4] = u"xyz";
  EXPECT_EQ(CfgIniReadString(longSection.c_str(), u"k", u"default", value, 4, kIni), 3u);
  EXPECT_EQ(std::u16string(value), u"def");
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(CfgIniReadInt(u"s", u"k", 5, kIni), 5u);
  EXPECT_EQ(CfgIniReadString(u"s", u"k", u"dflt", value, 4, kIni), 3u);
  EXPECT_EQ(CfgIniWriteString(u"s", u"k", u"v", kIni), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(CfgIniReadInt(cut.c_str(), u"k", 0, kIni), 0u);  // "v" is no number
}

TEST_F(IniFiles, AMergedSectionKeepsTheOtherKeysAndReplacesItsOwnInOneWrite) {
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Keep", u"1", kIni), 1);
  ASSERT_EQ(CfgIniWriteString(u"Printer [Main]", u"Count", u"1", kIni), 1);
  ASSERT_EQ(CfgIniWriteString(u"Other", u"Count", u"9", kIni), 1);
  EXPECT_EQ(CfgIniMergeSection(u"Printer [Main]", u"count=2\0New=a=b\0", kIni), 1);
  EXPECT_EQ(child_reads("Printer ,Main,", "Keep"), "1\n");
  EXPECT_EQ(child_reads("Printer ,Main,", "Count"), "2\n");
  EXPECT_EQ(child_reads("Printer ,Main,", "New"), "a=b\n");
  EXPECT_EQ(child_reads("Other", "Count"), "9\n");
  const std::string text = melv::test::get_file(kIni);
  EXPECT_EQ(text.find("Count=1"), std::string::npos);  // replaced, not doubled
  // A refused section or no memory writes nothing.
  EXPECT_EQ(CfgIniMergeSection(std::u16string(261, u's').c_str(), u"k=v\0", kIni), 0);
  PlatTestFailAllocation(1, TRUE);
  EXPECT_EQ(CfgIniMergeSection(u"Printer [Main]", u"Keep=2\0", kIni), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(melv::test::get_file(kIni), text);
}

// A merge leaves the section as writes of each key in turn would: a key
// the section has takes its value where it stands under the file's
// spelling, new keys follow; a merge that changes nothing makes no write.
TEST_F(IniFiles, AMergeReplacesKeysWhereTheyStandAndWritesNothingUnchanged) {
  for (const char16_t *key : {u"A", u"b", u"C"}) ASSERT_EQ(CfgIniWriteString(u"S", key, u"1", kIni), 1);
  ASSERT_EQ(CfgIniMergeSection(u"S", u"D=4\0B=2\0a=1\0", kIni), 1);
  EXPECT_EQ(melv::test::SectionLines(melv::test::get_file(kIni), "S"),
            (melv::test::KeyLines{{"A", "1"}, {"b", "2"}, {"C", "1"}, {"D", "4"}}));
  // The next write call is refused: an unchanged merge answers 1 without one.
  PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 1, kIni, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CfgIniMergeSection(u"S", u"b=2\0D=4\0", kIni), 1);
  EXPECT_EQ(CfgIniMergeSection(u"S", u"b=3\0", kIni), 0);
  PlatTestFailCall(PLAT_CALL_WRITE_PROFILE, 0, nullptr, 0);
  EXPECT_EQ(CfgIniReadInt(u"S", u"b", 0, kIni), 2u);
}

// Another process writes keys of the section one by one while this one
// merges its own into it: a merge that read the section before the other's
// write and wrote it back after would drop that key.
TEST_F(IniFiles, AMergeLosesNoKeyAnotherProcessWritesMeanwhile) {
  constexpr int kKeys = 150;
  ASSERT_EQ(CfgIniWriteString(u"S", u"Start", u"1", kIni), 1);
  melv::test::Child writer(MELV_INI_CHILD, {"write", "C:\\_melv\\melvsets.ini", "S", "W", std::to_string(kKeys)});
  ASSERT_TRUE(writer.started());
  for (int k = 0; k < kKeys; ++k) {
    const std::u16string line = u"M" + melv::test::wide(std::to_string(k)) + u"=1" + std::u16string(1, u'\0');
    ASSERT_EQ(CfgIniMergeSection(u"S", line.c_str(), kIni), 1);
    writer.wait_for(static_cast<size_t>(k) + 1);  // keeps the two in step
  }
  ASSERT_EQ(writer.finish(), 0) << writer.err();
  int lost = 0;
  for (int k = 0; k < kKeys; ++k) {
    for (const char16_t *prefix : {u"W", u"M"}) {
      const std::u16string key = prefix + melv::test::wide(std::to_string(k));
      lost += CfgIniReadInt(u"S", key.c_str(), 0, kIni) == 1 ? 0 : 1;
    }
  }
  EXPECT_EQ(lost, 0);
}

TEST(SectionNames, BracketsBecomeCommasInPlace) {
  char16_t wide[] = u"A[1] [x]";
  EXPECT_EQ(PerBracketsToCommas(wide), wide);
  EXPECT_EQ(std::u16string(wide), u"A,1, ,x,");
  char narrow[] = "A[1]]";
  EXPECT_EQ(PerBracketsToCommas(narrow), narrow);
  EXPECT_EQ(std::string(narrow), "A,1,,");
  EXPECT_EQ(PerBracketsToCommas(static_cast<char16_t *>(nullptr)), nullptr);
  EXPECT_EQ(PerBracketsToCommas(static_cast<char *>(nullptr)), nullptr);
}

}  // namespace
