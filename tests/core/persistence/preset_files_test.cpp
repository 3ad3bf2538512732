// Preset files of install lists and the refresh of a printer's preset list:
// which entries stay, which delivered files are added, and that a list that
// cannot be read whole changes nothing.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/data_folders.hpp"
#include "core/description/records.hpp"
#include "core/dialogs.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "hand_description.hpp"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::Narrow;
using melv::test::Number;

// Fixture for preset lists. list_ is the install list inside the fixture's folder and language_ is
// the context's language section. The helpers read and write the printer section of the fixture's
// settings ini (ini_), where the preset list, Count and DefaultNst live.
class PresetFiles : public melv::test::SettingsFileFixture {
 protected:
  void SetUp() override {
    SettingsFileFixture::SetUp();
    list_ = file(u"install.ini");
    language_ = CfgGetLanguageSection(ctx_);
  }
  // A failed ASSERT here returns only from this helper; the test goes on but is marked failed.
  void printer_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_EQ(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), ini_.c_str()), 1);
  }
  std::u16string printer_value(const std::u16string &key) {
    char16_t value[260] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), key.c_str(), u"<none>", value, 260, ini_.c_str());
    return value;
  }
  // The preset list: entries 0..count-1 by path and name.
  void entries(const std::vector<std::u16string> &paths) {
    // Keys left by an earlier, longer call are not removed; only Count limits what listed() reads
    // back.
    for (size_t i = 0; i < paths.size(); ++i) {
      printer_key(u"PresetList" + Number(i), paths[i]);
      printer_key(u"PresetList" + Number(i) + u"Name", u"Set " + Number(i));
    }
    printer_key(u"Count", Number(paths.size()));
  }
  std::vector<std::u16string> listed() {
    std::vector<std::u16string> paths;
    const int count = CfgGetPresetCount(ctx_);
    // Reads back only as many entries as CfgGetPresetCount reports, using the same PresetList<i>
    // keys that entries() writes.
    for (int i = 0; i < count; ++i) paths.push_back(printer_value(u"PresetList" + Number(static_cast<uint64_t>(i))));
    return paths;
  }
  // The install list naming the given delivered files (empty: a gap).
  void install_list(const std::vector<std::u16string> &files, const std::u16string &count = u"") {
    // NumDeficonfiles is the vector's size unless count overrides it, so a gap still counts. For
    // example, {a, "", c} writes 3, Deficonfiles1 and Deficonfiles3, but no Deficonfiles2.
    WritePrivateProfileStringW(language_.c_str(), u"NumDeficonfiles",
                               (count.empty() ? Number(files.size()) : count).c_str(), list_.c_str());
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].empty()) continue;
      WritePrivateProfileStringW(language_.c_str(), (u"Deficonfiles" + Number(i + 1)).c_str(), files[i].c_str(),
                                 list_.c_str());
    }
    // The refresh and the import find this list through DefaultNst in the printer section.
    printer_key(u"DefaultNst", list_);
  }
  // A whole settings file of the current settings in its printer section,
  // as a preset export writes it, a set name in the language section and
  // the given lines after it.
  std::u16string settings_file(const std::u16string &name, const std::string &extra = "") {
    const std::u16string path = file(name);
    // The export fills the file with the current settings first. The language section is then
    // appended as raw text, so it follows the exported sections, with extra after the setname
    // line.
    EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFilePresetSet | kFileUnfiltered | kFileExport, ctx_),
              1);
    const std::string text = melv::test::get_file(path.c_str()) + "[" + Narrow(language_) + "]\r\nsetname=" +
                             Narrow(name) + "\r\n" + extra;
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
  std::u16string copy_of(const std::u16string &path) {
    char16_t copy[260] = {};
    // The refresh and the import list a delivered file by the path of its copy, so the
    // expectations compare against this path, not the delivered one.
    EXPECT_TRUE(CfgBuildNsrPath(copy, path.c_str(), 260, ctx_));
    return copy;
  }

  std::u16string list_;
  std::u16string language_;
};

TEST_F(PresetFiles, AnNsrEntryStaysUnlessTheListNamesItsNsdAndItsConditionFails) {
  set(item::dmColor, 2);  // colour
  const std::u16string delivered = file(u"deliv.nsd");
  const std::u16string mine = file(u"mine.nsr");
  // The list below names deliv.nsd. This entry's condition asks for monochrome, which fails while
  // colour is set, so it is the only entry dropped.
  const std::u16string named = file(u"deliv.nsr");
  ASSERT_TRUE(melv::test::put_file(named.c_str(), "[condition]\r\nConditionOption0_0=IDS_COLOR_MONOCHROME\r\n"));
  install_list({delivered});
  entries({mine, named});
  EXPECT_EQ(PerRefreshPresetList(ctx_), 1);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{mine}));
  // mine stays at index 0 and keeps the name it was written with.
  EXPECT_EQ(printer_value(u"PresetList0Name"), u"Set 0");
  // While the condition holds, the named entry stays too.
  set(item::dmColor, 1);
  // The first refresh removed the named entry, so the list is written again.
  entries({mine, named});
  EXPECT_EQ(PerRefreshPresetList(ctx_), 1);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{mine, named}));
}

