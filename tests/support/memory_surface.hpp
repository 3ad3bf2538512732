// A memory device context holding a 32-bit bitmap filled with one colour,
// freed with it: what drawing tests draw into and read pixels back from.
#pragma once

#include "plat/gdi.h"
#include "plat/window.h"

namespace melv::test {

class MemorySurface {
 public:
  MemorySurface(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
    dc_ = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old_ = static_cast<HBITMAP>(SelectObject(dc_, bitmap_));
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, w, h};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~MemorySurface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemorySurface(const MemorySurface &) = delete;
  MemorySurface &operator=(const MemorySurface &) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr, old_ = nullptr;
};

}  // namespace melv::test
