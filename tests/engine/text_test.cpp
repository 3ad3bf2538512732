// The engine's text objects against FreeType's own reading of the same
// DejaVu fonts: metrics, outlines, one-bit renderings placed and clipped as
// EngTextOut draws them, string enumeration, and damaged fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixtures.hpp"
#include "plat/errors.h"

namespace melv::test {
namespace {

// The tests read fonts from this system folder; a missing file fails at font creation.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kFonts + "DejaVuSans.ttf";

// Gives empty bytes when the file cannot be read; callers check its size.
std::vector<BYTE> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widens each byte to one code unit, which is right only for ASCII text.
std::u16string utf16(const char *s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// A font object that deletes itself.
class Font {
 public:
  // May hold null when creation fails; tests assert on get() before using it.
  Font(const std::string &file, XFORML em, FLONG sim = 0)
      : pfo_(PlatEngCreateFont(file.c_str(), nullptr, 0, 0, &em, sim)) {}
  // Also runs when the font is null; the damaged-font test shows the delete call accepts null.
  ~Font() { PlatEngDeleteFont(pfo_); }
  // Not copyable, so each font is deleted exactly once.
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;
  FONTOBJ *get() const { return pfo_; }
  FONTOBJ *operator->() const { return pfo_; }

 private:
  FONTOBJ *pfo_;
};

class String {
 public:
  // The count comes from codes, so at must have at least as many positions as codes has
  // characters.
  String(FONTOBJ *pfo, const std::u16string &codes, const std::vector<POINTL> &at, FLONG accel = 0, ULONG inc = 0)
      : pstro_(PlatEngCreateString(pfo, static_cast<ULONG>(codes.size()), codes.data(), at.data(), accel, inc,
                                   nullptr)) {}
  ~String() { PlatEngDeleteString(pstro_); }
  String(const String &) = delete;
  String &operator=(const String &) = delete;
  STROBJ *get() const { return pstro_; }
  STROBJ *operator->() const { return pstro_; }

 private:
  STROBJ *pstro_;
};

// FreeType on its own: the same face at a size, turned by a matrix given
// in FreeType's own y-up terms.
class Reference {
 public:
  // Setup failures are recorded as test failures; later calls then use whatever handles were left.
  Reference(const std::string &file, FT_UInt pixels, FT_Matrix matrix) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, file.c_str(), 0, &face_), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, pixels, pixels), 0);
    // The matrix turns every later load; no translation is applied.
    FT_Set_Transform(face_, &matrix, nullptr);
  }
  ~Reference() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face face() const { return face_; }

  // Renders the character's glyph one bit deep with its origin at (x, y),
  // setting value in target within the rectangle allowed.
  void draw(Bitmap &target, char16_t c, LONG x, LONG y, uint32_t value, const RECTL &allowed) const {
    // No hinting and no embedded bitmaps, the same flags the tests use when reading outlines and
    // bits.
    ASSERT_EQ(FT_Load_Char(face_, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO), 0);
    const FT_Bitmap &b = face_->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; ++r)
      for (unsigned col = 0; col < b.width; ++col) {
        // Bit col % 8 of byte col / 8, counted from the high bit, as in one-bit rendering.
        if (((b.buffer[r * b.pitch + col / 8] >> (7 - col % 8)) & 1) == 0) continue;
        const LONG px = x + face_->glyph->bitmap_left + static_cast<LONG>(col);
        // bitmap_top counts up from the baseline, so it is subtracted to reach a y-down row.
        const LONG py = y - face_->glyph->bitmap_top + static_cast<LONG>(r);
        if (px >= allowed.left && px < allowed.right && py >= allowed.top && py < allowed.bottom)
          target.set_pixel(px, py, value);
      }
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

void fill_rect(Bitmap &target, const RECTL &r, const RECTL &allowed, uint32_t value) {
  // Fills only the part of r inside allowed; if they do not overlap the loops do nothing.
  for (LONG y = std::max(r.top, allowed.top); y < std::min(r.bottom, allowed.bottom); ++y)
    for (LONG x = std::max(r.left, allowed.left); x < std::min(r.right, allowed.right); ++x) target.set_pixel(x, y, value);
}

