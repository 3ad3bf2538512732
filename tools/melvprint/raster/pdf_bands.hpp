// The pages of a PDF rendered band by band onto the printer's paper: where
// a page lies on the paper (actual size on a sheet of its own size, else
// fitted with its aspect kept and centred), and one band's rectangle rendered by poppler
// and put into an engine band bitmap (24-bit copied row by row, 1-bit
// halftoned with EngStretchBlt as an application's image is, from a grey
// rendering when the page's colours all come out neutral: the same levels,
// so the same dots, from half the memory; copied from a one-bit rendering
// when the page draws only opaque black and white; every page is read for
// its kind before it is drawn, so that it is drawn once; a page of paths is
// read once in all, its drawing kept as a list each strip is handed,
// page_list.hpp). The renderer is kept for the job: it draws a
// heavy page whole where its bitmap fits the page budget below (else in as
// few strips as fit) and a light one in small strips, each as the same rows
// of the whole page would be drawn, into one bitmap made at the first band
// and reused, and serves the bands from it. The PDF is untrusted: every failure is an
// answer, never an exception.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/engine/engine.h"

class GlobalParamsIniter;
class PDFDoc;

namespace melv::print {

class NestingCheck;
class PageList;
class StripDevice;
enum class StripKind : uint8_t;

// A page within this much of one of the printer's papers, either way round,
// prints on that paper at actual size (the nearest such paper); any other
// is fitted to the paper. Page sizes are rounded and papers cut to whole
// millimetres, so a page a little short of a paper is that paper.
inline constexpr double kPaperToleranceMm = 2.0;

// The printer's paper as the driver reported it, in device pixels.
struct Paper {
  double dpi = 0;
  LONG width = 0, height = 0;        // the whole sheet
  LONG printableWidth = 0, printableHeight = 0;
  POINTL offset{0, 0};               // of the printable area on the sheet
};

// A4 as the model's description gives it at `dpi`, for tests, fuzzing and
// benchmarks: the sheet (whole pixels, 842 rows at 72 dpi) and a printable
// area 1/6 inch in from each edge (200 dots at 1200 dpi; the driver itself
// reports two or four rows fewer at the foot).
Paper A4WithMargins(int dpi);

// Where a page's rendering lies on the sheet: rendered at `scale` x dpi,
// its top-left corner at `origin` (sheet pixels), `width` x `height` pixels.
struct Placement {
  double scale = 1;
  LONG originX = 0, originY = 0;
  LONG width = 0, height = 0;  // of the page as placed (turned, when it is)
  bool actualSize = true;
  // Degrees clockwise the page is turned by beyond its own rotation: 270
  // for a landscape page on a portrait sheet, 90 for a portrait page on a
  // landscape one, so that either prints the way the printer turns a job
  // of its orientation.
  int turn = 0;
};

// Places a page `widthPt` x `heightPt` (as displayed, rotation applied)
// on the paper: actual size when it is the sheet's size within 2 mm, else
// fitted and centred. With `turn`, a page of the other orientation than the
// sheet's is turned onto it first (a job's sheet follows its first page; a
// later page of the same paper the other way round prints at actual size).
Placement PlacePage(double widthPt, double heightPt, const Paper &paper, bool turn = false);

// The renderer's bitmap (colour and coverage) a page's drawing holds at
// most, where it is heavy (below). Such a page is read and drawn once
// where its bitmap fits, its bands handed from that drawing; a larger one
// is drawn in as few strips as fit. 160 MiB holds a whole A4 or Letter page
// at 600 dpi in every kind (4.4 MB in one bit, 70 MB in grey, 139 MB in
// colour); at 1200 dpi a one-bit page (17.5 MB) is still drawn once, a
// grey one in two strips and a colour one in four, within 600 MB. Its
// bitmap is kept in huge pages (job_memory.hpp): fresh memory costs more
// to fault in a page at a time than to draw on.
inline constexpr uint64_t kStripBytes = uint64_t{160} << 20;
// A page is heavy where reading it again for each small strip would cost
// more than the large strips' fresh memory: its content streams (the
// page's and its forms') read by the library at some kReadSecondsPerByte
// (measured: some 45 ms for 200 KB of strokes), a bitmap's memory first
// touched at some kFreshMemorySecondsPerByte (cleared by the system a page
// at a time, even in huge pages). So a page of 200 KB of vector drawing in
// colour at 600 dpi, read again by each of 22 strips for a second, is
// drawn whole in a quarter of one (its 139 MB), while a page of text under
// a translucent mark, or a small picture on a page, stays in small strips,
// which stay in the heap: some 30 MB rather than 160. The kind of page
// sets the bitmap's size (a one-bit page at 600 dpi fits a small strip
// whole).
inline constexpr double kReadSecondsPerByte = 0.3e-6;
inline constexpr double kFreshMemorySecondsPerByte = 1.9e-9;
// A page that draws only paths is taken once as a list (page_list.hpp):
// its strips cost the points of the paths handed to each strip they reach,
// at some kHandSecondsPerPoint each, against the large strips' fresh memory.
inline constexpr double kHandSecondsPerPoint = 15e-9;
// Content of at least this many bytes makes any page heavy.
inline constexpr uint64_t kHeavyContentBytes = uint64_t{256} << 10;
// So do images of this many pixels in all (the page's and its forms')
// once a strip has read one of them that the strips below read again
// (its rows not kept for them: page_image_rows.hpp): decoded and scaled
// again for each strip, a megapixel costs about what the page's bitmap
// does. Images whose rows are kept cost each strip only its share of their
// scaling, so their page stays in small strips: a photo over the page in
// some 70 MB at 600 dpi rather than 170, without the large bitmap's fresh
// memory.
inline constexpr uint64_t kHeavyImagePixels = uint64_t{1} << 20;
// The strips of a light page, and of a heavy one whose graphics states
// overflow their limit when drawn whole (transparency groups the page's
// size, nested), drawn again so that each group's bitmap is a strip's: a
// share of the page that grows with the resolution.
inline constexpr uint64_t kSmallStripBytes = uint64_t{24} << 20;
// That share at `dpi`: a quarter of the bytes at 600 dpi, where a page is a
// quarter of the size, 1 MiB at least.
uint64_t SmallStripBytesAt(double dpi);

class PdfDocument {
 public:
  // Loads the bytes (kept for poppler's reading); a damaged or locked
  // document answers a reason in `why`. Strips hold at most `stripBytes`
  // of the renderer's bitmap (`smallStripBytes` for a light page or one
  // drawn again in less), and one band at least.
  static std::unique_ptr<PdfDocument> Load(std::string bytes, std::string &why, uint64_t stripBytes = kStripBytes,
                                           uint64_t smallStripBytes = kSmallStripBytes);
  ~PdfDocument();
  PdfDocument(const PdfDocument &) = delete;
  PdfDocument &operator=(const PdfDocument &) = delete;

