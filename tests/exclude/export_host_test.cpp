// melvexc as an outside program in C uses it: the layer and the library
// loaded with plain dlopen, each export called once with good and once with
// bad arguments, on the fixture's printer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "child_process.hpp"
#include "numeric_fixture.hpp"

namespace melv::test {
namespace {

std::string line_of(const std::string &out, const std::string &start) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start + " ", 0) == 0) return line;
  return "(no line " + start + ")";
}

using ExportHost = NumericFixture;

TEST_F(ExportHost, EveryExportOnceGoodOnceBad) {
  api_version("16");
  const auto run = run_program(MELV_EXPORT_HOST, {MELV_LIBMELVPLAT, MELV_LIBMELVEXC, "Kestro A"});
  ASSERT_EQ(run.code(), 0) << run.err << run.out;
  const struct {
    const char *name;
    const char *expected;
  } lines[] = {
      // A printer that is not there has no version of its own: 3.
      {"MELVDrvCheckAPIVer", "MELVDrvCheckAPIVer good=16 bad=3"},
      {"MELVDrvEnable", "MELVDrvEnable good=1 bad=0"},
      {"MELVDrvInit", "MELVDrvInit good=1 bad=0"},
      // A margin range the model lacks: -1 with the dispatch's 100.
      {"MELVDrvGetCaps", "MELVDrvGetCaps good=1 bad=-1 error=100"},
      {"list", "list count=21 filled=21 first=1 codes=64"},
      {"MELVDrvGetDevmode", "MELVDrvGetDevmode good=1236 bad=-1 error=1"},
      {"MELVDrvGetDevmodeEx", "MELVDrvGetDevmodeEx good=1236 bad=-1 error=5"},
      {"devmode", "devmode size=220 extra=1016 same=1"},
      // A set and a get of the copies; the last error is the one before.
      {"MELVDrvSetStatus", "MELVDrvSetStatus good=0 bad=-1 error=5"},
      {"MELVDrvGetStatus", "MELVDrvGetStatus good=32 bad=-1 error=5"},
      {"status", "status copies=2 version=1"},
      {"unserved", "unserved good=-1 bad=-1 error=2"},
      {"MELVDrvSaveQualityData", "MELVDrvSaveQualityData good=1 bad=0"},
      {"MELVDrvRestoreQualityData", "MELVDrvRestoreQualityData good=1 bad=0"},
      {"MELVDrvGetLastError", "MELVDrvGetLastError good=2 bad=-1"},
      {"MELVDrvDisable", "MELVDrvDisable good=1 bad=1"},
      {"after", "after GetCaps=-1"},
      {"ExcGetExclusive", "ExcGetExclusive good=1 bad=0"},
      {"ExcSetCommandBase", "ExcSetCommandBase good=0 bad=-1"},
      {"ExcUpdateCommand", "ExcUpdateCommand good=0 bad=-1"},
      {"ExcGetCommandChange", "ExcGetCommandChange good=0 bad=-1"},
      {"ExcGetCommandBase", "ExcGetCommandBase good=0 bad=-1"},
      {"base", "base needed=113 @PJL SET APLPAGESIZE = A4 \r"},
      {"ExcGetCommandValue", "ExcGetCommandValue good=0 bad=-1"},
      {"ExcGetPrinterOption", "ExcGetPrinterOption good=0 bad=-1"},
      {"ExcGetPrinterValue", "ExcGetPrinterValue good=0 bad=-1"},
      {"ExcGetWaterMarkList", "ExcGetWaterMarkList good=0 bad=-1"},
      {"ExcFreeExclusive", "ExcFreeExclusive after=-1"},
      {"ExcGetIniFileName", "ExcGetIniFileName good=0 bad=-1"},
      {"ExcGetDriverDevmode", "ExcGetDriverDevmode good=0 bad=-1"},
  };
  for (const auto &l : lines) EXPECT_EQ(line_of(run.out, l.name), l.expected);
  EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;  // nothing from the sanitizers
}

}  // namespace
}  // namespace melv::test
