// A PDF for the vector route (see vector_document.hpp): poppler's document
// over the bytes, and each page interpreted into the output device.
#include "vector_document.hpp"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include <algorithm>
#include <cmath>

#include "nesting_check.hpp"
#include "page_guard.hpp"
#include "pdf_open.hpp"
#include "vector_device.hpp"
#include "vector_fonts.hpp"

namespace melv::print {

namespace {

// Poppler stops a page for the device's call limit or the page's guard.
bool StopDrawing(void *device) { return PageStopped() || VectorDevice::StopCheck(device); }

// Takes every call and lets it go: a scan learns what the calls would be.
class DiscardingTarget final : public VectorTarget {
 public:
  bool fill(PATHOBJ *, CLIPOBJ *, const PLATHOSTBRUSH &, FLONG) override { return true; }
  bool stroke(PATHOBJ *, CLIPOBJ *, const XFORML &, const PLATHOSTBRUSH &, const LINEATTRS &) override {
    return true;
  }
  bool stretch(SURFOBJ *, CLIPOBJ *, const RECTL &) override { return true; }
  bool stretch_two_colours(SURFOBJ *, const ULONG (&)[2], CLIPOBJ *, const RECTL &) override { return true; }
  bool masked(SURFOBJ *, SURFOBJ *, CLIPOBJ *, const RECTL &, const PLATHOSTBRUSH *, ROP4) override { return true; }
  bool text(const VectorText &, CLIPOBJ *) override { return true; }
};

}  // namespace

VectorDocument::VectorDocument() = default;
VectorDocument::~VectorDocument() = default;

std::unique_ptr<VectorDocument> VectorDocument::Load(std::string bytes, std::string &why) {
  std::unique_ptr<VectorDocument> pdf(new VectorDocument);
  pdf->params_ = std::make_unique<GlobalParamsIniter>(RendererError);
  pdf->bytes_ = std::move(bytes);
  pdf->doc_ = OpenPdf(pdf->bytes_, pdf->repaired_, why);
  if (!pdf->doc_) return nullptr;
  pdf->nesting_ = std::make_unique<NestingCheck>(pdf->doc_.get());
  pdf->fonts_ = std::make_unique<FontFiles>();
  return pdf;
}

int VectorDocument::pages() const { return doc_->getNumPages(); }

bool VectorDocument::page_size(int index, double &widthPt, double &heightPt) const {
  return DisplayedPageSize(*doc_, index, widthPt, heightPt);
}

bool VectorDocument::print_page(int index, const Placement &placement, const Paper &paper, VectorTarget &target,
                                VectorPageReport &report, std::string &why, uint64_t callLimit) {
  return interpret(index, placement, paper, target, report, why, callLimit, false);
}

bool VectorDocument::scan_page(int index, const Placement &placement, const Paper &paper, VectorPageReport &report,
                               std::string &why, uint64_t callLimit) {
  DiscardingTarget discard;
  return interpret(index, placement, paper, discard, report, why, callLimit, true);
}

bool VectorDocument::interpret(int index, const Placement &placement, const Paper &paper, VectorTarget &target,
                               VectorPageReport &report, std::string &why, uint64_t callLimit, bool scan) {
  double w = 0, h = 0;
  if (!page_size(index, w, h)) {
    why = "the renderer cannot read the page";
    return false;
  }
  const PageScope scope(index + 1);
  if (const std::string deep = nesting_->check(index); !deep.empty()) {
    StopPage(deep);
    why = PageStopReason();
    return false;
  }
  const double dpi = paper.dpi * placement.scale;
  // Poppler's device pixels start at the page's corner; the target's at the
  // printable area's.
  const POINTL offset{placement.originX - paper.offset.x, placement.originY - paper.offset.y};
  // What the page draws beyond its own box (its crop box, or a fitted
  // page's edges) is not printed, as the raster route's rendering of the
  // page ends at them.
  RECTL area{std::max<LONG>(offset.x, 0), std::max<LONG>(offset.y, 0),
             std::min<LONG>(offset.x + placement.width, paper.printableWidth),
             std::min<LONG>(offset.y + placement.height, paper.printableHeight)};
  area.right = std::max(area.right, area.left);
  area.bottom = std::max(area.bottom, area.top);
  VectorDevice device(target, offset, area, *fonts_, report, callLimit);
  if (scan) device.scan_only();
  doc_->displayPage(&device, index + 1, dpi, dpi, placement.turn, false, true, true, StopDrawing, &device);
  target.page_drawn();
  // What the page's last operators met (memory that ran out) stops it too.
  PageStopped();
  why = PageStopReason();
  return why.empty();
}

}  // namespace melv::print
