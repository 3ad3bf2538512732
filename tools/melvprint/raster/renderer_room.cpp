// Room for the renderer's bitmaps (see renderer_room.hpp).
#include "renderer_room.hpp"

#include <cstdlib>
#include <new>

namespace melv::print {

namespace {

// The call's own blocks beside its bitmaps (the renderer's state, a group's
// entry, a bitmap's description) and the heap's bookkeeping: a few
// kilobytes, held with room to spare.
constexpr uint64_t kMarginBytes = uint64_t{1} << 20;

// The bytes of a pixel in each of the renderer's modes.
uint64_t PixelBytes(SplashColorMode mode) {
  switch (mode) {
    case splashModeMono1:
    case splashModeMono8:
      return 1;
    case splashModeRGB8:
    case splashModeBGR8:
      return 3;
    case splashModeXBGR8:
    case splashModeCMYK8:
      return 4;
    case splashModeDeviceN8:
      break;
  }
  return SPOT_NCOMPS + 4;
}

}  // namespace

uint64_t RendererBitmapBytes(int width, int height, SplashColorMode mode, bool alpha) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t w = uint64_t(width), h = uint64_t(height);
  const uint64_t row = mode == splashModeMono1 ? (w + 7) / 8 : w * PixelBytes(mode);
  return ((row + 3) & ~uint64_t{3}) * h + (alpha ? w * h : 0);
}

void RoomForBitmaps(uint64_t bytes) {
  // From the heap itself, as the renderer's blocks come: what it holds free
  // counts, and the room goes back where the renderer finds it.
  void *room = bytes + kMarginBytes > bytes ? std::malloc(size_t(bytes + kMarginBytes)) : nullptr;
  if (room == nullptr) throw std::bad_alloc();
  // Seen to be used, so that the compiler keeps the allocation it would
  // otherwise take for granted.
  asm volatile("" : : "r"(room) : "memory");
  std::free(room);
}

}  // namespace melv::print
