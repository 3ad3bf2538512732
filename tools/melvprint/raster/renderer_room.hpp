// Room for the renderer's own bitmaps. Splash makes a strip's bitmap, a
// transparency group's, a soft mask's and a knockout group's copy of what
// lies below it with allocations whose failure it does not check: it clears,
// fills or copies into them at once, and faults where one failed (a group's
// colour it makes again a pixel in size, its coverage not at all). So before
// the strips' device hands it such a call, the room those bitmaps need,
// with a margin for the call's own small blocks, is taken from the heap the
// renderer allocates from and given back just before the call: the heap
// then holds it free for the bitmaps, which one drawing thread makes next.
// Where it cannot be had, memory ran out before anything was made:
// std::bad_alloc, which ends the page as memory that runs out anywhere does.
#pragma once

#include <splash/SplashTypes.h>

#include <cstdint>

namespace melv::print {

// The bytes of a bitmap of `width` x `height` pixels in `mode` as the
// renderer makes it, its rows padded to four bytes, with a byte of coverage
// a pixel when `alpha`.
uint64_t RendererBitmapBytes(int width, int height, SplashColorMode mode, bool alpha);

// Takes room of `bytes` and a margin and gives it back; std::bad_alloc
// where it cannot be had.
void RoomForBitmaps(uint64_t bytes);

}  // namespace melv::print
