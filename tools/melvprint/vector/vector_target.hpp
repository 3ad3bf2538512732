// Where the vector route's drawing calls go: the driver host on a vector
// device (HostTarget), or anything else that takes the same calls (the fuzz
// target's counting output). Every call carries its clip; coordinates are
// printable-area pixels, paths 28.4 fixed point. The objects handed over
// belong to the caller and live only for the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/driver_host.h"

namespace melv::print {

// A run of glyphs of one font, size and transform: the font as a file
// (path, or its bytes when the document embeds it) and face index; the
// transform maps the font's em square (1.0 an em, x to the right, y down)
// onto the page.
struct VectorText {
  std::string fontPath;
  const std::vector<uint8_t> *fontBytes = nullptr;
  ULONG faceIndex = 0;
  XFORML transform{1, 0, 0, 1, 0, 0};
  std::vector<WCHAR> glyphs;  // glyph indices
  std::vector<POINTL> origins;
  PLATHOSTBRUSH brush{PLATHOST_BRUSH_SOLID, 0, 0, 0};
};

class VectorTarget {
 public:
  virtual ~VectorTarget() = default;
  virtual bool fill(PATHOBJ *path, CLIPOBJ *clip, const PLATHOSTBRUSH &brush, FLONG fillMode) = 0;
  // A geometric pen is sized through `xform` (world to device, no offset).
  virtual bool stroke(PATHOBJ *path, CLIPOBJ *clip, const XFORML &xform, const PLATHOSTBRUSH &brush,
                      const LINEATTRS &pen) = 0;
  // A 24-bit source (pixel values blue in the low byte) stretched onto
  // `dest`.
  virtual bool stretch(SURFOBJ *source, CLIPOBJ *clip, const RECTL &dest) = 0;
  // A 1-bit source stretched onto `dest`, its pixels of value 0 and 1 in
  // the two colours given (red in the low byte).
  virtual bool stretch_two_colours(SURFOBJ *source, const ULONG (&colours)[2], CLIPOBJ *clip, const RECTL &dest) = 0;
  // A transfer the size of `dest` from the top-left of the (optional)
  // source and of the one-bit mask, with an optional brush.
  virtual bool masked(SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, const RECTL &dest, const PLATHOSTBRUSH *brush,
                      ROP4 rop4) = 0;
  virtual bool text(const VectorText &run, CLIPOBJ *clip) = 0;
  // The page's drawing calls are done.
  virtual void page_drawn() {}
};

// The driver host's calls on its open page; the host's own processor time
// spent in them is in `seconds` once the page is drawn. A processor-time
// clock is a system call, too dear for every call of a page of text: the
// calls are timed by the wall clock and their sum is scaled by the share of
// the page's wall time the thread ran (one processor-time reading when the
// target is made, one when the page is drawn).
class HostTarget final : public VectorTarget {
 public:
  explicit HostTarget(HPLATHOST host);
  ~HostTarget() override;
  HostTarget(const HostTarget &) = delete;
  HostTarget &operator=(const HostTarget &) = delete;

  bool fill(PATHOBJ *path, CLIPOBJ *clip, const PLATHOSTBRUSH &brush, FLONG fillMode) override;
  bool stroke(PATHOBJ *path, CLIPOBJ *clip, const XFORML &xform, const PLATHOSTBRUSH &brush,
              const LINEATTRS &pen) override;
  bool stretch(SURFOBJ *source, CLIPOBJ *clip, const RECTL &dest) override;
  bool stretch_two_colours(SURFOBJ *source, const ULONG (&colours)[2], CLIPOBJ *clip, const RECTL &dest) override;
  bool masked(SURFOBJ *source, SURFOBJ *mask, CLIPOBJ *clip, const RECTL &dest, const PLATHOSTBRUSH *brush,
              ROP4 rop4) override;
  bool text(const VectorText &run, CLIPOBJ *clip) override;
  void page_drawn() override;

  double seconds = 0;

 private:
  HPLATHOST host_;
  double startCpu_, startWall_;
  double callWall_ = 0;  // wall seconds in the host's calls
  HPALETTE bgr_;  // the palette of every 24-bit source
};

// The thread's processor time in seconds.
double ThreadSeconds();

}  // namespace melv::print
