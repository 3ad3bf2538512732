// A vector-mode physical device made without the engine or a printer, for
// the benchmark and the fuzz target of the drawing entries: a zeroed record
// on its own pool with both guards, a clip cache, a page of 600 dpi, the
// writer bound to the given output, and a device surface naming it.
#pragma once

#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/clip_cache.hpp"
#include "gr64/driver_pdev.hpp"

namespace melv::test {

struct StandalonePdev {
  AllocationPool *pool = GrCreatePool();
  DriverPdev *pdev = nullptr;
  SURFOBJ surface{};
  StandalonePdev(LONG width, LONG height, HANDLE sink, SinkWriteFunction write) {
    pdev = static_cast<DriverPdev *>(GrPoolAlloc(pool, sizeof(DriverPdev)));
    std::memset(pdev, 0, sizeof *pdev);
    GrInitWriterState(&pdev->state, pool);
    pool->device = pdev;
    pdev->headSignature = pdev->tailSignature = kPdevSignature;
    pdev->clipCache = GrCreateClipCache(pdev);
    pdev->state.pageCount = 1;
    pdev->state.resolution = 600;
    pdev->state.printableWidthDots = uint32_t(width);
    pdev->state.printableLengthDots = uint32_t(height);
    // The writer only tests the module for null.
    OutBindSink(&pdev->state.writer, reinterpret_cast<HMODULE>(uintptr_t{0x1000}), sink, write);
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = {width, height};
  }
  ~StandalonePdev() { GrDestroyPool(pool); }
  StandalonePdev(const StandalonePdev &) = delete;
  StandalonePdev &operator=(const StandalonePdev &) = delete;
};

}  // namespace melv::test
