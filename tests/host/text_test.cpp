// PlatHostTextOut: strings kept for the bands of a raster page and drawn
// there as on a whole page, what a driver's DrvTextOut receives, and fonts
// and arguments refused before the driver sees them.
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine_fixtures.hpp"
#include "host_fixture.hpp"
#include "plat/errors.h"

namespace melv::test {

namespace {
namespace text_test {

const char *const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Packs copy-pen as both the foreground mix (low byte) and the background mix (second byte).
constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8;
constexpr PLATHOSTBRUSH kInk{PLATHOST_BRUSH_SOLID, 0x000000, 0, 0};
// Grey background brush, needed whenever a string carries an opaque rectangle.
constexpr PLATHOSTBRUSH kPaper{PLATHOST_BRUSH_SOLID, 0xC0C0C0, 0, 0};

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<BYTE> read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Describes a font by path only: no bytes, face 0, and a uniform scale of `size` on the
// transform's diagonal; `sim` carries the simulated bold or italic flags.
PLATHOSTFONT font_file(const char *file, float size, FLONG sim = 0) {
  return PLATHOSTFONT{file, nullptr, 0, 0, XFORML{size, 0, 0, size, 0, 0}, sim};
}

// A 160 x 100 page; `band_height` only matters when `raster` is set, and `text_hook` decides
// whether the fake driver takes strings through DrvTextOut or leaves them to the engine.
FakeSetup page_setup(bool raster, ULONG format, LONG band_height, bool text_hook) {
  FakeSetup s;
  s.raster = raster;
  s.format = format;
  s.page_width = 160;
  s.page_height = 100;
  s.band_height = band_height;
  s.text_hook = text_hook;
  return s;
}

// Evenly spaced positions along a row.
std::vector<POINTL> row(size_t count, LONG x, LONG y, LONG step) {
  // Position k is x + k * step: row(5, 10, 80, 12) gives x 10, 22, 34, 46, 58, all at y 80.
  std::vector<POINTL> at;
  for (size_t k = 0; k < count; ++k) at.push_back(POINTL{x + static_cast<LONG>(k) * step, y});
  return at;
}

class HostTextTest : public HostTest {
 protected:
  // A page of text: a string across bands with an opaque rectangle, a
  // clip and an underline, a turned string of glyph indices, and a bold
  // italic one; the page as the fake received it.
  std::vector<BYTE> print_page(const FakeSetup &setup) {
    // On a failed open this returns an empty page, so the caller's size comparison fails instead
    // of reading a missing host.
    Host host(open(setup));
    EXPECT_NE(host.get(), nullptr);
    if (host.get() == nullptr) return {};
    EXPECT_TRUE(PlatHostStartDoc(host.get(), nullptr));
    EXPECT_TRUE(PlatHostStartPage(host.get()));
    const PLATHOSTFONT big = font_file(kSans, 34);
    const std::u16string word = u"Kestro";
    const std::vector<POINTL> at = {{4, 40}, {26, 40}, {47, 40}, {65, 40}, {83, 40}, {95, 40}};
    const RECTL opaque{2, 8, 120, 48}, underline{4, 44, 110, 46};
    // One extra rectangle, the underline, is drawn along with the glyphs; the opaque rectangle is
    // filled with the paper brush.
    PLATHOSTTEXT text{static_cast<ULONG>(word.size()), word.data(), at.data(), 0, 0, &opaque, 1, &underline};
    // The two rectangles leave a gap at x 70 to 80, so the glyphs at x 65 and 83 are each cut by
    // the clip.
    Clip clip({RECTL{0, 0, 70, 100}, RECTL{80, 12, 160, 90}});
    EXPECT_TRUE(PlatHostTextOut(host.get(), &big, &text, clip.get(), &kInk, &kPaper, kCopy));

    PLATHOSTFONT turned = font_file(kSans, 20);
    // A quarter turn of the 20-unit font; the positions step upward in y, so this string runs up
    // the right edge of the page.
    turned.xform = XFORML{0, -20, 20, 0, 0, 0};
    // These codes are read as glyph indices because of the SO_GLYPHINDEX_TEXTOUT flag below, not
    // as characters.
    const std::u16string glyphs = {40, 41, 42, 43};  // glyph indices
    const std::vector<POINTL> up = {{140, 95}, {140, 80}, {140, 66}, {140, 52}};
    PLATHOSTTEXT indices{4, glyphs.data(), up.data(), SO_GLYPHINDEX_TEXTOUT, 0, nullptr, 0, nullptr};
    EXPECT_TRUE(PlatHostTextOut(host.get(), &turned, &indices, nullptr, &kInk, nullptr, kCopy));

    const PLATHOSTFONT styled = font_file(kSans, 18, FO_SIM_BOLD | FO_SIM_ITALIC);
    const std::u16string line = u"bands";
    const std::vector<POINTL> low = row(line.size(), 10, 80, 12);
    // With default placement the increment of 12 must agree with the positions' step of 12; the
    // refused `bad_increment` case shows a mismatch.
    PLATHOSTTEXT fixed{5, line.data(), low.data(), SO_FLAG_DEFAULT_PLACEMENT, 12, nullptr, 0, nullptr};
    EXPECT_TRUE(PlatHostTextOut(host.get(), &styled, &fixed, nullptr, &kInk, nullptr, kCopy));
    EXPECT_TRUE(PlatHostEndPage(host.get()));
    EXPECT_TRUE(PlatHostEndDoc(host.get()));
    // The fake's log holds the last page it received, so each call's result must be taken before
    // the next print.
    return log().page;
  }
};

// Counts zero bits, which are dark on white paper: a byte 0xF0 adds 4, and a black 24-bit pixel
// adds 24.
int dark_bits(const std::vector<BYTE> &page) {
  int n = 0;
  for (BYTE b : page) n += 8 - __builtin_popcount(b);
  return n;
}

// Every band gets the page's strings moved onto it, through the driver's
// DrvTextOut or the engine's EngTextOut, and the bands together are the
// page a device surface gets from the same calls at once.
TEST_F(HostTextTest, BandsDrawTheTextOfTheWholePage) {
  struct Case {
    const char *name;
    ULONG format;
    LONG band_height;
    bool text_hook;
  };
  const Case cases[] = {
      {"one bit, the driver's text", BMF_1BPP, 16, true},
      {"one bit, the engine's text", BMF_1BPP, 16, false},
      {"24 bits, tall bands", BMF_24BPP, 64, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The reference page is drawn on a device surface with the driver's text hook, whatever the
    // case's hook.
    const std::vector<BYTE> whole = print_page(page_setup(false, c.format, 0, true));
    const size_t drivers_texts = log().texts.size();
    EXPECT_EQ(drivers_texts, 3u) << "a device surface gets each string once";
    // The banded print replaces the log, so the counts below describe this print alone.
    const std::vector<BYTE> banded = print_page(page_setup(true, c.format, c.band_height, c.text_hook));
    ASSERT_EQ(banded.size(), whole.size());
    EXPECT_TRUE(banded == whole);
    EXPECT_GT(dark_bits(whole), c.format == BMF_1BPP ? 1000 : 20000) << "text was drawn";
    // Ceiling division: 100 rows in bands of 16 give 7 bands, in bands of 64 give 2.
    const LONG bands = (100 + c.band_height - 1) / c.band_height;
    // Without the hook the engine draws the strings itself and the driver's log stays empty.
    if (!c.text_hook) {
      EXPECT_TRUE(log().texts.empty());
      continue;
    }
    // Each band got the first string with its positions moved onto it.
    ASSERT_EQ(log().texts.size(), static_cast<size_t>(3 * bands));
    for (LONG b = 0; b < bands; ++b) {
      const FakeText &first = log().texts[static_cast<size_t>(3 * b)];
      ASSERT_EQ(first.positions.size(), 6u);
      // Band b starts at row b * band_height, so y 40 in band 1 of 16 rows becomes 24.
      EXPECT_EQ(first.positions[0].y, 40 - b * c.band_height);
      EXPECT_EQ(first.codes, u"Kestro");
    }
  }
}

TEST_F(HostTextTest, DriverGetsTheFontTheStringAndItsRectangles) {
  Host host(open(page_setup(false, BMF_1BPP, 0, true)));
  ASSERT_NE(host.get(), nullptr);
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  const std::vector<BYTE> bytes = read_file(kSans);
  const PLATHOSTFONT from_file = font_file(kSans, 12);
  PLATHOSTFONT from_bytes{nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), 0, XFORML{12, 0, 0, 12, 0, 0}, 0};
  const PLATHOSTFONT larger = font_file(kSans, 13);

  std::u16string long_text;
  // 40 codes cycling through a to z, enough to arrive in more than one batch.
  for (int k = 0; k < 40; ++k) long_text.push_back(static_cast<char16_t>(u'a' + k % 26));
  const std::vector<POINTL> at = row(long_text.size(), 0, 30, 7);
  // {5, 5, 5, 9} has zero width and is expected to be dropped while the rectangle after it is
  // kept.
  const RECTL opaque{0, 10, 100, 40}, extras[] = {{0, 32, 100, 33}, {5, 5, 5, 9}, {0, 20, 100, 21}};
  PLATHOSTTEXT text{40, long_text.data(), at.data(), 0, 0, &opaque, 3, extras};
  Clip clip({RECTL{0, 0, 100, 50}});
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_file, &text, clip.get(), &kInk, &kPaper, kCopy));
  // This refused call logs nothing, which is why eight strings are counted below, not nine.
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_file, &text, nullptr, &kInk, nullptr, kCopy) == FALSE)
      << "an opaque rectangle needs its brush";
  PLATHOSTTEXT plain{3, u"abc", at.data(), 0, 0, nullptr, 0, nullptr};
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_file, &plain, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_bytes, &plain, nullptr, &kInk, nullptr, kCopy));
  // eM11 already is 12; the call repeats an identical description, and the expectations on texts 2
  // and 3 require one font object for both.
  from_bytes.xform.eM11 = 12;  // the same bytes again, described anew
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_bytes, &plain, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostTextOut(host.get(), &larger, &plain, nullptr, &kInk, nullptr, kCopy));
  // Equal bytes elsewhere are the same font; bytes that differ anywhere
  // are another.
  const std::vector<BYTE> copy = bytes;
  std::vector<BYTE> changed = bytes;
  // Flips the lowest bit of a single byte in the middle of the file: same length, different
  // content.
  changed[changed.size() / 2 + 3] ^= 1;
  PLATHOSTFONT from_copy = from_bytes, from_changed = from_bytes;
  from_copy.pbData = copy.data();
  from_changed.pbData = changed.data();
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_copy, &plain, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostTextOut(host.get(), &from_changed, &plain, nullptr, &kInk, nullptr, kCopy));
  const std::u16string indices = {68, 69};
  PLATHOSTTEXT by_index{2, indices.data(), at.data(), SO_GLYPHINDEX_TEXTOUT, 0, nullptr, 0, nullptr};
  ASSERT_TRUE(PlatHostTextOut(host.get(), &larger, &by_index, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostEndPage(host.get()));

  std::vector<FakeText> texts = log().texts;
  // In order: long text, plain from the file, from bytes twice, larger, from the copy, from the
  // changed bytes, and by index.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_NE(texts[6].font_id, texts[2].font_id) << "changed bytes";
  // Removing entries 6 and then 5 leaves the by-index string at position 5.
  texts.erase(texts.begin() + 6);
  EXPECT_EQ(texts[5].font_id, texts[2].font_id) << "the same bytes at another address";
  texts.erase(texts.begin() + 5);
  ASSERT_EQ(texts.size(), 6u);
  const FakeText &first = texts[0];
  EXPECT_EQ(first.codes, long_text);
  EXPECT_EQ(first.batches, 2u) << "40 glyphs come in two batches";
  ASSERT_EQ(first.positions.size(), 40u);
  EXPECT_EQ(first.positions[39].x, 39 * 7);
  // 2048 is the value this test expects from the font's own header, not from the requested size.
  EXPECT_EQ(first.units_per_em, 2048);
  EXPECT_EQ(first.accel & SO_HORIZONTAL, SO_HORIZONTAL);
  // A clip of one rectangle is expected to reach the driver as DC_RECT.
  EXPECT_EQ(first.clip_complexity, DC_RECT);
  EXPECT_TRUE(first.opaque);
  EXPECT_EQ(first.extras, 2u) << "an empty extra rectangle is dropped, not the end of the list";
  EXPECT_EQ(texts[1].font_id, first.font_id) << "one font, one font object";
  EXPECT_EQ(texts[3].font_id, texts[2].font_id);
  EXPECT_NE(texts[2].font_id, first.font_id) << "bytes and a file are two fonts";
  EXPECT_NE(texts[4].font_id, first.font_id) << "another size is another font object";
  EXPECT_EQ(texts[5].accel & SO_GLYPHINDEX_TEXTOUT, SO_GLYPHINDEX_TEXTOUT);
  EXPECT_EQ(texts[5].glyphs, (std::vector<HGLYPH>{68, 69}));
}

