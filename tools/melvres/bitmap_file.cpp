// .bmp files turned into packed device-independent bitmaps, refusing every
// format the layer's LoadBitmapW does not read.
#include <cstring>

#include "plat/bitmap.h"
#include "resource_set.hpp"

namespace melvres {

namespace {

// These are the fixed sizes of the file header and the info header, 14 and 40 bytes. Only the
// 40-byte info header form is accepted.
constexpr size_t kFileHeader = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeader = sizeof(BITMAPINFOHEADER);
// This caps the width and the absolute height, so width*rows stays within 2^30 before any buffer
// is sized.
constexpr LONG kMaxSide = 32768;

// Copying through memcpy reads unaligned fields. The caller must make sure that at+sizeof(T) lies
// inside bytes; the size check before the first read covers both reads.
template <typename T>
T read_at(const std::vector<uint8_t> &bytes, size_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

}  // namespace

// The result is the info header, then the colour table, then the pixel bits, with the file header
// dropped. An empty vector is the only sign of refusal, so callers that need to tell refusal apart
// count the diagnostics.
std::vector<uint8_t> packed_bitmap(const std::vector<uint8_t> &file, const Place &at, Diagnostics &diag) {
  auto refuse = [&](const std::string &why) {
    diag.error(at, "bitmap refused: " + why);
    return std::vector<uint8_t>{};
  };
  if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M')
    return refuse("not a .bmp file (no \"BM\" header)");
  // bfOffBits sits at byte 10 of the file header and gives where the pixel bits start.
  const auto offset = read_at<DWORD>(file, 10);
  BITMAPINFOHEADER h = read_at<BITMAPINFOHEADER>(file, kFileHeader);
  if (h.biSize != kInfoHeader) return refuse("its header is " + std::to_string(h.biSize) + " bytes, not 40");
  // A negative height means top-down rows and is accepted down to -kMaxSide. A height of zero is
  // refused.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
    return refuse("width or height out of range");
  if (h.biPlanes != 1) return refuse("planes must be 1");
  const bool rle = h.biCompression == BI_RLE8;
  if (h.biBitCount == 8) {
    if (h.biCompression != BI_RGB && !rle) return refuse("8-bit bitmaps must be BI_RGB or BI_RLE8");
  } else if (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 24) {
    if (h.biCompression != BI_RGB) return refuse(std::to_string(h.biBitCount) + "-bit bitmaps must be BI_RGB");
  } else {
    return refuse(std::to_string(h.biBitCount) + " bits per pixel (1, 4, 8 or 24 are read)");
  }
  if (rle && h.biHeight < 0) return refuse("a BI_RLE8 bitmap must be bottom-up");
  // A palettised depth allows 1<<bits colours (4 bits gives 16). 24-bit images get 256 as the
  // ceiling for biClrUsed, and when biClrUsed is 0 they have no table at all.
  const size_t full = h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 256;
  const size_t colours = h.biBitCount <= 8 && h.biClrUsed == 0 ? full : h.biClrUsed;
  if (colours > full) return refuse("more than " + std::to_string(full) + " colours");
  const size_t table = colours * sizeof(RGBQUAD);
  // Checking offset against file.size() here is what keeps the later file.size() - offset from
  // wrapping.
  if (kFileHeader + kInfoHeader + table > file.size() || offset < kFileHeader + kInfoHeader + table ||
      offset > file.size())
    return refuse("colour table or bits outside the file");
  const size_t width = static_cast<size_t>(h.biWidth);
  const size_t rows = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  size_t bits_size = 0;
  if (rle) {
    // The bits stay RLE-compressed in the result. They are decoded into a scratch buffer only to
    // prove they are well formed.
    bits_size = h.biSizeImage != 0 ? h.biSizeImage : file.size() - offset;
    if (bits_size > file.size() - offset) return refuse("BI_RLE8 data runs past the end of the file");
    std::vector<uint8_t> pixels(width * rows);
    if (!PlatDecodeRle8(file.data() + offset, bits_size, h.biWidth, static_cast<LONG>(rows), pixels.data(), width))
      return refuse("malformed BI_RLE8 data");
  } else {
    // Rows are padded to 4 bytes. At width 10 and 24 bits a row holds 240 bits, and (240+31)/32*4
    // gives 32 bytes.
    const size_t stride = (width * h.biBitCount + 31) / 32 * 4;
    bits_size = stride * rows;
    if (bits_size > file.size() - offset) return refuse("pixel rows run past the end of the file");
  }
  // The header is rewritten so biSizeImage and biClrUsed state exactly the bits and table the
  // packed form carries.
  h.biSizeImage = static_cast<DWORD>(bits_size);
  h.biClrUsed = static_cast<DWORD>(colours);
  std::vector<uint8_t> packed(kInfoHeader + table + bits_size);
  std::memcpy(packed.data(), &h, kInfoHeader);
  std::memcpy(packed.data() + kInfoHeader, file.data() + kFileHeader + kInfoHeader, table);
  std::memcpy(packed.data() + kInfoHeader + table, file.data() + offset, bits_size);
  return packed;
}

}  // namespace melvres
