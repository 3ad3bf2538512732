// Colour profiles from outside (a printer's profile handed to the driver,
// a profile file) through OpenColorProfileW, CreateColorTransformW,
// TranslateColors and TranslateBitmapBits.
//
// Checks: a profile is either refused with ERROR_INVALID_PROFILE or opens;
// an opened one either gives a transform or is refused with
// ERROR_INVALID_PROFILE; a transform translates colours and a bitmap row
// without touching a byte outside the output given (guard bytes stay), and
// the row agrees with the single colours as plat/icm.h promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/icm.h"
#include "plat/testing.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr BYTE kGuard = 0xA5;

size_t channels_of(HTRANSFORM t, COLORTYPE &type, BMFORMAT &format) {
  const COLORTYPE types[] = {COLOR_GRAY, COLOR_RGB, COLOR_CMYK};
  const BMFORMAT formats[] = {BM_GRAY, BM_RGBTRIPLETS, BM_CMYKQUADS};
  const size_t channels[] = {1, 3, 4};
  COLOR in{}, out{};
  for (int i = 0; i < 3; ++i) {
    if (TranslateColors(t, &in, 1, COLOR_RGB, &out, types[i])) {
      type = types[i];
      format = formats[i];
      return channels[i];
    }
    check(GetLastError() == ERROR_COLORSPACE_MISMATCH);
  }
  std::abort();
}

void translate(HTRANSFORM t, const uint8_t *data, size_t size) {
  COLORTYPE type = COLOR_RGB;
  BMFORMAT format = BM_RGBTRIPLETS;
  const size_t channels = channels_of(t, type, format);
  const size_t pixel_bytes = channels == 3 ? 3 : channels == 4 ? 4 : 1;
  // Pixels from the input's last bytes, or a fixed set.
  std::vector<BYTE> row = {255, 0, 0, 0, 255, 0, 0, 0, 255, 7, 77, 177};
  for (size_t i = 0; i < row.size() && i < size; ++i) row[i] = data[size - 1 - i];
  const DWORD width = static_cast<DWORD>(row.size() / 3);
  std::vector<COLOR> in(width), out(width + 1);
  for (DWORD x = 0; x < width; ++x)
    in[x].rgb = {WORD(row[x * 3] * 257), WORD(row[x * 3 + 1] * 257), WORD(row[x * 3 + 2] * 257)};
  std::memset(&out[width], kGuard, sizeof(COLOR));
  check(TranslateColors(t, in.data(), width, COLOR_RGB, out.data(), type));
  for (size_t i = 0; i < sizeof(COLOR); ++i) check(reinterpret_cast<const BYTE *>(&out[width])[i] == kGuard);
  std::vector<BYTE> bits(width * pixel_bytes + 16, kGuard);
  check(TranslateBitmapBits(t, row.data(), BM_RGBTRIPLETS, width, 1, 0, bits.data(), format,
                            static_cast<DWORD>(width * pixel_bytes), nullptr, 0));
  for (size_t i = width * pixel_bytes; i < bits.size(); ++i) check(bits[i] == kGuard);
  for (DWORD x = 0; x < width; ++x)
    for (size_t c = 0; c < channels; ++c) {
      WORD w = 0;
      std::memcpy(&w, reinterpret_cast<const BYTE *>(&out[x]) + 2 * c, 2);
      check(bits[x * pixel_bytes + c] == (w * 255u + 32767u) / 65535u);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  PROFILE profile{PROFILE_MEMBUFFER, const_cast<char *>(bytes.data()), static_cast<DWORD>(bytes.size())};
  HPROFILE h = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (h == nullptr) {
    check(GetLastError() == ERROR_INVALID_PROFILE || (size == 0 && GetLastError() == ERROR_INVALID_PARAMETER));
    return 0;
  }
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsSize = sizeof space;
  space.lcsCSType = LCS_sRGB;
  const LCSGAMUTMATCH intents[] = {LCS_GM_BUSINESS, LCS_GM_GRAPHICS, LCS_GM_IMAGES, LCS_GM_ABS_COLORIMETRIC};
  space.lcsIntent = intents[size % 4];
  HTRANSFORM t = CreateColorTransformW(&space, h, nullptr, size % 3 == 0 ? BEST_MODE : NORMAL_MODE);
  if (t == nullptr) {
    check(GetLastError() == ERROR_INVALID_PROFILE);
  } else {
    translate(t, data, size);
    check(DeleteColorTransform(t));
  }
  check(CloseColorProfile(h));
  return 0;
}