TEST_F(PresetFiles, AnInstallListThatCannotBeReadWholeChangesNothing) {
  const std::u16string mine = file(u"mine.nsr");
  const std::u16string gone = file(u"gone.nsr");
  // gone.nsr carries a condition on an unknown symbol. In every case below, both entries are
  // expected to remain and the refresh to return 0.
  ASSERT_TRUE(melv::test::put_file(gone.c_str(), "[condition]\r\nConditionOption0_0=NO_SUCH_SYMBOL\r\n"));
  const struct {
    const char *name;
    std::vector<std::u16string> files;
    std::u16string count;
  } cases[] = {
      {"the second of three missing", {file(u"a.nsd"), u"", file(u"gone.nsd")}, u""},
      {"a file without extension", {file(u"gone.nsd"), file(u"noextension")}, u""},
      {"no count", {file(u"gone.nsd")}, u"-"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Deleting the list keeps the keys of the previous case out of this one.
    DeleteFileW(list_.c_str());
    install_list(c.files, c.count == u"-" ? u"" : c.count);
    // "-" stands for no count at all: the list is first written with the default count, then its
    // NumDeficonfiles key is deleted, as a null value does for WritePrivateProfileStringW.
    if (c.count == u"-") WritePrivateProfileStringW(language_.c_str(), u"NumDeficonfiles", nullptr, list_.c_str());
    entries({mine, gone});
    EXPECT_EQ(PerRefreshPresetList(ctx_), 0);
    EXPECT_EQ(listed(), (std::vector<std::u16string>{mine, gone}));
  }
}

TEST_F(PresetFiles, TheRefreshAddsOnlyNewFilesAndNeverTheFirstOfTheList) {
  const std::u16string first = settings_file(u"first.nsd");
  const std::u16string second = settings_file(u"second.nsd");
  install_list({first, second});
  // Count 0, so the list starts empty.
  entries({});
  EXPECT_EQ(PerRefreshPresetList(ctx_), 1);
  // Only the second file is added, as the copy's path, because the refresh never takes the first
  // file of an install list.
  EXPECT_EQ(listed(), (std::vector<std::u16string>{copy_of(second)}));
  // The name is the setname line that settings_file wrote, which is the file name.
  EXPECT_EQ(printer_value(u"PresetList0Name"), u"second.nsd");
  // Already listed: not again.
  EXPECT_EQ(PerRefreshPresetList(ctx_), 1);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{copy_of(second)}));
}

TEST_F(PresetFiles, AnInstallRunStopsAtTheFileThatWouldMakeTheListSeventeen) {
  std::vector<std::u16string> fifteen;
  // Fifteen entries, old0.nsr to old14.nsr, leave room for exactly one more before seventeen.
  for (int i = 0; i < 15; ++i) fifteen.push_back(file(u"old" + Number(static_cast<uint64_t>(i)) + u".nsr"));
  entries(fifteen);
  install_list({settings_file(u"one.nsd"), settings_file(u"two.nsd"), settings_file(u"three.nsd")});
  // Unlike the refresh, this install run takes one.nsd, the first file of the list; two.nsd would
  // make the seventeenth entry, so the run stops there.
  EXPECT_EQ(PerImportPresetFiles(list_.c_str(), language_.c_str(), kPresetsAdd | kPresetsTested | kPresetsInstall,
                                 ctx_, 0, nullptr),
            1);
  const std::vector<std::u16string> now = listed();
  ASSERT_EQ(now.size(), 16u);
  EXPECT_EQ(now[15], copy_of(file(u"one.nsd")));
  char16_t done[8] = {};
  // The run records that it is done, as "1" in the list's language section.
  GetPrivateProfileStringW(language_.c_str(), u"DrvInstPresetDone", u"", done, 8, list_.c_str());
  EXPECT_EQ(std::u16string(done), u"1");
}

TEST_F(PresetFiles, ADisabledFileIsNotAddedAndAMissingCountAddsNothing) {
  // The [disable] section names this driver with 1, so this file is not added.
  const std::u16string disabled =
      settings_file(u"disabled.nsd", "[disable]\r\n" + driver() + "=1\r\n");
  const std::u16string enabled = settings_file(u"enabled.nsd");
  install_list({disabled, enabled});
  entries({file(u"kept.nsr")});
  EXPECT_EQ(PerImportPresetFiles(list_.c_str(), language_.c_str(), kPresetsAdd, ctx_, 0, nullptr), 1);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{copy_of(enabled)}));  // the list was emptied first
  // Section "xx" holds no NumDeficonfiles, so nothing is added and the list stays as it was, yet
  // the call still returns 1.
  EXPECT_EQ(PerImportPresetFiles(list_.c_str(), u"xx", kPresetsAdd | kPresetsOnlyNew, ctx_, 0, nullptr), 1);
  EXPECT_EQ(listed(), (std::vector<std::u16string>{copy_of(enabled)}));
}

