// The driver host as the vector route's target (see vector_target.hpp).
#include "vector_target.hpp"

#include <ctime>

namespace melv::print {

// Reads the calling thread's processor time and joins its seconds and nanoseconds into one value.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace {

// Seconds of a clock that needs no system call to read.
double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Adds the wall time of one host call to the target's sum.
class Timed {
 public:
  // The clock is read when the object is made and again when it is destroyed, so a Timed that
  // lives for a whole method counts the full host call. Copying is deleted because each copy would
  // add the same span to the sum again.
  explicit Timed(double &sum) : sum_(sum), start_(WallSeconds()) {}
  ~Timed() { sum_ += WallSeconds() - start_; }
  Timed(const Timed &) = delete;
  Timed &operator=(const Timed &) = delete;

 private:
  double &sum_;
  double start_;
};

constexpr MIX kCopyPen = 0x0D0D;

}  // namespace

// Both clocks are read here to mark the start of the span that page_drawn scales by. The BGR
// palette is made once and shared by every 24-bit source; it may be null.
HostTarget::HostTarget(HPLATHOST host)
    : host_(host),
      startCpu_(ThreadSeconds()),
      startWall_(WallSeconds()),
      bgr_(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0)) {}

void HostTarget::page_drawn() {
  const double cpu = ThreadSeconds() - startCpu_;
  const double wall = WallSeconds() - startWall_;
  // Worked example: 2 s spent in calls, while the thread ran 3 s of a 6 s wall span, gives 2 × 0.5
  // = 1 s. When the wall span is zero, or the processor time is not below it, the sum is kept
  // unscaled.
  seconds = wall > 0 && cpu < wall ? callWall_ * (cpu / wall) : callWall_;
}

HostTarget::~HostTarget() {
  if (bgr_ != nullptr) EngDeletePalette(bgr_);
}

bool HostTarget::fill(PATHOBJ *path, CLIPOBJ *clip, const PLATHOSTBRUSH &brush, FLONG fillMode) {
  Timed timed(callWall_);
  return PlatHostFillPath(host_, path, clip, &brush, kCopyPen, fillMode) != FALSE;
}

bool HostTarget::stroke(PATHOBJ *path, CLIPOBJ *clip, const XFORML &xform, const PLATHOSTBRUSH &brush,
                        const LINEATTRS &pen) {
  Timed timed(callWall_);
  return PlatHostStrokePath(host_, path, clip, &xform, &brush, &pen, kCopyPen) != FALSE;
}

bool HostTarget::stretch(SURFOBJ *source, CLIPOBJ *clip, const RECTL &dest) {
  Timed timed(callWall_);
  // The source rectangle covers the whole bitmap, so all of it is stretched onto dest.
  const RECTL all{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
  return PlatHostStretchBlt(host_, source, bgr_, clip, &dest, &all, COLORONCOLOR) != FALSE;
}

bool HostTarget::stretch_two_colours(SURFOBJ *source, const ULONG (&colours)[2], CLIPOBJ *clip, const RECTL &dest) {
  Timed timed(callWall_);
  ULONG entries[2] = {colours[0], colours[1]};
  // A two-entry indexed palette is made for each call and deleted before returning. If it cannot
  // be made, false is returned without drawing.
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
  if (palette == nullptr) return false;
  const RECTL all{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
  const bool done = PlatHostStretchBlt(host_, source, palette, clip, &dest, &all, COLORONCOLOR) != FALSE;
  EngDeletePalette(palette);
  return done;
}

bool HostTarget::masked(SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, const RECTL &dest,
                        const PLATHOSTBRUSH *brush, ROP4 rop4) {
  Timed timed(callWall_);
  const POINTL corner{0, 0};
  // The palette and the top-left corner are passed for the source only when there is a source, and
  // the mask's corner only when there is a mask.
  return PlatHostBitBltEx(host_, source, source != nullptr ? bgr_ : nullptr, mask, mask != nullptr ? &corner : nullptr,
                          clip, &dest, source != nullptr ? &corner : nullptr, brush, rop4) != FALSE;
}

bool HostTarget::text(const VectorText &run, CLIPOBJ *clip) {
  Timed timed(callWall_);
  PLATHOSTFONT font{};
  // Embedded font bytes take precedence, and the file path is used only when there are none.
  if (run.fontBytes != nullptr) {
    font.pbData = run.fontBytes->data();
    font.cbData = ULONG(run.fontBytes->size());
  } else {
    font.pszFile = run.fontPath.c_str();
  }
  font.iFace = run.faceIndex;
  font.xform = run.transform;
  PLATHOSTTEXT text{};
  text.cGlyphs = ULONG(run.glyphs.size());
  text.pwszCodes = run.glyphs.data();
  text.pptlPositions = run.origins.data();
  text.flAccel = SO_GLYPHINDEX_TEXTOUT;
  return PlatHostTextOut(host_, &font, &text, clip, &run.brush, nullptr, kCopyPen) != FALSE;
}

}  // namespace melv::print
