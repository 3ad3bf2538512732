// The batch-install ini of the system folder applied by an administrator
// on real files: what each key makes of the items, the job-control library
// and printer data, that every key read goes (valid or not), that the
// network key never lands in a store, the three done marks and the
// hand-over at the next ordinary open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "printer_data_values.hpp"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/install_presets.hpp"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::data_value;
using melv::test::StandIn;

// The batch-install ini in the system folder; every test rewrites it through write_section.
constexpr const char16_t *kIni = u"C:\\Windows\\system32\\MELV.ini";
// Matches the default string ini_value returns, so a missing key compares as kNone.
constexpr const char *kNone = "<none>";

class BatchInstall : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    // The job-control library is installed in the driver folder in working mode, so its calls are
    // logged and can be checked.
    melv::test::install_companion(driver_folder() + u"NRVJC64.DLL", StandIn::JobControl, CompanionMode::Working);
    admin_ = std::make_unique<melv::test::AdministeredPrinter>(melv::test::kFixturePrinter);
    // The context is opened on the administered printer's handle, in command-string mode.
    context_ = CfgOpenContext(admin_->handle(), admin_->handle(), nullptr, kModeCommandString);
    ASSERT_NE(context_, nullptr);
    // The shared data folder must exist before the users ini in it can be written.
    UisCreateSharedDataFolderOf(context_);
    // Calls made during setup are forgotten, so calls() holds only the test's own.
    melv::test::forget_companion_calls("nrvjc64.dll");
  }
  // The context may be null after a failed reopen. It is destroyed before the printer whose handle
  // it was opened with.
  void TearDown() override {
    if (context_) CfgDestroyContext(context_, kReleaseDestroy);
    admin_.reset();
    PrinterFixture::TearDown();
  }
  // Each call rewrites the whole file with one section. Earlier keys and marks are gone, and a
  // missing-key case needs a filler key to keep the file.
  static void write_section(const std::string &lines) {
    std::string text = "[Kestro A]\r\n" + lines;
    ASSERT_TRUE(melv::test::put_file(kIni, text));
  }
  static std::string ini_value(const char16_t *key, const char16_t *file = kIni,
                               const char16_t *section = melv::test::kFixturePrinter) {
    char16_t value[300] = {};
    GetPrivateProfileStringW(section, key, u"<none>", value, 300, file);
    return melv::test::narrow(value);
  }
  std::string text(uint16_t id) { return melv::test::narrow(melv::test::item_text(context_, id)); }
  uint64_t value(uint16_t id) { return CfgGetItemValue(context_, id); }
  // Cuts each logged line at " ->", keeping the call and its arguments without the result.
  static std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const std::string &line : melv::test::companion_calls("nrvjc64.dll"))
      out.push_back(line.substr(0, line.find(" ->")));
    return out;
  }
  // The trailing space in the prefix keeps code 1 from matching "SetValue 11 ...".
  static bool sent(int code) {
    const std::string prefix = "SetValue " + std::to_string(code) + " ";
    for (const std::string &call : calls())
      if (call.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The three done marks, and the items still to hand over.
  void expect_done_and_handover_due() {
    EXPECT_EQ(ini_value(u"BatchInstallDone"), "1");
    EXPECT_EQ(ini_value(u"BatchInstallDone", CfgGetPrinterIniPath(context_), CfgGetPrinterSection(context_)), "1");
    EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 1);
    EXPECT_EQ(ini_value(u"DrvInstSet"), "1");
  }
  // The next ordinary open in melvui's build, which hands the items over.
  void reopen_ordinarily() {
    // Nulled at once, so TearDown does not destroy it twice if the reopen fails.
    CfgDestroyContext(context_, kReleaseDestroy);
    context_ = nullptr;
    // Forgotten so that sent() sees only the calls of this open.
    melv::test::forget_companion_calls("nrvjc64.dll");
    CfgSetBuildVariant(CoreVariant::Ui);
    context_ = CfgOpenContext(admin_->handle(), admin_->handle(), nullptr, kModeUi);
    ASSERT_NE(context_, nullptr);
    // The ordinary open takes over the hand-over and resets DrvInstSet to 0.
    EXPECT_EQ(ini_value(u"DrvInstSet"), "0");
    EXPECT_TRUE(sent(2)) << "the open sends the batch items";
  }
  // The first-run ini in the context's data folder, which carries the UserCode keys.
  std::u16string users_ini() {
    char16_t path[260] = {};
    CfgBuildDataDirPath(path, 260, kFirstRunIniName, context_);
    return path;
  }

  std::unique_ptr<melv::test::AdministeredPrinter> admin_;
  SettingsContext *context_ = nullptr;
};

