// Bands in colour: a band of the stream decodes to poppler's own rendering
// of the same rectangle of the page, byte for byte on a colour machine, and
// through the grey formula on a monochrome one or with --grey.
#include <gtest/gtest.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

#include "core/item_ids.hpp"
#include "fresh_root.hpp"
#include "pictures.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {

constexpr int kDpi = 600;
constexpr LONG kOffset = 100;  // the printable area's corner on the sheet at 600 dpi

// The weights 306, 601 and 117 add to 1024, so dividing by 1024 gives a weighted mean that
// truncates: white stays 255, pure red gives 306 x 255 / 1024 = 76.
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>((306 * r + 601 * g + 117 * b) / 1024); }

TEST(BandTransport, ABandDecodesToTheRenderersOwnRendering) {
  struct Case {
    const char *name;
    const char *mode;
    uint64_t colourMachine;  // item 234
    bool grey;               // rows through the grey formula
  };
  const Case cases[] = {
      {"--color on a colour machine", "--color", 1, false},
      {"--color on a monochrome machine", "--color", 0, true},
      {"--grey", "--grey", 1, true},
  };
  const std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(MELV_SAMPLE_PDF));
  ASSERT_TRUE(pdf);
  // poppler counts pages from 0, so index 1 is the second page, the one --pages 2 prints.
  const std::unique_ptr<poppler::page> page(pdf->create_page(1));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    print::PrintRequest request;
    std::ostringstream ignored;
    ASSERT_FALSE(print::ParseRequest({"--dpi", "600", c.mode, "--pages", "2", "--no-pictures", "--out",
                                      (root() / "band.melv").string(), MELV_SAMPLE_PDF},
                                     request, ignored, ignored));
    // The machine-type item is added after parsing; with value 0 even --color is expected to print
    // grey.
    request.items.push_back({item::kdmMachineTypeColor, c.colourMachine});
    const PrintRun run = PrintRequestRun(request);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find(c.grey ? "8-bit grey" : "24-bit"), std::string::npos) << run.out;
    const std::vector<uint8_t> bytes = ReadBytes(root() / "band.melv");
    Collected got;
    ASSERT_EQ(exit_of(bytes, {}, got), 0);
    // The second band: the coloured squares of page 2 lie in it.
    std::vector<const dump::Record *> images;
    // Opcode 32 records carry the bands, and the second one is compared.
    for (const dump::Record &r : got.records)
      if (r.opcode == 32) images.push_back(&r);
    ASSERT_GE(images.size(), 2u);
    const dump::Record &band = *images[1];
    const int64_t top = band.field("top")->value, width = band.field("width")->value, height = band.field("height")->value;
    EXPECT_EQ(band.field("bits per pixel")->value, c.grey ? 8 : 24);
    const auto decoded = dump::PagePixels(bytes, 1, 0, top, width, height);
    ASSERT_TRUE(decoded.has_value());

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_bgr24);
    // The band's top is measured within the printable area, so both x and y shift by kOffset to
    // take the same rectangle of the sheet from poppler.
    const poppler::image direct = renderer.render_page(page.get(), kDpi, kDpi, kOffset, static_cast<int>(top + kOffset),
                                                       static_cast<int>(width), static_cast<int>(height));
    ASSERT_TRUE(direct.is_valid());
    int64_t differing = 0;
    std::string first;
    for (int64_t y = 0; y < height; ++y) {
      // Rows are stepped by bytes_per_row, which may exceed width x 3.
      const auto *row = reinterpret_cast<const uint8_t *>(direct.const_data()) + y * direct.bytes_per_row();
      for (int64_t x = 0; x < width; ++x) {
        const uint8_t *bgr = row + x * 3, *got_rgb = decoded->at(x, y);
        // The rendering is stored blue, green, red and the decoded pixels red, green, blue, so the
        // channels are swapped; in grey mode all three must equal the grey of the rendered colour.
        const uint8_t want[3] = {c.grey ? GreyOf(bgr[2], bgr[1], bgr[0]) : bgr[2],
                                 c.grey ? GreyOf(bgr[2], bgr[1], bgr[0]) : bgr[1],
                                 c.grey ? GreyOf(bgr[2], bgr[1], bgr[0]) : bgr[0]};
        if (std::equal(want, want + 3, got_rgb)) continue;
        // Every mismatch is counted, but only the first one's coordinates are kept for the
        // message.
        if (differing++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
    }
    EXPECT_EQ(differing, 0) << "the first at " << first;
  }
}

}  // namespace
}  // namespace melv::test
