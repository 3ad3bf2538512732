// Job data and ports: what WritePrinter takes lands in the printer's port
// folder as one job file when the job ends, never earlier and never in part;
// records every handle reads; failed and aborted jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::add_test_printer;
using melv::test::TestPrinter;

// Views the first entry of a level 2 job block, from either GetJobW or EnumJobsW, as a
// JOB_INFO_2W.
const JOB_INFO_2W &info2(const std::vector<BYTE> &block) { return *reinterpret_cast<const JOB_INFO_2W *>(block.data()); }

// printer_ holds the handle to "Kestro A" once add has run. Tests that close or delete the printer
// set printer_ to null so TearDown does not close it again.
class SpoolerPorts : public ::testing::Test {
 protected:
  // Adds "Kestro A" on the given port and opens it with default access. When an ASSERT fails here,
  // only add returns, and printer_ stays null.
  void add(const std::u16string &port) {
    TestPrinter printer;
    printer.port = port;
    ASSERT_TRUE(add_test_printer(printer));
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  // Starts a job named "Report" with a null data type, so the handle's own data type applies.
  // Returns the job id, or 0 on failure.
  DWORD start(HANDLE printer) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Report")), nullptr, nullptr};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  // Succeeds only when WritePrinter succeeds and reports every byte taken, so a short write also
  // counts as failure.
  bool write(HANDLE printer, const std::string &bytes) {
    DWORD written = 0;
    return WritePrinter(printer, const_cast<char *>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
           written == bytes.size();
  }

  // The names in a port folder that the platform API would show.
  static std::vector<std::string> visible_files(const std::filesystem::path &folder) {
    // Names containing '|' are the spooler's working files, such as the "~|" spooling and progress
    // files, and are left out. The error code is swallowed, so a missing folder gives an empty
    // list.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().filename().string().find('|') == std::string::npos)
        names.push_back(entry.path().filename().string());
    // Sorts the names so comparisons do not depend on directory order; a job's ".job" name sorts
    // before its ".prn".
    std::sort(names.begin(), names.end());
    return names;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(SpoolerPorts, AJobEndsAsOneFileOfExactlyItsBytes) {
  struct Case {
    std::u16string port;
    std::u16string folder;  // platform path of the port folder
  };
  // A path port spools into that folder itself. "nul:" spools into a folder under spool\ports that
  // is named after the printer.
  const Case cases[] = {
      {u"C:\\ports\\kestro", u"C:\\ports\\kestro"},
      {u"nul:", u"C:\\Windows\\system32\\spool\\ports\\KESTRO%0020A"},
  };
  // Each case adds the printer again. The end of the loop deletes it, so the next add with the
  // same name succeeds.
  for (const Case &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.port));
    add(c.port);
    const std::filesystem::path folder = melv::test::host_path(c.folder);
    const DWORD id = start(printer_);
    ASSERT_NE(id, 0u);
    const std::string page1(5000, 'a'), page2 = "second page";
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(write(printer_, page1));
    ASSERT_TRUE(EndPagePrinter(printer_));
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(write(printer_, page2));
    ASSERT_TRUE(EndPagePrinter(printer_));

    // While open: a record says what is spooled so far, no job file yet.
    std::vector<BYTE> open = melv::test::job_info(printer_, id, 2);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(info2(open).Status, JOB_STATUS_SPOOLING);
    EXPECT_EQ(info2(open).TotalPages, 2u);
    EXPECT_EQ(info2(open).Size, page1.size() + page2.size());
    char name[16];
    // Job files are named by the id in five digits with leading zeros; job 3 gives "00003".
    std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
    // While the job spools, only its record is visible; the data so far lies under a hidden name.
    EXPECT_EQ(visible_files(folder), std::vector<std::string>{std::string(name) + ".job"});

    ASSERT_TRUE(EndDocPrinter(printer_));
    // The end of the job makes the data file appear in one piece, beside the record.
    EXPECT_EQ(visible_files(folder), (std::vector<std::string>{std::string(name) + ".job", std::string(name) + ".prn"}));
    EXPECT_EQ(melv::test::read_file(folder / (std::string(name) + ".prn")), page1 + page2);
    const std::vector<BYTE> done = melv::test::job_info(printer_, id, 2);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(info2(done).Status, JOB_STATUS_PRINTED);
    EXPECT_EQ(info2(done).TotalPages, 2u);
    EXPECT_EQ(info2(done).PagesPrinted, 2u);
    EXPECT_EQ(info2(done).Size, page1.size() + page2.size());
    EXPECT_EQ(melv::test::narrow(reinterpret_cast<const char16_t *>(info2(done).pDocument)), "Report");

    // Deleting needs an administering handle. printer_ is closed and cleared first so TearDown
    // skips it.
    ClosePrinter(printer_);
    printer_ = nullptr;
    HANDLE admin = nullptr;
    PlatSpoolerActAsAdministrator(TRUE);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &admin, &all));
    ASSERT_TRUE(DeletePrinter(admin));
    ClosePrinter(admin);
    PlatSpoolerActAsAdministrator(FALSE);
  }
}

