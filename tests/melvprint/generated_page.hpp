// Random one-page PDFs of the operators the raster route's page list and
// strips handle, for holding the strips to the renderer alone: every colour
// space set in any order with numbers that repeat across spaces, graphics
// state parameters direct and by ExtGState, saves and restores, matrices,
// clips, paths, text in every render mode and spacing, images of every
// depth and kind of mask, pictures through colour profiles, forms drawn
// twice, shadings and tiling patterns. The choices come from a seed, or
// from a fuzzer's bytes, so that a page found wrong is made again from
// what made it, whichever compiler builds the generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace melv::test {

// Where the generator's choices come from: a seed's repeatable run, or
// bytes read in turn (nothing but zeros once they are spent).
class Choices {
 public:
  explicit Choices(uint64_t seed) : state_(seed), bytes_(nullptr), left_(0), seeded_(true) {}
  Choices(const uint8_t *bytes, size_t size) : state_(0), bytes_(bytes), left_(size), seeded_(false) {}

  // A whole number in [0, n).
  uint32_t below(uint32_t n);
  // A number in [0, 1).
  double unit();
  bool chance(double p) { return unit() < p; }
  // Whether bytes given are all read.
  bool spent() const { return !seeded_ && left_ == 0; }

 private:
  uint32_t next32();
  uint64_t state_;
  const uint8_t *bytes_;
  size_t left_;
  bool seeded_;
};

// What a page's colours are drawn from: opaque black and white only (the
// strips' one-bit kind), neutral greys (the grey kind), or any colour.
enum class Palette { black_white, grey, colour };

struct GeneratedPage {
  std::string pdf;
  std::string content;  // the page's content stream, to show a page found wrong
};

// Where the edges of the clips' boxes fall: anywhere (almost always
// between pixel rows and columns), or on whole pixels at 72 and 120 dpi
// (whole steps of 3 points from the page's top left corner), as boxes laid
// out on a grid put them.
enum class ClipEdges { anywhere, whole_pixels };

// A page of `marks` operations or so (fewer where bytes run out). Its
// choices are the same whatever `edges` is, so that a page differs from
// its other form only in its clips.
GeneratedPage GeneratePage(Choices &choices, Palette palette, int marks = 60, ClipEdges edges = ClipEdges::anywhere);

}  // namespace melv::test
