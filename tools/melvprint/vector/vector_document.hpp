// The vector route of melvprint: a PDF's pages interpreted by poppler and
// drawn through a VectorTarget as paths, clips, images and text (instead of
// page bitmaps). Poppler's own types stay inside the implementation. The PDF
// is untrusted: every failure is an answer, never an exception, and what a
// page cannot show is named in its report.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "pdf_bands.hpp"
#include "vector_target.hpp"

class PDFDoc;
class GlobalParamsIniter;

namespace melv::print {

class FontFiles;
class NestingCheck;

// What printing one page left out or changed, each kind once, and how many
// calls went to the target and how many it refused.
struct VectorPageReport {
  std::set<std::string> notDrawn;
  uint64_t calls = 0, refused = 0;
  DWORD lastRefusal = 0;  // the target's last error of the last refused call
};

// A page of the document stops drawing after this many calls (a content
// stream that draws without end; tiling patterns repeat their cell). A job
// prints a page that reaches it as an image instead (flattened_page.hpp).
inline constexpr uint64_t kVectorCallLimit = 1000000;

class VectorDocument {
 public:
  static std::unique_ptr<VectorDocument> Load(std::string bytes, std::string &why);
  ~VectorDocument();
  VectorDocument(const VectorDocument &) = delete;
  VectorDocument &operator=(const VectorDocument &) = delete;

  int pages() const;
  // Whether poppler rebuilt the file's cross-reference table to read it.
  bool repaired() const { return repaired_; }
  // The displayed size in points (rotation applied); index 0-based.
  bool page_size(int index, double &widthPt, double &heightPt) const;
  // Draws page `index` placed on the paper through `target`. False with
  // `why` when poppler cannot give the page at all, or the page is refused
  // or stopped (page_guard.hpp: its reason; what was drawn stays drawn).
  bool print_page(int index, const Placement &placement, const Paper &paper, VectorTarget &target,
                  VectorPageReport &report, std::string &why, uint64_t callLimit = kVectorCallLimit);
  // Reads page `index` as print_page draws it, its calls counted and let
  // go, up to the first thing the route cannot draw as the page shows it:
  // `report` names that thing, or nothing when every call would print what
  // the page shows. False with `why` as print_page.
  bool scan_page(int index, const Placement &placement, const Paper &paper, VectorPageReport &report,
                 std::string &why, uint64_t callLimit = kVectorCallLimit);

 private:
  VectorDocument();
  bool interpret(int index, const Placement &placement, const Paper &paper, VectorTarget &target,
                 VectorPageReport &report, std::string &why, uint64_t callLimit, bool scan);
  std::unique_ptr<GlobalParamsIniter> params_;
  std::string bytes_;
  std::unique_ptr<PDFDoc> doc_;
  bool repaired_ = false;
  std::unique_ptr<NestingCheck> nesting_;
  std::unique_ptr<FontFiles> fonts_;
};

}  // namespace melv::print
