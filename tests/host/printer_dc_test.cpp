// Printer device contexts of the window layer's drawing interface: opened on
// a printer of the stand-in spooler through the driver host, their escapes
// and document calls reach the graphics driver.
#include <cstring>

#include "companions.hpp"
#include "host_fixture.hpp"
#include "plat/errors.h"
#include "plat/gdi.h"
#include "plat/spooler.h"

namespace melv::test {
namespace {

constexpr const char16_t *kPrinter = u"Kestro A";

TEST_F(HostTest, AnEscapeReachesTheDriverWithBothBuffersIntact) {
  const FakeSetup setup;
  setup_(&setup);
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  const char input[] = {1, 2, 3, 4, 5};
  char output[8];
  std::memset(output, 0x7E, sizeof output);
  EXPECT_EQ(ExtEscape(dc, 122, sizeof input, input, 3, output), 122 + static_cast<int>(sizeof input));
  EXPECT_EQ(log().escape_code, 122u);
  EXPECT_EQ(log().escape_in, std::vector<BYTE>(input, input + sizeof input));
  EXPECT_EQ(log().escape_out_size, 3u);
  EXPECT_EQ(std::vector<char>(output, output + 4), (std::vector<char>{5, 4, 3, 0x7E})) << "only 3 bytes written";
  EXPECT_EQ(ExtEscape(dc, 122, -1, input, 0, nullptr), -1) << "a negative size";
  EXPECT_EQ(ExtEscape(dc, 122, 4, nullptr, 0, nullptr), -1) << "a size without a buffer";
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(HostTest, APrinterContextRunsADocumentAndTakesNoDrawing) {
  FakeSetup setup;
  setup.raster = false;
  setup_(&setup);
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), setup.page_width);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), static_cast<int>(DT_RASPRINTER));
  const DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &doc);
  EXPECT_GT(job, 0);
  EXPECT_EQ(static_cast<DWORD>(job), log().job_id);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR) << "one document at a time";
  EXPECT_GT(StartPage(dc), 0);
  const RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(calls_without({"EnableDriver", "CompletePDEV", "EnablePDEV", "EnableSurface", "CopyBits"}),
            (std::vector<std::string>{"StartDoc", "StartPage", "SendPage", "EndDoc"}));

  // A document left open is ended as aborted with the context.
  ASSERT_GT(StartDocW(dc, &doc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(log().calls.back(), "EndDoc(abort)");
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

// The fake library installed again as the printer's user-interface module
// (the driver's configuration file): a separate copy with its own log.
TEST_F(HostTest, ThePrintersInterfaceModuleHearsEveryDocumentEventInOrder) {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  const std::u16string ui_path = std::u16string(reinterpret_cast<const char16_t *>(folder)) + u"\\3\\melvui.dll";
  install_module(ui_path, MELV_FAKE_DRIVER);
  HMODULE ui = LoadLibraryW(ui_path.c_str());
  ASSERT_NE(ui, nullptr);
  auto ui_setup = reinterpret_cast<PFN_FakeDriverSetup>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(ui, "FakeDriverSetup")));
  auto ui_log = reinterpret_cast<PFN_FakeDriverLog>(reinterpret_cast<void (*)(void)>(GetProcAddress(ui, "FakeDriverLog")));
  ASSERT_NE(ui_setup, nullptr);
  ASSERT_NE(ui_log, nullptr);
  ASSERT_NE(ui_log(), log_()) << "the two parts must be separate copies";

  FakeSetup graphics;
  graphics.raster = false;
  setup_(&graphics);
  FakeSetup interface_module;
  interface_module.ext_escape = ExtEscape;
  ui_setup(&interface_module);

  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  const DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));

  // create before and after, document start and after it, page start and
  // end, document end, then again with an abort, and the context's deletion
  EXPECT_EQ(ui_log()->document_events, (std::vector<int>{1, 2, 5, 13, 6, 7, 8, 5, 13, 9, 10}));
  ASSERT_EQ(ui_log()->event_dcs.size(), 11u);
  EXPECT_EQ(ui_log()->event_dcs[0], nullptr) << "no context before it is made";
  for (size_t i = 1; i < ui_log()->event_dcs.size(); ++i) EXPECT_EQ(ui_log()->event_dcs[i], dc) << i;
  EXPECT_TRUE(ui_log()->event_printer_open);
  // The escape the module sent at the document's start reached the graphics
  // driver before its own start of the document.
  const std::vector<std::string> calls = calls_without({"EnableDriver", "CompletePDEV", "EnablePDEV", "EnableSurface"});
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Escape");
  EXPECT_EQ(calls[1], "StartDoc");
  EXPECT_EQ(log().escape_code, 122u);
  EXPECT_TRUE(FreeLibrary(ui));
}

}  // namespace
}  // namespace melv::test
