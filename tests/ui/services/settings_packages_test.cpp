// Settings packages: the names of a save's backup folder and files, what
// each file holds, the events while a lock is set, the package removed when
// it cannot be completed, a folder of another save left alone, the backup
// codes, and what a list file may make the deletion remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "core/data_folders.hpp"
#include "fresh_root.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/language_codes.hpp"
#include "core/model_names.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "list_transfers.hpp"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/testing.h"
#include "ui64/services/settings/settings_packages.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;
using melv::test::Number;

// 2024-03-05 14:07:09 as seconds since 1970 with 31-day months, base 36.
constexpr const char16_t *kCode = u"SSRB7X";
constexpr const char16_t *kNextCode = u"SSRB7Y";

// Counts any file or folder whose attributes can be read, so the same check serves the package
// folder, its files and the settings and list files.
bool Exists(const std::u16string &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Each test starts from a fixed platform clock, an existing D:\Sets folder, and the language
// section and shared data folder of this context, all of which the expected package names are
// built from.
class SettingsPackages : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // Every save in a test then falls in the same second unless a test moves the clock, so the
    // folder name and kCode below can be written out in advance.
    use_platform_ini("start = 2024-03-05 14:07:09\n");
    // Drive D: lives under root()/drives/d, so the folder of saved_ has to exist before any save
    // can write into it.
    std::filesystem::create_directories(melv::test::root() / "drives" / "d" / "Sets");
    lang_ = Narrow(CfgGetLanguageSection(ctx_));
    char16_t shared[MAX_PATH] = {};
    ASSERT_GT(CfgGetSharedDataDir(shared, MAX_PATH, ctx_), 0);
    shared_ = shared;
  }

  // Writes into the printer section of the per-printer ini ini_, where the package writer looks up
  // the preset and quality lists.
  void put_printer_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), ini_.c_str()));
  }

  // The user lists of the per-printer ini: preset k's file holds
  // dmCopies = k + 1 (preset 0 also a condition section), quality k's
  // kdmUserSetName; the ten custom sizes; the stamps.
  void make_lists(int presets, int qualities, int stamps) {
    // Preset k is written with dmCopies = k + 1 so each packaged file can be matched to its
    // preset: the twelfth preset (k = 11) must show dmCopies 12.
    for (int k = 0; k < presets; ++k) {
      const std::u16string path = file(u"preset" + Number(k) + u".nsr");
      std::string text = "[" + printer() + "]\r\ndmCopies=" + std::to_string(k + 1) + "\r\n";
      // A section other than the printer's lets a test check that whole files, not just the
      // printer section, go into the package.
      if (k == 0) text += "[condition]\r\nfirst=1\r\n";
      ASSERT_TRUE(melv::test::put_file(path.c_str(), text));
      put_printer_key(u"PresetList" + Number(k), path);
      put_printer_key(u"PresetList" + Number(k) + u"Name", u"Preset " + Number(k));
      put_printer_key(u"PresetList" + Number(k) + u"Comment", u"Comment " + Number(k));
    }
    // Count is written even for zero presets, so no earlier list is left in force.
    put_printer_key(u"Count", Number(presets));
    for (int k = 0; k < qualities; ++k) {
      const std::u16string path = file(u"quality" + Number(k) + u".nsq");
      ASSERT_TRUE(melv::test::put_file(path.c_str(), "[" + printer() + "]\r\nkdmPrnMethod=" + std::to_string(k) + "\r\n"));
      put_printer_key(u"QualityList" + Number(k), path);
      put_printer_key(u"QualityList" + Number(k) + u"Name", u"Quality " + Number(k));
    }
    put_printer_key(u"QualityCount", Number(qualities));
    // Saving each custom size slot puts one FreeSize section per slot in the ini; the package test
    // expects FreeSizeCount 10 and a FreeSize9 section.
    for (int n = 0; n < CfgGetFreeSizeCount(ctx_); ++n) ASSERT_TRUE(CfgSaveFreeSizeEntry(ctx_, n));
    // The stamp count is cleared first; after three saves the stamps test expects StampCount 3.
    CfgSetStampCount(ctx_, 0);
    for (int n = 0; n < stamps; ++n) ASSERT_TRUE(CfgSaveStamp(ctx_, n));
  }

  // The folder name is the fourteen digits of the fixed local time followed by the stem of saved_,
  // under melv in the shared data folder.
  std::u16string folder() const { return shared_ + u"\\melv\\20240305140709Office"; }
  // The main file is N, the backup code, slot character 1 and the .nsb extension.
  std::u16string main_file() const { return folder() + u"\\N" + kCode + u"1.nsb"; }

  // Copies each byte into one char16_t, which gives the right wide name only while the section
  // name is ASCII.
  std::u16string wide_lang() const { return std::u16string(lang_.begin(), lang_.end()); }

  std::string lang_;
  std::u16string shared_;
  const std::u16string saved_ = u"D:\\Sets\\Office.nst";
};

