// Document and page control: the job-name, notification and device-mode
// blocks of page 1, pass-through's first page, pages out of order, the job
// name's sources, an aborted job that still closes at the output, the
// settings merged once more for a print method the printer's ini does not
// hold, and a job whatever state its job-control library is in.
#include <gtest/gtest.h>

#include <string>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "merge_helpers.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_entry.hpp"
#include "plat/fault_names.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/testing.h"
#include "print_fixture.hpp"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

void BlankPage(HPLATHOST, int) {}

std::string Payload(const dump::Block &b) { return std::string(b.payload.begin(), b.payload.end()); }

const dump::Block *BlockOfKind(const PrintedJob &job, dump::BlockKind kind) {
  for (const dump::Block &b : job.got.blocks)
    if (b.kind == kind) return &b;
  return nullptr;
}

TEST_F(GrPrintTest, TheJobNameIsOneQuotedLineOfAtMost255Bytes) {
  struct Case {
    const char *name;
    std::u16string document;
    unsigned codePage;
    std::string expected;  // the name as the line quotes it
  };
  const std::u16string longName(300, u'a');
  // U+3042 is two bytes (0x82 0xA0) in code page 932: its lead byte would
  // be byte 232.
  const std::u16string leadAt232 = std::u16string(231, u'b') + u"\u3042c";
  const Case cases[] = {
      {"300 characters", longName, 1252, std::string(232, 'a')},
      {"a double quote", u"say \"hi\"", 1252, "say 'hi'"},
      {"a line break and an escape", u"one\r\n@PJL\x1b", 1252, "one  @PJL "},
      {"a double-byte character that would be split", leadAt232, 932, std::string(231, 'b')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    use_platform_ini("[system]\nansi_code_page = " + std::to_string(c.codePage) + "\n");
    const PrintedJob job = print({}, 1, BlankPage, nullptr, c.document.c_str());
    EXPECT_EQ(job.exit, 0) << job.got.messages();
    const dump::Block *line = BlockOfKind(job, dump::BlockKind::job_name);
    ASSERT_NE(line, nullptr);
    const std::string expected = "@PJL SET JOBNAME = \"" + c.expected + "\"\r\n";
    EXPECT_EQ(Payload(*line), expected);
    EXPECT_LE(line->length, 255u);
  }
}

TEST_F(GrPrintTest, TheNotificationLineCarriesTheSupportedNoticesChosen) {
  struct Case {
    const char *name;
    uint64_t complete, error, supportComplete, supportError;
    const char *value;
  };
  const Case cases[] = {
      {"both chosen and supported", 1, 1, 1, 1, "0x03"},
      {"chosen but unsupported", 1, 1, 0, 0, "0x00"},
      {"one of each", 1, 0, 1, 1, "0x01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The job's settings as the rules left them at the document's start.
    const auto choose = [&](HPLATHOST h) {
      SettingsContext *context = pdev_of(h)->settings;
      CfgSetItemValue(context, item::kdmFunc2SelectJobComplete, c.complete);
      CfgSetItemValue(context, item::kdmFunc2SelectJobErr, c.error);
      CfgSetItemValue(context, item::kdmSupportFunc2SelectJobComplete, c.supportComplete);
      CfgSetItemValue(context, item::kdmSupportFunc2SelectJobErr, c.supportError);
    };
    const PrintedJob job = print({}, 1, BlankPage, nullptr, u"Document", 0, choose);
    const dump::Block *line = BlockOfKind(job, dump::BlockKind::notification);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Payload(*line), std::string("@PJL COMMENT NOTIFICATION = \"") + c.value + "\" \r\n");
  }
}

// The blocks of a job without its job-start texts, in order.
std::vector<int> PageBlocks(const PrintedJob &job) {
  std::vector<int> codes = job.block_codes();
  codes.erase(codes.begin(), std::find_if(codes.begin(), codes.end(), [](int c) { return c != 0xF3 && c != 0xF7; }));
  return codes;
}

TEST_F(GrPrintTest, APassThroughJobsFirstPageHasNoPageBlocks) {
  // A pass-through job as the device read it at its enable.
  const auto passThrough = [](HPLATHOST h) { pdev_of(h)->state.passThrough = 1; };
  const PrintedJob job = print({}, 2, BlankPage, nullptr, u"Document", 0, passThrough);
  EXPECT_EQ(job.exit, 0) << job.got.messages();
  EXPECT_EQ(PageBlocks(job), (std::vector<int>{0xF4, 0xF0, 0xF5, 0xF1}));
  // The reader counts pages by their page-start blocks: the only one it
  // sees is the job's second.
  int starts = 0, ends = 0;
  for (const dump::Record &r : job.got.records) {
    starts += r.opcode == 96;
    ends += r.opcode == 97;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(pdev_of(hosts_.back())->state.pageCount, 2);
}

TEST_F(GrPrintTest, TheJudgeHookSendsTheDeviceModeOnPageOneOnly) {
  // The judge hook as the rules computed it at the document's start.
  const auto judge = [](HPLATHOST h) { pdev_of(h)->state.job.judgeHook = 1; };
  const PrintedJob job = print({}, 2, BlankPage, nullptr, u"Document", 0, judge);
  EXPECT_EQ(job.exit, 0) << job.got.messages();
  int blocks = 0;
  for (const dump::Block &b : job.got.blocks) {
    if (b.code != 0xF7) continue;
    ++blocks;
    EXPECT_EQ(b.length, 1236u);
  }
  EXPECT_EQ(blocks, 1);
  const std::vector<int> codes = job.block_codes();
  EXPECT_LT(std::find(codes.begin(), codes.end(), 0xF7), std::find(codes.begin(), codes.end(), 0xF4));
}

// Page entries called out of the engine's order, on a device whose output
// is the logging one: nothing is written that would break the stream.
TEST_F(GrPrintTest, PageEntriesOutOfOrderWriteNothing) {
  TestOutput library;
  ASSERT_TRUE(library.load(driver_folder() + u"melvout.DLL", MELV_TEST_OUTPUT));
  library.reset();
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  SURFOBJ *surface = PlatHostSurface(h);
  const auto start_page = driver_.entry<PFN_DrvStartPage>(INDEX_DrvStartPage);
  const auto send_page = driver_.entry<PFN_DrvSendPage>(INDEX_DrvSendPage);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Order")));
  ASSERT_TRUE(PlatHostStartPage(h));
  const ULONGLONG afterStart = library.bytes();
  EXPECT_TRUE(start_page(surface)) << "a second page start";
  EXPECT_EQ(library.bytes(), afterStart);
  ASSERT_TRUE(PlatHostEndPage(h));
  const ULONGLONG afterPage = library.bytes();
  EXPECT_EQ(pdev_of(h)->state.pageCount, 1);
  EXPECT_TRUE(send_page(surface)) << "a page end without its page";
  EXPECT_EQ(library.bytes(), afterPage);
  EXPECT_EQ(pdev_of(h)->state.pageCount, 2) << "it still counts";
  ASSERT_TRUE(PlatHostEndDoc(h));
  EXPECT_STREQ(library.log(),
               "spl-start-doc-ex spl-start-page spl-start-page spl-end-page spl-end-page spl-end-doc spl-close");
}

// A write the output refused: the job is lost, but the output still sees
// every page start and end and the document's end; the entries answer
// FALSE and drawing stops.
TEST_F(GrPrintTest, AnAbortedJobStillClosesAtTheOutputAndAnswersFalse) {
  TestOutput library;
  ASSERT_TRUE(library.load(driver_folder() + u"melvout.DLL", MELV_TEST_OUTPUT));
  library.reset();
  library.fail_write(2);
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  SURFOBJ *surface = PlatHostSurface(h);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Aborted")));
  EXPECT_FALSE(PlatHostStartPage(h)) << "the job-name block is refused";
  const ULONGLONG kept = library.bytes();
  const auto start_page = driver_.entry<PFN_DrvStartPage>(INDEX_DrvStartPage);
  const auto send_page = driver_.entry<PFN_DrvSendPage>(INDEX_DrvSendPage);
  const auto end_doc = driver_.entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  const auto bit_blt = driver_.entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  EXPECT_FALSE(start_page(surface));
  RECTL r{0, 0, 8, 8};
  EXPECT_FALSE(bit_blt(surface, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
  EXPECT_FALSE(send_page(surface));
  EXPECT_FALSE(end_doc(surface, 0));
  EXPECT_EQ(library.bytes(), kept) << "nothing after the refused write";
  EXPECT_STREQ(library.log(),
               "spl-start-doc-ex spl-start-page spl-start-page spl-end-page spl-end-doc spl-close");
}

// The same through the output library: the spoiled job never becomes a
// job file.
TEST_F(GrPrintTest, AShortWriteLeavesNoJobFile) {
  PlatTestSetFault(PLAT_FAULT_MELVOUT_WRITE_SHORT, 3);
  HPLATHOST h = open({});
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Short")));
  const DWORD job = PlatHostJobId(h);
  PlatHostStartPage(h);
  PlatHostEndPage(h);
  EXPECT_FALSE(PlatHostEndDoc(h));
  PlatTestSetFault(PLAT_FAULT_MELVOUT_WRITE_SHORT, 0);
  EXPECT_NE(pdev_of(h)->state.flags & kPdevAborted, 0u);
  EXPECT_FALSE(job_file_exists(job));
}

// Under EMF spooling the spooler's document name is the job's, unless it
// is empty.
TEST_F(GrPrintTest, UnderEmfSpoolingTheSpoolersNameWins) {
  struct Case {
    const char16_t *spooler;
    const char *expected;
  };
  for (const Case &c : {Case{u"From the spooler", "From the spooler"}, Case{u"", "Given"}}) {
    SCOPED_TRACE(c.expected);
    GrDevice device = enable(devmode_with({{item::kdmExtOutputEMFSpool, 1}}));
    ASSERT_TRUE(device) << device.error;
    ASSERT_NE(device.pdev()->emfSpool, 0u);
    DOC_INFO_1W doc{const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(c.spooler)), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    SURFOBJ surface{};
    surface.dhpdev = device.dhpdev;
    std::u16string given = u"Given";
    ASSERT_TRUE(driver_.entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&surface, reinterpret_cast<LPWSTR>(given.data()), job));
    const DriverPdev *pdev = device.pdev();
    ASSERT_NE(pdev->jobName, nullptr);
    EXPECT_EQ(std::string(pdev->jobName, size_t(pdev->jobNameLength)), c.expected);
    EXPECT_TRUE(driver_.entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&surface, 0));
    AbortPrinter(printer_);
    disable(device);
  }
}

// What a document's start did: its answer, the merges it ran, whether the
// document stands open.
struct DocumentStart {
  BOOL started = FALSE;
  size_t merges = 0;
  bool open = false;
};

// The document's start merges the job's settings once more when their
// print method is not the one the printer's ini holds, and fails when that
// merge cannot be had. Run on the test's own build of the driver, whose
// settings library answers to the test's hooks.
TEST_F(GrPrintTest, APrintMethodTheIniDoesNotHoldMergesTheSettingsOnceMore) {
  CoreHooks hooks = CfgGetHooks();
  hooks.getFeatureModules = EventRecorder::Modules;
  CfgSetHooks(&hooks);
  GrKeepModuleHandle(driver_.module());
  // A start with the ini holding the job's method or another; with failAt,
  // the failAt-th allocation after the rebuild's merge fails.
  const auto start = [&](bool otherMethod, LONG failAt) {
    DocumentStart result;
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG *>(&gdi),
                                  sizeof dev, &dev, nullptr, nullptr, printer_);
    EXPECT_NE(dhpdev, nullptr) << GetLastError();
    if (dhpdev == nullptr) return result;
    auto *device = reinterpret_cast<DriverPdev *>(dhpdev);
    SettingsContext *context = device->settings;
    const uint64_t method = CfgGetItemValue(context, item::kdmPrnMethod);
    const std::u16string stored = wide(std::to_string(otherMethod ? method + 1 : method));
    const std::u16string ini = CfgGetPrinterIniPath(context);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    const ItemDescriptor *descriptor = CfgFindDescriptor(context, item::kdmPrnMethod);
    EXPECT_TRUE(descriptor && descriptor->key);
    EXPECT_TRUE(CfgIniWriteString(CfgGetPrinterName(context), descriptor->key, stored.c_str(), ini.c_str()));
    std::u16string document = u"Method";
    DOC_INFO_1W doc{reinterpret_cast<LPWSTR>(document.data()), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job, 0u);
    EventRecorder::events().clear();
    EventRecorder::answer() = [failAt](uint32_t event, uint64_t *) -> uint32_t {
      if (failAt != 0 && event == kEventDevmodeMerged && EventRecorder::only({kEventDevmodeMerged}).size() == 1)
        PlatTestFailAllocation(failAt, FALSE);
      return 0;
    };
    SURFOBJ surface{};
    surface.dhpdev = dhpdev;
    result.started = DrvStartDoc(&surface, nullptr, job);
    PlatTestFailAllocation(0, FALSE);
    EventRecorder::answer() = nullptr;
    result.merges = EventRecorder::only({kEventDevmodeMerged}).size();
    result.open = (device->state.flags & kPdevDocumentOpen) != 0;
    if (result.started) {
      EXPECT_TRUE(DrvEndDoc(&surface, 0));
    }
    AbortPrinter(printer_);
    DrvDisablePDEV(dhpdev);
    return result;
  };
  const DocumentStart same = start(false, 0);
  EXPECT_TRUE(same.started);
  EXPECT_EQ(same.merges, 1u) << "the rebuild's merge only";
  const DocumentStart other = start(true, 0);
  EXPECT_TRUE(other.started);
  EXPECT_EQ(other.merges, 2u);
  // Each allocation after the rebuild's merge refused in turn: a start
  // either stands with its document open or fails without, and one of them
  // is the second merge's refusal, which fails the start.
  bool refused = false;
  for (LONG n = 1; n <= 64 && !refused; ++n) {
    SCOPED_TRACE(n);
    const DocumentStart faulted = start(true, n);
    EXPECT_EQ(faulted.open, faulted.started == TRUE);
    refused = !faulted.started && faulted.merges == 1;
  }
  EXPECT_TRUE(refused) << "no refused second merge failed the start";
  GrKeepModuleHandle(nullptr);
}

}  // namespace
}  // namespace melv::test