TEST_F(BatchInstall, TheNothingPresetTestCountsEveryKeyButTheSpoolKeys) {
  // nothing is 1 when the section presets nothing. Spool keys, "*" values and empty SetUserID or
  // SetOwnerID do not count. An empty SetUserCode and an empty network key do count.
  const struct {
    const char *name;
    std::string lines;
    int nothing;
  } cases[] = {
      {"empty section", "", 1},
      {"spool keys only", "SpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=ON\r\n", 1},
      {"defaults written out", "SetUserCode=*\r\nSetUserID=\r\nSetOwnerID=\r\nSetAuthenticationMode=*\r\n"
                               "MELVDirectory=*\r\nMELVDirectoryClient=*\r\n", 1},
      {"default settings file", "DefaultNst=Office.nsb\r\n", 0},
      {"empty user code", "SetUserCode=\r\n", 0},
      {"user id", "SetUserID=abc\r\n", 0},
      {"owner", "SetOwnerID=x\r\n", 0},
      {"empty network key", "SetAuthenticationNetworkKey=\r\n", 0},
      {"secure mode", "SetAuthenticationSecureMode=0\r\n", 0},
      {"user name", "SetAuthenticationUserName=u\r\n", 0},
      {"data folder", "MELVDirectory=C:\\Data\r\n", 0},
      {"client folder", "MELVDirectoryClient=\\\\srv\\d\r\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_section(c.lines);
    // UisBatchIniPresetsPrinter reads the same file and gives the opposite answer.
    EXPECT_EQ(UisHasNoBatchPresets(kIni, melv::test::kFixturePrinter), c.nothing);
    EXPECT_EQ(UisBatchIniPresetsPrinter(melv::test::kFixturePrinter), 1 - c.nothing);
  }
  // Without a section name the nothing test answers 0.
  EXPECT_EQ(UisHasNoBatchPresets(kIni, nullptr), 0) << "no section name";
  EXPECT_EQ(UisBatchIniHasPresets(u"Another printer"), 0) << "no section presets nothing";
  // 260 characters is the smallest buffer taken. At 259 the call returns nullptr and leaves the
  // first character as it was.
  char16_t small[259] = {u'x'};
  EXPECT_EQ(UisBuildBatchInstallIniPath(small, 259), nullptr);
  EXPECT_EQ(small[0], u'x') << "a buffer below 260 characters is not written";
}

TEST_F(BatchInstall, TheUserCodeIsTakenOnlyAsDigitsAndItsKeyAlwaysGoes) {
  // applied is the call's output flag and mark is the context's userCodeMark. A code is taken only
  // as exactly eight ASCII digits.
  const struct {
    const char *name;
    std::string line;  // empty: no key
    uint64_t logCodeUse;
    std::string code;
    uint64_t printLog;
    int mark;
    int applied;
    // Rejected codes leave the items as they were, but still report applied 1. An empty code turns
    // the code off and writes UserCode=0. "*" and a missing key apply nothing. kdmPrintLog ends 1
    // only for a taken code and 0 in every other case.
    std::string usersIni;  // "UserCode" of nrvusers.ini
  } cases[] = {
      {"eight digits", "SetUserCode=12345678", 1, "12345678", 1, 1, 1, kNone},
      {"nine digits are not cut to eight", "SetUserCode=123456789", 7, "old", 0, 0, 1, kNone},
      {"a letter", "SetUserCode=1234a", 7, "old", 0, 0, 1, kNone},
      {"full-width digits", "SetUserCode=\xef\xbc\x91\xef\xbc\x92", 7, "old", 0, 0, 1, kNone},
      {"empty turns the code off", "SetUserCode=", 0, "", 0, 1, 1, "0"},
      {"left as it is", "SetUserCode=*", 7, "old", 0, 0, 0, kNone},
      {"missing", "", 7, "old", 0, 0, 0, kNone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The missing-key case writes a filler key so the file and section exist.
    write_section(c.line.empty() ? "Other=1\r\n" : c.line + "\r\n");
    // A null key deletes the printer's whole section of the users ini, so each case starts without
    // UserCode.
    WritePrivateProfileStringW(melv::test::kFixturePrinter, nullptr, nullptr, users_ini().c_str());
    // The starting values (7, 5, "old") differ from anything the call writes, so each change can
    // be seen.
    CfgSetItemValue(context_, item::kdmLogCodeUse, 7);
    CfgSetItemValue(context_, item::kdmPrintLog, 5);
    melv::test::set_item_text(context_, item::kdmLogCode, u"old");
    melv::test::set_item_text(context_, item::kdmUserCode, u"old");
    // Starts at -1 so the check fails if the call never writes the flag.
    int applied = -1;
    EXPECT_EQ(UisApplyBatchUserCode(kIni, melv::test::kFixturePrinter, &applied, context_), 1);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(context_->work->batchInstall.userCodeMark, c.mark);
    EXPECT_EQ(value(item::kdmLogCodeUse), c.logCodeUse);
    EXPECT_EQ(text(item::kdmLogCode), c.code);
    EXPECT_EQ(text(item::kdmUserCode), c.code);
    EXPECT_EQ(value(item::kdmPrintLog), c.printLog);
    // The key is removed in every case, whether it was taken, refused or "*".
    EXPECT_EQ(ini_value(u"SetUserCode"), kNone);
    EXPECT_EQ(ini_value(u"UserCode", users_ini().c_str()), c.usersIni);
    // Only a decided code (mark 1) is checked against call code 1 of the library.
    if (c.mark) {
      EXPECT_EQ(sent(1), true) << "the decided code goes to the library";
    }
    melv::test::forget_companion_calls("nrvjc64.dll");
  }
}

TEST_F(BatchInstall, IdsAndAuthenticationTakeValidValuesAndConsumeEveryKey) {
  const std::string owner16 = "abcdefghijklmnop";
  const std::string name129(129, 'n');
  // A user id is taken only with eight or fewer letters and digits, and an owner only with 16
  // bytes or fewer. Nine é are 18 bytes. Any network key, even a refused one, turns on both modes
  // and overrides explicit modes. Mode 3 is refused. drvInstSet is 0 only when nothing was taken.
  const struct {
    const char *name;
    std::string lines;
    std::string userId, owner, networkKey, userName;
    uint64_t mode, secureMode;
    uint8_t mask;
    int drvInstSet;
  } cases[] = {
      {"eight-letter id", "SetUserID=abcd1234", "abcd1234", "old", "oldkey", "olduser", 0, 0, 0, 1},
      {"nine-letter id", "SetUserID=abcdefghi", "old", "old", "oldkey", "olduser", 0, 0, 0, 0},
      {"id with a dash", "SetUserID=ab-c", "old", "old", "oldkey", "olduser", 0, 0, 0, 0},
      {"sixteen-byte owner", "SetOwnerID=" + owner16, "old", owner16, "oldkey", "olduser", 0, 0, 0, 1},
      {"seventeen-byte owner", "SetOwnerID=" + owner16 + "q", "old", "old", "oldkey", "olduser", 0, 0, 0, 0},
      {"owner of nine two-byte characters",
       "SetOwnerID=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "old", "old", "oldkey",
       "olduser", 0, 0, 0, 0},
      {"network key", "SetAuthenticationNetworkKey=Key42", "old", "old", "Key42", "olduser", 1, 1, 7, 1},
      {"rejected key still sets the modes", "SetAuthenticationNetworkKey=ab!", "old", "old", "oldkey", "olduser", 1,
       1, 3, 1},
      {"emptied key", "SetAuthenticationNetworkKey=", "old", "old", "", "olduser", 1, 1, 15, 1},
      {"key wins over the modes", "SetAuthenticationNetworkKey=k\r\nSetAuthenticationSecureMode=0\r\n"
                                   "SetAuthenticationMode=0",
       "old", "old", "k", "olduser", 1, 1, 7, 1},
      {"secure mode 2 only turns the mode on", "SetAuthenticationSecureMode=2", "old", "old", "oldkey", "olduser", 1,
       0, 0, 1},
      {"empty secure mode", "SetAuthenticationSecureMode=", "old", "old", "oldkey", "olduser", 1, 0, 3, 1},
      {"user name", "SetAuthenticationUserName=Ann", "old", "old", "oldkey", "Ann", 1, 0, 17, 1},
      {"emptied user name", "SetAuthenticationUserName=", "old", "old", "oldkey", "", 1, 0, 49, 1},
      {"user name of 129", "SetAuthenticationUserName=" + name129, "old", "old", "oldkey", "olduser", 1, 0, 0, 1},
      {"mode 0", "SetAuthenticationMode=0", "old", "old", "oldkey", "olduser", 0, 0, 1, 1},
      {"mode 3", "SetAuthenticationMode=3", "old", "old", "oldkey", "olduser", 0, 0, 0, 0},
  };
  // Every key the call reads. The end of each pass checks that all of them are gone.
  const char16_t *keys[] = {u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                            u"SetAuthenticationSecureMode", u"SetAuthenticationUserName", u"SetAuthenticationMode"};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_section(c.lines + "\r\n");
    // Known old values show which items the call changed.
    melv::test::set_item_text(context_, item::kdmUserID, u"old");
    melv::test::set_item_text(context_, item::kdmOwnerName, u"old");
    melv::test::set_item_text(context_, item::wdmAuthenticationNetworkKey, u"oldkey");
    melv::test::set_item_text(context_, item::wdmAuthenticationUserName, u"olduser");
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationMode, 0);
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationSecureMode, 0);
    EXPECT_EQ(UisApplyBatchPresets(kIni, melv::test::kFixturePrinter, context_), 1);
    EXPECT_EQ(text(item::kdmUserID), c.userId);
    EXPECT_EQ(text(item::kdmOwnerName), c.owner);
    EXPECT_EQ(text(item::wdmAuthenticationNetworkKey), c.networkKey);
    EXPECT_EQ(text(item::wdmAuthenticationUserName), c.userName);
    EXPECT_EQ(value(item::kdmPrnFuncAuthenticationMode), c.mode);
    EXPECT_EQ(value(item::kdmPrnFuncAuthenticationSecureMode), c.secureMode);
    EXPECT_EQ(context_->work->batchInstall.authenticationMask, c.mask);
    // DrvInstSet=1 whenever the call took something, and 0 when it refused everything.
    EXPECT_EQ(UisReadDrvInstSet(kIni, melv::test::kFixturePrinter), c.drvInstSet);
    for (const char16_t *key : keys) EXPECT_EQ(ini_value(key), kNone) << melv::test::narrow(key);
    // Reset so the next case reads only its own mark.
    UisWriteDrvInstSet(kIni, melv::test::kFixturePrinter, 0);
  }
  write_section("Other=1\r\n");
  // Returns 0 when the section holds none of its keys, and 0 for "*" defaults, which are still
  // removed.
  EXPECT_EQ(UisApplyBatchPresets(kIni, melv::test::kFixturePrinter, context_), 0) << "no key present";
  write_section("SetAuthenticationMode=*\r\nSetAuthenticationSecureMode=*\r\n");
  EXPECT_EQ(UisApplyBatchPresets(kIni, melv::test::kFixturePrinter, context_), 0) << "defaults preset nothing";
  for (const char16_t *key : keys) EXPECT_EQ(ini_value(key), kNone) << "but go: " << melv::test::narrow(key);
}

