// The output of a document: the output library, or the first of the
// output-filter plug-ins with the chain of paths it is handed; what is
// called on it in which order, and every way it can refuse the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model_database.hpp"
#include "core/persistence/plugins.hpp"
#include "gr64/output_binding.hpp"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "print_fixture.hpp"

namespace melv::test {
namespace {

class GrOutputTest : public GrPrintTest {
 protected:
  void SetUp() override {
    GrPrintTest::SetUp();
    ASSERT_TRUE(filter_.load(driver_folder() + u"logfilt.dll", MELV_TEST_OUTPUT));
    filter_.reset();
  }
  void TearDown() override {
    PlatTestSetFault(PLAT_FAULT_MELVOUT_START, 0);
    GrPrintTest::TearDown();
  }

  // A host on the printer (vector mode, blank pages) with the filters
  // listed; null when the open failed.
  HPLATHOST open_with(const std::vector<const char *> &filters) {
    HPLATHOST h = open({});
    if (h != nullptr && !filters.empty()) list_filters(h, filters);
    return h;
  }
  // A document of one blank page; whether each step succeeded.
  std::string one_page(HPLATHOST h) {
    std::string steps;
    steps += PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Output")) ? "doc " : "no-doc ";
    if (steps == "no-doc ") return steps;
    steps += PlatHostStartPage(h) ? "page " : "no-page ";
    steps += PlatHostEndPage(h) ? "sent " : "not-sent ";
    steps += PlatHostEndDoc(h) ? "ended" : "not-ended";
    return steps;
  }