TEST_F(SettingsPackages, TheNamesComeFromTheSavedFileAndTheLocalTime) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Confirms that the clock set in SetUp is what GetLocalTime reports, since the expected folder
  // names below hold only for that second.
  ASSERT_EQ(now.wSecond, 9);
  const struct {
    const char16_t *saved;
    std::u16string folderEnd;
  } cases[] = {
      {u"D:\\Sets\\Office.nst", u"20240305140709Office"},
      {u"D:\\Sets\\Office.v2.nst", u"20240305140709Office.v2"},
      {u"D:\\Sets\\NoExtension", u"20240305140709NoExtension"},
  };
  // Each case has a different stem, so the three folders made in the same second do not clash;
  // only the last extension is dropped (Office.v2.nst gives Office.v2) and a name without one is
  // kept whole.
  for (const auto &c : cases) {
    SCOPED_TRACE(Narrow(c.saved));
    char16_t mainFile[kPackagePathChars] = {};
    // The call returns 1 when it made the folder and wrote the main file's path into mainFile.
    ASSERT_EQ(UisCreatePackageFolder(c.saved, mainFile, ctx_), 1);
    const std::u16string expected = shared_ + u"\\melv\\" + c.folderEnd;
    EXPECT_TRUE(Exists(expected));
    EXPECT_EQ(std::u16string(mainFile), expected + u"\\N" + kCode + u"1.nsb");
  }
}

TEST_F(SettingsPackages, ALongNameIsCutSoThePackagePathsFit) {
  // A 240-character stem would push the main file past kPackagePathChars, so the name is cut until
  // the path fills exactly kPackagePathChars - 1 characters, leaving room for the terminator.
  const std::u16string saved = u"D:\\Sets\\" + std::u16string(240, u'x') + u".nst";
  char16_t mainFile[kPackagePathChars] = {};
  ASSERT_EQ(UisCreatePackageFolder(saved.c_str(), mainFile, ctx_), 1);
  EXPECT_EQ(std::u16string(mainFile).size(), static_cast<size_t>(kPackagePathChars - 1));
}