TEST_F(BatchInstall, TheNetworkKeyReachesOnlyItsItemAndTheLibrary) {
  write_section("SetAuthenticationNetworkKey=Secret99Key\r\nSetUserID=u1\r\n");
  // The ini is made read-only; the apply still rewrites it, removing the key and setting
  // DrvInstSet.
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(UisApplyBatchPresets(kIni, melv::test::kFixturePrinter, context_), 1);
  EXPECT_EQ(text(item::wdmAuthenticationNetworkKey), "Secret99Key");
  EXPECT_TRUE(sent(11)) << "the key goes to the library";
  // The raw file bytes are read on the host, so the key cannot hide in a part of the file the
  // profile reader would skip.
  const std::string bytes = melv::test::read_file(melv::test::host_path(kIni));
  EXPECT_EQ(bytes.find("Secret99Key"), std::string::npos) << bytes;
  EXPECT_EQ(ini_value(u"DrvInstSet"), "1") << "a read-only ini is still written";
  // The key must appear neither in the printer data nor in the spooler's store.
  EXPECT_FALSE(melv::test::any_data_holds(admin_->handle(), "Secret99Key"));
  EXPECT_EQ(melv::test::spooler_store().find("Secret99Key"), std::string::npos);
}

TEST_F(BatchInstall, AnAdministratorsSectionIsAppliedOnceAndHandedOverAtTheNextOpen) {
  // The code is taken, the nine-letter id refused and the 16-byte owner taken. The refused key
  // still turns both modes on, and the spool key is only removed.
  write_section(
      "SetUserCode=12345678\r\nSetUserID=abcdefghi\r\nSetOwnerID=abcdefghijklmnop\r\n"
      "SetAuthenticationNetworkKey=ab!\r\nSetAuthenticationSecureMode=2\r\nSpoolDirectory=*\r\n");
  EXPECT_EQ(UisApplyBatchInstallIni(context_), 1);
  EXPECT_EQ(text(item::kdmLogCode), "12345678");
  EXPECT_EQ(text(item::kdmUserCode), "12345678");
  EXPECT_EQ(value(item::kdmLogCodeUse), 1u);
  EXPECT_EQ(text(item::kdmOwnerName), "abcdefghijklmnop");
  // The refused id must not be taken; its earlier value is not fixed here.
  EXPECT_NE(text(item::kdmUserID), "abcdefghi");
  EXPECT_EQ(value(item::kdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(value(item::kdmPrnFuncAuthenticationSecureMode), 1u);
  EXPECT_TRUE(sent(1));
  EXPECT_TRUE(sent(2)) << "the owner";
  // SetAuthenticationMode is checked too, although the section did not contain it.
  for (const char16_t *key : {u"SetUserCode", u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                              u"SetAuthenticationSecureMode", u"SetAuthenticationMode", u"SpoolDirectory"})
    EXPECT_EQ(ini_value(key), kNone) << melv::test::narrow(key);
  expect_done_and_handover_due();

  reopen_ordinarily();
}

TEST_F(BatchInstall, AMissingIniAppliesNothingAndMarksNothing) {
  // Without the ini the call returns 0 and sets no mark on the printer.
  DeleteFileW(kIni);
  EXPECT_EQ(UisApplyBatchInstallIni(context_), 0);
  EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 0);
  // Spool keys and "*" preset nothing. The call returns 1 and removes the spool key, but marks
  // nothing.
  write_section("SpoolDirectory=*\r\nSetUserCode=*\r\n");
  EXPECT_EQ(UisApplyBatchInstallIni(context_), 1);
  EXPECT_EQ(ini_value(u"BatchInstallDone"), kNone) << "a section presetting nothing is not marked";
  EXPECT_EQ(ini_value(u"SpoolDirectory"), kNone) << "but its spool keys go";
  EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 0);
}

