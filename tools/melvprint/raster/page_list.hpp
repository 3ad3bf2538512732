// A page's drawing taken once, as the renderer's device is told it, and
// handed to each strip's device again without reading the page: the list
// of the device's calls in order, each path painted with the rows it can
// reach, so that a strip is handed the changes of state and the clips
// whole but only the paths that reach its rows. A strip then costs its
// share of the page's marks, not a reading of the page's content.
//
// A change of state is kept as what changed (a colour, a width, a matrix's
// terms, a dash), not as a copy of the whole state: the device is handed
// one state, made at the start of each strip from the page's first, and
// each step sets in it what its call changed before the call is made, as
// the renderer set it before telling its device. What is large and does
// not change from mark to mark is kept once and shared: colour spaces
// (the device's own three kept once for the page however often a page
// sets them), dash arrays, transfer functions and fonts. A change the
// renderer would draw the same by is no step at all (a colour is its
// numbers in its space; spaces and functions are told by what they are,
// same_state.hpp): a page whose every mark sets its own colour, grey or
// width costs a few bytes a mark, and one whose every mark is made in a
// save of its own no more. What the renderer changes untold (its matrix,
// the clip's box, whether a pattern is set) is kept with the next mark.
//
// Only pages of paths, text and shadings are taken (fills, strokes, clips
// and glyphs of fonts the library rasterizes, in any colour, opacity or
// blend, within forms; shadings as the fills the library cuts them into
// where the strips' renderer declines them, as it declines every kind):
// the first call of another kind (images, tiling patterns, transparency
// groups, soft masks, glyphs drawn by their own content) gives up the
// list, and the page is read again for each strip as before. So does a
// list past kMostListBytes, counted in the bytes it holds.
// Glyphs are handed to every strip: the device leaves out those far from
// it. Every call the strips' device acts on is either kept or gives the
// list up (list_taker.hpp); none is dropped.
#pragma once

#include <poppler/CharTypes.h>
#include <poppler/Function.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/Object.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "subpath_rows.hpp"

class SplashPath;

class OutputDev;
class Page;

