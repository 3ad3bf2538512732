// Per-user settings on a terminal server, on real files: the install-state
// check over the two copies' stamps, the deployment of the user's
// companions, the per-user refresh and the batch copy, the terminal-server
// and LocalLow corrections with their done flags, and settings files named
// by user-writable lists placed only by their file part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "child_process.hpp"
#include "companions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/user_lists.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "setup_fixture.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/setup/setup_check.hpp"
#include "ui64/setup/terminal_server_users.hpp"
#include "ui64/setup/user_ini_lists.hpp"

namespace {

namespace item = melv::item;
using melv::test::get_file;
using melv::test::ini_value;
using melv::test::put_file;

// Section under which the shared copy, the user's copy and the settings files in these tests keep
// the printer's entries.
constexpr const char16_t *kSection = u"Kestro A";
constexpr const char16_t *kSharedIni = u"C:\\_melv\\melvsets.ini";
// The user folder is named after "alice", the user_name the fixture's platform settings give, and
// it is where the user's copies are expected to be.
constexpr const char16_t *kUserFolder = u"C:\\Users\\alice\\_melv";
constexpr const char16_t *kUserIni = u"C:\\Users\\alice\\_melv\\melvsets.ini";
// The user's older folder below LocalLow, which the LocalLow correction reads from.
constexpr const char16_t *kOldFolder = u"C:\\Users\\alice\\AppData\\LocalLow\\_melv";
constexpr const char16_t *kOldIni = u"C:\\Users\\alice\\AppData\\LocalLow\\_melv\\melvsets.ini";

// Creates every level of the path in turn by calling CreateDirectoryW on each prefix that ends
// before a backslash, then on the whole path. Starting at 3 skips the drive root: for
// "C:\Users\alice" it makes "C:\Users" at index 8, then the whole path. The results are ignored,
// so levels that already exist do no harm.
void MakeFolders(const std::u16string &path) {
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

// ASSERT_TRUE inside a void helper ends only this helper when the write fails, not the calling
// test. An empty value writes an empty entry; it does not delete the key.
void Put(const char16_t *section, const char16_t *key, const std::u16string &value, const char16_t *file) {
  ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), file));
}

// Runs as user alice on a terminal server with the working library beside the driver, and keeps
// the printer's level-2 information for the calls that take it.
class TerminalServerUsers : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    // Must follow the base SetUp, since the printer and driver folder come from it; it fixes the
    // user name that the user paths below depend on.
    use_platform_ini("[identity]\nuser_name = alice\n[system]\nterminal_server = 1\n");
    // Creates the shared folder so that writes to the shared ini have a folder to land in.
    MakeFolders(u"C:\\_melv");
    // Beside the driver, the library that tells a terminal server.
    melv::test::install_companion(driver_folder() + u"nrvtsehl.dll", melv::test::StandIn::NrvTsehl,
                                  melv::test::CompanionMode::Working);
    // The information is read once here; info() points into this buffer for the whole test.
    info_ = printer_info(printer_);
  }
  void TearDown() override {
    // Clears the known-folder fault that a LocalLow test may have set, before the base teardown,
    // so it cannot carry over into later tests.
    PlatTestSetFault(PLAT_FAULT_SHELL_KNOWN_FOLDER, 0);
    PrinterFixture::TearDown();
  }
  const PRINTER_INFO_2W *info() const { return reinterpret_cast<const PRINTER_INFO_2W *>(info_.data()); }
  // s starts at -1 so that a state never written shows up in the comparison. EXPECT is used rather
  // than ASSERT because ASSERT needs a void function.
  int state() {
    int s = -1;
    EXPECT_EQ(UisGetUserInstallState(printer_, &s, info()), 1);
    return s;
  }
  std::vector<BYTE> info_;
};