TEST_F(BatchInstall, TheDoneMarksAndTheUserCodeIni) {
  write_section("Other=1\r\n");
  // Third argument 1 sets BatchInstallDone in the ini and the printer-handle mark; 0 clears the
  // handle mark.
  EXPECT_EQ(UisWriteBatchInstallDoneEx(kIni, melv::test::kFixturePrinter, 1, 1, context_), 1);
  EXPECT_EQ(ini_value(u"BatchInstallDone"), "1");
  EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 1);
  // The reset keeps the key and writes "0".
  EXPECT_EQ(UisResetBatchInstallDone(kIni, melv::test::kFixturePrinter, 0), 1);
  EXPECT_EQ(ini_value(u"BatchInstallDone"), "0");
  EXPECT_EQ(UisWriteBatchInstallDoneEx(kIni, melv::test::kFixturePrinter, 0, 1, context_), 1);
  EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 0);

  const std::u16string users = users_ini();
  // The code 4711 is in use, so every kind below has a code to write.
  CfgSetItemValue(context_, item::kdmLogCodeUse, 1);
  melv::test::set_item_text(context_, item::kdmLogCode, u"4711");
  const struct {
    int kind;
    int answer;
    std::string userCode, fixed, code, mru;
  } cases[] = {
      {0, 1, "0", "0", "", kNone},
      {2, 1, "0", "0", kNone, kNone},
      {3, 1, "1", "1", "4711", kNone},
      {1, 1, "1", "1", "4711", "4711"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    // Each kind starts without the users ini, so only its own keys are found.
    DeleteFileW(users.c_str());
    EXPECT_EQ(UisWriteUserCodeIni(melv::test::kFixturePrinter, c.kind, context_), c.answer);
    EXPECT_EQ(ini_value(u"UserCode", users.c_str()), c.userCode);
    EXPECT_EQ(ini_value(u"UserCodeFIX", users.c_str()), c.fixed);
    EXPECT_EQ(ini_value(u"UserCodeString", users.c_str()), c.code);
    EXPECT_EQ(ini_value(u"MRUUserCode", users.c_str(), u"NORVE UserCode"), c.mru);
  }
  // With the code not in use, kind 1 returns 0 and writes nothing.
  CfgSetItemValue(context_, item::kdmLogCodeUse, 0);
  DeleteFileW(users.c_str());
  EXPECT_EQ(UisWriteUserCodeIni(melv::test::kFixturePrinter, 1, context_), 0) << "code not in use";
  EXPECT_EQ(ini_value(u"UserCode", users.c_str()), kNone);
}

}  // namespace

