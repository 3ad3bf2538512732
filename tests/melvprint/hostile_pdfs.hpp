// Small PDFs made to hurt a reader, written by the tests (mini_pdf.hpp): a
// page damaged in its compressed content, objects nested past the
// renderer's limits, a page that saves its state a million times, forms
// that multiply, an image that declares far more pixels than it holds, and
// objects that refer to themselves. Each page also draws a black square
// (kSquare, 100 pt a side, 100 pt from the page's left and bottom edges)
// wherever it is printed whole.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mini_pdf.hpp"

namespace melv::test::hostile {

inline constexpr const char *kSquare = "0 0 0 rg 100 100 100 100 re f\n";

// The bytes Flate-compressed.
inline std::string Deflated(const std::string &bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
            uLong(bytes.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A one-page PDF whose content is compressed.
inline std::string CompressedPage(const std::string &content, const std::string &resources = "",
                                  const std::vector<std::string> &more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
          "] /Contents 4 0 R /Resources << " + resources + " >> >>",
      StreamObject("/Filter /FlateDecode", Deflated(content)),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfFile(objects);
}

// Sixty lines of text whose compressed content has 40 bytes zeroed in its
// middle.
inline std::string DamagedText() {
  std::string text = kSquare + std::string("BT /F1 11 Tf 14 TL 60 780 Td\n");
  for (int line = 1; line <= 60; ++line)
    text += "(Line " + std::to_string(line) + " of the page, and some words to fill it out.) '\n";
  text += "ET\n";
  std::string deflated = Deflated(text);
  deflated.replace(deflated.size() / 2 - 20, 40, 40, '\0');
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) +
                      "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Filter /FlateDecode /Length " + std::to_string(deflated.size()) + " >>\nstream\n" +
                      deflated + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// A function-based shading whose calculator function nests `braces` deep.
inline std::string DeepFunction(int braces) {
  std::string code = "{ ";
  for (int i = 0; i < braces; ++i) code += "{ ";
  code += "pop pop 0.5 ";
  for (int i = 0; i < braces; ++i) code += "} ";
  code += "}";
  return MiniPdf(kSquare + std::string("/Sh1 sh\n"), "/Shading << /Sh1 5 0 R >>",
                 {"<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [300 0 0 300 250 400] "
                  "/Function 6 0 R >>",
                  StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", code)});
}

// A page that saves its graphics state `saves` times, nested.
inline std::string DeepSaves(int saves) {
  std::string content;
  content.reserve(size_t(saves) * 2 + 64);
  for (int i = 0; i < saves; ++i) content += "q\n";
  return CompressedPage(content + kSquare);
}

// Forms `levels` deep, each drawing the next `copies` times.
inline std::string FormBomb(int levels, int copies) {
  std::vector<std::string> forms;
  for (int level = 0; level < levels; ++level) {
    const int number = 5 + level;
    std::string content;
    std::string resources;
    if (level + 1 < levels) {
      for (int i = 0; i < copies; ++i)
        content += "q 0.9 0 0 0.9 " + std::to_string(i) + " " + std::to_string(i) + " cm /X Do Q\n";
      resources = " /Resources << /XObject << /X " + std::to_string(number + 1) + " 0 R >> >>";
    } else {
      content = kSquare;
    }
    forms.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842]" + resources, content));
  }
  return MiniPdf("/X Do\n", "/XObject << /X 5 0 R >>", forms);
}

// Forms (tiling patterns with `pattern`) `depth` deep, each through its own
// resources.
inline std::string DeepChain(int depth, bool pattern) {
  std::vector<std::string> chain;
  for (int level = 0; level < depth; ++level) {
    const std::string next = std::to_string(5 + level + 1);
    const bool last = level + 1 == depth;
    if (pattern)
      chain.push_back(StreamObject(
          "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20" +
              (last ? std::string() : " /Resources << /Pattern << /P " + next + " 0 R >> >>"),
          last ? "0 0 0 rg 0 0 10 10 re f" : "/Pattern cs /P scn 0 0 20 20 re f"));
    else
      chain.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842]" +
                                       (last ? std::string() : " /Resources << /XObject << /X " + next + " 0 R >> >>"),
                                   last ? kSquare : "/X Do"));
  }
  return pattern ? MiniPdf(kSquare + std::string("/Pattern cs /P scn 300 300 200 200 re f\n"),
                           "/Pattern << /P 5 0 R >>", chain)
                 : MiniPdf("/X Do\n", "/XObject << /X 5 0 R >>", chain);
}

// Forms `depth` deep, none with resources of its own: each names the next
// from the page's resources, which it inherits; the page draws `before`
// first.
inline std::string InheritedChain(int depth, const std::string &before = "") {
  std::vector<std::string> chain;
  std::string names;
  for (int level = 0; level < depth; ++level) {
    const std::string next = "/X" + std::to_string(level + 1);
    names += "/X" + std::to_string(level) + " " + std::to_string(5 + level) + " 0 R ";
    chain.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842]",
                                 level + 1 == depth ? kSquare : next + " Do"));
  }
  return MiniPdf(before + "/X0 Do\n", "/XObject << " + names + ">>", chain);
}