namespace melv::print {

class ListTaker;

// Faults in the whole pages of a fresh block at once, in one call rather
// than one fault a page (some 12 µs each on a virtual machine): the list
// of a page of small shaded boxes cut into fills holds some 110 MB.
void FaultInAtOnce(void *block, size_t bytes);

// Items kept in blocks that never move: a list grows by the memory its
// items take, where a vector's doubling would copy them into fresh memory
// each time (fresh memory, first touched, costs more than the copying).
template <typename T>
class Chunks {
 public:
  static constexpr size_t kBlock = 4096;
  void push_back(const T &item) {
    if (size_ % kBlock == 0) {
      blocks_.emplace_back(new T[kBlock]);
      FaultInAtOnce(blocks_.back().get(), kBlock * sizeof(T));
    }
    blocks_.back()[size_ % kBlock] = item;
    ++size_;
  }
  T &operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T &operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The memory its blocks take.
  uint64_t bytes() const { return uint64_t(blocks_.size()) * kBlock * sizeof(T); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// The memory a page's list may take: past it, the page is read again for
// each strip, as a page that gives no list is. Small shaded boxes cut into
// fills take much of it: 200 of them, some 110 MB at 600 dpi.
inline constexpr uint64_t kMostListBytes = uint64_t{128} << 20;

class PageList {
 public:
  // Takes page `page` as a device drawing it at `resolution`, turned by
  // `turn` degrees, is told it (its annotations for print too). Nothing
  // when the page draws anything but paths and text, the list outgrows its
  // memory, or the page stops (page_guard.hpp: its reason stays).
  static std::unique_ptr<PageList> Take(Page &page, double resolution, int turn);
  ~PageList();
  PageList(const PageList &) = delete;
  PageList &operator=(const PageList &) = delete;

  // Hands the list to `device`, which a drawing of the page has started
  // (startPage placed it on its strip), its state moved down by `shift`
  // rows: only the paths that reach the device's rows [top, bottom) of the
  // page (its bitmap's) are painted. Ends early when `stop` (given
  // `stopData`) says so, as a drawing of the page does; the states it
  // saved are then given back all the same.
  void hand_to(OutputDev &device, double shift, double top, double bottom, bool (*stop)(void *), void *stopData);

  // The points of its paths painted, each counted once for every band of
  // `rows` rows of the page it reaches: what handing it to strips of that
  // many rows costs beside the page's own drawing.
  uint64_t points_reached(double rows) const;

  // The bytes the list holds.
  uint64_t bytes() const { return bytes_; }

  // The device's calls. A step of a change of state carries the value the
  // call changed (in `more`, or where `more` says); one marked quiet sets
  // it without a call, where the renderer changed its state without
  // telling its device.
  enum class Call : uint8_t {
    save, restore, all, ctm, set_ctm, dash, flatness, join, cap, miter, width, adjust, alpha_is_shape, knockout,
    fill_space, stroke_space, fill_colour, stroke_colour, blend, fill_opacity, stroke_opacity, fill_overprint,
    stroke_overprint, overprint_mode, transfer, clear_soft_mask, intent, stroke, fill, eo_fill, clip, eo_clip,
    clip_to_stroke, begin_form, end_form, font, text_matrix, char_space, render, rise, word_space, horiz_scaling,
    begin_text, end_text, glyph, shading, clip_box, fill_pattern, stroke_pattern
  };
  struct Step {
    Call call;
    bool quiet;
    uint32_t more;  // the value, or where it is kept
  };
  // A path, its pieces `subpaths` from `first`, and the page rows it
  // reaches (before it is moved; whole rows, the reach rounded outwards),
  // NaN where they are not known; `spread`: its subpaths by the rows
  // each reaches (spreads_), kWhole where it is handed whole; `dashed`:
  // the renderer's dashes of a dashed stroke, stroked undashed. A list holds
  // fewer points than 32 bits count (kMostListBytes).
  static constexpr uint32_t kWhole = ~uint32_t{0};
  struct Path {
    uint32_t first, subpaths;
    float top, bottom;
    uint32_t points;
    uint32_t spread;
    bool dashed;
  };
  // A piece of a path: `points` from `first`, closed or not.
  struct Subpath {
    uint32_t first;
    uint32_t points : 31;
    uint32_t closed : 1;
  };
  // A glyph shown, as the device was told it; its text `units` from
  // `first` of the list's.
  struct Glyph {
    double x, y, dx, dy, originX, originY;
    CharCode code;
    int bytes;
    uint32_t first, units;
  };
  struct Dash {
    std::vector<double> lengths;
    double start;
  };
  struct Font {
    std::shared_ptr<GfxFont> font;
    double size;
  };
  // A shading the device draws itself, a copy of the page's, the range it
  // is drawn over, and the page rows its clip lets it reach (as a path's).
  struct Shading {
    std::unique_ptr<GfxShading> shading;
    double tMin, tMax;
    float top, bottom;
  };

 private:
  friend class ListTaker;
  class Playback;
  PageList() = default;

  // The library's path of a path kept; of its subpaths `only` (numbered
  // within it) where given.
  GfxPath *path_of(const Path &path, const std::vector<uint32_t> *only = nullptr) const;
  // The renderer's path of a path of straight open subpaths (a stroke's
  // dashes), as path_of.
  SplashPath splash_path_of(const Path &path, const std::vector<uint32_t> *only = nullptr) const;

  Chunks<Step> steps_;
  // The state the page's drawing began in, at the page's own place.
  std::unique_ptr<GfxState> first_;
  // Values of the steps: numbers (a width, a matrix's terms), colours (a
  // count of components, then the components), and what is kept once.
  Chunks<double> numbers_;
  Chunks<GfxColorComp> colours_;
  std::vector<std::unique_ptr<GfxColorSpace>> spaces_;
  std::vector<Dash> dashes_;
  std::vector<std::array<std::unique_ptr<Function>, 4>> transfers_;
  std::vector<Font> fonts_;
  std::vector<Shading> shadings_;
  // The patterns a page's fills and strokes were set to, as copies: the
  // devices read of one only that it is set (the renderer lays a shading
  // pattern's stroke by the stroke's opacity), its shadings coming as
  // steps of their own.
  std::vector<std::unique_ptr<GfxPattern>> patterns_;
  std::vector<std::string> intents_;
  Chunks<Path> paths_;
  std::vector<std::unique_ptr<SubpathRows>> spreads_;
  // The paths' pieces and their points, kept flat: a path of the
  // library's takes some 400 bytes however short it is.
  Chunks<Subpath> subpaths_;
  Chunks<double> xy_;
  std::vector<bool> curve_;  // a point of a curve's control
  // points_reached's answers, by the rows asked for.
  mutable std::vector<std::pair<double, uint64_t>> reached_;
  std::vector<Ref> forms_;
  Chunks<Glyph> glyphs_;
  std::vector<Unicode> text_;
  uint64_t bytes_ = 0;
};

}  // namespace melv::print
