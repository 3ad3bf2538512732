// Engine objects that clean up after a test, and a pixel reader written
// apart from the engine's own, for checking what it drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plat/engine/engine.h"

namespace melv::test {

// A locked engine bitmap.
class Bitmap {
 public:
  // Top-down by default, so row 0 is at pvScan0. If creation fails, so_ stays null and the
  // destructor skips what it never got.
  Bitmap(LONG width, LONG height, ULONG format, FLONG flags = BMF_TOPDOWN) {
    handle_ = EngCreateBitmap(SIZEL{width, height}, 0, format, flags, nullptr);
    if (handle_ != nullptr) so_ = EngLockSurface(reinterpret_cast<HSURF>(handle_));
  }
  // Unlocks the surface before deleting it.
  ~Bitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (handle_ != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle_));
  }
  // Copying is deleted, so the handle is unlocked and deleted exactly once.
  Bitmap(const Bitmap &) = delete;
  Bitmap &operator=(const Bitmap &) = delete;

  SURFOBJ *get() const { return so_; }
  SURFOBJ *operator->() const { return so_; }
  HSURF handle() const { return reinterpret_cast<HSURF>(handle_); }
  // y is widened to ptrdiff_t before it is multiplied by the signed stride. This lets a bottom-up
  // bitmap's negative lDelta work and keeps the product from overflowing LONG.
  BYTE *row(LONG y) const { return static_cast<BYTE *>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta; }

  // The value of pixel (x, y), read from memory as the format lays it out.
  uint32_t pixel(LONG x, LONG y) const {
    // Reads raw bytes. 1 bpp takes the most significant bit first, so x 10 is bit 5 of byte 1. 4
    // bpp takes the high nibble for even x. Wider formats are little-endian, so 24 bpp bytes 56 34
    // 12 read as 0x123456.
    const BYTE *r = row(y);
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        return (r[x / 8] >> (7 - x % 8)) & 1u;
      case BMF_4BPP:
        return x % 2 == 0 ? r[x / 2] >> 4 : r[x / 2] & 0xFu;
      case BMF_8BPP:
        return r[x];
      case BMF_16BPP:
        return r[2 * x] | r[2 * x + 1] << 8;
      case BMF_24BPP:
        return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default:
        // Any format not listed is read as 32 bpp. The top byte is cast to uint32_t first, since
        // shifting a promoted int by 24 could reach its sign bit.
        return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<uint32_t>(r[4 * x + 3]) << 24;
    }
  }

  void set_pixel(LONG x, LONG y, uint32_t value) const {
    BYTE *r = row(y);
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        // Clears the pixel's bit, then ORs in the low bit of value. For x 10 that is mask 0x20 in
        // byte 1.
        r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(0x80 >> (x % 8))) | ((value & 1) << (7 - x % 8)));
        return;
      case BMF_4BPP:
        // Even x writes the high nibble and keeps the low one; odd x does the reverse.
        r[x / 2] = static_cast<BYTE>(x % 2 == 0 ? (r[x / 2] & 0x0F) | (value & 0xF) << 4 : (r[x / 2] & 0xF0) | (value & 0xF));
        return;
      case BMF_8BPP:
        r[x] = static_cast<BYTE>(value);
        return;
      default: {
        // Any format other than 16 or 24 bpp is written as 4 bytes, low byte first, matching
        // pixel().
        const int bytes = so_->iBitmapFormat == BMF_16BPP ? 2 : so_->iBitmapFormat == BMF_24BPP ? 3 : 4;
        for (int i = 0; i < bytes; ++i) r[bytes * x + i] = static_cast<BYTE>(value >> (8 * i));
        return;
      }
    }
  }

  // Goes through set_pixel for every pixel, so it works in any format and leaves row padding
  // untouched.
  void fill(uint32_t value) const {
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) set_pixel(x, y, value);
  }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ *so_ = nullptr;
};

class Palette {
 public:
  explicit Palette(std::vector<ULONG> colors)
      : handle_(EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(colors.size()), colors.data(), 0, 0, 0)) {}
  // Creates a palette of the given mode with no entries.
  explicit Palette(ULONG mode) : handle_(EngCreatePalette(mode, 0, nullptr, 0, 0, 0)) {}
  ~Palette() {
    if (handle_ != nullptr) EngDeletePalette(handle_);
  }
  Palette(const Palette &) = delete;
  Palette &operator=(const Palette &) = delete;
  HPALETTE get() const { return handle_; }

 private:
  HPALETTE handle_;
};

