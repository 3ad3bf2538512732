// A PDF for the vector route (see vector_document.hpp): poppler's document
// over the bytes, and each page interpreted into the output device.
#include "vector_document.hpp"

#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>

#include <cmath>

#include "vector_device.hpp"
#include "vector_fonts.hpp"

namespace melv::print {

namespace {

// Poppler's messages would print outside text as it is.
void Quiet(ErrorCategory, Goffset, const char *) {}

}  // namespace

VectorDocument::VectorDocument() = default;
VectorDocument::~VectorDocument() = default;

std::unique_ptr<VectorDocument> VectorDocument::Load(std::string bytes, std::string &why) {
  std::unique_ptr<VectorDocument> pdf(new VectorDocument);
  pdf->params_ = std::make_unique<GlobalParamsIniter>(Quiet);
  pdf->bytes_ = std::move(bytes);
  if (pdf->bytes_.size() > size_t(INT32_MAX)) {
    why = "not a readable PDF (damaged or not a PDF)";
    return nullptr;
  }
  // The stream reads the bytes in place; they stay with the document.
  auto *stream = new MemStream(pdf->bytes_.data(), 0, Goffset(pdf->bytes_.size()), Object(objNull));
  pdf->doc_ = std::make_unique<PDFDoc>(stream);
  if (!pdf->doc_->isOk()) {
    why = pdf->doc_->getErrorCode() == errEncrypted ? "the PDF is encrypted and needs a password"
                                                    : "not a readable PDF (damaged or not a PDF)";
    return nullptr;
  }
  if (pdf->doc_->getNumPages() < 1) {
    why = "the PDF has no pages";
    return nullptr;
  }
  pdf->fonts_ = std::make_unique<FontFiles>();
  return pdf;
}

int VectorDocument::pages() const { return doc_->getNumPages(); }

bool VectorDocument::page_size(int index, double &widthPt, double &heightPt) const {
  if (index < 0 || index >= doc_->getNumPages() || doc_->getPage(index + 1) == nullptr) return false;
  widthPt = doc_->getPageCropWidth(index + 1);
  heightPt = doc_->getPageCropHeight(index + 1);
  if (doc_->getPageRotate(index + 1) % 180 != 0) std::swap(widthPt, heightPt);
  return std::isfinite(widthPt) && std::isfinite(heightPt) && widthPt > 0 && heightPt > 0;
}

bool VectorDocument::print_page(int index, const Placement &placement, const Paper &paper, VectorTarget &target,
                                VectorPageReport &report, std::string &why, uint64_t callLimit) {
  double w = 0, h = 0;
  if (!page_size(index, w, h)) {
    why = "the renderer cannot read the page";
    return false;
  }
  const double dpi = paper.dpi * placement.scale;
  // Poppler's device pixels start at the page's corner; the target's at the
  // printable area's.
  const POINTL offset{placement.originX - paper.offset.x, placement.originY - paper.offset.y};
  const RECTL area{0, 0, paper.printableWidth, paper.printableHeight};
  VectorDevice device(target, offset, area, *fonts_, report, callLimit);
  doc_->displayPage(&device, index + 1, dpi, dpi, 0, false, true, true, VectorDevice::StopCheck, &device);
  target.page_drawn();
  return true;
}

}  // namespace melv::print
