// A vector job's pictures show the page the raster job of the same PDF
// shows: page 1 of each PDF printed both ways at 600 dpi, its 150-dpi
// pictures compared in grey (the driver's weights 306, 601, 117 of 1024)
// with at most 8 levels of mean difference and dark pixels (below 128)
// within a tenth; and melvdump draws the vector stream's picture as
// melvprint drew it; each goes through the vector calls, none as images.
// The PDFs: those of the vector fuzz corpus but the one of transparency
// (the vector calls cannot show it: it goes as images of its raster
// drawing, flattened_pages_test.cpp), and text, shapes, a full-page image,
// stencil masks, a filled-in form, a stencil filled with a pattern (text
// filled with one goes as images, flattened_pages_test.cpp), a crop box and
// drawing past a fitted page's sides written here. (Text in a font found by name is left out too: the
// vector route's outlines of such a font are bolder than poppler's raster
// glyphs, a difference of the streams, not of their pictures.) Shadings of every
// kind blend as the raster job's do, part by part of a page: within 6 grey
// levels on average and no 8 x 8 block of the picture off by more than 24
// (the seams and rings of a shading drawn in pieces). An image turned a
// quarter goes as its own samples turned. Annotations print as
// their flags say, in both modes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "both_ways.hpp"
#include "collect.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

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

// Stencil masks, as bitmap fonts draw their glyphs: a checkerboard of 16 x 16
// samples enlarged, painting where a sample is 0, where it is 1 (/Decode
// [1 0]), in black and in a colour, and one turned.
std::string StencilsPdf() {
  std::string bits;
  for (int y = 0; y < 16; ++y) bits += std::string(2, static_cast<char>((y / 2) % 2 != 0 ? 0xAA : 0x55));
  const std::string mask = "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true /BitsPerComponent 1";
  return MiniPdf("q 0 g 150 0 0 150 60 600 cm /A Do Q q 0 g 150 0 0 150 300 600 cm /B Do Q "
                 "q 0.8 0.2 0.2 rg 150 0 0 150 60 350 cm /A Do Q q 0 g 106 106 -106 106 400 300 cm /A Do Q",
                 "/XObject << /A 5 0 R /B 6 0 R >>",
                 {StreamObject(mask, bits), StreamObject(mask + " /Decode [1 0]", bits)});
}

// A stencil mask (a disc) filled with a shading pattern from black to dark
// grey, and black text (a font found by name, large enough that its glyphs
// agree): the vector route draws the blend within the stencil's dots.
std::string PatternStencilPdf() {
  std::string disc;
  for (int y = 0; y < 16; ++y) {
    unsigned row = 0;
    for (int x = 0; x < 16; ++x) row = row << 1 | ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 50 ? 0 : 1);
    disc += std::string{static_cast<char>(row >> 8), static_cast<char>(row & 0xFF)};
  }
  return MiniPdf("BT /F 60 Tf 60 660 Td 0 g (Plain) Tj ET /Pattern cs /P scn q 300 0 0 300 100 250 cm /M Do Q",
                 "/Font << /F 5 0 R >> /Pattern << /P 6 0 R >> /XObject << /M 7 0 R >>",
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                  "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [60 0 400 0] "
                  "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.4] /N 1 >> /Extend [true true] >> >>",
                  StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true /BitsPerComponent 1",
                               disc)});
}

// Drawing beyond the page's own box is not printed: a page whose crop box
// leaves out a black border of its media box, and a page of no paper's size
// (fitted to A4, so the sheet shows past its edges) whose bars reach past
// its sides.
std::string CroppedPdf() {
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
                      "] /CropBox [100 100 495.276 741.89] /Contents 4 0 R >>",
                  StreamObject("", "0 g 0 0 595.276 841.89 re f 1 g 100 100 395.276 641.89 re f "
                                   "0 g 150 400 200 40 re f")});
}
std::string PastItsSidesPdf() {
  return MiniPdf("0 g -60 0 60 600 re f 400 0 60 600 re f 100 250 200 100 re f", "", {}, "0 0 400 600");
}

// A dashed plot of 5,000 points: a picture strokes so long a path a piece
// at a time, its dashes going on from one piece to the next.
std::string LongPlotPdf() {
  std::string content = "0.6 w 1 j 0 J [4 2] 0 d\n";
  char point[48];
  for (int i = 0; i < 5000; ++i) {
    const double x = 40 + 515.0 * i / 5000, y = 420 + 250 * std::sin(i * 0.011) * std::cos(i * 0.0017);
    std::snprintf(point, sizeof point, "%.2f %.2f %c\n", x, y, i == 0 ? 'm' : 'l');
    content += point;
  }
  return MiniPdf(content + "S");
}