// Pixels where two bitmaps of one size differ.
int differences(const Bitmap &a, const Bitmap &b) {
  // Reads b over a's size, so b must be at least as large.
  int count = 0;
  for (LONG y = 0; y < a->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < a->sizlBitmap.cx; ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

// Counts pixels that differ from the background value.
int ink(const Bitmap &a, uint32_t background) {
  int count = 0;
  for (LONG y = 0; y < a->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < a->sizlBitmap.cx; ++x) count += a.pixel(x, y) != background;
  return count;
}

// Names in IFIMETRICS are stored as byte offsets from the start of the structure.
const WCHAR *name_at(const IFIMETRICS *ifi, PTRDIFF offset) {
  return reinterpret_cast<const WCHAR *>(reinterpret_cast<const BYTE *>(ifi) + offset);
}

// At a 50-pixel em every metric must equal FreeType's reading of the face and its OS/2 table, and
// the weights, pitch and family come from each case.
TEST(EngineFontTest, MetricsAreTheFacesOwnAsFreeTypeReadsThem) {
  struct Case {
    const char *file, *family, *face;
    USHORT weight;
    BYTE pitch_and_family;
  };
  const Case cases[] = {
      {"DejaVuSans.ttf", "DejaVu Sans", "DejaVu Sans", 400, VARIABLE_PITCH | FF_SWISS},
      {"DejaVuSans-Bold.ttf", "DejaVu Sans", "DejaVu Sans Bold", 700, VARIABLE_PITCH | FF_SWISS},
      {"DejaVuSerif.ttf", "DejaVu Serif", "DejaVu Serif", 400, VARIABLE_PITCH | FF_ROMAN},
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", "DejaVu Sans Mono", 400, FIXED_PITCH | FF_MODERN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = kFonts + c.file;
    // A scale of 50 on both axes is a 50-pixel em, the size given to FreeType.
    Font font(file, XFORML{50, 0, 0, 50, 0, 0});
    ASSERT_NE(font.get(), nullptr);
    Reference ref(file, 50, FT_Matrix{0x10000, 0, 0, 0x10000});
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ref.face(), FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    const IFIMETRICS *ifi = FONTOBJ_pifi(font.get());
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(ifi->fwdUnitsPerEm, ref.face()->units_per_EM);
    EXPECT_EQ(ifi->fwdMacAscender, ref.face()->ascender);
    EXPECT_EQ(ifi->fwdMacDescender, ref.face()->descender);
    EXPECT_EQ(ifi->fwdWinAscender, os2->usWinAscent);
    EXPECT_EQ(ifi->fwdWinDescender, os2->usWinDescent);
    EXPECT_EQ(ifi->fwdAveCharWidth, os2->xAvgCharWidth);
    EXPECT_EQ(ifi->fsType, os2->fsType);
    EXPECT_EQ(ifi->usWinWeight, c.weight);
    EXPECT_EQ(ifi->jWinPitchAndFamily, c.pitch_and_family);
    EXPECT_EQ(ifi->jWinCharSet, ANSI_CHARSET);
    EXPECT_EQ(std::u16string(name_at(ifi, ifi->dpwszFamilyName)), utf16(c.family));
    EXPECT_EQ(std::u16string(name_at(ifi, ifi->dpwszFaceName)), utf16(c.face));
    // cjThis counts the appended names as well, so it is at least the structure's size.
    EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
  }
}

TEST(EngineFontTest, TransformIsInFontUnitsAndIdsNameObjectsAndFiles) {
  Font a(kSans, XFORML{40, 0, 0, 40, 0, 0});
  // A quarter turn with bold and italic simulated.
  Font b(kSans, XFORML{0, -40, 40, 0, 0, 0}, FO_SIM_BOLD | FO_SIM_ITALIC);
  Font serif(kFonts + "DejaVuSerif.ttf", XFORML{40, 0, 0, 40, 0, 0});
  ASSERT_NE(a.get(), nullptr);
  ASSERT_NE(b.get(), nullptr);
  XFORML m;
  // The font's transform is per font unit, so it is general and every term is divided by units per
  // em.
  ASSERT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(b.get()), &m), GX_GENERAL);
  const double units = FONTOBJ_pifi(b.get())->fwdUnitsPerEm;
  EXPECT_FLOAT_EQ(m.eM11, 0);
  EXPECT_FLOAT_EQ(m.eM12, static_cast<float>(-40 / units));
  EXPECT_FLOAT_EQ(m.eM21, static_cast<float>(40 / units));
  EXPECT_EQ(b->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC), FO_SIM_BOLD | FO_SIM_ITALIC);
  EXPECT_EQ(a->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC), 0u);
  // Each font object has its own nonzero id; iTTUniq is shared by fonts of one file and differs
  // between files.
  EXPECT_NE(a->iUniq, b->iUniq);
  EXPECT_NE(a->iUniq, 0u);
  EXPECT_EQ(a->iTTUniq, b->iTTUniq);
  EXPECT_NE(a->iTTUniq, serif->iTTUniq);
}

