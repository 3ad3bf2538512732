// An image whose colours go through a colour profile after scaling, drawn
// by the strips' own image code. Splash scales such an image's samples as
// they are (an RGB image under a profile whose alternate is RGB, without
// mask colours) and then converts every scaled pixel through the profile,
// which the colour library works out anew for each: a photo of 8.7 million
// pixels over A4 cost 35 million conversions at 600 dpi and 139 million at
// 1200. The conversion of one colour does not depend on the pixels about
// it, so the page keeps each colour's answer, and a colour met again, in
// the same strip or another, costs a look-up. The rows such an image keeps
// for the strips are its samples (page_image_rows.hpp).
//
// The renderer hands the scaled bytes to the profile as its bitmap holds
// them, blue first, and lays the answer back the same way: its colours are
// the profile's answers for the samples read backwards, read backwards
// again, near the document's own only for a profile that treats red and
// blue alike (as sRGB nearly does). Those are the colours drawn here. Where
// the scaling only repeats source pixels (enlarged four times or more,
// without interpolation), each source pixel is converted as it is read,
// before scaling: the same colours from fewer look-ups. Where it averages
// or interpolates, the scaled pixels are converted, as the renderer does.
#pragma once

#include <splash/SplashTypes.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GfxImageColorMap;

namespace melv::print {

// Whether the renderer, drawing into a bitmap in `mode`, converts an
// image's colours through its profile after scaling.
bool ConvertsAfterScaling(GfxImageColorMap *map, SplashColorMode mode, const int *maskColors);

// The answers profiles gave on a page: the colour each conversion made of
// each colour it was asked, within a bound of memory (past it, colours are
// converted each time).
class ProfileAnswers {
 public:
  // Two million colours: 32 MiB.
  static constexpr size_t kMostSlots = size_t{1} << 22;

  // The number a conversion (its colour map's key and rendering intent)
  // goes by; 0 past the 255 kept apart, whose answers are not kept.
  int number(const std::string &conversion);
  // Converts `count` pixels of three bytes in place through `map`, as its
  // conversion of a row does; the answers kept under `number`.
  void convert(GfxImageColorMap &map, int number, uint8_t *pixels, int count);
  void forget();
  uint64_t bytes() const { return slots_.size() * sizeof(uint64_t); }

 private:
  // Whether the answer to `key` is kept: then it is laid in `pixel`.
  bool find(uint32_t key, uint8_t *pixel) const;
  void keep(uint32_t key, const uint8_t *answer);
  size_t first_slot(uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - bits_); }

  std::map<std::string, int> numbers_;
  // A colour's key (its conversion's number and its bytes) in the high
  // half, its answer in the low bytes; 0 where none.
  std::vector<uint64_t> slots_;
  int bits_ = 0;
  size_t kept_ = 0;
  std::vector<uint32_t> keys_;
  std::vector<int> misses_;
  std::vector<uint8_t> asked_, answered_;
};

// One drawing's conversion of an image's colours, through the page's
// answers. Once the page is stopped (page_guard.hpp) nothing more is
// converted: the drawing ends as soon as its loops do.
class ProfiledColours {
 public:
  ProfiledColours(GfxImageColorMap &map, ProfileAnswers &answers, int number)
      : map_(map), answers_(answers), number_(number) {}

  // Scaled pixels as the bitmap holds them (blue, green, red), converted in
  // place as the renderer converts its scaled image; false, nothing
  // converted, once the page is stopped.
  bool scaled(uint8_t *pixels, int count);
  // Pixels [from, to) of a source row (red, green and blue samples) made
  // the colours the renderer draws for them, red first.
  void source(uint8_t *row, int from, int to);

 private:
  GfxImageColorMap &map_;
  ProfileAnswers &answers_;
  int number_;
  bool stopped_ = false;
};

}  // namespace melv::print
