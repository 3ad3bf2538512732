// What the strip renderer is held to: one drawing of a whole page by the
// renderer alone (poppler's Splash, set as the strips' renderer is: no
// antialiasing, no hinting), on a bitmap that begins well left of and above
// the page, so that nothing drawn crosses its edge, or at the page's own
// place; and the bands of the same page drawn through the strips, compared
// with it pixel for pixel.
#pragma once

#include <splash/SplashBitmap.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf_bands.hpp"
#include "plat/engine/engine.h"

namespace melv::print {

// An engine bitmap freed with the test.
struct EngineBitmap {
  HBITMAP handle;
  SURFOBJ *so;
  EngineBitmap(LONG width, LONG height, ULONG format, void *bits = nullptr, LONG stride = 0)
      : handle(EngCreateBitmap(SIZEL{width, height}, stride, format, BMF_TOPDOWN, bits)),
        so(EngLockSurface(reinterpret_cast<HSURF>(handle))) {}
  ~EngineBitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  EngineBitmap(const EngineBitmap &) = delete;
  EngineBitmap &operator=(const EngineBitmap &) = delete;
  const uint8_t *row(LONG y) const { return static_cast<const uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta; }
};

// A repeatable run of numbers in [0, 1).
class Sequence {
 public:
  explicit Sequence(uint32_t seed) : state_(seed) {}
  double operator()() {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / double(1u << 24);
  }

 private:
  uint32_t state_;
};

// A number as a content stream takes it, and a space.
std::string Number(double v);

// The kind of drawing a page's one-bit bands are halftoned from: its
// colours all neutral (grey), or not, or as its colour drawing shows.
enum class PageColours { neutral, coloured, as_drawn };

// How the strips are cut: the rows of a colour strip (a grey one holds
// twice as many, a one-bit one 32 times; 0: the job's own strips for the
// resolution), and the bands' rows; the rows of a large strip, for a heavy
// page (0: a small strip's).
struct StripCut {
  LONG stripRows = 72;
  LONG bandRows = 48;
  LONG largeRows = 0;
};

// Where the reference draws the page: moved onto a larger bitmap, or at
// its own place. The renderer works out some things from the clip's box
// in the page's own space (a shading's colour steps and the range it is
// cut over), whose sums round otherwise where the page is moved: a page of
// shadings is held to a drawing at its own place, as a whole-page
// renderer draws it (nothing on such a page crosses its edge).
enum class ReferencePlace { margin, page };

// Page `page` (from 1) drawn whole at `dpi` in `mode` by the renderer
// alone, `margin` pixels from the bitmap's corner; null where it cannot be.
std::unique_ptr<SplashBitmap> WholeDrawing(const std::string &pdfBytes, SplashColorMode mode, int dpi, int margin,
                                           int page = 1);

// What the bands of a page differ in from its whole drawing: the 24-bit
// pixels and the one-bit dots that differ, each kind's first; or why the
// bands could not be made. Apart: the rows that differ by design, each
// what the renderer alone draws of the page moved up as the strip that
// drew the row moves it, onto a bitmap of the strip's size (its sums made
// at the strip's magnitudes put an edge that falls exactly on a pixel's
// boundary a pixel apart; a pattern's cells are laid from the bitmap's
// edge).
struct BandDifferences {
  int pixels = 0, dots = 0;
  int movedRows = 0;
  POINTL firstPixel{0, 0}, firstDot{0, 0};
  std::string error;
  bool none() const { return pixels == 0 && dots == 0 && error.empty(); }
};

// A one-page A4 PDF drawn whole at `dpi` by the renderer alone, in colour
// and, for a neutral page, in grey, once for any number of cuts of strips.
class WholePage {
 public:
  WholePage(const std::string &pdfBytes, PageColours colours, int dpi, ReferencePlace place = ReferencePlace::margin);
  ~WholePage();
  WholePage(const WholePage &) = delete;
  WholePage &operator=(const WholePage &) = delete;

  // The page's bands through strips cut by `cut` against the drawing:
  // 24-bit bands against its colours row for row, one-bit bands against
  // its drawing in the page's kind halftoned on the sheet as the bands are.
  BandDifferences bands_differ(const std::string &pdfBytes, StripCut cut) const;

 private:
  // The page drawn by the renderer alone where a strip lies: moved up as
  // the strip moves it, onto a bitmap of the strip's size.
  struct Moved {
    PdfDocument::StripPlace place;
    std::unique_ptr<SplashBitmap> colour, grey;
  };
  const Moved &moved_up(const PdfDocument::StripPlace &place) const;
  // Whether printable row `row`, as `drawn` in the band just made from
  // `strips` (or drawn again alone, where none of them held it), is what
  // the renderer alone draws of it moved as the strip that held it was.
  bool as_drawn_moved(PdfDocument &pdf, const std::vector<PdfDocument::StripPlace> &strips, LONG row, bool oneBit,
                      const uint8_t *drawn) const;

  // The page the renderer alone draws: the strips' own, or the same page
  // written as the strips draw it.
  std::string drawn_;
  int dpi_, margin_;
  bool neutral_ = false;
  std::unique_ptr<SplashBitmap> colour_, grey_;
  mutable std::vector<Moved> moved_;
};

// Bands of a one-page A4 PDF's every strip at `dpi` against the renderer's
// one drawing of the whole page: 24-bit bands against its colours row for
// row, one-bit bands against its drawing in the page's kind (`colours`)
// halftoned on the sheet as the bands are. Each failure names the first
// differing pixel of its kind of band and how many differ. The whole page
// drawn is `referenceBytes` where given: the same page written as the
// strips draw it.
void ExpectBandsOfWholePage(const std::string &pdfBytes, PageColours colours, StripCut cut = {}, int dpi = 150,
                            ReferencePlace place = ReferencePlace::margin, const std::string &referenceBytes = {});

}  // namespace melv::print
