// System services: printer queries and facts, the named mutex across
// processes, the cache's critical sections, the administrator test and the
// terminal-server test through the stand-in module.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "child_process.hpp"
#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/context.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::CompanionMode;
using melv::test::StandIn;

class SystemServices : public melv::test::PrinterFixture {
 protected:
  // Runs the child's "try" against the mutex and returns its output: "258" is the Win32
  // WAIT_TIMEOUT value (another process holds it), "0" is WAIT_OBJECT_0 (it was free).
  static std::string child_try() { return melv::test::run_program(MELV_TSE_CHILD, {"try"}).out; }
};

TEST_F(SystemServices, PrinterQueriesFollowTheTwoCallProtocol) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), melv::test::kFixturePrinter);
  CfgFree(info);
  auto *driver = static_cast<DRIVER_INFO_3W *>(CfgGetPrinterDriverInfo(printer_, 3));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(std::u16string(driver->pName), u"Kestro Test Driver");
  CfgFree(driver);
  // A first call that succeeds with a size of 0, and a failing query.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0, 1);
  // A first call that reports success with a size of 0 yields null, not an empty record.
  EXPECT_EQ(CfgGetPrinterInfo(printer_, 2), nullptr);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_SIZE0, 0);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CfgGetPrinterDriverInfo(printer_, 3), nullptr);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, 0);
  // The name copy is released with CfgFree like the two records above.
  char16_t *name = CfgGetPrinterNameCopy(printer_);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), melv::test::kFixturePrinter);
  CfgFree(name);
}

// Most records fit the first block and take one call; a larger one is
// asked for again with the size the spooler named.
TEST_F(SystemServices, ARecordLargerThanTheFirstBlockIsReadWhole) {
  // A device mode with 6000 private bytes makes the record larger.
  ASSERT_TRUE(melv::test::add_test_printer({u"Kestro Long", u"", u"", 0, melv::test::test_devmode(6000, 7)}));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Kestro Long", &printer, nullptr));
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Kestro Long");
  ASSERT_NE(info->pDevMode, nullptr);
  // 6000 private bytes read back shows the second, larger call returned the whole device mode.
  EXPECT_EQ(info->pDevMode->dmDriverExtra, 6000);
  CfgFree(info);
  // The second call fails: no record.
  PlatTestFailCall("GetPrinterW", 2, nullptr, ERROR_INVALID_HANDLE);
  EXPECT_EQ(CfgGetPrinterInfo(printer, 2), nullptr);
  ClosePrinter(printer);
}