// A string drawn by EngTextOut equals FreeType's renderings of its glyphs at
// their positions, within the clip, over the opaque rectangle and under the
// extra rectangles.
TEST(EngineTextOutTest, DrawsFreeTypesRenderingClippedWithOpaqueAndExtraRectangles) {
  struct Case {
    const char *name;
    ULONG format;
    uint32_t background, fore, opaque;
    XFORML em;
    FT_Matrix matrix;  // the same turn in FreeType's terms
    bool rotated;
  };
  // In 16.16 fixed point, 0x10000 is 1; turned has xy -1 and yx 1, the quarter turn given to the
  // engine as eM12 -37 and eM21 37.
  const FT_Matrix upright{0x10000, 0, 0, 0x10000}, turned{0, -0x10000, 0x10000, 0};
  const Case cases[] = {
      {"one bit", BMF_1BPP, 0, 1, 0, XFORML{37, 0, 0, 37, 0, 0}, upright, false},
      {"one bit, clearing", BMF_1BPP, 1, 0, 1, XFORML{37, 0, 0, 37, 0, 0}, upright, false},
      {"24 bits", BMF_24BPP, 0xFFFFFF, 0x2040C0, 0xE0E0A0, XFORML{37, 0, 0, 37, 0, 0}, upright, false},
      {"one bit, turned up", BMF_1BPP, 0, 1, 0, XFORML{0, -37, 37, 0, 0, 0}, turned, true},
      {"24 bits, turned up", BMF_24BPP, 0xFFFFFF, 0x102030, 0xA0B0C0, XFORML{0, -37, 37, 0, 0, 0}, turned, true},
  };
  const std::u16string text = u"Kestro Wg&8!";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Font font(kSans, c.em);
    ASSERT_NE(font.get(), nullptr);
    Reference ref(kSans, 37, c.matrix);
    // Positions from FreeType's advances, with a fractional drift so that
    // they are not all one step apart.
    std::vector<POINTL> at;
    // Turned text runs upward, so it starts low on the 300-pixel-high surface at y 280.
    LONG x = c.rotated ? 60 : 12, y = c.rotated ? 280 : 60;
    for (char16_t ch : text) {
      at.push_back(POINTL{x, y});
      ASSERT_EQ(FT_Load_Char(ref.face(), ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
      // Advances are in 26.6 fixed point; shifting by 6 truncates each to whole pixels.
      x += static_cast<LONG>(ref.face()->glyph->advance.x >> 6);
      // FreeType's y grows upward, so a positive advance moves the next glyph up, to a smaller y
      // on the surface.
      y -= static_cast<LONG>(ref.face()->glyph->advance.y >> 6);
    }
    String string(font.get(), text, at);
    ASSERT_NE(string.get(), nullptr);

    const LONG width = 330, height = 300;
    Bitmap drawn(width, height, c.format), expected(width, height, c.format);
    drawn.fill(c.background);
    expected.fill(c.background);
    // Two clip rectangles cut glyphs apart.
    const std::vector<RECTL> clip_rects = {{0, 0, 150, height}, {170, 20, width, height - 10}};
    // The gap from x 150 to 170 and the cut top and bottom of the second rectangle split some
    // glyphs.
    Clip clip(clip_rects);
    RECTL opaque{20, 30, 250, 90};
    // The all-zero rectangle ends the list, so only the first two are drawn.
    RECTL extras[] = {{10, 70, 300, 73}, {40, 200, 60, 290}, {0, 0, 0, 0}};
    Brush fore(c.fore), back(c.opaque);
    ASSERT_TRUE(EngTextOut(drawn.get(), string.get(), font.get(), clip.get(), extras, &opaque, fore.get(), back.get(),
                           nullptr, R2_COPYPEN));

    // The expected picture is built per clip rectangle in drawing order: opaque rectangle, then
    // glyphs, then extra rectangles on top. The two rectangles do not overlap, so no pixel is
    // painted twice.
    for (const RECTL &allowed : clip_rects) {
      fill_rect(expected, opaque, allowed, c.opaque);
      for (size_t k = 0; k < text.size(); ++k) ref.draw(expected, text[k], at[k].x, at[k].y, c.fore, allowed);
      fill_rect(expected, extras[0], allowed, c.fore);
      fill_rect(expected, extras[1], allowed, c.fore);
    }
    EXPECT_EQ(differences(drawn, expected), 0);
    // At least 1000 inked pixels, so two blank bitmaps cannot pass the comparison.
    EXPECT_GT(ink(drawn, c.background), 1000) << "the string was drawn";
  }
}

TEST(EngineTextOutTest, GlyphsBeyondTheSurfaceAndTooBigForBitsAreClipped) {
  // At 9000 pixels an em a glyph is too big for bits and is filled from its
  // outline; placed so that only part of it covers the surface.
  Font huge(kSans, XFORML{9000, 0, 0, 9000, 0, 0});
  // At 9000 pixels an em, bits are refused as an invalid parameter, while the outline is still
  // given.
  ASSERT_NE(huge.get(), nullptr);
  HGLYPH hg = PlatEngGlyphOfChar(huge.get(), u'O');
  PVOID glyph = nullptr;
  SetLastError(0);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(huge.get(), FO_GLYPHBITS, 1, &hg, &glyph), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(huge.get(), FO_PATHOBJ, 1, &hg, &glyph), 1u);
  PATHOBJ *outline = static_cast<GLYPHDATA *>(glyph)->gdf.ppo;

  struct Case {
    POINTL at;
  };
  // Positions put the glyph partly on the surface, beside it, far to the right, and at coordinates
  // near the range of LONG.
  const Case cases[] = {{{-1500, 3000}}, {{-3000, 7000}}, {{100000, 100}}, {{-40000000, -40000000}}};
  for (const Case &c : cases) {
    Bitmap drawn(256, 256, BMF_1BPP), expected(256, 256, BMF_1BPP);
    String string(huge.get(), u"O", {c.at});
    ASSERT_NE(string.get(), nullptr);
    Brush one(1);
    ASSERT_TRUE(EngTextOut(drawn.get(), string.get(), huge.get(), nullptr, nullptr, nullptr, one.get(), nullptr,
                           nullptr, R2_COPYPEN));
    // When the outline cannot be moved this far, expected stays blank, so EngTextOut must draw
    // nothing there.
    PATHOBJ *moved = PlatEngCopyPath(outline, c.at.x, c.at.y);
    if (moved != nullptr) {
      ASSERT_TRUE(EngFillPath(expected.get(), moved, nullptr, one.get(), nullptr, R2_COPYPEN, FP_WINDINGMODE));
      EngDeletePath(moved);
    }
    EXPECT_EQ(differences(drawn, expected), 0) << c.at.x << ", " << c.at.y;
  }
  // A glyph of ordinary size far off the surface draws nothing.
  Font small(kSans, XFORML{30, 0, 0, 30, 0, 0});
  Bitmap target(64, 64, BMF_1BPP);
  // One glyph far to each side; neither may leave any pixel.
  String far(small.get(), u"MM", {{-100000000, 5}, {100000000, 5}});
  Brush one(1);
  ASSERT_TRUE(EngTextOut(target.get(), far.get(), small.get(), nullptr, nullptr, nullptr, one.get(), nullptr, nullptr,
                         R2_COPYPEN));
  EXPECT_EQ(ink(target, 0), 0);
}

