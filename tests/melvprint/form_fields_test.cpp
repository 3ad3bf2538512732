// A form whose fields' appearances the reader makes (NeedAppearances), its
// check boxes in ZapfDingbats, which the form's resources lack, printed by
// melvprint as a program in raster and in vector mode: exit 0, each ticked
// box shows its mark and the box left unticked nothing, and no line of the
// PDF library's own ("Syntax Error: Unknown font tag 'ZaDb'" and its kind)
// reaches the error stream.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "both_ways.hpp"
#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

// A check box's widget: its square's bottom edge (points, from x 72, 20 a
// side), whether it is ticked, and its field's appearance text.
std::string CheckBox(const std::string &name, int bottom, bool ticked, const std::string &appearance) {
  const char *state = ticked ? "/Yes" : "/Off";
  return "<< /Type /Annot /Subtype /Widget /FT /Btn /T (" + name + ") /Rect [72 " + std::to_string(bottom) + " 92 " +
         std::to_string(bottom + 20) + "] /F 4 /V " + state + " /AS " + state + " " + appearance + " /P 3 0 R >>";
}

std::string FormPdf() {
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /NeedAppearances true "
                  "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                  "/DA (/Helv 0 Tf 0 g) >> >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
                      "] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
                  StreamObject("", "0 g 72 700 100 50 re f"),
                  CheckBox("tick", 600, true, "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >>"),
                  CheckBox("untouched", 560, false, "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >>"),
                  CheckBox("dot", 520, true, "/DA (/ZaDb 12 Tf 0 g) /MK << /CA (l) >>")});
}

// The PDF library's words as it writes them itself: its kind of message,
// then ": " or its place in the file.
bool LibraryLine(std::string_view line) {
  for (const std::string_view kind : {"Syntax Warning", "Syntax Error", "Config Error", "Command Line Error",
                                      "I/O Error", "Permission Error", "Unimplemented Feature", "Internal Error"})
    if (line.starts_with(kind) && (line.substr(kind.size()).starts_with(":") || line.substr(kind.size()).starts_with(" (")))
      return true;
  return false;
}

TEST(FormFields, AFormWhoseAppearancesTheReaderMakesPrintsInBothModesWithoutTheLibrarysWords) {
  MakeStateRoot();
  const std::string pdf = Held("form", FormPdf());
  struct Box {
    const char *name;
    int bottom;
    bool ticked;
  };
  const Box boxes[] = {{"tick", 600, true}, {"untouched", 560, false}, {"dot", 520, true}};
  for (const bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector" : "raster");
    const fs::path out = root() / (vector ? "vector.melv" : "raster.melv");
    std::vector<std::string> args = {"--root", root().string(), "--dpi", "600", "--out", out.string(), pdf};
    if (vector) args.insert(args.begin(), "--vector");
    const Finished run = run_program(MELV_TOOL_MELVPRINT, args);
    ASSERT_EQ(run.code(), 0) << run.err;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) EXPECT_FALSE(LibraryLine(line)) << line;
    int width = 0;
    const std::vector<int> grey = GreyPixels(out.string() + ".pages/page-1.png", width);
    ASSERT_FALSE(grey.empty());
    for (const Box &box : boxes) {
      SCOPED_TRACE(box.name);
      int dark = 0;
      for (int y = At150(841.89 - box.bottom - 20); y < At150(841.89 - box.bottom); ++y)
        for (int x = At150(72); x < At150(92); ++x) dark += grey[size_t(y) * size_t(width) + size_t(x)] < 128;
      if (box.ticked)
        EXPECT_GT(dark, 50) << "its mark";
      else
        EXPECT_EQ(dark, 0);
    }
  }
}

}  // namespace
}  // namespace melv::test
