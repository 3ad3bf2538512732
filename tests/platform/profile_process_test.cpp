// Ini files shared between processes: changes seen at the next read, no lost
// keys between concurrent writers, no half-written file after a crash. Every
// wait for a child ends within 10 seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/testing.h"

namespace {
namespace profile_process_test {

using melv::test::ini_value;

constexpr const char16_t *kIni = u"C:\\_melv\\shared.ini";
constexpr const char *kIniText = "C:\\_melv\\shared.ini";

// A child process of profile_child.
class Child : public melv::test::Child {
 public:
  explicit Child(std::vector<std::string> args) : melv::test::Child(MELV_PROFILE_CHILD, std::move(args)) {}
};

// "k12" and the like.
std::u16string numbered(const char16_t *prefix, int i) {
  std::u16string out = prefix;
  out += melv::test::wide(std::to_string(i));
  return out;
}

int run(std::vector<std::string> args) {
  Child child(std::move(args));
  EXPECT_TRUE(child.started());
  return child.finish();
}

class ProfileProcesses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr)); }
};

TEST_F(ProfileProcesses, AnotherProcessWriteIsSeenAtTheNextRead) {
  std::u16string expected = u"<default>";
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(ini_value(u"S", u"k", kIni), expected);  // now cached in this process
    expected = numbered(u"v", round % 10);
    ASSERT_EQ(run({"write", kIniText, "S", "k", melv::test::narrow(expected)}), 0);
    EXPECT_EQ(ini_value(u"S", u"k", kIni), expected) << round;
  }
}

TEST_F(ProfileProcesses, InPlaceRewriteOfTheSameSizeIsSeen) {
  const std::string host = melv::test::host_path(kIni).string();
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"AAAA", kIni));
    struct stat before {}, after {};
    ASSERT_EQ(::stat(host.c_str(), &before), 0);
    EXPECT_EQ(ini_value(u"S", u"k", kIni), u"AAAA");
    ASSERT_EQ(run({"inplace", host, "AAAA", "BBBB"}), 0);
    ASSERT_EQ(::stat(host.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(ini_value(u"S", u"k", kIni), u"BBBB") << round;
  }
}

TEST_F(ProfileProcesses, ConcurrentWritersLoseNoKey) {
  constexpr int kKeys = 150;
  Child a({"keys", kIniText, "a", std::to_string(kKeys)});
  Child b({"keys", kIniText, "b", std::to_string(kKeys)});
  ASSERT_TRUE(a.started() && b.started());
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
  for (int i = 0; i < kKeys; ++i) {
    const std::u16string n = melv::test::wide(std::to_string(i));
    EXPECT_EQ(ini_value(u"S", numbered(u"a", i).c_str(), kIni), n);
    EXPECT_EQ(ini_value(u"S", numbered(u"b", i).c_str(), kIni), n);
  }
}

// Every key of [S] holds the same value: the file is one whole version.
void expect_one_version(int keys) {
  const std::u16string first = ini_value(u"S", u"k0", kIni);
  EXPECT_NE(first, u"<default>");
  for (int i = 1; i < keys; ++i)
    EXPECT_EQ(ini_value(u"S", numbered(u"k", i).c_str(), kIni), first) << i;
}

TEST_F(ProfileProcesses, AProcessKilledDuringAWriteLeavesTheOldFile) {
  constexpr int kKeys = 200;
  std::u16string old_section;
  for (int i = 0; i < kKeys; ++i) ((old_section += numbered(u"k", i)) += u"=old") += u'\0';
  for (const char *mode : {"1", "2"}) {
    ASSERT_TRUE(WritePrivateProfileSectionW(u"S", (old_section + u'\0').c_str(), kIni));
    const std::string before = melv::test::get_file(kIni);
    const int status = run({"crash", kIniText, mode, std::to_string(kKeys)});
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << mode;
    EXPECT_EQ(melv::test::get_file(kIni), before) << mode;
    expect_one_version(kKeys);
    // The dead writer's temporary file is there on the host but never listed.
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"C:\\_melv\\*.*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileW(h, &data));
    FindClose(h);
    EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"shared.ini"}));
  }
  // Each write removes the leftovers of dead writers first: the last crash's
  // temporary stays on the host until the next write in the folder.
  const auto host_entries = [] {
    return std::distance(std::filesystem::directory_iterator(melv::test::root() / "drives/c/_melv"),
                         std::filesystem::directory_iterator());
  };
  EXPECT_EQ(host_entries(), 2);
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"k", u"v", kIni));
  EXPECT_EQ(host_entries(), 1);
}

TEST_F(ProfileProcesses, KillingAWriterAtAnyMomentLeavesAWholeFile) {
  constexpr int kKeys = 100;
  for (int round = 0; round < 5; ++round) {
    Child churn({"churn", kIniText, std::to_string(kKeys)});
    ASSERT_TRUE(churn.started());
    ASSERT_TRUE(churn.wait_for(static_cast<size_t>(3 + round * 2)));
    churn.kill_now();
    const int status = churn.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    expect_one_version(kKeys);
  }
}

}  // namespace profile_process_test
}  // namespace