// Data is taken in small pieces and large ones, in any mix: at each page end
// the data file holds every byte taken so far, in order.
TEST_F(SpoolerPorts, EachPageEndLeavesEveryByteTakenInTheDataFile) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  const DWORD id = start(printer_);
  char name[16];
  std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
  // The open job's data file is hidden by its '|' until the job ends.
  const std::filesystem::path spooled = folder / ("~|" + std::string(name) + ".spooling");
  std::string taken;
  // Each byte depends on its offset in the whole stream, so a dropped, repeated or reordered piece
  // changes the file. The first piece of 8, with nothing taken yet, gives "abcabcab"; the next
  // piece, with 8 taken, starts at 'i'.
  const auto piece = [&taken](size_t size) {
    std::string bytes(size, '\0');
    for (char &b : bytes) b = static_cast<char>('a' + taken.size() % 23 + (&b - bytes.data()) % 3);
    taken += bytes;
    return bytes;
  };
  // The piece sizes of each page: small ones gathered, a run of them past
  // the gathering size, large ones between small ones.
  const std::vector<std::vector<size_t>> pages = {
      {8, 8, 8}, std::vector<size_t>(200, 4096), {100, size_t{1} << 20, 100}, {300000}, {5, 270000, 7}};
  // Page sizes run from three 8-byte pieces to a single 1 MiB piece. After each page end, the file
  // must equal everything taken so far.
  for (const std::vector<size_t> &page : pages) {
    SCOPED_TRACE(std::to_string(page.size()) + " pieces, the first of " + std::to_string(page.front()));
    ASSERT_TRUE(StartPagePrinter(printer_));
    for (const size_t size : page) ASSERT_TRUE(write(printer_, piece(size)));
    ASSERT_TRUE(EndPagePrinter(printer_));
    // EXPECT_TRUE with == keeps megabyte-long strings out of the failure message.
    EXPECT_TRUE(melv::test::read_file(spooled) == taken);
  }
  // Bytes written after the last page end, with no page open, still reach the finished file.
  ASSERT_TRUE(write(printer_, piece(5)));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(melv::test::read_file(folder / (std::string(name) + ".prn")) == taken);
}

// An open job's record takes the pages and bytes of its last page end
// from the progress file beside it only when they are whole; a cut or torn
// one leaves the counts the record was written with. The end writes the
// record whole, whatever the progress file says, and removes it.
TEST_F(SpoolerPorts, AnOpenJobsCountsAreTakenOnlyWhole) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  const DWORD id = start(printer_);
  // Data is written with no StartPagePrinter; the EndPagePrinter still counts it as one page of 3
  // bytes.
  ASSERT_TRUE(write(printer_, "abc"));
  ASSERT_TRUE(EndPagePrinter(printer_));
  std::vector<BYTE> open = melv::test::job_info(printer_, id, 2);
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(info2(open).TotalPages, 1u);
  EXPECT_EQ(info2(open).Size, 3u);

  char name[16];
  std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
  // Each open job has its own hidden progress file beside its record.
  const std::filesystem::path progress = folder / ("~|" + std::string(name) + ".progress");
  struct Case {
    const char *name;
    std::vector<DWORD> counts;  // none: no file
    DWORD pages, size;
  };
  // A whole progress file is four DWORDs: the pages, the size, then the bitwise complement of
  // each. In every other case the record's start-of-job counts of 0 and 0 stand; the 1 page and 3
  // bytes seen above came from the progress file.
  const Case cases[] = {
      {"whole", {5, 9, ~DWORD{5}, ~DWORD{9}}, 5, 9},
      {"cut short", {5, 9}, 0, 0},
      {"a size that is not its complement's", {5, 9, ~DWORD{5}, ~DWORD{8}}, 0, 0},
      {"pages that are not their complement's", {5, 9, ~DWORD{4}, ~DWORD{9}}, 0, 0},
      {"empty", {}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // write_file takes a path relative to the state root, and an empty vector writes an empty
    // file.
    melv::test::write_file(std::filesystem::relative(progress, melv::test::root()),
                           std::string_view(reinterpret_cast<const char *>(c.counts.data()), c.counts.size() * sizeof(DWORD)));
    open = melv::test::job_info(printer_, id, 2);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(info2(open).Status, JOB_STATUS_SPOOLING);
    EXPECT_EQ(info2(open).TotalPages, c.pages);
    EXPECT_EQ(info2(open).Size, c.size);
  }
  ASSERT_TRUE(EndDocPrinter(printer_));
  const std::vector<BYTE> done = melv::test::job_info(printer_, id, 2);
  ASSERT_FALSE(done.empty());
  // The end writes the job's own counts of 1 page and 3 bytes, not what was last planted in the
  // progress file.
  EXPECT_EQ(info2(done).TotalPages, 1u);
  EXPECT_EQ(info2(done).Size, 3u);
  EXPECT_FALSE(std::filesystem::exists(progress));
}

