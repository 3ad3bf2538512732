// A PDF written object by object, for pages whose operators must be
// exactly what the page is about (cairo would join, clip or re-encode
// them): pages of any size, each a content stream and its resources, and
// the objects they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melv::sample {

class PdfWriter {
 public:
  PdfWriter();

  // Adds an object of the body given; its number, for "N 0 R".
  int Add(std::string body);
  // Adds a stream of the dictionary entries and the bytes given, its
  // /Length added.
  int AddStream(const std::string &entries, const std::string &bytes);
  // The bytes deflated, for a stream of /Filter /FlateDecode.
  static std::string Deflated(const std::string &bytes);

  // Adds a page of `width` x `height` points drawing `content` (deflated
  // here) with `resources` (the inside of its dictionary).
  void AddPage(double width, double height, const std::string &content, const std::string &resources);

  // The file: its objects, the page tree, the cross-reference table.
  std::string Finish();

 private:
  std::vector<std::string> objects_;
  std::string kids_;
  int pages_ = 0;
};

// A number as PDF writes it: up to three decimals, no trailing zeros.
std::string Number(double value);

// A reference to object `number`.
std::string Ref(int number);

// An image XObject's stream of `width` x `height` pixels of 8-bit samples
// in `colourSpace`, its bytes filtered by `filter` (none for nullptr).
int AddImage(PdfWriter &pdf, int width, int height, const char *colourSpace, const char *filter,
             const std::string &bytes);

inline std::string Bytes(const std::vector<uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace melv::sample