// Walks an outline's ends of segments, figure by figure.
struct Ends {
  // Each inner vector is one figure: its start point followed by the end of each segment.
  std::vector<std::vector<POINTFIX>> figures;
};

// FreeType's 26.6 coordinates become 28.4 FIX by dividing by 4, rounded, with y negated to point
// down: 640, ten pixels, becomes 160.
int ft_move(const FT_Vector *to, void *user) {
  static_cast<Ends *>(user)->figures.push_back({POINTFIX{static_cast<FIX>(std::lround(to->x / 4.0)),
                                                         static_cast<FIX>(std::lround(-to->y / 4.0))}});
  return 0;
}
int ft_line(const FT_Vector *to, void *user) {
  static_cast<Ends *>(user)->figures.back().push_back(
      POINTFIX{static_cast<FIX>(std::lround(to->x / 4.0)), static_cast<FIX>(std::lround(-to->y / 4.0))});
  return 0;
}
// Curves keep only their end point, which is all path_ends takes from a Bezier.
int ft_conic(const FT_Vector *, const FT_Vector *to, void *user) { return ft_line(to, user); }
int ft_cubic(const FT_Vector *, const FT_Vector *, const FT_Vector *to, void *user) { return ft_line(to, user); }

Ends path_ends(PATHOBJ *ppo) {
  Ends ends;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA data;
  bool more;
  do {
    more = PATHOBJ_bEnum(ppo, &data) != FALSE;
    ULONG i = 0;
    // A new subpath starts with its first point, which begins a new figure; the check requires the
    // previous figure to be non-empty.
    if ((data.flags & PD_BEGINSUBPATH) != 0) {
      EXPECT_EQ(ends.figures.empty() || !ends.figures.back().empty(), true);
      ends.figures.push_back({data.pptfx[0]});
      i = 1;
    }
    const ULONG step = (data.flags & PD_BEZIERS) != 0 ? 3 : 1;
    // Beziers give three points per curve, so the loop takes every third point, the end of each
    // curve: after a begin it reads points 3, 6, and so on.
    for (i += step - 1; i < data.count; i += step) ends.figures.back().push_back(data.pptfx[i]);
    if ((data.flags & PD_ENDSUBPATH) != 0) {
      // Every figure that ends must also be closed.
      EXPECT_NE(data.flags & PD_CLOSEFIGURE, 0u);
    }
  } while (more);
  return ends;
}

TEST(EngineFontTest, OutlinesKeepFreeTypesPoints) {
  // cos 45 degrees in 16.16 is about 0.7071 * 65536 = 46341, 0xB505; the matching em terms are 64
  // * 0.7071 = 45.254834.
  const FT_Matrix turned{0xB505, -0xB505, 0xB505, 0xB505};  // 45 degrees
  struct Case {
    XFORML em;
    FT_Matrix matrix;
  };
  const Case cases[] = {{XFORML{64, 0, 0, 64, 0, 0}, FT_Matrix{0x10000, 0, 0, 0x10000}},
                        {XFORML{45.254834f, -45.254834f, 45.254834f, 45.254834f, 0, 0}, turned}};
  for (const Case &c : cases) {
    Font font(kSans, c.em);
    ASSERT_NE(font.get(), nullptr);
    Reference ref(kSans, 64, c.matrix);
    for (char16_t ch : std::u16string(u"aO1g&")) {
      SCOPED_TRACE(static_cast<char>(ch));
      HGLYPH hg = PlatEngGlyphOfChar(font.get(), ch);
      // The engine's glyph handle is FreeType's glyph index for the character.
      EXPECT_EQ(hg, FT_Get_Char_Index(ref.face(), ch));
      PVOID glyph = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &glyph), 1u);
      ASSERT_EQ(FT_Load_Char(ref.face(), ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
      Ends expected;
      FT_Outline_Funcs funcs{ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
      ASSERT_EQ(FT_Outline_Decompose(&ref.face()->glyph->outline, &funcs, &expected), 0);
      const Ends got = path_ends(static_cast<GLYPHDATA *>(glyph)->gdf.ppo);
      ASSERT_EQ(got.figures.size(), expected.figures.size());
      for (size_t f = 0; f < got.figures.size(); ++f) {
        ASSERT_EQ(got.figures[f].size(), expected.figures[f].size());
        for (size_t i = 0; i < got.figures[f].size(); ++i) {
          // A difference of 1 in 28.4 is one sixteenth of a pixel, the room left for rounding.
          EXPECT_NEAR(got.figures[f][i].x, expected.figures[f][i].x, 1) << f << ":" << i;
          EXPECT_NEAR(got.figures[f][i].y, expected.figures[f][i].y, 1) << f << ":" << i;
        }
      }
      // The same glyph twice is the one made the first time.
      PVOID again = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &again), 1u);
      // Asking again gives the same pointer, so glyph data is kept per font after it is first
      // made.
      EXPECT_EQ(again, glyph);
    }
  }
}