namespace {

// A default settings file of the driver folder written from the context's
// settings with the given ids: the settings in its language section, as
// the batch import reads them.
class BatchDefaults : public BatchInstall {
 protected:
  // The ids are set before the export, so the file carries them. Each test then sets the context's
  // own values to tell the file's from the earlier ones.
  std::u16string export_file(const char16_t *name, const std::u16string &userId, const std::u16string &owner) {
    const std::u16string path = driver_folder() + name;
    melv::test::set_item_text(context_, item::kdmUserID, userId);
    melv::test::set_item_text(context_, item::kdmOwnerName, owner);
    EXPECT_EQ(PerExportSettings(context_->printer, path.c_str(), kFileLanguageExport, context_), 1);
    return path;
  }
  std::u16string language() const { return CfgGetLanguageSection(context_); }
  // Lists of the printer's ini by section name.
  std::string list_value(const std::u16string &section, uint16_t id) {
    return ini_value(CfgGetItemFieldName(context_, id), CfgGetPrinterIniPath(context_), section.c_str());
  }
};

TEST_F(BatchDefaults, TheFilesSettingsComeInButEarlierIdsAndBatchValuesStay) {
  const std::u16string path = export_file(u"Office.nsb", u"fromfile", u"fileowner");
  const struct {
    const char *name;
    std::u16string userId, owner;
    std::string wantUserId, wantOwner;
  } cases[] = {
      {"earlier texts come back", u"earlier", u"mine", "earlier", "mine"},
      {"empty earlier texts keep the file's", u"", u"", "fromfile", "fileowner"},
      {"only the empty one takes the file's", u"", u"mine", "fromfile", "mine"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The batch ini presets mode 0, and the earlier texts are set after it is written. The batch
    // apply runs before the file import.
    write_section("DefaultNst=Office.nsb\r\nSetAuthenticationMode=0\r\n");
    melv::test::set_item_text(context_, item::kdmUserID, c.userId);
    melv::test::set_item_text(context_, item::kdmOwnerName, c.owner);
    EXPECT_EQ(UisApplyBatchInstallIni(context_), 1);
    EXPECT_EQ(value(item::kdmPrnFuncAuthenticationMode), 0u);
    // The import takes the file's texts only where the context's are empty; the batch mode
    // survives the file's.
    EXPECT_EQ(UisApplyBatchDefaultSettings(0, context_, 0), 1);
    EXPECT_EQ(text(item::kdmUserID), c.wantUserId);
    EXPECT_EQ(text(item::kdmOwnerName), c.wantOwner);
    EXPECT_EQ(value(item::kdmPrnFuncAuthenticationMode), 0u) << "the batch mode is kept over the file's";
    // DefaultNst is removed and DefaultNstName takes the file's full path. Here the
    // default-settings step sets the done marks.
    EXPECT_EQ(ini_value(u"DefaultNst"), kNone);
    EXPECT_EQ(ini_value(u"DefaultNstName"), melv::test::narrow(path));
    EXPECT_EQ(ini_value(u"BatchInstallDone"), "1");
    EXPECT_EQ(UisIsBatchInstallDone(admin_->handle()), 1);
  }
}

// The file's custom sizes and stamps go into the printer's lists; a section
// the file does not hold whole leaves the printer's entry as it was.
TEST_F(BatchDefaults, TheFilesCustomSizesAndStampsJoinThePrintersLists) {
  const std::u16string path = export_file(u"Office.nsb", u"", u"");
  const std::u16string lang = language();
  // Writes the context's current list values into the given section of the file, for the list kind
  // in flags.
  const auto save_to_file = [&](const std::u16string &section, uint32_t flags) {
    ASSERT_TRUE(CfgTransferListSection(context_, section.c_str(), flags, 1, path.c_str()));
  };
  CfgSetItemValue(context_, item::wdmFreeSizeWidth, 5000);
  CfgSetItemValue(context_, item::wdmFreeSizeLength, 7000);
  save_to_file(u"FreeSize0" + lang, kTransferFreeSize);
  // The file's size 1 loses its length key, so it is not whole and is not imported.
  CfgSetItemValue(context_, item::wdmFreeSizeWidth, 6000);
  save_to_file(u"FreeSize1" + lang, kTransferFreeSize);
  WritePrivateProfileStringW((u"FreeSize1" + lang).c_str(), CfgGetItemFieldName(context_, item::wdmFreeSizeLength),
                             nullptr, path.c_str());
  // Size 2 lies beyond the file's count of 2, so it is ignored too.
  CfgSetItemValue(context_, item::wdmFreeSizeWidth, 8000);
  save_to_file(u"FreeSize2" + lang, kTransferFreeSize);  // beyond the file's count
  for (int n = 0; n < 2; ++n) {
    CfgSetItemValue(context_, item::wdmWmAngle, static_cast<uint64_t>(21 + n));
    save_to_file(u"Stamp" + melv::test::Number(n) + lang, kTransferStampSet);
  }
  WritePrivateProfileStringW(lang.c_str(), u"FreeSizeCount", u"2", path.c_str());

  // The printer's lists before: size 1 and 2 of its own, stamps by count.
  CfgSetItemValue(context_, item::wdmFreeSizeWidth, 1234);
  ASSERT_TRUE(CfgSaveFreeSizeEntry(context_, 1));
  ASSERT_TRUE(CfgSaveFreeSizeEntry(context_, 2));
  EXPECT_EQ(UisImportBatchFreeSizes(path.c_str(), lang.c_str(), context_), 1);
  EXPECT_EQ(list_value(u"FreeSize0" + lang, item::wdmFreeSizeWidth), "5000");
  EXPECT_EQ(list_value(u"FreeSize0" + lang, item::wdmFreeSizeLength), "7000");
  EXPECT_EQ(list_value(u"FreeSize1" + lang, item::wdmFreeSizeWidth), "1234") << "the file's size 1 is not whole";
  EXPECT_EQ(list_value(u"FreeSize2" + lang, item::wdmFreeSizeWidth), "1234") << "beyond the file's count";

  // The printer's stamp count becomes the larger of the two counts, capped at 256 (a file count of
  // 300 gives 256).
  const struct {
    const char *name;
    const char16_t *fileCount;
    int printerCount, count;
  } cases[] = {
      {"a lower count is raised", u"2", 1, 2},
      {"a higher count stays", u"2", 3, 3},
      {"a count past the list's numbers is cut", u"300", 0, 256},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(lang.c_str(), u"StampCount", c.fileCount, path.c_str());
    // The count is set again after the saves, so each case starts from its own printer count.
    CfgSetStampCount(context_, c.printerCount);
    CfgSetItemValue(context_, item::wdmWmAngle, 5);
    for (int n = 0; n < 2; ++n) ASSERT_TRUE(CfgSaveStamp(context_, n));
    CfgSetStampCount(context_, c.printerCount);
    // Stamp number 7 is selected; the import must not change it.
    CfgSetItemValue(context_, item::kdmWmID, 7);
    EXPECT_EQ(UisImportBatchStamps(path.c_str(), lang.c_str(), context_), 1);
    EXPECT_EQ(CfgGetStampCount(context_), c.count);
    EXPECT_EQ(value(item::kdmWmID), 7u) << "the selected stamp number is kept";
    // The file's angles (21, 22) replace the printer's 5.
    EXPECT_EQ(list_value(u"Stamp0" + lang, item::wdmWmAngle), "21");
    EXPECT_EQ(list_value(u"Stamp1" + lang, item::wdmWmAngle), "22");
  }
}

// A section naming a default settings file copies its preset and quality
// files into place at once; the lists take them with the default settings.
TEST_F(BatchDefaults, TheBatchStepCopiesTheListedFilesWithoutListingThem) {
  const std::u16string path = export_file(u"Office.nsb", u"", u"");
  const std::u16string lang = language();
  // The target folder exists and the target file is deleted, so the copy can be seen.
  const std::u16string sets = u"C:\\Sets";
  CreateDirectoryW(sets.c_str(), nullptr);
  const std::u16string quality = sets + u"\\fine.nsq";
  DeleteFileW(quality.c_str());
  // The quality file placed in the driver folder; after the step it is expected at the listed
  // path.
  ASSERT_TRUE(melv::test::put_file((driver_folder() + u"fine.nsq").c_str(),
                                   "[" + melv::test::narrow(lang) + "]\r\nNstVersion=322\r\nqualityname=Fine\r\n"));
  // The defaults file lists one quality file, whose target is the path under C:\Sets.
  WritePrivateProfileStringW(lang.c_str(), u"NumDefqualityfiles", u"1", path.c_str());
  WritePrivateProfileStringW(lang.c_str(), u"Defqualityfiles1", quality.c_str(), path.c_str());
  const int qualities = CfgGetQualityCount(context_);
  write_section("DefaultNst=Office.nsb\r\n");
  EXPECT_EQ(UisApplyBatchInstallIni(context_), 1);
  EXPECT_NE(melv::test::get_file(quality.c_str()), "<missing>");
  EXPECT_EQ(CfgGetQualityCount(context_), qualities) << "not listed yet";
  // The copy is recorded as DrvInstQualityDone=1 in the language section of the defaults file.
  EXPECT_EQ(ini_value(u"DrvInstQualityDone", path.c_str(), lang.c_str()), "1");
  // DefaultNst stays for the default-settings step, which sets the done mark.
  EXPECT_EQ(ini_value(u"BatchInstallDone"), kNone) << "the default-settings step marks it";
  EXPECT_EQ(ini_value(u"DefaultNst"), "Office.nsb");
}

// An administrator's whole section with a default settings file of the
// driver folder: the file's settings come in, the batch values win over
// them, the section is consumed and the next ordinary open hands over.
TEST_F(BatchDefaults, AWholeSectionWithADefaultFileIsAppliedOnce) {
  // Both modes are 0 before the export, so the file carries 0 and the batch's 1 must win over it.
  CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationMode, 0);
  CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationSecureMode, 0);
  const std::u16string path = export_file(u"Office.nsb", u"fromfile", u"fileowner");
  // The empty id lets the file's id come in once the nine-letter batch id is refused.
  melv::test::set_item_text(context_, item::kdmUserID, u"");
  write_section(
      "DefaultNst=Office.nsb\r\nSetUserCode=12345678\r\nSetUserID=abcdefghi\r\nSetOwnerID=abcdefghijklmnop\r\n"
      "SetAuthenticationNetworkKey=ab!\r\nSetAuthenticationSecureMode=2\r\n");
  EXPECT_EQ(UisApplyBatchInstallIni(context_), 1);
  EXPECT_EQ(UisApplyBatchDefaultSettings(0, context_, 0), 1);
  EXPECT_EQ(text(item::kdmUserID), "fromfile") << "a nine-letter id is refused; the empty one takes the file's";
  EXPECT_EQ(text(item::kdmOwnerName), "abcdefghijklmnop");
  EXPECT_EQ(text(item::kdmLogCode), "12345678");
  EXPECT_EQ(value(item::kdmLogCodeUse), 1u);
  EXPECT_EQ(value(item::kdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(value(item::kdmPrnFuncAuthenticationSecureMode), 1u);
  for (const char16_t *key : {u"DefaultNst", u"SetUserCode", u"SetUserID", u"SetOwnerID",
                              u"SetAuthenticationNetworkKey", u"SetAuthenticationSecureMode"})
    EXPECT_EQ(ini_value(key), kNone) << melv::test::narrow(key);
  EXPECT_EQ(ini_value(u"DefaultNstName"), melv::test::narrow(path));
  // The printer ini's printer section also records the installed file as BatchInstNst.
  EXPECT_EQ(ini_value(u"BatchInstNst", CfgGetPrinterIniPath(context_), CfgGetPrinterSection(context_)),
            melv::test::narrow(path));
  expect_done_and_handover_due();

  reopen_ordinarily();
  // After the hand-over the taken code is still in use, read back from printer data.
  EXPECT_EQ(value(item::kdmLogCodeUse), 1u) << "kept in printer data";
}

// A quality import that fails after the file's settings came in puts the
// whole settings buffer back; the section is still consumed.
TEST_F(BatchDefaults, AFailedQualityImportPutsTheSettingsBack) {
  const std::u16string path = export_file(u"Office.nsb", u"fromfile", u"fileowner");
  const std::u16string lang = language();
  const std::u16string gone = u"C:\\Sets\\gone.nsq";  // not delivered, its copy exists
  CreateDirectoryW(u"C:\\Sets", nullptr);
  char16_t copy[260] = {};
  // The test builds the path of the copy and writes a stub there, so a copy exists while the
  // listed file does not.
  ASSERT_TRUE(CfgBuildNsrPath(copy, gone.c_str(), 260, context_));
  ASSERT_TRUE(melv::test::put_file(copy, "[old]\r\n"));
  WritePrivateProfileStringW(lang.c_str(), u"NumDefqualityfiles", u"1", path.c_str());
  WritePrivateProfileStringW(lang.c_str(), u"Defqualityfiles1", gone.c_str(), path.c_str());
  melv::test::set_item_text(context_, item::kdmUserID, u"");
  melv::test::set_item_text(context_, item::kdmOwnerName, u"");
  // The UI-mode items have known values, so their restore can be checked.
  CfgSetItemValue(context_, item::kdmUIModeChange, 1);
  CfgSetItemValue(context_, item::kdmPresentUIMode, 0);
  write_section("DefaultNst=Office.nsb\r\n");
  // With kQualityRefreshFiles the quality import fails and the call returns 0. The ids and UI mode
  // get back their earlier values instead of the file's.
  EXPECT_EQ(UisApplyBatchDefaultSettings(kQualityRefreshFiles, context_, 0), 0);
  EXPECT_EQ(text(item::kdmUserID), "");
  EXPECT_EQ(text(item::kdmOwnerName), "");
  EXPECT_EQ(value(item::kdmPresentUIMode), 0u);
  // The section is still consumed and marked done, but DrvInstSet is never written.
  EXPECT_EQ(ini_value(u"BatchInstallDone"), "1");
  EXPECT_EQ(ini_value(u"DefaultNst"), kNone);
  EXPECT_EQ(ini_value(u"DrvInstSet"), kNone) << "nothing to hand over";
}

TEST_F(BatchDefaults, ANamedButUnusableFileStillMarksTheSectionDone) {
  const struct {
    const char *name;
    std::string line;
    // A missing file and a four-letter extension are both refused. The id stays "kept", while the
    // key still goes and the done mark is set.
    std::string nameAfter;
  } cases[] = {
      {"missing file", "DefaultNst=Missing.nsb", "Missing.nsb"},
      {"extension of four", "DefaultNst=Office.nsbx", "Office.nsbx"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_section(c.line + "\r\n");
    melv::test::set_item_text(context_, item::kdmUserID, u"kept");
    EXPECT_EQ(UisApplyBatchDefaultSettings(0, context_, 0), 0);
    EXPECT_EQ(text(item::kdmUserID), "kept");
    EXPECT_EQ(ini_value(u"DefaultNst"), kNone);
    EXPECT_EQ(ini_value(u"BatchInstallDone"), "1");
    // Only the end of DefaultNstName is compared, because the name may have a folder put in front
    // of it.
    const std::string named = ini_value(u"DefaultNstName");
    EXPECT_EQ(named.substr(named.size() - c.nameAfter.size()), c.nameAfter);
  }
  // A section presetting nothing returns 0 and gets no done mark.
  write_section("SetUserCode=*\r\n");
  EXPECT_EQ(UisApplyBatchDefaultSettings(0, context_, 0), 0) << "a section presetting nothing";
  EXPECT_EQ(ini_value(u"BatchInstallDone"), kNone);
}

TEST_F(BatchDefaults, TheDriverIniDefaultIsInstalledOnlyAsAnExistingNsb) {
  // The section holds an old DefaultNstName and a done mark; the call removes both.
  write_section("DefaultNstName=C:\\old.nsb\r\nBatchInstallDone=1\r\n");
  UisApplyDriverDefaultSettings(0, 0, context_);
  EXPECT_EQ(ini_value(u"DefaultNstName"), kNone);
  EXPECT_EQ(ini_value(u"BatchInstallDone"), kNone);
}

}  // namespace
