// Images drawn strip by strip: a page whose images cross several strips
// gives the same bands as the whole page drawn at once, for every way the
// renderer scales an image (enlarged with and without interpolation,
// reduced, narrowed and widened apart, flipped, turned either way and
// mirrored, clipped, at a strip boundary, with mask colours, through a table
// of grey levels or a colour profile, inline, with a soft mask or a stencil
// mask of its own, smaller or larger than itself); one-bit bands of such
// pages have the dots of the whole page's rendering in the kind the page
// needs; and a page is read for its kind before it is
// drawn, so each strip is drawn once whatever the page before it needed.
// Filled boxes, text and strokes of one segment, which the strip renderer
// stores itself where it can, and long strokes, which it strokes in pieces,
// give the same pixels as the renderer's own drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "colour_fixtures.hpp"
#include "mini_pdf.hpp"
#include "pdf_bands.hpp"
#include "whole_page_reference.hpp"

namespace melv::print {
namespace {

constexpr int kImageDpi = 150;
constexpr LONG kImageBandRows = 48;
// Colour strips of one and a half bands: bands within one strip and across
// two.
constexpr LONG kImageStripRows = 72;

// Bytes as hexadecimal, for a stream of /Filter /ASCIIHexDecode.
std::string Hex(const std::vector<uint8_t> &bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex + ">";
}

// Sample `c` of pixel (x, y) of an image's samples: gradients across and
// down with a chequer over them, so that a row or column out of place
// shows.
uint8_t Sample(int x, int y, int c, int width, int height) {
  const int chequer = ((x / 3 + y / 2) % 2) * 60;
  return static_cast<uint8_t>((x * 255 / width + y * 97 / height + c * 70 + chequer) % 256);
}

// Those samples as hexadecimal, eight bits, four or one.
std::string Samples(int width, int height, int comps, int bits = 8) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < comps; ++c) row.push_back(Sample(x, y, c, width, height));
    if (bits == 1) {
      // One bit a pixel, rows padded to a byte.
      std::vector<uint8_t> packed(size_t(width + 7) / 8, 0);
      for (int x = 0; x < width; ++x)
        if (row[size_t(x)] >= 128) packed[size_t(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      row = packed;
    } else if (bits == 4) {
      // Four bits a sample, rows padded to a byte.
      std::vector<uint8_t> packed((row.size() + 1) / 2, 0);
      for (size_t i = 0; i < row.size(); ++i) packed[i / 2] |= static_cast<uint8_t>((row[i] >> 4) << (i % 2 == 0 ? 4 : 0));
      row = packed;
    }
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return Hex(bytes);
}

// An image XObject of the samples above.
std::string ImageObject(int width, int height, const std::string &space, int comps, const std::string &more = "",
                        int bits = 8) {
  return test::StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                std::to_string(height) + " /ColorSpace " + space + " /BitsPerComponent " +
                                std::to_string(bits) + " /Filter /ASCIIHexDecode " + more,
                            Samples(width, height, comps, bits));
}

// A stencil mask of the samples above, one bit each.
std::string MaskObject(int width, int height, const std::string &more = "") {
  return test::StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                std::to_string(height) + " /ImageMask true /BitsPerComponent 1 /Filter /ASCIIHexDecode " +
                                more,
                            Samples(width, height, 1, 1));
}

// A stencil mask of diagonal stripes, each row and column unlike the ones
// beside it, so that a mask row or column repeated wrongly shows.
std::string StripesObject(int width, int height, const std::string &more = "") {
  std::string bits;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> packed(size_t(width + 7) / 8, 0);
    for (int x = 0; x < width; ++x)
      if ((x + 2 * y) % 5 < 2) packed[size_t(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    bits.append(packed.begin(), packed.end());
  }
  return test::StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                std::to_string(height) + " /ImageMask true /BitsPerComponent 1 " + more,
                            bits);
}

// A soft mask (/SMask) of the samples above: grey levels, one bit or
// eight each.
std::string SoftMaskObject(int width, int height, const std::string &more = "", int bits = 8) {
  return ImageObject(width, height, "/DeviceGray", 1, more, bits);
}

struct ImagePage {
  const char *name;
  std::string content;             // drawing /Im (object 5)
  std::string image;               // object 5
  bool grey;                       // every colour of the page is neutral
  std::vector<std::string> more = {};  // objects 6 on: the image's mask, a colour profile
};