  TestOutput filter_;
  const std::string filterPath_ = driver_file_bytes(u"logfilt.dll");
};

TEST_F(GrOutputTest, TheFirstFilterGetsTheChainAndEveryCallInOrder) {
  HPLATHOST h = open_with({filterPath_.c_str(), nullptr});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(one_page(h), "doc page sent ended");
  EXPECT_STREQ(filter_.log(), "get-interface open start-doc start-page end-page end-doc close dispose");
  // One path (the filter without one is skipped), the output library's, a
  // null entry.
  ASSERT_EQ(filter_.chain_count(), 3u);
  EXPECT_EQ(std::string(filter_.chain_entry(0)), filterPath_);
  EXPECT_EQ(std::string(filter_.chain_entry(1)), driver_file_bytes(u"melvout.DLL"));
  EXPECT_STREQ(filter_.chain_entry(2), "(null)");
  EXPECT_GT(filter_.bytes(), 0u);
  const DriverPdev *device = pdev_of(h);
  EXPECT_EQ(device->state.writer.sinkModule, nullptr) << "the module is unloaded at the document's end";
  EXPECT_EQ(device->filterChain, nullptr);
  EXPECT_EQ(device->filterInterface, nullptr);
}

// A first filter that cannot be loaded, or filters of which none has an
// install path, leave the output library to print.
TEST_F(GrOutputTest, WithoutAFilterToLoadTheOutputLibraryPrints) {
  const std::string missing = driver_file_bytes(u"nofilter.dll");
  for (const std::vector<const char *> &filters : {std::vector<const char *>{missing.c_str()},
                                                   std::vector<const char *>{nullptr, nullptr}}) {
    SCOPED_TRACE(filters[0] != nullptr ? "unloadable" : "no install path");
    HPLATHOST h = open_with(filters);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Fallback")));
    const DWORD job = PlatHostJobId(h);
    EXPECT_EQ(pdev_of(h)->filterActive, 0);
    EXPECT_EQ(pdev_of(h)->filterList, nullptr);
    ASSERT_TRUE(PlatHostStartPage(h));
    ASSERT_TRUE(PlatHostEndPage(h));
    ASSERT_TRUE(PlatHostEndDoc(h));
    const PrintedJob printed = decode(job_file(job));
    EXPECT_EQ(printed.exit, 0) << printed.got.messages();
  }
}

// Every way the output cannot take the stream fails the document's start,
// and nothing stays bound or listed.
TEST_F(GrOutputTest, AnOutputThatCannotTakeTheStreamFailsTheDocumentStart) {
  struct Case {
    const char *name;
    BOOL get, open, emptyOpen, emptyWrite;
    const char *log;
  };
  const Case cases[] = {
      {"the interface refused", FALSE, TRUE, FALSE, FALSE, "get-interface"},
      {"the open refused", TRUE, FALSE, FALSE, FALSE, "get-interface open dispose"},
      {"no open operation", TRUE, TRUE, TRUE, FALSE, "get-interface dispose"},
      {"no write operation", TRUE, TRUE, FALSE, TRUE, "get-interface dispose"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HPLATHOST h = open_with({filterPath_.c_str()});
    ASSERT_NE(h, nullptr);
    filter_.setup(c.get, c.open, TRUE, c.emptyOpen, c.emptyWrite, FALSE, FALSE);
    EXPECT_EQ(one_page(h), "no-doc ");
    EXPECT_STREQ(filter_.log(), c.log);
    const DriverPdev *device = pdev_of(h);
    EXPECT_EQ(device->filterActive, 0);
    EXPECT_EQ(device->filterList, nullptr);
    EXPECT_EQ(device->filterChain, nullptr);
    EXPECT_EQ(device->state.writer.sinkModule, nullptr);
    EXPECT_EQ(device->state.flags & kPdevDocumentOpen, 0u);
  }
}

TEST_F(GrOutputTest, AFilterWithoutTheInterfaceExportFailsTheDocumentStart) {
  // The output library is no filter: it has no "IMELVGetInterface".
  const std::string library = driver_file_bytes(u"melvout.DLL");
  HPLATHOST h = open_with({library.c_str()});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(one_page(h), "no-doc ");
  EXPECT_EQ(pdev_of(h)->filterList, nullptr);
  EXPECT_EQ(pdev_of(h)->filterChain, nullptr);
}

TEST_F(GrOutputTest, EmptySlotsAndAMissingDisposeAreSkipped) {
  TestOutput lean;
  ASSERT_TRUE(lean.load(driver_folder() + u"leanfilt.dll", MELV_TEST_OUTPUT_LEAN));
  lean.setup(TRUE, TRUE, TRUE, FALSE, FALSE, TRUE, FALSE);
  const std::string path = driver_file_bytes(u"leanfilt.dll");
  HPLATHOST h = open_with({path.c_str()});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(one_page(h), "doc page sent ended");
  EXPECT_STREQ(lean.log(), "get-interface open start-doc end-page end-doc close");
}

TEST_F(GrOutputTest, AFilterRefusingThePageEndFailsThePageAndKeepsTheJobOpen) {
  HPLATHOST h = open_with({filterPath_.c_str()});
  ASSERT_NE(h, nullptr);
  filter_.setup(TRUE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE);
  ASSERT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(u"Refused page")));
  ASSERT_TRUE(PlatHostStartPage(h));
  EXPECT_FALSE(PlatHostEndPage(h));
  EXPECT_NE(pdev_of(h)->state.flags & kPdevDocumentOpen, 0u);
  EXPECT_TRUE(PlatHostEndDoc(h));
  EXPECT_STREQ(filter_.log(), "get-interface open start-doc start-page end-page end-doc close dispose");
}

// The output library: its exports looked up by name, the extended start
// preferred; one without a write function or whose start answers no
// handle is refused.
TEST_F(GrOutputTest, TheOutputLibrarysExportsDecideWhetherItCanPrint) {
  // The logging output stands as the output library.
  TestOutput library;
  ASSERT_TRUE(library.load(driver_folder() + u"melvout.DLL", MELV_TEST_OUTPUT));
  library.reset();
  {
    HPLATHOST h = open_with({});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(one_page(h), "doc page sent ended");
    EXPECT_STREQ(library.log(), "spl-start-doc-ex spl-start-page spl-end-page spl-end-doc spl-close");
    EXPECT_GT(library.bytes(), 0u);
  }
  library.setup(TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, TRUE);
  {
    HPLATHOST h = open_with({});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(one_page(h), "no-doc ") << "a start without a handle";
    EXPECT_EQ(pdev_of(h)->state.writer.sinkModule, nullptr);
  }
  TestOutput lean;
  ASSERT_TRUE(lean.load(driver_folder() + u"melvout.DLL", MELV_TEST_OUTPUT_LEAN));
  {
    HPLATHOST h = open_with({});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(one_page(h), "no-doc ") << "no write function";
  }
}

TEST_F(GrOutputTest, TheOutputLibrarysFailedStartFailsTheDocumentStart) {
  PlatTestSetFault(PLAT_FAULT_MELVOUT_START, ERROR_INVALID_HANDLE);
  HPLATHOST h = open_with({});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(one_page(h), "no-doc ");
}


TEST(FilterChain, HoldsTheInstallPathsTheOutputLibraryAndANullEntry) {
  struct Case {
    const char *name;
    std::vector<const char *> filters;
    std::vector<std::string> chain;
  };
  const Case cases[] = {
      {"two filters", {"C:\\d\\a.dll", "C:\\d\\b.dll"}, {"C:\\d\\a.dll", "C:\\d\\b.dll", "C:\\d\\melvout.DLL"}},
      {"one without an install path", {nullptr, "C:\\d\\b.dll"}, {"C:\\d\\b.dll", "C:\\d\\melvout.DLL"}},
      {"one with an empty install path", {"", "C:\\d\\b.dll"}, {"C:\\d\\b.dll", "C:\\d\\melvout.DLL"}},
      {"none with one", {nullptr}, {"C:\\d\\melvout.DLL"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PluginList *filters = NewPluginList(c.filters);
    StringList *chain = GrBuildFilterChain(filters, "C:\\d\\melvout.DLL");
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->count, c.chain.size() + 1) << "the null entry counts";
    for (size_t i = 0; i < c.chain.size(); ++i) EXPECT_EQ(std::string(chain->texts[i]), c.chain[i]);
    EXPECT_EQ(chain->texts[c.chain.size()], nullptr);
    PerFreeStringList(chain);
    PerFreePluginList(filters);
  }
  EXPECT_EQ(GrBuildFilterChain(nullptr, "C:\\d\\melvout.DLL"), nullptr);
  PluginList *one = NewPluginList({"C:\\d\\a.dll"});
  EXPECT_EQ(GrBuildFilterChain(one, nullptr), nullptr);
  PerFreePluginList(one);
}

}  // namespace
}  // namespace melv::test
