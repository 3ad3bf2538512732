// A PDF's bytes opened by poppler for drawing. The bytes are read in place
// (the caller keeps them for the document's life); every read of them ends
// while a stopped page is drawn (page_guard.hpp), so that poppler runs out
// of content wherever it is; a file whose cross-reference table poppler had
// to rebuild (a damaged startxref, offsets that moved) is said to be
// repaired. Its layers are set as for printing (the ones the document names
// for its print event show as their print usage says). The PDF is
// untrusted: every failure is an answer.
#pragma once

#include <memory>
#include <string>

class PDFDoc;

namespace melv::print {

// The document over `bytes`; null with the reason in `why` for a damaged,
// locked or empty one. `repaired` (which outlives the document) becomes
// true when poppler rebuilds the file's cross-reference table.
std::unique_ptr<PDFDoc> OpenPdf(const std::string &bytes, bool &repaired, std::string &why);

// Page `index`'s size (0-based) in points as poppler draws it: its crop
// box, turned when its /Rotate is a quarter or three quarters (poppler
// draws a page of any other angle upright). False for a missing page or a
// size that is not a positive number.
bool DisplayedPageSize(PDFDoc &doc, int index, double &widthPt, double &heightPt);

}  // namespace melv::print
