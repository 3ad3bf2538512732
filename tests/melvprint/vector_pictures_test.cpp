// A vector job's pictures show the page the raster job of the same PDF
// shows: page 1 of each PDF printed both ways at 600 dpi, its 150-dpi
// pictures compared in grey (the driver's weights 306, 601, 117 of 1024)
// with at most 8 levels of mean difference and dark pixels (below 128)
// within a tenth; and melvdump draws the vector stream's picture as
// melvprint drew it. The PDFs: those of the vector fuzz corpus but the one
// of transparency (the vector route draws soft masks opaque, so its stream
// differs from the raster page), and text, shapes and a full-page image
// written here. (Text in a font found by name is left out too: the vector
// route's outlines of such a font are bolder than poppler's raster glyphs,
// a difference of the streams, not of their pictures.)
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "collect.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

// A picture's pixels as grey levels; empty when it cannot be read.
std::vector<int> GreyPixels(const fs::path &png, int &width) {
  std::vector<int> grey;
  cairo_surface_t *picture = cairo_image_surface_create_from_png(png.c_str());
  width = cairo_image_surface_get_width(picture);
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(picture) +
                                                                 y * cairo_image_surface_get_stride(picture));
      for (int x = 0; x < width; ++x)
        grey.push_back(static_cast<int>((306 * ((row[x] >> 16) & 0xFF) + 601 * ((row[x] >> 8) & 0xFF) +
                                         117 * (row[x] & 0xFF)) / 1024));
    }
  cairo_surface_destroy(picture);
  return grey;
}

std::string Held(const std::string &name, const std::string &pdf) {
  const fs::path path = root() / (name + ".pdf");
  std::ofstream(path, std::ios::binary) << pdf;
  return path.string();
}

// A page of text (its font embedded) as mksample writes it.
std::string TextPdf() {
  const fs::path path = root() / "text.pdf";
  const std::string command = std::string(MELV_TOOL_MKSAMPLE) + " --text-pages 1 '" + path.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path.string();
}

// Fills, strokes, curves, dashes, an even-odd star and colours.
std::string ShapesPdf() {
  return MiniPdf(
      "0.2 0.4 0.9 rg 72 560 200 150 re f 0 0 0 RG 3 w 72 560 200 150 re S "
      "0.8 0.1 0.1 RG 4 w 330 635 m 330 690 375 735 430 735 c 485 735 530 690 530 635 c 530 580 485 535 430 535 c "
      "375 535 330 580 330 635 c S 0.5 g 100 150 m 300 150 l 200 350 l h f "
      "0 g 1 w [6 3] 0 d 72 450 m 520 450 l S [] 0 d 0.1 0.6 0.2 rg 400 100 m 500 400 l 300 200 l 500 200 l 300 400 l "
      "h f* 0 g 0.5 w 72 60 m 520 60 l S");
}

// A 160 x 120 image of a grey ramp and a dark band, on the whole page.
std::string ImagePdf() {
  std::string pixels;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const char level = static_cast<char>(y >= 50 && y < 70 ? 30 : x * 255 / 159);
      pixels += std::string{level, level, level};
    }
  return MiniPdf("q 595.276 0 0 841.89 0 0 cm /Im Do Q", "/XObject << /Im 5 0 R >>",
                 {"<< /Type /XObject /Subtype /Image /Width 160 /Height 120 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Length " +
                  std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream"});
}

TEST(VectorPictures, AVectorJobsPictureShowsTheRasterJobsPage) {
  const std::string corpus = std::string(MELV_SOURCE_DIR) + "/fuzz/corpus/vector_pdf/";
  const std::pair<std::string, std::string> kPdfs[] = {
      {"clips", corpus + "clips.pdf"},   {"images", corpus + "images.pdf"}, {"paths", corpus + "paths.pdf"},
      {"sample", corpus + "sample.pdf"}, {"text", corpus + "text.pdf"},     {"held-out text", TextPdf()},
      {"held-out shapes", Held("shapes", ShapesPdf())}, {"held-out image", Held("image", ImagePdf())},
  };
  for (const auto &[name, pdf] : kPdfs) {
    SCOPED_TRACE(name);
    const fs::path raster = root() / "raster.melv", vector = root() / "vector.melv", dumped = root() / "dumped";
    for (const bool vector_mode : {false, true}) {
      std::vector<std::string> args = {"--dpi", "600", "--pages", "1", "--out", (vector_mode ? vector : raster).string(),
                                       pdf};
      if (vector_mode) args.insert(args.begin(), "--vector");
      const PrintRun run = RunMelvprint(args);
      ASSERT_EQ(run.exit, 0) << run.err << run.out;
      EXPECT_EQ(run.out.find("drawn as boxes"), std::string::npos) << run.out;
    }
    int width = 0, raster_width = 0;
    const std::vector<int> got = GreyPixels(vector.string() + ".pages/page-1.png", width);
    const std::vector<int> want = GreyPixels(raster.string() + ".pages/page-1.png", raster_width);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(width, raster_width);
    double difference = 0;
    std::int64_t dark = 0, dark_wanted = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      difference += std::abs(got[i] - want[i]);
      dark += got[i] < 128;
      dark_wanted += want[i] < 128;
    }
    EXPECT_LE(difference / static_cast<double>(got.size()), 8.0) << "mean difference in grey levels";
    EXPECT_LE(std::abs(static_cast<double>(dark - dark_wanted)), 0.1 * static_cast<double>(dark_wanted))
        << dark << " dark pixels against " << dark_wanted;

    // melvdump draws the vector stream's page as melvprint drew it.
    const Verdict drawn = run_command({"--pictures", dumped.string(), vector.string()});
    ASSERT_EQ(drawn.exit, 0) << drawn.err;
    EXPECT_TRUE(read_file(dumped / "page-1.png") == read_file(vector.string() + ".pages/page-1.png"));
  }
}

}  // namespace
}  // namespace melv::test