// A filled-in form whose appearances the reader makes (NeedAppearances):
// a ticked check box in ZapfDingbats, which the form's resources lack, and
// a text field.
std::string FormPdf() {
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /NeedAppearances true "
                  "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                  "/DA (/Helv 0 Tf 0 g) >> >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
                      "] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
                  StreamObject("", "0 g 72 700 100 50 re f"),
                  "<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /Rect [72 600 92 620] /F 4 /V /Yes /AS /Yes "
                  "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> /P 3 0 R >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 500 300 530] /F 4 /V (Filled in) "
                  "/DA (/Helv 12 Tf 0 g) /P 3 0 R >>"});
}

TEST(VectorPictures, AVectorJobsPictureShowsTheRasterJobsPage) {
  const std::string corpus = std::string(MELV_SOURCE_DIR) + "/fuzz/corpus/vector_pdf/";
  const std::pair<std::string, std::string> kPdfs[] = {
      {"clips", corpus + "clips.pdf"},   {"images", corpus + "images.pdf"}, {"paths", corpus + "paths.pdf"},
      {"sample", corpus + "sample.pdf"}, {"text", corpus + "text.pdf"},     {"held-out text", TextPdf()},
      {"held-out shapes", Held("shapes", ShapesPdf())}, {"held-out image", Held("image", ImagePdf())},
      {"held-out stencils", Held("stencils", StencilsPdf())}, {"held-out form", Held("form", FormPdf())},
      {"held-out pattern stencil", Held("pattern-stencil", PatternStencilPdf())},
      {"held-out crop box", Held("cropped", CroppedPdf())},
      {"held-out drawing past a fitted page's sides", Held("past-its-sides", PastItsSidesPdf())},
      {"held-out long dashed plot", Held("long-plot", LongPlotPdf())},
  };
  for (const auto &[name, pdf] : kPdfs) {
    SCOPED_TRACE(name);
    const fs::path vector = root() / "vector.melv", dumped = root() / "dumped";
    BothWays both;
    PrintBothWays(pdf, both);
    if (HasFatalFailure()) return;
    EXPECT_EQ(both.out.find("drawn as boxes"), std::string::npos) << both.out;
    EXPECT_EQ(both.out.find("as an image"), std::string::npos) << "drawn through the vector calls:\n" << both.out;
    const PictureDifference d = Compare(both);
    EXPECT_LE(d.mean, kMeanGreyDifference) << "mean difference in grey levels";
    EXPECT_LE(std::abs(static_cast<double>(d.dark - d.darkWanted)), kDarkShare * static_cast<double>(d.darkWanted))
        << d.dark << " dark pixels against " << d.darkWanted;

    // melvdump draws the vector stream's page as melvprint drew it.
    const Verdict drawn = run_command({"--pictures", dumped.string(), vector.string()});
    ASSERT_EQ(drawn.exit, 0) << drawn.err;
    EXPECT_TRUE(read_file(dumped / "page-1.png") == read_file(vector.string() + ".pages/page-1.png"));
  }
}