TEST_F(SpoolerPorts, EveryHandleListsThePrintersJobsInOrder) {
  add(u"C:\\ports\\k");
  const DWORD first = start(printer_);
  ASSERT_TRUE(write(printer_, "one"));
  ASSERT_TRUE(EndDocPrinter(printer_));
  const DWORD second = start(printer_);
  // The second job is left open, so the list holds one printed job and one spooling job.
  ASSERT_GT(second, first);

  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &other, nullptr));
  DWORD count = 0;
  // Enumerated through another handle, the list comes in id order with positions counted from 1.
  const std::vector<BYTE> all = melv::test::jobs_info(other, 1, count);
  ASSERT_EQ(count, 2u);
  const auto *jobs = reinterpret_cast<const JOB_INFO_1W *>(all.data());
  EXPECT_EQ(jobs[0].JobId, first);
  EXPECT_EQ(jobs[0].Status, JOB_STATUS_PRINTED);
  EXPECT_EQ(jobs[0].Position, 1u);
  EXPECT_EQ(jobs[1].JobId, second);
  EXPECT_EQ(jobs[1].Status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(jobs[1].Position, 2u);

  // A window of the list, and a block one byte short.
  DWORD needed = 0, returned = 0;
  // FirstJob 1 at level 2 begins at the second entry, counting from 0, and asks for up to 5 jobs.
  // The first call, with no block, only reports the size needed.
  EXPECT_FALSE(EnumJobsW(other, 1, 5, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(EnumJobsW(other, 1, 5, 2, block.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(info2(block).JobId, second);
  // From the first entry with a block one byte short, the call fails and returns no entries.
  EXPECT_FALSE(EnumJobsW(other, 0, 5, 2, block.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(returned, 0u);
  // A start past the two jobs succeeds with no entries, even with no block.
  EXPECT_TRUE(EnumJobsW(other, 7, 5, 1, nullptr, 0, &needed, &returned)) << "past the end: none";
  EXPECT_EQ(returned, 0u);
  ClosePrinter(other);
}

// A printed job stays in the list while its data is in the port folder;
// once the data is taken (the printer read it) the job leaves the list and
// its record the folder, so a printer that prints for years keeps no more
// records than it has jobs waiting.
TEST_F(SpoolerPorts, PrintedJobsLeaveTheListOnceTheirDataIsTaken) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  // Builds a job file's path from the five-digit id and the extension.
  const auto file = [&](DWORD id, const char *extension) {
    char name[16];
    std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
    return folder / (std::string(name) + extension);
  };
  struct Round {
    int jobs;
    bool taken;  // each job's data is taken once it ended
  };
  // 40 jobs are taken, then 2 are left waiting, then 3 more are taken, so taken jobs come both
  // before and after the waiting ones.
  const Round rounds[] = {{40, true}, {2, false}, {3, true}};
  std::vector<DWORD> waiting, gone;
  for (const Round &round : rounds) {
    for (int i = 0; i < round.jobs; ++i) {
      const DWORD id = start(printer_);
      ASSERT_NE(id, 0u);
      ASSERT_TRUE(write(printer_, "page"));
      ASSERT_TRUE(EndDocPrinter(printer_));
      if (!round.taken) {
        waiting.push_back(id);
        continue;
      }
      // Removing the .prn file stands for the printer reading the data.
      ASSERT_TRUE(std::filesystem::remove(file(id, ".prn")));
      gone.push_back(id);
    }
  }
  DWORD count = 0;
  const std::vector<BYTE> all = melv::test::jobs_info(printer_, 1, count);
  // Only the waiting jobs remain listed, in the order they started.
  ASSERT_EQ(count, waiting.size()) << "only the jobs whose data waits";
  const auto *jobs = reinterpret_cast<const JOB_INFO_1W *>(all.data());
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(jobs[i].JobId, waiting[i]);
    EXPECT_EQ(jobs[i].Status, JOB_STATUS_PRINTED);
  }
  for (const DWORD id : gone) {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed)) << id;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A taken job is unknown to GetJobW, and its record file is gone as well.
    EXPECT_FALSE(std::filesystem::exists(file(id, ".job"))) << id;
  }
  for (const DWORD id : waiting) EXPECT_FALSE(melv::test::job_info(printer_, id, 2).empty()) << id;
}

// A printer removed after printing leaves no record of a job whose data was
// taken (its next job, which would have removed it, never comes); a job
// whose data still waits keeps its record beside the data.
TEST_F(SpoolerPorts, ARemovedPrinterTakesTheRecordsOfItsTakenJobsWithIt) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  std::vector<DWORD> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(start(printer_));
    ASSERT_NE(ids.back(), 0u);
    ASSERT_TRUE(write(printer_, "page"));
    ASSERT_TRUE(EndDocPrinter(printer_));
  }
  char waiting[16];
  std::snprintf(waiting, sizeof waiting, "%05u", static_cast<unsigned>(ids.back()));
  for (const std::string &name : visible_files(folder)) {
    // ids.back() is the one job whose data is kept; every other .prn is removed.
    if (name.ends_with(".prn") && !name.starts_with(waiting)) {
      ASSERT_TRUE(std::filesystem::remove(folder / name));
    }
  }
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &admin, &all));
  EXPECT_TRUE(DeletePrinter(admin));
  ClosePrinter(admin);
  PlatSpoolerActAsAdministrator(FALSE);
  // After the delete, only the waiting job's record and data remain in the folder.
  EXPECT_EQ(visible_files(folder),
            (std::vector<std::string>{std::string(waiting) + ".job", std::string(waiting) + ".prn"}));
}

