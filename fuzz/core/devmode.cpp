// A device mode from outside, in a block of the size its own dmSize and
// dmDriverExtra claim (the callers' contract): its dmSpecVersion, the
// acceptance and version tests, and its conversion and import into the
// driver's device mode and into a copy of itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/devmode.hpp"
#include "core/model_types.hpp"
#include "plat/devmode.h"

namespace {

uint16_t Get16(const uint8_t *data, size_t at) {
  uint16_t value;
  std::memcpy(&value, data + at, sizeof value);
  return value;
}

std::vector<uint8_t> OwnDevmode() {
  std::vector<uint8_t> own(kDevmodeSize);
  const uint16_t header[4] = {0x401, 0x400, kPublicDevmodeSize, kPrivateDevmodeSize};
  std::memcpy(own.data() + offsetof(DEVMODEW, dmSpecVersion), header, sizeof header);
  CfgInitPrivateHeader(own.data(), nullptr);
  return own;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
  if (size < kHeaderEnd) return 0;
  const size_t claimed = size_t{Get16(data, offsetof(DEVMODEW, dmSize))} + Get16(data, offsetof(DEVMODEW, dmDriverExtra));
  std::vector<uint8_t> source(std::max(claimed, kHeaderEnd));
  std::memcpy(source.data(), data, std::min(size, source.size()));
  CfgGetDevmodeSpecVersion(source.data());
  CfgIsOwnPrivateDevmode(source.data());
  CfgIsOwnPrivateSize(source.data());
  CfgIsOwnPrivateFamily(source.data());
  CfgCheckPrivateVersion(source.data());
  std::vector<uint8_t> target = OwnDevmode();
  CfgConvertDevmode(source.data(), target.data());
  target = OwnDevmode();
  CfgImportDevmode(source.data(), target.data());
  std::vector<uint8_t> self = source;
  CfgConvertDevmode(OwnDevmode().data(), self.data());
  return 0;
}
