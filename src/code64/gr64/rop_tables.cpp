// ROP and mix tables of the drawing entries.
#include "gr64/rop_tables.hpp"

#include <array>

#include "gr64/writer/state_cache.hpp"

namespace {

// Only the sixteen ROP3s that ignore the source have a mix: ROP3 x has
// mix n when x = ((n - 1) & 3) * 0x05 + ((n - 1) >> 2) * 0x50.
constexpr std::array<uint8_t, 256> MakeRop3ToMix() {
  std::array<uint8_t, 256> table{};
  for (uint32_t mix = 1; mix <= 16; ++mix) table[((mix - 1) & 3) * 0x05 + ((mix - 1) >> 2) * 0x50] = uint8_t(mix);
  return table;
}
constexpr std::array<uint8_t, 256> kRop3ToMix = MakeRop3ToMix();
static_assert(kRop3ToMix[0x00] == 1 && kRop3ToMix[0x0F] == 4 && kRop3ToMix[0x5A] == 7 && kRop3ToMix[0xAA] == 11 &&
              kRop3ToMix[0xF0] == 13 && kRop3ToMix[0xFF] == 16 && kRop3ToMix[0xCC] == 0);

}  // namespace

uint32_t GrMapRop4(uint32_t rop4) { return kRop3ToMix[rop4 & 0xFF] | uint32_t{kRop3ToMix[(rop4 >> 8) & 0xFF]} << 8; }

uint8_t GrMixToRopText(uint8_t mix) { return OutMixToRop(mix); }

uint8_t GrRop3FromRasterOp(uint32_t rasterOp) { return static_cast<uint8_t>(rasterOp >> 16); }

uint32_t GrScanlineBytes(ULONG format, uint32_t width) {
  const uint64_t pixels = width;
  if (format == BMF_32BPP) return static_cast<uint32_t>((pixels * 32 + 7) / 8);
  uint64_t bits = pixels;
  switch (format) {
    case BMF_4BPP: bits = pixels * 4; break;
    case BMF_8BPP: bits = pixels * 8; break;
    case BMF_16BPP: bits = pixels * 16; break;
    case BMF_24BPP: bits = pixels * 24; break;
    default: break;
  }
  return static_cast<uint32_t>(((bits + 7) / 8 + 3) & ~uint64_t{3});
}
