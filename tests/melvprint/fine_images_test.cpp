// An image finer than the printer's dots prints as an even grey in vector
// mode, as in raster mode: alternate lines one sample wide, 1,900 of them
// drawn into 120 points (1,000 dots at 600 dpi, 1.9 samples a dot), reach
// the paper averaged, not as the wide bands that taking one sample a dot
// makes of them. Each of the vector route's ways of drawing an image:
// upright with the lines across and down, turned three degrees (as a scan
// lies), with the light lines keyed out by colour, as a stencil mask and
// as an image under such a mask; each picture's image within the
// tolerance of both_ways.hpp of the raster job's picture of it, its grey
// levels compared in blocks of 4 x 4 pixels (16 x 16 dots), past the
// texture the raster job's halftone gives any grey. The lines
// average to a grey well off the picture's threshold of dark pixels (black
// and light grey; a mid grey half covered), where bands would not.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "both_ways.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"

namespace melv::test {
namespace {

constexpr int kSamples = 1900;
// Picture pixels a side of the blocks compared.
constexpr int kBlock = 4;

// Eight-bit grey samples of lines of levels `a` and `b` in turn: across
// (row by row) or down (column by column).
std::string GreyLines(bool across, char a, char b) {
  std::string samples;
  samples.reserve(size_t(kSamples) * kSamples);
  for (int y = 0; y < kSamples; ++y)
    for (int x = 0; x < kSamples; ++x) samples += (across ? y : x) % 2 == 0 ? a : b;
  return samples;
}

// One-bit samples of lines across, 0 and 1 in turn.
std::string BitLines() {
  std::string samples;
  for (int y = 0; y < kSamples; ++y) samples += std::string((kSamples + 7) / 8, y % 2 == 0 ? '\0' : '\xFF');
  return samples;
}

// Bytes deflated, for a /FlateDecode stream.
std::string Deflated(const std::string &bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
                      bytes.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// An image object of the samples, `bits` a component.
std::string ImageObject(int bits, const std::string &entries, const std::string &samples) {
  return StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kSamples) + " /Height " +
                          std::to_string(kSamples) + " /BitsPerComponent " + std::to_string(bits) +
                          " /Filter /FlateDecode " + entries,
                      Deflated(samples));
}

// The image's square on the page, in points (y up), and placings of it:
// upright, and turned three degrees about its middle.
constexpr double kLeft = 100, kBottom = 500, kSide = 120;
constexpr const char *kUpright = "120 0 0 120 100 500";
constexpr const char *kTurned = "119.836 6.280 -6.280 119.836 103.222 496.942";

struct FineImage {
  const char *name;
  const char *matrix;  // the image's placing
  const char *colour;  // the fill colour, which a stencil paints
  std::vector<std::string> objects;  // the image (object 5) and its mask's
};

TEST(FineImages, AnImageFinerThanTheDotsPrintsAsAnEvenGreyInVectorMode) {
  const std::string grey = "/ColorSpace /DeviceGray";
  const std::string blackAndLight = GreyLines(true, '\0', '\xAA');
  const FineImage cases[] = {
      {"black and light grey lines across, upright", kUpright, "0 g", {ImageObject(8, grey, blackAndLight)}},
      {"black and light grey lines down, upright", kUpright, "0 g",
       {ImageObject(8, grey, GreyLines(false, '\0', '\xAA'))}},
      {"black and light grey lines across, turned", kTurned, "0 g", {ImageObject(8, grey, blackAndLight)}},
      {"mid grey lines, the white between them keyed out", kUpright, "0 g",
       {ImageObject(8, grey + " /Mask [255 255]", GreyLines(true, '\x64', '\xFF'))}},
      {"a stencil mask of lines painted mid grey", kUpright, "0.4 g",
       {ImageObject(1, "/ImageMask true", BitLines())}},
      {"a mid grey image under a stencil mask of lines", kUpright, "0 g",
       {ImageObject(8, grey + " /Mask 6 0 R", std::string(size_t(kSamples) * kSamples, '\x66')),
        ImageObject(1, "/ImageMask true /Decode [1 0]", BitLines())}},
  };
  for (const FineImage &c : cases) {
    SCOPED_TRACE(c.name);
    BothWays both;
    PrintBothWays(Held("fine", MiniPdf(std::string("q ") + c.colour + " " + c.matrix + " cm /I Do Q",
                                       "/XObject << /I 5 0 R >>", c.objects)),
                  both);
    if (HasFatalFailure()) return;
    EXPECT_EQ(both.out.find("as an image of its raster drawing"), std::string::npos) << both.out;
    // The middle of the image's square, a little inside any turned one's.
    const double inset = kSide * 0.3;
    const int left = At150(kLeft + inset), top = At150(841.89 - kBottom - kSide + inset);
    const int right = At150(kLeft + kSide - inset), bottom = At150(841.89 - kBottom - inset);
    EXPECT_LE(BlockDifference(both, left, top, right, bottom, kBlock), kMeanGreyDifference)
        << "mean difference in grey levels of blocks of " << kBlock << " x " << kBlock << " pixels";
    const PictureDifference d = Compare(both, left, top, right, bottom);
    EXPECT_LE(std::abs(double(d.dark - d.darkWanted)), kDarkShare * double(d.darkWanted))
        << d.dark << " dark pixels against " << d.darkWanted;
  }
}

}  // namespace
}  // namespace melv::test
