// The default settings of a printer (default buffer, "LockDefaultData" and
// the default section) and the tests a settings file passes before it is
// offered: conditions, "disable", the watermark, and the copy of a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/default_section.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/ini_files.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_file_checks.hpp"
#include "core/user_lists.hpp"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;

// section() names the ini section printer()+".DefaultSection". current() copies the whole
// kSettingsBufferSize-byte settings buffer so a test can see whether a call changed it.
class DefaultSection : public melv::test::SettingsFileFixture {
 protected:
  std::string section() { return printer() + ".DefaultSection"; }
  std::vector<uint8_t> current() { return std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize); }
};

TEST_F(DefaultSection, TheFirstBuildStoresBothFormsFromTheModelAndASecondBuildTheSameSection) {
  set(item::dmCopies, 17);
  // The current copies value is 17, different from the model's. This lets the test show that
  // building defaults neither reads nor changes the current settings.
  const std::vector<uint8_t> before = current();
  ASSERT_EQ(CfgBuildDefaultBuffer(ctx_), 1);
  EXPECT_EQ(current(), before);

  // The first build stores a full-size LockDefaultData image that CfgIsOwnPrivateSize accepts. It
  // also writes the default section, with the model's values and the printer-memory and
  // media-charset keys.
  const std::vector<uint8_t> image = stored(kLockDefaultDataValue);
  ASSERT_EQ(image.size(), kSettingsBufferSize);
  EXPECT_EQ(CfgIsOwnPrivateSize(image.data()), 1);
  const KeyLines first = lines(ini_, section());
  EXPECT_EQ(KeyValue(first, "kdmMachineID"), "90");
  EXPECT_EQ(KeyValue(first, "NstVersion"), "322");
  EXPECT_EQ(KeyValue(first, "dmCopies"), "1");  // the model's, not the current settings'
  EXPECT_NE(KeyValue(first, "kdmPrinterMemory"), "<none>");
  EXPECT_NE(KeyValue(first, "wdmMedia16NameCharSet"), "<none>");
  EXPECT_EQ(CfgGetDefaultItemValue(ctx_, item::dmCopies), 1u);

  // A second build, with the image now present, must rewrite the section with the same lines in
  // the same order.
  ASSERT_EQ(CfgBuildDefaultBuffer(ctx_), 1);
  const KeyLines second = lines(ini_, section());
  EXPECT_EQ(second.size(), first.size());
  // Bounding i by both sizes keeps the loop in range when the counts differ; the size check above
  // has already reported that. The index is streamed so a mismatch names its position.
  for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
    EXPECT_EQ(second[i], first[i]) << i;
  }
  EXPECT_EQ(current(), before);
}

TEST_F(DefaultSection, ASavedSectionIsLoadedAndAnUnsavedOneIsNot) {
  // Before any save, loading the default section answers 0 and changes nothing.
  EXPECT_EQ(CfgLoadDefaultSection(ctx_), 0);
  set(item::dmCopies, 23);
  set(item::kdmPrinterMemory, 512);
  ASSERT_EQ(CfgSaveDefaultSection(ctx_), 1);
  set(item::dmCopies, 1);
  set(item::kdmPrinterMemory, 0);
  // Loading restores 23 and 512 over the values set after the save. It also fills the work
  // context's printer name.
  EXPECT_EQ(CfgLoadDefaultSection(ctx_), 1);
  EXPECT_EQ(get(item::dmCopies), 23u);
  EXPECT_EQ(get(item::kdmPrinterMemory), 512u);
  EXPECT_EQ(std::string(Narrow(ctx_->work->context.printerName)), printer());
}

TEST_F(DefaultSection, ALockedDefaultImageIsTheDefaultWhenNoSectionWasSaved) {
  set(item::dmCopies, 31);
  std::vector<uint8_t> image = current();
  // The stored image carries copies 31, while the current settings are then set to 2.
  store(kLockDefaultDataValue, image.data(), static_cast<DWORD>(image.size()));
  set(item::dmCopies, 2);
  // With a locked image and no saved section, the build takes the image's 31 for both the default
  // value and the written section. The current 2 is left in place.
  ASSERT_EQ(CfgBuildDefaultBuffer(ctx_), 1);
  EXPECT_EQ(CfgGetDefaultItemValue(ctx_, item::dmCopies), 31u);
  EXPECT_EQ(KeyValue(lines(ini_, section()), "dmCopies"), "31");
  EXPECT_EQ(get(item::dmCopies), 2u);
}