// Each case lays the stamps down afresh and checks the state. The stamps compare as text in their
// first 14 characters: "...115959" before "...120000" makes the user copy older and gives 1. The
// case "...120000xyz" against "...120000abc" differs only past character 14, so it is not older. A
// shared stamp one second later gives 2, and 3 when AdminChange is also set.
TEST_F(TerminalServerUsers, TheInstallStateComesFromTheStampsAsText) {
  struct Case {
    const char *name;
    const char16_t *user;         // user "DrvInstTime"; null: no user copy
    const char16_t *firstShared;  // shared "DrvFirstInstTime"
    const char16_t *shared;       // shared "DrvInstTime"
    bool adminChange;
    int state;
  };
  const Case cases[] = {
      {"no user copy", nullptr, u"20260101120000", u"20260101120000", false, 1},
      {"user stamp empty", u"", u"20260101120000", u"20260101120000", false, 1},
      {"user older than the first install", u"20260101115959", u"20260101120000", u"", false, 1},
      {"equal in all 14 characters counts as not older", u"20260101120000xyz", u"20260101120000abc", u"", false,
       0},
      {"shared stamp equal", u"20260102080000", u"20260101120000", u"20260102080000", false, 0},
      {"shared stamp a second later", u"20260102080000", u"20260101120000", u"20260102080001", false, 2},
      {"shared stamp earlier", u"20260102080000", u"20260101120000", u"20260102075959", false, 0},
      {"an administrator's change", u"20260102080000", u"20260101120000", u"20260102080001", true, 3},
      {"no first install, no shared stamp", u"20260102080000", u"", u"", false, 0},
  };
  // Deleting the user copy each time keeps a stamp from one case out of the next; the shared keys
  // are simply overwritten.
  for (const Case &c : cases) {
    DeleteFileW(kUserIni);
    MakeFolders(kUserFolder);
    Put(kSection, u"DrvFirstInstTime", c.firstShared, kSharedIni);
    Put(kSection, u"DrvInstTime", c.shared, kSharedIni);
    // A null user stamp writes no user copy at all, while an empty one writes the key empty; both
    // give 1.
    if (c.user) Put(kSection, u"DrvInstTime", c.user, kUserIni);
    {
      // The administered handle lives only in this block, so the flag is set or removed before the
      // state is read through the test's own handle.
      melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
      const DWORD one = 1;
      if (c.adminChange) {
        ASSERT_EQ(SetPrinterDataW(admin.handle(), u"AdminChange", REG_BINARY, reinterpret_cast<const BYTE *>(&one), 4),
                  ERROR_SUCCESS);
      } else {
        // Removing the flag keeps an earlier admin-change case from leaking into the later ones.
        DeletePrinterDataW(admin.handle(), u"AdminChange");
      }
    }
    EXPECT_EQ(state(), c.state) << c.name;
  }
}

// Only the file part of each list entry counts, with the extension swapped: preset "user0001.nst"
// brings "user0001.nsd" and quality "q1.nsr" brings "q1.nsq". "missing" has no source and is
// skipped without failing. x.nsd is not listed, so it is not copied. "C:\_melv\.." must not
// produce a ".nsd" beside the user folder.
TEST_F(TerminalServerUsers, DeploymentCopiesTheCompanionsByTheirFileNamesOnly) {
  ASSERT_TRUE(put_file(u"C:\\_melv\\user0001.nsd", "preset companion"));
  ASSERT_TRUE(put_file(u"C:\\_melv\\q1.nsq", "quality companion"));
  ASSERT_TRUE(put_file(u"C:\\_melv\\x.nsd", "not listed"));
  Put(kSection, u"Count", u"3", kSharedIni);
  Put(kSection, u"PresetList0", u"C:\\_melv\\user0001.nst", kSharedIni);
  Put(kSection, u"PresetList1", u"C:\\_melv\\missing.nst", kSharedIni);
  Put(kSection, u"PresetList2", u"C:\\_melv\\..", kSharedIni);
  Put(kSection, u"QualityCount", u"1", kSharedIni);
  Put(kSection, u"QualityList0", u"C:\\_melv\\q1.nsr", kSharedIni);
  EXPECT_EQ(UisDeployUserSettingFiles(printer_), 1);
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\user0001.nsd"), "preset companion");
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\q1.nsq"), "quality companion");
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\missing.nsd"), "<missing>");
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\x.nsd"), "<missing>");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\alice\\.nsd"), INVALID_FILE_ATTRIBUTES) << "nothing beside the folder";
  // A null printer makes the deployment return 0.
  EXPECT_EQ(UisDeployUserSettingFiles(nullptr), 0);
}

