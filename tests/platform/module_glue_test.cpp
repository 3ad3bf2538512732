// The start-up glue: libraries opened with plain dlopen by a C program get
// their own DllMain calls exactly once and know their platform names; every
// deliverable carries the glue and exports a DllMain of its own.
#include <gtest/gtest.h>

#include <string>

#include "child_process.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/module.h"

namespace {

// One library's line of the C program's report.
std::string report_line(const std::string &out, const std::string &start) {
  const size_t at = out.find(start);
  if (at == std::string::npos) return {};
  return out.substr(at, out.find('\n', at) - at);
}

TEST(ModuleGlue, PlainDlopenAttachesOnceAndFindsThePlatformName) {
  melv::test::install_module(u"C:\\Program Files\\Monitor\\probe.dll", MELV_MODULE_PROBE_1);
  const auto host = melv::test::host_path(u"C:\\Program Files\\Monitor\\probe.dll");
  const auto run = melv::test::run_program(MELV_MODULE_HOST, {host.string()});
  ASSERT_EQ(run.code(), 0) << run.err;
  EXPECT_EQ(report_line(run.out, "tag=1"),
            "tag=1 events=1 same_handle=1 name=C:\\Program Files\\Monitor\\probe.dll"
            " layer_name=C:\\Program Files\\Monitor\\probe.dll readable=1 writable=1");
  EXPECT_EQ(report_line(run.out, "closed tag=1"), "closed tag=1 events=12");
}

// The first library is opened with RTLD_GLOBAL: were the glue to call DllMain
// by its exported name, the second library's calls would reach the first's.
TEST(ModuleGlue, EachLibraryGetsItsOwnDllMainAndLibrariesOutsideTheRootAReservedName) {
  const auto run = melv::test::run_program(MELV_MODULE_HOST, {MELV_MODULE_PROBE_1, MELV_MODULE_PROBE_2});
  ASSERT_EQ(run.code(), 0) << run.err;
  for (const std::string tag : {"1", "2"}) {
    const std::string line = report_line(run.out, "tag=" + tag);
    EXPECT_NE(line.find("events=1 same_handle=1 name=\\\\melvhost\\modules\\"), std::string::npos) << line;
    EXPECT_NE(line.find("readable=1 writable=0"), std::string::npos) << line;
    EXPECT_EQ(report_line(run.out, "closed tag=" + tag), "closed tag=" + tag + " events=12");
  }
  // The name DllMain found is the one the layer gives later.
  const std::string line = report_line(run.out, "tag=1");
  const size_t name = line.find("name=") + 5, layer = line.find(" layer_name=");
  EXPECT_EQ(line.substr(name, layer - name), line.substr(layer + 12, line.find(" readable") - layer - 12));
}

// Each deliverable exports DllMain, and the one GetProcAddress finds in it
// is its own.
TEST(ModuleGlue, DeliverablesExportTheirOwnDllMain) {
  const struct {
    const char16_t *name;
    const char *file;
  } deliverables[] = {
      {u"C:\\Driver\\melvui.dll", MELV_DELIVERABLE_MELVUI},
      {u"C:\\Driver\\melvexc.dll", MELV_DELIVERABLE_MELVEXC},
      {u"C:\\Driver\\melvgr.dll", MELV_DELIVERABLE_MELVGR},
      {u"C:\\Driver\\devdata.dll", MELV_DELIVERABLE_DEVDATA},
  };
  HMODULE modules[4] = {};
  FARPROC entries[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    melv::test::install_module(deliverables[i].name, deliverables[i].file);
    modules[i] = LoadLibraryW(deliverables[i].name);
    ASSERT_NE(modules[i], nullptr) << GetLastError();
    entries[i] = GetProcAddress(modules[i], "DllMain");
    ASSERT_NE(entries[i], nullptr);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(entries[i], entries[j]);
  }
  for (HMODULE module : modules) EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
