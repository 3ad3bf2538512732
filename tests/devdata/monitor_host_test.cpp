// devdata as an outside status monitor in C uses it: loaded with plain
// dlopen after the layer, from outside the (empty) state root.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "plat/testing.h"

namespace {

std::string line_of(const std::string &out, const std::string &start) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(start + " ", 0) == 0 || line.rfind(start + "=", 0) == 0) return line;
  return "(no line " + start + ")";
}

// The child's state root is a new empty folder; the library lies outside
// it, in the build tree, and still finds its own resources.
TEST(DevdataMonitorHost, EveryExportOnceGoodOnceBad) {
  const std::filesystem::path empty = melv::test::root() / "monitor-root";
  ASSERT_TRUE(std::filesystem::create_directory(empty));
  PlatTestSetRoot(empty.c_str());
  const auto run = melv::test::run_program(MELV_DEVDATA_HOST, {MELV_LIBMELVPLAT, MELV_LIBDEVDATA});
  PlatTestSetRoot(melv::test::root().c_str());
  ASSERT_EQ(run.code(), 0) << run.err << run.out;
  const struct {
    const char *name;
    const char *expected;
  } lines[] = {
      {"PatSetLocale", "PatSetLocale good=1/0 bad=0/20000001"},
      {"PatGetPeripheralProfile", "PatGetPeripheralProfile good=1/0 bad=0/7a"},
      {"profile", "profile=131072,67,0 size=20"},
      {"PatGetPalette", "PatGetPalette good=0/20000003 bad=0/57"},
      {"PatPMInfoToPrnInfoEx", "PatPMInfoToPrnInfoEx good=1/0 bad=0/57 config=1/0 config_bad=0/57"},
      {"PatPrnInfoExToPrnInfo", "PatPrnInfoExToPrnInfo good=1/0 bad=0/57"},
      {"records", "records status=3baa006b count=2 error=1 model=Kestro Gamma memory=131072 tray=3/8/50 duplex=1"
                  " emulations=15"},
      // A body has no mask: the finder's own error (1814).
      {"PatLoadBitmap", "PatLoadBitmap good=1/0 bad=0/57"},
      {"PatLoadDIBitmap", "PatLoadDIBitmap good=1/0 bad=0/57 no_mask=0/716"},
      {"dib", "dib 40 123x33 00080001"},
      {"PatCreateBitmapInfo", "PatCreateBitmapInfo good=1/0 bad=0/57"},
      // A type-2 model with its duplex unit and a service call, in the
      // front view: the duplex unit is not drawn.
      {"picture", "picture BM_BASE_2:cc0020:1 BM_SERVICE_B:8800c6:250 BM_SERVICE:ee0086:250"},
      {"PatDisposeBitmapInfo", "PatDisposeBitmapInfo good=1/0 bad=0/57 other=0/57"},
      // Code page 932 after "jp": the service call (ｻｰﾋﾞｽｺｰﾙ) outranks the toner.
      {"PatGetStatusString", "PatGetStatusString good=1/0 bad=0/57 size=0/7a"},
      {"status", "status=bbb0cbdebdbab0d9 size=9"},
      {"PatGetDeviceName", "PatGetDeviceName good=1/0 bad=0/57"},
      {"tray", "tray=c4dab231 size=5"},  // ﾄﾚｲ1
      {"PatCreateQueryInfo", "PatCreateQueryInfo good=1/0 bad=0/57"},
      {"PatCreateEmulUniqQueryInfo", "PatCreateEmulUniqQueryInfo good=1/0 bad=0/57"},
      {"PatSetCentroDataTo", "PatSetCentroDataTo good=1/0 bad=0/57"},
      {"PatGetStatusHelpFileName", "PatGetStatusHelpFileName good=1/0 bad=0/57"},
      {"PatGetDllVersion", "PatGetDllVersion good=1/0 bad=0/57"},
      {"version", "version=01001000 02000100 03060000"},
  };
  for (const auto &l : lines) EXPECT_EQ(line_of(run.out, l.name), l.expected);
  EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;  // nothing from the sanitizers
}

}  // namespace