  // Small strips of at most `bytes` from now on (the job's resolution is
  // known only once its printer is).
  void set_small_strip_bytes(uint64_t bytes) { smallStripBytes_ = std::min(bytes, stripBytes_); }

  int pages() const;
  // Whether poppler rebuilt the file's cross-reference table to read it.
  bool repaired() const { return repaired_; }
  // The page's displayed size in points; false for a page poppler cannot
  // give (its index is 0-based).
  bool page_size(int index, double &widthPt, double &heightPt) const;

  // Renders the band `band` (whose top-left pixel is printable-area pixel
  // `origin`) of page `index` placed by `placement`: white where the page
  // does not reach, the page's rendering elsewhere. False with `why` when
  // the renderer fails or the band's format is neither 1- nor 24-bit, or
  // the page is refused or stopped (page_guard.hpp: its reason).
  bool render_band(int index, const Placement &placement, const Paper &paper, SURFOBJ *band,
                   const POINTL &origin, std::string &why);

  // The strips made so far, and the drawings of pages they took: a strip
  // drawn again in a greater kind, or in less memory, takes two; the
  // times images were read to draw them; the times pages' content was
  // read (for their kind, a list, or a strip); and the tiling patterns'
  // cells drawn.
  struct Drawings {
    uint64_t strips = 0, drawn = 0, image_reads = 0, content_reads = 0, pattern_cells = 0;
  };
  Drawings drawings() const;

  // Where the strip last drawn lies: its first page row and the rows it
  // holds, the rows the page is moved up by onto its bitmap, and the
  // bitmap's size (the renderer's sums are made there, and some bounded by
  // it); nothing before the first. For tests that draw the page there.
  struct StripPlace {
    LONG firstRow = 0;
    LONG movedUp = 0;
    LONG width = 0, bitmapRows = 0;
    LONG rows = 0;
  };
  std::optional<StripPlace> strip_place() const;
  // The places of the strips the last band's rows were taken from, in
  // turn (a band may span several).
  const std::vector<StripPlace> &band_places() const { return bandPlaces_; }

 private:
  struct Strip;
  PdfDocument();
  // Makes the strip that holds sheet row `top` (and the rows after it) of
  // the page's columns up to sheet column `right` (excluded), unless it is
  // held: for a one-bit band in the least kind the page allows, else in
  // colour.
  bool hold_strip(int index, const Placement &placement, const Paper &paper, LONG right, LONG top, bool oneBitBand,
                  std::string &why);
  // Draws page `index` at `resolution`, turned by `turn` degrees, onto
  // `device`'s strip from page row `y`, of the page's first `width`
  // columns, at most `pageRows` high; `stop` (given the device) ends the
  // drawing early.
  // A page taken as `list` is handed from it, only the paths that reach
  // the strip's rows painted (every one with `everyPath`).
  bool draw_strip(StripDevice &device, bool &started, int index, double resolution, int turn, LONG y, LONG width,
                  LONG pageRows, uint64_t stripBytes, std::string &why, bool (*stop)(void *), PageList *list,
                  bool everyPath);
  // The least kind that draws page `index` as the colour renderer does,
  // found by reading the page before it is drawn (nothing when it cannot
  // be read).
  std::optional<StripKind> kind_of(int index, double resolution);

  std::unique_ptr<GlobalParamsIniter> params_;
  std::string bytes_;
  std::unique_ptr<PDFDoc> doc_;
  bool repaired_ = false;
  std::unique_ptr<NestingCheck> nesting_;
  uint64_t stripBytes_ = kStripBytes, smallStripBytes_ = kSmallStripBytes;
  std::unique_ptr<Strip> strip_;
  std::vector<StripPlace> bandPlaces_;
  Drawings drawings_;
};

// Silences poppler's own messages (they would print outside text as it is)
// and hears its errors on a page's content (page_guard.hpp).
void QuietRenderer();

}  // namespace melv::print