TEST_F(SettingsPackages, APackageHoldsEveryListInItsFilesAndTheListFileNamesThem) {
  // Twelve presets make the slot characters run past 9 into A and B.
  make_lists(12, 2, 0);
  set(item::dmCopies, 7);
  ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
  // The saved file: its settings and the package header.
  EXPECT_EQ(KeyValue(lines(saved_, driver()), "dmCopies"), "7");
  const KeyLines savedHeader = lines(saved_, "ScenarioInstallData");
  EXPECT_EQ(savedHeader, (KeyLines{{"DriverType", "MELV"},
                                   {"NstFileOSVersion", "1"},
                                   {"DriverVersion", "9.00"},
                                   {"DrvInst", driver()}}));
  // The main file.
  const KeyLines main = lines(main_file(), lang_);
  EXPECT_EQ(KeyValue(main, "dmCopies"), "7");
  EXPECT_EQ(KeyValue(main, "NumDeficonfiles"), "12");
  const std::string code = Narrow(kCode);
  // Entry k, counting from 1, uses slot "0123456789AB"[k - 1] under %sysdir% rather than the
  // folder path: entry 11 is slot A, entry 12 slot B.
  for (int k = 1; k <= 12; ++k) {
    const char index = "0123456789AB"[k - 1];
    EXPECT_EQ(KeyValue(main, "Deficonfiles" + std::to_string(k)), "%sysdir%N" + code + index + ".nsd");
  }
  EXPECT_EQ(KeyValue(main, "NumDefqualityfiles"), "2");
  // The quality files move on to kNextCode, so the second quality file takes slot 1 of that code.
  EXPECT_EQ(KeyValue(main, "Defqualityfiles2"), "%sysdir%N" + Narrow(kNextCode) + "1.nsq");
  EXPECT_EQ(KeyValue(main, "NstVersion"), "322");
  EXPECT_EQ(KeyValue(main, "FreeSizeCount"), "10");
  EXPECT_EQ(KeyValue(main, "StampCount"), "0");
  EXPECT_EQ(KeyValue(main, field(item::kdmServerLogCode)), "<none>");  // 10001-10003 left out
  EXPECT_EQ(KeyValue(main, field(item::kdmFontTableNum)), "0");
  // The lock items and the media name character set are kept, unlike the left-out range above.
  EXPECT_NE(KeyValue(main, field(item::kdmLockDstResolutionBoth)), "<none>");
  EXPECT_NE(KeyValue(main, field(item::wdmMedia16NameCharSet)), "<none>");
  const std::string text = melv::test::get_file(main_file().c_str());
  // Every custom size section is copied up to FreeSize9, and with no stamps saved no Stamp0
  // section appears.
  EXPECT_NE(text.find("[FreeSize9" + lang_ + "]"), std::string::npos);
  EXPECT_EQ(text.find("[Stamp0" + lang_ + "]"), std::string::npos);
  // The main file records which settings file owns the package; a later save that finds a folder
  // already owned by another path leaves it alone.
  EXPECT_EQ(KeyValue(lines(main_file(), "ScenarioInstallData"), "DefaultNstName"), Narrow(saved_));
  // Preset and quality files.
  const std::u16string lastPreset = folder() + u"\\N" + kCode + u"B.nsd";
  const KeyLines preset = lines(lastPreset, lang_);
  EXPECT_EQ(KeyValue(preset, "dmCopies"), "12");
  EXPECT_EQ(KeyValue(preset, "setname"), "Preset 11");
  EXPECT_EQ(KeyValue(preset, "setcomment"), "Comment 11");
  EXPECT_EQ(KeyValue(lines(lastPreset, "ScenarioInstallData"), "DriverType"), "MELV");
  // The condition section of preset 0 is copied beside its printer settings.
  EXPECT_EQ(KeyValue(lines(folder() + u"\\N" + kCode + u"0.nsd", "condition"), "first"), "1");
  const std::u16string quality = folder() + u"\\N" + kNextCode + u"1.nsq";
  // The second quality file carries its list name and kdmPrnMethod 1 from quality1.nsq.
  EXPECT_EQ(KeyValue(lines(quality, lang_), "qualityname"), "Quality 1");
  EXPECT_EQ(KeyValue(lines(quality, lang_), "kdmPrnMethod"), "1");
  // The list file beside the saved file.
  const KeyLines list = lines(u"D:\\Sets\\Office.lst", "ScenarioInstallData");
  // The list file numbers the package files from 1: twelve presets take OtherFiles1-12 and the two
  // qualities OtherFiles13-14, so OtherFiles15 is absent.
  EXPECT_EQ(KeyValue(list, "NORVEMELVDriverFileList"), "1");
  EXPECT_EQ(KeyValue(list, "DefaultNst"), Narrow(main_file()));
  EXPECT_EQ(KeyValue(list, "OtherFiles12"), Narrow(lastPreset));
  EXPECT_EQ(KeyValue(list, "OtherFiles14"), Narrow(quality));
  EXPECT_EQ(KeyValue(list, "OtherFiles15"), "<none>");
  EXPECT_EQ(KeyValue(list, "DrvInst"), driver());
  // And the settings text of the save.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(SettingsPackages, StampsAreCopiedInFull) {
  // One preset and three stamps give a package whose main file must hold every stamp section.
  make_lists(1, 0, 3);
  ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
  EXPECT_EQ(KeyValue(lines(main_file(), lang_), "StampCount"), "3");
  const std::string section = "Stamp2" + lang_;
  // The last stamp section must match the ini section line for line; the next check stops two
  // empty sections from passing as equal.
  EXPECT_EQ(lines(main_file(), section), lines(ini_, section));
  EXPECT_FALSE(lines(main_file(), section).empty());
}

