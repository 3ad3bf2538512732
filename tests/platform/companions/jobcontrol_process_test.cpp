// Job-control values set by several processes at once: nothing is lost, and
// the machine key the first of them makes is the one every process uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "companion_helpers.hpp"
#include "fresh_root.hpp"
#include "spooler_helpers.hpp"

namespace {

TEST(JobControlProcesses, ConcurrentSettersLoseNothing) {
  melv::test::write_platform_ini("[identity]\nuser_name = alice\n");
  ASSERT_TRUE(melv::test::add_test_printer({}));
  melv::test::JobControl library;
  ASSERT_TRUE(library.load());
  ASSERT_FALSE(std::filesystem::exists(melv::test::root() / "keys/jobcontrol.key"));
  constexpr int kRounds = 30;
  // A plain value and two secrets, whose writers race to make the key.
  const struct {
    DWORD code;
    const char *prefix;
  } writers[] = {{JC_CODE_USER_CODE, "a"}, {JC_CODE_JOB_PASSWORD, "b"}, {JC_CODE_STORED_PASSWORD, "c"}};
  std::vector<std::unique_ptr<melv::test::Child>> children;
  for (const auto &w : writers)
    children.push_back(std::make_unique<melv::test::Child>(
        MELV_JOBCONTROL_CHILD, std::vector<std::string>{"Kestro A", std::to_string(w.code), w.prefix, std::to_string(kRounds)}));
  for (auto &child : children) {
    ASSERT_TRUE(child->started());
    EXPECT_EQ(child->finish(), 0) << child->err();
  }
  HANDLE connection = nullptr;
  ASSERT_EQ(library.ops->Open(u"Kestro A", &connection), 0u);
  for (const auto &w : writers) {
    std::u16string value;
    EXPECT_EQ(melv::test::get_text(*library.ops, connection, w.code, value), 0u) << w.code;
    EXPECT_EQ(value, melv::test::wide(w.prefix + std::to_string(kRounds - 1))) << w.code;
  }
  library.ops->Close(connection);
}

}  // namespace