class Xlate {
 public:
  // extra is passed on as PlatEngCreateXlate's flags.
  Xlate(const Palette &from, const Palette &to, FLONG extra = 0) : xlo_(PlatEngCreateXlate(from.get(), to.get(), extra)) {}
  ~Xlate() { PlatEngDeleteXlate(xlo_); }
  Xlate(const Xlate &) = delete;
  Xlate &operator=(const Xlate &) = delete;
  XLATEOBJ *get() const { return xlo_; }

 private:
  XLATEOBJ *xlo_;
};

class Brush {
 public:
  explicit Brush(ULONG solid) : pbo_(PlatEngCreateBrush(solid, nullptr, nullptr, 0)) {}
  // A pattern brush built from a bitmap and the xlate applied to it.
  Brush(SURFOBJ *pattern, XLATEOBJ *xlo) : pbo_(PlatEngCreateBrush(BRUSHOBJ_PATTERN, pattern, xlo, 0)) {}
  ~Brush() { PlatEngDeleteBrush(pbo_); }
  Brush(const Brush &) = delete;
  Brush &operator=(const Brush &) = delete;
  BRUSHOBJ *get() const { return pbo_; }

 private:
  BRUSHOBJ *pbo_;
};

class Clip {
 public:
  explicit Clip(const std::vector<RECTL> &rects) : pco_(EngCreateClip()) {
    // The clip's rectangles are set once, at construction.
    PlatEngSetClipRects(pco_, static_cast<ULONG>(rects.size()), rects.data());
  }
  ~Clip() { EngDeleteClip(pco_); }
  Clip(const Clip &) = delete;
  Clip &operator=(const Clip &) = delete;
  CLIPOBJ *get() const { return pco_; }

 private:
  CLIPOBJ *pco_;
};

// An engine path built from whole or fractional pixel points.
class Path {
 public:
  Path() : ppo_(EngCreatePath()) {}
  ~Path() { EngDeletePath(ppo_); }
  Path(const Path &) = delete;
  Path &operator=(const Path &) = delete;
  PATHOBJ *get() const { return ppo_; }

  // Each builder checks its call with EXPECT_TRUE, which records a failure but carries on. It
  // returns *this so calls can be chained.
  Path &move(double x, double y) {
    EXPECT_TRUE(PATHOBJ_bMoveTo(ppo_, fix(x, y)));
    return *this;
  }
  Path &line(double x, double y) {
    POINTFIX p = fix(x, y);
    EXPECT_TRUE(PATHOBJ_bPolyLineTo(ppo_, &p, 1));
    return *this;
  }
  Path &bezier(double x1, double y1, double x2, double y2, double x3, double y3) {
    POINTFIX p[3] = {fix(x1, y1), fix(x2, y2), fix(x3, y3)};
    EXPECT_TRUE(PATHOBJ_bPolyBezierTo(ppo_, p, 3));
    return *this;
  }
  Path &close() {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(ppo_));
    return *this;
  }
  Path &rect(LONG left, LONG top, LONG right, LONG bottom) {
    // Corners in the order top-left, top-right, bottom-right, bottom-left, then the figure is
    // closed.
    return move(left, top).line(right, top).line(right, bottom).line(left, bottom).close();
  }

 private:
  static POINTFIX fix(double x, double y) {
    // Converts to 28.4 fixed point: scales by 16 and rounds halves away from zero. So 1.5 becomes
    // 24 and -0.03125 becomes -1.
    return POINTFIX{static_cast<FIX>(x * 16 + (x < 0 ? -0.5 : 0.5)), static_cast<FIX>(y * 16 + (y < 0 ? -0.5 : 0.5))};
  }
  PATHOBJ *ppo_;
};

// The palette a printer driver reports for a 24-bit device, and a
// black-and-white one.
inline std::vector<ULONG> black_white() { return {0x000000, 0xFFFFFF}; }

}  // namespace melv::test
