// The set-up check on real files: a connection's first use, its refresh
// after a new install version, the terminal server's short form, the flag
// that allows the connection steps, the client refresh by the settings
// version, and the install stamps.
#include <gtest/gtest.h>

#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "plat/files.h"
#include "setup_fixture.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {
namespace setup_check_test {

using melv::test::kConnection;

// A settings version of 322 and one system-directory file, setup.exe. SetUp installs it as the
// install program whose runs programs_run counts.
constexpr const char *kDriverIni =
    "[us]\r\nNstVersion=322\r\n"
    "[Expand File]\r\nSystemDirfiles=1\r\nSystemDir1=setup.exe\r\n";

// A connection's first use runs the install program twice: in its own
// set-up and in the user's first refresh, which sets up again as a refresh.
constexpr size_t kOneFirstUse = 2;

// The fixture runs as administrator and creates the connection's shared data folder. ini_ is the
// connection's shared printer ini (level 0) and must not be empty for any test to mean anything.
class SetupCheck : public melv::test::SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    as_administrator();
    write_driver_ini(kDriverIni);
    melv::test::install_program(driver_folder() + u"setup.exe");
    ASSERT_EQ(UisCreateSharedDataFolder(connection()), 1);
    ini_ = printer_ini(connection(), 0);
    ASSERT_FALSE(ini_.empty());
  }
  // These helpers read and write keys in the connection's section of ini_.
  std::string connection_value(const char16_t *key) { return ini_value(ini_, key, kConnection); }
  void put_connection(const char16_t *key, const char16_t *value) { put_ini(ini_, kConnection, key, value); }
  // This counts every program started since the test began and is never reset, so loops compare
  // differences.
  size_t programs_run() { return melv::test::started_programs().size(); }

  std::u16string ini_;
};

// The first call writes the done mark and version 9.00 but no install time, since this is not a
// terminal server. The second call must run nothing and leave the ini's bytes unchanged.
TEST_F(SetupCheck, AConnectionsFirstUseRunsTheSetUpOnceAndMarksIt) {
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  EXPECT_EQ(connection_value(u"BatchInstallDone"), "1");
  EXPECT_EQ(connection_value(u"DrvInstVersion"), "9.00");
  EXPECT_EQ(connection_value(u"DrvInstTime"), "<none>") << "no stamp off a terminal server";
  EXPECT_EQ(programs_run(), kOneFirstUse);
  const std::string once = melv::test::get_file(ini_.c_str());
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  EXPECT_EQ(programs_run(), kOneFirstUse) << "a set-up connection is not set up again";
  EXPECT_EQ(melv::test::get_file(ini_.c_str()), once);
}

TEST_F(SetupCheck, TheConnectionStepsFollowTheMarkTheVersionTheSystemAndTheFlag) {
  struct Case {
    const char *name;
    const char16_t *done;     // "BatchInstallDone" before, null for none
    const char16_t *version;  // "DrvInstVersion" before
    bool terminalServer;
    uint32_t flags;
    const char *doneAfter;
    const char *versionAfter;
    size_t programs;  // each set-up runs the install program
  };
  const Case cases[] = {
      {"set up and current", u"1", u"9.00", false, 1, "1", "9.00", 0},
      {"set up with an older version", u"1", u"8.00", false, 1, "1", "9.00", 0},
      {"new, terminal server: the user's refresh only", nullptr, nullptr, true, 1, "1", "9.00", 1},
      {"new, flag clear", nullptr, nullptr, false, 0, "<none>", "<none>", 0},
      {"new", nullptr, nullptr, false, 1, "1", "9.00", kOneFirstUse},
      {"marked 0 counts as new", u"0", u"9.00", false, 1, "1", "9.00", kOneFirstUse},
  };
  // Each case deletes the ini and switches to a user before seeding the marks, so the cases share
  // no state. An older version with the mark set is refreshed, not set up: it runs no program but
  // gets 9.00. A mark of "0" counts as absent and gets a full first use. With the flags clear
  // nothing is written or run, yet the call still returns 1.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(ini_.c_str());
    as_user(true, c.terminalServer);
    if (c.done) put_connection(u"BatchInstallDone", c.done);
    if (c.version) put_connection(u"DrvInstVersion", c.version);
    const size_t before = programs_run();
    EXPECT_EQ(UisEnsureSetupDone(connection(), c.flags, nullptr, nullptr), 1);
    EXPECT_EQ(connection_value(u"BatchInstallDone"), c.doneAfter);
    EXPECT_EQ(connection_value(u"DrvInstVersion"), c.versionAfter);
    EXPECT_EQ(programs_run() - before, c.programs);
    // On a terminal server the shared ini gets only the mark and the version, never an install
    // time.
    if (c.terminalServer) {
      EXPECT_EQ(connection_value(u"DrvInstTime"), "<none>") << "only the two keys";
    }
  }
}

