// The data file's path from the spooler, whole-file mappings and the
// code-page conversions with a bounded output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/conversions.hpp"
#include "core/description/data_file.hpp"
#include "core/model_database.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {

TEST(DataFile, MapsAWholeFile) {
  write_file("drives/c/drv/a.mdd", "*FileVersion: 9.00\n");
  const void *view = nullptr;
  DWORD size = 0;
  ASSERT_EQ(RulMapFile(u"C:\\drv\\a.mdd", &view, &size), 1);
  EXPECT_EQ(size, 19u);
  EXPECT_EQ(std::memcmp(view, "*FileVersion: 9.00\n", 19), 0);
  RulUnmapFile(view);
  view = nullptr;
  EXPECT_EQ(RulMapFile(u"C:\\drv\\missing.mdd", &view, &size), 0);
  write_file("drives/c/drv/empty.mdd", "");
  EXPECT_EQ(RulMapFile(u"C:\\drv\\empty.mdd", &view, &size), 0);
  EXPECT_EQ(view, nullptr);
}

TEST(DataFile, PathFromTheSpooler) {
  ASSERT_TRUE(add_test_printer({}));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer, nullptr));
  char16_t *path = RulGetDataFilePath(printer);
  ASSERT_NE(path, nullptr);
  const std::u16string text(path);
  EXPECT_EQ(text.substr(text.size() - 9), u"\\melv.mdd");
  EXPECT_EQ(text.substr(0, 3), u"C:\\");
  CfgFree(path);
  // A query the spooler fails gives no path, and nothing is left allocated.
  // (The record fits the first block, so one call serves.)
  for (const DWORD error : {DWORD{ERROR_NOT_ENOUGH_MEMORY}, DWORD{ERROR_INVALID_HANDLE}}) {
    PlatTestFailCall(PLAT_CALL_GET_PRINTER_DRIVER, 1, nullptr, error);
    EXPECT_EQ(RulGetDataFilePath(printer), nullptr);
  }
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(RulGetDataFilePath(printer), nullptr);
  PlatTestFailAllocation(0, FALSE);
  ClosePrinter(printer);
  EXPECT_EQ(RulGetDataFilePath(nullptr), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), 0);
}

TEST(Conversions, AnsiToWide) {
  char16_t out[16];
  std::memset(out, 0xff, sizeof out);
  EXPECT_EQ(RulAnsiToWide(out, "123456789012345678", 15), 14);
  EXPECT_EQ(std::u16string(out), u"12345678901234");
  EXPECT_EQ(RulAnsiToWide(out, "abc", 15), 3);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[14], 0);
  EXPECT_EQ(RulAnsiToWide(out, "abc", 0), 3);  // n below 1: the text's length + 1
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(RulAnsiToWide(out, "abc", 1), 0);
  EXPECT_EQ(out[0], 0);
  write_platform_ini("[system]\nansi_code_page = 932\n");
  EXPECT_EQ(RulAnsiToWide(out, "\x82\xa0x", 15), 2);
  EXPECT_EQ(std::u16string(out), u"\u3042x");
  // A double-byte character that does not fit is not cut in half.
  EXPECT_EQ(RulAnsiToWide(out, "x\x82\xa0", 2), 1);
  EXPECT_EQ(std::u16string(out), u"x");
}

TEST(Conversions, WideToAnsi) {
  char out[8];
  std::memset(out, '#', sizeof out);
  // The exact form fills n bytes without a NUL.
  EXPECT_EQ(RulWideToAnsi(out, u"abcdef", 3), 3);
  EXPECT_EQ(std::string(out, 4), "abc#");
  EXPECT_EQ(RulWideToAnsi(out, u"ab", 0), 2);  // n of 0: the text's length + 1
  EXPECT_EQ(std::string(out, 4), std::string("ab\0#", 4));
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(RulWideToAnsiZ(out, u"abcdef", 4), 3);
  EXPECT_EQ(std::string(out, 5), std::string("abc\0#", 5));
  EXPECT_EQ(RulWideToAnsiZ(out, u"abcdef", 1), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(RulWideToAnsiZ(out, u"abcdef", 0), 0);
  write_platform_ini("[system]\nansi_code_page = 932\n");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(RulWideToAnsiZ(out, u"x\u3042y", 3), 1);  // the two bytes of the second character do not fit
  EXPECT_EQ(std::string(out, 3), std::string("x\0\0", 3));
  EXPECT_EQ(RulWideToAnsiZ(out, u"x\u3042y", 8), 4);
  EXPECT_EQ(std::string(out), "x\x82\xa0y");
}

}  // namespace
}  // namespace melv::test
