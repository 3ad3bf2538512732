// The registry and printer data shared between processes: a write is seen
// at once by another process, concurrent writers lose nothing, and a writer
// killed at any moment leaves the old store or the new one. Every wait for a
// child ends within 10 seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

constexpr const char *kPrinter = "Kestro A";
constexpr const char16_t *kKey = u"SOFTWARE\\NORVE\\MelvDrv";

melv::test::Finished run(std::vector<std::string> args) { return melv::test::run_program(MELV_STORE_CHILD, std::move(args)); }

std::u16string printer_text(HANDLE printer, const char16_t *name) {
  WCHAR buffer[4096] = {};
  DWORD needed = 0;
  const DWORD r = GetPrinterDataW(printer, name, nullptr, reinterpret_cast<LPBYTE>(buffer), sizeof buffer - 2, &needed);
  return r == ERROR_SUCCESS ? std::u16string(buffer) : u"<error>";
}

std::u16string registry_text(const char16_t *name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  WCHAR buffer[256] = {};
  DWORD size = sizeof buffer - 2;
  const LONG r = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::u16string(buffer) : u"<error>";
}

// The one printer's store file.
std::filesystem::path printer_file() {
  for (const auto &entry : std::filesystem::directory_iterator(melv::test::root() / "spooler/printers"))
    if (entry.path().extension() == ".printer") return entry.path();
  return {};
}

class StoreProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n");
    ASSERT_TRUE(melv::test::add_test_printer({}));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer_, &defaults));
  }
  void TearDown() override { ClosePrinter(printer_); }
  HANDLE printer_ = nullptr;
};

TEST_F(StoreProcesses, AnotherProcessSeesAWriteAtOnce) {
  std::u16string expected = u"<error>";
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(printer_text(printer_, u"k"), expected);  // now cached in this process
    EXPECT_EQ(registry_text(u"k"), round == 0 ? u"<no key>" : expected);
    const std::string value = "v" + std::to_string(round);
    ASSERT_EQ(run({"dataset", kPrinter, "k", value}).code(), 0);
    ASSERT_EQ(run({"regset", "SOFTWARE\\NORVE\\MelvDrv", "k", value}).code(), 0);
    expected = melv::test::wide(value);
    EXPECT_EQ(printer_text(printer_, u"k"), expected) << round;
    EXPECT_EQ(registry_text(u"k"), expected) << round;
  }
  // And the other way round.
  const std::u16string mine = u"from the parent";
  ASSERT_EQ(SetPrinterDataW(printer_, u"k", REG_SZ, reinterpret_cast<const BYTE *>(mine.c_str()), 32), 0u);
  EXPECT_EQ(run({"dataget", kPrinter, "k"}).out, "from the parent");
}

TEST_F(StoreProcesses, ConcurrentWritersLoseNoValue) {
  constexpr int kValues = 100;
  melv::test::Child a(MELV_STORE_CHILD, {"many", kPrinter, "a", std::to_string(kValues)});
  melv::test::Child b(MELV_STORE_CHILD, {"many", kPrinter, "b", std::to_string(kValues)});
  ASSERT_TRUE(a.started() && b.started());
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
  for (int i = 0; i < kValues; ++i) {
    const std::u16string n = melv::test::wide(std::to_string(i));
    EXPECT_EQ(printer_text(printer_, (u"a" + n).c_str()), n);
    EXPECT_EQ(printer_text(printer_, (u"b" + n).c_str()), n);
  }
}

// Jobs of one port started and ended by processes at once, beside a
// process that saves the printer's data: each one's files are its own, and
// every job prints.
TEST_F(StoreProcesses, JobsAtOnceInOnePortEachPrint) {
  constexpr int kJobs = 60;
  std::vector<std::unique_ptr<melv::test::Child>> children;
  const std::vector<std::string> jobs{"jobs", kPrinter, std::to_string(kJobs)};
  for (int i = 0; i < 4; ++i) children.push_back(std::make_unique<melv::test::Child>(MELV_STORE_CHILD, jobs));
  melv::test::Child saver(MELV_STORE_CHILD, {"many", kPrinter, "saved", std::to_string(kJobs)});
  for (const auto &child : children) ASSERT_TRUE(child->started());
  ASSERT_TRUE(saver.started());
  for (const auto &child : children) EXPECT_EQ(child->finish(), 0);
  EXPECT_EQ(saver.finish(), 0);
}

