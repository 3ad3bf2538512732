// The BI_RLE8 decoder shared by LoadBitmapW and the resource compiler's check.
#include <cstring>

#include "plat/bitmap.h"

// Decodes BI_RLE8 data into an 8-bit buffer of `height` rows spaced `stride` bytes apart. Row y
// starts at out + y*stride, and the buffer is zeroed first so skipped pixels read 0. A pair of
// bytes count/value repeats value count times. A zero count turns value into an escape: 0 ends the
// line, 1 ends the bitmap, 2 moves by a following dx, dy pair, and 3–255 copy that many literal
// bytes padded to even length (3 bytes use 4). Any overrun gives FALSE. Input that stops without
// the end mark succeeds only when every byte was consumed.
extern "C" PLATAPI BOOL PlatDecodeRle8(const BYTE *bits, SIZE_T size, LONG width, LONG height, BYTE *out,
                                       SIZE_T stride) {
  if (bits == nullptr || out == nullptr || width <= 0 || height <= 0 || stride < static_cast<SIZE_T>(width))
    return FALSE;
  std::memset(out, 0, stride * static_cast<SIZE_T>(height));
  LONG x = 0, y = 0;
  SIZE_T at = 0;
  while (at + 2 <= size) {
    const BYTE count = bits[at];
    const BYTE value = bits[at + 1];
    at += 2;
    if (count > 0) {  // encoded run
      if (y >= height || count > width - x) return FALSE;
      std::memset(out + static_cast<SIZE_T>(y) * stride + static_cast<SIZE_T>(x), value, count);
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return TRUE;
      case 2: {  // delta
        if (at + 2 > size) return FALSE;
        const BYTE dx = bits[at];
        const BYTE dy = bits[at + 1];
        at += 2;
        if (dx > width - x || dy > height - y) return FALSE;
        x += dx;
        y += dy;
        break;
      }
      default: {  // absolute run, padded to a 16-bit boundary
        const SIZE_T padded = (value + 1u) & ~SIZE_T{1};
        if (y >= height || value > width - x || padded > size - at) return FALSE;
        std::memcpy(out + static_cast<SIZE_T>(y) * stride + static_cast<SIZE_T>(x), bits + at, value);
        x += value;
        at += padded;
        break;
      }
    }
  }
  return at == size ? TRUE : FALSE;
}
