// Fonts and strings for the text tests, benchmarks and fuzz targets: the
// engine's own font objects over the test fonts (DejaVu Sans renamed at
// build time) and strings laid out with the glyphs' own advances.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "plat/engine/engine.h"

namespace melv::test {

// A test font's path: "plain", "restricted", "editable", "temporary",
// "eudc", "mincho", "gothic", "digits".
inline std::string TestFontPath(const std::string &name) {
  return std::string(MELV_TEST_FONTS) + "/" + name + ".ttf";
}

// The em square's transform: `pixels` an em, turned counter-clockwise by
// `degrees` on the page; `mirrored` flips the glyphs upside down; `wide`
// scales x alone.
inline XFORML EmTransform(double pixels, double degrees = 0, bool mirrored = false, double wide = 1.0) {
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double flip = mirrored ? -1.0 : 1.0;
  return XFORML{static_cast<FLOATL>(pixels * wide * c), static_cast<FLOATL>(-pixels * wide * s),
                static_cast<FLOATL>(pixels * flip * s), static_cast<FLOATL>(pixels * flip * c), 0, 0};
}

// An engine font that gives itself back.
class TestFont {
 public:
  explicit TestFont(const std::string &name, const XFORML &em = EmTransform(50), FLONG simulations = 0)
      : font_(PlatEngCreateFont(TestFontPath(name).c_str(), nullptr, 0, 0, &em, simulations)) {}
  ~TestFont() { PlatEngDeleteFont(font_); }
  TestFont(const TestFont &) = delete;
  TestFont &operator=(const TestFont &) = delete;
  FONTOBJ *get() const { return font_; }

  // The glyph's advance in whole pixels along the baseline.
  LONG advance(WCHAR code, bool glyphIndex = false) const {
    HGLYPH glyph = glyphIndex ? code : PlatEngGlyphOfChar(font_, code);
    GLYPHDATA *data = nullptr;
    if (FONTOBJ_cGetGlyphs(font_, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID *>(&data)) != 1) return 0;
    return (data->fxD + 8) >> 4;
  }

 private:
  FONTOBJ *font_;
};

// What a string is made of.
struct StringLayout {
  std::u16string codes;
  POINTL start{100, 200};
  double degrees = 0;     // the baseline's direction, counter-clockwise
  FLONG accel = 0;        // SO_* asked for
  ULONG charInc = 0;      // with SO_FLAG_DEFAULT_PLACEMENT
  LONG extraStep = 0;     // pixels added to every advance
};

// An engine string that gives itself back; glyphs are placed by their own
// advances (or the increment) along the baseline's direction.
class TestString {
 public:
  TestString(const TestFont &font, const StringLayout &layout) {
    const double radians = layout.degrees * 3.14159265358979323846 / 180.0;
    const bool indexes = (layout.accel & SO_GLYPHINDEX_TEXTOUT) != 0;
    double x = layout.start.x, y = layout.start.y;
    for (char16_t code : layout.codes) {
      positions_.push_back(POINTL{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
      const double step =
          ((layout.accel & SO_FLAG_DEFAULT_PLACEMENT) != 0 && layout.charInc != 0 ? LONG(layout.charInc)
                                                                                : font.advance(code, indexes)) +
          layout.extraStep;
      const double sign = (layout.accel & SO_REVERSED) != 0 ? -1.0 : 1.0;
      if ((layout.accel & SO_VERTICAL) != 0) {
        y += sign * step;
        continue;
      }
      x += sign * step * std::cos(radians);
      y -= sign * step * std::sin(radians);
    }
    string_ = PlatEngCreateString(font.get(), static_cast<ULONG>(layout.codes.size()),
                                  reinterpret_cast<const WCHAR *>(layout.codes.data()), positions_.data(), layout.accel,
                                  layout.charInc, nullptr);
  }
  ~TestString() { PlatEngDeleteString(string_); }
  TestString(const TestString &) = delete;
  TestString &operator=(const TestString &) = delete;
  STROBJ *get() const { return string_; }
  const std::vector<POINTL> &positions() const { return positions_; }

 private:
  std::vector<POINTL> positions_;
  STROBJ *string_ = nullptr;
};

}  // namespace melv::test
