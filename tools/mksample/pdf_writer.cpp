// The speed pages' own PDF writer (see pdf_writer.hpp).
#include "pdf_writer.hpp"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "melv/pdf_file.hpp"

namespace melv::sample {

// Prints three decimals, then drops trailing zeros and a bare point. For example, 595.2756 gives
// "595.276" and 12.500 gives "12.5". A value that rounds to zero from below, such as -0.0004,
// passes through "-0.000" and "-0." to "-0", which is turned into "0".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

// Objects 1 and 2 are the catalog and the page tree, the tree written last.
PdfWriter::PdfWriter() : objects_{"<< /Type /Catalog /Pages 2 0 R >>", ""} {}

// Object numbers count from 1, so the number is the vector's size after the push. The catalog and
// the page-tree slot hold 1 and 2, which makes the first call here return 3.
int PdfWriter::Add(std::string body) {
  objects_.push_back(std::move(body));
  return int(objects_.size());
}

// The /Length is the size of `bytes` exactly as given, so bytes that are already deflated are
// measured after compression.
int PdfWriter::AddStream(const std::string &entries, const std::string &bytes) {
  return Add("<< " + entries + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream");
}

std::string PdfWriter::Deflated(const std::string &bytes) {
  // compressBound gives the largest size deflate can produce. compress2 then lowers `size` to the
  // real length, and the buffer is cut to that length.
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
                uLong(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("cannot deflate a stream");
  out.resize(size);
  return out;
}

void PdfWriter::AddPage(double width, double height, const std::string &content, const std::string &resources) {
  // The content stream is added before its page so that the page's dictionary can refer to the
  // stream's number. Every page names object 2 as its parent.
  const int stream = AddStream("/Filter /FlateDecode", Deflated(content));
  const int page = Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(width) + " " + Number(height) +
                       "] /Contents " + Ref(stream) + " /Resources << " + resources + " >> >>");
  kids_ += Ref(page) + " ";
  ++pages_;
}

std::string PdfWriter::Finish() {
  // Fills the page-tree slot left empty by the constructor, so every AddPage must come before this
  // call.
  objects_[1] = "<< /Type /Pages /Kids [" + kids_ + "] /Count " + std::to_string(pages_) + " >>";
  return pdf_file(objects_);
}

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

int AddImage(PdfWriter &pdf, int width, int height, const char *colourSpace, const char *filter,
             const std::string &bytes) {
  // A null `filter` leaves the dictionary without a /Filter entry.
  const std::string filtered = filter != nullptr ? std::string(" /Filter /") + filter : "";
  return pdf.AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                           std::to_string(height) + " /ColorSpace /" + colourSpace + " /BitsPerComponent 8" + filtered,
                       bytes);
}

}  // namespace melv::sample
