// Text end to end: on a raster page strings through the driver host land in
// the bands by the engine's own drawing, and the page the stream's images
// paint equals the engine's rendering of the same calls on one bitmap; on
// vector pages each page describes its fonts and sends its glyphs again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "engine_fixtures.hpp"
#include "print_fixture.hpp"
#include "text_fixture.hpp"

namespace melv::test {
namespace {
namespace text_printing_test {

namespace item = melv::item;

// The paper-size value given to dmPaperSize in both tests, so every job here prints on the same
// page size.
constexpr uint64_t kPaperA5 = 11;  // DMPAPER_A5
// The one mix given to both the driver host and the engine, so both draw under the same rule and
// the raster test can demand identical rows.
constexpr MIX kCopyPen = 0x0D0D;

// One string of the page: its font and glyphs, an opaque box and an
// underline.
struct PageString {
  // A name that TestFont and TestFontPath both resolve, so the host, given a path, and the engine,
  // given a font object, use the same face.
  const char *font;
  XFORML em;
  // FO_SIM flags handed unchanged to the host font, to TestFont in Lay and to TestFont in
  // DrawByEngine.
  FLONG simulations;
  std::u16string codes;
  // Origin of the layout and left edge and reference height of the underline rectangle.
  POINTL start;
  // Rotation given to StringLayout; the em transform of the rotated entry carries the same 90
  // degrees.
  double degrees;
  // When true, rclBkGround of the laid string is filled with the white brush behind the glyphs on
  // both paths.
  bool opaque;
  bool underline;
};

// Index k of this table must match laid[k]: both drawing helpers walk kStrings by index and read
// laid[k], so laid must be built from these entries in this order.
const PageString kStrings[] = {
    {"plain", EmTransform(60), 0, u"Kestro prints text", {60, 120}, 0, false, true},
    {"plain", EmTransform(48, 90), 0, u"Rotated", {90, 1000}, 90, false, false},
    {"plain", EmTransform(36), FO_SIM_BOLD | FO_SIM_ITALIC, u"bold, italic {}", {200, 300}, 0, true, false},
    // Tall enough to cross bands.
    {"temporary", EmTransform(420), 0, u"Wg", {150, 900}, 0, false, false},
};

// What one string needs for both the host and the engine.
struct Laid {
  // Glyph positions computed once by TestString and passed unchanged to both the host and the
  // engine, so the glyphs land at the same points on both pages.
  std::vector<POINTL> positions;
  RECTL box{};
  // A one-element array so it can be passed as a pointer with a count of 1 to the host; the engine
  // gets a copy followed by an all-zero rectangle.
  RECTL line[1]{};
};

// Builds the font and the laid-out string here and copies out what both drawing paths need before
// they go out of scope.
Laid Lay(const PageString &s) {
  TestFont font(s.font, s.em, s.simulations);
  Laid laid;
  TestString string(font, StringLayout{s.codes, s.start, s.degrees});
  laid.positions = string.positions();
  laid.box = string.get()->rclBkGround;
  // A 4-unit-high bar from 6 to 10 below the start, out to the box's right edge. For the first
  // string, start (60,120) gives top 126 and bottom 130 from x 60.
  laid.line[0] = RECTL{s.start.x, s.start.y + 6, laid.box.right, s.start.y + 10};
  return laid;
}

// A failed call stops the helper at that string, and the test then reports the GetLastError value.
void DrawThroughHost(HPLATHOST h, const std::vector<Laid> &laid) {
  const PLATHOSTBRUSH black{PLATHOST_BRUSH_SOLID, 0x000000, 0, 0};
  const PLATHOSTBRUSH white{PLATHOST_BRUSH_SOLID, 0xFFFFFF, 0, 0};
  for (size_t k = 0; k < std::size(kStrings); ++k) {
    const PageString &s = kStrings[k];
    const std::string path = TestFontPath(s.font);
    const PLATHOSTFONT font{path.c_str(), nullptr, 0, 0, s.em, s.simulations};
    // The opaque box and the one underline rectangle are passed only when the string asks for
    // them; otherwise their pointers are null and the underline count is 0.
    const PLATHOSTTEXT text{static_cast<ULONG>(s.codes.size()),
                            reinterpret_cast<const WCHAR *>(s.codes.data()),
                            laid[k].positions.data(),
                            0,
                            0,
                            s.opaque ? &laid[k].box : nullptr,
                            s.underline ? 1u : 0u,
                            s.underline ? laid[k].line : nullptr};
    // The white brush goes with the opaque box only; a string without a box gets no background
    // brush.
    ASSERT_TRUE(PlatHostTextOut(h, &font, &text, nullptr, &black, s.opaque ? &white : nullptr, kCopyPen))
        << GetLastError();
  }
}

// The same calls by the engine on one 24-bit page.
PageImage DrawByEngine(const std::vector<Laid> &laid, LONG width, LONG height) {
  // The page is filled white row by row through lDelta, because rows can be longer than width*3
  // bytes; only the pixel bytes are set.
  Bitmap page(width, height, BMF_24BPP);
  SURFOBJ *so = page.get();
  for (LONG y = 0; y < height; ++y)
    std::memset(static_cast<uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta, 0xFF, size_t(width) * 3);
  BRUSHOBJ black{0x000000, nullptr, 0}, white{0xFFFFFF, nullptr, 0};
  for (size_t k = 0; k < std::size(kStrings); ++k) {
    const PageString &s = kStrings[k];
    TestFont font(s.font, s.em, s.simulations);
    STROBJ *string = PlatEngCreateString(font.get(), static_cast<ULONG>(s.codes.size()),
                                         reinterpret_cast<const WCHAR *>(s.codes.data()), laid[k].positions.data(),
                                         0, 0, nullptr);
    EXPECT_NE(string, nullptr);
    // The engine reads extra rectangles until an all-zero one, so the underline is followed by a
    // zero rectangle.
    RECTL extra[2] = {laid[k].line[0], {0, 0, 0, 0}};
    // A local copy, because EngTextOut takes a non-const pointer and the laid box must stay
    // unchanged.
    RECTL opaque = laid[k].box;
    EXPECT_TRUE(EngTextOut(so, string, font.get(), nullptr, s.underline ? extra : nullptr,
                           s.opaque ? &opaque : nullptr, &black, s.opaque ? &white : nullptr, nullptr, kCopyPen));
    PlatEngDeleteString(string);
  }
  PageImage image;
  image.reset(width, height, 24);
  // Rows are copied without the stride padding, so each row holds exactly width*3 bytes for the
  // row-by-row memcmp in the test.
  for (LONG y = 0; y < height; ++y)
    std::memcpy(image.row(y), static_cast<uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta, size_t(width) * 3);
  return image;
}

TEST_F(GrPrintTest, ARasterPageOfTextDecodesToTheEnginesOwnRendering) {
  std::vector<Laid> laid;
  // Laid out once and shared, so host and engine draw from identical positions and boxes.
  for (const PageString &s : kStrings) laid.push_back(Lay(s));
  std::vector<PageImage> rendered;
  const Bytes devmode = devmode_with({{item::kdmImagePrint, 1},
                                      {item::kdmMachineTypeColor, 1},
                                      {item::dmColor, 2},
                                      {item::kdmColorProcess, 0},
                                      {item::dmPaperSize, kPaperA5}});
  const PrintedJob job = print(devmode, 1, [&](HPLATHOST h, int) { DrawThroughHost(h, laid); }, &rendered);
  ASSERT_EQ(job.exit, 0) << job.got.messages();
  ASSERT_EQ(rendered.size(), 1u);
  // The page size comes from the job's own rendering, so the decoded page and the engine's page
  // are built at the same size.
  const LONG width = rendered[0].width, height = rendered[0].height;
  const std::vector<PageImage> printed = job.pages(24, width, height);
  ASSERT_EQ(printed.size(), 1u);
  const PageImage expected = DrawByEngine(laid, width, height);
  size_t differing = 0, inked = 0;
  for (LONG y = 0; y < height; ++y) {
    // Counts rows, not pixels: one differing pixel marks its whole row.
    differing += std::memcmp(expected.row(y), printed[0].row(y), size_t(width) * 3) != 0;
    // A pixel counts as ink when its first byte is 0; on a white page, over 10000 such pixels
    // shows that glyphs were drawn.
    for (LONG x = 0; x < width; ++x) inked += printed[0].row(y)[x * 3] == 0;
  }
  EXPECT_EQ(differing, 0u) << "rows that differ from the engine's page";
  EXPECT_GT(inked, 10000u) << "the text was drawn";
}

// The text records of a page, by opcode.
std::vector<int> TextOpcodes(const PrintedJob &job, int page) {
  std::vector<int> out;
  for (const dump::Record &r : job.got.records)
    if (r.page == page && r.opcode >= 80 && r.opcode <= 87) out.push_back(r.opcode);
  return out;
}

TEST_F(GrPrintTest, VectorPagesOfTextDescribeTheirFontsAndSendTheirGlyphsEachPage) {
  struct Route {
    const char *name;
    uint64_t textAsBitmap;
    std::vector<int> page;
  };
  // Per page, the first route expects one 80 and then one 82 for each of the two calls. The second
  // expects one 86, two 84 and two 85.
  const Route routes[] = {
      {"the printer's font named", 0, {80, 82, 82}},
      {"glyphs downloaded", 1, {86, 84, 84, 85, 85}},
  };
  for (const Route &route : routes) {
    SCOPED_TRACE(route.name);
    // The user's TrueType choice decides on this model (the merge sets the
    // support bit from the model's description); item 375 does not count.
    const Bytes devmode = devmode_with({{item::kdmImagePrint, 0},
                                        {item::kdmQualityFuncTextBitmap, route.textAsBitmap},
                                        {item::kdmHiddenFunc26, 1 - route.textAsBitmap},
                                        {item::dmPaperSize, kPaperA5}});
    const std::string path = TestFontPath("plain");
    const PLATHOSTFONT font{path.c_str(), nullptr, 0, 0, EmTransform(50), 0};
    const PLATHOSTBRUSH black{PLATHOST_BRUSH_SOLID, 0x000000, 0, 0};
    const std::u16string codes = u"aba";
    const PrintedJob job = print(devmode, 2, [&](HPLATHOST h, int) {
      // Checks that the devmode choice reached the physical device before any text is drawn.
      EXPECT_EQ(pdev_of(h)->textAsBitmap, route.textAsBitmap);
      for (LONG baseline : {200, 300}) {
        const POINTL positions[] = {{100, baseline}, {130, baseline}, {160, baseline}};
        const PLATHOSTTEXT text{3, reinterpret_cast<const WCHAR *>(codes.data()), positions, 0, 0, nullptr, 0,
                                nullptr};
        EXPECT_TRUE(PlatHostTextOut(h, &font, &text, nullptr, &black, nullptr, kCopyPen)) << GetLastError();
      }
    });
    ASSERT_EQ(job.exit, 0) << job.got.messages();
    // Both pages must match the same list, so page 2 gets its font record and glyph records again
    // rather than reusing page 1's.
    EXPECT_EQ(TextOpcodes(job, 1), route.page);
    EXPECT_EQ(TextOpcodes(job, 2), route.page);
  }
}

}  // namespace text_printing_test
}  // namespace
}  // namespace melv::test
