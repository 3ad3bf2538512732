// The project's output library, loaded by its platform name from the driver
// folder as the graphics driver loads it: a document's bytes land in the
// printer's port folder as one job file, pages are counted, and a failed or
// short write keeps the job from ever appearing under its final name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "output_helpers.hpp"
#include "plat/errors.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::OpenJob;
using melv::test::OutputLibrary;

// Reinterprets the start of a job-record block as JOB_INFO_2W; the block must be non-empty, which
// the test checks before each use.
const JOB_INFO_2W &info2(const std::vector<BYTE> &block) { return *reinterpret_cast<const JOB_INFO_2W *>(block.data()); }

// Each test gets a fresh job open on a printer with the given port folder, and the output library
// loaded; a failed ASSERT in SetUp stops the test before its body runs.
class OutputLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // job_.printer and job_.id are what start_doc and start_doc_ex take, so every test works on
    // this one open job unless it opens its own.
    ASSERT_TRUE(job_.start(u"C:\\ports\\kestro"));
    ASSERT_TRUE(library_.load());
  }

  // Adapts a std::string to the library's write, which takes a non-const buffer; the size narrows
  // to DWORD, which holds the 4096- and 100-byte buffers the tests pass.
  BOOL write(HANDLE output, const std::string &bytes, DWORD &written) {
    return library_.write(output, const_cast<char *>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
  }

  OpenJob job_;
  OutputLibrary library_;
};

// Two pages of three 4096-byte pieces each make 24576 bytes in all, and the file must hold them in
// write order.
TEST_F(OutputLibraryTest, TwoPagesEndAsOneJobFileOfExactlyTheBytes) {
  HANDLE output = library_.start_doc_ex(job_.printer, job_.id);
  ASSERT_NE(output, nullptr);
  std::string all;
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(library_.start_page(output));
    for (int piece = 0; piece < 3; ++piece) {
      // Each piece gets its own letter, 'a' + page * 3 + piece, so page 1 piece 2 is 'f'; a
      // dropped or misordered piece changes the file.
      const std::string bytes(4096, static_cast<char>('a' + page * 3 + piece));
      DWORD written = 0;
      ASSERT_TRUE(write(output, bytes, written));
      EXPECT_EQ(written, bytes.size());
      all += bytes;
    }
    ASSERT_TRUE(library_.end_page(output));
    // The job file appears under its final name only at end_doc, so after each end_page it must
    // still be absent.
    EXPECT_FALSE(std::filesystem::exists(job_.job_file())) << "no job file before the end";
  }
  EXPECT_TRUE(library_.end_doc(output));
  library_.close(output);

  EXPECT_EQ(melv::test::read_file(job_.job_file()), all);
  // In the level-2 record, TotalPages counts the end_page calls, Size the bytes written, and
  // Status shows the job printed once end_doc succeeded.
  const std::vector<BYTE> record = melv::test::job_info(job_.printer, job_.id, 2);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(info2(record).TotalPages, 2u);
  EXPECT_EQ(info2(record).Size, all.size());
  EXPECT_EQ(info2(record).Status, JOB_STATUS_PRINTED);
}

// In each case the second of two 100-byte writes goes wrong; the document must then fail to end,
// and both the job file and the job's record must be gone.
TEST_F(OutputLibraryTest, AFailedOrShortWriteKeepsTheJobFromPrinting) {
  struct Case {
    const char *what;
    const char *fault;     // a named fault set to 2 (the second write), or none
    bool spooler_refuses;  // the spooler fails the second WritePrinter
    BOOL answer;           // of the second write
    DWORD written;         // of the second write
  };
  const Case cases[] = {
      {"the second write fails", PLAT_FAULT_MELVOUT_WRITE_FAIL, false, FALSE, 0},
      {"the second write is short", PLAT_FAULT_MELVOUT_WRITE_SHORT, false, TRUE, 50},
      {"the spooler refuses the second write", nullptr, true, FALSE, 0},
  };
  // Each case opens a job on its own numbered printer, so one case's spoiled job cannot touch the
  // next.
  int printer = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fault value of 2 fires on the second write only, so the first write still succeeds.
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 2);
    // Makes the spooler's second WritePrinter call fail with ERROR_DISK_FULL.
    if (c.spooler_refuses) PlatTestFailCall(PLAT_CALL_WRITE_PRINTER, 2, nullptr, ERROR_DISK_FULL);
    OpenJob job;
    ASSERT_TRUE(job.start(u"C:\\ports\\faults", u"Kestro " + melv::test::wide(std::to_string(++printer))));
    HANDLE output = library_.start_doc(job.printer, job.id);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(library_.start_page(output));
    DWORD written = 0;
    EXPECT_TRUE(write(output, std::string(100, 'x'), written));
    // A short write answers TRUE but reports only 50 of the 100 bytes; written is taken from this
    // second call.
    EXPECT_EQ(write(output, std::string(100, 'y'), written), c.answer);
    EXPECT_EQ(written, c.written);
    // end_page's result is left unchecked; what matters is that end_doc then fails.
    library_.end_page(output);
    EXPECT_FALSE(library_.end_doc(output)) << "a spoiled document does not end as printed";
    library_.close(output);
    EXPECT_FALSE(std::filesystem::exists(job.job_file()));
    EXPECT_FALSE(std::filesystem::exists(job.record_file())) << "the spoiled job was deleted";
    // Clears the fault so that the next case starts without it.
    if (c.fault != nullptr) PlatTestSetFault(c.fault, 0);
  }
}

// A fault injected at start or at end_page is reported through GetLastError with the injected
// code, and a failed end_page leaves the document usable.
TEST_F(OutputLibraryTest, StartAndPageFaultsAnswerTheirFailure) {
  // For this fault the value is the error code to report, not a call count.
  PlatTestSetFault(PLAT_FAULT_MELVOUT_START, ERROR_NOT_READY);
  EXPECT_EQ(library_.start_doc(job_.printer, job_.id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  PlatTestSetFault(PLAT_FAULT_MELVOUT_START, 0);

  // Only a job open on that printer is taken.
  EXPECT_EQ(library_.start_doc(job_.printer, job_.id + 1), nullptr);
  // A job id that is not open on the printer gives ERROR_INVALID_PARAMETER, and a null printer
  // gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(library_.start_doc(nullptr, job_.id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HANDLE output = library_.start_doc(job_.printer, job_.id);
  ASSERT_NE(output, nullptr);
  PlatTestSetFault(PLAT_FAULT_MELVOUT_ENDPAGE, ERROR_NOT_READY);
  EXPECT_FALSE(library_.end_page(output));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  PlatTestSetFault(PLAT_FAULT_MELVOUT_ENDPAGE, 0);
  // With the fault cleared, the same page ends normally.
  EXPECT_TRUE(library_.end_page(output)) << "the job goes on";
  EXPECT_TRUE(library_.end_doc(output));
  library_.close(output);
  // No write was made, so the job file exists but is empty.
  EXPECT_EQ(melv::test::read_file(job_.job_file()), "");

  // A closed or made-up output handle is refused, never followed.
  DWORD written = 0;
  char byte = 'x';
  // output is already closed and 0x1234 was never issued; write must refuse both with
  // ERROR_INVALID_HANDLE, and end_doc and close are called on them too.
  for (HANDLE bad : {output, reinterpret_cast<HANDLE>(0x1234)}) {
    EXPECT_FALSE(library_.write(bad, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(library_.end_doc(bad));
    library_.close(bad);
  }
}

}  // namespace
