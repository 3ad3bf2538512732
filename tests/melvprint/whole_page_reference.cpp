// The strips' bands held to the renderer's one drawing of a whole page
// (see whole_page_reference.hpp).
#include "whole_page_reference.hpp"

#include <gtest/gtest.h>

namespace melv::print {

void ExpectBandsOfWholePage(const std::string &pdfBytes, PageColours colours, StripCut cut, int dpi,
                            ReferencePlace place, const std::string &referenceBytes) {
  // An empty referenceBytes makes the strips' own page the reference; otherwise the reference is
  // drawn from referenceBytes, while the bands below are still made from pdfBytes.
  const WholePage whole(referenceBytes.empty() ? pdfBytes : referenceBytes, colours, dpi, place);
  const BandDifferences found = whole.bands_differ(pdfBytes, cut);
  // ASSERT returns from this function, so no pixel or dot count is checked when the bands could
  // not be made.
  ASSERT_TRUE(found.error.empty()) << found.error;
  if (found.pixels != 0)
    ADD_FAILURE() << "24-bit: first at printable pixel (" << found.firstPixel.x << ", " << found.firstPixel.y << ")";
  EXPECT_EQ(found.pixels, 0) << "24-bit pixels differ";
  if (found.dots != 0)
    ADD_FAILURE() << "1-bit: first at printable pixel (" << found.firstDot.x << ", " << found.firstDot.y << ")";
  EXPECT_EQ(found.dots, 0) << "1-bit dots differ";
}

}  // namespace melv::print
