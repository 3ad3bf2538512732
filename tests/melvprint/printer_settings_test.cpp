// The settings a job prints with: each document's orientation and paper
// follow its first page (a landscape page prints landscape at actual size, a
// page of one of the printer's papers on that paper; a later page lying the
// other way round is turned onto the sheet), the user's settings
// reach the job's PJL through the driver's rules, and a printer that exists
// in the state root is used as it is, its printer data kept; one of another
// driver is refused. In vector mode, whose records carry the geometry, so
// no page is rendered, but for one landscape page whose picture is looked at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

#include "child_process.hpp"
#include "collect.hpp"
#include "core/description/description_cache.hpp"
#include "core/model_database.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "pjl.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace printer_settings_test {

namespace fs = std::filesystem;

// A 10 mm square 10 mm in from the page's lower left corner.
constexpr const char *kSquare = "0 0 0 rg 28.3465 28.3465 28.3465 28.3465 re f";
constexpr double kDotsPerMm = 600 / 25.4;

struct Printed {
  std::map<std::string, std::string> pjl;  // the job-start PJL's names and values
  long width = 0, height = 0;              // the page-start record's printable area
  long squareLeft = 0, squareTop = 0, squareRight = 0, squareBottom = 0;  // of the path
};

Printed Decoded(const fs::path &file) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  Collected got;
  EXPECT_EQ(exit_of(bytes, {}, got), 0) << got.messages();
  Printed printed;
  for (const dump::Block &block : got.blocks) {
    if (block.kind != dump::BlockKind::job_start) continue;
    for (const std::string &line : dump::pjl_display_lines(block.payload, false)) {
      const size_t set = line.find("@PJL SET "), equals = line.find(" = ");
      if (set == std::string::npos || equals == std::string::npos) continue;
      std::string value = line.substr(equals + 3);
      value = value.substr(0, value.find(' '));
      printed.pjl[line.substr(set + 9, equals - set - 9)] = value;
    }
  }
  for (const dump::Record &record : got.records) {
    const auto field = [&](const char *name) { return record.field(name) ? static_cast<long>(record.field(name)->value) : -1; };
    if (record.opcode == 96) {
      printed.width = field("width");
      printed.height = field("height");
    } else if (record.opcode == 18) {
      printed.squareLeft = field("bounds left");
      printed.squareTop = field("bounds top");
      printed.squareRight = field("bounds right");
      printed.squareBottom = field("bounds bottom");
    }
  }
  return printed;
}

PrintRun Print(const std::string &pdf, std::vector<std::string> more = {}) {
  write_file("page.pdf", pdf);
  std::vector<std::string> args = {"--vector", "--dpi", "600", "--out", (root() / "page.melv").string()};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back((root() / "page.pdf").string());
  return RunMelvprint(args);
}

