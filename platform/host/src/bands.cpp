// The band loop of a raster page: DrvStartBanding, then each band with the
// page's calls moved onto it and the band callback, then DrvNextBand, until
// the driver answers the origin (-1, -1). The last DrvNextBand ends the
// page, so DrvSendPage is never called here.
#include "host.hpp"
#include "plat/errors.h"

namespace plathost {

namespace {

// More bands than a page can hold: the page's height plus one band, in
// bands (a driver that never answers (-1, -1) would loop for ever).
LONG band_limit(const Device &device) {
  const LONG band = device.so->sizlBitmap.cy > 0 ? device.so->sizlBitmap.cy : 1;
  const LONG page = device.gdi.ulVertRes > 0 ? static_cast<LONG>(device.gdi.ulVertRes) : band;
  return page / band + 2;
}

bool is_end(const POINTL &origin) { return origin.x == -1 && origin.y == -1; }

// Draws the page's calls and the callback into the band at origin.
BOOL draw_band(Host &host, const POINTL &origin) {
  SURFOBJ *band = host.device.so;
  for (const CallPtr &call : host.page)
    if (!call->draw(band, host.entries.draw, -origin.x, -origin.y)) return FALSE;
  return host.band_callback == nullptr || host.band_callback(host.band_context, band, &origin);
}

}  // namespace

BOOL run_bands(Host &host) {
  SURFOBJ *band = host.device.so;
  POINTL origin{0, 0};
  if (!host.entries.start_banding(band, &origin)) return FALSE;
  const LONG limit = band_limit(host.device);
  BOOL drawn = TRUE;
  DWORD error = 0;
  for (LONG count = 0; !is_end(origin); ++count) {
    if (count == limit) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    // A band that failed to draw is still handed on, so the page ends at
    // the driver; the page then reports the failure.
    if (drawn && !draw_band(host, origin)) {
      drawn = FALSE;
      error = GetLastError();
    }
    if (!host.entries.next_band(band, &origin)) return FALSE;
  }
  if (!drawn) SetLastError(error);
  return drawn;
}

}  // namespace plathost