namespace melv::test {
namespace {

// The job-control library at each document start: its user code reaches
// the job's settings when it works, and the job prints whatever state the
// library is in; the library is never left loaded.
TEST_F(GrPrintTest, TheJobPrintsWhateverStateTheJobControlLibraryIsIn) {
  const std::u16string library = driver_folder() + u"NRVJC64.DLL";
  install_companion(library, StandIn::JobControl, CompanionMode::Working);
  const std::u16string code = u"U77";
  ASSERT_EQ(set_job_control_value(library, kFixturePrinter, JC_CODE_USER_CODE, JC_KIND_TEXT, code.c_str(),
                                  2 * (code.size() + 1)),
            0u);
  const struct {
    const char *name;
    CompanionMode mode;
    const char *userCode;
  } cases[] = {
      {"working", CompanionMode::Working, "U77"},
      {"failing", CompanionMode::Failing, ""},
      {"missing", CompanionMode::Missing, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    install_companion(library, StandIn::JobControl, c.mode);
    std::string userCode = "(not started)";
    const auto started = [&](HPLATHOST h) {
      userCode = reinterpret_cast<const char *>(CfgGetItemValue(pdev_of(h)->settings, item::kdmUserCode));
    };
    const PrintedJob job = print({}, 1, BlankPage, nullptr, u"Document", 0, started);
    EXPECT_EQ(job.exit, 0) << job.got.messages();
    EXPECT_EQ(userCode, c.userCode);
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr);
    PlatTestSetFault((std::string(PLAT_FAULT_COMPANION_FAILING) + "nrvjc64.dll").c_str(), 0);
  }
}

}  // namespace
}  // namespace melv::test