TEST(PrinterSettings, EachDocumentPrintsInItsPagesOrientationOnTheMatchingPaperAtActualSize) {
  struct Case {
    const char *name;
    std::string pdf;
    std::vector<std::string> args;
    const char *orientation, *paper;
    bool landscape;
    double squareLeftMm, squareTopMm;  // on the printable area, 1/6 inch in from the sheet's edges
  };
  const double margin = 25.4 / 6;
  const Case cases[] = {
      {"A4", MiniPdf(kSquare), {}, "PORTRAIT", "A4", false, 10 - margin, 297 - 20 - margin},
      {"landscape A4", MiniPdf(kSquare, "", {}, "0 0 841.89 595.276"), {}, "LANDSCAPE", "A4", true, 10 - margin,
       210 - 20 - margin},
      // Turned a quarter clockwise, the lower left corner comes to the top.
      {"A4 turned by /Rotate 90", MiniPdf(kSquare, "", {}, kA4MediaBox, 90), {}, "LANDSCAPE", "A4", true,
       10 - margin, 10 - margin},
      {"Letter", MiniPdf(kSquare, "", {}, "0 0 612 792"), {}, "PORTRAIT", "LETTER", false, 10 - margin,
       279.4 - 20 - margin},
      // 215.1 x 278.4 mm, 0.8 x 1.0 mm short of Letter: Letter, not A4 fitted.
      {"near Letter", MiniPdf(kSquare, "", {}, "0 0 609.732 789.165"), {}, "PORTRAIT", "LETTER", false, 10 - margin,
       278.4 - 20 - margin},
      {"landscape A4 asked portrait: fitted", MiniPdf(kSquare, "", {}, "0 0 841.89 595.276"), {"--portrait"},
       "PORTRAIT", "A4", false, -1, -1},
      {"landscape asked for by the flag and the setting alike", MiniPdf(kSquare, "", {}, "0 0 841.89 595.276"),
       {"--landscape", "-o", "aplpagelayout=Landscape"}, "LANDSCAPE", "A4", true, 10 - margin, 210 - 20 - margin},
      // The printer's custom size (A4 until one is given) has its margins.
      {"the custom size", MiniPdf(kSquare), {"-o", "APLPAGESIZE=CUSTOM"}, "PORTRAIT", "CUSTOM", false, 10 - margin,
       297 - 20 - margin},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const PrintRun run = Print(c.pdf, c.args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const Printed printed = Decoded(root() / "page.melv");
    EXPECT_EQ(printed.pjl.at("ORIENTATION"), c.orientation);
    EXPECT_EQ(printed.pjl.at("PAPER"), c.paper);
    EXPECT_EQ(printed.width > printed.height, c.landscape) << printed.width << " x " << printed.height;
    if (c.squareLeftMm < 0) {
      EXPECT_LT(printed.squareRight - printed.squareLeft, 9.5 * kDotsPerMm) << "scaled down to fit";
      continue;
    }
    // Actual size: 10 mm at 600 dpi, where the page puts it.
    EXPECT_NEAR(printed.squareRight - printed.squareLeft, 10 * kDotsPerMm, 2);
    EXPECT_NEAR(printed.squareBottom - printed.squareTop, 10 * kDotsPerMm, 2);
    EXPECT_NEAR(printed.squareLeft, c.squareLeftMm * kDotsPerMm, 3);
    EXPECT_NEAR(printed.squareTop, c.squareTopMm * kDotsPerMm, 3);
  }
}

// A document whose later pages lie the other way round than its first: the
// job keeps the first page's sheet (one job, so copies and two-sided
// printing stay whole), and a page of that paper turned prints on it at
// actual size, turned the way the printer turns a landscape job (its lower
// left corner to the sheet's lower right); a page of no paper's size is
// fitted. With the orientation given, pages are not turned.
TEST(PrinterSettings, ALaterPageLyingTheOtherWayIsTurnedOntoTheSheetAtActualSize) {
  constexpr size_t kPages = 4;
  const struct {
    const char *mediaBox;
    int rotate;
  } pages[kPages] = {{kA4MediaBox, 0}, {"0 0 841.89 595.276", 0}, {kA4MediaBox, 90}, {"0 0 400 300", 0}};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto &page : pages) {
    const size_t number = objects.size() + 1;
    kids += std::to_string(number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(page.mediaBox) + "] /Rotate " +
                      std::to_string(page.rotate) + " /Contents " + std::to_string(number + 1) + " 0 R >>");
    objects.push_back(StreamObject("", kSquare));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const double margin = 25.4 / 6;
  const struct {
    const char *name;
    std::vector<std::string> args;
    bool actualSize[kPages];
  } cases[] = {
      {"the document's orientation", {}, {true, true, true, false}},
      {"--portrait", {"--portrait"}, {true, false, false, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const PrintRun run = Print(PdfFile(objects), c.args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<uint8_t> bytes = ReadBytes(root() / "page.melv");  // the blocks point into it
    Collected got;
    ASSERT_EQ(exit_of(bytes, {}, got), 0) << got.messages();
    EXPECT_EQ(std::count_if(got.blocks.begin(), got.blocks.end(),
                            [](const dump::Block &b) { return b.kind == dump::BlockKind::job_start; }),
              1)
        << "one job, no device reset";
    std::map<int, RECTL> square;
    std::map<int, bool> portrait;
    for (const dump::Record &record : got.records) {
      const auto field = [&](const char *name) {
        return record.field(name) ? static_cast<LONG>(record.field(name)->value) : -1;
      };
      if (record.opcode == 96) portrait[record.page] = field("width") < field("height");
      if (record.opcode == 18)
        square[record.page] = {field("bounds left"), field("bounds top"), field("bounds right"),
                               field("bounds bottom")};
    }
    for (int page = 1; page <= static_cast<int>(kPages); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      EXPECT_TRUE(portrait[page]) << "the first page's sheet";
      const RECTL &r = square[page];
      if (!c.actualSize[page - 1]) {
        EXPECT_GT(std::abs(r.right - r.left - 10 * kDotsPerMm), 4) << "fitted";
        continue;
      }
      EXPECT_NEAR(r.right - r.left, 10 * kDotsPerMm, 2);
      EXPECT_NEAR(r.bottom - r.top, 10 * kDotsPerMm, 2);
      // Page 3's rotation turned back: its square lies where page 1's does.
      const bool turned = page == 2;
      EXPECT_NEAR(r.left, (turned ? 210 - 20 - margin : 10 - margin) * kDotsPerMm, 3);
      EXPECT_NEAR(r.top, (297 - 20 - margin) * kDotsPerMm, 3);
    }
  }
  // The bands turn the page alike: page 2's picture (150 dpi, grey, no
  // halftoning) shows the square at the sheet's lower right.
  const PrintRun raster = RunMelvprint({"--dpi", "600", "--grey", "--pages", "1-2", "--out",
                                        (root() / "raster.melv").string(), (root() / "page.pdf").string()});
  ASSERT_EQ(raster.exit, 0) << raster.err;
  cairo_surface_t *png = cairo_image_surface_create_from_png((root() / "raster.melv.pages/page-2.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  EXPECT_LT(width, height);
  int left = width, top = height;
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(png) +
                                                          y * cairo_image_surface_get_stride(png));
    for (int x = 0; x < width; ++x)
      if ((row[x] & 0xFF) < 128) left = std::min(left, x), top = std::min(top, y);
  }
  cairo_surface_destroy(png);
  EXPECT_NEAR(left, (210 - 20 - margin) / 25.4 * 150, 2);
  EXPECT_NEAR(top, (297 - 20 - margin) / 25.4 * 150, 2);
}

// The bands as rendered: the picture of a landscape page is wider than tall
// and shows the square at actual size where the page puts it.
TEST(PrinterSettings, ALandscapePagesPictureShowsItAtActualSizeLongSideHorizontal) {
  write_file("page.pdf", MiniPdf(kSquare, "", {}, "0 0 841.89 595.276"));
  // Grey: no halftoning, which is not the point here and the slower part.
  const PrintRun run = RunMelvprint({"--dpi", "600", "--grey", "--out", (root() / "page.melv").string(),
                                     (root() / "page.pdf").string()});
  ASSERT_EQ(run.exit, 0) << run.err;
  cairo_surface_t *png = cairo_image_surface_create_from_png((root() / "page.melv.pages/page-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  EXPECT_GT(width, height);
  // The black pixels' bounds, at the picture's 150 dpi.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(png) +
                                                          y * cairo_image_surface_get_stride(png));
    for (int x = 0; x < width; ++x) {
      if ((row[x] & 0xFF) >= 128) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  cairo_surface_destroy(png);
  const auto at150 = [](double mm) { return mm / 25.4 * 150; };
  const double margin = 25.4 / 6;
  EXPECT_NEAR(right - left + 1, at150(10), 2);
  EXPECT_NEAR(bottom - top + 1, at150(10), 2);
  EXPECT_NEAR(left, at150(10 - margin), 2);
  EXPECT_NEAR(top, at150(210 - 20 - margin), 2);
}

TEST(PrinterSettings, TheUsersSettingsReachTheJobThroughTheRules) {
  const PrintRun run = Print(MiniPdf(kSquare), {"-o", "duplex=on", "-n", "4", "-o", "APLPAGESIZE=LETTER"});
  ASSERT_EQ(run.exit, 0) << run.err;
  const Printed printed = Decoded(root() / "page.melv");
  EXPECT_EQ(printed.pjl.at("QTY"), "4");
  EXPECT_EQ(printed.pjl.at("DUPLEX"), "LONGEDGE");
  EXPECT_EQ(printed.pjl.at("PAPER"), "LETTER") << "the paper the user named, the page fitted to it";
  // What the rules refuse stops the job before a page is rendered.
  const PrintRun refused = Print(MiniPdf(kSquare), {"-o", "DUPLEX=ON", "-o", "MEDIATYPE=TRANSPARENCY"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("melvprint: DUPLEX=ON: not with MEDIATYPE=TRANSPARENCY"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("page 1/"), std::string::npos) << refused.err;
}

// A program that prints several jobs, each on its own machine, gets each
// machine's printer: nothing the settings library kept of the last job's
// printer (its settings, its compiled description) serves the next.
TEST(PrinterSettings, AJobAfterOneOnAnotherMachineFollowsItsOwnPrintersRules) {
  print::PrintRequest other;
  std::ostringstream ignored;
  const fs::path otherRoot = root() / "other-machine";
  fs::create_directories(otherRoot);
  ASSERT_FALSE(print::ParseRequest({"--vector", "--no-pictures", "--root", otherRoot.string(), "--out",
                                    (root() / "other.melv").string(), MELV_SAMPLE_PDF},
                                   other, ignored, ignored));
  other.description = MELV_PASSWORD_DESCRIPTION;
  std::ostringstream out, err;
  // The other machine is the layer's while its job runs, as in a process
  // of its own.
  PlatTestSetRoot(otherRoot.c_str());
  PlatTestReset();
  const int otherExit = print::Print(other, out, err);
  PlatTestSetRoot(root().c_str());
  PlatTestReset();
  ASSERT_EQ(otherExit, 0) << err.str();

  const PrintRun refused = Print(MiniPdf(kSquare), {"-o", "DUPLEX=ON", "-o", "MEDIATYPE=TRANSPARENCY"});
  EXPECT_EQ(refused.exit, 1) << refused.err;
  EXPECT_NE(refused.err.find("melvprint: DUPLEX=ON: not with MEDIATYPE=TRANSPARENCY"), std::string::npos)
      << refused.err;
}

// Without --dpi a job prints at the printer's resolution, the one its
// settings were saved with, or the one -o names; --dpi overrides it, and
// the summary says which it took.
TEST(PrinterSettings, AJobPrintsAtThePrintersResolutionUnlessAskedForAnother) {
  write_file("page.pdf", MiniPdf(kSquare));
  const std::vector<std::string> at1200 = {"-o", "SRCRESOLUTIONW=1200", "-o", "SRCRESOLUTIONH=1200",
                                           "-o", "DSTRESOLUTIONW=1200", "-o", "DSTRESOLUTIONH=1200"};
  const std::vector<std::string> at600 = {"-o", "SRCRESOLUTIONW=600", "-o", "SRCRESOLUTIONH=600",
                                          "-o", "DSTRESOLUTIONW=600", "-o", "DSTRESOLUTIONH=600"};
  const struct {
    const char *name;
    std::vector<std::string> saved;  // saved with melvset before the job
    std::vector<std::string> args;
    int dpi;
    const char *from;
  } cases[] = {
      {"a new printer", {}, {}, 600, "the printer's"},
      {"--dpi over it", {}, {"--dpi", "1200"}, 1200, "--dpi"},
      {"-o over it", {}, {"-o", "SRCRESOLUTIONW=1200"}, 1200, "-o"},
      {"1200 saved", at1200, {}, 1200, "the printer's"},
      {"--dpi over the saved", {}, {"--dpi", "600"}, 600, "--dpi"},
      {"600 saved again", at600, {}, 600, "the printer's"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.saved.empty()) {
      std::vector<std::string> args = {"Kestro MELV", "--save"};
      args.insert(args.end(), c.saved.begin(), c.saved.end());
      const Finished saved = run_program(MELV_TOOL_MELVSET, args);
      ASSERT_EQ(saved.code(), 0) << saved.err;
    }
    std::vector<std::string> args = {"--vector", "--no-pictures", "--out", (root() / "page.melv").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back((root() / "page.pdf").string());
    const PrintRun run = RunMelvprint(args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string resolution = "\nresolution: " + std::to_string(c.dpi) + " dpi (" + c.from + "), ";
    EXPECT_NE(run.out.find(resolution), std::string::npos) << run.out;
    EXPECT_EQ(Decoded(root() / "page.melv").pjl.at("RESOLUTION"), std::to_string(c.dpi));
  }
}

int Spool(const std::vector<std::string> &args, std::string &out) {
  std::istringstream in;
  std::ostringstream o, e;
  const int code = spool::run(args, in, o, e);
  out = o.str() + e.str();
  return code;
}

TEST(PrinterSettings, AnExistingPrinterIsUsedAsItIsAndOneOfAnotherDriverRefused) {
  ASSERT_EQ(Print(MiniPdf(kSquare)).exit, 0);
  std::string said;
  ASSERT_EQ(Spool({"data", "Kestro MELV", "Mine", "sz:kept"}, said), 0) << said;
  const PrintRun again = Print(MiniPdf(kSquare));
  ASSERT_EQ(again.exit, 0) << again.err;
  ASSERT_EQ(Spool({"data", "Kestro MELV", "Mine"}, said), 0) << said;
  EXPECT_NE(said.find("kept"), std::string::npos) << said;

  ASSERT_EQ(Spool({"remove", "Kestro MELV"}, said), 0) << said;
  ASSERT_EQ(Spool({"add", "Kestro MELV", "--driver-dir", MELV_SPOOL_DRIVER}, said), 0) << said;
  const PrintRun foreign = Print(MiniPdf(kSquare));
  EXPECT_EQ(foreign.exit, 1);
  EXPECT_NE(foreign.err.find("Kestro MELV: not a printer of this driver"), std::string::npos) << foreign.err;
  ASSERT_EQ(Spool({"list"}, said), 0);
  EXPECT_NE(said.find("Kestro MELV Test Driver"), std::string::npos) << "left as it was: " << said;
}

// melvprint's printer carries the description's cache file compiled at
// build time, beside the data file and current for it: the driver loads it
// instead of compiling the description in every job.
TEST(PrinterSettings, ThePrinterShipsTheDescriptionsCacheFileTheDriverTakes) {
  ASSERT_EQ(Print(MiniPdf(kSquare)).exit, 0);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(u"Kestro MELV"), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed));
  ClosePrinter(printer);
  DRIVER_INFO_3W driver{};
  std::memcpy(&driver, info.data(), sizeof driver);
  const std::u16string data = reinterpret_cast<const char16_t *>(driver.pDataFile);
  std::vector<std::u16string> dependents;
  for (const WCHAR *file = driver.pDependentFiles; file && *file; file += std::char_traits<char16_t>::length(file) + 1)
    dependents.emplace_back(file);
  const std::u16string cache = data.substr(0, data.rfind(u'.')) + u".BCS";
  EXPECT_NE(std::find(dependents.begin(), dependents.end(), cache), dependents.end()) << narrow(cache);
  bool rejected = true;
  CompiledDescription *loaded = RulLoadCacheFile(reinterpret_cast<const char16_t *>(data.c_str()), &rejected);
  EXPECT_NE(loaded, nullptr);
  EXPECT_FALSE(rejected);
  CfgFree(loaded);
}

}  // namespace printer_settings_test
}  // namespace
}  // namespace melv::test
