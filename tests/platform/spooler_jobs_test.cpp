// Jobs of the stand-in spooler: opening and ending them per handle, and
// GetJobW at levels 1 and 2 with the two-call protocol.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {
namespace spooler_jobs_test {

using melv::test::add_test_printer;
using melv::test::TestPrinter;

class SpoolerJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    TestPrinter printer;
    printer.devmode = melv::test::test_devmode(16, 0x5A);
    ASSERT_TRUE(add_test_printer(printer));
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  DWORD start(const char16_t *name, const char16_t *datatype = nullptr) {
    doc_name_ = name == nullptr ? u"" : name;
    DOC_INFO_1W doc{name == nullptr ? nullptr : reinterpret_cast<LPWSTR>(doc_name_.data()), nullptr,
                    datatype == nullptr ? nullptr : const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(datatype))};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  std::vector<BYTE> job(HANDLE printer, DWORD id, DWORD level) {
    DWORD needed = 0;
    if (GetJobW(printer, id, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    std::vector<BYTE> block(needed);
    if (!GetJobW(printer, id, level, block.data(), needed, &needed)) return {};
    return block;
  }

  HANDLE printer_ = nullptr;
  std::u16string doc_name_;
};

std::u16string text(LPCWSTR p) { return p == nullptr ? u"<null>" : reinterpret_cast<const char16_t *>(p); }

TEST_F(SpoolerJobs, GetJobAnswersBothLevelsForAnOpenJob) {
  const DWORD id = start(u"Invoice 7");
  ASSERT_NE(id, 0u);
  const std::vector<BYTE> one = job(printer_, id, 1);
  ASSERT_FALSE(one.empty());
  const auto *j1 = reinterpret_cast<const JOB_INFO_1W *>(one.data());
  EXPECT_EQ(j1->JobId, id);
  EXPECT_EQ(text(j1->pPrinterName), u"Kestro A");
  EXPECT_EQ(text(j1->pDocument), u"Invoice 7");
  EXPECT_EQ(text(j1->pDatatype), u"RAW");
  EXPECT_EQ(j1->pMachineName, nullptr);
  EXPECT_EQ(j1->Status, JOB_STATUS_SPOOLING);
  EXPECT_GE(j1->Submitted.wYear, 2000);

  // Another handle on the printer sees the job; level 2 carries the
  // printer's driver and device mode.
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &other, nullptr));
  const std::vector<BYTE> two = job(other, id, 2);
  ASSERT_FALSE(two.empty());
  const auto *j2 = reinterpret_cast<const JOB_INFO_2W *>(two.data());
  EXPECT_EQ(text(j2->pDocument), u"Invoice 7");
  EXPECT_EQ(text(j2->pDriverName), melv::test::kTestDriver);
  EXPECT_EQ(text(j2->pPrintProcessor), u"winprint");
  EXPECT_EQ(text(j2->pNotifyName), text(j2->pUserName));
  ASSERT_NE(j2->pDevMode, nullptr);
  EXPECT_EQ(j2->pDevMode->dmSize, 220);
  EXPECT_EQ(j2->pDevMode->dmDriverExtra, 16);
  ClosePrinter(other);

