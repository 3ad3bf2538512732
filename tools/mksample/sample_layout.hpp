// The layout of the sample document tools/mksample draws: three A4 pages,
// sizes in millimetres from the page's top-left corner. The tests share it
// to find what they look for in a printed page (the black square) and to
// know where page 1 may hold ink at all.
#pragma once

namespace melv::sample {

inline constexpr int kPages = 3;
inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;
inline constexpr double kPointsPerMm = 72.0 / 25.4;

struct BoxMm {
  double x, y, width, height;
};

// Page 1's black square: 20 mm a side, 30 mm from the left, 40 mm from the top.
inline constexpr BoxMm kSquare{30.0, 40.0, 20.0, 20.0};

// Page 1's text lines: the baseline of each and the box its glyphs stay in.
inline constexpr double kTitleSizePt = 18.0;
inline constexpr double kBodySizePt = 11.0;
inline constexpr BoxMm kTitleBox{70.0, 36.0, 120.0, 12.0};   // baseline at y 45
inline constexpr BoxMm kBodyBox{70.0, 50.0, 120.0, 20.0};    // three lines, baselines 56, 61, 66
// The title's text, then the body's lines.
inline constexpr const char *kPage1Lines[] = {"Kestro MELV sample", "A page of text, lines and shapes,",
                                              "printed through the driver in raster mode",
                                              "and checked as a MELV stream."};
// The thin line and the dashed line across the page, each in a box of its
// stroke.
inline constexpr BoxMm kThinLineBox{30.0, 89.0, 150.0, 2.0};   // at y 90, 0.25 pt wide
inline constexpr BoxMm kDashedLineBox{30.0, 99.0, 150.0, 2.0}; // at y 100, 1 pt wide
// A filled rectangle outlined, a stroked circle and a grey-filled triangle.
inline constexpr BoxMm kFilledBox{30.0, 120.0, 50.0, 30.0};
inline constexpr BoxMm kCircleBox{99.0, 119.0, 32.0, 32.0};     // centre (115, 135), radius 15
inline constexpr BoxMm kTriangleBox{144.0, 119.0, 42.0, 32.0};
// The gradient band near the foot of page 1.
inline constexpr BoxMm kGradientBox{30.0, 170.0, 150.0, 25.0};

// Every box of page 1 that holds ink, for "nothing black elsewhere".
inline constexpr BoxMm kPage1Ink[] = {kSquare,   kTitleBox,  kBodyBox,     kThinLineBox, kDashedLineBox,
                                      kFilledBox, kCircleBox, kTriangleBox, kGradientBox};

// Page 3's generated raster image: 160 x 120 pixels shown 80 x 60 mm.
inline constexpr int kImageWidth = 160;
inline constexpr int kImageHeight = 120;
inline constexpr BoxMm kImageBox{30.0, 60.0, 80.0, 60.0};

// The fixed creation and modification date, so two builds give the same
// bytes.
inline constexpr const char *kSampleDate = "2026-01-01T00:00:00Z";

}  // namespace melv::sample