// A file where the user's folder goes: nothing can be deployed below it,
// and the deployment says so; once it is gone the folder is made.
TEST_F(TerminalServerUsers, DeploymentFailsWhereAFileStandsInTheUsersFolderPlace) {
  // The parent folder must exist so that put_file can put a plain file where the user folder goes.
  MakeFolders(u"C:\\Users\\alice");
  ASSERT_TRUE(put_file(kUserFolder, "in the way"));
  EXPECT_FALSE(UisCreateFolderLevels(kUserFolder));
  // The deeper path fails as well, because one of its levels is that file.
  EXPECT_FALSE(UisCreateFolderLevels(u"C:\\Users\\alice\\_melv\\below"));
  EXPECT_EQ(UisDeployUserSettingFiles(printer_), 0);
  ASSERT_TRUE(DeleteFileW(kUserFolder));
  // With the file gone, the same call creates the folder and succeeds.
  EXPECT_EQ(UisDeployUserSettingFiles(printer_), 1);
  EXPECT_NE(GetFileAttributesW(kUserFolder) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(TerminalServerUsers, TheRefreshStampsTheUsersCopyAndPointsItsFoldersHome) {
  MakeFolders(kUserFolder);
  // A new refresh writes type 1, a 14-character time stamp, the version and the merge path below
  // the user folder.
  EXPECT_EQ(UisRefreshUserSettings(printer_, kUserRefreshNew, info(), nullptr), 1);
  EXPECT_EQ(ini_value(kSection, u"DrvInstType", kUserIni), u"1");
  EXPECT_EQ(ini_value(kSection, u"DrvInstTime", kUserIni).size(), 14u);
  EXPECT_EQ(ini_value(kSection, u"DrvInstVersion", kUserIni), u"9.00");
  EXPECT_EQ(ini_value(kSection, u"DrvDefJobMergePath", kUserIni), u"C:\\Users\\alice\\_melv\\NMP");
  // The fixture's shared copy has no stamps at all, so the fresh user copy counts as current.
  EXPECT_EQ(state(), kUserStateCurrent) << "the shared copy carries no newer stamp";

  // A re-stamped shared copy whose version the user's lacks: nothing done.
  Put(kSection, u"DrvInstTime", u"19990101000000", kUserIni);
  // The key is first written, then removed with a null value, so the user copy is left with no
  // "us" NstVersion.
  Put(u"us", u"NstVersion", u"", kUserIni);
  WritePrivateProfileStringW(u"us", u"NstVersion", nullptr, kUserIni);
  EXPECT_EQ(UisRefreshUserSettings(printer_, kUserRefreshReStamped, info(), nullptr), 1);
  // The refresh still returns 1, but the stamp stays as it was.
  EXPECT_EQ(ini_value(kSection, u"DrvInstTime", kUserIni), u"19990101000000");
}

TEST_F(TerminalServerUsers, TheBatchCopyTakesTheSharedListsIntoTheUsersFolder) {
  MakeFolders(kUserFolder);
  // The copy returns 0 both here and in the full run below; the test tells the outcomes apart by
  // the files it leaves.
  EXPECT_EQ(UisCopyBatchSettingsToUser(printer_, info(), nullptr), 0) << "no default settings file: nothing to do";
  EXPECT_EQ(get_file(kUserIni), "<missing>");

  // A batch file with an area-3 setting, one custom size and two stamps.
  const std::u16string batch = u"C:\\_melv\\batch.nsb";
  // The exporter context writes the batch file's sections in the printer's language section; the
  // field names it reports are the ini keys expected in the user copy below.
  SettingsContext *exporter = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(exporter, nullptr);
  const std::u16string lang = CfgGetLanguageSection(exporter);
  const auto field = [exporter](uint16_t id) { return std::u16string(CfgGetItemFieldName(exporter, id)); };
  const std::u16string chapterKind = field(item::wdmChapterKind), width = field(item::wdmFreeSizeWidth),
                       angle = field(item::wdmWmAngle);
  CfgSetItemValue(exporter, item::wdmChapterKind, 1);
  // The export is made after setting chapter kind to 1, so that value is in the batch file.
  ASSERT_EQ(PerExportSettings(exporter->printer, batch.c_str(), kFileLanguageExport, exporter), 1);
  CfgSetItemValue(exporter, item::wdmFreeSizeWidth, 5000);
  ASSERT_TRUE(CfgTransferListSection(exporter, (u"FreeSize0" + lang).c_str(), kTransferFreeSize, 1, batch.c_str()));
  // Two stamp sections, with angles 21 and 22; the check of Stamp1 below expects 22.
  for (int n = 0; n < 2; ++n) {
    CfgSetItemValue(exporter, item::wdmWmAngle, static_cast<uint64_t>(21 + n));
    const std::u16string stamp = (n ? u"Stamp1" : u"Stamp0") + lang;
    ASSERT_TRUE(CfgTransferListSection(exporter, stamp.c_str(), kTransferStampSet, 1, batch.c_str()));
  }
  UiReleaseContextAs(exporter, kReleaseDestroy);
  // The counts are written by hand beside the transferred sections, so the copy takes the one size
  // and both stamps.
  Put(lang.c_str(), u"FreeSizeCount", u"1", batch.c_str());
  Put(lang.c_str(), u"StampCount", u"2", batch.c_str());
  // The user copy must be absent for the copy to build it afresh.
  DeleteFileW(kUserIni);
  // A preset file with four sections; only the printer, "condition" and "disable" sections are
  // expected to reach the user's file.
  ASSERT_TRUE(put_file(u"C:\\_melv\\p0.nsr",
                       "[Kestro A]\r\nkdmCopies=2\r\n[condition]\r\nc=1\r\n[disable]\r\nd=1\r\n[other]\r\no=1\r\n"));
  ASSERT_TRUE(put_file(u"C:\\_melv\\q0.nsr", "[Kestro A]\r\nq=1\r\n[disable]\r\nd=1\r\n"));
  // DefaultNst only has to be named; the file itself is never written here, and the value reaches
  // the user copy unchanged.
  Put(kSection, u"DefaultNst", u"C:\\_melv\\default.nsb", kSharedIni);
  Put(kSection, u"BatchInstNst", batch, kSharedIni);
  Put(kSection, u"Count", u"2", kSharedIni);
  Put(kSection, u"PresetList0", u"C:\\_melv\\p0.nsr", kSharedIni);
  Put(kSection, u"PresetList0Name", u"Draft", kSharedIni);
  Put(kSection, u"PresetList0Comment", u"two copies", kSharedIni);
  // "D:" has no file part, so no PresetList1 is written to the user copy, even though Count stays
  // 2.
  Put(kSection, u"PresetList1", u"D:", kSharedIni);
  Put(kSection, u"QualityCount", u"1", kSharedIni);
  Put(kSection, u"QualityList0", u"C:\\_melv\\q0.nsr", kSharedIni);
  Put(kSection, u"QualityList0Name", u"Fine", kSharedIni);
  EXPECT_EQ(UisCopyBatchSettingsToUser(printer_, info(), nullptr), 0);
  EXPECT_EQ(ini_value(kSection, u"DefaultNst", kUserIni), u"C:\\_melv\\default.nsb");
  EXPECT_EQ(ini_value(kSection, u"Count", kUserIni), u"2");
  EXPECT_EQ(ini_value(kSection, u"PresetList0", kUserIni), u"C:\\Users\\alice\\_melv\\p0.nsr");
  EXPECT_EQ(ini_value(kSection, u"PresetList0Name", kUserIni), u"Draft");
  EXPECT_EQ(ini_value(kSection, u"PresetList0Comment", kUserIni), u"two copies");
  EXPECT_EQ(ini_value(kSection, u"PresetList1", kUserIni), u"<default>") << "a value with no file part";
  EXPECT_EQ(ini_value(kSection, u"QualityList0", kUserIni), u"C:\\Users\\alice\\_melv\\q0.nsr");
  // No comment exists in the shared list, so none appears in the user copy.
  EXPECT_EQ(ini_value(kSection, u"QualityList0Comment", kUserIni), u"<default>");
  const char16_t *p0 = u"C:\\Users\\alice\\_melv\\p0.nsr";
  EXPECT_EQ(ini_value(kSection, u"kdmCopies", p0), u"2");
  EXPECT_EQ(ini_value(u"condition", u"c", p0), u"1");
  EXPECT_EQ(ini_value(u"disable", u"d", p0), u"1");
  EXPECT_EQ(ini_value(u"other", u"o", p0), u"<default>");
  const char16_t *q0 = u"C:\\Users\\alice\\_melv\\q0.nsr";
  EXPECT_EQ(ini_value(kSection, u"q", q0), u"1");
  EXPECT_EQ(ini_value(u"disable", u"d", q0), u"<default>") << "quality files: the printer section only";
  EXPECT_EQ(ini_value(lang.c_str(), u"StampCount", kUserIni), u"2") << "the batch file's stamps in the user's lists";
  EXPECT_EQ(ini_value((u"Stamp1" + lang).c_str(), angle.c_str(), kUserIni), u"22");
  EXPECT_EQ(ini_value((u"FreeSize0" + lang).c_str(), width.c_str(), kUserIni), u"5000") << "its custom size";
  EXPECT_EQ(ini_value(kSection, chapterKind.c_str(), kUserIni), u"1") << "its area-3 setting";
}

TEST_F(TerminalServerUsers, TheCorrectionRepointsOnlyEntriesOfTheSharedFolder) {
  MakeFolders(kUserFolder);
  // Without a user copy, or, below, without a preset count, the check reports the work incomplete;
  // with null information it reports done.
  EXPECT_EQ(UisCheckTsIniCorrection(printer_, info()), kTsCorrectionIncomplete) << "no user copy";
  Put(kSection, u"Other", u"1", kUserIni);
  EXPECT_EQ(UisCheckTsIniCorrection(printer_, info()), kTsCorrectionIncomplete) << "no preset count";
  EXPECT_EQ(UisCheckTsIniCorrection(printer_, nullptr), kTsCorrectionDone);

  ASSERT_TRUE(put_file(u"C:\\_melv\\shared.nst", "[Kestro A]\r\nk=1\r\n[condition]\r\nc=1\r\n"));
  Put(kSection, u"Count", u"2", kUserIni);
  // The upper-case "_MELV" is still taken as the shared folder, so the folder is compared without
  // regard to case.
  Put(kSection, u"PresetList0", u"C:\\_MELV\\shared.nst", kUserIni);
  Put(kSection, u"PresetList0Name", u"Shared", kUserIni);
  Put(kSection, u"PresetList1", u"D:\\elsewhere\\own.nst", kUserIni);
  Put(kSection, u"PresetList1Name", u"Own", kUserIni);
  Put(kSection, u"QualityCount", u"1", kUserIni);
  // This entry already points into the user folder; it has to stay as it is.
  Put(kSection, u"QualityList0", u"C:\\Users\\alice\\_melv\\q.nsr", kUserIni);
  Put(kSection, u"QualityList0Name", u"Q", kUserIni);
  EXPECT_EQ(UisCheckTsIniCorrection(printer_, info()), kTsCorrectionNeeded);
  // The correction copies shared.nst into the user folder along with its "condition" section, and
  // repoints the entry there.
  EXPECT_EQ(UisCorrectTsIni(printer_, info()), kTsCorrectionDone);
  EXPECT_EQ(ini_value(kSection, u"PresetList0", kUserIni), u"C:\\Users\\alice\\_melv\\shared.nst");
  EXPECT_EQ(ini_value(u"condition", u"c", u"C:\\Users\\alice\\_melv\\shared.nst"), u"1");
  EXPECT_EQ(ini_value(kSection, u"PresetList1", kUserIni), u"D:\\elsewhere\\own.nst") << "outside: left";
  EXPECT_EQ(ini_value(kSection, u"QualityList0", kUserIni), u"C:\\Users\\alice\\_melv\\q.nsr");
  EXPECT_EQ(ini_value(kSection, u"TSIniCorrectDone", kUserIni), u"1") << "the flag is still written";
  // Once the flag is set, the check reports done.
  EXPECT_EQ(UisCheckTsIniCorrection(printer_, info()), kTsCorrectionDone);
}

// A list entry with no value, a value with no backslash, or no name makes the correction stop as
// incomplete, without setting its done flag.
TEST_F(TerminalServerUsers, AnIncompleteListStopsTheCorrection) {
  MakeFolders(kUserFolder);
  struct Case {
    const char *name;
    const char16_t *value;
    const char16_t *entryName;
  };
  const Case cases[] = {
      {"value missing", nullptr, u"N"},
      {"no backslash", u"shared.nst", u"N"},
      {"name missing", u"C:\\_melv\\shared.nst", nullptr},
  };
  for (const Case &c : cases) {
    // Each case starts from a user copy holding only its own entries.
    DeleteFileW(kUserIni);
    Put(kSection, u"Count", u"1", kUserIni);
    if (c.value) Put(kSection, u"PresetList0", c.value, kUserIni);
    if (c.entryName) Put(kSection, u"PresetList0Name", c.entryName, kUserIni);
    EXPECT_EQ(UisCorrectTsIni(printer_, info()), kTsCorrectionIncomplete) << c.name;
    EXPECT_EQ(ini_value(kSection, u"TSIniCorrectDone", kUserIni), u"<default>") << c.name;
  }
}

// The user's older folder below LocalLow, with a printer and a language
// section of its own.
class LocalLow : public TerminalServerUsers {
 protected:
  // Builds an old ini with a repointable and an outside entry, a merge path, three stamp sections
  // against a count of 2, and a printer information section. It adds a default batch file naming
  // one icon file through %sysdir% and one without it.
  void SetUp() override {
    TerminalServerUsers::SetUp();
    MakeFolders(kOldFolder);
    MakeFolders(kUserFolder);
    ASSERT_TRUE(put_file(u"C:\\Users\\alice\\AppData\\LocalLow\\_melv\\old.nst",
                         "[Kestro A]\r\nk=1\r\n[condition]\r\nc=1\r\n[disable]\r\nd=1\r\n"));
    ASSERT_TRUE(put_file(u"C:\\Users\\alice\\AppData\\LocalLow\\_melv\\icon.nsr", "icon"));
    ASSERT_TRUE(put_file(u"C:\\Users\\alice\\AppData\\LocalLow\\_melv\\plain.nsr", "plain"));
    Put(kSection, u"Count", u"2", kOldIni);
    Put(kSection, u"PresetList0", std::u16string(kOldFolder) + u"\\old.nst", kOldIni);
    Put(kSection, u"PresetList1", u"D:\\keep\\other.nst", kOldIni);
    Put(kSection, u"DrvDefJobMergePath", std::u16string(kOldFolder) + u"\\NMP", kOldIni);
    Put(u"us", u"StampCount", u"2", kOldIni);
    Put(u"us", u"NstVersion", u"322", kOldIni);
    Put(u"Stamp0us", u"wdmWMText", u"Secret", kOldIni);
    Put(u"Stamp1us", u"wdmWMText", u"Draft", kOldIni);
    Put(u"Stamp2us", u"wdmWMText", u"beyond the count", kOldIni);
    Put(u"PrinterInformation", u"NORVEINFO", u"x", kOldIni);
    ASSERT_TRUE(put_file(u"C:\\_melv\\default.nsb",
                         "[us]\r\nNumDeficonfiles=2\r\nDeficonfiles1=%sysdir%\\icon.nsr\r\n"
                         "Deficonfiles2=C:\\plain.nsr\r\n"));
    // The correction finds the batch file's icon list through the user copy's DefaultNst.
    Put(kSection, u"DefaultNst", u"C:\\_melv\\default.nsb", kUserIni);
  }
};

TEST_F(LocalLow, OldSectionsMoveOnceAndTheirFilesFollow) {
  // Old entries below LocalLow are moved into the user folder along with their files; entries
  // outside are kept as written.
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(ini_value(kSection, u"PresetList0", kUserIni), u"C:\\Users\\alice\\_melv\\old.nst");
  EXPECT_EQ(ini_value(kSection, u"PresetList1", kUserIni), u"D:\\keep\\other.nst");
  EXPECT_EQ(ini_value(kSection, u"DrvDefJobMergePath", kUserIni), u"C:\\Users\\alice\\_melv\\NMP");
  const char16_t *moved = u"C:\\Users\\alice\\_melv\\old.nst";
  EXPECT_EQ(ini_value(u"condition", u"c", moved), u"1");
  EXPECT_EQ(ini_value(u"disable", u"d", moved), u"1");
  EXPECT_EQ(ini_value(u"us", u"NstVersion", kUserIni), u"322");
  EXPECT_EQ(ini_value(u"Stamp1us", u"wdmWMText", kUserIni), u"Draft");
  // Stamp2us lies beyond StampCount 2 and is left behind.
  EXPECT_EQ(ini_value(u"Stamp2us", u"wdmWMText", kUserIni), u"<default>") << "only below the count";
  EXPECT_EQ(ini_value(u"PrinterInformation", u"NORVEINFO", kUserIni), u"x");
  // icon.nsr exists only in the old folder, so it arrives by the %sysdir% entry alone.
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\icon.nsr"), "icon");
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\plain.nsr"), "<missing>") << "no %sysdir%: not copied";
  // The done flag goes into both the printer section and the "us" section.
  EXPECT_EQ(ini_value(kSection, u"LocalLowCorrectDone", kUserIni), u"1");
  EXPECT_EQ(ini_value(u"us", u"LocalLowCorrectDone", kUserIni), u"1");

  // Once done, a changed old ini is not looked at again.
  Put(kSection, u"PresetList1", u"D:\\later.nst", kOldIni);
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(ini_value(kSection, u"PresetList1", kUserIni), u"D:\\keep\\other.nst");
}

TEST_F(LocalLow, TheKnownFolderFaultLeavesEverythingAsItWas) {
  // A snapshot of the whole user copy, to show that the failed run writes nothing, not even the
  // flag.
  const std::string before = get_file(kUserIni);
  PlatTestSetFault(PLAT_FAULT_SHELL_KNOWN_FOLDER, static_cast<LONG>(E_FAIL));
  // The call still returns 1; because the flag is absent, the next run tries again.
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(get_file(kUserIni), before);
  PlatTestSetFault(PLAT_FAULT_SHELL_KNOWN_FOLDER, 0);
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(ini_value(kSection, u"LocalLowCorrectDone", kUserIni), u"1") << "tried again and done";
}

TEST_F(LocalLow, NothingOldStillMarksBothSectionsAndBeforeVistaNothingRuns) {
  // Without an old ini, the run still sets both done flags.
  ASSERT_TRUE(DeleteFileW(kOldIni));
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(ini_value(kSection, u"LocalLowCorrectDone", kUserIni), u"1");
  EXPECT_EQ(ini_value(u"us", u"LocalLowCorrectDone", kUserIni), u"1");

  DeleteFileW(kUserIni);
  // Platform version 5.2: the correction writes nothing, so no user copy appears.
  use_platform_ini("[identity]\nuser_name = alice\n[system]\nterminal_server = 1\nversion = 5.2.3790\n");
  EXPECT_EQ(UisCorrectLocalLowIni(printer_, info()), 1);
  EXPECT_EQ(get_file(kUserIni), "<missing>");
}

}  // namespace

namespace {

// The set-up check of a local printer on a terminal server, run by a
// standard user whose copy is missing, with shared lists to take over.
class TerminalServerSetup : public melv::test::SetupFixture {
 protected:
  // A standard user on a terminal server, with no user copy, while the shared ini names preset and
  // quality lists, a batch file and equal install stamps.
  void SetUp() override {
    SetupFixture::SetUp();
    as_user(false, true);
    MakeFolders(u"C:\\_melv");
    // Minimal companions and batch file, each holding just the printer section, for the deployment
    // to copy.
    for (const char16_t *file : {u"C:\\_melv\\p0.nsd", u"C:\\_melv\\q0.nsq", u"C:\\_melv\\b.nsb"})
      ASSERT_TRUE(put_file(file, "[Kestro A]\r\n"));
    ASSERT_TRUE(put_file(u"C:\\_melv\\p0.nsr", "[Kestro A]\r\nk=1\r\n[condition]\r\nc=1\r\n"));
    ASSERT_TRUE(put_file(u"C:\\_melv\\q0.nsr", "[Kestro A]\r\nq=1\r\n"));
    ASSERT_TRUE(put_file(kSharedIni,
                         "[Kestro A]\r\nCount=1\r\nPresetList0=C:\\_melv\\p0.nsr\r\nPresetList0Name=P\r\n"
                         "QualityCount=1\r\nQualityList0=C:\\_melv\\q0.nsr\r\nQualityList0Name=Q\r\n"
                         "DefaultNst=C:\\_melv\\d.nsb\r\nBatchInstNst=C:\\_melv\\b.nsb\r\n"
                         "DrvFirstInstTime=20260101090000\r\nDrvInstTime=20260101090000\r\n"));
  }
};

TEST_F(TerminalServerSetup, AMissingUserCopyIsDeployedRefreshedAndGivenTheBatchSettings) {
  // A single check with no user copy deploys the companions, refreshes the copy as new and copies
  // the batch lists over, all before any correction runs.
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\p0.nsd"), "[Kestro A]\r\n");
  EXPECT_EQ(get_file(u"C:\\Users\\alice\\_melv\\q0.nsq"), "[Kestro A]\r\n");
  EXPECT_EQ(melv::test::ini_value(kSection, u"DrvInstType", kUserIni), u"1") << "refreshed with type 1";
  EXPECT_EQ(melv::test::ini_value(kSection, u"PresetList0", kUserIni), u"C:\\Users\\alice\\_melv\\p0.nsr");
  EXPECT_EQ(melv::test::ini_value(u"condition", u"c", u"C:\\Users\\alice\\_melv\\p0.nsr"), u"1");
  EXPECT_EQ(melv::test::ini_value(kSection, u"QualityList0Name", kUserIni), u"Q");
  EXPECT_EQ(melv::test::ini_value(kSection, u"BatchInstNst", kUserIni), u"C:\\_melv\\b.nsb");
  EXPECT_EQ(melv::test::ini_value(kSection, u"TSIniCorrectDone", kUserIni), u"<default>") << "deployed anew, not corrected";
  int s = -1;
  // The state is read here with null information, unlike in the fixture's state().
  EXPECT_EQ(UisGetUserInstallState(printer_, &s, nullptr), 1);
  EXPECT_EQ(s, kUserStateCurrent);

  // The next check finds the user's copy current; its correction finds
  // every entry at home already and only marks itself done; then nothing
  // more is written.
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(melv::test::ini_value(kSection, u"TSIniCorrectDone", kUserIni), u"1");
  EXPECT_EQ(melv::test::ini_value(kSection, u"PresetList0", kUserIni), u"C:\\Users\\alice\\_melv\\p0.nsr");
  const std::string before = get_file(kUserIni);
  EXPECT_EQ(UisEnsureSetupDone(printer_, 1, nullptr, nullptr), 1);
  EXPECT_EQ(get_file(kUserIni), before);
}

// Two users of the terminal server refresh their copies at once, each in a
// process of its own; each copy ends as one user's run alone leaves it.
TEST_F(TerminalServerSetup, TwoUsersAtOnceLeaveBothCopiesWhole) {
  // DrvInstTime lines differ from run to run, and each copy names its own user, so both are
  // removed or masked before copies are compared.
  auto strip_stamps = [](std::string text, const std::string &user) {
    std::string out;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      // A last line with no newline runs to the end of the text.
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string line = text.substr(from, end - from);
      // rfind with position 0 matches only at the start of the line.
      if (line.rfind("DrvInstTime=", 0) != 0) out += line;
      from = end;
    }
    for (size_t at; (at = out.find(user)) != std::string::npos;) out.replace(at, user.size(), "<user>");
    return out;
  };
  // The set-up's second process, started as another user of the machine.
  auto start_as = [](const char *user) {
    setenv("MELVPLAT_USER", user, 1);
    auto child = std::make_unique<melv::test::Child>(MELV_SETUP_CHILD, std::vector<std::string>{"first-use", "Kestro A"});
    unsetenv("MELVPLAT_USER");
    return child;
  };
  // Carol's run on its own gives the expected shape of a copy.
  const auto alone = start_as("carol");
  ASSERT_EQ(alone->finish(), 0) << alone->err();
  ASSERT_EQ(alone->out(), "1");
  const std::string expected =
      strip_stamps(get_file(u"C:\\Users\\carol\\_melv\\melvsets.ini"), "carol");
  // get_file gives "<missing>" for an absent file, and stripping leaves that text as is, so this
  // checks that carol's copy was written.
  ASSERT_NE(expected, "<missing>");

  // Both children are started before either is waited on, so their runs overlap.
  const auto alice = start_as("alice");
  const auto bob = start_as("bob");
  ASSERT_TRUE(alice->started() && bob->started());
  EXPECT_EQ(alice->finish(), 0) << alice->err();
  EXPECT_EQ(bob->finish(), 0) << bob->err();
  EXPECT_EQ(alice->out(), "1");
  EXPECT_EQ(bob->out(), "1");
  for (const char *user : {"alice", "bob"}) {
    const std::u16string folder = u"C:\\Users\\" + melv::test::wide(user) + u"\\_melv\\";
    // Each user's copy, stripped, must equal what carol's run alone left, and each user must have
    // their own companions and list files.
    EXPECT_EQ(strip_stamps(get_file((folder + u"melvsets.ini").c_str()), user), expected) << user;
    EXPECT_EQ(get_file((folder + u"p0.nsd").c_str()), "[Kestro A]\r\n") << user;
    EXPECT_EQ(melv::test::ini_value(u"condition", u"c", (folder + u"p0.nsr").c_str()), u"1") << user;
  }
}

}  // namespace