TEST_F(SystemServices, PrinterFactsAreFetchedOnceAndKept) {
  HANDLE remote = add_printer(u"Kestro B", u"\\\\srv");
  ASSERT_NE(remote, nullptr);
  // The printer added with a server part counts as a connection; the fixture's local printer and a
  // null info do not.
  EXPECT_EQ(CfgIsRemoteConnection(remote), 1);
  EXPECT_EQ(CfgIsRemoteConnection(printer_), 0);
  EXPECT_EQ(CfgInfoIsRemoteConnection(nullptr), 0);
  SettingsContext *context = CfgCreateContextWithInfo(printer_, printer_, nullptr, 4, kModeCommandString, 0, nullptr);
  ASSERT_NE(context, nullptr);
  ContextState &state = context->work->context;
  // Zeroing both cached facts makes the next calls query the spooler again.
  state.attributesKnown = 0;
  state.clientSide = 0;
  EXPECT_EQ(CfgIsBidiEnabledPrinter(context), 0);
  EXPECT_EQ(state.attributesKnown, 1u);
  // The first call found no bidi attribute and returned 0; planting the flag and getting 1 shows
  // the second call read the cache instead of asking again.
  state.printerAttributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;  // kept: not asked again
  EXPECT_EQ(CfgIsBidiEnabledPrinter(context), 1);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CfgIsClientSidePrinter(context), 0);  // a failed query caches "none"
  // The failed query, starting from the 0 set above, stored 2, and the call returned 0.
  EXPECT_EQ(state.clientSide, 2u);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
  CfgDestroyContext(context, kReleaseDestroy);
  context = CfgCreateContextWithInfo(remote, remote, nullptr, 4, kModeCommandString, 0, nullptr);
  ASSERT_NE(context, nullptr);
  // A context on the remote connection answers 1 for the client-side test.
  EXPECT_EQ(CfgIsClientSidePrinter(context), 1);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(SystemServices, AConnectionsNameIsRebuiltFromItsDirectoryDataOnVistaAndLater) {
  HANDLE remote = add_printer(u"Kestro B", u"\\\\srv");
  ASSERT_NE(remote, nullptr);
  {
    // The administered handle is scoped so it is closed before the name is rebuilt.
    const melv::test::AdministeredPrinter admin(u"\\\\srv\\Kestro B");
    ASSERT_NE(admin.handle(), nullptr);
    const std::u16string shortName = u"short";
    // The value is 12 bytes: "short" is 5 UTF-16 characters plus the terminator, 6 times 2 bytes.
    ASSERT_EQ(SetPrinterDataExW(admin.handle(), u"DsSpooler", u"shortServerName", 1,
                                reinterpret_cast<const BYTE *>(shortName.c_str()), 12),
              0u);
  }
  char16_t name[kPrinterNameChars] = u"\\\\srv\\Kestro B";
  // The server part "srv" is replaced with the stored short server name; the printer part is kept.
  CfgRebuildServerPrinterName(remote, name, kPrinterNameChars);
  EXPECT_EQ(std::u16string(name), u"\\\\short\\Kestro B");
  // Too small a buffer, a local name, and an older system leave it alone.
  char16_t small[12] = u"\\\\srv\\K B";
  CfgRebuildServerPrinterName(remote, small, 12);
  EXPECT_EQ(std::u16string(small), u"\\\\srv\\K B");
  char16_t local[kPrinterNameChars] = u"Kestro A";
  CfgRebuildServerPrinterName(printer_, local, kPrinterNameChars);
  EXPECT_EQ(std::u16string(local), u"Kestro A");
  // Version 5.1 is below the 6.x versions that the version test below treats as Vista or later, so
  // the rebuild is skipped.
  use_platform_ini("[system]\nversion = 5.1.2600\n");
  char16_t old[kPrinterNameChars] = u"\\\\srv\\Kestro B";
  CfgRebuildServerPrinterName(remote, old, kPrinterNameChars);
  EXPECT_EQ(std::u16string(old), u"\\\\srv\\Kestro B");
}