std::vector<ImagePage> ImagePages() {
  const std::string rgb = ImageObject(24, 18, "/DeviceRGB", 3);
  const std::string box = "0 0 0 rg 40 40 100 30 re f ";
  // Masked images over a coloured box, so that what shows through shows.
  const std::string under = "0.2 0.6 0.2 rg 40 280 400 400 re f ";
  const std::string circle = "200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n ";
  const std::string profile = test::StreamObject("/N 3", test::rgb_printer_profile());
  const auto softMasked = [](int width, int height, const std::string &more = "") {
    return ImageObject(width, height, "/DeviceRGB", 3, "/SMask 6 0 R " + more);
  };
  const auto masked = [](int width, int height, const std::string &space = "/DeviceRGB", int comps = 3) {
    return ImageObject(width, height, space, comps, "/Mask 6 0 R");
  };
  return {
      {"enlarged many times: each source row repeated", "q 300 0 0 200 50 400 cm /Im Do Q " + box, rgb, false},
      {"flipped top to bottom", "q 300 0 0 -200 50 650 cm /Im Do Q " + box, rgb, false},
      {"enlarged less than four times: interpolated", "q 100 0 0 110 60 300 cm /Im Do Q",
       ImageObject(120, 90, "/DeviceRGB", 3), false},
      {"asked to interpolate", "q 260 0 0 180 60 300 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceRGB", 3, "/Interpolate true"), false},
      {"reduced: boxes of samples averaged", "q 40 0 0 70 60 300 cm /Im Do Q", ImageObject(200, 160, "/DeviceRGB", 3),
       false},
      {"narrowed and made taller", "q 50 0 0 150 60 300 cm /Im Do Q", ImageObject(200, 20, "/DeviceRGB", 3), false},
      {"widened and made shorter", "q 150 0 0 50 60 300 cm /Im Do Q", ImageObject(20, 200, "/DeviceRGB", 3), false},
      {"turned a quarter", "q 0 200 -300 0 400 300 cm /Im Do Q", rgb, false},
      {"turned a quarter the other way", "q 0 -200 300 0 100 600 cm /Im Do Q", rgb, false},
      {"turned and mirrored", "q 0 200 300 0 100 300 cm /Im Do Q", rgb, false},
      {"turned, mirrored the other way", "q 0 -200 -300 0 400 600 cm /Im Do Q", rgb, false},
      {"turned and reduced", "q 0 40 -70 0 200 300 cm /Im Do Q", ImageObject(200, 160, "/DeviceRGB", 3), false},
      {"turned and interpolated", "q 0 100 -110 0 300 300 cm /Im Do Q", ImageObject(120, 90, "/DeviceRGB", 3),
       false},
      {"turned, narrowed and made taller", "q 0 50 -150 0 300 300 cm /Im Do Q",
       ImageObject(200, 20, "/DeviceRGB", 3), false},
      {"turned with mask colours", "0.2 0.6 0.2 rg 40 380 400 260 re f q 0 200 -300 0 400 400 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceRGB", 3, "/Mask [0 120 0 255 0 255]"), false},
      {"turned, one bit a sample", "q 0 200 -300 0 400 300 cm /Im Do Q", ImageObject(24, 18, "/DeviceGray", 1, "", 1),
       true},
      {"turned, clipped by a circle",
       "q 200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n 0 300 -200 0 300 400 cm /Im Do Q", rgb,
       false},
      {"turned, off the page's left edge", "q 0 200 -300 0 100 300 cm /Im Do Q", rgb, false},
      {"turned, at fractions of a pixel", "q 0 137.3 -211.7 0 333.33 301.21 cm /Im Do Q", rgb, false},
      // Under other transforms: each strip maps its own rows back into the
      // scaled image.
      {"turned 30 degrees, enlarged many times", "q 259.8 150 -100 173.2 250 300 cm /Im Do Q " + box, rgb, false},
      {"turned 30 degrees, interpolated", "q 86.6 50 -55 95.3 250 300 cm /Im Do Q",
       ImageObject(120, 90, "/DeviceRGB", 3), false},
      {"turned 30 degrees, asked to interpolate", "q 225.2 130 -90 155.9 250 300 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceRGB", 3, "/Interpolate true"), false},
      {"turned 100 degrees, reduced", "q -6.9 39.4 -68.9 -12.2 300 300 cm /Im Do Q",
       ImageObject(200, 160, "/DeviceRGB", 3), false},
      {"turned 200 degrees, reduced one way", "q -47 -17.1 5.1 -14.1 300 500 cm /Im Do Q",
       ImageObject(200, 20, "/DeviceRGB", 3), false},
      {"mirrored left to right", "q -450 0 0 600 500 100 cm /Im Do Q", rgb, false},
      {"mirrored and flipped", "q -300 0 0 -200 400 650 cm /Im Do Q", rgb, false},
      {"mirrored, reduced", "q -40 0 0 70 100 300 cm /Im Do Q", ImageObject(200, 160, "/DeviceRGB", 3), false},
      {"skewed", "q 300 0 120 200 50 400 cm /Im Do Q", rgb, false},
      {"skewed the other way, at fractions of a pixel", "q 211.7 -40.3 13.9 137.3 120.33 301.21 cm /Im Do Q", rgb,
       false},
      {"turned 30 degrees, with mask colours",
       "0.2 0.6 0.2 rg 40 380 400 260 re f q 259.8 150 -100 173.2 250 300 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceRGB", 3, "/Mask [0 120 0 255 0 255]"), false},
      {"turned 30 degrees, grey, clipped by a circle",
       "q 200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n 259.8 150 -100 173.2 250 300 cm "
       "/Im Do Q",
       ImageObject(24, 18, "/DeviceGray", 1), true},
      {"turned 30 degrees, at half opacity over a box", "0 g 60 300 400 300 re f q /Half gs 259.8 150 -100 173.2 250 "
                                                        "300 cm /Im Do Q",
       rgb, false},
      {"turned 30 degrees, off the page's left edge", "q 259.8 150 -100 173.2 20 300 cm /Im Do Q", rgb, false},
      {"clipped by a box at fractions of a pixel", "q 61.3 420.7 200.2 150.9 re W n 300 0 0 200 50 400 cm /Im Do Q",
       rgb, false},
      {"grey, clipped by a box, flipped", "q 61.3 420.7 200.2 150.9 re W n 300 0 0 -200 50 600 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceGray", 1), true},
      {"clipped by a circle", "q 200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n "
                              "300 0 0 200 50 400 cm /Im Do Q",
       rgb, false},
      // Sheet rows 169 and 457 (strips start every 72 rows from row 25, the
      // printable area's top) at 150 dpi.
      {"from one strip boundary to another", "q 300 0 0 138.24 50 622.53 cm /Im Do Q", rgb, false},
      {"with mask colours", "0.2 0.6 0.2 rg 40 380 400 260 re f q 300 0 0 200 50 400 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceRGB", 3, "/Mask [0 120 0 255 0 255]"), false},
      {"grey levels through a table", "q 300 0 0 200 50 400 cm /Im Do Q", ImageObject(24, 18, "/DeviceGray", 1), true},
      {"grey, reduced", "q 40 0 0 70 60 300 cm /Im Do Q", ImageObject(200, 160, "/DeviceGray", 1), true},
      {"one bit a sample", "q 300 0 0 200 50 400 cm /Im Do Q", ImageObject(24, 18, "/DeviceGray", 1, "", 1), true},
      {"a stencil mask, enlarged", "0.7 0.1 0.2 rg q 300 0 0 200 50 400 cm /Im Do Q " + box, MaskObject(24, 18),
       false},
      {"a stencil mask, flipped", "0.7 0.1 0.2 rg q 300 0 0 -200 50 650 cm /Im Do Q", MaskObject(24, 18), false},
      {"a stencil mask, reduced", "0.5 g q 40 0 0 70 60 300 cm /Im Do Q", MaskObject(200, 160), true},
      {"a stencil mask, reduced and flipped", "0.5 g q 40 0 0 -70 60 370 cm /Im Do Q", MaskObject(200, 160), true},
      {"a stencil mask, narrowed and made taller", "0 0 1 rg q 50 0 0 150 60 300 cm /Im Do Q", MaskObject(200, 20),
       false},
      {"a stencil mask, widened and made shorter", "0 0 1 rg q 150 0 0 50 60 300 cm /Im Do Q", MaskObject(20, 200),
       false},
      {"a stencil mask, decoded the other way", "0 g q 300 0 0 200 50 400 cm /Im Do Q",
       MaskObject(24, 18, "/Decode [1 0]"), true},
      {"a stencil mask, clipped by a circle",
       "0 g q 200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n 300 0 0 200 50 400 cm /Im Do Q",
       MaskObject(24, 18), true},
      {"a stencil mask, from one strip boundary to another", "0 g q 300 0 0 138.24 50 622.53 cm /Im Do Q",
       MaskObject(24, 18), true},
      {"a stencil mask, one row high", "0 g q 300 0 0 0.2 50 622.53 cm /Im Do Q", MaskObject(24, 18), true},
      {"a stencil mask, turned a quarter", "0.7 0.1 0.2 rg q 0 200 -300 0 400 300 cm /Im Do Q", MaskObject(24, 18),
       false},
      {"a stencil mask, turned the other way and reduced", "0.5 g q 0 -40 70 0 100 400 cm /Im Do Q",
       MaskObject(200, 160), true},
      {"a stencil mask, turned and mirrored, widened", "0 0 1 rg q 0 150 50 0 100 300 cm /Im Do Q",
       MaskObject(20, 200), false},
      {"a stencil mask, turned at fractions of a pixel", "0 g q 0 137.3 -211.7 0 333.33 301.21 cm /Im Do Q",
       MaskObject(24, 18), true},
      // Under a transfer function the renderer lays only the pixels a
      // mask covers: one left uncovered keeps the level laid under it.
      {"a stencil mask over a box, under a transfer function",
       "/Inverted gs " + under + "0.7 0.1 0.2 rg q 300 0 0 200 50 400 cm /Im Do Q", MaskObject(24, 18), false},
      {"a stencil mask, inline", "0 g q 300 0 0 200 50 400 cm BI /W 4 /H 3 /IM true /F /AHx ID 50A0F0 > EI Q "
                                 "60 420 200 40 re f",
       MaskObject(2, 2), true},
      {"inline, with a box drawn after it",
       "q 300 0 0 200 50 400 cm BI /W 4 /H 3 /CS /G /BPC 8 /F /AHx ID 00407FBF FF20A0E0 10305070 > EI Q "
       "0 g 60 420 200 40 re f",
       ImageObject(2, 2, "/DeviceGray", 1), true},
      {"soft-masked, enlarged", under + "q 300 0 0 200 50 400 cm /Im Do Q " + box, softMasked(24, 18), false,
       {SoftMaskObject(24, 18)}},
      {"soft-masked, turned 30 degrees", under + "q 259.8 150 -100 173.2 250 300 cm /Im Do Q", softMasked(24, 18),
       false, {SoftMaskObject(12, 9)}},
      {"soft-masked, mirrored", under + "q -300 0 0 200 400 400 cm /Im Do Q", softMasked(24, 18), false,
       {SoftMaskObject(24, 18)}},
      {"soft-masked, interpolated, its mask of another size", under + "q 100 0 0 110 60 300 cm /Im Do Q",
       softMasked(120, 90), false, {SoftMaskObject(30, 20)}},
      {"soft-masked, both asked to interpolate", under + "q 260 0 0 180 60 300 cm /Im Do Q",
       softMasked(24, 18, "/Interpolate true"), false, {SoftMaskObject(12, 9, "/Interpolate true")}},
      {"soft-masked, reduced", under + "q 40 0 0 70 60 300 cm /Im Do Q", softMasked(200, 160), false,
       {SoftMaskObject(100, 150)}},
      {"soft-masked, flipped", under + "q 300 0 0 -200 50 650 cm /Im Do Q", softMasked(24, 18), false,
       {SoftMaskObject(24, 18)}},
      {"soft-masked, turned a quarter", under + "q 0 200 -300 0 400 300 cm /Im Do Q", softMasked(24, 18), false,
       {SoftMaskObject(40, 30)}},
      {"soft-masked, turned, mirrored and reduced", under + "q 0 -40 -70 0 300 400 cm /Im Do Q", softMasked(200, 160),
       false, {SoftMaskObject(100, 80)}},
      {"soft-masked, clipped by a circle", under + "q " + circle + "300 0 0 200 50 400 cm /Im Do Q", softMasked(24, 18),
       false, {SoftMaskObject(24, 18)}},
      {"soft-masked, from one strip boundary to another", under + "q 300 0 0 138.24 50 622.53 cm /Im Do Q",
       softMasked(24, 18), false, {SoftMaskObject(24, 18)}},
      {"soft-masked by one bit a pixel", under + "q 300 0 0 200 50 400 cm /Im Do Q", softMasked(24, 18), false,
       {SoftMaskObject(24, 18, "", 1)}},
      {"soft-masked, grey", "0.5 g 40 280 400 400 re f q 300 0 0 200 50 400 cm /Im Do Q",
       ImageObject(24, 18, "/DeviceGray", 1, "/SMask 6 0 R"), true, {SoftMaskObject(16, 12)}},
      {"masked by a smaller stencil, enlarged", under + "q 300 0 0 200 50 400 cm /Im Do Q " + box, masked(24, 18),
       false, {StripesObject(10, 7)}},
      {"masked by a stencil of its size, reduced", under + "q 40 0 0 70 60 300 cm /Im Do Q", masked(200, 160), false,
       {StripesObject(200, 160)}},
      {"masked, interpolated", under + "q 100 0 0 110 60 300 cm /Im Do Q", masked(120, 90), false,
       {StripesObject(50, 40)}},
      {"masked, flipped", under + "q 300 0 0 -200 50 650 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(24, 18)}},
      {"masked, turned 30 degrees", under + "q 259.8 150 -100 173.2 250 300 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(17, 11)}},
      {"masked, skewed", under + "q 300 0 120 200 50 400 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(24, 18)}},
      {"masked, turned a quarter", under + "q 0 200 -300 0 400 300 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(17, 11)}},
      {"masked by a larger stencil", under + "q 300 0 0 200 50 400 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(60, 40)}},
      {"masked by a stencil decoded the other way", under + "q 300 0 0 200 50 400 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(24, 18, "/Decode [1 0]")}},
      {"masked, clipped by a circle", under + "q " + circle + "300 0 0 200 50 400 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(24, 18)}},
      {"masked, from one strip boundary to another", under + "q 300 0 0 138.24 50 622.53 cm /Im Do Q", masked(24, 18),
       false, {StripesObject(13, 18)}},
      {"masked, grey", "0.5 g 40 280 400 400 re f q 300 0 0 200 50 400 cm /Im Do Q",
       masked(24, 18, "/DeviceGray", 1), true, {StripesObject(17, 7)}},
      {"soft-masked, at half opacity", under + "q /Half gs 300 0 0 200 50 400 cm /Im Do Q", softMasked(24, 18), false,
       {SoftMaskObject(24, 18)}},
      {"masked, at half opacity", under + "q /Half gs 300 0 0 200 50 400 cm /Im Do Q", masked(24, 18), false,
       {StripesObject(10, 7)}},
      // Colours a profile converts: before scaling for masked images.
      {"soft-masked, colours through a profile", under + "q 300 0 0 200 50 400 cm /Im Do Q",
       ImageObject(24, 18, "[/ICCBased 7 0 R]", 3, "/SMask 6 0 R"), false, {SoftMaskObject(24, 18), profile}},
      {"soft-masked, turned, colours through a profile", under + "q 0 200 -300 0 400 300 cm /Im Do Q",
       ImageObject(24, 18, "[/ICCBased 7 0 R]", 3, "/SMask 6 0 R"), false, {SoftMaskObject(24, 18), profile}},
      {"masked, colours through a profile", under + "q 300 0 0 200 50 400 cm /Im Do Q",
       ImageObject(24, 18, "[/ICCBased 7 0 R]", 3, "/Mask 6 0 R"), false, {StripesObject(10, 7), profile}},
  };
}

// Bands of a one-page PDF's every strip, in strips of `stripRows`, against
// the renderer's drawing of the whole page (`grey` where every colour of the
// page is neutral).
void ExpectBands(const std::string &pdfBytes, bool grey, LONG stripRows = kImageStripRows) {
  ExpectBandsOfWholePage(pdfBytes, grey ? PageColours::neutral : PageColours::coloured,
                         StripCut{stripRows, kImageBandRows}, kImageDpi, ReferencePlace::margin);
}

TEST(StripImages, APageWhoseImagesCrossStripsGivesTheBandsOfTheWholePage) {
  for (const ImagePage &c : ImagePages()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = {c.image};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    ExpectBands(
        test::MiniPdf(c.content, "/XObject << /Im 5 0 R >> /ExtGState << /Half << /ca 0.5 >> /Inverted << /TR << /FunctionType 2 "
                       "/Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>", objects), c.grey);
  }
}

// A colour profile's file as its bytes (the sRGB and grey profiles the
// build installs).
std::string ProfileFile(const char *file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << file;
  return bytes;
}

// Pictures whose colours go through a profile, crossing strips: each way
// the renderer scales and lays an image, under a profile whose red and
// blue differ (the renderer hands the profile a scaled pixel's bytes blue
// first) and whose curves bend (an average of samples converted is not the
// average of their colours), under sRGB, and with samples the colour map
// decodes first. A grey picture goes through its profile's table of levels.
TEST(StripImages, PicturesThroughAColourProfileGiveTheBandsOfTheWholePage) {
  const std::string printer = test::rgb_printer_profile(), srgb = ProfileFile("/usr/share/color/icc/sRGB.icc");
  const struct {
    const char *name;
    std::string content;
    int width, height;
    const std::string &profile;
    std::string more = "";
    int bits = 8;
    bool inverted = false;
  } cases[] = {
      {"enlarged many times: each source pixel repeated", "q 300 0 0 200 50 400 cm /Im Do Q", 24, 18, printer},
      {"enlarged less than four times: interpolated", "q 100 0 0 110 60 300 cm /Im Do Q", 120, 90, printer},
      {"asked to interpolate", "q 260 0 0 180 60 300 cm /Im Do Q", 24, 18, printer, "/Interpolate true"},
      {"reduced: boxes of samples averaged", "q 40 0 0 70 60 300 cm /Im Do Q", 200, 160, printer},
      {"narrowed and made taller", "q 50 0 0 150 60 300 cm /Im Do Q", 200, 20, printer},
      {"widened and made shorter", "q 150 0 0 50 60 300 cm /Im Do Q", 20, 200, printer},
      {"flipped", "q 300 0 0 -200 50 650 cm /Im Do Q", 24, 18, printer},
      {"turned a quarter", "q 0 200 -300 0 400 300 cm /Im Do Q", 24, 18, printer},
      {"turned and interpolated", "q 0 100 -110 0 300 300 cm /Im Do Q", 120, 90, printer},
      {"turned 30 degrees", "q 259.8 150 -100 173.2 250 300 cm /Im Do Q", 24, 18, printer},
      {"turned 30 degrees, interpolated", "q 86.6 50 -55 95.3 250 300 cm /Im Do Q", 120, 90, printer},
      {"mirrored, reduced", "q -40 0 0 70 100 300 cm /Im Do Q", 200, 160, printer},
      {"from one strip boundary to another", "q 300 0 0 138.24 50 622.53 cm /Im Do Q", 24, 18, printer},
      {"clipped by a circle",
       "q 200 450 m 300 450 300 650 200 650 c 100 650 100 450 200 450 c W n 300 0 0 200 50 400 cm /Im Do Q", 120, 90,
       printer},
      {"decoded the other way", "q 100 0 0 110 60 300 cm /Im Do Q", 120, 90, printer, "", 8, true},
      {"decoded the other way, enlarged many times", "q 300 0 0 200 50 400 cm /Im Do Q", 24, 18, printer, "", 8, true},
      {"four bits a sample", "q 100 0 0 110 60 300 cm /Im Do Q", 120, 90, printer, "", 4},
      {"sRGB, enlarged many times", "q 300 0 0 200 50 400 cm /Im Do Q", 24, 18, srgb},
      {"sRGB, interpolated", "q 100 0 0 110 60 300 cm /Im Do Q", 120, 90, srgb},
      {"sRGB, reduced", "q 40 0 0 70 60 300 cm /Im Do Q", 200, 160, srgb},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string decode = c.inverted ? " /Decode [1 0 1 0 1 0]" : "";
    const std::string profiled =
        test::MiniPdf(c.content, "/XObject << /Im 5 0 R >>",
                      {ImageObject(c.width, c.height, "[/ICCBased 6 0 R]", 3, c.more + decode, c.bits),
                       test::StreamObject("/N 3", c.profile)});
    ExpectBands(profiled, false);
  }
  {
    SCOPED_TRACE("grey, interpolated");
    ExpectBands(test::MiniPdf("q 100 0 0 110 60 300 cm /Im Do Q", "/XObject << /Im 5 0 R >>",
                              {ImageObject(120, 90, "[/ICCBased 6 0 R]", 1),
                               test::StreamObject("/N 1", ProfileFile("/usr/share/color/icc/Gray.icc"))}),
                false);
  }
  // The same samples decoded the other way beside them as they come: the
  // rows kept for one are not the other's.
  SCOPED_TRACE("decoded the other way, beside the same samples as they come");
  const std::string printerObject = test::StreamObject("/N 3", printer);
  ExpectBands(test::MiniPdf("q 300 0 0 200 50 400 cm /Im Do Q q 300 0 0 200 50 100 cm /Also Do Q",
                            "/XObject << /Im 5 0 R /Also 7 0 R >>",
                            {ImageObject(24, 18, "[/ICCBased 6 0 R]", 3, "/Decode [1 0 1 0 1 0]"), printerObject,
                             ImageObject(24, 18, "[/ICCBased 6 0 R]", 3)}),
              false);
}

// A picture of 64 levels a channel in every mixture, under the profile whose
// curves bend, drawn a sample a dot and reduced: every colour of the cube
// through the profile as the renderer converts it.
TEST(StripImages, EveryColourOfACubeThroughAProfileGivesTheBandsOfTheWholePage) {
  constexpr int kSide = 512, kLevels = 64;
  std::vector<uint8_t> cube;
  for (int n = 0; n < kSide * kSide; ++n)
    for (int c = 0, rest = n; c < 3; ++c, rest /= kLevels) cube.push_back(uint8_t(rest % kLevels * 255 / (kLevels - 1)));
  const std::string image = test::StreamObject("/Type /XObject /Subtype /Image /Width 512 /Height 512 "
                                               "/ColorSpace [/ICCBased 6 0 R] /BitsPerComponent 8 "
                                               "/Filter /ASCIIHexDecode",
                                               Hex(cube));
  ExpectBands(test::MiniPdf("q 245.76 0 0 245.76 40 300 cm /Im Do Q q 150 0 0 150 320 300 cm /Im Do Q",
                            "/XObject << /Im 5 0 R >>",
                            {image, test::StreamObject("/N 3", test::rgb_printer_profile())}),
              false);
}

// A picture or a mask over the whole page drawn in one strip, as a heavy
// page is: laid in runs of columns (turned) or of rows (masks), whose
// seams print nothing of their own.
TEST(StripImages, PicturesOverAPageDrawnInOneStripGiveTheBandsOfTheWholePage) {
  const std::string rgb = ImageObject(24, 18, "/DeviceRGB", 3), fine = ImageObject(300, 200, "/DeviceRGB", 3);
  const struct {
    const char *name;
    std::string content, image;
  } cases[] = {
      {"turned a quarter", "q 0 800 -560 0 575 20 cm /Im Do Q", rgb},
      {"turned the other way, reduced", "q 0 -800 560 0 15 820 cm /Im Do Q", fine},
      {"turned and mirrored", "q 0 800 560 0 15 20 cm /Im Do Q", rgb},
      {"turned under a clip", "q 100 100 m 500 250 l 350 700 l h W n 0 800 -560 0 575 20 cm /Im Do Q", fine},
      {"a mask turned", "q 0.2 0.5 0.8 rg 0 800 -560 0 575 20 cm /Im Do Q", MaskObject(24, 18)},
      {"an upright mask", "q 0.2 0.5 0.8 rg 560 0 0 800 15 20 cm /Im Do Q", MaskObject(24, 18)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBands(test::MiniPdf(c.content, "/XObject << /Im 5 0 R >>", {c.image}), false, 4000);
  }
}

// The colours of a test page: any, neutral, or black and white alone and
// opaque (a page the one-bit renderer draws).
enum class Palette { colour, grey, black_white };

// The clips the test pages draw under: none, a box and a path.
constexpr const char *kClips[] = {"", "60.3 100.7 300.2 500.9 re W n ", "100 200 m 500 250 l 350 700 l h W n "};

// A coordinate in [0, range]: on a pixel edge, halfway between two, or
// anywhere (a pixel at the test's resolution is 0.48 points).
double Place(Sequence &next, double range) {
  const double v = next() * range, kind = next();
  if (kind < 0.25) return std::round(v / 0.48) * 0.48;
  if (kind < 0.5) return std::round(v / 0.24) * 0.24;
  return v;
}

// Filled boxes over a page in every way a page draws them: placed at
// fractions of a pixel, on pixel edges and halfway, thinner than a pixel,
// drawn backwards; by `re`, by four lines closed, left open, or ending on
// their start unclosed, filled by either rule; square on the page, enlarged,
// flipped, turned a quarter or skewed; unclipped, clipped by a box and by a
// path; opaque, at half opacity and at three tenths over each other.
// In the palette's colours (black and white ones opaque).
std::string Boxes(Palette palette) {
  Sequence next(31u + 946u * static_cast<uint32_t>(palette));
  const auto number = Number;
  const auto place = [&next](double range) { return Place(next, range); };
  const auto size = [&] {
    const double kind = next(), sign = next() < 0.2 ? -1 : 1;
    if (kind < 0.3) return sign * (0.005 + next() * 0.6);
    if (kind < 0.45) return sign * std::round(1 + next() * 8) * 0.48;
    return sign * (0.6 + next() * (kind < 0.9 ? 8 : 60));
  };
  static constexpr const char *kFrames[] = {"", "2 0 0 3 20.3 30.1 cm ", "1 0 0 -1 0 830 cm ", "0 1 -1 0 590 10 cm ",
                                            "0.3 0 0 0.7 100.37 200.11 cm ", "0.866 0.5 -0.5 0.866 200 100 cm "};
  std::string content;
  for (const char *frame : kFrames)
    for (const char *clip : kClips) {
      content += std::string("q ") + frame + clip;
      for (int i = 0; i < 150; ++i) {
        if (palette == Palette::colour) content += number(next()) + number(next()) + number(next()) + "rg ";
        else if (palette == Palette::grey) content += number(next()) + "g ";
        else content += next() < 0.6 ? "0 g " : "1 g ";
        const double x = place(560), y = place(800), w = size(), h = size();
        const std::string corners[] = {number(x) + number(y), number(x + w) + number(y), number(x + w) + number(y + h),
                                       number(x) + number(y + h)};
        const double form = next();
        const double see = next();
        const bool half = see < 0.1 && palette != Palette::black_white;
        if (half) content += see < 0.05 ? "q /Half gs " : "q /Third gs ";
        if (form < 0.4) {
          content += number(x) + number(y) + number(w) + number(h) + "re " + (next() < 0.8 ? "f " : "f* ");
        } else {
          content += corners[0] + "m " + corners[1] + "l " + corners[2] + "l " + corners[3] + "l ";
          if (form < 0.6) content += "h f ";
          else if (form < 0.8) content += "f ";
          else content += corners[0] + "l f ";
        }
        if (half) content += "Q ";
      }
      content += "Q ";
    }
  return content;
}

// The renderer's boxes laid a row at a time give every pixel the renderer's
// own drawing gives, in colour, in grey and in black and white.
TEST(StripImages, FilledBoxesGiveTheBandsOfTheWholePage) {
  for (const Palette palette : {Palette::colour, Palette::grey, Palette::black_white}) {
    SCOPED_TRACE(static_cast<int>(palette));
    ExpectBands(
        test::MiniPdf(Boxes(palette), "/ExtGState << /Half << /ca 0.5 >> /Third << /ca 0.3 >> >>"),
        palette != Palette::colour);
  }
}

// Text over a page in the palette's colours: lines of several fonts and
// sizes across strips, turned, running off either side of the page,
// clipped by a box and by a path, after a restored state changed the font,
// at half opacity and outlined (not in black and white), clipping, one
// glyph larger than a strip, fonts of one size side by side and one font
// stretched two ways.
std::string Lines(Palette palette) {
  const bool blackWhite = palette == Palette::black_white;
  const auto colour = [palette](int i) {
    static constexpr const char *kColours[] = {"0.8 0.1 0.1 rg ", "0.1 0.5 0.2 rg ", "0 0 0 rg ", "0.2 0.2 0.9 rg "};
    static constexpr const char *kGreys[] = {"0.3 g ", "0 g ", "0.6 g ", "0.45 g "};
    static constexpr const char *kBlackWhite[] = {"0 g ", "0 g ", "1 g ", "0 g "};
    return std::string(palette == Palette::colour ? kColours[i % 4]
                       : palette == Palette::grey ? kGreys[i % 4]
                                                  : kBlackWhite[i % 4]);
  };
  static constexpr const char *kFonts[] = {"/F1", "/F2", "/F3"};
  // White text shows on black.
  std::string content = blackWhite ? "0 g 0 0 200 842 re f " : "";
  for (int i = 0; i < 40; ++i) {
    const int size = 5 + (i * 7) % 23;
    content += colour(i) + "BT " + kFonts[i % 3] + " " + std::to_string(size) + " Tf " + std::to_string(i % 5 == 0 ? -8 : 20 + i % 7) +
               " " + std::to_string(820 - i * 19) + " Td (Quick brown foxes jump over the lazy dog, " +
               std::to_string(i) + " times; WAVY glyphs) Tj ET ";
  }
  content += colour(1) + "BT /F2 14 Tf 0.7071 0.7071 -0.7071 0.7071 300 200 Tm (Turned text, quite long) Tj ET ";
  content += "q 100 300 200 150 re W n " + colour(3) + "BT /F1 30 Tf 60 360 Td (Clipped by a box) Tj ET Q ";
  content += "q 300 300 m 500 320 l 420 480 l h W n " + colour(0) + "BT /F3 28 Tf 280 380 Td (Clipped by a path) Tj ET Q ";
  content += "BT /F1 9 Tf 40 100 Td q BT /F3 30 Tf (Big) Tj ET Q (small again after the state) Tj ET ";
  if (!blackWhite) content += "q /Half gs " + colour(0) + "BT /F2 60 Tf 80 500 Td (Half) Tj ET Q ";
  content += colour(3) + "BT /F2 200 Tf 300 560 Td (Q) Tj ET ";
  // Fonts alike in size, and one font stretched two ways.
  content += colour(1) + "BT /F1 12 Tf 300 150 Td (Same size) Tj /F2 12 Tf (Same size) Tj /F3 12 Tf (Same size) Tj /F4 12 Tf (Same size) Tj ET ";
  content += colour(2) + "BT /F1 1 Tf 12 0 0 24 300 120 Tm (Tall) Tj 12 0 0 12 400 120 Tm (Tall) Tj ET ";
  // Last, as it clips what follows.
  content += "q " + colour(2) + "BT /F1 40 Tf " + (blackWhite ? "" : "1 Tr 80 600 Td (Outlined) Tj ") +
             "7 Tr 80 550 Td (Clips) Tj ET " + colour(0) + "0 0 600 800 re f Q";
  return content;
}

// Glyphs the strip renderer lays itself give every pixel the renderer's own
// drawing gives, in colour, in grey and in black and white.
TEST(StripImages, TextGivesTheBandsOfTheWholePage) {
  const std::string fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                            "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >> "
                            "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
                            "/F4 << /Type /Font /Subtype /Type1 /BaseFont /Georgia-Bold >> >> "
                            "/ExtGState << /Half << /ca 0.5 >> >>";
  for (const Palette palette : {Palette::colour, Palette::grey, Palette::black_white}) {
    SCOPED_TRACE(static_cast<int>(palette));
    // Moved off the pixel grid: a glyph whose origin falls on a pixel's edge
    // may be placed a pixel apart in two drawings moved apart.
    ExpectBands(test::MiniPdf("1 0 0 1 0.0003 0.0007 cm " + Lines(palette), fonts), palette != Palette::colour);
  }
}

// Strokes of one segment over a page in every way a page draws them (rules,
// ticks, hatching): of every slope, upright and level, nearly so, and of
// no length; hairline, under a pixel wide, a few pixels and wide; butt,
// round and square capped; ending on pixel edges and halfway; square on
// the page, enlarged, flipped, turned and skewed; unclipped, clipped by a
// box and by a path; opaque, at half opacity over each other, dashed; and
// far off the page, with a box.
std::string Segments(Palette palette) {
  Sequence next(77u + 131u * static_cast<uint32_t>(palette));
  const auto number = Number;
  const auto place = [&next](double range) { return Place(next, range); };
  static constexpr const char *kFrames[] = {"", "2 0 0 3 20.3 30.1 cm ", "1 0 0 -1 0 830 cm ", "0 1 -1 0 590 10 cm ",
                                            "0.866 0.5 -0.5 0.866 200 100 cm ", "1 0.3 0.6 1 10 20 cm "};
  static constexpr const char *kWidths[] = {"0 w ", "0.2 w ", "0.7 w ", "1.5 w ", "4 w ", "13 w "};
  std::string content;
  for (const char *frame : kFrames)
    for (const char *clip : kClips) {
      content += std::string("q ") + frame + clip;
      for (int i = 0; i < 120; ++i) {
        if (palette == Palette::colour) content += number(next()) + number(next()) + number(next()) + "RG ";
        else content += number(next()) + "G ";
        content += kWidths[size_t(next() * std::size(kWidths))];
        const double cap = next();
        content += cap < 0.5 ? "0 J " : cap < 0.8 ? "2 J " : "1 J ";
        const double x = place(560), y = place(800), angle = next() * 2 * M_PI, length = next() * 40;
        double dx = length * std::cos(angle), dy = length * std::sin(angle);
        const double slope = next();
        if (slope < 0.1) dx = 0;
        else if (slope < 0.2) dy = 0;
        else if (slope < 0.25) dx = 0.0001;
        else if (slope < 0.28) dx = dy = 0;
        const double see = next();
        const bool half = see < 0.1, dashed = see > 0.95;
        if (half || dashed) content += half ? "q /Half gs " : "q [3 2] 0 d ";
        content += number(x) + number(y) + "m " + number(x + dx) + number(y + dy) + "l S ";
        if (half || dashed) content += "Q ";
      }
      content += "Q ";
    }
  // Far off the page, a stroke and a box.
  return content + "2 w 1000000000000 3000000000000 m 2000000000000 1000000000000 l S "
                   "1000000000000 1000000000000 5 5 re f ";
}

// Strokes of one segment, which the strip renderer lays itself where it
// can, give every pixel the renderer's own drawing gives, in colour and in
// grey: the page drawn whole, and in strips.
TEST(StripImages, SegmentsGiveTheBandsOfTheWholePage) {
  for (const Palette palette : {Palette::colour, Palette::grey}) {
    SCOPED_TRACE(static_cast<int>(palette));
    const std::string resources = "/ExtGState << /Half << /CA 0.5 >> >>";
    ExpectBands(test::MiniPdf(Segments(palette), resources), palette != Palette::colour, 4000);
    // Moved by a fraction no coordinate has: where an edge falls on a pixel
    // boundary, a strip's moved coordinates, which may differ from the
    // page's in their last bit, can move a pixel whatever draws it.
    ExpectBands(test::MiniPdf("1 0 0 1 0.0003 0.0007 cm " + Segments(palette), resources),
                           palette != Palette::colour);
  }
}

// A long polyline zigzagging across the page in rows, every point a sharp
// turn (so that a join missing or a cap added at any point shows), some
// segments upright and some level, with points repeated; or, as a
// staircase, of upright and level segments alone but for `slanted` ones
// spread evenly along it.
std::string Polyline(uint32_t seed, int points, int slanted = -1) {
  Sequence next(seed);
  std::string content;
  char text[48];
  double x = 40 + 20 * next(), y = 770, heading = 1;
  for (int i = 0; i < points; ++i) {
    if (slanted >= 0) {
      const bool slant = slanted > 0 && i % (points / slanted) == points / slanted / 2;
      if (slant || i % 2 == 0) x = std::clamp(x + (slant ? 0.7 : 0.02), 40.0, 560.0);
      if (slant || i % 2 == 1) y = std::clamp(y + (next() - 0.5) * 30, 60.0, 780.0);
    } else if (x + heading * 3 > 560 || x + heading * 3 < 40) {
      // The next row.
      y -= 30;
      heading = -heading;
    } else if (const double kind = next(); kind >= 0.15) {
      // Not a repeated point.
      if (kind >= 0.3) x += heading * (1.5 + next());
      if (kind < 0.3 || kind >= 0.4) y += (i % 2 == 0 ? 1 : -1) * (2 + 2 * next());
    }
    std::snprintf(text, sizeof text, "%.3f %.3f %s ", x, y, i == 0 ? "m" : "l");
    content += text;
  }
  return content + "S ";
}

// A long path of curves winding across the page in rows, now and then a
// straight segment between them, some curves bent back on themselves.
std::string Curves(uint32_t seed, int curves) {
  Sequence next(seed);
  std::string content;
  char text[160];
  double x = 40, y = 780;
  std::snprintf(text, sizeof text, "%.3f %.3f m ", x, y);
  content += text;
  for (int i = 0; i < curves; ++i) {
    const double step = 4 + 8 * next();
    if (x + step > 560) {
      x = 40;
      y -= 14;
      std::snprintf(text, sizeof text, "%.3f %.3f l ", x, y);
      content += text;
      continue;
    }
    const double bend = next() < 0.1 ? -3 * step : step;
    if (next() < 0.1) {
      std::snprintf(text, sizeof text, "%.3f %.3f l ", x + step, y + 2 * (next() - 0.5));
    } else {
      std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f %.3f %.3f c ", x + bend / 3, y + 10 * (next() - 0.5),
                    x + 2 * step / 3, y + 10 * (next() - 0.5), x + step, y + 2 * (next() - 0.5));
    }
    content += text;
    x += step;
  }
  return content + "S ";
}

// Long strokes, which the strip renderer strokes in pieces where it can,
// give every pixel the renderer's own drawing of the whole path gives: in
// each join, at hairline and narrow widths, of upright and level segments
// that stroke adjustment snaps (alone or with a few slanted ones), of many
// short subpaths, of curves flattened finely and coarsely, turned and
// flipped, clipped by a path; and the strokes it leaves whole (dashed,
// round-capped, translucent).
TEST(StripImages, LongStrokesGiveTheBandsOfTheWholePage) {
  // Many short subpaths in a grid: zigzags first, then steps of upright and
  // level segments alone.
  std::string shortOnes;
  for (int i = 0; i < 800; ++i) {
    char text[64];
    const double left = 40 + (i % 25) * 20, bottom = 60 + (i / 25) * 22;
    for (int p = 0; p < 8; ++p) {
      const double x = i < 100 ? left + p * 2 : left + 3 * ((p + 1) / 2);
      const double y = i < 100 ? bottom + (p % 2) * 5 : bottom + 4 * (p / 2);
      std::snprintf(text, sizeof text, "%.3f %.3f %s ", x, y, p == 0 ? "m" : "l");
      shortOnes += text;
    }
  }
  shortOnes += "S ";
  // A plot of short segments in rows, none upright or level, or each row
  // begun by an upright segment and ended by a level one.
  const auto wavyPlot = [](bool squareEnds) {
    std::string plot;
    char text[48];
    for (int i = 0; i < 8000; ++i) {
      const double x = 40 + 0.26 * (i % 2000), y = 700 - 150 * (i / 2000) + 40 * std::sin(i * 0.011) + 0.7 * std::sin(i * 1.3);
      if (squareEnds && i % 2000 == 0) {
        std::snprintf(text, sizeof text, "%.3f %.3f m ", x, y + 12);
        plot += text;
      }
      std::snprintf(text, sizeof text, "%.3f %.3f %s ", x, y, i % 2000 == 0 && !squareEnds ? "m" : "l");
      plot += text;
      if (squareEnds && i % 2000 == 1999) {
        std::snprintf(text, sizeof text, "%.3f %.3f l ", x + 9, y);
        plot += text;
      }
    }
    return plot + "S ";
  };
  const std::string wavy = wavyPlot(false);
  // A path begun by a segment from `start`, and ended by one to `end`.
  const auto withEnds = [](std::string path, const std::string &start, const std::string &end) {
    path.replace(path.find(" m "), 3, " l ");
    path.replace(path.rfind("S "), 2, end + " S ");
    return start + " " + path;
  };
  const struct {
    const char *name;
    bool grey;
    std::string content;
  } kCases[] = {
      {"miter joins", false, "0.1 0.2 0.7 RG 3 w 0 j " + Polyline(1, 6000)},
      {"round joins", true, "0.4 G 4 w 1 j " + Polyline(2, 6000)},
      {"bevel joins", false, "0.7 0.2 0.1 RG 3.5 w 2 j " + Polyline(3, 6000)},
      {"hairline", true, "0 G 0 w " + Polyline(4, 6000)},
      {"narrow", false, "0 0.5 0 RG 0.3 w " + Polyline(5, 6000)},
      {"upright and level", false, "0.2 0.2 0.8 RG 1.3 w " + Polyline(6, 6000, 0)},
      {"upright and level, one slanted", false, "0.2 0.2 0.8 RG 1.3 w " + Polyline(7, 6000, 1)},
      {"upright and level, some slanted", true, "0.3 G 1.3 w " + Polyline(8, 6000, 8)},
      {"short subpaths", false, "0.5 0 0.5 RG 1.5 w " + shortOnes},
      {"turned, flipped, clipped", false,
       "q 0.6 -0.8 -0.8 -0.6 500 800 cm 100.3 100.6 m 700.2 150.1 l 400.7 900.4 l h W n 0.1 0.6 0.6 RG 2 w " +
           Polyline(13, 6000) + "Q "},
      {"curves", false, "0.6 0.1 0.3 RG 1.2 w " + Curves(14, 1200)},
      {"curves, round joins, flattened coarsely", true, "0.3 G 2.5 w 1 j 4 i " + Curves(15, 1200)},
      {"curves, hairline", true, "0 G 0 w " + Curves(16, 1200)},
      {"dashed", false, "0.1 0.2 0.7 RG 2 w [6 3] 0 d " + Polyline(10, 6000)},
      {"round caps", false, "0.1 0.2 0.7 RG 4 w 1 J 2 j " + Polyline(11, 6000)},
      {"round caps and joins", false, "0.1 0.2 0.7 RG 4 w 1 J 1 j " + Polyline(17, 6000)},
      {"round caps and joins, a wavy plot", false, "0.1 0.2 0.7 RG 3 w 1 J 1 j " + wavy},
      {"round caps and joins, upright and level ends", true, "0.2 G 2.2 w 1 J 1 j " + wavyPlot(true)},
      {"round caps and joins, short subpaths", true, "0.4 G 1.5 w 1 J 1 j " + shortOnes},
      {"round caps and joins, curves", false, "0.6 0.1 0.3 RG 3 w 1 J 1 j " + Curves(18, 1200)},
      {"square caps, long ends", false,
       "0.2 0.5 0.2 RG 2 w 2 J 0 j " + withEnds(Polyline(19, 6000), "30 30 m", "563 790 l")},
      {"translucent", false, "/Half gs 0.1 0.2 0.7 RG 3 w " + Polyline(12, 6000)},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    // Moved off the pixel grid as the segments are.
    ExpectBands(
        test::MiniPdf("1 0 0 1 0.0003 0.0007 cm " + c.content, "/ExtGState << /Half << /CA 0.5 >> >>"), c.grey);
  }
}

// A text page, then pages of a colour image, a grey image and text again:
// each strip is drawn once, in the kind its page needs, whatever the page
// before it needed. Pages are read for their kind before they are drawn:
// on those with a black form, the text alone needs more than one bit, by
// its colour, render mode or opacity, which the reading must find; pages
// of text and rules alone, with no other resources, need more than the
// page before them.
TEST(StripImages, APageIsReadForItsKindAndEachStripDrawnOnce) {
  const Paper paper = A4WithMargins(kImageDpi);
  const Placement a4 = PlacePage(595.276, 841.89, paper);
  using Pages = std::vector<std::pair<const char *, std::string>>;
  // Prints the pages in turn, one-bit bands from small strips: each strip
  // drawn once.
  const auto expectEachStripDrawnOnce = [&](const Pages &pages, const std::string &pdfBytes) {
    std::string why;
    const auto pdf = PdfDocument::Load(pdfBytes, why, uint64_t(kImageStripRows) * uint64_t(paper.printableWidth) * 4);
    ASSERT_TRUE(pdf) << why;
    EngineBitmap band(paper.printableWidth, kImageBandRows, BMF_1BPP);
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
      SCOPED_TRACE(pages[size_t(index)].first);
      const PdfDocument::Drawings before = pdf->drawings();
      for (LONG top = 0; top < paper.printableHeight; top += kImageBandRows)
        ASSERT_TRUE(pdf->render_band(index, a4, paper, band.so, POINTL{0, top}, why)) << why;
      const PdfDocument::Drawings after = pdf->drawings();
      EXPECT_GT(after.strips, before.strips);
      EXPECT_EQ(after.drawn - before.drawn, after.strips - before.strips) << "strips drawn more than once";
    }
  };
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> ";
  const std::string text = "BT /F1 24 Tf 60 760 Td (Text) Tj ET 0 g 60 600 200 100 re f ";
  const std::string box = "q 200 0 0 100 300 300 cm /Box Do Q ";
  const Pages pages = {
      {"text", text},
      {"a colour image after text", text + "q 300 0 0 200 50 400 cm /Colour Do Q"},
      {"a grey image after colour", text + "q 300 0 0 200 50 400 cm /Grey Do Q"},
      {"text after images", text},
      {"a black form and red text", box + "BT /F1 24 Tf 1 0 0 rg 60 700 Td (Red) Tj ET"},
      {"a black form and outlined text", box + "BT /F1 24 Tf 1 Tr 60 700 Td (Outlined) Tj ET"},
      {"a black form and translucent text", box + "BT /F1 24 Tf /Half gs 60 700 Td (Half) Tj ET"},
      {"a black form and black text", box + "BT /F1 24 Tf 60 700 Td (Black) Tj ET"},
  };
  std::vector<std::string> contents;
  for (const auto &page : pages) contents.push_back(page.second);
  // Pages (objects 3 onwards, two each), then the images and the form.
  const auto object = [&](size_t k) { return std::to_string(3 + 2 * pages.size() + k) + " 0 R "; };
  expectEachStripDrawnOnce(
      pages, test::MiniPdfPages(contents,
                                font + "/ExtGState << /Half << /ca 0.5 >> >> /XObject << /Colour " + object(0) +
                                    "/Grey " + object(1) + "/Box " + object(2) + ">>",
                                {ImageObject(24, 18, "/DeviceRGB", 3), ImageObject(24, 18, "/DeviceGray", 1),
                                 test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")}));
  // Pages of text and rules alone, with no other resources, each needing
  // more than the one before.
  const Pages plain = {
      {"black text", text},
      {"grey text after black", "BT /F1 24 Tf 0.5 g 60 700 Td (Grey) Tj ET"},
      {"red rules after grey text", "1 0 0 RG 3 w 60 600 m 400 600 l S"},
      {"black text after red rules", text},
      {"outlined text after black", "BT /F1 24 Tf 1 Tr 60 700 Td (Outlined) Tj ET"},
      {"blue text after outlined", "BT /F1 24 Tf 0 0 1 rg 60 700 Td (Blue) Tj ET"},
  };
  contents.clear();
  for (const auto &page : plain) contents.push_back(page.second);
  expectEachStripDrawnOnce(plain, test::MiniPdfPages(contents, font));
}

}  // namespace
}  // namespace melv::print
