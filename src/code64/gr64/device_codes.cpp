// UTF-16 text in the device's byte codes.
#include "gr64/device_codes.hpp"

#include "plat/engine/codepage.h"

namespace {

constexpr char16_t kLastSingleByte = 0x80;  // U+0080 passes as the byte 0x80
constexpr ULONG kMaxUnitBytes = 2;

}  // namespace

uint32_t GrUnicodeToDeviceCodes(uint8_t *destination, const char16_t *source, uint32_t sourceBytes, uint32_t mode) {
  if (mode != kDeviceCodesMode || destination == nullptr || source == nullptr) return 0;
  uint32_t written = 0;
  // sourceBytes / 2 rounds down, so an odd last byte is never read. Each unit is converted on its
  // own: written grows by one for units up to 0x80, and by the engine's count otherwise.
  for (uint32_t n = 0; n < sourceBytes / sizeof(char16_t); ++n) {
    char16_t unit = source[n];
    if (unit <= kLastSingleByte) {
      destination[written++] = static_cast<uint8_t>(unit);
      continue;
    }
    ULONG bytes = 0;
    // The engine may write at most kMaxUnitBytes bytes at the current end and reports how many it
    // wrote in bytes.
    EngUnicodeToMultiByteN(reinterpret_cast<LPSTR>(destination + written), kMaxUnitBytes, &bytes,
                           reinterpret_cast<PWSTR>(&unit), sizeof unit);
    written += bytes;
  }
  return written;
}

uint32_t GrWideStrLen(const char16_t *text) {
  if (text == nullptr) return 0;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}
