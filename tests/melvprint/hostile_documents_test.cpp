// Documents made to hurt a reader, printed by melvprint as a program in
// raster and in vector mode: each ends with exit 0 and its page printed
// whole (the square drawn, the rest as the library draws it), or with exit 1
// and one message naming the page, never by a signal; one that ends so does
// within a page's processor-time limit, a second for most, and says nothing
// else. A page the library cannot read whole is never printed as success,
// and nothing of a failed job is written.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "hostile_pdfs.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace hostile_documents_test {

namespace fs = std::filesystem;

// A page's picture (150 dpi, the whole sheet) read back.
class Picture {
 public:
  explicit Picture(const fs::path &png) : surface_(cairo_image_surface_create_from_png(png.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;
  bool read() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // The blue level at a point of the page (a grey picture's level).
  int level(double xPt, double yPt) const {
    const int x = int(xPt * 150 / 72), y = int((841.89 - yPt) * 150 / 72);
    const auto *row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return int(reinterpret_cast<const uint32_t *>(row)[x] & 0xFF);
  }

 private:
  cairo_surface_t *surface_;
};

// The lines of an error stream that are neither the tool's messages nor
// its progress ("page 1/1: drawing, 2 s of processor time so far").
std::vector<std::string> ForeignLines(const std::string &err) {
  std::vector<std::string> foreign;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    const size_t slash = line.find('/'), colon = line.find(": ");
    const bool progress = line.starts_with("page ") && slash != std::string::npos && slash < colon;
    if (!line.starts_with("melvprint: ") && !progress) foreign.push_back(line);
  }
  return foreign;
}

TEST(HostileDocuments, EachPrintsWholeOrEndsWithAMessageNamingThePage) {
  MakeStateRoot();
  const struct {
    const char *name;
    std::string pdf;
    int exit;
    // Exit 1: the message; exit 0: a note on the error stream, or none.
    const char *message;
    // The page's limit for a job that is to fail (one that is to print has
    // a minute).
    const char *seconds = "1";
  } cases[] = {
      {"a compressed content stream damaged in its middle", hostile::DamagedText(), 1,
       "melvprint: page 1: the PDF library cannot read it whole: "},
      {"a calculator function 60,000 braces deep", hostile::DeepFunction(60000), 1,
       "melvprint: page 1: a calculator function nests more than 100 braces deep"},
      // Under the sanitizers, allocating 128 MiB of states, or a page's
      // bitmap to draw an image on, takes most of a second itself.
      {"a million nested saves", hostile::DeepSaves(1000000), 1,
       "melvprint: page 1: its graphics states take more than 128 MiB (", "5"},
      {"forms 12 deep, each drawing the next ten times", hostile::FormBomb(12, 10), 1,
       "melvprint: page 1: more than 1 s of processor time, the limit of a page"},
      {"forms 100 deep", hostile::DeepChain(100, false), 1, "melvprint: page 1: forms nest more than 64 deep"},
      {"forms 10 deep", hostile::DeepChain(10, false), 0, ""},
      {"forms 120 deep through the page's resources", hostile::InheritedChain(120), 1,
       "melvprint: page 1: forms nest more than 64 deep"},
      {"forms 10 deep through the page's resources", hostile::InheritedChain(10), 0, ""},
      {"patterns 12 deep", hostile::DeepChain(12, true), 1, "melvprint: page 1: patterns nest more than 8 deep"},
      {"patterns 3 deep", hostile::DeepChain(3, true), 0, ""},
      {"an image of 200,000 x 200,000 pixels with 100 bytes", hostile::HugeImage(200000), 1,
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 0 of its 200000 rows", "5"},
      // Rows wider than the library reads, or would take a gigabyte each.
      {"an image of 1,000,000,000 x 10 colour pixels",
       hostile::DeclaredImage("/ColorSpace /DeviceRGB /BitsPerComponent 8", 1000000000, 10), 1,
       "melvprint: page 1: an image of 1,000,000,000 x 10 pixels is too wide to draw (more than 16,777,216 samples "
       "a row)"},
      {"an image of 2,147,483,647 x 1 grey pixels",
       hostile::DeclaredImage("/ColorSpace /DeviceGray /BitsPerComponent 8", 2147483647, 1), 1,
       "melvprint: page 1: an image of 2,147,483,647 x 1 pixels is too wide to draw"},
      {"a stencil mask of 2,147,483,647 x 1 pixels", hostile::DeclaredImage("/ImageMask true", 2147483647, 1), 1,
       "melvprint: page 1: an image of 2,147,483,647 x 1 pixels is too wide to draw"},
      {"an image of 1,000,000,000 x 1,000,000,000 grey pixels",
       hostile::DeclaredImage("/ColorSpace /DeviceGray /BitsPerComponent 8", 1000000000, 1000000000), 1,
       "melvprint: page 1: an image of 1,000,000,000 x 1,000,000,000 pixels is too wide to draw"},
      {"a stencil mask of 1,000,000,000 x 10 pixels without data",
       hostile::DeclaredImage("/ImageMask true", 1000000000, 10, 0), 1,
       "melvprint: page 1: an image of 1,000,000,000 x 10 pixels is too wide to draw"},
      {"a JPEG", hostile::JpegPage(), 0, ""},
      {"a JPEG cut short", hostile::JpegPage(300), 1,
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 0 of its 24 rows", "5"},
      {"an image whose data holds half its rows", hostile::ShortImage(15, false), 1,
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 15 of its 30 rows", "5"},
      {"a stencil mask whose data holds half its rows", hostile::ShortImage(15, true), 1,
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 15 of its 30 rows", "5"},
      {"an image whose data holds all its rows", hostile::ShortImage(30, false), 0, ""},
      {"a soft mask whose data holds half its rows", hostile::ShortSoftMask(15), 1,
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 15 of its 30 rows", "5"},
      {"a form that draws itself", hostile::SelfDrawingForm(), 0, ""},
      {"two forms that draw each other", hostile::FormsDrawingEachOther(), 0, ""},
      {"a page tree that holds itself", hostile::PageTreeLoop(), 1,
       "melvprint: page 2: the renderer cannot read the page"},
      {"a startxref past the end", hostile::BrokenStartxref(), 0,
       "note: the PDF library repaired the file's damaged cross-reference table to read it"},
  };
  for (const auto &c : cases) {
    std::ofstream(root() / "hostile.pdf", std::ios::binary) << c.pdf;
    for (const bool vector : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (vector ? ", vector" : ", raster"));
      const fs::path out = root() / (vector ? "vector.melv" : "raster.melv");
      fs::remove(out);
      fs::remove_all(out.string() + ".pages");
      // A page that is to print has time to; one that is not is stopped soon.
      std::vector<std::string> args = {"--root", root().string(), "--dpi", "600", "--page-time",
                                        c.exit == 0 ? "60" : c.seconds, "--out", out.string(),
                                        (root() / "hostile.pdf").string()};
      if (vector) args.insert(args.begin(), "--vector");
      const Finished run = run_program(MELV_TOOL_MELVPRINT, args);
      if (!WIFEXITED(run.status)) {
        ADD_FAILURE() << (WIFSIGNALED(run.status) ? "ended by signal " + std::to_string(WTERMSIG(run.status))
                                                  : std::string("still running after the wait")) << "\n" << run.err;
        continue;
      }
      EXPECT_EQ(run.code(), c.exit) << run.err;
      const std::vector<std::string> messages = ToolMessages(run.err);
      if (c.exit != 0) {
        EXPECT_EQ(messages.size(), 1u) << run.err;
        if (!messages.empty()) {
          EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
          EXPECT_EQ(ForeignLines(run.err), std::vector<std::string>{}) << "no line of the library's";
        }
        EXPECT_FALSE(fs::exists(out)) << "nothing is written";
        EXPECT_FALSE(fs::exists(out.string() + ".pages"));
        EXPECT_TRUE(PortJobFiles().empty());
        continue;
      }
      EXPECT_EQ(messages.size(), *c.message != 0 ? 1u : 0u) << run.err;
      if (!messages.empty()) {
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
      }
      const Picture picture(out.string() + ".pages/page-1.png");
      if (!picture.read()) {
        ADD_FAILURE() << "no picture";
        continue;
      }
      EXPECT_EQ(picture.level(150, 150), 0) << "the square's middle";
      EXPECT_EQ(picture.level(250, 250), 255) << "beside it";
      EXPECT_EQ(picture.level(400, 600), 255) << "where nothing is drawn";
    }
  }
}

// A page past one of the renderer's bounds ends the job with exit 1 naming
// the page in both modes, whichever bound a mode meets first: the page below
// draws 150 fills before it reaches the bound, so vector mode, let make
// only 100 calls, meets its call limit first (and goes on to print the page
// as its raster drawing, which meets the bound), and with the call limit of
// a job meets the bound itself.
TEST(HostileDocuments, APagePastABoundEndsTheJobWhicheverBoundComesFirst) {
  std::string fills;
  for (int i = 0; i < 150; ++i)
    fills += std::to_string(40 + (i % 50) * 10) + " " + std::to_string(40 + (i / 50) * 10) + " 5 5 re f\n";
  const struct {
    const char *name;
    std::string pdf;
    const char *message;
  } cases[] = {
      {"forms 120 deep through the page's resources", hostile::InheritedChain(120, fills),
       "melvprint: page 1: forms nest more than 64 deep"},
      {"an image whose data holds half its rows", hostile::ShortImage(15, false, fills),
       "melvprint: page 1: the PDF library cannot read it whole: an image's data ends after 15 of its 30 rows"},
  };
  const struct {
    const char *name;
    bool vector;
    std::uint64_t calls;
  } modes[] = {{"raster", false, print::kVectorCallLimit},
               {"vector, the call limit first", true, 100},
               {"vector, the bound first", true, print::kVectorCallLimit}};
  const fs::path pdf = root() / "bound.pdf", out = root() / "bound.melv";
  for (const auto &c : cases) {
    std::ofstream(pdf, std::ios::binary) << c.pdf;
    for (const auto &mode : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      fs::remove(out);
      fs::remove_all(out.string() + ".pages");
      print::PrintRequest request;
      request.input = pdf.string();
      request.output = out.string();
      request.dpi = 600;
      request.vector = mode.vector;
      request.vector_calls = mode.calls;
      const PrintRun run = PrintRequestRun(request);
      EXPECT_EQ(run.exit, 1) << run.err << run.out;
      const std::vector<std::string> messages = ToolMessages(run.err);
      ASSERT_EQ(messages.size(), 1u) << run.err;
      EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
      EXPECT_FALSE(fs::exists(out)) << "nothing is written";
      EXPECT_FALSE(fs::exists(out.string() + ".pages"));
      EXPECT_TRUE(PortJobFiles().empty());
    }
  }
}

}  // namespace hostile_documents_test
}  // namespace
}  // namespace melv::test