TEST(EngineFontTest, FontsOfOneFaceAtManySizesEachKeepTheirOwn) {
  // One face at several sizes and turns, from its file and from bytes the
  // caller overwrites once the fonts are made, their glyphs asked for in
  // turn: each glyph is its own font's, as a font alone makes it.
  std::vector<BYTE> bytes = read_file(kSans);
  // The bytes are read to build fonts from memory alongside fonts read from the file.
  ASSERT_FALSE(bytes.empty());
  // The first em appears again last, so two fonts of equal size and turn also exist separately.
  const XFORML ems[] = {{20, 0, 0, 20, 0, 0}, {64, 0, 0, 64, 0, 0}, {0, 33, -33, 0, 0, 0}, {20, 0, 0, 20, 0, 0}};
  std::vector<FONTOBJ *> fonts;
  for (const XFORML &em : ems) {
    fonts.push_back(PlatEngCreateFont(kSans.c_str(), nullptr, 0, 0, &em, 0));
    // Each em makes a font from the file and a bold font from the bytes, so fonts[i] uses ems[i /
    // 2] and odd i is bold.
    fonts.push_back(PlatEngCreateFont(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), 0, &em, FO_SIM_BOLD));
  }
  // Zeroing the bytes after creation requires the fonts to keep working without them.
  std::fill(bytes.begin(), bytes.end(), BYTE{0});
  for (FONTOBJ *pfo : fonts) ASSERT_NE(pfo, nullptr);
  // A glyph's advance and bits' size as a font of its own makes them.
  const auto alone = [](const XFORML &em, FLONG sim, HGLYPH hg) {
    // A fresh font from the file, made and deleted for each comparison.
    FONTOBJ *pfo = PlatEngCreateFont(kSans.c_str(), nullptr, 0, 0, &em, sim);
    PVOID glyph = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &glyph), 1u);
    const auto *data = static_cast<GLYPHDATA *>(glyph);
    const std::array<LONG, 4> made{data->ptfxD.x, data->ptfxD.y, data->gdf.pgb->sizlBitmap.cx,
                                   data->gdf.pgb->sizlBitmap.cy};
    PlatEngDeleteFont(pfo);
    return made;
  };
  for (char16_t ch : std::u16string(u"Og")) {
    for (size_t i = 0; i < fonts.size(); ++i) {
      SCOPED_TRACE(std::to_string(i) + " " + static_cast<char>(ch));
      HGLYPH hg = PlatEngGlyphOfChar(fonts[i], ch);
      PVOID glyph = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(fonts[i], FO_GLYPHBITS, 1, &hg, &glyph), 1u);
      const auto *data = static_cast<GLYPHDATA *>(glyph);
      const std::array<LONG, 4> got{data->ptfxD.x, data->ptfxD.y, data->gdf.pgb->sizlBitmap.cx,
                                    data->gdf.pgb->sizlBitmap.cy};
      // Advance and bits' size must equal those of a font of the same em and simulation made on
      // its own.
      EXPECT_EQ(got, alone(ems[i / 2], i % 2 == 0 ? 0 : FO_SIM_BOLD, hg));
    }
  }
  // Fonts that are gone leave the face to those still using it.
  for (size_t i = 0; i + 1 < fonts.size(); ++i) PlatEngDeleteFont(fonts[i]);
  // Every font but the last is deleted; the last must still draw from the shared face.
  Bitmap target(100, 50, BMF_1BPP);
  String hello(fonts.back(), u"Hi", {{5, 35}, {30, 35}});
  Brush one(1);
  EXPECT_TRUE(EngTextOut(target.get(), hello.get(), fonts.back(), nullptr, nullptr, nullptr, one.get(), nullptr,
                         nullptr, R2_COPYPEN));
  EXPECT_GT(ink(target, 0), 50);
  PlatEngDeleteFont(fonts.back());
}

TEST(EngineFontTest, GlyphBitsAreFreeTypesWithOriginAndSize) {
  Font font(kSans, XFORML{41, 0, 0, 41, 0, 0});
  Reference ref(kSans, 41, FT_Matrix{0x10000, 0, 0, 0x10000});
  for (char16_t ch : std::u16string(u"gQ| ")) {
    SCOPED_TRACE(static_cast<char>(ch));
    HGLYPH hg = PlatEngGlyphOfChar(font.get(), ch);
    PVOID glyph = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &glyph), 1u);
    const GLYPHBITS *bits = static_cast<GLYPHDATA *>(glyph)->gdf.pgb;
    ASSERT_EQ(FT_Load_Char(ref.face(), ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
    // The advance is FreeType's 26.6 value divided by 4, in 28.4.
    EXPECT_EQ(static_cast<GLYPHDATA *>(glyph)->ptfxD.x, ref.face()->glyph->advance.x / 4);
    ASSERT_EQ(FT_Render_Glyph(ref.face()->glyph, FT_RENDER_MODE_MONO), 0);
    const FT_Bitmap &b = ref.face()->glyph->bitmap;
    // FreeType gives a space no bitmap; the engine gives it one blank pixel.
    if (b.width == 0) {
      // A space: one blank pixel.
      EXPECT_EQ(bits->sizlBitmap.cx, 1);
      EXPECT_EQ(bits->sizlBitmap.cy, 1);
      EXPECT_EQ(bits->aj[0], 0);
      continue;
    }
    EXPECT_EQ(bits->ptlOrigin.x, ref.face()->glyph->bitmap_left);
    // The origin's y is the negated bitmap_top, so rows run downward from above the baseline.
    EXPECT_EQ(bits->ptlOrigin.y, -ref.face()->glyph->bitmap_top);
    ASSERT_EQ(bits->sizlBitmap.cx, static_cast<LONG>(b.width));
    ASSERT_EQ(bits->sizlBitmap.cy, static_cast<LONG>(b.rows));
    // Engine rows are packed to whole bytes, (width + 7) / 8, while FreeType's pitch can be wider,
    // so only that many bytes per row are compared.
    const size_t row = (b.width + 7) / 8;
    for (unsigned r = 0; r < b.rows; ++r)
      EXPECT_EQ(std::vector<BYTE>(bits->aj + r * row, bits->aj + (r + 1) * row),
                std::vector<BYTE>(b.buffer + r * b.pitch, b.buffer + r * b.pitch + row))
          << "row " << r;
  }
}

