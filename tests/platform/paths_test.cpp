// Platform paths: normalisation, refusals and where files land on the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/testing.h"

namespace {

namespace fs = std::filesystem;
using melv::test::get_file;
using melv::test::put_file;
using melv::test::root;

// One input path and the single spelling GetFullPathNameW must return for it.
struct NormalCase {
  std::u16string input;
  std::u16string expected;
};

// The drive letter is upper-cased, doubled and trailing backslashes are dropped, "." and ".." are
// resolved, and trailing dots and spaces are cut from the last name; for example,
// "C:\A\..\..\..\x" drops A at the first "..", and the next two stop at the drive root, giving
// "C:\x".
TEST(Paths, NormaliseToOneSpelling) {
  const NormalCase cases[] = {
      {u"C:\\a\\b", u"C:\\a\\b"},
      {u"c:\\a\\\\b\\", u"C:\\a\\b"},
      {u"C:\\drv\\\\x.ini", u"C:\\drv\\x.ini"},
      {u"C:\\A\\..\\..\\..\\x", u"C:\\x"},
      {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"},
      {u"C:\\a.ini. .", u"C:\\a.ini"},
      {u"C:\\..", u"C:\\"},
      {u"\\\\srv\\share\\..\\..\\x", u"\\\\srv\\share\\x"},
  };
  for (const auto &c : cases) {
    WCHAR out[MAX_PATH];
    LPWSTR part = nullptr;
    // n is the length without the terminator, so out is read as exactly n characters.
    const DWORD n = GetFullPathNameW(c.input.c_str(), MAX_PATH, out, &part);
    EXPECT_EQ(std::u16string(out, n), c.expected) << melv::test::narrow(c.input);
  }
}

// A path that must never resolve, with the error that every entry point has to report for it.
struct RefusedCase {
  std::u16string input;
  DWORD error;
};

// Forward slashes, host-style and relative paths, drive-relative "C:name", pipe and wildcard
// characters, control characters, the "\\?\" prefix, a server without a share, and empty or
// over-long paths are each refused the same way by every call.
TEST(Paths, RefusedPathsNeverReachTheHost) {
  // The three-character prefix plus MAX_PATH letters goes past the MAX_PATH limit.
  const std::u16string too_long = u"C:\\" + std::u16string(MAX_PATH, u'a');
  const RefusedCase cases[] = {
      {u"C:\\a/b", ERROR_INVALID_NAME},
      {u"/etc/passwd", ERROR_INVALID_NAME},
      {u"etc\\passwd", ERROR_INVALID_NAME},
      {u"..\\..\\etc\\passwd", ERROR_INVALID_NAME},
      {u"\\etc\\passwd", ERROR_INVALID_NAME},
      {u"C:passwd", ERROR_INVALID_NAME},
      {u"C:\\a|b", ERROR_INVALID_NAME},
      {u"C:\\a*b", ERROR_INVALID_NAME},
      {u"C:\\a\x01" u"b", ERROR_INVALID_NAME},
      {u"\\\\?\\C:\\x", ERROR_INVALID_NAME},
      {u"\\\\srv", ERROR_INVALID_NAME},
      {u"", ERROR_PATH_NOT_FOUND},
      {too_long, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto &c : cases) {
    const std::string what = melv::test::narrow(c.input);
    // Cleared first, so a stale error code cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CreateFileW(c.input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE)
        << what;
    EXPECT_EQ(GetLastError(), c.error) << what;
    EXPECT_EQ(GetFileAttributesW(c.input.c_str()), INVALID_FILE_ATTRIBUTES) << what;
    EXPECT_EQ(GetLastError(), c.error) << what;
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", c.input.c_str())) << what;
    // An answer of 0 from PlatHostPath means the path maps to no host file at all.
    EXPECT_EQ(PlatHostPath(c.input.c_str(), nullptr, 0), 0u) << what;
  }
  // Nothing was created anywhere in the root outside the machine folders.
  for (const auto &entry : fs::recursive_directory_iterator(root()))
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "platform.ini") << entry.path();
}

// Drive C maps to drives/c under the state root, and the remaining components keep their spelling.
TEST(Paths, FilesLandUnderTheirDrive) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  ASSERT_TRUE(put_file(u"C:\\_melv\\a.ini", "[s]\r\n"));
  EXPECT_EQ(melv::test::read_file(root() / "drives/c/_melv/a.ini"), "[s]\r\n");

  // ".." stops at the drive root.
  ASSERT_TRUE(put_file(u"C:\\A\\..\\..\\..\\x", "x"));
  EXPECT_TRUE(fs::exists(root() / "drives/c/x"));
  // host_path gives the same mapping as the write, so ".." past the drive root is clipped rather
  // than refused.
  EXPECT_EQ(melv::test::host_path(u"C:\\A\\..\\..\\..\\x"), root() / "drives/c/x");

  // An empty component is one backslash.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\drv", nullptr));
  // The doubled backslash counts as one, so this writes the very file that the next line reads
  // back.
  ASSERT_TRUE(put_file(u"C:\\drv\\\\x.ini", "same"));
  EXPECT_EQ(get_file(u"C:\\drv\\x.ini"), "same");
}

// A component first matches a host entry spelled exactly, and only when there is none does it
// match an entry that differs in case.
TEST(Paths, ComponentsMatchExactlyThenWithoutCase) {
  // The machine folders exist from the first use.
  EXPECT_EQ(GetFileAttributesW(u"C:\\WINDOWS\\System32"), FILE_ATTRIBUTE_DIRECTORY);
  // The host spells the machine folders differently from the platform, and the case-blind match
  // bridges them.
  EXPECT_EQ(melv::test::host_path(u"C:\\WINDOWS\\System32"), root() / "drives/c/Windows/system32");
  // A new file takes the host spelling of the existing folders and keeps its own spelling for the
  // new name.
  ASSERT_TRUE(put_file(u"C:\\WINDOWS\\SYSTEM32\\new.dll", "d"));
  EXPECT_TRUE(fs::exists(root() / "drives/c/Windows/system32/new.dll"));

  // Both spellings on the host: the exact one wins, else the first in byte order.
  melv::test::write_file("drives/c/dup/a.ini", "lower");
  melv::test::write_file("drives/c/dup/A.ini", "upper");
  EXPECT_EQ(get_file(u"C:\\dup\\a.ini"), "lower");
  EXPECT_EQ(get_file(u"C:\\dup\\A.ini"), "upper");
  // Neither "DUP" nor "A.INI" is spelled exactly on the host, so "A.ini" wins as the first in byte
  // order, since uppercase letters sort before lowercase ones.
  EXPECT_EQ(get_file(u"C:\\DUP\\A.INI"), "upper");
  // The folder spelled exactly, the name not: the same choice.
  EXPECT_EQ(get_file(u"C:\\dup\\a.INI"), "upper");
  melv::test::write_file("drives/c/dup/Only.ini", "only");
  EXPECT_EQ(get_file(u"C:\\dup\\oNLY.ini"), "only");
  // A name with no match either way is missing, yet a write then creates it spelled as given.
  EXPECT_EQ(GetFileAttributesW(u"C:\\dup\\none.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(put_file(u"C:\\dup\\none.ini", "n"));
  EXPECT_EQ(melv::test::read_file(root() / "drives/c/dup/none.ini"), "n");
}

// A drive letter or share exists only once its host folder does; the server folder alone turns
// ERROR_BAD_NETPATH into ERROR_BAD_NET_NAME.
TEST(Paths, DrivesAndSharesExistWhenTheirFoldersDo) {
  EXPECT_FALSE(put_file(u"D:\\x.txt", "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  fs::create_directories(root() / "drives/d");
  EXPECT_TRUE(put_file(u"d:\\x.txt", "x"));
  EXPECT_TRUE(fs::exists(root() / "drives/d/x.txt"));

  EXPECT_FALSE(put_file(u"\\\\srv\\share\\f.txt", "f"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  fs::create_directories(root() / "unc/srv");
  EXPECT_FALSE(put_file(u"\\\\srv\\share\\f.txt", "f"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  fs::create_directories(root() / "unc/srv/share");
  // Server and share names also match without regard to case.
  EXPECT_TRUE(put_file(u"\\\\SRV\\Share\\f.txt", "f"));
  EXPECT_EQ(melv::test::read_file(root() / "unc/srv/share/f.txt"), "f");
}

// A state root that does not exist yet is made with the system drive.
TEST(Paths, TheStateRootIsMadeOnFirstUse) {
  const fs::path nested = root() / "not" / "yet";
  // Points the layer at a root that does not exist yet; the original root is set back at the end
  // of the test.
  PlatTestSetRoot(nested.c_str());
  EXPECT_TRUE(put_file(u"C:\\Windows\\x.txt", "x"));
  EXPECT_EQ(melv::test::read_file(nested / "drives/c/Windows/x.txt"), "x");
  PlatTestSetRoot(root().c_str());
}

// A missing last component gives ERROR_FILE_NOT_FOUND, while a missing parent, or a parent that is
// a file, gives ERROR_PATH_NOT_FOUND.
TEST(Paths, MissingFileAndMissingFolderAreTold) {
  EXPECT_EQ(GetFileAttributesW(u"C:\\nothing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\no\\nothing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(put_file(u"C:\\file.txt", "f"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\file.txt\\below"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// "c:\dir\name.ini" is 15 characters; a buffer shorter than 16 gets back the size it needs with
// the terminator, 16, and one large enough gets the length without it, 15.
TEST(Paths, FullPathNameSizesAndFilePart) {
  WCHAR out[16];
  LPWSTR part = nullptr;
  EXPECT_EQ(GetFullPathNameW(u"c:\\dir\\name.ini", 0, nullptr, nullptr), 16u);
  EXPECT_EQ(GetFullPathNameW(u"c:\\dir\\name.ini", 15, out, &part), 16u) << "no room for the terminator";
  EXPECT_EQ(GetFullPathNameW(u"c:\\dir\\name.ini", 16, out, &part), 15u);
  EXPECT_EQ(std::u16string(part), u"name.ini");
  // A drive root has no file part, so part is set to null.
  EXPECT_EQ(GetFullPathNameW(u"c:\\", 16, out, &part), 3u);
  EXPECT_EQ(part, nullptr);
}

}  // namespace