TEST_F(SettingsPackages, TheEventsOfAPackageComeOnlyWhileALockBitIsSet) {
  // Two presets and one quality give both kinds of package file, so both events can occur.
  make_lists(2, 1, 0);
  const struct {
    const char *name;
    bool locked;
    std::vector<uint32_t> events;
  } cases[] = {
      {"unlocked", false, {}},
      {"locked", true, {kEventPackagePresetsWritten, kEventPackageQualitiesWritten}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    set(item::kdmLock000InfoBitTray, c.locked ? 1 : 0);
    std::vector<std::u16string> paths;
    // The recorder's answer gets the record of each event; for the two package events it holds a
    // char16_t path, kept here to compare with the main file.
    melv::test::EventRecorder::answer() = [&](uint32_t event, uint64_t *record) -> uint32_t {
      if (event == kEventPackagePresetsWritten || event == kEventPackageQualitiesWritten) {
        paths.emplace_back(reinterpret_cast<const char16_t *>(record));
      }
      return 0;
    };
    // Events of the previous case are cleared so only() sees this case alone.
    melv::test::EventRecorder::events().clear();
    char16_t mainFile[kPackagePathChars] = {};
    // A different stem per case gives each case its own folder within the same second.
    const std::u16string saved = u"D:\\Sets\\" + melv::test::wide(c.name) + u".nst";
    ASSERT_EQ(UisCreatePackageFolder(saved.c_str(), mainFile, ctx_), 1);
    ASSERT_EQ(UisWritePackage(saved.c_str(), mainFile, ctx_), 1);
    // only() keeps just the two package events in the order they came; the unlocked case must
    // record none.
    EXPECT_EQ(melv::test::EventRecorder::only({kEventPackagePresetsWritten, kEventPackageQualitiesWritten}),
              c.events);
    // The package path: its slot character and extension name the files.
    for (const auto &path : paths) EXPECT_EQ(path, std::u16string(mainFile));
  }
}

TEST_F(SettingsPackages, APackageThatCannotBeCompletedIsRemovedAndTheSettingsFileStillWritten) {
  // Each case breaks a different part of the lists after make_lists has rebuilt them whole.
  const char *const cases[] = {"a custom size missing", "a preset's file missing", "a quality's section empty"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i]);
    make_lists(2, 1, 1);
    // Removes custom size 4's section, the missing custom size the first case names.
    if (i == 0) CfgIniWriteString((u"FreeSize4" + wide_lang()).c_str(), nullptr, nullptr, ini_.c_str());
    if (i == 1) DeleteFileW(file(u"preset1.nsr").c_str());
    // The quality file keeps only an [Other] section, so its printer section is empty.
    if (i == 2) melv::test::put_file(file(u"quality0.nsq").c_str(), "[Other]\r\nx=1\r\n");
    // The settings file is deleted first so that Exists below shows this case wrote it again.
    DeleteFileW(saved_.c_str());
    // The save still returns 1: the package is dropped, but the settings file is written.
    ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
    EXPECT_TRUE(Exists(saved_));
    EXPECT_FALSE(Exists(folder()));
    EXPECT_FALSE(Exists(u"D:\\Sets\\Office.lst"));
  }
}

TEST_F(SettingsPackages, AFolderOfAnotherSaveInTheSameSecondIsNeitherWrittenNorDeleted) {
  make_lists(1, 0, 0);
  // CreateDirectoryW fails when melv already exists, which is accepted here.
  ASSERT_TRUE(CreateDirectoryW((shared_ + u"\\melv").c_str(), nullptr) || Exists(shared_ + u"\\melv"));
  ASSERT_TRUE(CreateDirectoryW(folder().c_str(), nullptr));
  const std::u16string other = folder() + u"\\N" + kCode + u"1.nsb";
  // The folder for this second and stem already holds a main file owned by another settings file.
  ASSERT_TRUE(melv::test::put_file(other.c_str(), "[ScenarioInstallData]\r\nDefaultNstName=D:\\Other\\Office.nst\r\n"));
  char16_t mainFile[kPackagePathChars] = {};
  // UisCreatePackageFolder returns 0 rather than reuse the folder of another save.
  EXPECT_EQ(UisCreatePackageFolder(saved_.c_str(), mainFile, ctx_), 0);
  // The save still succeeds and writes the settings file, but neither a package nor a list file.
  ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
  EXPECT_TRUE(Exists(saved_));
  EXPECT_EQ(melv::test::get_file(other.c_str()),
            "[ScenarioInstallData]\r\nDefaultNstName=D:\\Other\\Office.nst\r\n");
  EXPECT_FALSE(Exists(u"D:\\Sets\\Office.lst"));
}