// An image turned a quarter, by its own matrix or on a page turned onto
// the sheet, goes as its own samples turned, as an upright one does, never
// as a bitmap of the page's dots; each page's picture is the raster job's.
// The image: an F of 8 x 6 samples, which no turn or mirror leaves alike.
TEST(VectorPictures, AnImageTurnedAQuarterGoesAsItsOwnSamples) {
  const char *const f[] = {"########", "#.......", "######..", "#.......", "#.......", "#......."};
  std::string samples;
  for (const char *row : f)
    for (const char *c = row; *c != '\0'; ++c) samples += *c == '#' ? "\xC8\x1E\x1E" : "\xE6\xE6\x78";
  // Portrait page 1: turned either way and mirrored; landscape page 2,
  // turned onto the portrait sheet: upright, mirrored and upside down.
  const std::string page1 = "q 0 250 -180 0 280 450 cm /F Do Q q 0 -250 180 0 320 700 cm /F Do Q "
                            "q 0 250 180 0 100 100 cm /F Do Q q 0 -250 -180 0 500 350 cm /F Do Q";
  const std::string page2 = "q 300 0 0 200 60 320 cm /F Do Q q -300 0 0 200 780 320 cm /F Do Q "
                            "q 300 0 0 -200 270 280 cm /F Do Q";
  const std::string resources = " /Resources << /XObject << /F 7 0 R >> >> >>";
  const std::string pdf = Held(
      "turned", PdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) + "] /Contents 4 0 R" +
                             resources,
                         StreamObject("", page1),
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 841.89 595.276] /Contents 6 0 R" + resources,
                         StreamObject("", page2),
                         StreamObject("/Type /XObject /Subtype /Image /Width 8 /Height 6 /ColorSpace /DeviceRGB "
                                      "/BitsPerComponent 8",
                                      samples)}));
  const fs::path raster = root() / "raster.melv", vector = root() / "vector.melv";
  for (const bool vector_mode : {false, true}) {
    std::vector<std::string> args = {"--dpi", "600", "--out", (vector_mode ? vector : raster).string(), pdf};
    if (vector_mode) args.insert(args.begin(), "--vector");
    const PrintRun run = RunMelvprint(args);
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
  }
  struct Images : dump::Sink {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;  // pixels x rows of each image record
    void on_record(const dump::Record &r) override {
      const dump::Field *pixels = r.field("pixels"), *rows = r.field("rows");
      if (r.opcode == 32 && pixels != nullptr && rows != nullptr) sizes.push_back({pixels->value, rows->value});
    }
  } images;
  dump::Options options;
  options.items = false;
  ASSERT_EQ(dump::decode_stream(ReadBytes(vector), options, images).exit_code(), 0);
  // Seven images, all a quarter turned (page 2's with their page): 6 x 8.
  const std::vector<std::pair<std::int64_t, std::int64_t>> turned(7, {6, 8});
  EXPECT_EQ(images.sizes, turned) << "each image its own 8 x 6 samples, turned";
  for (const int page : {1, 2}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string name = "page-" + std::to_string(page) + ".png";
    int width = 0, raster_width = 0;
    const std::vector<int> got = GreyPixels(vector.string() + ".pages/" + name, width);
    const std::vector<int> want_grey = GreyPixels(raster.string() + ".pages/" + name, raster_width);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.size(), want_grey.size());
    double difference = 0;
    for (std::size_t i = 0; i < got.size(); ++i) difference += std::abs(got[i] - want_grey[i]);
    EXPECT_LE(difference / static_cast<double>(got.size()), 8.0) << "mean difference in grey levels";
  }
}

// Shadings of every kind, each in its own part of an A4 page (points, y
// up): an axial band as the sample draws it, a radial blend in a circle,
// a radial cone without extensions, a function of x and y, a triangle
// mesh and a Coons patch.
struct ShadedPart {
  const char *name;
  double left, bottom, right, top;
};
constexpr ShadedPart kShadedParts[] = {
    {"axial", 60, 660, 290, 770},          {"radial in a circle", 370, 645, 510, 785},
    {"radial cone", 60, 420, 290, 600},    {"function", 330, 420, 530, 570},
    {"triangle mesh", 60, 120, 290, 330},  {"Coons patch", 330, 120, 530, 330},
};

std::string ShadingsPdf() {
  const std::string blend = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.2] /C1 [0.1 0.2 0.6] /N 1 >>";
  std::string triangles;  // flag, x, y, r, g, b
  const double corners[][5] = {{0, 70, 130, 255, 0}, {0, 280, 150, 0, 255}, {0, 120, 320, 0, 0}, {1, 270, 320, 255, 255}};
  for (const auto &c : corners)
    triangles += MeshByte(int(c[0])) + MeshCoordinate(c[1], 600) + MeshCoordinate(c[2], 800) + MeshByte(int(c[3])) + MeshByte(int(c[4])) + MeshByte(128);
  std::string patch = MeshByte(0);  // flag, 12 points, 4 greys
  const double points[][2] = {{340, 130}, {340, 200}, {340, 260}, {340, 320}, {400, 330}, {460, 300},
                              {520, 320}, {525, 260}, {515, 190}, {520, 130}, {460, 150}, {400, 125}};
  for (const auto &p : points) patch += MeshCoordinate(p[0], 600) + MeshCoordinate(p[1], 800);
  for (const int grey : {20, 240, 120, 200}) patch += MeshByte(grey);
  const std::string mesh = " /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 600 0 800 0 1";
  return MiniPdf(
      "q 60 660 230 110 re W n /Ax sh Q "
      "q 510 715 m 510 753.66 478.66 785 440 785 c 401.34 785 370 753.66 370 715 c 370 676.34 401.34 645 440 645 c "
      "478.66 645 510 676.34 510 715 c h W n /Ra sh Q q 60 420 230 180 re W n /Co sh Q /Fn sh /Tr sh /Pa sh",
      "/Shading << /Ax 5 0 R /Ra 6 0 R /Co 7 0 R /Fn 8 0 R /Tr 9 0 R /Pa 10 0 R >>",
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [60 0 290 0] /Function << /FunctionType 2 /Domain [0 1] "
       "/C0 [1] /C1 [0] /N 1 >> /Extend [true true] >>",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [440 715 0 440 715 70] " + blend + " /Extend [true true] >>",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [110 480 10 230 530 60] " + blend + " >>",
       StreamObject("/ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [200 0 0 150 330 420] "
                    "/Function 11 0 R",
                    ""),
       StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB" + mesh + " 0 1 0 1]", triangles),
       StreamObject("/ShadingType 6 /ColorSpace /DeviceGray" + mesh + "]", patch),
       StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }")});
}

