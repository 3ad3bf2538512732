// Rendering a PDF's pages band by band (see pdf_bands.hpp).
#include "pdf_bands.hpp"

#include "job_memory.hpp"

#include <poppler/Annot.h>
#include <poppler/Error.h>
#include <poppler/ErrorCodes.h>
#include <poppler/Gfx.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "nesting_check.hpp"
#include "page_guard.hpp"
#include "page_list.hpp"
#include "pdf_open.hpp"
#include "strip_device.hpp"

namespace melv::print {

// What a page weighs: the bytes of its content streams, its own and its
// forms', and the pixels of the images it and its forms draw.
struct PageWeight {
  uint64_t contentBytes = 0, imagePixels = 0;
};

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kA4WidthMm = 210.0, kA4HeightMm = 297.0;  // A4WithMargins
// Rows of a band laid over the paper and taken in one go: about a
// mebibyte of the renderer's bitmap at 1200 dpi.
constexpr LONG kChunkRows = 32;

// Stops a strip's drawing that is drawn again: once it has drawn something
// only a greater kind draws the same way (drawn again in that kind), or met
// a picture that each strip would read again or a fill each would draw
// again whole (drawn again in a large strip).
bool StopToDrawAgain(void *data) {
  const auto *device = static_cast<const StripDevice *>(data);
  return PageStopped() || device->needs() > device->kind() || device->stopped_at_read_again() ||
         device->stopped_at_fill_again();
}

// Stops a page's reading for its kind once it needs the greatest.
bool StopAtColour(void *data) {
  return PageStopped() || static_cast<const StripDevice *>(data)->needs() == StripKind::colour;
}

// The bytes of a stream object, or of the streams of an array of them.
uint64_t StreamBytes(const Object &object) {
  if (object.isStream()) {
    const Object length = object.streamGetDict()->lookup("Length");
    return length.isInt() && length.getInt() > 0 ? uint64_t(length.getInt()) : 0;
  }
  uint64_t bytes = 0;
  if (object.isArray())
    for (int i = 0; i < object.arrayGetLength(); ++i) bytes += StreamBytes(object.arrayGet(i));
  return bytes;
}

// The pixels of an image XObject, 0 for anything else.
uint64_t ImagePixels(const Object &xobject) {
  if (!xobject.isStream()) return 0;
  Dict *dict = xobject.streamGetDict();
  if (!dict->lookup("Subtype").isName("Image")) return 0;
  const Object width = dict->lookup("Width"), height = dict->lookup("Height");
  if (!width.isInt() || !height.isInt() || width.getInt() <= 0 || height.getInt() <= 0) return 0;
  return uint64_t(width.getInt()) * uint64_t(height.getInt());
}

// Adds the pixels of the images among a resource dictionary's XObjects;
// with `forms`, the content bytes of its forms and the pixels of their own
// images too, one level down: where documents keep their pictures.
void Weigh(Dict *resources, bool forms, uint64_t &bytes, uint64_t &pixels) {
  const Object xobjects = resources != nullptr ? resources->lookup("XObject") : Object();
  for (int i = 0; xobjects.isDict() && i < xobjects.dictGetLength(); ++i) {
    const Object xobject = xobjects.dictGetVal(i);
    pixels += ImagePixels(xobject);
    if (!forms || !xobject.isStream() || !xobject.streamGetDict()->lookup("Subtype").isName("Form")) continue;
    bytes += StreamBytes(xobject);
    const Object inner = xobject.streamGetDict()->lookup("Resources");
    if (inner.isDict()) Weigh(inner.getDict(), false, bytes, pixels);
  }
}

PageWeight WeighPage(Page *page) {
  PageWeight weight;
  if (page == nullptr) return weight;
  weight.contentBytes = StreamBytes(page->getContents());
  Weigh(page->getResourceDict(), true, weight.contentBytes, weight.imagePixels);
  return weight;
}

// The page rows a strip of at most `stripBytes` holds, of a page `width`
// pixels wide at `bitsPerPixel`: a band's chunk at least, no taller than
// the page.
LONG StripRows(uint64_t stripBytes, LONG width, int bitsPerPixel, LONG pageRows) {
  return std::min(std::max<LONG>(pageRows, 1),
                  static_cast<LONG>(std::clamp<uint64_t>(stripBytes * 8 / (uint64_t(width) * uint64_t(bitsPerPixel)),
                                                         kChunkRows, uint64_t{1} << 20)));
}

// Whether a page of `weight` is drawn in large strips in a kind whose
// bitmap of the whole page takes `pageBytes` (pdf_bands.hpp), its images
// `readAgain` by each strip they reach or not.
bool Heavy(const PageWeight &weight, bool readAgain, uint64_t pageBytes, uint64_t smallStrip, uint64_t largeStrip) {
  if ((readAgain && weight.imagePixels >= kHeavyImagePixels) || weight.contentBytes >= kHeavyContentBytes) return true;
  const auto strips = [pageBytes](uint64_t strip) { return (pageBytes + strip - 1) / std::max<uint64_t>(strip, 1); };
  const uint64_t small = strips(smallStrip), large = strips(largeStrip);
  if (small <= large) return false;
  const double readsSaved = double(small - large) * double(weight.contentBytes) * kReadSecondsPerByte;
  const double freshMemory =
      double(std::min(pageBytes, largeStrip) - std::min(pageBytes, smallStrip)) * kFreshMemorySecondsPerByte;
  return readsSaved > freshMemory;
}

// The same for a page taken as a list, which no strip reads again: what
// small strips add is the paths handed to each strip they reach.
bool HeavyList(const PageList &list, LONG width, int bitsPerPixel, LONG pageRows, uint64_t smallStrip,
               uint64_t largeStrip) {
  const uint64_t pageBytes = uint64_t(width) * uint64_t(pageRows) * uint64_t(bitsPerPixel) / 8;
  const auto rows = [&](uint64_t strip) { return double(StripRows(strip, width, bitsPerPixel, pageRows)); };
  const double handed = double(list.points_reached(rows(smallStrip))) - double(list.points_reached(rows(largeStrip)));
  const double freshMemory =
      double(std::min(pageBytes, largeStrip) - std::min(pageBytes, smallStrip)) * kFreshMemorySecondsPerByte;
  return handed * kHandSecondsPerPoint > freshMemory;
}

// Copies `count` pixels of a one-bit row from pixel `fromFirst` into
// another row from pixel `toFirst`, the pixels about them kept. The two
// may lie apart by any number of pixels (a strip begins at the page's left
// edge, a band at the printable area's).
void CopyBits(const uint8_t *from, LONG fromFirst, LONG count, uint8_t *to, LONG toFirst) {
  if (count <= 0) return;
  const LONG toLast = toFirst + count - 1, firstByte = toFirst / 8, lastByte = toLast / 8;
  const LONG shift = fromFirst - toFirst;  // a pixel's column in `from` less its column in `to`
  // The two bytes of `from` whose bits make up byte b of `to`: b + q and
  // the next, from bit k.
  const int k = static_cast<int>(((shift % 8) + 8) % 8);
  const LONG q = (shift - k) / 8;
  // The end bytes, whose pixels outside the range stay, a pixel at a time.
  const auto edge = [&](LONG b) {
    for (LONG p = std::max(8 * b, toFirst); p <= std::min(8 * b + 7, toLast); ++p) {
      const LONG source = p + shift;
      const auto mask = static_cast<uint8_t>(0x80u >> (p & 7));
      if ((from[source >> 3] >> (7 - (source & 7))) & 1) to[b] = static_cast<uint8_t>(to[b] | mask);
      else to[b] = static_cast<uint8_t>(to[b] & ~mask);
    }
  };
  edge(firstByte);
  if (lastByte == firstByte) return;
  // Every bit of the bytes between comes from within the range.
  if (k == 0) {
    std::memcpy(to + firstByte + 1, from + firstByte + 1 + q, size_t(lastByte - firstByte - 1));
  } else {
    for (LONG b = firstByte + 1; b < lastByte; ++b)
      to[b] = static_cast<uint8_t>((from[b + q] << k) | (from[b + q + 1] >> (8 - k)));
  }
  edge(lastByte);
}

// An engine bitmap over memory the caller keeps.
struct WrappedBitmap {
  HBITMAP handle = nullptr;
  SURFOBJ *surface = nullptr;
  WrappedBitmap(LONG width, LONG height, LONG stride, ULONG format, void *bits) {
    handle = EngCreateBitmap(SIZEL{width, height}, stride, format, BMF_TOPDOWN, bits);
    if (handle != nullptr) surface = EngLockSurface(reinterpret_cast<HSURF>(handle));
  }
  ~WrappedBitmap() {
    if (surface != nullptr) EngUnlockSurface(surface);
    if (handle != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  WrappedBitmap(const WrappedBitmap &) = delete;
  WrappedBitmap &operator=(const WrappedBitmap &) = delete;
};

uint8_t *Row(SURFOBJ *so, LONG y) { return static_cast<uint8_t *>(so->pvScan0) + ptrdiff_t{y} * so->lDelta; }

}  // namespace

void QuietRenderer() { setErrorCallback(RendererError); }

Paper A4WithMargins(int dpi) {
  Paper paper;
  paper.dpi = dpi;
  paper.width = LONG(kA4WidthMm / 25.4 * dpi);
  paper.height = LONG(std::lround(kA4HeightMm / 25.4 * dpi));
  const LONG margin = dpi / 6;
  paper.offset = POINTL{margin, margin};
  paper.printableWidth = paper.width - 2 * margin;
  paper.printableHeight = paper.height - 2 * margin;
  return paper;
}

uint64_t SmallStripBytesAt(double dpi) {
  const double share = std::clamp(dpi / 1200.0, 0.0, 1.0);
  return std::max<uint64_t>(uint64_t{1} << 20, static_cast<uint64_t>(double(kSmallStripBytes) * share * share));
}

Placement PlacePage(double widthPt, double heightPt, const Paper &paper, bool turn) {
  Placement p;
  if (turn && widthPt != heightPt && (widthPt > heightPt) != (paper.width > paper.height)) {
    p.turn = widthPt > heightPt ? 270 : 90;
    std::swap(widthPt, heightPt);
  }
  // Actual size on a sheet of the page's own size, as the job chose it.
  const double sheetWidthMm = paper.width / paper.dpi * 25.4, sheetHeightMm = paper.height / paper.dpi * 25.4;
  const bool sameSize = std::fabs(widthPt * kMmPerPoint - sheetWidthMm) <= kPaperToleranceMm &&
                        std::fabs(heightPt * kMmPerPoint - sheetHeightMm) <= kPaperToleranceMm;
  const double naturalW = widthPt / 72.0 * paper.dpi, naturalH = heightPt / 72.0 * paper.dpi;
  if (!sameSize && naturalW > 0 && naturalH > 0) {
    p.actualSize = false;
    p.scale = std::min(paper.width / naturalW, paper.height / naturalH);
  }
  p.width = static_cast<LONG>(std::lround(naturalW * p.scale));
  p.height = static_cast<LONG>(std::lround(naturalH * p.scale));
  p.originX = p.actualSize ? 0 : (paper.width - p.width) / 2;
  p.originY = p.actualSize ? 0 : (paper.height - p.height) / 2;
  return p;
}

// The renderers kept for the job and the strip one of them holds: rows
// [y, y + rows) and columns [0, width) of page `page` rendered at
// `resolution`, in one bit, grey or colour. The smaller kinds serve one-bit
// bands of pages they draw as the colour one would; every renderer finds
// out which kind a page needs as it draws it.
struct PdfDocument::Strip {
  struct Renderer {
    explicit Renderer(StripKind kind) : device(kind) {}
    StripDevice device;
    bool started = false;  // the device knows the document
  };
  std::unique_ptr<Renderer> renderers[3];  // by kind
  // Reads a page for the kind it needs, drawing it onto a single pixel.
  std::unique_ptr<Renderer> reader;
  StripDevice *device = nullptr;           // the one that holds the strip
  std::vector<std::optional<StripKind>> pages;  // the kind each page needs, once found
  // The kind of the page found last, the guess for a page that cannot be
  // read for its kind: documents mostly go on as they began.
  StripKind last = StripKind::one_bit;
  int page = -1;
  // The weight of the page `page` is, or was last; whether it is drawn in
  // small strips all the same, its states overflowing in large ones;
  // whether a strip of it read an image that the strips below read again,
  // or met a shading or pattern fill they would draw again whole.
  PageWeight weight;
  bool small = false, imagesReadAgain = false, fillsAgain = false;
  double resolution = 0;
  int turn = 0;
  LONG y = 0, width = 0, rows = 0;
  // The page taken as a list, at the resolution and turn it was taken at;
  // whether page `listPage` was tried (it gave none: read for each strip).
  std::unique_ptr<PageList> list;
  int listPage = -1;
  double listResolution = 0;
  int listTurn = 0;