// Finding one job reads its own record: another job's damaged record does
// not hide it.
TEST_F(SpoolerPorts, AJobIsFoundBesideADamagedRecord) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  const DWORD first = start(printer_);
  ASSERT_TRUE(write(printer_, "one"));
  ASSERT_TRUE(EndDocPrinter(printer_));
  const DWORD second = start(printer_);
  ASSERT_NE(second, 0u);
  char name[16];
  std::snprintf(name, sizeof name, "%05u.job", static_cast<unsigned>(first));
  // Bytes that do not parse as a record are written over the first job's record, which has already
  // ended.
  constexpr char kDamaged[] = "\xff\xfe\x00 not a record";
  melv::test::write_file(folder / name, std::string(kDamaged, sizeof kDamaged - 1));
  const std::vector<BYTE> record = melv::test::job_info(printer_, second, 1);
  ASSERT_FALSE(record.empty()) << GetLastError();
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(record.data())->JobId, second);
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(record.data())->Status, JOB_STATUS_SPOOLING);
  // The damaged first job still counts ahead in the port, so the second job sits at position 2.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(record.data())->Position, 2u) << "behind the first in the port";
  ASSERT_TRUE(EndDocPrinter(printer_));
}

TEST_F(SpoolerPorts, AFailedWriteSpoilsTheJobAndNoFileAppears) {
  add(u"C:\\ports\\k");
  const std::filesystem::path folder = melv::test::host_path(u"C:\\ports\\k");
  const DWORD id = start(printer_);
  ASSERT_TRUE(write(printer_, "kept"));
  // Makes the next WritePrinter fail with ERROR_DISK_FULL. The bytes already taken ("kept") are
  // lost with the job.
  PlatTestFailCall(PLAT_CALL_WRITE_PRINTER, 1, nullptr, ERROR_DISK_FULL);
  DWORD written = 99;
  char bytes[] = "lost";
  EXPECT_FALSE(WritePrinter(printer_, bytes, 4, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // A failed write reports 0 bytes taken and overwrites the 99 set before it.
  EXPECT_EQ(written, 0u);
  // Once the job is spoiled, a write with no fault set fails too.
  EXPECT_FALSE(WritePrinter(printer_, bytes, 4, &written)) << "a spoiled job takes nothing more";
  EXPECT_FALSE(EndDocPrinter(printer_)) << "the end is no success";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  char name[16];
  std::snprintf(name, sizeof name, "%05u", static_cast<unsigned>(id));
  // No .prn appears; only the record, marked with JOB_STATUS_ERROR, remains.
  EXPECT_EQ(visible_files(folder), std::vector<std::string>{std::string(name) + ".job"});
  const std::vector<BYTE> record = melv::test::job_info(printer_, id, 1);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W *>(record.data())->Status, JOB_STATUS_ERROR);
  // Walks every entry, hidden ones included, to show no spooling file is left.
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("spooling"), std::string::npos) << "the spooled part is gone";
}

