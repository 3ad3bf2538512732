// A page of a vector job that the vector route cannot draw as the page
// shows it (translucent marks, soft masks, text used as a clip or drawn as
// outlines, more calls than a page may make: whatever a scan of the page
// notes, vector_document.hpp) goes to the printer as the raster route's own
// drawing of it at the job's resolution, as a print path flattens what its
// drawing calls cannot carry. The whole page is drawn rather than the areas
// concerned: its bands are rendered exactly as a raster job renders them
// (pdf_bands.hpp), in the device's own format, and copied onto the vector
// page, so its paper shows what raster mode prints and its stream is no
// larger than the raster page's (bands left white are not sent at all).
#pragma once

#include <string>

#include "pdf_bands.hpp"
#include "plat/driver_host.h"

namespace melv::print {

// Rows of a band of the page drawn as an image: as many as the driver's
// raster bands hold of a one-bit page (about 320 KiB of it), so the page
// goes as about as many image records as its raster page.
inline constexpr uint64_t kFlattenedBandBytes = uint64_t{320} << 10;

// Draws page `index`, placed by `placement`, as images onto the open page of
// `host` (a vector device of one or 24 bits a pixel). `driverSeconds` is
// the processor time of the host's calls. False with `why` when the page
// cannot be rendered (the renderer's reason, a page refused or stopped,
// page_guard.hpp) or `hostFailed` when the host refused a band (its error
// is the last error).
bool DrawPageAsImage(HPLATHOST host, PdfDocument &pdf, int index, const Placement &placement, const Paper &paper,
                     double &driverSeconds, bool &hostFailed, std::string &why);

}  // namespace melv::print