TEST(BackupCodes, AdvanceAndStepBackInBase36) {
  const struct {
    const char16_t *before, *after;
  } cases[] = {
      {u"00000Z", u"000010"}, {u"ZZZZZZ", u"000000"}, {u"000009", u"00000A"},
      {u"SSRB7X", u"SSRB7Y"}, {u"0ZZZZZ", u"100000"}, {u"000000", u"000001"},
  };
  for (const auto &c : cases) {
    std::u16string code = c.before;
    UisAdvanceBackupCode(code.data());
    EXPECT_EQ(code, c.after) << Narrow(c.before);
    UisStepBackBackupCode(code.data());
    EXPECT_EQ(code, c.before) << Narrow(c.after);
  }
}

TEST_F(SettingsPackages, DeletingRemovesOnlyAPackageFolderTheListFileMayName) {
  make_lists(1, 0, 0);
  ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
  ASSERT_TRUE(Exists(main_file()));
  // Files a list file could name that are no package of this driver.
  const std::u16string system = u"C:\\Windows\\system32\\x.nsb";
  const std::u16string deeper = shared_ + u"\\melv\\a\\b\\N0000001.nsb";
  const std::u16string plain = shared_ + u"\\melv\\keep\\notes.nsb";
  const std::u16string climbing = shared_ + u"\\melv\\..\\N0000001.nsb";
  for (const auto &path : {system, deeper, plain}) {
    std::filesystem::create_directories(melv::test::host_path(path).parent_path());
    ASSERT_TRUE(melv::test::put_file(path.c_str(), "keep"));
  }
  const std::u16string list = u"D:\\Sets\\Other.lst";
  // For each name the list file is rewritten and the delete run again, so every name gets one try.
  for (const auto &named : {system, deeper, plain, climbing, std::u16string(u"")}) {
    SCOPED_TRACE(Narrow(named));
    ASSERT_TRUE(melv::test::put_file(list.c_str(), "[ScenarioInstallData]\r\nDefaultNst=" + Narrow(named) + "\r\n"));
    // The delete returns 1 whatever the list file names and removes the list file itself each
    // time.
    EXPECT_EQ(UisDeletePackage(u"D:\\Sets\\Other.nst", ctx_), 1);
    EXPECT_FALSE(Exists(list));
  }
  EXPECT_EQ(melv::test::get_file(system.c_str()), "keep");
  EXPECT_EQ(melv::test::get_file(deeper.c_str()), "keep");
  EXPECT_EQ(melv::test::get_file(plain.c_str()), "keep");
  // Without a list file nothing goes; the dialog's delete takes the package.
  EXPECT_EQ(UisDeletePackage(u"D:\\Sets\\None.nst", ctx_), 1);
  EXPECT_TRUE(Exists(main_file()));
  // Deleting the settings file removes it, its list file and its package folder, but keeps the
  // melv folder the packages share.
  EXPECT_EQ(UisDeleteSettingsFileWithPackage(saved_.c_str(), ctx_), 1);
  EXPECT_FALSE(Exists(saved_));
  EXPECT_FALSE(Exists(u"D:\\Sets\\Office.lst"));
  EXPECT_FALSE(Exists(folder()));
  EXPECT_TRUE(Exists(shared_ + u"\\melv"));
}

