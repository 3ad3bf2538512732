// File handles, whole-file operations, attributes, times and injected
// failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/clock.h"
#include "plat/fault_names.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace {

namespace fs = std::filesystem;
using melv::test::get_file;
using melv::test::put_file;
using melv::test::root;

// Every open shares reading only and passes no security attributes. flags also carries creation
// attributes such as FILE_ATTRIBUTE_READONLY.
HANDLE open_file(const char16_t *path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
}

// Access 0 is enough to read times. EXPECT is used instead of ASSERT because the helper returns a
// value.
FILETIME write_time(const char16_t *path) {
  FILETIME t{};
  HANDLE h = open_file(path, 0, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << melv::test::narrow(path);
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
  return t;
}

// 12:30:15.000 on the given date. SystemTimeToFileTime ignores the day-of-week field, here 0.
FILETIME time_of(WORD year, WORD month, WORD day) {
  SYSTEMTIME st{year, month, 0, day, 12, 30, 15, 0};
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

struct DispositionCase {
  const char *what;
  bool exists_before;
  DWORD disposition;
  bool opens;
  // 0 means the layer must clear the last error on success; ERROR_ALREADY_EXISTS is set even when
  // the call succeeds.
  DWORD error;     // the last error after the call
  // "<missing>" is get_file's marker for a file that cannot be opened.
  const char *after;  // the contents afterwards
};

TEST(Files, CreationDispositions) {
  const DispositionCase cases[] = {
      {"CREATE_NEW on a new file", false, CREATE_NEW, true, 0, ""},
      {"CREATE_NEW on an existing file", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"CREATE_ALWAYS on a new file", false, CREATE_ALWAYS, true, 0, ""},
      {"CREATE_ALWAYS on an existing file", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"OPEN_EXISTING on a missing file", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"OPEN_EXISTING on an existing file", true, OPEN_EXISTING, true, 0, "old"},
      {"OPEN_ALWAYS on a new file", false, OPEN_ALWAYS, true, 0, ""},
      {"OPEN_ALWAYS on an existing file", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"TRUNCATE_EXISTING on an existing file", true, TRUNCATE_EXISTING, true, 0, ""},
      {"TRUNCATE_EXISTING on a missing file", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
  };
  for (const auto &c : cases) {
    // Each case starts without the file. The result is ignored because the file may not exist.
    DeleteFileW(u"C:\\f.txt");
    if (c.exists_before) {
      ASSERT_TRUE(put_file(u"C:\\f.txt", "old"));
    }
    HANDLE h = open_file(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, c.disposition);
    // The last error is checked even after success, so the success values in the table are checked
    // too.
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.what;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(get_file(u"C:\\f.txt"), c.after) << c.what;
  }
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(open_file(u"C:\\no\\f.txt", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Every handle opened above has been closed.
  EXPECT_EQ(PlatHandleCount(), 0);
}

TEST(Files, ReadWriteSizeAndAccessRights) {
  HANDLE w = open_file(u"C:\\data.bin", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  char buffer[16];
  EXPECT_FALSE(ReadFile(w, buffer, 4, &n, nullptr)) << "a write-only handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // high starts at 1 to show that GetFileSize writes the upper half, which is 0 for 10 bytes.
  DWORD high = 1;
  EXPECT_EQ(GetFileSize(w, &high), 10u);
  EXPECT_EQ(high, 0u);
  CloseHandle(w);

  // The upper-case name opens the same file.
  HANDLE r = open_file(u"C:\\DATA.BIN", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr)) << "a read-only handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(ReadFile(r, buffer, 4, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "0123");
  OVERLAPPED at{};
  at.Offset = 8;
  // The offset in OVERLAPPED starts the read at byte 8. Only 2 of the 16 bytes asked for exist, so
  // n is 2.
  ASSERT_TRUE(ReadFile(r, buffer, 16, &n, &at));
  EXPECT_EQ(std::string(buffer, n), "89");
  // The plain read continues from byte 4, so the positioned read left the handle's position where
  // the first read put it.
  ASSERT_TRUE(ReadFile(r, buffer, 16, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "456789");
  ASSERT_TRUE(ReadFile(r, buffer, 16, &n, nullptr)) << "the end is not an error";
  EXPECT_EQ(n, 0u);
  CloseHandle(r);

  // Access 0 opens for times and size only.
  HANDLE t = open_file(u"C:\\data.bin", 0, OPEN_EXISTING);
  // Without read access, ReadFile is refused even though the handle opened.
  ASSERT_NE(t, INVALID_HANDLE_VALUE);
  FILETIME written{};
  EXPECT_TRUE(GetFileTime(t, nullptr, nullptr, &written));
  EXPECT_EQ(GetFileSize(t, nullptr), 10u);
  EXPECT_FALSE(ReadFile(t, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  const FILETIME old = time_of(2001, 2, 3);
  EXPECT_FALSE(SetFileTime(t, nullptr, nullptr, &old)) << "setting times needs write access";
  CloseHandle(t);

  // Folders open only for their times.
  EXPECT_EQ(open_file(u"C:\\Windows", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // Folders cannot be opened for reading. Access 0 with FILE_FLAG_BACKUP_SEMANTICS is the form
  // that opens them.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE d = open_file(u"C:\\Windows", 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_NE(d, INVALID_HANDLE_VALUE);
  CloseHandle(d);
  EXPECT_EQ(PlatHandleCount(), 0);
}

// One query of the host tells what GetFileTime and GetFileSize tell, and
// the file's identity; the count of file-system calls sees it.
TEST(Files, InformationByHandleInOneQuery) {
  ASSERT_TRUE(put_file(u"C:\\info.bin", "0123456789"));
  HANDLE h = open_file(u"C:\\info.bin", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const LONG before = PlatTestFileSystemCalls();
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  // Exactly one counted host call fills the whole structure.
  EXPECT_EQ(PlatTestFileSystemCalls() - before, 1);
  FILETIME created{}, accessed{}, written{};
  ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
  EXPECT_EQ(CompareFileTime(&info.ftLastWriteTime, &written), 0);
  EXPECT_EQ(CompareFileTime(&info.ftCreationTime, &created), 0);
  EXPECT_EQ(info.nFileSizeLow, 10u);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  // A newly written file carries the archive mark and nothing else.
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  struct stat st {};
  // The host copy of the drive lives under root()/drives with the drive letter in lower case.
  ASSERT_EQ(::stat((root() / "drives" / "c" / "info.bin").c_str(), &st), 0);
  // The two halves are joined into 64 bits: high 0 and low 1234 give 1234, which must equal the
  // host inode.
  EXPECT_EQ((uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, static_cast<uint64_t>(st.st_ino));
  // Another file of the same folder is on the same volume, with another index.
  ASSERT_TRUE(put_file(u"C:\\other.bin", "x"));
  HANDLE o = open_file(u"C:\\other.bin", GENERIC_READ, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION other{};
  ASSERT_TRUE(GetFileInformationByHandle(o, &other));
  EXPECT_EQ(other.dwVolumeSerialNumber, info.dwVolumeSerialNumber);
  EXPECT_NE(other.nFileIndexLow, info.nFileIndexLow);
  // A null output pointer is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(o);
  CloseHandle(h);
  // A closed handle is refused.
  EXPECT_FALSE(GetFileInformationByHandle(h, &info));
}

// Every host file-system call of the layer is counted, whatever platform
// function makes it; work that touches no file adds nothing.
TEST(Files, FileSystemCallsAreCounted) {
  ASSERT_TRUE(put_file(u"C:\\count.bin", "abc"));
  LONG before = PlatTestFileSystemCalls();
  // lstrlenW counts 12 characters without touching any file, so the counter stays the same.
  EXPECT_EQ(lstrlenW(u"no file here"), 12);
  EXPECT_EQ(PlatTestFileSystemCalls(), before);
  EXPECT_NE(GetFileAttributesW(u"C:\\count.bin"), INVALID_FILE_ATTRIBUTES);
  EXPECT_GE(PlatTestFileSystemCalls(), before + 1);
  before = PlatTestFileSystemCalls();
  HANDLE h = open_file(u"C:\\count.bin", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const LONG opened = PlatTestFileSystemCalls();
  // Opening counts at least one call, and each read counts at least one more.
  EXPECT_GT(opened, before);
  char buffer[4];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_GE(PlatTestFileSystemCalls(), opened + 1);
  CloseHandle(h);
  PlatTestReset();
  // A reset puts the counter back to 0.
  EXPECT_EQ(PlatTestFileSystemCalls(), 0);
}

// A name missing from a folder is looked up without regard to case; the
// folder's listing is kept and answers the next look with the folder's
// stat alone, until an entry is made there. The counts must not depend on
// how fast the test runs: the listing is kept however recently the folder
// changed, and the layer's periodic look at its settings file is held.
TEST(Files, AMissingNameIsAnsweredFromTheKeptListingUntilTheFolderChanges) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\kept", nullptr));
  // The faults keep the listing however recent the folder's change was, and stop the settings file
  // being checked, so counts depend only on the lookups.
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);
  PlatTestSetFault(PLAT_FAULT_SETTINGS_HELD, 1);
  LONG before = PlatTestFileSystemCalls();
  // The first miss lists the folder from the host without regard to case, and that listing is
  // kept.
  EXPECT_EQ(GetFileAttributesW(u"C:\\kept\\New.ini"), INVALID_FILE_ATTRIBUTES);
  const LONG listed = PlatTestFileSystemCalls() - before;
  before = PlatTestFileSystemCalls();
  EXPECT_EQ(GetFileAttributesW(u"C:\\kept\\New.ini"), INVALID_FILE_ATTRIBUTES);
  // Worked case: if the first miss took N calls, the second takes N-2. Only the folder's stat is
  // needed to trust the kept listing, with no second open and close.
  EXPECT_EQ(PlatTestFileSystemCalls() - before, listed - 2) << "no opening and closing of the folder";
  ASSERT_TRUE(put_file(u"C:\\kept\\new.ini", "x"));
  // Creating the file in lower case changes the folder, so the kept listing is dropped and the
  // upper-case lookup finds the new entry.
  EXPECT_NE(GetFileAttributesW(u"C:\\kept\\NEW.INI"), INVALID_FILE_ATTRIBUTES) << "the new entry is seen";
  ASSERT_TRUE(DeleteFileW(u"C:\\kept\\new.ini"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\kept\\NEW.INI"), INVALID_FILE_ATTRIBUTES) << "and its removal";
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 0);
  PlatTestSetFault(PLAT_FAULT_SETTINGS_HELD, 0);
}

// A change stamp moves with every change of the file or of a folder's
// entries.
TEST(Files, ChangeStampsMoveWithTheFileAndTheFolder) {
  // With this fault set, a stamp counts as settled at once, so s.settled is expected true at each
  // call below.
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);
  ASSERT_TRUE(put_file(u"C:\\stamp.txt", "a"));
  // The stamp's fields are packed into a tuple so two stamps compare with a single ==.
  const auto stamp = [](const char16_t *path) {
    PlatChangeStamp s{};
    EXPECT_TRUE(PlatGetChangeStamp(path, &s));
    EXPECT_TRUE(s.settled);
    return std::make_tuple(s.device, s.inode, s.size, s.changedSeconds, s.changedNanoseconds);
  };
  const auto file = stamp(u"C:\\stamp.txt");
  const auto folder = stamp(u"C:\\");
  EXPECT_EQ(stamp(u"C:\\STAMP.TXT"), file);
  // The content is still 1 byte, so the stamp must move for some reason other than size.
  ASSERT_TRUE(put_file(u"C:\\stamp.txt", "b"));  // the same size
  EXPECT_NE(stamp(u"C:\\stamp.txt"), file);
  // Rewriting an existing file adds no entry, so the folder's stamp stays.
  EXPECT_EQ(stamp(u"C:\\"), folder) << "rewritten in place: the folder's entries stay";
  ASSERT_TRUE(put_file(u"C:\\second.txt", "c"));
  EXPECT_NE(stamp(u"C:\\"), folder);
  // The fault is cleared before the error cases, which do not depend on it.
  PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 0);
  PlatChangeStamp missing{};
  EXPECT_FALSE(PlatGetChangeStamp(u"C:\\missing.txt", &missing));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(PlatGetChangeStamp(u"C:\\stamp.txt", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Files, CopyKeepsTheLastWriteTime) {
  ASSERT_TRUE(put_file(u"C:\\src.dat", "payload"));
  const FILETIME old = time_of(2001, 2, 3);
  // FILE_WRITE_ATTRIBUTES is enough to set times.
  HANDLE h = open_file(u"C:\\src.dat", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);

  // TRUE is fail-if-exists, which succeeds here because dst.dat does not exist yet.
  ASSERT_TRUE(CopyFileW(u"C:\\src.dat", u"C:\\dst.dat", TRUE));
  EXPECT_EQ(get_file(u"C:\\dst.dat"), "payload");
  FILETIME copied = write_time(u"C:\\dst.dat");
  EXPECT_EQ(CompareFileTime(&copied, &old), 0);

  // Fail-if-exists leaves the target; a plain copy replaces it.
  ASSERT_TRUE(put_file(u"C:\\dst.dat", "newer"));
  EXPECT_FALSE(CopyFileW(u"C:\\src.dat", u"C:\\dst.dat", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(get_file(u"C:\\dst.dat"), "newer");
  // The target is named in another case but is the same file, and FALSE replaces it.
  ASSERT_TRUE(CopyFileW(u"C:\\src.dat", u"C:\\DST.DAT", FALSE));
  EXPECT_EQ(get_file(u"C:\\dst.dat"), "payload");
  copied = write_time(u"C:\\dst.dat");
  EXPECT_EQ(CompareFileTime(&copied, &old), 0);

  EXPECT_FALSE(CopyFileW(u"C:\\none.dat", u"C:\\x.dat", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Copying a file onto itself fails and leaves the contents intact.
  EXPECT_FALSE(CopyFileW(u"C:\\src.dat", u"C:\\src.dat", FALSE));
  EXPECT_EQ(get_file(u"C:\\src.dat"), "payload");
}

TEST(Files, ManualClockStampsWrites) {
  melv::test::write_platform_ini("[clock]\nmode = manual\nstart = 2026-01-01 09:00:00\n");
  ASSERT_TRUE(put_file(u"C:\\a.dat", "a"));
  FILETIME now{};
  // Under the manual clock, "now" is the configured start until the test advances it.
  GetSystemTimeAsFileTime(&now);
  const FILETIME first = write_time(u"C:\\a.dat");
  EXPECT_EQ(CompareFileTime(&first, &now), 0);

  // Given the gap checked below, 5000 is taken as milliseconds.
  PlatTestAdvanceClock(5000);
  ASSERT_TRUE(put_file(u"C:\\b.dat", "b"));
  const FILETIME second = write_time(u"C:\\b.dat");
  // CompareFileTime returns 1 when its first time is the later one.
  EXPECT_EQ(CompareFileTime(&second, &first), 1);
  const ULONGLONG gap = ((static_cast<ULONGLONG>(second.dwHighDateTime) << 32) | second.dwLowDateTime) -
                        ((static_cast<ULONGLONG>(first.dwHighDateTime) << 32) | first.dwLowDateTime);
  // FILETIME counts 100-ns ticks, 10000 per millisecond, so 5000 ms gives 50,000,000 ticks.
  EXPECT_EQ(gap, 5000ULL * 10000);

  // A copy of the older file stays older than the newer one.
  ASSERT_TRUE(CopyFileW(u"C:\\a.dat", u"C:\\c.dat", FALSE));
  const FILETIME copied = write_time(u"C:\\c.dat");
  // The copy keeps a.dat's older time rather than the clock's current time.
  EXPECT_EQ(CompareFileTime(&copied, &first), 0);
}

TEST(Files, ReadOnlyIsEnforcedEvenForRoot) {
  ASSERT_TRUE(put_file(u"C:\\ro.ini", "keep"));
  ASSERT_TRUE(put_file(u"C:\\other.ini", "other"));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.ini"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  EXPECT_EQ(open_file(u"C:\\ro.ini", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // CREATE_ALWAYS would truncate the file, so it is refused even with read access only.
  EXPECT_EQ(open_file(u"C:\\ro.ini", GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFileExW(u"C:\\other.ini", u"C:\\ro.ini", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CopyFileW(u"C:\\other.ini", u"C:\\ro.ini", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(get_file(u"C:\\ro.ini"), "keep");

  // Reading, copying (which carries the mark) and attribute times still work.
  ASSERT_TRUE(CopyFileW(u"C:\\ro.ini", u"C:\\copy.ini", FALSE));
  // The copy carries the read-only mark as well as the contents.
  EXPECT_EQ(GetFileAttributesW(u"C:\\copy.ini") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  HANDLE h = open_file(u"C:\\ro.ini", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const FILETIME old = time_of(1999, 12, 31);
  // Changing only times on a read-only file is allowed through FILE_WRITE_ATTRIBUTES.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);

  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.ini", FILE_ATTRIBUTE_NORMAL));
  // Once the mark is cleared, the delete goes through and the host file disappears.
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.ini"));
  EXPECT_FALSE(fs::exists(root() / "drives/c/ro.ini"));

  // A new file created read-only keeps its creating handle writable.
  HANDLE n = open_file(u"C:\\new.ini", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(n, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(n, "x", 1, &written, nullptr));
  CloseHandle(n);
  // Later opens for writing are refused, so the content stays "x".
  EXPECT_FALSE(put_file(u"C:\\new.ini", "y"));
  EXPECT_EQ(get_file(u"C:\\new.ini"), "x");
}

TEST(Files, DeleteMoveAndFolders) {
  EXPECT_FALSE(DeleteFileW(u"C:\\none.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // DeleteFileW on a folder is refused with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(DeleteFileW(u"C:\\Windows"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(put_file(u"C:\\a.txt", "a"));
  ASSERT_TRUE(put_file(u"C:\\b.txt", "b"));
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused.
  EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(get_file(u"C:\\b.txt"), "a");
  EXPECT_EQ(get_file(u"C:\\a.txt"), "<missing>");
  // A change of case only renames.
  ASSERT_TRUE(MoveFileExW(u"C:\\b.txt", u"C:\\B.TXT", 0));
  // The host entry takes the new case, and the old-case name no longer exists.
  EXPECT_TRUE(fs::exists(root() / "drives/c/B.TXT"));
  EXPECT_FALSE(fs::exists(root() / "drives/c/b.txt"));
  EXPECT_FALSE(MoveFileExW(u"C:\\gone.txt", u"C:\\c.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(CreateDirectoryW(u"C:\\Windows", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\x\\y", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\x", nullptr));
  ASSERT_TRUE(put_file(u"C:\\x\\f.txt", "f"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\x"));
  // A folder with a file in it cannot be removed, and RemoveDirectoryW on a file reports
  // ERROR_DIRECTORY.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\x\\f.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  ASSERT_TRUE(DeleteFileW(u"C:\\x\\f.txt"));
  // A temporary file left by a writer that died does not keep the folder.
  melv::test::write_file("drives/c/x/~|123-0.tmp", "half");
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\x"));
  EXPECT_FALSE(fs::exists(root() / "drives/c/x"));
}

TEST(Files, InjectedFailuresHitTheChosenCall) {
  // Judging from the checks below, the nth matching call fails once with the given error. A null
  // path matches any path, and 0 clears the setting.
  PlatTestFailCall(PLAT_CALL_CREATE_FILE, 1, u"C:\\target.txt", ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(put_file(u"C:\\other.txt", "o")) << "another path is not counted";
  // Only the case differs from the chosen path, and the call still matches.
  EXPECT_FALSE(put_file(u"c:\\TARGET.TXT", "t")) << "the path compares as the layer compares paths";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(put_file(u"C:\\target.txt", "t")) << "only once";

  PlatTestFailCall(PLAT_CALL_CREATE_FILE, 2, nullptr, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_TRUE(put_file(u"C:\\one.txt", "1"));
  // With no path given, the second create anywhere is the one that fails.
  EXPECT_FALSE(put_file(u"C:\\two.txt", "2"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));

  PlatTestFailCall(PLAT_CALL_WRITE_FILE, 1, u"C:\\target.txt", ERROR_DISK_FULL);
  EXPECT_FALSE(put_file(u"C:\\target.txt", "lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The file exists but is empty: CREATE_ALWAYS truncated it before the write failed.
  EXPECT_EQ(get_file(u"C:\\target.txt"), "");

  // The move is matched by its target path. The source keeps its contents after the failure.
  PlatTestFailCall(PLAT_CALL_MOVE_FILE, 1, u"C:\\moved.txt", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileExW(u"C:\\one.txt", u"C:\\moved.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(get_file(u"C:\\one.txt"), "1");
  PlatTestFailCall(PLAT_CALL_MOVE_FILE, 0, nullptr, 0);
  EXPECT_TRUE(MoveFileExW(u"C:\\one.txt", u"C:\\moved.txt", 0));
}

// Flushes and write-through moves answer alike whether platform.ini keeps
// durable writes on (the default) or turns them off.
TEST(Files, FlushesAndWriteThroughMoves) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\to", nullptr));
  // The first pass uses an empty settings file, so durable writes are on by default; the second
  // turns them off.
  for (const char *ini : {"", "[files]\ndurable_writes = 0\n"}) {
    SCOPED_TRACE(ini);
    melv::test::write_platform_ini(ini);
    ASSERT_TRUE(put_file(u"C:\\f.txt", "f"));
    HANDLE writing = open_file(u"C:\\f.txt", GENERIC_WRITE, OPEN_EXISTING);
    HANDLE reading = open_file(u"C:\\f.txt", GENERIC_READ, OPEN_EXISTING);
    EXPECT_TRUE(FlushFileBuffers(writing));
    // Flushing needs write access, so the reading handle is refused.
    EXPECT_FALSE(FlushFileBuffers(reading));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writing);
    CloseHandle(reading);
    // After CloseHandle the value no longer names a handle.
    EXPECT_FALSE(FlushFileBuffers(writing));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ASSERT_TRUE(put_file(u"C:\\to\\f.txt", "old"));
    // Replace together with write-through moves the file over the existing target.
    EXPECT_TRUE(MoveFileExW(u"C:\\f.txt", u"C:\\to\\f.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(get_file(u"C:\\to\\f.txt"), "f");
    EXPECT_EQ(get_file(u"C:\\f.txt"), "<missing>");
  }
}

TEST(Files, WrongHandlesAreRefused) {
  ASSERT_TRUE(put_file(u"C:\\f.txt", "f"));
  HANDLE h = open_file(u"C:\\f.txt", GENERIC_READ, OPEN_EXISTING);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // Each handle kind has its own closer. FindClose refuses a file handle, and CloseHandle refuses
  // a find handle.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(find));
  char c;
  DWORD n;
  // A find handle cannot be read as a file.
  EXPECT_FALSE(ReadFile(find, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(FindClose(find));
  EXPECT_TRUE(CloseHandle(h));
  // A second close of the same handle fails.
  EXPECT_FALSE(CloseHandle(h));
  // Every handle opened in the test is closed.
  EXPECT_EQ(PlatHandleCount(), 0);
}

}  // namespace
