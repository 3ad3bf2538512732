// A heavy page drawn whole and the same page drawn in many strips (a
// renderer's budget of a few bands, set for the test) print the same
// stream byte for byte, in one bit and in colour: greys, colours and a shading, a named
// image (upright, smoothed upside down, turned a quarter, colour-keyed, soft- and stencil-masked) and an inline one, whose rows the
// strips after the first read from those it kept, and transparency groups the page's size nested
// three deep, whose bitmaps overflow the states' memory when the page is
// drawn whole, so that the page is drawn again in small strips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/item_ids.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "pdf_bands.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

// A 6 x 4 image of RGB bytes, hex-coded.
std::string ImageHex() {
  std::string hex;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const int level = (x * 40 + y * 60 + c * 90) % 256;
        hex += kDigits[level / 16];
        hex += kDigits[level % 16];
      }
  return hex + ">";
}

// A file's bytes, read at once (a colour stream is large).
std::string FileBytes(const std::string &path) {
  std::error_code error;
  std::string bytes(std::filesystem::file_size(path, error), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return in ? bytes : std::string();
}

TEST(PageStrips, APageDrawnWholeOrInStripsPrintsTheSameStream) {
  // A5 pages, each printed on A5 at actual size: half the bytes of A4. A
  // comment makes each heavy, drawn whole under the page budget.
  const std::string text =
      "%" + std::string(print::kHeavyContentBytes, 'x') + "\nBT /F1 24 Tf 40 540 Td (Strips and pages) Tj ET ";
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"grey", text + "0.4 g 40 380 300 120 re f 0.7 G 6 w 40 60 m 380 340 l S /Half gs 0 g 80 200 200 200 re f"},
      {"colour", text + "0.9 0.2 0.1 rg 40 380 300 120 re f 0 0.5 0.9 RG 4 w 40 60 m 380 340 l S "
                        "q 40 100 340 80 re W n /Sh sh Q"},
      {"images", text + "q 320 0 0 420 40 60 cm /Im Do Q q 300 0 0 -180 60 560 cm /Smooth Do Q "
                        "q 150 0 0 90 220 30 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID 00FF0000FF00FF00FFFFFF00 > EI Q "
                        "q 0 300 -120 0 400 100 cm /Im Do Q q 200 0 0 400 180 120 cm /Keyed Do Q "
                        "q 160 0 0 380 20 150 cm /Soft Do Q q 0 -200 300 0 60 500 cm /Stencilled Do Q"},
      {"groups the page's size", text + "/Half gs /Outer Do"},
  };
  const std::string resources =
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/ExtGState << /Half << /ca 0.5 >> >> /XObject << /Im 11 0 R /Outer 12 0 R /Smooth 15 0 R /Keyed 16 0 R "
      "/Soft 17 0 R /Stencilled 19 0 R >> "
      "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 380 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.2 0.6] /N 1 >> >> >>";
  constexpr const char *kA5 = "0 0 419.53 595.28";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 >>"};
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA5) + "] /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R /Resources << " + resources + " >> >>");
    objects.push_back(StreamObject("", pages[i].second));
  }
  // Objects 11 on: the image, the three groups, each drawn translucent (a
  // group drawn opaque is drawn as its content).
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                                 ImageHex()));
  const auto group = [&](const std::string &content, int inner) {
    const std::string drawn = inner != 0 ? " /XObject << /Inner " + std::to_string(inner) + " 0 R >>" : "";
    return StreamObject("/Type /XObject /Subtype /Form /BBox [" + std::string(kA5) +
                            "] /Group << /S /Transparency >> /Resources << /ExtGState << /Half << /ca 0.5 >> >>" +
                            drawn + " >>",
                        content + (inner != 0 ? " /Half gs /Inner Do" : ""));
  };
  objects.push_back(group("0 0.6 0.2 rg 40 40 150 150 re f", 13));
  objects.push_back(group("0.8 0.8 0 rg 200 40 150 150 re f", 14));
  objects.push_back(group("0.2 0.2 0.9 rg 60 60 300 450 re f", 0));
  // The image again, smoothed and drawn upside down.
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /Interpolate true /Filter /ASCIIHexDecode",
                                 ImageHex()));
  // And with its darker reds masked, drawn over the others.
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /Mask [0 100 0 255 0 255] /Filter /ASCIIHexDecode",
                                 ImageHex()));
  // And with a soft mask of its own, and with a stencil mask.
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /SMask 18 0 R /Filter /ASCIIHexDecode",
                                 ImageHex()));
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                                 "FF80200060C0>"));
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 /Mask 20 0 R /Filter /ASCIIHexDecode",
                                 ImageHex()));
  objects.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 3 /Height 2 /ImageMask true "
                                 "/Filter /ASCIIHexDecode",
                                 "A040>"));
  MakeStateRoot();
  const std::string pdf = (root() / "pages.pdf").string();
  {
    std::ofstream out(pdf, std::ios::binary);
    out << PdfFile(objects);
  }
  const struct {
    const char *name;
    std::vector<std::string> args;
  } modes[] = {{"one bit", {}}, {"colour", {"--color", "--pages", "2-4"}}};  // a grey page prints in colour as a colour one
  for (const auto &mode : modes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> streams;
    for (const uint64_t budget : {uint64_t{0}, uint64_t{1} << 20}) {
      print::PrintRequest request;
      std::ostringstream ignored;
      const std::string out = (root() / ("strips" + std::to_string(budget) + ".melv")).string();
      std::vector<std::string> args = {"--dpi", "600", "--no-pictures", "--out", out, pdf};
      args.insert(args.begin(), mode.args.begin(), mode.args.end());
      ASSERT_FALSE(print::ParseRequest(args, request, ignored, ignored));
      request.items.push_back({item::kdmMachineTypeColor, 1});
      request.strip_bytes = budget;
      const PrintRun run = PrintRequestRun(request);
      ASSERT_EQ(run.exit, 0) << run.err;
      EXPECT_NE(run.out.find("148 x 210 mm"), std::string::npos) << run.out;
      streams.push_back(FileBytes(out));
    }
    ASSERT_FALSE(streams[0].empty());
    ASSERT_EQ(streams[0].size(), streams[1].size());
    if (streams[0] != streams[1]) {
      size_t at = 0;
      while (streams[0][at] == streams[1][at]) ++at;
      ADD_FAILURE() << "the streams differ from byte " << at;
    }
  }
}

}  // namespace
}  // namespace melv::test
