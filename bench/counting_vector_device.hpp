// A vector physical device of A4 at 600 dpi whose writer feeds an output
// that only counts, with a page open, for the drawing benchmarks.
#pragma once

#include "gr64/driver_pdev.hpp"
#include "gr64/text/glyph_cache.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "standalone_pdev.hpp"

namespace melv::bench {

inline BOOL WINAPI CountingWrite(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  *written = count;
  return TRUE;
}

struct VectorDevice {
  melv::test::StandalonePdev standalone{4960, 7016, nullptr, CountingWrite};
  DriverPdev *pdev = standalone.pdev;
  SURFOBJ &surface = standalone.surface;
  VectorDevice() {
    OutWriteJobHeader(&pdev->state.writer, nullptr);
    OutBeginPage(&pdev->state, nullptr);
  }
  // Ends the page as the driver sends it (its glyphs forgotten) and opens
  // the next.
  void next_page() {
    GrResetGlyphCache(pdev);
    OutEndPage(&pdev->state, nullptr);
    OutBeginPage(&pdev->state, nullptr);
  }
};

}  // namespace melv::bench
