// Copies between device modes of other sizes and dmSpecVersion values.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/devmode.hpp"
#include "core/model_types.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

namespace {

constexpr size_t kAtSpecVersion = offsetof(DEVMODEW, dmSpecVersion);
constexpr size_t kAtDriverVersion = offsetof(DEVMODEW, dmDriverVersion);
constexpr size_t kAtSize = offsetof(DEVMODEW, dmSize);
constexpr size_t kAtDriverExtra = offsetof(DEVMODEW, dmDriverExtra);

// Public part of a conversion: the smaller public size from the source, the
// target's own header members kept and its dmSpecVersion set. → bytes copied.
uint32_t CopyPublicPart(const uint8_t *source, uint8_t *target, uint16_t targetSpec) {
  const uint16_t driverVersion = melv::dm::Get16(target, kAtDriverVersion);
  const uint16_t size = melv::dm::Get16(target, kAtSize);
  const uint16_t extra = melv::dm::Get16(target, kAtDriverExtra);
  const uint32_t count = std::min(melv::dm::Get16(source, kAtSize), size);
  std::memmove(target, source, count);
  melv::dm::Put16(target, kAtDriverVersion, driverVersion);
  melv::dm::Put16(target, kAtSize, size);
  melv::dm::Put16(target, kAtDriverExtra, extra);
  melv::dm::Put16(target, kAtSpecVersion, targetSpec);
  return count;
}

// Private part: at most `limit` bytes, the smaller of both private sizes;
// a whole private part gets the settings buffer's area bases. → bytes copied.
uint32_t CopyPrivatePart(const uint8_t *source, uint8_t *target, uint32_t limit) {
  const uint32_t count = std::min<uint32_t>(melv::dm::Get16(target, kAtDriverExtra), limit);
  std::memmove(target + melv::dm::Get16(target, kAtSize), source + melv::dm::Get16(source, kAtSize), count);
  if (count == kPrivateDevmodeSize) CfgFixPrivateAreaBases(target);
  return count;
}

}  // namespace

uint16_t CfgGetDevmodeSpecVersion(const uint8_t *devmode) {
  if (!devmode) return 0;
  switch (melv::dm::Get16(devmode, kAtSize)) {
    case 188: return kSpecVersion188;
    case 212: return kSpecVersion212;
    case 220: return kSpecVersion220;
    default: return melv::dm::Get16(devmode, kAtSpecVersion);
  }
}

int CfgConvertDevmode(const uint8_t *source, uint8_t *target) {
  if (!source || !target) return -1;
  const uint16_t targetSpec = CfgGetDevmodeSpecVersion(target);
  const uint16_t sourceSpec = CfgGetDevmodeSpecVersion(source);
  if (targetSpec == 0 || sourceSpec == 0) return -1;
  if (melv::dm::Get16(source, kAtSize) != kPublicDevmodeSize && sourceSpec != kSpecVersion188) return -1;
  const uint32_t publicCount = CopyPublicPart(source, target, targetSpec);
  return static_cast<int>(publicCount + CopyPrivatePart(source, target, melv::dm::Get16(source, kAtDriverExtra)));
}

int CfgImportDevmode(const uint8_t *source, uint8_t *target) {
  if (!source || !target) return -1;
  const uint16_t targetSpec = CfgGetDevmodeSpecVersion(target);
  if (CfgGetDevmodeSpecVersion(source) == kSpecVersion188) return CfgConvertDevmode(source, target);
  const uint32_t publicCount = CopyPublicPart(source, target, targetSpec);
  // Another driver's private part (or another version of ours) never enters.
  if (melv::dm::Get16(source, kAtDriverExtra) != kPrivateDevmodeSize ||
      melv::dm::Get16(source, kAtDriverVersion) != melv::dm::Get16(target, kAtDriverVersion))
    return -1;
  return static_cast<int>(publicCount + CopyPrivatePart(source, target, kPrivateDevmodeSize));
}

void CfgFixPrivateAreaBases(uint8_t *devmode) {
  if (!devmode) return;
  // At the settings buffer's fixed places, which item access reads.
  for (int area = 1; area <= 3; ++area) melv::dm::Put16(devmode, kAreaBaseField[area], kAreaBase[area]);
}
