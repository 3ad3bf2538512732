// The shared data, data and per-user folders, the per-printer ini path with
// its terminal-server branches, and the settings folder named in printer
// data.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "folder_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace {

using Folders = melv::test::FolderFixture;

// The full UNC name of the client printer added below as "Kestro B" on "\\srv". set_printer_text
// keys that printer's data by this name, not by the short name.
constexpr const char16_t *kClientPrinter = u"\\\\srv\\Kestro B";
// A system description with terminal_server = 1 and a 5.1 version. The ini-path tests use it to
// reach the branch that puts the ini in the user's folder.
constexpr const char *kTerminalServer = "[system]\nversion = 5.1.2600\nterminal_server = 1\n";

// The folder is prefilled with "unchanged", and the returned count must equal the final string
// length. A call that returns 0 but leaves the prefill in place therefore fails the check: 0 is
// not 9.
std::u16string shared_of(HANDLE printer) {
  char16_t folder[kPathChars] = u"unchanged";
  const int n = CfgGetSharedDataDirByHandle(folder, kPathChars, printer);
  EXPECT_EQ(n, static_cast<int>(std::u16string(folder).size()));
  return folder;
}

TEST_F(Folders, TheSharedDataFolderIsTheClientValueTheRegistryValueOrTheSystemDrives) {
  // With only windows_folder given, the shared folder is "_melv" at the root of that folder's
  // drive, which is D:\_melv here.
  use_system("[system]\nwindows_folder = D:\\Windows\n");
  EXPECT_EQ(shared_of(printer_), u"D:\\_melv");
  // A client-side printer's own folder wins while it exists.
  HANDLE client = add_printer(u"Kestro B", u"\\\\srv");
  ASSERT_NE(client, nullptr);
  make_folder(u"C:\\Client");
  set_printer_text(kClientPrinter, kClientDirectoryValue, u"C:\\Client");
  EXPECT_EQ(shared_of(client), u"C:\\Client\\_melv");
  EXPECT_EQ(shared_of(printer_), u"D:\\_melv");  // a local printer's data are not asked
  // A client folder that does not exist is skipped, and the answer falls back to the system drive,
  // D:\_melv.
  set_printer_text(kClientPrinter, kClientDirectoryValue, u"C:\\Missing");
  EXPECT_EQ(shared_of(client), u"D:\\_melv");
  // The registry value is used as given, also for a client without its own.
  set_hklm_text(kDriverRegistryKey, kDirectoryValue, u"E:\\Data\\melv");
  EXPECT_EQ(shared_of(printer_), u"E:\\Data\\melv");
  EXPECT_EQ(shared_of(client), u"E:\\Data\\melv");
  // The context forms agree with the handle forms.
  SettingsContext *context = open(kModeUi, client);
  ASSERT_NE(context, nullptr);
  char16_t folder[kPathChars];
  // The trailing backslash is not doubled. "C:\Client\_melv" is 15 characters, which is the count
  // both context forms must return.
  set_printer_text(kClientPrinter, kClientDirectoryValue, u"C:\\Client\\");
  EXPECT_EQ(CfgGetSharedDataDir(folder, kPathChars, context), 15);
  EXPECT_EQ(std::u16string(folder), u"C:\\Client\\_melv");
  // The For form with a null fourth argument must give the same count as the plain context form.
  EXPECT_EQ(CfgGetSharedDataDirFor(folder, kPathChars, context, nullptr), 15);
  CfgDestroyContext(context, kReleaseDestroy);
  // A destination too small for the folder stays empty.
  char16_t small[6] = u"xxxxx";
  EXPECT_EQ(CfgGetSharedDataDirByHandle(small, 6, printer_), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(Folders, TheDataFolderIsTheSystemFolderBeforeWindows2000) {
  use_system("[system]\nversion = 4.0.1381\n");
  char16_t folder[kPathChars];
  EXPECT_GT(CfgGetDataDirByHandle(folder, kPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\system32");
  char16_t user[kPathChars];
  EXPECT_GT(CfgGetUserDataDirByHandle(user, kPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(user), u"C:\\Windows\\system32\\norve\\_melv\\ann");
  use_system("[system]\nversion = 5.0.2195\n");
  EXPECT_GT(CfgGetDataDirByHandle(folder, kPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(folder), u"C:\\_melv");
  EXPECT_GT(CfgGetUserDataDirByHandle(user, kPathChars, printer_), 0);
  EXPECT_EQ(std::u16string(user), u"C:\\Users\\ann\\_melv");
}

TEST_F(Folders, WithoutAProfileTheSharedFolderStandsInForIt) {
  // Under the default system description the profile lookup succeeds and gives C:\Users\ann, the
  // baseline before each fault.
  use_system("");
  char16_t profile[kPathChars];
  EXPECT_EQ(CfgGetUserProfileDir(profile, kPathChars, printer_), 1);
  EXPECT_EQ(std::u16string(profile), u"C:\\Users\\ann");
  // Each of the three fault points makes the profile unavailable: loading userenv.dll, finding
  // GetUserProfileDirectoryW, or the profile call itself.
  for (const char *fault : {PLAT_FAULT_MODULE_LOAD "userenv.dll", PLAT_FAULT_MODULE_PROC "userenv.dll!GetUserProfileDirectoryW",
                            PLAT_FAULT_USERENV_PROFILE_DIRECTORY}) {
    SCOPED_TRACE(fault);
    // The second argument depends on the fault string's first character. Setting the fault back to
    // 0 at the end of each pass clears it so the next fault starts alone.
    PlatTestSetFault(fault, fault[0] == 'u' ? 5 : 1);
    // Get still returns 1 but answers with the shared C:\_melv. Query with last argument 1 instead
    // returns 0 and empties the buffer, so callers can tell the fallback apart from a real
    // profile.
    EXPECT_EQ(CfgGetUserProfileDir(profile, kPathChars, printer_), 1);
    EXPECT_EQ(std::u16string(profile), u"C:\\_melv");
    EXPECT_EQ(CfgQueryUserProfileDir(profile, kPathChars, printer_, 1), 0);
    EXPECT_EQ(profile[0], 0);
    PlatTestSetFault(fault, 0);
  }
}

TEST_F(Folders, ThePrinterIniLivesInTheUsersFolderOnATerminalServerUnlessTheSetUpOpenedTheContext) {
  // Only the terminal-server system opened without kModeSkipUserFolders uses the per-user folder.
  // A 5.1 system without a terminal server uses C:\_melv, and 4.0 uses system32.
  const struct {
    const char *system;
    uint32_t mode;
    const char16_t *path;
  } cases[] = {
      {kTerminalServer, kModeUi, u"C:\\Users\\ann\\_melv\\melvsets.ini"},
      {kTerminalServer, kModeUi | kModeSkipUserFolders, u"C:\\_melv\\melvsets.ini"},
      {"[system]\nversion = 5.1.2600\nterminal_server = 0\n", kModeUi, u"C:\\_melv\\melvsets.ini"},
      {"[system]\nversion = 4.0.1381\nterminal_server = 0\n", kModeUi, u"C:\\Windows\\system32\\melvsets.ini"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.system);
    use_system(c.system);
    SettingsContext *context = open(c.mode);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(std::u16string(CfgGetPrinterIniPath(context)), c.path);
    // The For form with both extra arguments null must agree with CfgGetPrinterIniPath in every
    // case.
    EXPECT_EQ(std::u16string(CfgGetPrinterIniPathFor(context, nullptr, nullptr)), c.path);
    // The per-user folder of a context is the folder of its ini path.
    char16_t user[kPathChars];
    EXPECT_GT(CfgGetUserDataDir(user, kPathChars, context), 0);
    // Appending the file name to the per-user data folder reproduces the ini path in every row.
    // This includes the 4.0 row, where that folder is system32 itself.
    EXPECT_EQ(std::u16string(user) + u"\\melvsets.ini", c.path);
    CfgDestroyContext(context, kReleaseDestroy);
  }
}

TEST_F(Folders, AnIniNameWithADriveLetterIsUsedAsItIs) {
  use_system(kTerminalServer);
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  // Overwriting the PrinterIniName constant slot with a path that has a drive letter bypasses
  // every folder choice. It holds even on a terminal server, where the per-user folder would
  // otherwise be prefixed.
  context->constants->slot[static_cast<int>(ConstantSlot::PrinterIniName)].pointer = u"F:\\inis\\melvsets.ini";
  EXPECT_EQ(std::u16string(CfgGetPrinterIniPath(context)), u"F:\\inis\\melvsets.ini");
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(Folders, TheIniNameByModeIsBoundedByItsBuffer) {
  use_system(kTerminalServer);
  char16_t path[kPathChars];
  // Mode 1 selects the per-user ini and mode 0 the shared one; both return 1 on success.
  EXPECT_EQ(CfgGetIniFileNameByMode(path, kPathChars, 1, printer_), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\ann\\_melv\\melvsets.ini");
  EXPECT_EQ(CfgGetIniFileNameByMode(path, kPathChars, 0, printer_), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\_melv\\melvsets.ini");
  // "C:\_melv\melvsets.ini" is 21 characters and cannot fit in 12. The result is 0 and an emptied
  // buffer, not a partial path.
  char16_t small[12] = u"unchanged";
  EXPECT_EQ(CfgGetIniFileNameByMode(small, 12, 0, printer_), 0);
  EXPECT_EQ(small[0], 0);
}

// The settings folder of printer data, form by form.
TEST_F(Folders, ASettingsFolderInPrinterDataIsResolvedByItsForm) {
  use_system("");
  make_folder(u"C:\\Windows\\Shared");
  make_folder(u"C:\\Plain");
  // "C:\" plus 217 letters makes 220 characters. The folder is really created, so only its length
  // can make the lookup fail.
  const std::u16string longValue = u"C:\\" + std::u16string(217, u'a');
  make_folder(longValue.c_str());
  const struct {
    std::u16string value;
    int answer;
    const char16_t *folder;
  } cases[] = {
      {u"%systemroot%\\Shared", 1, u"C:\\Windows\\Shared\\_melv"},
      {u"%SYSTEMROOT%\\Absent", 0, nullptr},
      {u"%USERPROFILE%\\whatever\\follows", 1, u"C:\\Users\\ann\\_melv"},
      {u"C:\\Plain", 1, u"C:\\Plain\\_melv"},
      {u"C:\\Plain\\", 1, u"C:\\Plain\\_melv"},
      {u"C:\\Absent", 0, nullptr},
      {longValue, 0, nullptr},  // 220 + 47 is not under 260
      {u"", 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.value));
    set_printer_text(melv::test::kFixturePrinter, u"Folder", c.value);
    char16_t folder[kPathChars] = u"unchanged";
    EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Folder", folder, kPathChars), c.answer);
    // Every failing row leaves "unchanged" in place, so a failed resolution writes nothing at all.
    EXPECT_EQ(std::u16string(folder), c.folder ? c.folder : u"unchanged");
    // The Ex form with a null last argument must give the same answer code; its output is not
    // compared again.
    EXPECT_EQ(PerGetSettingsDirFromPrinterDataEx(printer_, u"Folder", folder, kPathChars, nullptr), c.answer);
  }
  char16_t folder[kPathChars] = u"unchanged";
  // A value name absent from the printer data answers 0 and also leaves the buffer as it was.
  EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Missing", folder, kPathChars), 0);
  EXPECT_EQ(std::u16string(folder), u"unchanged");
}

TEST_F(Folders, ASettingsFolderThatDoesNotFitIsNoAnswer) {
  use_system("");
  make_folder(u"C:\\Plain");
  set_printer_text(melv::test::kFixturePrinter, u"Folder", u"C:\\Plain");
  // "C:\Plain\_melv" is 14 characters. Ten is too small and leaves the buffer untouched, while 15
  // is exactly the length plus terminator and succeeds.
  char16_t folder[10] = u"unchanged";
  EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Folder", folder, 10), 0);
  EXPECT_EQ(std::u16string(folder), u"unchanged");
  char16_t exact[15];
  EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Folder", exact, 15), 1);
  EXPECT_EQ(std::u16string(exact), u"C:\\Plain\\_melv");
  // Memory for the value fails, or the per-user folder cannot be found.
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Folder", exact, 15), -1);
  PlatTestFailAllocation(0, FALSE);
  set_printer_text(melv::test::kFixturePrinter, u"Folder", u"%USERPROFILE%");
  // With userenv.dll unloadable, the %USERPROFILE% form cannot resolve and also gives -1.
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "userenv.dll", 1);
  EXPECT_EQ(PerGetSettingsDirFromPrinterData(printer_, u"Folder", exact, 15), -1);
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "userenv.dll", 0);
}

// A client printer whose folder is the user's profile, on a machine where
// the profile cannot be found: the profile's stand-in is the shared folder,
// which must not ask the printer data again.
TEST_F(Folders, AProfileFormClientFolderWithoutAProfileEndsWithTheMachinesFolder) {
  use_system("");
  HANDLE client = add_printer(u"Kestro B", u"\\\\srv");
  ASSERT_NE(client, nullptr);
  set_printer_text(kClientPrinter, kClientDirectoryValue, u"%USERPROFILE%");
  // While the profile is found, the client's profile-form folder resolves to the profile plus
  // "_melv".
  EXPECT_EQ(shared_of(client), u"C:\\Users\\ann\\_melv");
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "userenv.dll", 1);
  // Without a profile the client gets the machine's C:\_melv. The call returning at all shows the
  // fallback did not loop back into the client's printer data.
  EXPECT_EQ(shared_of(client), u"C:\\_melv");
  char16_t user[kPathChars];
  EXPECT_GT(CfgGetUserDataDirByHandle(user, kPathChars, client), 0);
  // The per-user folder appends another "_melv" to that fallback shared folder, giving
  // C:\_melv\_melv.
  EXPECT_EQ(std::u16string(user), u"C:\\_melv\\_melv");
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "userenv.dll", 0);
}

TEST_F(Folders, SettingsFilesLiveInTheFolderOfThePerPrinterIni) {
  use_system(kTerminalServer);
  // On a terminal server a plain open uses the user's folder, while kModeUi | kModeSkipUserFolders
  // uses the shared one.
  SettingsContext *user = open();
  SettingsContext *setUp = open(kModeUi | kModeSkipUserFolders);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(setUp, nullptr);
  char16_t path[kPathChars] = u"unchanged";
  // The source's directory is discarded and .nst becomes .nsr. The file is placed in the folder of
  // that context's per-printer ini.
  EXPECT_EQ(CfgBuildNsrPath(path, u"D:\\elsewhere\\Office.nst", kPathChars, user), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\ann\\_melv\\Office.nsr");
  EXPECT_EQ(CfgMakeNsrPath(path, u"Office.nst", kPathChars, setUp), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\_melv\\Office.nsr");
  // .nsq and .nsd files go to the shared C:\_melv even for the per-user context.
  EXPECT_EQ(CfgBuildNsqPath(path, u"D:\\q\\Quality.nst", kPathChars, user), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\_melv\\Quality.nsq");
  EXPECT_EQ(CfgMakeDataDirFilePath(path, u"Quality.nst", kPathChars, user, kDataFileNsd), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\_melv\\Quality.nsd");
  // Null arguments, another flag, and a destination too small.
  EXPECT_EQ(CfgBuildNsqPath(path, nullptr, kPathChars, user), 0);
  EXPECT_EQ(CfgMakeDataDirFilePath(path, u"Quality.nst", kPathChars, user, 1), 0);
  EXPECT_EQ(path[0], 0);
  char16_t exact[20];
  // "C:\_melv\Office.nsr" is 19 characters, so 20 fits exactly. At 19 the call fails and clears
  // the buffer, and a null context fails too.
  EXPECT_EQ(CfgBuildNsrPath(exact, u"Office.nst", 20, setUp), 1);  // 19 characters
  EXPECT_EQ(CfgBuildNsrPath(exact, u"Office.nst", 19, setUp), 0);
  EXPECT_EQ(exact[0], 0);
  EXPECT_EQ(CfgBuildNsrPath(exact, u"Office.nst", 20, nullptr), 0);
  CfgDestroyContext(user, kReleaseDestroy);
  CfgDestroyContext(setUp, kReleaseDestroy);
}

}  // namespace