TEST_F(HostTextTest, DamagedFontsAndBadArgumentsFailWith87BeforeTheDriver) {
  // A 100-row page in bands of 25 rows gives four bands.
  Host host(open(page_setup(true, BMF_1BPP, 25, true)));
  ASSERT_NE(host.get(), nullptr);
  const std::vector<BYTE> sans = read_file(kSans);
  // The first 700 bytes of a real font: a header that claims more than is there.
  std::vector<BYTE> damaged(sans.begin(), sans.begin() + 700);
  std::vector<BYTE> garbage(3000, 0x5A);
  const PLATHOSTFONT good = font_file(kSans, 20);
  const PLATHOSTFONT cut{nullptr, damaged.data(), static_cast<ULONG>(damaged.size()), 0, good.xform, 0};
  const PLATHOSTFONT junk{nullptr, garbage.data(), static_cast<ULONG>(garbage.size()), 0, good.xform, 0};
  PLATHOSTFONT no_face = good;
  no_face.iFace = 7;
  const PLATHOSTFONT missing = font_file("/nonexistent/none.ttf", 20);
  const PLATHOSTFONT empty{nullptr, nullptr, 0, 0, good.xform, 0};
  PLATHOSTFONT not_finite = good;
  not_finite.xform.eM22 = INFINITY;
  // The second position's x of 0x4000000 lies far beyond the 160-pixel page.
  const POINTL at[] = {{10, 30}, {30, 30}}, far[] = {{10, 30}, {0x4000000, 30}};
  const PLATHOSTTEXT text{2, u"ab", at, 0, 0, nullptr, 0, nullptr};
  const PLATHOSTTEXT far_text{2, u"ab", far, 0, 0, nullptr, 0, nullptr};
  const PLATHOSTTEXT no_codes{2, nullptr, at, 0, 0, nullptr, 0, nullptr};
  // Positions 20 apart against a declared increment of 7.
  const PLATHOSTTEXT bad_increment{2, u"ab", at, SO_FLAG_DEFAULT_PLACEMENT, 7, nullptr, 0, nullptr};

  // Outside a page every call is refused.
  EXPECT_FALSE(PlatHostTextOut(host.get(), &good, &text, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostStartDoc(host.get(), nullptr));
  ASSERT_TRUE(PlatHostStartPage(host.get()));
  struct Case {
    const char *name;
    const PLATHOSTFONT *font;
    const PLATHOSTTEXT *text;
    const PLATHOSTBRUSH *fore;
    MIX mix;
  };
  const Case cases[] = {
      {"a font cut short", &cut, &text, &kInk, kCopy},
      {"a font cut short, again", &cut, &text, &kInk, kCopy},
      {"bytes that are no font", &junk, &text, &kInk, kCopy},
      {"a face the file lacks", &no_face, &text, &kInk, kCopy},
      {"a file that is not there", &missing, &text, &kInk, kCopy},
      {"no file and no bytes", &empty, &text, &kInk, kCopy},
      {"a transform not finite", &not_finite, &text, &kInk, kCopy},
      {"no font", nullptr, &text, &kInk, kCopy},
      {"no string", &good, nullptr, &kInk, kCopy},
      {"no codes", &good, &no_codes, &kInk, kCopy},
      {"a position beyond the page's reach", &good, &far_text, &kInk, kCopy},
      {"positions against the increment", &good, &bad_increment, &kInk, kCopy},
      {"no foreground brush", &good, &text, nullptr, kCopy},
      {"a mix of 0", &good, &text, &kInk, 0},
  };
  for (const Case &c : cases) {
    // Cleared first so that the error code checked next comes from this call alone.
    SetLastError(0);
    EXPECT_FALSE(PlatHostTextOut(host.get(), c.font, c.text, nullptr, c.fore, nullptr, c.mix)) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
  }
  // The page still prints, with the string that was good.
  ASSERT_TRUE(PlatHostTextOut(host.get(), &good, &text, nullptr, &kInk, nullptr, kCopy));
  ASSERT_TRUE(PlatHostEndPage(host.get()));
  // Only the good string was logged, once for each of the four bands.
  EXPECT_EQ(log().texts.size(), 4u) << "only the good string, on each of the four bands";
  EXPECT_GT(dark_bits(log().page), 100);
}

}  // namespace text_test
}  // namespace
}  // namespace melv::test