// The refresh rewrites the preset, quality, stamp and custom-size lists
// from the entries the ini names into their files.
TEST_F(SetupCheck, AnOlderInstallVersionIsRefreshedOnceWithItsListsRewritten) {
  // The folder is ini_ up to and including its last backslash, and both list files are placed in
  // it.
  const std::u16string folder = ini_.substr(0, ini_.rfind(u'\\') + 1);
  const std::u16string preset = folder + u"p1.nsr", quality = folder + u"q0.nsr";
  // The preset as its deployed copy beside it, the quality set as a file.
  ASSERT_TRUE(melv::test::put_file((folder + u"p1.nsd").c_str(), "[us]\r\nNstVersion=322\r\n"));
  ASSERT_TRUE(melv::test::put_file(quality.c_str(), "[\\\\srv\\Kestro C]\r\nNstVersion=322\r\n"));
  put_connection(u"BatchInstallDone", u"1");
  put_connection(u"DrvInstVersion", u"8.00");
  put_connection(u"Count", u"2");  // preset 0 is the driver's, from its default keys
  put_connection(u"PresetList1", preset.c_str());
  put_connection(u"QualityCount", u"1");
  put_connection(u"QualityList0", quality.c_str());
  put_ini(ini_, u"us", u"StampCount", u"1");
  // The mark plus version 8.00 selects the refresh. The lists must gain names and saved items, no
  // program may run, and a second call must leave the ini byte for byte as the refresh left it.
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  EXPECT_EQ(connection_value(u"DrvInstVersion"), "9.00");
  EXPECT_NE(connection_value(u"PresetList1Name"), "<none>") << "the preset list";
  EXPECT_NE(melv::test::get_file(preset.c_str()).find("wdmChapterKind="), std::string::npos) << "the preset saved";
  EXPECT_NE(connection_value(u"QualityList0Name"), "<none>") << "the quality list";
  EXPECT_NE(melv::test::get_file(quality.c_str()).find("kdmColorMode="), std::string::npos) << "the set saved";
  const std::string refreshed = melv::test::get_file(ini_.c_str());
  EXPECT_NE(refreshed.find("[Stamp0us]"), std::string::npos) << "the stamp list";
  EXPECT_NE(refreshed.find("[FreeSize0us]"), std::string::npos) << "the custom sizes";
  EXPECT_EQ(programs_run(), 0u) << "a refresh, not a set-up";
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  EXPECT_EQ(melv::test::get_file(ini_.c_str()), refreshed);
}

TEST_F(SetupCheck, ATerminalServerUsersFirstCheckDeploysOnceAndTheNextChangesNothing) {
  // On a terminal server the first check runs the program once and deploys the user's copy (level
  // 1). That copy carries an install time and the correction mark.
  as_user(true, true);
  EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  EXPECT_EQ(programs_run(), 1u) << "the user's first refresh";
  const std::u16string user = printer_ini(connection(), 1);
  EXPECT_NE(ini_value(user, u"DrvInstTime", kConnection), "<none>");
  EXPECT_EQ(ini_value(user, u"TSIniCorrectDone", kConnection), "1") << "a fresh copy needs no correction";
  const std::string deployed = melv::test::get_file(user.c_str());
  // Two more checks must neither run the program nor change the user's copy.
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(UisEnsureSetupDone(connection(), kSetupAllowConnectionSetup, nullptr, nullptr), 1);
  }
  EXPECT_EQ(programs_run(), 1u) << "a copy without presets is not deployed again";
  EXPECT_EQ(melv::test::get_file(user.c_str()), deployed);
}

// Step 2: the shared ini loses the sections of client-side-rendering
// printers on Windows Vista and later only.
TEST_F(SetupCheck, TheClientSideRenderingCorrectionRunsFromVistaOn) {
  const struct {
    const char *version;
    bool dropped;
  } cases[] = {{"5.1", false}, {"6.0", true}, {"10.0", true}};
  // Each version rewrites the ini with one client-side-rendering section and one plain section.
  // Only the first is dropped, and only from 6.0 on: 5.1 keeps it, while 6.0 and 10.0 drop it.
  // This test checks printer_, not the connection.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    as_user(true, false, c.version);
    ASSERT_TRUE(melv::test::put_file(ini_.c_str(), "[\\\\CSR|srv\\Old]\r\nk=1\r\n[Kestro A]\r\nk=2\r\n"));
    EXPECT_EQ(UisEnsureSetupDone(printer_, kSetupAllowConnectionSetup, nullptr, nullptr), 1);
    EXPECT_EQ(ini_value(ini_, u"k", u"\\\\CSR|srv\\Old"), c.dropped ? "<none>" : "1");
    EXPECT_EQ(ini_value(ini_, u"k"), "2");
  }
}

