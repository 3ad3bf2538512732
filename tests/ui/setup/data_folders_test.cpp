// The UI's data folders on real files: the shared folder's owner, access
// list and hidden attribute, the rights that let a standard user write in
// it, tree and pattern deletes, the copy that never loses its target and
// the ini write that keeps the file's time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_helpers.hpp"
#include "file_rights.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/security.h"
#include "plat/testing.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/install/data_folders.hpp"

namespace {
namespace data_folders_test {

using melv::test::get_file;
using melv::test::ini_value;
using melv::test::put_file;
using melv::test::kAdministrators;
using melv::test::make_administrators_only;
using melv::test::rights_of;
using melv::test::Rights;

constexpr const char16_t *kShared = u"C:\\_melv";
// True only when rights_of reports the Administrators owner and exactly one access entry, for
// everyone, with these flags and this mask. A path with a second entry or another owner fails, so
// this checks the whole descriptor and not just one grant.
bool has_both_descriptors(const char16_t *path) {
  const Rights r = rights_of(path);
  return r.owned_by_administrators && r.entries == 1 && r.everyone && r.flags == 3 && r.mask == 0x1F01FF;
}

// Not owned by Administrators and an entry count of -1 is the pair these tests treat as "rights
// never set by the code under test".
bool untouched(const char16_t *path) {
  const Rights r = rights_of(path);
  return !r.owned_by_administrators && r.entries == -1;
}

// Creates or truncates the file for writing under the current identity and returns the Win32
// error, or ERROR_SUCCESS after closing the handle. On success the file is left behind, since
// CREATE_ALWAYS made it.
DWORD write_error(const char16_t *path) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

// Every stamp shares the same month, day and clock time, and only the year varies. So
// time_of(2019) is always older than time_of(2021), and two calls with one year give identical
// FILETIMEs.
FILETIME time_of(WORD year) {
  SYSTEMTIME st{year, 3, 0, 14, 9, 26, 53, 0};
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

// Reads only the last-write time; the creation and access slots are passed as null.
FILETIME write_time(const char16_t *path) {
  FILETIME t{};
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  return t;
}

// Opens with FILE_WRITE_ATTRIBUTES alone and sets only the last-write time. The ASSERT_NE returns
// from this helper only, so the calling test goes on after a failed open.
void set_write_time(const char16_t *path, const FILETIME &t) {
  HANDLE h = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// Compares both 32-bit halves, so the match is exact to the 100-nanosecond tick.
bool same_time(const FILETIME &a, const FILETIME &b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The identity helpers rewrite the platform ini. Tests do their setup as administrator, then
// switch to the standard user to check what that user may do.
class DataFolders : public melv::test::PrinterFixture {
 protected:
  void as_administrator() { use_platform_ini("[identity]\nuser_name = alice\nadministrator = 1\n"); }
  void as_standard_user() { use_platform_ini("[identity]\nuser_name = alice\nadministrator = 0\n"); }
  // Clears every fault the tests may inject: the move-file failure, known-folder, module load and
  // procedure lookup. This runs before the base teardown, so an assert that stops a test early
  // leaves no fault for the next test.
  void TearDown() override {
    PlatTestFailCall(PLAT_CALL_MOVE_FILE, 0, nullptr, 0);
    PlatTestSetFault(PLAT_FAULT_SHELL_KNOWN_FOLDER, 0);
    PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "shell32.dll", 0);
    PlatTestSetFault(PLAT_FAULT_MODULE_PROC "ole32.dll!CoTaskMemFree", 0);
    PrinterFixture::TearDown();
  }
};

TEST_F(DataFolders, TheSharedFolderIsHiddenWithBothDescriptorsOnItselfOnly) {
  as_administrator();
  ASSERT_TRUE(CreateDirectoryW(kShared, nullptr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\before.ini", "x"));
  // The folder is made before the call, so the answer of 1 shows that an existing folder is
  // accepted rather than treated as an error.
  EXPECT_EQ(UisCreateSharedDataFolder(printer_), 1) << "an existing folder counts as created";
  EXPECT_EQ(GetFileAttributesW(kShared), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(has_both_descriptors(kShared));
  EXPECT_TRUE(untouched(u"C:\\_melv\\before.ini")) << "the files inside keep theirs";

  // UisDeleteFolderTree empties the folder but keeps it, so RemoveDirectoryW is needed before the
  // context-based call can create it anew.
  ASSERT_EQ(UisDeleteFolderTree(kShared), 1);
  ASSERT_TRUE(RemoveDirectoryW(kShared));
  SettingsContext *context = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(UisCreateSharedDataFolderOf(context), 1) << "made anew";
  EXPECT_TRUE(has_both_descriptors(kShared));
  UiReleaseContextAs(context, kReleaseDestroy);
}

TEST_F(DataFolders, PreparingReachesTheFilesDirectlyInsideNotASubfolders) {
  as_administrator();
  ASSERT_TRUE(CreateDirectoryW(kShared, nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\sub", nullptr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\a.ini", "a"));
  ASSERT_TRUE(put_file(u"C:\\_melv\\sub\\b.ini", "b"));
  SettingsContext *context = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  // Preparing applies the descriptors to the folder and to the files directly in it, but not to a
  // subfolder or anything below one.
  EXPECT_EQ(UisPrepareDataFolder(context), 1);
  UiReleaseContextAs(context, kReleaseDestroy);
  EXPECT_TRUE(has_both_descriptors(kShared));
  EXPECT_TRUE(has_both_descriptors(u"C:\\_melv\\a.ini"));
  EXPECT_TRUE(untouched(u"C:\\_melv\\sub"));
  EXPECT_TRUE(untouched(u"C:\\_melv\\sub\\b.ini"));

  // Folder only: the folder, none of its files.
  ASSERT_TRUE(put_file(u"C:\\_melv\\c.ini", "c"));
  // With a second argument of 1 only the named folder changes, so c.ini, made after the prepare
  // step, keeps its default rights. A null path answers 0.
  EXPECT_EQ(UisSetEveryoneFullAccess(kShared, 1), 1);
  EXPECT_EQ(UisSetAdministratorsOwner(kShared, 1), 1);
  EXPECT_TRUE(untouched(u"C:\\_melv\\c.ini"));
  EXPECT_EQ(UisSetEveryoneFullAccess(nullptr, 0), 0);
}

TEST_F(DataFolders, AStandardUserWritesInThePreparedFolderButNotInTheWindowsFolder) {
  as_administrator();
  // The root and the Windows folder are made admin-only first, so the standard user's denial below
  // comes from these rights and not from some other setting.
  make_administrators_only(u"C:\\");
  make_administrators_only(u"C:\\Windows");
  ASSERT_EQ(UisCreateSharedDataFolder(printer_), 1);
  ASSERT_TRUE(put_file(u"C:\\_melv\\placed.ini", "[s]\nk=1\n"));
  // The rights are set while still administrator; every check after the switch runs as the
  // standard user.
  ASSERT_EQ(UisSetDataFolderRights(printer_), 1);

  as_standard_user();
  EXPECT_EQ(write_error(u"C:\\Windows\\user.ini"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The profile write fails the same way, and it leaves ERROR_ACCESS_DENIED as the last error.
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\Windows\\user.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(write_error(u"C:\\_melv\\user.ini"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\_melv\\placed.ini"));
  EXPECT_EQ(ini_value(u"s", u"k", u"C:\\_melv\\placed.ini"), u"2");
  // The standard user can make a subfolder inside the prepared folder, but not one in the
  // admin-only root.
  EXPECT_EQ(UisCreateFolder(u"C:\\_melv\\mine"), 1);
  EXPECT_EQ(UisCreateFolder(u"C:\\mine"), 0);
}

TEST_F(DataFolders, TheIniWriteKeepsTheFileTime) {
  as_administrator();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\locked", nullptr));
  ASSERT_TRUE(put_file(u"C:\\locked\\set.ini", "[s]\nk=old\n"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\open", nullptr));
  ASSERT_TRUE(put_file(u"C:\\open\\set.ini", "[s]\nk=old\n"));
  // Both files get the 2020 stamp before the lock. After make_administrators_only and the switch
  // to the standard user, the locked file could no longer be restamped.
  const FILETIME old = time_of(2020);
  set_write_time(u"C:\\open\\set.ini", old);
  set_write_time(u"C:\\locked\\set.ini", old);
  make_administrators_only(u"C:\\locked");
  as_standard_user();

  struct Case {
    const char *name;
    const char16_t *file;
    int mode;
    int answer;
    const char16_t *value_after;
    bool time_kept;
  };
  // Modes 0 and 1 write and keep the old time on a writable file. Both answer 0 on a file that
  // cannot be opened, leaving value and time. Mode 2 is refused. A new file gets the value.
  const Case cases[] = {
      {"mode 1, writable", u"C:\\open\\set.ini", 1, 1, u"new", true},
      {"mode 0, writable", u"C:\\open\\set.ini", 0, 1, u"new", true},
      {"mode 1, may not open", u"C:\\locked\\set.ini", 1, 0, u"old", true},
      {"mode 0, may not open", u"C:\\locked\\set.ini", 0, 0, u"old", true},
      {"mode 1, a new file", u"C:\\open\\fresh.ini", 1, 1, u"new", false},
      {"another mode", u"C:\\open\\set.ini", 2, 0, u"old", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case left "new" in the open file, so each case on it first restores "old". That
    // write itself moves the time, so the stamp is set again after it. The locked file is never
    // written, so it needs no reset.
    if (std::u16string(c.file) == u"C:\\open\\set.ini") {
      ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"old", c.file));
      set_write_time(c.file, old);
    }
    EXPECT_EQ(UisWriteIniKeepingFileTime(u"s", u"k", u"new", c.file, c.mode), c.answer);
    EXPECT_EQ(ini_value(u"s", u"k", c.file), c.value_after);
    // A newly created file has no earlier time to keep, so its time is not checked.
    if (c.time_kept) {
      EXPECT_TRUE(same_time(write_time(c.file), old));
    }
  }
}

TEST_F(DataFolders, TheCopyIfNeeded) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\c", nullptr));
  const FILETIME older = time_of(2019), newer = time_of(2021);
  struct Case {
    const char *name;
    const char16_t *target;
    const char16_t *source;
    int kind;
    bool target_there;
    bool same_times;
    int answer;
    const char *target_after;
  };
  // Relative paths are refused. The same file spelled in other letters answers 1 and copies
  // nothing. Kind 1 copies only when the target is missing. Kind 0 also copies over a target with
  // another time; with equal times it keeps "old" even though the contents differ.
  const Case cases[] = {
      {"relative target", u"c\\t.ini", u"C:\\c\\s.ini", 0, false, false, 0, "<missing>"},
      {"relative source", u"C:\\c\\t.ini", u"s.ini", 0, false, false, 0, "<missing>"},
      {"the same file in other letters", u"C:\\C\\S.INI", u"C:\\c\\s.ini", 0, false, false, 1, "<missing>"},
      {"kind 1, missing source", u"C:\\c\\t.ini", u"C:\\c\\none.ini", 1, true, false, 0, "old"},
      {"kind 1, target there", u"C:\\c\\t.ini", u"C:\\c\\s.ini", 1, true, false, 1, "old"},
      {"kind 1, target missing", u"C:\\c\\t.ini", u"C:\\c\\s.ini", 1, false, false, 1, "new"},
      {"kind 0, missing source", u"C:\\c\\t.ini", u"C:\\c\\none.ini", 0, true, false, 0, "old"},
      {"kind 0, equal files", u"C:\\c\\t.ini", u"C:\\c\\s.ini", 0, true, true, 0, "old"},
      {"kind 0, different files", u"C:\\c\\t.ini", u"C:\\c\\s.ini", 0, true, false, 1, "new"},
      {"kind 0, target missing", u"C:\\c\\t.ini", u"C:\\c\\s.ini", 0, false, false, 1, "new"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites the source with its newer stamp and deletes the target, so no case
    // depends on an earlier one. A failed delete of an absent target is ignored.
    ASSERT_TRUE(put_file(u"C:\\c\\s.ini", "new"));
    set_write_time(u"C:\\c\\s.ini", newer);
    DeleteFileW(u"C:\\c\\t.ini");
    if (c.target_there) {
      ASSERT_TRUE(put_file(u"C:\\c\\t.ini", "old"));
      // same_times gives the target the source's own stamp; otherwise it gets the older one.
      set_write_time(u"C:\\c\\t.ini", c.same_times ? newer : older);
    }
    EXPECT_EQ(UisCopyFileIfNeeded(c.target, c.source, c.kind), c.answer);
    EXPECT_EQ(get_file(u"C:\\c\\t.ini"), c.target_after);
    EXPECT_EQ(get_file(u"C:\\c\\s.ini"), "new");
  }
}

// The copy is made beside the target and moved over it: when that step
// fails, the old target is whole and nothing is left beside it.
TEST_F(DataFolders, AFailedCopyLeavesTheOldTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\c", nullptr));
  ASSERT_TRUE(put_file(u"C:\\c\\s.ini", "new"));
  ASSERT_TRUE(put_file(u"C:\\c\\t.ini", "old"));
  set_write_time(u"C:\\c\\t.ini", time_of(2019));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\c\\t.ini", FILE_ATTRIBUTE_READONLY));
  // Makes the move step fail with ERROR_DISK_FULL. The second call below succeeds, which shows the
  // failure hits only the first copy.
  PlatTestFailCall(PLAT_CALL_MOVE_FILE, 1, nullptr, ERROR_DISK_FULL);
  EXPECT_EQ(UisCopyFileIfNeeded(u"C:\\c\\t.ini", u"C:\\c\\s.ini", 0), 0);
  EXPECT_EQ(get_file(u"C:\\c\\t.ini"), "old");
  // Counts non-directory entries. Only s.ini and t.ini may remain, so a temporary copy left beside
  // the target would raise the count to 3.
  WIN32_FIND_DATAW entry{};
  int files = 0;
  HANDLE find = FindFirstFileW(u"C:\\c\\*", &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  EXPECT_EQ(files, 2) << "no copy left beside the target";

  // A read-only target is replaced when the step succeeds.
  EXPECT_EQ(UisCopyFileIfNeeded(u"C:\\c\\t.ini", u"C:\\c\\s.ini", 0), 1);
  EXPECT_EQ(get_file(u"C:\\c\\t.ini"), "new");
}

TEST_F(DataFolders, TreeDeletesNeverFollowALink) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\elsewhere", nullptr));
  ASSERT_TRUE(put_file(u"C:\\elsewhere\\keep.txt", "keep"));
  // A null buffer answers 0. A 260-character buffer returns the length 8 without the terminator. A
  // buffer of exactly 8 answers 0, since the terminator needs a ninth slot.
  ASSERT_EQ(UisGetSystemDriveDataFolder(nullptr, 260), 0);
  char16_t folder[260];
  ASSERT_EQ(UisGetSystemDriveDataFolder(folder, 260), 8);
  EXPECT_EQ(std::u16string(folder), u"C:\\_melv");
  EXPECT_EQ(UisGetSystemDriveDataFolder(folder, 8), 0) << "no room for the terminator";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\a", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\a\\b", nullptr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\top.ini", "1"));
  ASSERT_TRUE(put_file(u"C:\\_melv\\a\\b\\deep.ini", "2"));
  // A directory link inside a points at elsewhere. Deleting a's tree must remove the link itself
  // while leaving keep.txt behind it.
  fs::create_directory_symlink(melv::test::host_path(u"C:\\elsewhere"), melv::test::host_path(u"C:\\_melv\\a") / "link");

  EXPECT_EQ(UisDeleteFolderTree(u"C:\\_melv\\a"), 1);
  EXPECT_NE(GetFileAttributesW(u"C:\\_melv\\a"), INVALID_FILE_ATTRIBUTES) << "the folder itself stays";
  EXPECT_EQ(GetFileAttributesW(u"C:\\_melv\\a\\b"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\_melv\\a\\link"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(get_file(u"C:\\elsewhere\\keep.txt"), "keep");
  EXPECT_EQ(UisDeleteFolderTree(u"C:\\missing"), 0);

  // Unlike UisDeleteFolderTree, this removes C:\_melv itself, together with top.ini and the
  // emptied a. A second call finds nothing and answers 0.
  EXPECT_EQ(UisRemoveSystemDriveDataFolder(), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\_melv"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(UisRemoveSystemDriveDataFolder(), 0);
}

TEST_F(DataFolders, PatternDeletesClearReadOnlyFirst) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\p", nullptr));
  // Every file is read-only, so the matching deletes succeed only if the attribute is cleared
  // before each delete. c.ini does not match *.tmp and must survive.
  for (const char16_t *name : {u"C:\\p\\a.tmp", u"C:\\p\\b.tmp", u"C:\\p\\c.ini"}) {
    ASSERT_TRUE(put_file(name, "x"));
    ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_EQ(UisDeleteMatchingFiles(u"C:\\p\\*.tmp"), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\p\\a.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\p\\b.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\p\\c.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(UisDeleteMatchingFiles(u"C:\\p\\*.tmp"), 0) << "nothing matches";
  // A pattern with no folder part answers 0.
  EXPECT_EQ(UisDeleteMatchingFiles(u"nofolder"), 0);

  EXPECT_EQ(UisClearReadOnly(u"C:\\p\\c.ini"), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\p\\c.ini") & FILE_ATTRIBUTE_READONLY, 0u);
  // Clearing read-only on a missing file still answers 1. UisCreateFolder accepts an existing
  // folder and does not create missing parents; a null path answers 0.
  EXPECT_EQ(UisClearReadOnly(u"C:\\p\\none.ini"), 1);
  EXPECT_EQ(UisCreateFolder(u"C:\\p"), 1) << "already there";
  EXPECT_EQ(UisCreateFolder(u"C:\\no\\parent"), 0);
  EXPECT_EQ(UisCreateFolder(nullptr), 0);
}

TEST_F(DataFolders, LocalAppDataLowThroughTheShellLibraries) {
  as_standard_user();
  char16_t folder[260] = {};
  ASSERT_EQ(UisGetLocalAppDataLowDir(folder, 260), 1);
  EXPECT_EQ(std::u16string(folder), u"C:\\Users\\alice\\AppData\\LocalLow");
  // Taking the live block count before the failure cases lets the end of the test show that each
  // failing path freed what the shell handed back.
  const LONG blocks = PlatTestLiveBlocks();
  struct Case {
    const char *name;
    const char *fault;
    LONG value;
    int size;
  };
  const Case cases[] = {
      {"the path does not fit", nullptr, 0, 31},
      {"no shell library", PLAT_FAULT_MODULE_LOAD "shell32.dll", ERROR_MOD_NOT_FOUND, 260},
      {"no free entry", PLAT_FAULT_MODULE_PROC "ole32.dll!CoTaskMemFree", 1, 260},
      {"the call fails", PLAT_FAULT_SHELL_KNOWN_FOLDER, static_cast<LONG>(E_FAIL), 260},
  };
  for (const Case &c : cases) {
    // Each fault is set only for its own case and cleared right after. TearDown clears them again
    // if an assert stops the loop.
    if (c.fault) PlatTestSetFault(c.fault, c.value);
    folder[0] = u'#';
    EXPECT_EQ(UisGetLocalAppDataLowDir(folder, c.size), 0) << c.name;
    if (c.fault) PlatTestSetFault(c.fault, 0);
  }
  EXPECT_EQ(PlatTestLiveBlocks(), blocks) << "every answer freed";
  EXPECT_EQ(UisGetLocalAppDataLowDir(folder, 32), 1) << "31 characters and the terminator";
}

}  // namespace data_folders_test
}  // namespace
