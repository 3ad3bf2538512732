// Icon (.ico) and cursor (.cur) files turned into the resources a module
// holds: each image as it stands in the file (a cursor's with its hot spot
// in front), and the group directory that names them, refusing every image
// the window layer's LoadIconW would not read.
#include <cstring>
#include <string>

#include "melv/little_endian.hpp"
#include "plat/bitmap.h"
#include "resource_set.hpp"

namespace melvres {

namespace {

// The file opens with a 6-byte directory header, followed by one 16-byte entry per image.
constexpr size_t kDirectory = 6, kFileEntry = 16;

// These read little-endian fields, and the caller keeps at+1 or at+3 inside the vector. b[at + 3]
// is widened before the shift by 24 so the top bit does not go into a signed int.
uint16_t u16(const std::vector<uint8_t> &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

using melv::put16;
using melv::put32;

// The bytes an image needs by its header: header, colours, colour part and
// mask.
size_t image_size(const BITMAPINFOHEADER &h) {
  // An icon's biHeight counts the colour part and the mask together, so the image height is half
  // of it. A 32x32 4-bit image has biHeight 64: 40 + 16*4 + 16*32 + 4*32 = 744 bytes.
  const size_t height = static_cast<size_t>(h.biHeight / 2);
  const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed != 0 ? h.biClrUsed : size_t{1} << h.biBitCount) : 0;
  return sizeof h + colours * 4 + (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4 * height +
         (static_cast<size_t>(h.biWidth) + 31) / 32 * 4 * height;
}

}  // namespace

// On success out holds one image per directory entry, in file order, and a group naming them by
// ids first_id, first_id+1 and so on. Because out is reset before the loop, a refusal partway
// through leaves part of a result in it.
bool icon_resources(const std::vector<uint8_t> &file, bool cursor, uint16_t first_id, const Place &at,
                    Diagnostics &diag, IconResources &out) {
  const char *kind = cursor ? "cursor" : "icon";
  auto refuse = [&](const std::string &why) {
    diag.error(at, std::string(kind) + " refused: " + why);
    return false;
  };
  // The directory's first word is reserved and must be 0. The second is the kind: 1 for an icon, 2
  // for a cursor.
  if (file.size() < kDirectory || u16(file, 0) != 0 || u16(file, 2) != (cursor ? 2 : 1))
    return refuse(std::string("not a ") + (cursor ? ".cur" : ".ico") + " file");
  const uint16_t count = u16(file, 4);
  if (count == 0) return refuse("it holds no image");
  // count is a uint16_t, so kFileEntry * count stays small and cannot overflow this size check.
  if (file.size() < kDirectory + kFileEntry * count) return refuse("its directory runs past the end of the file");
  out = IconResources{};
  // The group starts with the same three words as the file's directory header.
  put16(out.group, 0);
  put16(out.group, cursor ? 2 : 1);
  put16(out.group, count);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t e = kDirectory + kFileEntry * i;
    const uint32_t bytes = u32(file, e + 8), offset = u32(file, e + 12);
    const std::string which = "image " + std::to_string(i + 1);
    // offset is tested against the size first so that file.size() - offset cannot wrap. bytes
    // being at least the 40-byte header also keeps the two bytes read next inside the file.
    if (offset > file.size() || bytes > file.size() - offset || bytes < sizeof(BITMAPINFOHEADER))
      return refuse(which + " lies outside the file");
    // PNG data begins with the byte 0x89 followed by 'P'. Those two bytes are enough to refuse it
    // before it is read as a header.
    if (file[offset] == 0x89 && file[offset + 1] == 'P') return refuse(which + " is a PNG image, which is not read");
    BITMAPINFOHEADER h;
    std::memcpy(&h, file.data() + offset, sizeof h);
    const bool depth = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24 ||
                       h.biBitCount == 32;
    // biHeight must be even because it covers the image and its mask, so 512 allows images up to
    // 256 high.
    if (h.biSize != sizeof h || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight <= 0 || h.biHeight % 2 != 0 ||
        h.biHeight > 512 || h.biPlanes != 1 || !depth || h.biCompression != BI_RGB)
      return refuse(which + " is no image of 1, 4, 8, 24 or 32 bits with its mask");
    if (image_size(h) > bytes) return refuse(which + " is shorter than its header says");
    std::vector<uint8_t> image;
    if (cursor) {
      // In a cursor file an entry's words at 4 and 6 hold the hot spot, which goes in front of the
      // image bytes.
      put16(image, u16(file, e + 4));  // the hot spot
      put16(image, u16(file, e + 6));
    }
    image.insert(image.end(), file.begin() + offset, file.begin() + offset + bytes);
    // Ids follow the order in which images are pushed, and the caller numbers the images it stores
    // the same way.
    const uint16_t id = static_cast<uint16_t>(first_id + i);
    if (cursor) {
      // A cursor's group entry takes width, biHeight (still doubled), one plane and the depth from
      // the image header.
      put16(out.group, static_cast<uint32_t>(h.biWidth));
      put16(out.group, static_cast<uint32_t>(h.biHeight));
      put16(out.group, 1);
      put16(out.group, h.biBitCount);
    } else {
      // An icon's group entry copies the width, height and colour-count bytes of the file entry,
      // then writes a zero reserved byte.
      out.group.push_back(file[e]);
      out.group.push_back(file[e + 1]);
      out.group.push_back(file[e + 2]);
      out.group.push_back(0);
      put16(out.group, 1);
      put16(out.group, h.biBitCount);
    }
    // For cursors the size includes the 4 hot-spot bytes placed in front.
    put32(out.group, static_cast<uint32_t>(image.size()));
    put16(out.group, id);
    out.images.push_back(std::move(image));
  }
  return true;
}

}  // namespace melvres