// A writer that finds the store's lock taken waits for it; the holder,
// letting go, removes the lock's file. The waiter stops between seeing that
// file and opening it while the holder ends: its write still lands.
TEST_F(StoreProcesses, AWriterWhoseLockIsLetGoAsItOpensItWrites) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegCloseKey(key);  // so that each writer below replaces its store once
  const struct {
    const char *store;
    const char *command;
    const char *where;
    std::function<std::u16string(const char16_t *)> read;
  } cases[] = {
      {"registry", "regset", "SOFTWARE\\NORVE\\MelvDrv", [](const char16_t *name) { return registry_text(name); }},
      {"printer data", "dataset", kPrinter, [this](const char16_t *name) { return printer_text(printer_, name); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.store);
    melv::test::Child holder(MELV_STORE_CHILD, {"crash", PLAT_FAULT_FILE_REPLACE_STOP, "1", c.command, c.where, "h", "held"});
    ASSERT_TRUE(holder.wait_stopped()) << holder.err();  // in its write, the lock held
    melv::test::Child waiter(MELV_STORE_CHILD, {"crash", PLAT_FAULT_LOCK_OPEN_STOP, "1", c.command, c.where, "w", "waited"});
    ASSERT_TRUE(waiter.wait_stopped()) << waiter.err();  // the lock's file seen, not yet opened
    holder.resume();
    EXPECT_EQ(holder.finish(), 0) << holder.err();
    waiter.resume();
    EXPECT_EQ(waiter.finish(), 0) << waiter.err();
    EXPECT_EQ(c.read(u"h"), u"held");
    EXPECT_EQ(c.read(u"w"), u"waited");
  }
}

TEST_F(StoreProcesses, AWriterKilledHalfWayLeavesTheOldStore) {
  const std::u16string old = u"old value";
  ASSERT_EQ(SetPrinterDataW(printer_, u"k", REG_SZ, reinterpret_cast<const BYTE *>(old.c_str()), 20), 0u);
  ASSERT_EQ(run({"regset", "SOFTWARE\\NORVE\\MelvDrv", "k", "old value"}).code(), 0);
  const auto machine_hive = melv::test::root() / "registry/machine.hive";
  for (const char *mode : {"1", "2"}) {
    SCOPED_TRACE(mode);
    const std::string printer_before = melv::test::read_file(printer_file());
    melv::test::Finished died = run({"crash", PLAT_FAULT_SPOOLER_WRITE_CRASH, mode, "dataset", kPrinter, "k", "new"});
    ASSERT_TRUE(WIFSIGNALED(died.status) && WTERMSIG(died.status) == SIGKILL);
    EXPECT_EQ(melv::test::read_file(printer_file()), printer_before);
    EXPECT_EQ(printer_text(printer_, u"k"), old);

    const std::string hive_before = melv::test::read_file(machine_hive);
    died = run({"crash", PLAT_FAULT_REGISTRY_WRITE_CRASH, mode, "regset", "SOFTWARE\\NORVE\\MelvDrv", "k", "new"});
    ASSERT_TRUE(WIFSIGNALED(died.status) && WTERMSIG(died.status) == SIGKILL);
    EXPECT_EQ(melv::test::read_file(machine_hive), hive_before);
    EXPECT_EQ(registry_text(u"k"), old);
  }
  // The dead writers' temporary files stay behind but are never taken for printers.
  DWORD needed = 0, count = 0;
  std::vector<BYTE> block(4096);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, block.data(), 4096, &needed, &count));
  EXPECT_EQ(count, 1u);
}

TEST_F(StoreProcesses, KillingAWriterAtAnyMomentLeavesAWholeValue) {
  constexpr size_t kLength = 3000;
  for (int round = 0; round < 5; ++round) {
    melv::test::Child churn(MELV_STORE_CHILD, {"churn", kPrinter, "k", std::to_string(kLength)});
    ASSERT_TRUE(churn.started());
    ASSERT_TRUE(churn.wait_for(static_cast<size_t>(2 + round * 3)));
    churn.kill_now();
    const int status = churn.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const std::u16string value = printer_text(printer_, u"k");
    ASSERT_EQ(value.size(), kLength) << round;
    EXPECT_EQ(value.find_first_not_of(value[0]), std::u16string::npos) << round;
  }
}

}  // namespace