TEST(EngineFontTest, SimulationsEmboldenAndSlant) {
  const XFORML em{40, 0, 0, 40, 0, 0};
  Font plain(kSans, em), bold(kSans, em, FO_SIM_BOLD), italic(kSans, em, FO_SIM_ITALIC);
  // Bold sets more pixels; italic moves the top of an upright stroke right.
  auto bits_of = [](FONTOBJ *pfo) {
    HGLYPH hg = PlatEngGlyphOfChar(pfo, u'l');
    PVOID glyph = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &glyph), 1u);
    return static_cast<GLYPHDATA *>(glyph)->gdf.pgb;
  };
  auto first_set = [](const GLYPHBITS *b, LONG r) {
    const LONG row = (b->sizlBitmap.cx + 7) / 8;
    for (LONG x = 0; x < b->sizlBitmap.cx; ++x)
      if ((b->aj[r * row + x / 8] >> (7 - x % 8)) & 1) return b->ptlOrigin.x + x;
    // A blank row returns -1000, which cannot match a real pixel position.
    return LONG{-1000};
  };
  auto count = [](const GLYPHBITS *b) {
    int n = 0;
    const LONG row = (b->sizlBitmap.cx + 7) / 8;
    // Counts set bits across all the rows of the glyph.
    for (LONG i = 0; i < row * b->sizlBitmap.cy; ++i) n += __builtin_popcount(b->aj[i]);
    return n;
  };
  const GLYPHBITS *p = bits_of(plain.get()), *b = bits_of(bold.get()), *i = bits_of(italic.get());
  // Bold must set more than a quarter more pixels than plain.
  EXPECT_GT(count(b), count(p) * 5 / 4);
  // A plain l is upright, so its top and bottom rows start at the same x; italic must shift the
  // top at least 4 pixels to the right.
  EXPECT_EQ(first_set(p, 0), first_set(p, p->sizlBitmap.cy - 1));
  EXPECT_GE(first_set(i, 0) - first_set(i, i->sizlBitmap.cy - 1), 4);
}

TEST(EngineStringTest, EnumeratesInBatchesWithCodesBitsAndFlags) {
  Font font(kSans, XFORML{20, 0, 0, 20, 0, 0});
  std::u16string text;
  std::vector<POINTL> at;
  for (int k = 0; k < 70; ++k) {
    text.push_back(static_cast<char16_t>(u'A' + k % 26));
    at.push_back(POINTL{5 + 11 * k, 40});
  }
  // Positions 11 apart agree with the default placement and its increment of 11.
  String string(font.get(), text, at, SO_FLAG_DEFAULT_PLACEMENT, 11);
  ASSERT_NE(string.get(), nullptr);
  EXPECT_EQ(string->cGlyphs, 70u);
  // Upright text gains SO_HORIZONTAL along with the flag given.
  EXPECT_EQ(string->flAccel, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL);
  EXPECT_EQ(string->ulCharInc, 11u);
  // The codes are kept with a 0 after them, so they read as a string.
  EXPECT_EQ(std::u16string(string->pwszOrg), text) << "codes kept, ending in 0";
  // The background runs from the first origin to past the last advance,
  // from the ascender to the descender.
  const IFIMETRICS *ifi = FONTOBJ_pifi(font.get());
  EXPECT_EQ(string->rclBkGround.left, 5);
  // The top is the baseline 40 minus the ascender scaled to 20 pixels and rounded up.
  EXPECT_EQ(string->rclBkGround.top, 40 - static_cast<LONG>(std::ceil(20.0 * ifi->fwdWinAscender / ifi->fwdUnitsPerEm)));
  EXPECT_GT(string->rclBkGround.right, 5 + 11 * 69);

  // Enumerating twice checks that STROBJ_vEnumStart restarts from the first glyph.
  for (int round = 0; round < 2; ++round) {
    STROBJ_vEnumStart(string.get());
    std::vector<ULONG> batches;
    ULONG total = 0, count = 0;
    GLYPHPOS *batch = nullptr;
    bool more;
    do {
      // The last batch returns FALSE, but its count still holds glyphs.
      more = STROBJ_bEnum(string.get(), &count, &batch) != FALSE;
      batches.push_back(count);
      for (ULONG i = 0; i < count; ++i, ++total) {
        EXPECT_EQ(batch[i].ptl.x, at[total].x);
        EXPECT_EQ(batch[i].hg, PlatEngGlyphOfChar(font.get(), text[total]));
        ASSERT_NE(batch[i].pgdf, nullptr);
        PVOID glyph = nullptr;
        HGLYPH hg = batch[i].hg;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &glyph), 1u);
        EXPECT_EQ(batch[i].pgdf->pgb, static_cast<GLYPHDATA *>(glyph)->gdf.pgb);
      }
    } while (more);
    // 70 glyphs come in batches of 32, 32 and 6.
    EXPECT_EQ(batches, (std::vector<ULONG>{32, 32, 6}));
  }

  // Glyph indices pass as they are; an empty string is one empty batch.
  const std::u16string indices = {36, 72, 0xFFF0};
  // With SO_GLYPHINDEX_TEXTOUT the codes are glyph indices, not characters.
  String by_index(font.get(), indices, {{0, 0}, {10, 0}, {20, 0}}, SO_GLYPHINDEX_TEXTOUT);
  ASSERT_NE(by_index.get(), nullptr);
  EXPECT_EQ(by_index->pgp[1].hg, 72u);
  EXPECT_EQ(by_index->pgp[2].hg, 0u) << "an index the face lacks is its missing glyph";
  String empty(font.get(), u"", {});
  ASSERT_NE(empty.get(), nullptr);
  ULONG count = 99;
  GLYPHPOS *batch = nullptr;
  STROBJ_vEnumStart(empty.get());
  // An empty string enumerates as one empty batch: FALSE with a count of 0.
  EXPECT_FALSE(STROBJ_bEnum(empty.get(), &count, &batch));
  EXPECT_EQ(count, 0u);

  // Rotated text is not horizontal.
  Font turned(kSans, XFORML{0, -20, 20, 0, 0, 0});
  String up(turned.get(), u"ab", {{0, 50}, {0, 40}});
  // Text under a quarter turn is not marked horizontal.
  EXPECT_EQ(up->flAccel & SO_HORIZONTAL, 0u);
}