  // The renderer of a kind, made when first needed; the others free their
  // strips.
  Renderer &renderer(StripKind kind) {
    for (auto &other : renderers)
      if (other && other->device.kind() != kind) other->device.release_strip();
    auto &wanted = renderers[static_cast<size_t>(kind)];
    if (!wanted) wanted = std::make_unique<Renderer>(kind);
    return *wanted;
  }
};

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

PdfDocument::Drawings PdfDocument::drawings() const {
  Drawings drawings = drawings_;
  if (strip_)
    for (const auto &renderer : strip_->renderers)
      if (renderer) {
        drawings.image_reads += renderer->device.image_reads();
        drawings.pattern_cells += renderer->device.pattern_cells();
      }
  return drawings;
}

std::optional<PdfDocument::StripPlace> PdfDocument::strip_place() const {
  if (!strip_ || strip_->device == nullptr) return std::nullopt;
  const StripDevice &device = *strip_->device;
  return StripPlace{strip_->y, strip_->y - device.first_row(), strip_->width, device.bitmap_rows(), strip_->rows};
}

std::unique_ptr<PdfDocument> PdfDocument::Load(std::string bytes, std::string &why, uint64_t stripBytes,
                                               uint64_t smallStripBytes) {
  std::unique_ptr<PdfDocument> pdf(new PdfDocument);
  pdf->stripBytes_ = stripBytes;
  pdf->smallStripBytes_ = std::min(smallStripBytes, stripBytes);
  pdf->params_ = std::make_unique<GlobalParamsIniter>(RendererError);
  pdf->bytes_ = std::move(bytes);
  pdf->doc_ = OpenPdf(pdf->bytes_, pdf->repaired_, why);
  if (!pdf->doc_) return nullptr;
  pdf->nesting_ = std::make_unique<NestingCheck>(pdf->doc_.get());
  return pdf;
}

int PdfDocument::pages() const { return doc_->getNumPages(); }

bool PdfDocument::page_size(int index, double &widthPt, double &heightPt) const {
  return DisplayedPageSize(*doc_, index, widthPt, heightPt);
}

bool PdfDocument::draw_strip(StripDevice &device, bool &started, int index, double resolution, int turn, LONG y,
                             LONG width, LONG pageRows, uint64_t stripBytes, std::string &why, bool (*stop)(void *),
                             PageList *list, bool everyPath) {
  Page *page = doc_->getPage(index + 1);
  if (page == nullptr) {
    why = "the renderer cannot read the page";
    return false;
  }
  // No taller than the page: a one-bit page fits whole.
  const LONG rows = StripRows(stripBytes, width, device.bits_per_pixel(), pageRows);
  if (!started) device.startDoc(doc_.get());
  started = true;
  device.place(y, width, rows, y + rows < pageRows);
  // The page as a whole-page rendering for print draws it (its crop box,
  // rotation and the annotations marked for print, as the vector route
  // does); the device moves it onto the strip.
  constexpr bool kPrinting = true;
  Gfx *gfx = page->createGfx(&device, resolution, resolution, turn, false, true, -1, -1, -1, -1, kPrinting,
                              stop != nullptr ? stop : PageAbortCheck, &device);
  if (list != nullptr) {
    // The page's rows the bitmap holds, at the page's own place.
    const double top = double(y - device.first_row()), bottom = top + device.bitmap_rows();
    const double inf = std::numeric_limits<double>::infinity();
    list->hand_to(device, -top, everyPath ? -inf : top, everyPath ? inf : bottom,
                  stop != nullptr ? stop : PageAbortCheck, &device);
  } else {
    ++drawings_.content_reads;
    page->display(gfx);
    Annots *annots = page->getAnnots();
    for (Annot *annot : annots->getAnnots()) {
      if (stop != nullptr ? stop(&device) : PageStopped()) break;
      annot->draw(gfx, kPrinting);
    }
  }
  delete gfx;
  // Not drawn whole: what stopped it is the answer.
  if (std::string stopped = PageStopReason(); !stopped.empty()) {
    why = std::move(stopped);
    return false;
  }
  SplashBitmap *bitmap = device.getBitmap();
  if (bitmap == nullptr || bitmap->getDataPtr() == nullptr || bitmap->getWidth() != width ||
      bitmap->getHeight() != device.bitmap_rows() || bitmap->getMode() != ModeOf(device.kind())) {
    why = "the renderer failed";
    return false;
  }
  return true;
}

std::optional<StripKind> PdfDocument::kind_of(int index, double resolution) {
  Strip &s = *strip_;
  if (!s.reader) {
    s.reader = std::make_unique<Strip::Renderer>(StripKind::one_bit);
    s.reader->device.find_kinds_only();
  }
  std::string why;
  PageList *list = s.listPage == index && s.listResolution == resolution ? s.list.get() : nullptr;
  if (!draw_strip(s.reader->device, s.reader->started, index, resolution, 0, 0, 1, 1, 1, why, StopAtColour, list, true))
    return std::nullopt;
  return s.reader->device.needs();
}

bool PdfDocument::hold_strip(int index, const Placement &placement, const Paper &paper, LONG right, LONG top,
                             bool oneBitBand, std::string &why) {
  if (index < 0 || index >= pages()) {
    why = "the renderer cannot read the page";
    return false;
  }
  if (!strip_) strip_ = std::make_unique<Strip>();
  Strip &s = *strip_;
  if (s.pages.empty()) s.pages.resize(size_t(pages()));
  std::optional<StripKind> &found = s.pages[size_t(index)];
  // Page pixels, counted from the page's rendering's corner.
  const double resolution = paper.dpi * placement.scale;
  const LONG width = std::min(right - placement.originX, placement.width), y = top - placement.originY;
  // A colour strip serves any band, the others only one-bit bands.
  if (s.page == index && s.device != nullptr && (oneBitBand || s.device->kind() == StripKind::colour) &&
      s.resolution == resolution && s.turn == placement.turn && s.width == width && s.y <= y && y < s.y + s.rows)
    return true;
  if (s.page != index) {
    s.weight = WeighPage(doc_->getPage(index + 1));
    s.small = s.imagesReadAgain = s.fillsAgain = false;
  }
  s.page = -1;
  s.device = nullptr;
  // The page taken once as a list where it draws only paths; a page that
  // gives none is read again for each strip.
  if (s.listPage != index || s.listResolution != resolution || s.listTurn != placement.turn) {
    s.list.reset();
    if (Page *page = doc_->getPage(index + 1); page != nullptr) {
      ++drawings_.content_reads;
      s.list = PageList::Take(*page, resolution, placement.turn);
    }
    if (const std::string stopped = PageStopReason(); !stopped.empty()) {
      why = stopped;
      return false;
    }
    s.listPage = index;
    s.listResolution = resolution;
    s.listTurn = placement.turn;
  }
  PageList *list = s.list.get();
  // A page is read for its kind before its first strip is drawn (the
  // reading draws nothing, text least of all), so that it is drawn once,
  // in that kind; one that cannot be read is guessed from the page before.
  // Drawn again in each greater kind found to be needed all the same (a
  // one-bit drawing stops at the first grey, before any colour): colour at
  // the latest.
  if (oneBitBand && !found) found = kind_of(index, resolution);
  LONG from = y;  // the strip's first row
  for (StripKind kind = oneBitBand ? found.value_or(s.last) : StripKind::colour;;) {
    Strip::Renderer &renderer = s.renderer(kind);
    ++drawings_.drawn;
    const uint64_t pageBytes = uint64_t(width) * uint64_t(placement.height) * renderer.device.bits_per_pixel() / 8;
    // A fill each small strip would draw again whole is drawn in few.
    const bool large = !s.small && (s.fillsAgain || (list != nullptr ? HeavyList(*list, width, renderer.device.bits_per_pixel(),
                                                                                 placement.height, smallStripBytes_, stripBytes_)
                                                                     : Heavy(s.weight, s.imagesReadAgain, pageBytes,
                                                                             smallStripBytes_, stripBytes_)));
    // A bitmap larger than a small strip, and the scaled images drawn on
    // it, in room the job keeps in huge pages (job_memory.hpp).
    if (large && pageBytes > smallStripBytes_) KeepPageMemory(size_t(2 * stripBytes_));
    // A small strip of a page of pictures stops before it reads one that
    // each strip would read again, and the page is drawn in large strips.
    renderer.device.stop_at_read_again(!large && !s.imagesReadAgain && s.weight.imagePixels >= kHeavyImagePixels);
    renderer.device.stop_at_fill_again(!large && !s.fillsAgain && smallStripBytes_ < stripBytes_);
    // A page one strip holds is drawn from its first row, at its own place
    // as a drawing of the whole page is: the library works out some things
    // from the clip's box in the page's space (a shading's colour steps),
    // whose sums round otherwise where the page is moved.
    const uint64_t budget = large ? stripBytes_ : smallStripBytes_;
    from = StripRows(budget, width, renderer.device.bits_per_pixel(), placement.height) >= placement.height ? 0 : y;
    const bool drawn = draw_strip(renderer.device, renderer.started, index, resolution, placement.turn, from, width,
                                  placement.height, budget, why, StopToDrawAgain, list, false);
    if (drawn && renderer.device.stopped_at_read_again()) {
      s.imagesReadAgain = true;
      continue;
    }
    if (drawn && renderer.device.stopped_at_fill_again()) {
      s.fillsAgain = true;
      // Transparency groups reaching below the strip would each take the
      // page's size in one large strip: the small ones draw the fills.
      s.small = renderer.device.met_group_below();
      continue;
    }
    if (!drawn) {
      // A page whose states overflow drawn whole (a transparency group
      // the page's size takes a bitmap the page's size) is drawn again
      // in small strips, where they take a strip's.
      if (!large || smallStripBytes_ >= stripBytes_ || !ResumeAfterStates()) return false;
      why.clear();
      s.small = true;
      continue;
    }
    s.device = &renderer.device;
    if (s.device->needs() <= kind) break;
    kind = s.device->needs();
  }
  // A strip handed only the paths that reach it may need less than the
  // page: the page's kind stays.
  found = s.last = std::max(found.value_or(StripKind::one_bit), s.device->needs());
  ++drawings_.strips;
  s.page = index;
  s.resolution = resolution;
  s.turn = placement.turn;
  s.y = from;
  s.width = width;
  s.rows = s.device->rows();
  return true;
}

bool PdfDocument::render_band(int index, const Placement &placement, const Paper &paper, SURFOBJ *band,
                              const POINTL &origin, std::string &why) {
  const ULONG format = band->iBitmapFormat;
  if ((format != BMF_1BPP && format != BMF_24BPP) || band->pvScan0 == nullptr) {
    why = "a band of a format the tool cannot paint";
    return false;
  }
  const PageScope scope(index + 1);
  if (index >= 0 && index < pages())
    if (const std::string deep = nesting_->check(index); !deep.empty()) {
      StopPage(deep);
      why = PageStopReason();
      return false;
    }
  // The band on the sheet, and the part of it the page's rendering covers.
  const LONG bandX = origin.x + paper.offset.x, bandY = origin.y + paper.offset.y;
  const LONG bandW = band->sizlBitmap.cx, bandH = band->sizlBitmap.cy;
  const LONG left = std::max(bandX, placement.originX), top = std::max(bandY, placement.originY);
  const LONG right = std::min(bandX + bandW, placement.originX + placement.width);
  const LONG bottom = std::min(bandY + bandH, placement.originY + placement.height);
  // White where the page does not reach.
  if (left > bandX || top > bandY || right < bandX + bandW || bottom < bandY + bandH)
    EngEraseSurface(band, nullptr, 0xFFFFFFFFu);
  if (left >= right || top >= bottom) return true;
  // The band's rows from as many strips as they need, a few rows at a
  // time: laid over the paper, then copied or halftoned while still in the
  // processor's cache.
  const LONG x0 = left - bandX, w = right - left;
  const LONG sx0 = left - placement.originX;  // the strip's column of band column x0
  POINTL htOrigin{-bandX, -bandY};  // the halftone cell stays aligned on the sheet
  bandPlaces_.clear();
  for (LONG at = top; at < bottom;) {
    if (!hold_strip(index, placement, paper, bandX + bandW, at, format == BMF_1BPP, why)) return false;
    if (const std::optional<StripPlace> place = strip_place()) bandPlaces_.push_back(*place);
    Strip &s = *strip_;
    SplashBitmap *bitmap = s.device->getBitmap();
    const int stride = bitmap->getRowSize();
    // The strip's first row: the bitmap holds one above it where the page
    // goes on above.
    uint8_t *pixels = bitmap->getDataPtr() + ptrdiff_t{s.device->first_row()} * stride;
    const LONG until = std::min(bottom, placement.originY + s.y + s.rows);
    std::optional<WrappedBitmap> source;
    const StripKind kind = s.device->kind();
    if (format == BMF_1BPP && kind != StripKind::one_bit) {
      // Grey bytes read as levels without a palette, as 24-bit ones do.
      source.emplace(s.width, s.rows, stride, kind == StripKind::grey ? BMF_8BPP : BMF_24BPP, pixels);
      if (source->surface == nullptr) {
        why = "no memory for the band's rendering";
        return false;
      }
    }
    for (; at < until; at += kChunkRows) {
      const LONG rows = std::min(kChunkRows, until - at);
      const LONG y = at - bandY, row = at - placement.originY - s.y;  // in the band, in the strip
      s.device->composite(row, rows);
      if (kind == StripKind::one_bit) {
        // Black and white only: the bits are the dots.
        for (LONG k = 0; k < rows; ++k) CopyBits(pixels + ptrdiff_t{row + k} * stride, sx0, w, Row(band, y + k), x0);
        continue;
      }
      if (format == BMF_24BPP) {
        for (LONG k = 0; k < rows; ++k)
          std::memcpy(Row(band, y + k) + size_t(x0) * 3, pixels + ptrdiff_t{row + k} * stride + size_t(sx0) * 3,
                      size_t(w) * 3);
        continue;
      }
      RECTL target{x0, y, x0 + w, y + rows}, from{sx0, row, sx0 + w, row + rows};
      if (!EngStretchBlt(band, source->surface, nullptr, nullptr, nullptr, nullptr, &htOrigin, &target, &from,
                         nullptr, HALFTONE)) {
        why = "the engine cannot halftone the band";
        return false;
      }
    }
    at = until;
  }
  return true;
}

}  // namespace melv::print