TEST_F(PresetFiles, ADeliveredFileIsCopiedIntoTheDataFolderWithItsItems) {
  const std::u16string delivered =
      settings_file(u"copied.nsd", "[condition]\r\nConditionOption0_0=IDS_COLOR_COLOR\r\n");
  // dmDefaultSource goes into the delivered file's language section, yet the check below finds it
  // in the printer section of the copy.
  WritePrivateProfileStringW(language_.c_str(), u"dmDefaultSource", u"4", delivered.c_str());
  install_list({delivered});
  const std::u16string copy = copy_of(delivered);
  EXPECT_EQ(PerImportPresetFiles(list_.c_str(), language_.c_str(), kPresetsAdd | kPresetsRewriteCopies, ctx_, 0,
                                 nullptr),
            1);
  // lines() gives the key lines of one section of the copy.
  const melv::test::KeyLines section = lines(copy, printer());
  EXPECT_EQ(melv::test::KeyValue(section, "dmDefaultSource"), "4");
  EXPECT_EQ(melv::test::KeyValue(lines(copy, "condition"), "ConditionOption0_0"), "IDS_COLOR_COLOR");
  // kPresetsDeleteCopies removes the copy again; get_file reports a missing file as "<missing>".
  EXPECT_EQ(PerImportPresetFiles(list_.c_str(), language_.c_str(), kPresetsDeleteCopies, ctx_, 0, nullptr), 1);
  EXPECT_EQ(melv::test::get_file(copy.c_str()), "<missing>");
}

TEST_F(PresetFiles, ATrialImportKeepsAFileUnlessItIsGoneOrAnAlertOfThePresetNodeFires) {
  melv::test::HandDescription hand(ctx_);
  // A pick-one preset node with choices 0 and 1, given an exclusive record whose alert judges the
  // copies to be 5.
  DescriptionNode &node = hand.node(item::kdmPresetNo, kKindPickOne, {0, 1});
  ExclusiveRecord record{};
  AlertEntry alert{};
  alert.judge1 = hand.copies_are(5);
  alert.messageId = 7;
  record.alert = RulLinkOf(&alert);
  node.exclusive = &record;
  // The preset icon list control is pointed at this node so the trial import meets the alert; its
  // own node is put back at the end of the test.
  ControlDescriptor *control = CfgFindControlById(ctx_, CfgFindPage(ctx_, PageId::MVX_IDD_PRESET), ControlId::MVX_IDC_PRESET_ICONLIST);
  ASSERT_NE(control, nullptr);
  DescriptionNode *bound = control->node;
  control->node = &node;
  const std::u16string good = settings_file(u"good.nst");
  const std::u16string other = file(u"other.nst");
  // other.nst has a header the trial refuses; it is kept even in the case where the copies are 5.
  ASSERT_TRUE(melv::test::put_file(other.c_str(), "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=91\r\n"));
  const struct {
    const char *name;
    std::u16string path;
    uint64_t copies;
    int keep;
  } cases[] = {
      {"no alert", good, 1, 1},
      {"the alert fires", good, 5, 0},
      {"a refused header", other, 5, 1},
      {"a missing file", file(u"gone.nst"), 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    set(item::dmCopies, c.copies);
    // Whatever the outcome, the settings buffer must afterwards be byte for byte what it was
    // before the trial.
    const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
    EXPECT_EQ(PerTryPresetFile(c.path.c_str(), ctx_), c.keep);
    EXPECT_EQ(std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize), before);
  }
  control->node = bound;
}

TEST_F(PresetFiles, TheSmallIniFunctions) {
  const std::u16string f = file(u"small.ini");
  EXPECT_EQ(PerWriteIniInt(f.c_str(), u"S", -12, u"K"), 1);
  char16_t value[260] = {};
  // 3 is returned for the three characters of "-12", and 0 for a null section.
  EXPECT_EQ(PerReadIniValueChecked(f.c_str(), u"S", u"K", value), 3);
  EXPECT_EQ(std::u16string(value), u"-12");
  EXPECT_EQ(PerReadIniValueChecked(f.c_str(), nullptr, u"K", value), 0);
  char16_t name[260] = {};
  // The comment buffer starts non-empty, so the empty result shows the call cleared it for a file
  // without that key.
  char16_t comment[260] = {u'x'};
  PerReadSetNameAndComment(f.c_str(), u"S", name, comment);
  EXPECT_EQ(std::u16string(comment), u"");
  // A batch install is told by the shared per-printer ini.
  EXPECT_EQ(PerGetBatchInstallSettingsFile(ctx_), 0);
  char16_t shared[260] = {};
  ASSERT_GT(CfgGetSharedDataDir(shared, 260, ctx_), 0);
  const std::u16string sharedIni = std::u16string(shared) + u"\\melvsets.ini";
  // Its result is not checked, so an existing folder does no harm.
  CreateDirectoryW(shared, nullptr);
  // The key goes under the fixture printer's section of melvsets.ini in the shared data folder.
  WritePrivateProfileStringW(melv::test::kFixturePrinter, u"BatchInstNst", u"C:\\batch.nst", sharedIni.c_str());
  EXPECT_EQ(PerGetBatchInstallSettingsFile(ctx_), 1);
}

}  // namespace
