// Folder listings with FindFirstFileW and read-only file mappings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/handles.h"

namespace {

using melv::test::put_file;

// Every name a pattern lists, in the order the layer gives them.
std::vector<std::u16string> list(const char16_t *pattern, DWORD *error = nullptr) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data;
  // The first call opens the listing and also fills data with the first match, so the loop below
  // records that entry before it asks for the next one.
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) {
    // GetLastError is read at once so no later call can overwrite it. No handle was opened, so
    // there is nothing to close.
    if (error != nullptr) *error = GetLastError();
    return names;
  }
  do names.emplace_back(data.cFileName);
  while (FindNextFileW(h, &data));
  // The loop stops on any FindNextFileW failure. This check tells an exhausted listing apart from
  // a failed one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  // Find handles have their own close call, and CloseHandle refuses them.
  FindClose(h);
  return names;
}

using Names = std::vector<std::u16string>;

TEST(Find, PatternsAsThePlatformReadsThem) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv\\sub", nullptr));
  for (const char16_t *name : {u"C:\\_melv\\melv1.nsr", u"C:\\_melv\\MELV2.NSR", u"C:\\_melv\\melvsets.ini",
                               u"C:\\_melv\\noext", u"C:\\_melv\\a.b.c"})
    ASSERT_TRUE(put_file(name, "x"));
  // The layer's own files and names the platform cannot spell never show.
  melv::test::write_file("drives/c/_melv/~|77-1.tmp", "half-written");
  melv::test::write_file("drives/c/_melv/locked|lock", "");
  melv::test::write_file("drives/c/_melv/trailing.", "");

  struct Case {
    const char16_t *pattern;
    Names expected;
  };
  // The expected lists put the dot entries first and the rest in case-insensitive name order, and
  // the helper keeps the order the layer gives. '*.*' also matches names with no dot, while '*.'
  // matches only names with no extension, which here means the dot entries, noext and sub.
  // Matching ignores case, but the stored spelling is returned.
  const Case cases[] = {
      {u"C:\\_melv\\*.*", {u".", u"..", u"a.b.c", u"melv1.nsr", u"MELV2.NSR", u"melvsets.ini", u"noext", u"sub"}},
      {u"C:\\_melv\\*", {u".", u"..", u"a.b.c", u"melv1.nsr", u"MELV2.NSR", u"melvsets.ini", u"noext", u"sub"}},
      {u"C:\\_melv\\*.nsr", {u"melv1.nsr", u"MELV2.NSR"}},
      {u"C:\\_MELV\\melv*.NSR", {u"melv1.nsr", u"MELV2.NSR"}},
      {u"C:\\_melv\\melv?.nsr", {u"melv1.nsr", u"MELV2.NSR"}},
      {u"C:\\_melv\\*.", {u".", u"..", u"noext", u"sub"}},
      {u"C:\\_melv\\noext.*", {u"noext"}},
      {u"C:\\_melv\\*.c", {u"a.b.c"}},
      {u"C:\\_melv\\MELVSETS.INI", {u"melvsets.ini"}},
  };
  for (const auto &c : cases) EXPECT_EQ(list(c.pattern), c.expected) << melv::test::narrow(c.pattern);

  DWORD error = 0;
  // A pattern that matches nothing in an existing folder reports ERROR_FILE_NOT_FOUND, while a
  // missing folder reports ERROR_PATH_NOT_FOUND. Each error check follows its own call, since
  // error keeps only the latest failure.
  EXPECT_TRUE(list(u"C:\\_melv\\*.bcs", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(list(u"C:\\nowhere\\*.*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A forward slash is not taken as a separator, and it makes the whole name invalid.
  EXPECT_TRUE(list(u"C:\\_melv/*.*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_TRUE(list(u"C:\\*\\x", &error).empty()) << "wildcards only in the last component";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST(Find, EntriesCarryAttributesSizesAndNoDotsAtTheRoot) {
  // 70000 bytes fit in nFileSizeLow alone, so the high half of the size plays no part here.
  ASSERT_TRUE(put_file(u"C:\\data.bin", std::string(70000, 'z')));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\data.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 70000u);
  // A plain file carries exactly the archive attribute and no other bit.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(h);
  // A drive root lists no dot entries, unlike the subfolder in the test above.
  const Names root = list(u"C:\\*");
  EXPECT_EQ(std::count(root.begin(), root.end(), u"."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), u"Windows"), 1);
  EXPECT_EQ(std::count(root.begin(), root.end(), u"data.bin"), 1);
  // A count of zero shows that both find handles were released: the one closed just above and the
  // one inside list.
  EXPECT_EQ(PlatHandleCount(), 0);
}

TEST(Mapping, ViewOutlivesHandlesAndTheFileName) {
  const std::string contents = "MELV description text\r\n";
  ASSERT_TRUE(put_file(u"C:\\desc.txt", contents));
  // The file is opened for reading only, so any mapping of it must be read-only as well.
  HANDLE file = CreateFileW(u"C:\\desc.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A write view of a read-only mapping is refused with access denied.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The fourth argument is the low half of the offset. An offset of 4096 is refused as misaligned.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  const auto *view = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view must stay readable after the mapping and file handles are closed and the name is
  // deleted.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  ASSERT_TRUE(DeleteFileW(u"C:\\desc.txt"));
  EXPECT_EQ(std::string(view, contents.size()), contents);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // A second unmap of the same address fails with ERROR_INVALID_ADDRESS instead of succeeding
  // again.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(PlatHandleCount(), 0);
}

TEST(Mapping, RefusedMappings) {
  ASSERT_TRUE(put_file(u"C:\\empty.txt", ""));
  ASSERT_TRUE(put_file(u"C:\\small.txt", "abc"));
  HANDLE empty = CreateFileW(u"C:\\empty.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A size of 0 means the whole file. A file of zero bytes gives nothing to map, so the call fails
  // with ERROR_FILE_INVALID.
  EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(empty);

  // A desired access of 0 opens the file without read rights, so it cannot back even a read-only
  // mapping.
  HANDLE times_only = CreateFileW(u"C:\\small.txt", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingW(times_only, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(times_only);

  HANDLE small = CreateFileW(u"C:\\small.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A read-write protection is refused for a handle that holds only GENERIC_READ.
  EXPECT_EQ(CreateFileMappingW(small, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A maximum size of 4 bytes is larger than the 3-byte file.
  EXPECT_EQ(CreateFileMappingW(small, nullptr, PAGE_READONLY, 0, 4, nullptr), nullptr) << "larger than the file";
  HANDLE mapping = CreateFileMappingW(small, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Asking for 4 bytes from a mapping of the file's 3 bytes is refused.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4), nullptr) << "past the mapping";
  // A copy view may be written without reaching the file.
  auto *copy = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  // The write lands in the private copy only, so get_file below still reads abc.
  copy[0] = 'X';
  EXPECT_TRUE(UnmapViewOfFile(copy));
  EXPECT_EQ(melv::test::get_file(u"C:\\small.txt"), "abc");
  CloseHandle(mapping);
  CloseHandle(small);
  EXPECT_EQ(PlatHandleCount(), 0);
}

}  // namespace