  // A block one byte short is refused with the size.
  DWORD needed = 0;
  std::vector<BYTE> small(two.size() - 1);
  EXPECT_FALSE(GetJobW(printer_, id, 2, small.data(), static_cast<DWORD>(small.size()), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, two.size());
}

TEST_F(SpoolerJobs, JobsEndWithTheirDocumentOrHandle) {
  const DWORD id = start(nullptr, u"NT EMF 1.008");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(start(u"second"), 0u) << "one open job per handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  const std::vector<BYTE> one = job(printer_, id, 1);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(one.data())->pDocument, nullptr);
  EXPECT_EQ(text(reinterpret_cast<const JOB_INFO_1W *>(one.data())->pDatatype), u"NT EMF 1.008");

  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, id, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(GetJobW(printer_, id + 100, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(EndDocPrinter(printer_));
  const std::vector<BYTE> ended = job(printer_, id, 1);
  ASSERT_FALSE(ended.empty()) << "an ended job keeps its record";
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(ended.data())->Status, JOB_STATUS_PRINTED);
  EXPECT_FALSE(EndDocPrinter(printer_));

  // Closing the handle ends its job; the next job gets a new id.
  const DWORD next = start(u"third");
  EXPECT_GT(next, id);
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &other, nullptr));
  ClosePrinter(printer_);
  printer_ = nullptr;
  const std::vector<BYTE> closed = job(other, next, 1);
  ASSERT_FALSE(closed.empty());
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(closed.data())->Status, JOB_STATUS_PRINTED);
  ClosePrinter(other);

  // A document name beyond 1024 characters is refused.
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &printer_, nullptr));
  const std::u16string long_name(1025, u'x');
  EXPECT_EQ(start(long_name.c_str()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The number of files in the state root's lock folder of store files.
size_t LockFiles() {
  size_t count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(melv::test::root() / "locks/files", ec);
       it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}

// Every job writes its record, a store file of its own name, under a lock
// of that name: the lock files go with their last holder, so their number
// does not grow with the jobs printed.
TEST_F(SpoolerJobs, LockFilesDoNotGrowWithJobs) {
  const auto print = [&] {
    ASSERT_NE(start(u"doc"), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer_, const_cast<char *>("data"), 4, &written));
    ASSERT_TRUE(EndDocPrinter(printer_));
  };
  print();
  const size_t after_one = LockFiles();
  for (int i = 0; i < 5; ++i) print();
  EXPECT_EQ(LockFiles(), after_one);
}

// A job's file is made under a temporary's name and locked before it takes
// its own; a writer of another job in the port folder clears the
// temporaries nobody holds. A job that starts while another writes beside
// it (stopped between its temporary's open and its lock, where the other
// sweeps) starts all the same.
TEST_F(SpoolerJobs, AJobStartsWhileAnotherWritesItsRecordBesideIt) {
  // The job numbers' file first, then the job's spooled data.
  constexpr LONG kJobFile = 2;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatTestSetFault(PLAT_FAULT_TEMPORARY_OPEN_STOP, kJobFile);
    const DWORD id = start(u"stopped");
    ::_exit(id != 0 && EndDocPrinter(printer_) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  // Another job's start and end write its record in the same port folder.
  ASSERT_NE(start(u"beside"), 0u);
  EXPECT_TRUE(EndDocPrinter(printer_));
  ASSERT_EQ(::kill(child, SIGCONT), 0);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stopped job failed: " << status;
}

// The spooler's job numbers damaged outside it, or no file in their place,
// are set aside and named, and the numbers start again: a job that still
// waits in the port keeps its number, and its data, to itself.
TEST_F(SpoolerJobs, DamagedJobNumbersAreSetAsideAndNoJobTakesAWaitingOnesNumber) {
  const DWORD waiting = start(u"waiting");
  ASSERT_NE(waiting, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char *>("kept"), 4, &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  WCHAR port[MAX_PATH];
  char host[4096];
  const DWORD length = PlatSpoolerPortFolder(printer_, port, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  const DWORD host_length = PlatHostPath(port, host, sizeof host);
  ASSERT_TRUE(host_length > 0 && host_length < sizeof host);
  char data_name[32];
  std::snprintf(data_name, sizeof data_name, "/%05lu.prn", static_cast<unsigned long>(waiting));
  const std::filesystem::path data = std::string(host, host_length) + data_name;
  ASSERT_EQ(melv::test::read_file(data), "kept");

  const std::filesystem::path numbers = melv::test::root() / "spooler/jobs.ids";
  const auto replace = [&](const std::string &bytes) {
    melv::test::write_file(std::filesystem::relative(numbers, melv::test::root()), bytes);
    return true;
  };
  const struct {
    const char *name;
    std::function<bool()> damage;
  } cases[] = {
      {"cut", [&] { return replace(melv::test::read_file(numbers).substr(0, 20)); }},
      {"other bytes", [&] { return replace(std::string(200, '\x9c')); }},
      {"a folder", [&] { return std::filesystem::remove(numbers) && std::filesystem::create_directory(numbers); }},
      {"a FIFO", [&] { return std::filesystem::remove(numbers) && ::mkfifo(numbers.c_str(), 0600) == 0; }},
      {"a link to a device",
       [&] { return std::filesystem::remove(numbers) && ::symlink("/dev/zero", numbers.c_str()) == 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.damage());
    ::testing::internal::CaptureStderr();
    const DWORD id = start(u"next");
    const std::string report = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(id, 0u) << GetLastError();
    EXPECT_NE(id, waiting);
    EXPECT_NE(report.find("the spooler's record of job numbers is damaged"), std::string::npos) << report;
    EXPECT_NE(report.find("set aside as " + numbers.string() + ".damaged"), std::string::npos) << report;
    ASSERT_TRUE(EndDocPrinter(printer_));
    std::filesystem::rename(numbers.string() + ".damaged", numbers.string() + "." + std::to_string(&c - cases));
  }
  EXPECT_EQ(melv::test::read_file(data), "kept");
}

}  // namespace spooler_jobs_test
}  // namespace
