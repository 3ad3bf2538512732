// Paths, pens, transforms and clips of a spooled document, as applications
// give them, drawn by the engine into a small bitmap: nothing may crash, and
// nothing may be drawn outside the clip.
//
// Input: op byte (0 alternate fill, 1 winding fill, 2 stroke, 3 both), pen
// flags, join, cap, style count (0-7); floats: width, miter limit, the four
// matrix values; the style elements as 32-bit values; clip rectangle count
// (0-3) and rectangles as four 8-bit values each; then points: a type byte
// (0 move, 1 line, 2 Bezier of three points, 3 close) and 32-bit x and y.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/engine/engine.h"

namespace {

constexpr LONG kSide = 48;

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
    return v;
  }
  float real() {
    const uint32_t bits = word();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

bool in_rects(const std::vector<RECTL> &rects, LONG x, LONG y) {
  for (const RECTL &r : rects) {
    const LONG l = r.left < r.right ? r.left : r.right, ri = r.left < r.right ? r.right : r.left;
    const LONG t = r.top < r.bottom ? r.top : r.bottom, b = r.top < r.bottom ? r.bottom : r.top;
    if (x >= l && x < ri && y >= t && y < b) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  Reader in(data, size);
  const uint8_t op = in.byte() % 4;
  LINEATTRS pen{};
  pen.fl = in.byte() & 0x0F;
  pen.iJoin = in.byte() % 4;
  pen.iEndCap = in.byte() % 4;
  pen.cstyle = in.byte() % 8;
  pen.elWidth.e = in.real();
  pen.eMiterLimit = in.real();
  XFORML m{in.real(), in.real(), in.real(), in.real(), 0, 0};
  FLOAT_LONG style[8];
  for (ULONG i = 0; i < pen.cstyle; ++i) style[i].l = static_cast<LONG>(in.word());
  pen.pstyle = style;
  std::vector<RECTL> rects;
  for (int n = in.byte() % 4, i = 0; i < n; ++i)
    rects.push_back(RECTL{static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte()),
                          static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte())});

  PATHOBJ *path = EngCreatePath();
  while (!in.empty()) {
    const uint8_t type = in.byte() % 4;
    POINTFIX p[3];
    const int count = type == 2 ? 3 : 1;
    for (int i = 0; i < count; ++i) p[i] = POINTFIX{static_cast<FIX>(in.word()), static_cast<FIX>(in.word())};
    if (type == 0) PATHOBJ_bMoveTo(path, p[0]);
    if (type == 1) PATHOBJ_bPolyLineTo(path, p, 1);
    if (type == 2) PATHOBJ_bPolyBezierTo(path, p, 3);
    if (type == 3) PATHOBJ_bCloseFigure(path);
  }

  HBITMAP handle = EngCreateBitmap(SIZEL{kSide, kSide}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(handle));
  CLIPOBJ *clip = EngCreateClip();
  if (!rects.empty()) PlatEngSetClipRects(clip, static_cast<ULONG>(rects.size()), rects.data());
  XFORMOBJ *xo = PlatEngCreateXform(&m);  // NULL for a matrix that is not finite: identity
  BRUSHOBJ *ink = PlatEngCreateBrush(7, nullptr, nullptr, 0);
  const MIX mix = R2_COPYPEN | R2_COPYPEN << 8;
  switch (op) {
    case 0:
    case 1:
      EngFillPath(so, path, clip, ink, nullptr, mix, op == 1 ? FP_WINDINGMODE : FP_ALTERNATEMODE);
      break;
    case 2:
      EngStrokePath(so, path, clip, xo, ink, nullptr, &pen, mix);
      break;
    default:
      EngStrokeAndFillPath(so, path, clip, xo, ink, &pen, ink, nullptr, mix, FP_WINDINGMODE);
      break;
  }
  if (!rects.empty()) {
    const auto *bits = static_cast<const BYTE *>(so->pvScan0);
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x)
        if (bits[y * so->lDelta + x] != 0 && !in_rects(rects, x, y)) std::abort();
  }
  PlatEngDeleteBrush(ink);
  PlatEngDeleteXform(xo);
  EngDeleteClip(clip);
  EngDeletePath(path);
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  return 0;
}
