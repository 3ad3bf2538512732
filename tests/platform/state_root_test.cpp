// The state root's check: made when missing, refused with its reason when it
// is no folder, cannot be reached or cannot be written, and the layer's own
// report of an unusable root comes once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/testing.h"

namespace {

// The check run against `root`, the test's root set back afterwards.
struct Checked {
  BOOL ok;
  DWORD error;
  std::string why;
};

Checked check(const std::string &root) {
  PlatTestSetRoot(root.c_str());
  char why[512] = "untouched";
  Checked c{PlatCheckStateRoot(why, sizeof why), GetLastError(), why};
  PlatTestSetRoot(melv::test::root().c_str());
  return c;
}

TEST(StateRoot, CheckedWithItsReason) {
  melv::test::write_file("a-file", "x");
  const std::string base = melv::test::root().string();
  struct Case {
    const char *what;
    std::string root;
    BOOL ok;
    DWORD error;
    std::string why;
  };
  const Case cases[] = {
      {"a folder", base, TRUE, ERROR_SUCCESS, ""},
      {"a missing folder, made", base + "/new/root", TRUE, ERROR_SUCCESS, ""},
      {"a regular file", base + "/a-file", FALSE, ERROR_DIRECTORY,
       "the state root " + base + "/a-file is not a folder (Not a directory)"},
      {"below a regular file", base + "/a-file/root", FALSE, ERROR_PATH_NOT_FOUND,
       "the state root " + base + "/a-file/root cannot be reached (Not a directory)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Checked got = check(c.root);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.why, c.why);
  }
  struct stat status {};
  EXPECT_EQ(::stat((base + "/new/root").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST(StateRoot, AFolderThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every folder";
  const std::string locked = (melv::test::root() / "locked").string();
  ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
  const Checked got = check(locked);
  ::chmod(locked.c_str(), 0700);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(got.why, "the state root " + locked + " cannot be written (Permission denied)");
}

TEST(StateRoot, TheMessageIsCutToTheBuffer) {
  melv::test::write_file("a-file", "x");
  PlatTestSetRoot((melv::test::root() / "a-file").c_str());
  char why[12];
  EXPECT_FALSE(PlatCheckStateRoot(why, sizeof why));
  EXPECT_STREQ(why, "the state r");
  EXPECT_FALSE(PlatCheckStateRoot(nullptr, 0));
  PlatTestSetRoot(melv::test::root().c_str());
}

// Every file call on an unusable root fails, but the layer says why once.
TEST(StateRoot, TheLayerReportsAnUnusableRootOnce) {
  melv::test::write_file("another-file", "x");
  const std::string file_root = (melv::test::root() / "another-file").string();
  testing::internal::CaptureStderr();
  PlatTestSetRoot(file_root.c_str());
  for (int i = 0; i < 3; ++i) {
    HANDLE h = CreateFileW(u"C:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  }
  PlatTestSetRoot(melv::test::root().c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "melvplat: the state root " + file_root + " is not a folder (Not a directory)\n");
}

}  // namespace