TEST(EngineStringTest, RefusesWhatItCannotHold) {
  Font font(kSans, XFORML{20, 0, 0, 20, 0, 0});
  const POINTL two[] = {{0, 0}, {12, 0}};
  struct Case {
    const char *name;
    FONTOBJ *pfo;
    const WCHAR *codes;
    const POINTL *at;
    FLONG accel;
    ULONG inc;
  };
  // A 28.4 FIX holds about 2^27 whole pixels each way, and 0x8000000 is 2^27, just past that
  // range.
  const POINTL far[] = {{0x8000000, 0}, {0, 0}};
  // A zeroed FONTOBJ the engine did not create must be told apart from its own fonts.
  FONTOBJ not_a_font{};
  const Case cases[] = {
      {"no font", nullptr, u"ab", two, 0, 0},
      {"a font the engine did not make", &not_a_font, u"ab", two, 0, 0},
      {"no codes", font.get(), nullptr, two, 0, 0},
      {"no positions", font.get(), u"ab", nullptr, 0, 0},
      {"positions against the increment", font.get(), u"ab", two, SO_FLAG_DEFAULT_PLACEMENT, 11},
      {"a position out of fixed point", font.get(), u"ab", far, 0, 0},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(PlatEngCreateString(c.pfo, 2, c.codes, c.at, c.accel, c.inc, nullptr), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  ULONG count = 5;
  GLYPHPOS *batch = nullptr;
  // A null string gives FALSE and sets the count to 0.
  EXPECT_FALSE(STROBJ_bEnum(nullptr, &count, &batch));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(FONTOBJ_pifi(&not_a_font), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(nullptr), nullptr);
  HGLYPH hg = 1;
  PVOID glyph = nullptr;
  // Only one glyph at a time is accepted, only known modes are accepted, and a handle past the
  // face's glyphs gives none.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 2, &hg, &glyph), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), 7, 1, &hg, &glyph), 0u);
  hg = 0x7FFFFFFF;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &glyph), 0u);
}