TEST_F(SystemServices, TheMutexWaitsForAHolderInAnotherProcessUnlessTheOpenerHoldsIt) {
  melv::test::Child holder(MELV_TSE_CHILD, {"hold", "400"});
  // The parent goes on only once the child has reported that it holds the mutex.
  ASSERT_TRUE(holder.wait_for(5));
  ASSERT_EQ(holder.out(), "held\n");
  // Opened by a caller that holds the mutex: no wait, and nothing taken.
  SettingsContext *context =
      CfgCreateContextWithInfo(printer_, printer_, nullptr, kOpenHoldsTseMutex | 4, kModeNumeric, 0, nullptr);
  ASSERT_NE(context, nullptr);
  CfgLockTseMutex(context);
  HANDLE own = CreateMutexW(nullptr, FALSE, kTseMutexName);
  ASSERT_NE(own, nullptr);
  // A zero-time wait on the parent's own handle times out, proving the child still owns the mutex
  // after the context's lock call.
  EXPECT_EQ(WaitForSingleObject(own, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still the child's
  CfgUnlockTseMutex(context);
  CfgDestroyContext(context, kReleaseDestroy);
  // Without the flag the lock waits for the holder's release.
  const auto start = std::chrono::steady_clock::now();
  // With a null context the lock is real and blocks until the child releases after its hold of
  // 400; at least 200 ms must have passed.
  CfgLockTseMutex(nullptr);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  // After the wait the mutex belongs to this process, so the child's try times out.
  EXPECT_EQ(child_try(), "258\n");  // now ours
  CfgUnlockTseMutex(nullptr);
  EXPECT_EQ(holder.finish(), 0);
  // "releasing" shows the holder ran on to its release while the parent was blocked.
  EXPECT_EQ(holder.out(), "held\nreleasing\n");
  CloseHandle(own);
}

// No other user of the host can hold the mutex against the owner: its lock
// folder and file are the root owner's alone, and a folder another user
// planted is refused rather than waited on. Without a second user (the
// test does not run as root) only the modes are checked.
TEST_F(SystemServices, NoOtherUserCanHoldTheMutexAgainstTheOwner) {
  // One lock and unlock is enough to create the lock folder and the mutex's file.
  CfgLockTseMutex(nullptr);
  CfgUnlockTseMutex(nullptr);
  const std::filesystem::path locks = melv::test::root() / "locks";
  const std::filesystem::path file = locks / "mutexes" / "MelvMutexTse";
  ASSERT_TRUE(std::filesystem::exists(file));
  struct stat st {};
  ASSERT_EQ(::lstat(locks.c_str(), &st), 0);
  // The & 077 mask must be zero: neither group nor other users get any permission bit, on the top
  // folder and on every entry below it.
  EXPECT_EQ(st.st_mode & 077, 0u);
  for (const auto &entry : std::filesystem::recursive_directory_iterator(locks)) {
    ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
  }
  // Switching to another user needs root, so without it only the modes above are checked.
  if (::geteuid() != 0) GTEST_SKIP() << "no second user to switch to: the modes were checked";
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit code 2 marks a failed switch of user, kept apart from 1, which means the other user was
    // not refused.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    // Both open modes must fail with EACCES, checked in order through short-circuiting, and
    // creating a folder beside the owner's must fail too.
    const bool refused = ::open(file.c_str(), O_RDONLY | O_NONBLOCK) < 0 && errno == EACCES &&
                         ::open(file.c_str(), O_RDWR | O_NONBLOCK) < 0 && errno == EACCES &&
                         ::mkdir((locks / "mine").c_str(), 0777) != 0;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Another user's folder in the place of the owner's, its lock file held.
  CfgLibraryDetach();
  // The owner's folder is moved aside and a fresh one owned by kNobody takes its path.
  std::filesystem::rename(locks / "mutexes", locks / "owners");
  std::filesystem::create_directory(locks / "mutexes");
  ASSERT_EQ(::chown((locks / "mutexes").c_str(), kNobody, kNobody), 0);
  const int planted = ::open(file.c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(planted, 0);
  ASSERT_EQ(::fchown(planted, kNobody, kNobody), 0);
  // A one-byte write lock on an open file description holds the planted file the way another
  // process's mutex holder would.
  struct flock hold {};
  hold.l_type = F_WRLCK;
  hold.l_whence = SEEK_SET;
  hold.l_len = 1;
  ASSERT_EQ(::fcntl(planted, F_OFD_SETLK, &hold), 0);
  CfgLibraryAttach();
  SetLastError(0);
  // Opening the mutex over the planted file must fail with access denied rather than succeed.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, kTseMutexName), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Locking, unlocking and opening a context run on another thread, so a lock that waits on the
  // planted file shows up as the 60-second timeout instead of hanging the test.
  auto opened = std::async(std::launch::async, [this] {
    CfgLockTseMutex(nullptr);
    CfgUnlockTseMutex(nullptr);
    return CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  });
  const bool ended = opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  ::close(planted);  // lets a waiting open go on, so a failure ends
  EXPECT_TRUE(ended) << "the owner waited on another user's lock";
  // get() is called only after the planted lock is closed, so a thread still waiting can end.
  SettingsContext *context = opened.get();
  EXPECT_NE(context, nullptr);
  if (context) CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(SystemServices, ALockTakenTwiceNeedsTwoUnlocks) {
  CfgLockTseMutex(nullptr);
  CfgLockTseMutex(nullptr);
  // One unlock after two locks still leaves the mutex held: the child times out until the second
  // unlock, and then it finds the mutex free.
  CfgUnlockTseMutex(nullptr);
  EXPECT_EQ(child_try(), "258\n");
  CfgUnlockTseMutex(nullptr);
  EXPECT_EQ(child_try(), "0\n");
}

TEST_F(SystemServices, CriticalSectionsBeyondTheTwoAndFailedCreationsAreHarmless) {
  // Lock indices 3 and 0 are entered and left without harm.
  CfgEnterLock(3);
  CfgLeaveLock(3);
  CfgEnterLock(0);
  CfgLeaveLock(0);
  // Deleting the locks makes the next enter create the section again, this time under the creation
  // fault.
  CfgDeleteLocks();
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 1);
  CfgEnterLock(1);  // unguarded, and tried again next time
  CfgLeaveLock(1);
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 0);
  // Once the fault is cleared the section is created, and the same thread may enter it twice.
  CfgEnterLock(1);
  CfgEnterLock(1);  // recursive for its thread
  CfgLeaveLock(1);
  CfgLeaveLock(1);
  // The cache still works after a failed creation.
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 1);
  CfgDeleteLocks();
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  CfgReleaseContext(context);
  // With creation failing, a released context is still found in the cache, and the same pointer
  // comes back on reopen.
  EXPECT_EQ(CfgOpenContext(printer_, printer_, nullptr, kModeCommandString), context);
  CfgDestroyContext(context, kReleaseDestroy);
  PlatTestSetFault(PLAT_FAULT_SYNC_CRITICAL_SECTION, 0);
}

TEST_F(SystemServices, TheAdministratorTestAsksTheTokenUnlessTheOpenerSkippedIt) {
  // The test process is not an administrator under the default platform setup.
  EXPECT_EQ(CfgCheckAdministrator(), 0);
  EXPECT_EQ(CfgIsAdministrator(nullptr), 0);
  SettingsContext *skip =
      CfgCreateContextWithInfo(printer_, printer_, nullptr, kOpenSkipAdminCheck | 4, kModeUi, 0, nullptr);
  SettingsContext *check = CfgCreateContextWithInfo(printer_, printer_, nullptr, 4, kModeUi, 0, nullptr);
  // The skip flag makes the context report an administrator without asking the token.
  EXPECT_EQ(CfgIsAdministrator(skip), 1);
  EXPECT_EQ(CfgIsAdministrator(check), 0);
  use_platform_ini("[identity]\nadministrator = 1\n");
  // The answer for the checking context follows the platform ini at once, so the result is asked
  // again rather than kept.
  EXPECT_EQ(CfgIsAdministrator(check), 1);
  // Without a thread token the process token is asked.
  PlatTestSetFault(PLAT_FAULT_TOKEN_IMPERSONATE, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CfgCheckAdministrator(), 0);  // a primary token fails the access check
  PlatTestSetFault(PLAT_FAULT_TOKEN_IMPERSONATE, 0);
  CfgDestroyContext(skip, kReleaseDestroy);
  CfgDestroyContext(check, kReleaseDestroy);
}

TEST_F(SystemServices, VersionTestsFollowTheSystemsVersion) {
  const struct {
    const char *ini;
    // Each case lists the expected answers of the three tests: version 5.2 counts as Server 2003
    // or later only with product_type 3, 6.x counts with any product type, and the Win9x tests are
    // 0 in every case.
    int windows2000, vista, server2003;
  } cases[] = {
      {"[system]\nversion = 4.0.1381\n", 0, 0, 0},
      {"[system]\nversion = 5.0.2195\nproduct_type = 3\n", 1, 0, 0},
      {"[system]\nversion = 5.2.3790\nproduct_type = 1\n", 1, 0, 0},
      {"[system]\nversion = 5.2.3790\nproduct_type = 3\n", 1, 0, 1},
      {"[system]\nversion = 6.1.7601\nproduct_type = 1\n", 1, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    use_platform_ini(c.ini);
    EXPECT_EQ(CfgIsWindows2000OrLater(), c.windows2000);
    EXPECT_EQ(CfgIsVistaOrLater(), c.vista);
    EXPECT_EQ(CfgIsServer2003OrLater(), c.server2003);
    EXPECT_EQ(CfgIsWin9x(), 0);
    EXPECT_EQ(CfgIsWin98OrLaterWin9x(), 0);
  }
}

// The uncached test on a server system runs the driver folder's module.
TEST_F(SystemServices, TheTerminalServerTestAsksTheDriverFoldersModule) {
  use_platform_ini("[system]\nversion = 5.2.3790\nproduct_type = 3\nterminal_server = 1\n");
  // The module is looked for in the printer's driver folder under kTseLibraryName.
  const std::u16string module = driver_folder() + kTseLibraryName;
  const struct {
    StandIn which;
    CompanionMode mode;
    int answer;
  } cases[] = {
      {StandIn::NrvTsehl, CompanionMode::Working, 1},
      {StandIn::NrvTsehl, CompanionMode::Failing, 0},
      {StandIn::NrvTsehl, CompanionMode::Missing, 0},
      {StandIn::NVPNInf, CompanionMode::Working, 0},  // a library without the entry
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    melv::test::install_companion(module, c.which, c.mode);
    EXPECT_EQ(CfgIsTerminalServer(printer_), c.answer);
    // Clears the failing mode so the next case starts without the fault.
    PlatTestSetFault(PLAT_FAULT_COMPANION_FAILING "nrvtsehl.dll", 0);
  }
  // No printer, or a workstation: the system's terminal suite answers.
  EXPECT_EQ(CfgIsTerminalServer(nullptr), 1);
  use_platform_ini("[system]\nversion = 5.1.2600\nproduct_type = 1\nterminal_server = 0\n");
  melv::test::install_companion(module, StandIn::NrvTsehl, CompanionMode::Working);
  // On a workstation with terminal_server = 0 the answer is 0, even with a working module
  // installed.
  EXPECT_EQ(CfgIsTerminalServer(printer_), 0);
}

TEST_F(SystemServices, TheCachedTerminalServerAnswerIsKeptForTheProcess) {
  use_platform_ini("[system]\nversion = 6.1.7601\nproduct_type = 3\n");
  const std::u16string module = driver_folder() + kTseLibraryName;
  melv::test::install_companion(module, StandIn::NrvTsehl, CompanionMode::Missing);
  EXPECT_EQ(CfgIsTerminalServerCached(printer_), 0);
  melv::test::install_companion(module, StandIn::NrvTsehl, CompanionMode::Working);
  // The cached call keeps its first answer of 0 after a working module appears, while the uncached
  // call already sees 1.
  EXPECT_EQ(CfgIsTerminalServerCached(printer_), 0);
  EXPECT_EQ(CfgIsTerminalServer(printer_), 1);
  CfgResetCachedSystemAnswers();
  // Only after the reset does the cached call ask again and get 1.
  EXPECT_EQ(CfgIsTerminalServerCached(printer_), 1);
}

TEST_F(SystemServices, TheDriverFolderComesFromTheDriverPath) {
  char16_t folder[kPathChars];
  CfgGetDriverDirectoryInto(printer_, folder);
  EXPECT_EQ(std::u16string(folder), driver_folder());
  DRIVER_INFO_3W given{};
  given.pDriverPath = const_cast<LPWSTR>(u"D:\\drivers\\melvgr.dll");
  char16_t path[kPathChars] = u"unchanged";
  CfgBuildDriverDirPathFrom(path, kPathChars, u"nrvtsehl.dll", printer_, &given);
  // The file name of pDriverPath is replaced by the given module name, and the folder is kept.
  EXPECT_EQ(std::u16string(path), u"D:\\drivers\\nrvtsehl.dll");
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, ERROR_ACCESS_DENIED);
  CfgGetDriverDirectoryInto(printer_, folder);
  // When the driver query fails, the folder falls back to this fixed spool driver path.
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\system32\\spool\\drivers\\w32x86\\2\\");
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, 0);
}

TEST(LanguageCodes, TheTwoLettersBeforeTheExtensionNameTheLanguage) {
  const struct {
    const char16_t *name;
    const char16_t *code;
  } cases[] = {
      {u"C:\\drv\\melvuiGM.hlp", u"gm"}, {u"melvuijp.chm", u"jp"}, {u"melvuiZZ.hlp", u"us"},
      {u"x.hlp", u"us"},                 {u"C:\\a.b\\melvui", u"us"}, {nullptr, u"us"},
  };
  for (const auto &c : cases) {
    // The two letters before the extension are lowercased ("GM" gives "gm"); an unknown code, a
    // name too short, no extension in the file name, or null all give "us".
    EXPECT_EQ(std::u16string(CfgLanguageCodeFromFileName(c.name, nullptr)), c.code);
  }
  // The canonical form of a code is lowercase.
  EXPECT_EQ(std::u16string(CfgCanonicalLanguageCode(u"US")), u"us");
}

}  // namespace