TEST_F(SpoolerPorts, AbortPrinterDeletesTheJob) {
  add(u"C:\\ports\\k");
  const DWORD id = start(printer_);
  ASSERT_TRUE(write(printer_, "draft"));
  // Aborting removes both the record and the data: GetJobW no longer finds the job, and the port
  // folder ends up empty.
  ASSERT_TRUE(AbortPrinter(printer_));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(std::filesystem::is_empty(melv::test::host_path(u"C:\\ports\\k")));
  // With the job gone, a second abort finds no open job.
  EXPECT_FALSE(AbortPrinter(printer_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
}

TEST_F(SpoolerPorts, PageAndDataCallsNeedAnOpenJob) {
  add(u"nul:");
  DWORD written = 7;
  char byte = 'x';
  struct Call {
    const char *name;
    BOOL (*run)(HANDLE, char *, DWORD *);
  };
  // Each call is wrapped to one signature so the loop can run all three on a handle that has no
  // job.
  const Call calls[] = {
      {"StartPagePrinter", [](HANDLE h, char *, DWORD *) { return StartPagePrinter(h); }},
      {"EndPagePrinter", [](HANDLE h, char *, DWORD *) { return EndPagePrinter(h); }},
      {"WritePrinter", [](HANDLE h, char *b, DWORD *w) { return WritePrinter(h, b, 1, w); }},
  };
  for (const Call &call : calls) {
    SCOPED_TRACE(call.name);
    EXPECT_FALSE(call.run(printer_, &byte, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  }
  // The refused WritePrinter still sets written to 0, from the 7 set before it.
  EXPECT_EQ(written, 0u);
  ASSERT_NE(start(printer_), 0u);
  // Null data with a nonzero count is refused, and so is a null count pointer. Writing nothing
  // from null succeeds.
  EXPECT_FALSE(WritePrinter(printer_, nullptr, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, nullptr));
  EXPECT_TRUE(WritePrinter(printer_, nullptr, 0, &written)) << "nothing to write is fine";
}

TEST_F(SpoolerPorts, TheJobTakesTheDeviceModeAndDataTypeOfTheHandle) {
  add(u"nul:");
  // Uses 8 private bytes and its own mark, so the job's copy can be told apart from any other
  // device mode.
  std::string devmode = melv::test::test_devmode(8, 0x33);
  PRINTER_DEFAULTSW defaults{const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"NT EMF 1.008")),
                             reinterpret_cast<LPDEVMODEW>(devmode.data()), PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &h, &defaults));
  const DWORD id = start(h);
  const std::vector<BYTE> record = melv::test::job_info(h, id, 2);
  ASSERT_FALSE(record.empty());
  ASSERT_NE(info2(record).pDevMode, nullptr);
  // The job's device mode matches the handle's byte for byte over its full size, private bytes
  // included.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(info2(record).pDevMode), devmode.size()), devmode);
  EXPECT_EQ(melv::test::narrow(reinterpret_cast<const char16_t *>(info2(record).pDatatype)), "NT EMF 1.008");
  ClosePrinter(h);

  // A device mode of a size no device mode has is refused.
  reinterpret_cast<LPDEVMODEW>(devmode.data())->dmSize = 20;
  // The bad dmSize is caught when the printer is opened, before any job starts.
  EXPECT_FALSE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro A"), &h, &defaults));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolerPorts, TheServerHandleIsNoPrinter) {
  add(u"nul:");
  HANDLE server = nullptr;
  // A null name opens the server rather than a printer; printer and job calls on that handle fail
  // with ERROR_INVALID_HANDLE.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DOC_INFO_1W doc{};
  EXPECT_EQ(StartDocPrinterW(server, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(ClosePrinter(server));
  PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ALL_ACCESS};
  // A plain open of the server succeeds, but asking for server administration is refused to the
  // standard user.
  EXPECT_FALSE(OpenPrinterW(nullptr, &server, &admin)) << "a standard user does not administer the server";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