// The client refresh of a connection whose printer data names a client
// data folder, by the settings version of the shared ini.
TEST_F(SetupCheck, TheClientRefreshFollowsTheSettingsVersion) {
  // With _MELVDirectoryClient set, level 0 of printer_ini resolves under C:\Client\_melv, so ini_
  // is fetched again.
  ASSERT_EQ(UisCreateFolder(u"C:\\Client"), 1);
  ASSERT_EQ(UisCreateFolder(u"C:\\Client\\_melv"), 1);
  ASSERT_TRUE(melv::test::set_printer_text(kConnection, u"_MELVDirectoryClient", u"C:\\Client"));
  ini_ = printer_ini(connection(), 0);
  ASSERT_EQ(ini_, u"C:\\Client\\_melv\\melvsets.ini") << "the folder announced to clients";
  const struct {
    const char *name;
    const char16_t *nstVersion;
    const char16_t *installVersion;
    size_t programs;  // the set-up of type 2 runs the install program
    bool untouched;
  } cases[] = {
      {"older minor: rule 1", u"321", u"9.00", 0, false},
      {"older major: set up again", u"222", u"9.00", 1, false},
      {"missing: set up again", nullptr, u"9.00", 1, false},
      {"current, older install version", u"322", u"8.00", 0, false},
      {"current", u"322", u"9.00", 0, true},
  };
  // The flags are 0, so only the client refresh can act. For example, 321 differs from 322 only in
  // its last digit and is refreshed without a program, while 222 or a missing version sets up
  // again and runs the program once. A current version with an older install version is still
  // rewritten. Only when both are current must the file stay byte for byte as it was.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(ini_.c_str());
    put_connection(u"BatchInstallDone", u"1");
    put_connection(u"DrvInstVersion", c.installVersion);
    if (c.nstVersion) put_connection(u"NstVersion", c.nstVersion);
    const std::string before = melv::test::get_file(ini_.c_str());
    const size_t programs = programs_run();
    EXPECT_EQ(UisEnsureSetupDone(connection(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(programs_run() - programs, c.programs);
    if (c.untouched) {
      EXPECT_EQ(melv::test::get_file(ini_.c_str()), before);
    } else {
      EXPECT_EQ(connection_value(u"NstVersion"), "322");
      EXPECT_EQ(connection_value(u"DrvInstVersion"), "9.00");
    }
  }
}

TEST_F(SetupCheck, StampsAreWrittenOnlyOnATerminalServer) {
  // Off a terminal server the call returns 1 but writes no time.
  EXPECT_EQ(UisStampInstall(connection(), kInstallTypeSetup, kStampSharedFirst, nullptr, nullptr), 1);
  EXPECT_EQ(connection_value(u"DrvInstTime"), "<none>");

  as_user(true, true);
  // With kStampSharedFirst the first time is set equal to the install time, and the batch-preset
  // type is stored as 3.
  EXPECT_EQ(UisStampInstall(connection(), kInstallTypeBatchPreset, kStampSharedFirst, nullptr, nullptr), 1);
  EXPECT_EQ(connection_value(u"DrvInstTime").size(), kInstallTimeChars);
  EXPECT_EQ(connection_value(u"DrvFirstInstTime"), connection_value(u"DrvInstTime"));
  EXPECT_EQ(connection_value(u"DrvInstType"), "3");
  EXPECT_EQ(connection_value(u"DrvInstVersion"), "9.00");
  put_connection(u"DrvFirstInstTime", u"first");
  // With kStampShared an existing first time is kept, while the type is overwritten with 1.
  EXPECT_EQ(UisStampInstall(connection(), kInstallTypeSetup, kStampShared, nullptr, nullptr), 1);
  EXPECT_EQ(connection_value(u"DrvFirstInstTime"), "first") << "target 0 keeps the first time";
  EXPECT_EQ(connection_value(u"DrvInstType"), "1");
}

// Only the first fourteen characters are compared, as text. The trailing X and Y are ignored. An
// empty time sorts before any other. A shorter prefix sorts first, and "9" sorts after because its
// first character is greater.
TEST(InstallTimes, CompareAsTextOnTheirFirstFourteenCharacters) {
  const struct {
    const char16_t *left, *right;
    int sign;
  } cases[] = {
      {u"20260304050607", u"20260304050607", 0},
      {u"20260304050607", u"20260304050608", -1},
      {u"20260304050607X", u"20260304050607Y", 0},
      {u"", u"20260304050607", -1},
      {u"", u"", 0},
      {u"2026", u"20260304050607", -1},
      {u"9", u"20260304050607", 1},
  };
  for (const auto &c : cases) {
    const int answer = UisCompareInstallTimes(c.left, c.right);
    // Only the sign of the answer is specified, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((answer > 0) - (answer < 0), c.sign);
  }
}

}  // namespace setup_check_test
}  // namespace
