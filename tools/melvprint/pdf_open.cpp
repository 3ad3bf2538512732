// Opening a PDF's bytes for drawing (see pdf_open.hpp).
#include "pdf_open.hpp"

#include <poppler/ErrorCodes.h>
#include <poppler/OptionalContent.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "page_guard.hpp"

namespace melv::print {

namespace {

// Reads between two polls of the page's guard by a stream that reads on.
constexpr unsigned kReadsPerPoll = 4096;

// The bytes in memory as poppler's base stream, and every part of them it
// reads as a stream of its own, all ending while a stopped page is drawn.
class GuardedBytes final : public BaseStream {
 public:
  GuardedBytes(const char *bytes, Goffset start, Goffset size, Object &&entries)
      : BaseStream(std::move(entries), size), bytes_(bytes), start_(start), at_(start) {}

  BaseStream *copy() override { return new GuardedBytes(bytes_, start_, length, dict.copy()); }
  Stream *makeSubStream(Goffset start, bool limited, Goffset size, Object &&entries) override {
    return new GuardedBytes(bytes_, start, !limited || start + size > end() ? end() - start : size,
                            std::move(entries));
  }
  StreamKind getKind() const override { return strWeird; }
  void reset() override { at_ = start_; }
  void close() override {}
  int getChar() override { return ended() || at_ >= end() ? EOF : static_cast<unsigned char>(bytes_[at_++]); }
  int lookChar() override { return ended() || at_ >= end() ? EOF : static_cast<unsigned char>(bytes_[at_]); }
  Goffset getPos() override { return at_; }
  void setPos(Goffset pos, int dir = 0) override { at_ = std::clamp(dir >= 0 ? pos : end() - pos, start_, end()); }
  Goffset getStart() override { return start_; }
  void moveStart(Goffset delta) override {
    start_ += delta;
    length -= delta;
    at_ = start_;
  }
  int getUnfilteredChar() override { return getChar(); }
  void unfilteredReset() override { reset(); }

 private:
  bool hasGetChars() override { return true; }
  int getChars(int count, unsigned char *buffer) override {
    if (count <= 0 || ended()) return 0;
    const auto n = static_cast<int>(std::min<Goffset>(count, end() - at_));
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_ + at_, size_t(n));
    at_ += n;
    return n;
  }
  Goffset end() const { return start_ + length; }
  // A stream read on and on (a form drawn again and again) polls the guard
  // now and then, so that a signal or the page's clock is heard.
  bool ended() {
    if (++reads_ % kReadsPerPoll == 0) PageStopped();
    return PageReadsEnded();
  }

  const char *bytes_;
  Goffset start_, at_;
  unsigned reads_ = 0;
};

// Whether an array of names holds `name`.
bool HasName(const Object &names, const char *name) {
  if (names.isName(name)) return true;
  if (!names.isArray()) return false;
  for (int i = 0; i < names.arrayGetLength(); ++i)
    if (names.arrayGetNF(i).isName(name)) return true;
  return false;
}

// The layers a document names for its print event (its default
// configuration's usage applications: a watermark shown only in print, a
// button only on screen) take the state their print usage asks for, as a
// reader sets them before it prints; the rest stay as the document shows
// them.
void SetPrintStates(PDFDoc &doc) {
  OCGs *layers = doc.getOptContentConfig();
  if (layers == nullptr || !layers->isOk()) return;
  const Object catalog = doc.getXRef()->getCatalog();
  if (!catalog.isDict()) return;
  const Object properties = catalog.dictLookup("OCProperties");
  if (!properties.isDict()) return;
  const Object config = properties.dictLookup("D");
  if (!config.isDict()) return;
  const Object applications = config.dictLookup("AS");
  if (!applications.isArray()) return;
  for (int i = 0; i < applications.arrayGetLength(); ++i) {
    const Object application = applications.arrayGet(i);
    if (!application.isDict() || !application.dictLookup("Event").isName("Print") ||
        !HasName(application.dictLookup("Category"), "Print"))
      continue;
    const Object groups = application.dictLookup("OCGs");
    if (!groups.isArray()) continue;
    for (int k = 0; k < groups.arrayGetLength(); ++k) {
      const Object &ref = groups.arrayGetNF(k);
      OptionalContentGroup *group = ref.isRef() ? layers->findOcgByRef(ref.getRef()) : nullptr;
      if (group == nullptr || group->getPrintState() == OptionalContentGroup::ocUsageUnset) continue;
      group->setState(group->getPrintState() == OptionalContentGroup::ocUsageOn ? OptionalContentGroup::On
                                                                                 : OptionalContentGroup::Off);
    }
  }
}

}  // namespace

std::unique_ptr<PDFDoc> OpenPdf(const std::string &bytes, bool &repaired, std::string &why) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    why = "not a readable PDF (damaged or not a PDF)";
    return nullptr;
  }
  // A table rebuilt because a stopped page's reads ended is no repair.
  auto doc = std::make_unique<PDFDoc>(new GuardedBytes(bytes.data(), 0, Goffset(bytes.size()), Object(objNull)),
                                      std::optional<GooString>(), std::optional<GooString>(), nullptr,
                                      [&repaired] { repaired = repaired || !PageReadsEnded(); });
  if (!doc->isOk()) {
    why = doc->getErrorCode() == errEncrypted ? "the PDF is encrypted and needs a password"
                                              : "not a readable PDF (damaged or not a PDF)";
    return nullptr;
  }
  if (doc->getNumPages() < 1) {
    why = "the PDF has no pages";
    return nullptr;
  }
  SetPrintStates(*doc);
  return doc;
}

bool DisplayedPageSize(PDFDoc &doc, int index, double &widthPt, double &heightPt) {
  if (index < 0 || index >= doc.getNumPages() || doc.getPage(index + 1) == nullptr) return false;
  widthPt = doc.getPageCropWidth(index + 1);
  heightPt = doc.getPageCropHeight(index + 1);
  if (const int rotate = doc.getPageRotate(index + 1); rotate == 90 || rotate == 270) std::swap(widthPt, heightPt);
  return std::isfinite(widthPt) && std::isfinite(heightPt) && widthPt > 0 && heightPt > 0;
}

}  // namespace melv::print
