// Small PDFs written by the tests: one page (A4 unless the test gives
// another media box or a /Rotate) whose content stream, resources and
// further objects (numbered from 5) the test gives, or A4 pages of the
// content streams given, with a correct cross-reference table, so each case
// shows exactly the operators it is about.
#pragma once

#include <string>
#include <vector>

#include "melv/pdf_file.hpp"

namespace melv::test {

inline constexpr const char *kA4MediaBox = "0 0 595.276 841.89";

// A PDF file of the objects given, numbered from 1, the first the catalog.
inline std::string PdfFile(const std::vector<std::string> &objects) { return pdf_file(objects); }

inline std::string MiniPdf(const std::string &content, const std::string &resources = "",
                           const std::vector<std::string> &more = {}, const std::string &mediaBox = kA4MediaBox,
                           int rotate = 0) {
  const std::string rotation = rotate != 0 ? " /Rotate " + std::to_string(rotate) : "";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "]" + rotation + " /Contents 4 0 R /Resources << " +
          resources + " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfFile(objects);
}

// A PDF of A4 pages, one for each content stream, sharing the resources;
// further objects follow the pages (numbered from 3 + 2 x pages).
inline std::string MiniPdfPages(const std::vector<std::string> &contents, const std::string &resources,
                                const std::vector<std::string> &more = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const std::string &content : contents) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) + "] /Contents " +
                      std::to_string(page + 1) + " 0 R /Resources << " + resources + " >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfFile(objects);
}

// A stream object of a form or pattern: its dictionary entries and content.
inline std::string StreamObject(const std::string &entries, const std::string &content) {
  return "<< " + entries + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// A shading mesh's data: a coordinate as 16 big-endian bits over
// [0, range], a flag or colour component as a byte.
inline std::string MeshCoordinate(double value, double range) {
  const auto v = static_cast<unsigned>(value / range * 65535 + 0.5);
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
inline std::string MeshByte(int v) { return std::string(1, static_cast<char>(v)); }

}  // namespace melv::test