// An image declaring `side` x `side` grey pixels, 100 bytes of them given,
// drawn 200 pt wide under the square.
inline std::string HugeImage(int side) {
  const std::string dims = "/Width " + std::to_string(side) + " /Height " + std::to_string(side);
  return MiniPdf("q 200 0 0 200 300 500 cm /I Do Q\n" + std::string(kSquare), "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image " + dims +
                                   " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                               Deflated(std::string(100, '\xff')))});
}

// An image declaring `width` x `height` pixels of `kind` ("/ColorSpace
// /DeviceRGB /BitsPerComponent 8", "/ImageMask true"...), `bytes` bytes of
// its data given, drawn as HugeImage's.
inline std::string DeclaredImage(const std::string &kind, uint64_t width, uint64_t height, size_t bytes = 100) {
  return MiniPdf("q 200 0 0 200 300 500 cm /I Do Q\n" + std::string(kSquare), "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                   std::to_string(height) + " " + kind + " /Filter /FlateDecode",
                               Deflated(std::string(bytes, '\xff')))});
}

// A progressive JPEG of 32 x 24 grey pixels (written for these tests).
inline constexpr const char *kJpegHex =
    "FFD8FFDB004300100B0C0E0C0A100E0D0E1211101318281A181616183123251D283A333D3C3933383740485C4E4044574537"
    "38506D51575F626768673E4D71797064785C656763FFC2000B080018002001011100FFC40016000101010000000000000000"
    "0000000000050406FFDA0008010100000001210429CE208412208663FFC4001A100003010101010000000000000000000000"
    "010203130521FFDA0008010100010502844221175CB18442211E857C8442211AD75DFF00FFC4001B10000104030000000000"
    "000000000000000200012051031081FFDA0008010100063F02D91D34031F60676EBFFFC4001E100001030403000000000000"
    "0000000000110120510021314110B1C1FFDA0008010100013F21E40C65A0CE9805B227D27AC00280581184AFFFDA00080101"
    "00000010FF00FF00FFC4001B10010003010003000000000000000000000100113121518191FFDA0008010100013F10CE6733"
    "828A166A517C0D795099CCE670C512A9D3655F4CEDFC9EF399CCE1A155184B3D29EF409FFFD9";

// The JPEG above, whole or cut after `hexDigits` of its digits, drawn
// 150 x 112.5 pt at the page's top left, beside the square.
inline std::string JpegPage(size_t hexDigits = std::string::npos) {
  return MiniPdf("q 150 0 0 112.5 50 700 cm /I Do Q\n" + std::string(kSquare), "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /Filter [/ASCIIHexDecode /DCTDecode]",
                               std::string(kJpegHex).substr(0, hexDigits) + ">")});
}

// An image (or a stencil mask) of 40 x 30 pixels whose compressed data is
// whole but holds only its first `rows` rows, drawn there too, after
// `before`.
inline std::string ShortImage(int rows, bool mask, const std::string &before = "") {
  const std::string kind = mask ? "/ImageMask true /BitsPerComponent 1" : "/ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::string data(size_t(rows) * (mask ? 5 : 40), '\x40');
  return MiniPdf(before + "q 150 0 0 112.5 50 700 cm /I Do Q\n" + std::string(kSquare), "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width 40 /Height 30 " + kind + " /Filter /FlateDecode",
                               Deflated(data))});
}

// A grey image of 40 x 30 pixels with a soft mask of its size whose
// compressed data is whole but holds only its first `rows` rows.
inline std::string ShortSoftMask(int rows) {
  return MiniPdf("q 150 0 0 112.5 50 700 cm /I Do Q\n" + std::string(kSquare), "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /SMask 6 0 R /Filter /FlateDecode",
                               Deflated(std::string(1200, '\x40'))),
                  StreamObject("/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /Filter /FlateDecode",
                               Deflated(std::string(size_t(rows) * 40, '\xC0')))});
}

// A form that draws itself; two forms that draw each other.
inline std::string SelfDrawingForm() {
  return MiniPdf("/X Do\n", "/XObject << /X 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /X 5 0 R "
                               ">> >>",
                               kSquare + std::string("/X Do"))});
}
inline std::string FormsDrawingEachOther() {
  return MiniPdf("/X Do\n", "/XObject << /X 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /Y 6 0 R "
                               ">> >>",
                               "/Y Do " + std::string(kSquare)),
                  StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /X 5 0 R "
                               ">> >>",
                               "/X Do")});
}

// A page tree whose node lists itself among its pages: two pages counted,
// one there.
inline std::string PageTreeLoop() {
  return PdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(kA4MediaBox) + "] /Contents 4 0 R >>",
                  StreamObject("", kSquare)});
}

// The square's page whose startxref points past the file's end.
inline std::string BrokenStartxref() {
  std::string pdf = MiniPdf(kSquare);
  const size_t at = pdf.rfind("startxref\n") + 10;
  pdf.replace(at, pdf.find('\n', at) - at, "999999");
  return pdf;
}

}  // namespace melv::test::hostile