class SettingsFileChecks : public melv::test::SettingsFileFixture {
 protected:
  // Colour 2 and duplex 1 set the symbol truth values that the condition tests rely on. path_ is
  // the file every condition test rewrites.
  void SetUp() override {
    SettingsFileFixture::SetUp();
    set(item::dmColor, 2);   // colour: IDS_COLOR_COLOR holds
    set(item::dmDuplex, 1);  // simplex: IDS_DUPLEX_VERTICAL does not
    path_ = file(u"cond.nsr");
  }
  // Prepends the "[condition]" header with CRLF line ends, rewrites the file, and returns
  // CfgEvalFileConditions' result.
  int conditions(const std::string &text) {
    EXPECT_TRUE(melv::test::put_file(path_.c_str(), "[condition]\r\n" + text));
    return CfgEvalFileConditions(path_.c_str(), ctx_);
  }
  std::u16string path_;
};

TEST_F(SettingsFileChecks, ConditionLinesAreTakenLeftToRight) {
  // Rows 1 and 2 differ only in duplex. Row 3 leads with the false monochrome term. A negated
  // unknown symbol gives 0, and tabs and extra spaces between terms are tolerated.
  const struct {
    const char *line;
    bool duplex;
    int holds;
  } cases[] = {
      {"IDS_COLOR_COLOR | IDS_COLOR_MONOCHROME & IDS_DUPLEX_VERTICAL", false, 0},
      {"IDS_COLOR_COLOR | IDS_COLOR_MONOCHROME & IDS_DUPLEX_VERTICAL", true, 1},
      {"IDS_COLOR_MONOCHROME & IDS_COLOR_COLOR | IDS_DUPLEX_VERTICAL", true, 0},
      {"!NO_SUCH_SYMBOL", false, 0},
      {"!IDS_COLOR_MONOCHROME", false, 1},
      {"\t IDS_COLOR_COLOR\t&  !IDS_DUPLEX_VERTICAL", false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    set(item::dmDuplex, c.duplex ? 2 : 1);
    EXPECT_EQ(conditions(std::string("ConditionOption0_0=") + c.line + "\r\n"), c.holds);
  }
}

TEST_F(SettingsFileChecks, GroupsMustAllHoldAndOneAlternativeIsEnough) {
  // An empty condition section holds. A lone failing group fails. In group 0 one true alternative
  // of two is enough, but a failing group 1 sinks a passing group 0.
  EXPECT_EQ(conditions(""), 1);
  EXPECT_EQ(conditions("ConditionOption1_0=IDS_COLOR_MONOCHROME\r\n"), 0);
  EXPECT_EQ(conditions("ConditionOption0_0=IDS_COLOR_MONOCHROME\r\nConditionOption0_1=IDS_COLOR_COLOR\r\n"), 1);
  EXPECT_EQ(conditions("ConditionOption0_0=IDS_COLOR_COLOR\r\nConditionOption1_0=IDS_DUPLEX_VERTICAL\r\n"), 0);
}

TEST_F(SettingsFileChecks, ATermOfAnyLengthKeepsItsSymbolInsideItsBuffer) {
  char symbol[kConditionSymbolBytes + 1];
  int notFlag = 0;
  int andFlag = 0;
  const std::string longSymbol(600, 'x');
  const std::string text = " !" + longSymbol + " & rest";
  // The parse consumes up to and including the "&" and leaves the five characters " rest". The
  // 600-character symbol is cut to kConditionSymbolBytes, with the extra byte for the terminator.
  const int used = CfgParseConditionTerm(text.c_str(), symbol, &notFlag, &andFlag);
  EXPECT_EQ(used, static_cast<int>(text.size() - 5));  // " rest" is the next term
  EXPECT_EQ(std::strlen(symbol), static_cast<size_t>(kConditionSymbolBytes));
  EXPECT_EQ(notFlag, 1);
  EXPECT_EQ(andFlag, 1);
  // Null text consumes nothing and empties the symbol.
  EXPECT_EQ(CfgParseConditionTerm(nullptr, symbol, &notFlag, &andFlag), 0);
  EXPECT_EQ(symbol[0], 0);
}

TEST_F(SettingsFileChecks, TheDisableSectionNamesTheDriversAFileIsNotFor) {
  const std::string key = driver();
  EXPECT_EQ(conditions(""), 1);
  // Under [disable] the driver's own key set to "1" turns the file off, while "0" or an empty
  // value keeps it. The Other=1 line never affects this driver.
  for (const auto &[value, enabled] : std::vector<std::pair<std::string, int>>{{"0", 1}, {"1", 0}, {"", 1}}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(melv::test::put_file(path_.c_str(), "[disable]\r\n" + key + "=" + value + "\r\nOther=1\r\n"));
    EXPECT_EQ(CfgIsFileEnabledForModel(path_.c_str(), ctx_), enabled);
  }
}

TEST_F(SettingsFileChecks, AWatermarkFileIsRefusedOnlyWhileTheTintBlockIsOn) {
  const std::string language = Narrow(CfgGetLanguageSection(ctx_));
  const struct {
    const char16_t *name;
    std::string text;
    int tintOff, tintOn;
  } cases[] = {
      {u"w.nsr", "[" + printer() + "]\r\nkdmFuncSelectWaterMark=1\r\n", 1, 0},
      {u"w.nsr", "[" + printer() + "]\r\nkdmFuncSelectWaterMark=0\r\n", 1, 1},
      {u"w.nsd", "[" + language + "]\r\nkdmFuncSelectWaterMark=1\r\n", 1, 0},
      {u"w.nsd", "[" + printer() + "]\r\nkdmFuncSelectWaterMark=1\r\n", 1, 1},
      {u"x.NSR", "[" + printer() + "]\r\nkdmFuncSelectWaterMark=0\r\n", 1, 0},
      {u"w.nst", "", 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Narrow(c.name) + c.text);
    const std::u16string path = file(c.name);
    ASSERT_TRUE(melv::test::put_file(path.c_str(), c.text));
    set(item::kdmFunc2SelectTintBlockUI, 0);
    EXPECT_EQ(CfgCheckFileWatermarkOff(path.c_str(), ctx_), c.tintOff);
    set(item::kdmFunc2SelectTintBlockUI, 1);
    EXPECT_EQ(CfgCheckFileWatermarkOff(path.c_str(), ctx_), c.tintOn);
  }
}

TEST_F(SettingsFileChecks, ACopyTakesTheSectionsThePresetItemsAndReadonly) {
  const std::string language = Narrow(CfgGetLanguageSection(ctx_));
  const std::u16string source = file(u"source.nsd");
  const std::u16string target = file(u"target.nsr");
  const std::string text = "[condition]\r\nConditionOption0_0=IDS_COLOR_COLOR\r\n"
                           "[disable]\r\nOther driver=1\r\n"
                           "[" + language + "]\r\ndmDefaultSource=4\r\ndmCopies=44\r\nReadonly=yes\r\n";
  ASSERT_TRUE(melv::test::put_file(source.c_str(), text));
  ASSERT_TRUE(melv::test::put_file(target.c_str(), "[condition]\r\nConditionOption5_0=OLD\r\n"));
  const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  // The copy replaces the target's condition and disable sections with the source's. It writes the
  // source's language section into the target's printer section with NstVersion added, and keeps
  // dmDefaultSource and Readonly but not dmCopies.
  CfgCopySettingsFile(target.c_str(), source.c_str(), 0x4, ctx_);
  EXPECT_EQ(lines(target, "condition"), (KeyLines{{"ConditionOption0_0", "IDS_COLOR_COLOR"}}));
  EXPECT_EQ(lines(target, "disable"), (KeyLines{{"Other driver", "1"}}));
  const KeyLines copied = lines(target, printer());
  EXPECT_EQ(KeyValue(copied, "NstVersion"), "322");
  EXPECT_EQ(KeyValue(copied, "dmDefaultSource"), "4");
  EXPECT_EQ(KeyValue(copied, "dmCopies"), "<none>");  // no preset-set member
  EXPECT_EQ(KeyValue(copied, "Readonly"), "yes");
  // Copying works on the files only, so the settings buffer is byte-for-byte unchanged.
  EXPECT_EQ(std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize), before);
  EXPECT_EQ(CfgHasNstVersion(target.c_str(), ctx_), 1);
  EXPECT_EQ(CfgHasNstVersion(source.c_str(), ctx_), 0);
  // Without its source nothing happens.
  CfgCopySettingsFile(target.c_str(), file(u"none.nsd").c_str(), 0x4, ctx_);
  EXPECT_EQ(KeyValue(lines(target, printer()), "dmDefaultSource"), "4");
}

TEST_F(SettingsFileChecks, ATestedEntryJoinsThePresetListOnlyWhenTheFilePassesEveryTest) {
  ASSERT_TRUE(melv::test::put_file(path_.c_str(), "[condition]\r\nConditionOption0_0=IDS_COLOR_MONOCHROME\r\n"));
  // The file's condition needs monochrome but the settings are colour. With 0x40 no entry is added
  // even though the call returns 1, while flag 0 adds it.
  EXPECT_EQ(CfgAddSavedSetEntry(nullptr, path_.c_str(), u"", u"", 0x40, ctx_), 1);
  EXPECT_EQ(CfgGetPresetCount(ctx_), 0);
  EXPECT_EQ(CfgAddSavedSetEntry(nullptr, path_.c_str(), u"", u"", 0, ctx_), 1);
  EXPECT_EQ(CfgGetPresetCount(ctx_), 1);
  char16_t name[64] = {};
  // An empty name is stored as "NoName" under PresetList0Name in the printer section.
  CfgIniReadString(CfgGetPrinterSection(ctx_), u"PresetList0Name", u"", name, 64, ini_.c_str());
  EXPECT_EQ(std::u16string(name), u"NoName");
}

}  // namespace
