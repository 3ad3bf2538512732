// File operations and the copies of driver files by kind and by
// last-write time (the manual clock stamps every write).
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/file_copies.hpp"
#include "folder_fixture.hpp"
#include "plat/testing.h"

namespace {

using melv::test::get_file;
using melv::test::put_file;

class FileCopies : public melv::test::FolderFixture {
 protected:
  void SetUp() override {
    FolderFixture::SetUp();
    context_ = open();
    ASSERT_NE(context_, nullptr);
    source_ = driver_folder() + u"melvhelp.txt";
    ASSERT_TRUE(put_file(source_.c_str(), "one"));
  }
  void TearDown() override {
    CfgDestroyContext(context_, kReleaseDestroy);
    FolderFixture::TearDown();
  }
  // Rewrites the driver folder's file a second later.
  void new_source(const char *text) {
    PlatTestAdvanceClock(1000);
    ASSERT_TRUE(put_file(source_.c_str(), text));
  }
  SettingsContext *context_ = nullptr;
  std::u16string source_;
};

constexpr const char16_t *kInSystem = u"C:\\Windows\\system32\\melvhelp.txt";

TEST_F(FileCopies, KindOneCopiesOnlyAMissingFileOtherKindsAnOlderOne) {
  EXPECT_EQ(CfgCopyFileToSystemDir(u"melvhelp.txt", nullptr, kCopyIfMissing, context_), 1);
  EXPECT_EQ(get_file(kInSystem), "one");
  new_source("two");
  EXPECT_EQ(CfgCopyFileToSystemDir(u"melvhelp.txt", nullptr, kCopyIfMissing, context_), 1);
  EXPECT_EQ(get_file(kInSystem), "one");  // present: kept
  EXPECT_EQ(CfgCopyFileToSystemDir(u"melvhelp.txt", nullptr, 0, context_), 1);
  EXPECT_EQ(get_file(kInSystem), "two");  // older: replaced
  EXPECT_EQ(CfgCopyFileToSystemDir(u"melvhelp.txt", nullptr, 0, context_), 0);  // up to date
  // Under another name, and with a missing source.
  EXPECT_EQ(CfgCopyFileToSystemDir(u"other.txt", u"melvhelp.txt", 2, context_), 1);
  EXPECT_EQ(get_file(u"C:\\Windows\\system32\\other.txt"), "two");
  EXPECT_EQ(CfgCopyFileToSystemDir(u"absent.txt", nullptr, kCopyIfMissing, context_), 0);
  EXPECT_EQ(CfgCopyFileToSystemDir(u"absent.txt", nullptr, 0, context_), 0);
  EXPECT_EQ(CfgCopyFileToSystemDir(u"", nullptr, 0, context_), 0);
}

TEST_F(FileCopies, AnAbsoluteTargetIsReplacedWheneverTheTimesDiffer) {
  CreateDirectoryW(u"C:\\Data", nullptr);
  constexpr const char16_t *kTarget = u"C:\\Data\\melvhelp.txt";
  EXPECT_EQ(CfgCopyFileFromDriverDir(kTarget, nullptr, 0, context_), 1);
  EXPECT_EQ(get_file(kTarget), "one");
  EXPECT_EQ(CfgCopyFileFromDriverDir(kTarget, nullptr, 0, context_), 0);  // same time
  PlatTestAdvanceClock(1000);
  ASSERT_TRUE(put_file(kTarget, "newer"));
  EXPECT_EQ(CfgCopyFileFromDriverDir(kTarget, nullptr, 0, context_), 1);
  EXPECT_EQ(get_file(kTarget), "one");
  // Compare mode 1 keeps a newer target.
  PlatTestAdvanceClock(1000);
  ASSERT_TRUE(put_file(kTarget, "newer"));
  EXPECT_EQ(CfgCopyFileFromDriverDirEx(kTarget, nullptr, 0, context_, kCompareSecondNewer), 0);
  EXPECT_EQ(get_file(kTarget), "newer");
  // The source itself, in any case, is no copy; a relative target goes to
  // the system folder.
  std::u16string upper = source_;
  for (char16_t &c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  EXPECT_EQ(CfgCopyFileFromDriverDir(upper.c_str(), nullptr, 0, context_), 1);
  EXPECT_EQ(CfgCopyFileFromDriverDir(u"melvhelp.txt", nullptr, kCopyIfMissing, context_), 1);
  EXPECT_EQ(get_file(kInSystem), "one");
}

TEST_F(FileCopies, SmallFileOperations) {
  CreateDirectoryW(u"C:\\Data", nullptr);
  constexpr const char16_t *kFile = u"C:\\Data\\f.txt";
  EXPECT_EQ(CfgFileExists(kFile), 0);
  ASSERT_TRUE(put_file(kFile, "abc"));
  EXPECT_EQ(CfgFileExists(kFile), 1);
  // A copy of a read-only file is an ordinary file.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CfgCopyFile(kFile, u"C:\\Data\\g.txt", TRUE), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\g.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(CfgCopyFile(kFile, u"C:\\Data\\g.txt", TRUE), 0);  // exists
  EXPECT_EQ(CfgCompareFiles(kFile, u"C:\\Data\\g.txt", kCompareEqualTimes), 1);
  EXPECT_EQ(CfgCompareFiles(kFile, u"C:\\Data\\g.txt", 2), 0);
  EXPECT_EQ(CfgCompareFiles(kFile, u"C:\\Data\\absent.txt", kCompareSecondNewer), 0);
  // Deleting takes the read-only mark away first.
  EXPECT_EQ(CfgDeleteFile(kFile), 1);
  EXPECT_EQ(CfgFileExists(kFile), 0);
  EXPECT_EQ(CfgDeleteFile(kFile), 0);
  HANDLE file = CreateFileW(u"C:\\Data\\g.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  EXPECT_EQ(CfgReadFile(file, buffer, 2), 2);
  EXPECT_EQ(CfgReadFile(file, buffer, 2), -1);  // one byte left
  CloseHandle(file);
}

}  // namespace