// The pictures' grey levels over a part of the page, and the worst 8 x 8
// block's difference of means.
struct PartDifference {
  double mean = 0, worstBlock = 0;
};
PartDifference Compare(const std::vector<int> &got, const std::vector<int> &want, int width, const ShadedPart &part) {
  // Points to picture pixels: 600-dpi dots less the printable area's
  // margin of 100, four to a pixel; a little inside the part's edges.
  const auto px = [](double pt) { return (pt * 600 / 72 - 100) / 4; };
  const int inset = 8;
  const int left = int(px(part.left)) + inset, right = int(px(part.right)) - inset;
  const int top = int(px(841.89 - part.top)) + inset, bottom = int(px(841.89 - part.bottom)) - inset;
  PartDifference d;
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) sum += std::abs(got[size_t(y * width + x)] - want[size_t(y * width + x)]);
  d.mean = sum / double((bottom - top) * (right - left));
  for (int by = top; by + 8 <= bottom; by += 8)
    for (int bx = left; bx + 8 <= right; bx += 8) {
      int blockSum = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) blockSum += got[size_t(y * width + x)] - want[size_t(y * width + x)];
      d.worstBlock = std::max(d.worstBlock, std::abs(blockSum) / 64.0);
    }
  return d;
}

TEST(VectorPictures, ShadingsBlendAsTheRasterJobsDo) {
  BothWays both;
  PrintBothWays(Held("shadings", ShadingsPdf()), both);
  if (HasFatalFailure()) return;
  EXPECT_EQ(both.out.find("not drawn"), std::string::npos) << both.out;
  for (const ShadedPart &part : kShadedParts) {
    SCOPED_TRACE(part.name);
    const PartDifference d = Compare(both.vector, both.raster, both.width, part);
    EXPECT_LE(d.mean, 6.0) << "mean difference in grey levels";
    EXPECT_LE(d.worstBlock, 24.0) << "no block lighter or darker, as seams and rings are";
  }
}


// Annotations print by their flags, as a printed page shows them, in both
// modes: one marked for print is drawn, one hidden and one not marked for
// print (a form's button "for the screen only") are not.
TEST(VectorPictures, AnnotationsPrintOnlyWhenMarkedForPrintInBothModes) {
  struct Annotation {
    const char *name;
    int flags;  // 2 hidden, 4 print
    double bottom;
    bool printed;
  };
  const Annotation annotations[] = {
      {"marked for print", 4, 600, true}, {"hidden", 2 | 4, 400, false}, {"not marked for print", 0, 200, false}};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
                                      StreamObject("", "0 g 72 760 50 30 re f"),
                                      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                                                   "0.2 g 0 0 200 100 re f")};
  std::string annots;
  for (const Annotation &a : annotations) {
    annots += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [100 " + std::to_string(a.bottom) + " 300 " +
                      std::to_string(a.bottom + 100) + "] /AP << /N 5 0 R >> /F " + std::to_string(a.flags) + " >>");
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
               "] /Contents 4 0 R /Annots [" + annots + "] >>";
  BothWays both;
  PrintBothWays(Held("annotations", PdfFile(objects)), both);
  if (HasFatalFailure()) return;
  // The picture is of the printable area, 1/6 inch in from the sheet's edges.
  const auto at150 = [](double points) { return static_cast<int>((points / 72 - 1.0 / 6) * 150); };
  for (const Annotation &a : annotations) {
    SCOPED_TRACE(a.name);
    const std::size_t centre =
        static_cast<std::size_t>(at150(841.89 - a.bottom - 50)) * static_cast<std::size_t>(both.width) +
        static_cast<std::size_t>(at150(200));
    for (const auto &[mode, grey] : {std::pair{"raster", &both.raster}, std::pair{"vector", &both.vector}}) {
      SCOPED_TRACE(mode);
      if (a.printed)
        EXPECT_LT((*grey)[centre], 100);
      else
        EXPECT_GT((*grey)[centre], 250);
    }
  }
}
}  // namespace
}  // namespace melv::test