namespace {

TEST_F(StoreProcesses, AJobWriterKilledHalfWayLeavesNoJobFile) {
  melv::test::Child child(MELV_STORE_CHILD, {"job", kPrinter, "3000"});
  ASSERT_TRUE(child.started());
  while (child.out().find(';') == std::string::npos) ASSERT_TRUE(child.wait_for(child.out().size() + 1)) << child.err();
  const DWORD id = static_cast<DWORD>(std::stoul(child.out()));
  std::vector<BYTE> record = melv::test::job_info(printer_, id, 2);
  ASSERT_FALSE(record.empty()) << "another process sees the open job";
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->Status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->TotalPages, 1u) << "the page it ended";
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->Size, 3000u);

  child.kill_now();
  child.finish();
  record = melv::test::job_info(printer_, id, 2);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->Status, JOB_STATUS_ERROR)
      << "an open job whose writer is gone is in error";
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->TotalPages, 1u);
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W *>(record.data())->Size, 3000u);
  const auto port = melv::test::host_path(u"C:\\Windows\\system32\\spool\\ports\\KESTRO%0020A");
  for (const auto &entry : std::filesystem::directory_iterator(port))
    EXPECT_NE(entry.path().extension(), ".prn") << entry.path();
}

// The next job on the port ends what a killed writer left, as a spooler
// does when it starts: the dead job is deleted with its spooled files,
// while a job another live process writes is left alone.
TEST_F(StoreProcesses, TheNextJobEndsTheJobsOfKilledWriters) {
  const auto port = melv::test::host_path(u"C:\\Windows\\system32\\spool\\ports\\KESTRO%0020A");
  melv::test::Child dead(MELV_STORE_CHILD, {"job", kPrinter, "3000"});
  melv::test::Child live(MELV_STORE_CHILD, {"job", kPrinter, "2000"});
  ASSERT_TRUE(dead.started() && live.started());
  for (melv::test::Child *child : {&dead, &live})
    while (child->out().find(';') == std::string::npos)
      ASSERT_TRUE(child->wait_for(child->out().size() + 1)) << child->err();
  const DWORD dead_id = static_cast<DWORD>(std::stoul(dead.out()));
  const DWORD live_id = static_cast<DWORD>(std::stoul(live.out()));
  dead.kill_now();
  dead.finish();
  DOC_INFO_1W doc{};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_TRUE(melv::test::job_info(printer_, dead_id, 1).empty()) << "the dead job is deleted";
  const std::vector<BYTE> record = melv::test::job_info(printer_, live_id, 1);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(record.data())->Status, JOB_STATUS_SPOOLING) << "a live one stays";
  char dead_name[16], live_name[16];
  std::snprintf(dead_name, sizeof dead_name, "%05u", static_cast<unsigned>(dead_id));
  std::snprintf(live_name, sizeof live_name, "%05u", static_cast<unsigned>(live_id));
  int live_files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(port)) {
    EXPECT_EQ(entry.path().filename().string().find(dead_name), std::string::npos) << entry.path();
    live_files += entry.path().filename().string().find(live_name) != std::string::npos;
  }
  EXPECT_EQ(live_files, 3) << "the live job's record, spooled data and progress";
  EXPECT_TRUE(AbortPrinter(printer_));
}

// A job whose data its own process was to take (PlatSpoolerCollectJob) and
// whose process was killed after the job ended holds data nobody takes: the
// next job on the port deletes it, record and data. A job ended without a
// collector is a printed job, and stays with its file.
TEST_F(StoreProcesses, TheNextJobDeletesEndedJobsWhoseCollectorDied) {
  const auto port = melv::test::host_path(u"C:\\Windows\\system32\\spool\\ports\\KESTRO%0020A");
  struct Case {
    const char *what;
    const char *mode;
    bool stays;
  };
  const Case cases[] = {
      {"collected by a process killed before it took the data", "collect", false},
      {"printed, nobody to collect it", "print", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    melv::test::Child child(MELV_STORE_CHILD, {"ended", kPrinter, "3000", c.mode});
    ASSERT_TRUE(child.started());
    while (child.out().find(';') == std::string::npos) ASSERT_TRUE(child.wait_for(child.out().size() + 1)) << child.err();
    const DWORD id = static_cast<DWORD>(std::stoul(child.out()));
    child.kill_now();
    child.finish();
    char name[16];
    std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
    EXPECT_TRUE(std::filesystem::exists(port / (std::string(name) + ".prn"))) << "the job ended";

    DOC_INFO_1W doc{};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_TRUE(AbortPrinter(printer_));
    EXPECT_EQ(melv::test::job_info(printer_, id, 1).empty(), !c.stays);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(port))
      if (entry.path().filename().string().find(name) != std::string::npos) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> stays = {std::string(name) + ".job", std::string(name) + ".prn"};
    EXPECT_EQ(left, c.stays ? stays : std::vector<std::string>());
  }
}

}  // namespace