TEST(EngineFontTest, DamagedFontsAndBadRequestsFailWith87) {
  const std::vector<BYTE> sans = read_file(kSans);
  ASSERT_GT(sans.size(), 10000u);
  // 600 bytes keep the header but cut off the tables.
  std::vector<BYTE> truncated(sans.begin(), sans.begin() + 600);
  std::vector<BYTE> garbage(4096);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<BYTE>(i * 131 + 7);
  // Every table of the directory placed past the end of the file.
  std::vector<BYTE> bad_tables = sans;
  // The sfnt header holds the table count big-endian at byte 4; each table record is 16 bytes
  // starting at byte 12.
  const size_t tables = static_cast<size_t>(sans[4] << 8 | sans[5]);
  // Bytes 8 to 11 of a record are the table's offset; all 0xFF puts it past the end of the file.
  for (size_t i = 12; i < 12 + 16 * tables; i += 16)
    for (int b = 8; b < 12; ++b) bad_tables[i + b] = 0xFF;
  const XFORML good{30, 0, 0, 30, 0, 0}, nan{NAN, 0, 0, 30, 0, 0}, huge{1e7f, 0, 0, 30, 0, 0};
  struct Case {
    const char *name;
    const char *file;
    const std::vector<BYTE> *bytes;
    ULONG face;
    const XFORML *em;
    FLONG sim;
  };
  const std::vector<BYTE> none;
  const Case cases[] = {
      {"no bytes", nullptr, &none, 0, &good, 0},
      {"cut short", nullptr, &truncated, 0, &good, 0},
      {"garbage", nullptr, &garbage, 0, &good, 0},
      {"tables past the end", nullptr, &bad_tables, 0, &good, 0},
      {"a face the file lacks", nullptr, &sans, 3, &good, 0},
      {"a file that is not there", "/nonexistent/font.ttf", nullptr, 0, &good, 0},
      {"a file that is no font", "/etc/hostname", nullptr, 0, &good, 0},
      {"no transform", kSans.c_str(), nullptr, 0, nullptr, 0},
      {"a transform not finite", kSans.c_str(), nullptr, 0, &nan, 0},
      {"a transform too big", kSans.c_str(), nullptr, 0, &huge, 0},
      {"an unknown simulation", kSans.c_str(), nullptr, 0, &good, 0x1},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    // Empty bytes pass null data with a size of 0.
    const BYTE *data = c.bytes != nullptr && !c.bytes->empty() ? c.bytes->data() : nullptr;
    const ULONG size = c.bytes != nullptr ? static_cast<ULONG>(c.bytes->size()) : 0;
    FONTOBJ *pfo = PlatEngCreateFont(c.file, data, size, c.face, c.em, c.sim);
    EXPECT_EQ(pfo, nullptr) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
    // Called even when pfo is null, which the delete accepts.
    PlatEngDeleteFont(pfo);
  }
  // Glyph data overwritten: the font opens, but its glyphs fail with 87
  // and draw nothing.
  std::vector<BYTE> bad_glyphs = sans;
  for (size_t i = 12; i < 12 + 16 * tables; i += 16) {
    // Finds the record tagged glyf and overwrites the glyph data it points to, leaving every other
    // table whole.
    if (std::string(bad_glyphs.begin() + i, bad_glyphs.begin() + i + 4) != "glyf") continue;
    // Bytes 8 to 11 of the record are the table's offset and 12 to 15 its length, both big-endian.
    const size_t at = static_cast<size_t>(sans[i + 8] << 24 | sans[i + 9] << 16 | sans[i + 10] << 8 | sans[i + 11]);
    const size_t length = static_cast<size_t>(sans[i + 12] << 24 | sans[i + 13] << 16 | sans[i + 14] << 8 | sans[i + 15]);
    for (size_t b = at; b < at + length && b < bad_glyphs.size(); ++b) bad_glyphs[b] = static_cast<BYTE>(0xFF - b % 3);
  }
  // Only the glyph data is damaged, so the font opens; its glyphs are refused below.
  FONTOBJ *damaged = PlatEngCreateFont(nullptr, bad_glyphs.data(), static_cast<ULONG>(bad_glyphs.size()), 0, &good, 0);
  ASSERT_NE(damaged, nullptr);
  {
    HGLYPH hg = PlatEngGlyphOfChar(damaged, u'H');
    PVOID glyph = nullptr;
    SetLastError(0);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(damaged, FO_GLYPHBITS, 1, &hg, &glyph), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const POINTL at[] = {{5, 35}, {30, 35}};
    SetLastError(0);
    // A string needs its glyphs, so the damaged font cannot make one.
    EXPECT_EQ(PlatEngCreateString(damaged, 2, u"Hi", at, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  PlatEngDeleteFont(damaged);

  // The same bytes, whole, make a font that draws.
  FONTOBJ *pfo = PlatEngCreateFont(nullptr, sans.data(), static_cast<ULONG>(sans.size()), 0, &good, 0);
  // Built from memory, the same undamaged bytes draw the string.
  ASSERT_NE(pfo, nullptr);
  Bitmap target(100, 50, BMF_1BPP);
  String hello(pfo, u"Hi", {{5, 35}, {30, 35}});
  Brush one(1);
  EXPECT_TRUE(EngTextOut(target.get(), hello.get(), pfo, nullptr, nullptr, nullptr, one.get(), nullptr, nullptr,
                         R2_COPYPEN));
  EXPECT_GT(ink(target, 0), 50);
  PlatEngDeleteFont(pfo);
}

TEST(EngineTextOutTest, RefusesMissingBrushesAndMixes) {
  // Two fonts from the same file and em are still different objects, and a string belongs to the
  // one it was made with.
  Font font(kSans, XFORML{20, 0, 0, 20, 0, 0}), other(kSans, XFORML{20, 0, 0, 20, 0, 0});
  String string(font.get(), u"ab", {{0, 20}, {10, 20}});
  Bitmap target(40, 40, BMF_1BPP);
  Brush one(1);
  RECTL opaque{0, 0, 10, 10};
  struct Case {
    const char *name;
    SURFOBJ *pso;
    FONTOBJ *pfo;
    BRUSHOBJ *fore, *back;
    RECTL *opaque;
    MIX mix;
  };
  const Case cases[] = {
      {"no surface", nullptr, font.get(), one.get(), nullptr, nullptr, R2_COPYPEN},
      {"another font than the string's", target.get(), other.get(), one.get(), nullptr, nullptr, R2_COPYPEN},
      {"no foreground brush", target.get(), font.get(), nullptr, nullptr, nullptr, R2_COPYPEN},
      {"an opaque rectangle without its brush", target.get(), font.get(), one.get(), nullptr, &opaque, R2_COPYPEN},
      {"a mix of 0", target.get(), font.get(), one.get(), nullptr, nullptr, 0},
      {"a mix past R2_WHITE", target.get(), font.get(), one.get(), nullptr, nullptr, 17},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_FALSE(EngTextOut(c.pso, string.get(), c.pfo, nullptr, nullptr, c.opaque, c.fore, c.back, nullptr, c.mix))
        << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  // The mix combines glyph pixels with the target: XOR twice leaves nothing.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(EngTextOut(target.get(), string.get(), font.get(), nullptr, nullptr, nullptr, one.get(), nullptr,
                           nullptr, R2_XORPEN));
  // R2_XORPEN applied twice inverts the same pixels back, leaving no ink.
  EXPECT_EQ(ink(target, 0), 0);
}

}  // namespace
}  // namespace melv::test