// Each save of one file makes a package and the list file names the newest
// alone: deleting the file takes every one of them, and leaves the package
// of another file of the same name.
TEST_F(SettingsPackages, DeletingTheFileRemovesThePackagesOfEverySaveOfIt) {
  make_lists(2, 1, 1);
  const std::u16string other = u"D:\\Other\\Office.nst";
  std::filesystem::create_directories(melv::test::root() / "drives" / "d" / "Other");
  // Counts folders in melv whose names end in Office, since each save makes one.
  const auto packages = [&] {
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(melv::test::host_path(shared_ + u"\\melv")))
      n += entry.path().filename().string().ends_with("Office") ? 1 : 0;
    return n;
  };
  constexpr int kSaves = 3;
  for (int n = 0; n < kSaves; ++n) {
    ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), saved_.c_str(), ctx_), 1);
    // Moving the clock puts the next save in another second, so it gets a folder of its own
    // instead of finding the previous one taken.
    PlatTestAdvanceClock(1000);
  }
  // The other file has the same stem and is saved in a later second, so its package sits beside
  // the others.
  ASSERT_EQ(UisSaveSettingsFileWithPackage(admin(), other.c_str(), ctx_), 1);
  EXPECT_EQ(packages(), kSaves + 1);
  EXPECT_EQ(UisDeleteSettingsFileWithPackage(saved_.c_str(), ctx_), 1);
  // The other file's package stays because its main file names the other path.
  EXPECT_EQ(packages(), 1) << "the other file's package alone";
  // Its list file is also kept, as it sits beside the other settings file.
  EXPECT_TRUE(Exists(u"D:\\Other\\Office.lst"));
  EXPECT_EQ(UisDeleteSettingsFileWithPackage(other.c_str(), ctx_), 1);
  EXPECT_EQ(packages(), 0);
}

TEST_F(SettingsPackages, TwoProcessesSavingOneNameInTheSameSecondLeaveOneWholePackage) {
  make_lists(3, 2, 1);
  std::filesystem::create_directories(melv::test::root() / "drives" / "d" / "A");
  std::filesystem::create_directories(melv::test::root() / "drives" / "d" / "B");
  const std::u16string saved[2] = {u"D:\\A\\Office.nst", u"D:\\B\\Office.nst"};
  const std::u16string lists[2] = {u"D:\\A\\Office.lst", u"D:\\B\\Office.lst"};
  // Each child process runs the package program on its own settings file, both with the same stem
  // and in the same second.
  melv::test::Child first(MELV_PACKAGE_CHILD, {"save", Narrow(saved[0])});
  melv::test::Child second(MELV_PACKAGE_CHILD, {"save", Narrow(saved[1])});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(first.finish(), 0) << first.err();
  EXPECT_EQ(second.finish(), 0) << second.err();
  // Both children report a finished save, whichever one got the folder.
  EXPECT_EQ(first.out(), "saved");
  EXPECT_EQ(second.out(), "saved");
  // Both settings files hold their settings even though only one package could be made.
  for (const auto &path : saved) EXPECT_FALSE(lines(path, driver()).empty()) << Narrow(path);
  // One save made the folder; its list file alone names it.
  ASSERT_NE(Exists(lists[0]), Exists(lists[1]));
  const int winner = Exists(lists[0]) ? 0 : 1;
  // The package's main file names the winning settings file as its owner.
  EXPECT_EQ(KeyValue(lines(main_file(), "ScenarioInstallData"), "DefaultNstName"), Narrow(saved[winner]));
  const KeyLines list = lines(lists[winner], "ScenarioInstallData");
  EXPECT_EQ(KeyValue(list, "DefaultNst"), Narrow(main_file()));
  // Three presets and two qualities give five OtherFiles entries beside the main file.
  std::vector<std::string> named = {Narrow(main_file())};
  for (int i = 1; i <= 5; ++i) named.push_back(KeyValue(list, "OtherFiles" + std::to_string(i)));
  std::vector<std::string> present;
  for (const auto &entry : std::filesystem::directory_iterator(melv::test::host_path(folder()))) {
    present.push_back(Narrow(folder()) + "\\" + entry.path().filename().string());
    // Each file in the folder carries the package header, so none was left half written.
    EXPECT_EQ(KeyValue(lines(melv::test::wide(present.back()), "ScenarioInstallData"), "DrvInst"), driver());
  }
  std::sort(named.begin(), named.end());
  std::sort(present.begin(), present.end());
  // The folder holds exactly the files the winner's list names, so the losing save added nothing
  // to it.
  EXPECT_EQ(present, named);
}

}  // namespace
