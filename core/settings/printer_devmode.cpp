// The printer's stored default device mode.
#include "core/printer_devmode.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/devmode.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/system_services.hpp"
#include "plat/spooler.h"

// Returns the device mode only when it lies inside the block the spooler returned. pDevMode must
// not lie before the block, there must be room for the members up to dmDriverExtra, and dmSize
// plus dmDriverExtra must fit in the rest. Otherwise it returns null.
const uint8_t *PerDevmodeInBlock(const PRINTER_INFO_2W *info, uint32_t blockSize) {
  if (!info || !info->pDevMode) return nullptr;
  constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(uint16_t);
  const auto begin = reinterpret_cast<uintptr_t>(info);
  const auto at = reinterpret_cast<uintptr_t>(info->pDevMode);
  // For example, in a 1000-byte block with the device mode at offset 900, room is 100, so a dmSize
  // of 220 fails the final test.
  if (at < begin || at - begin > blockSize || blockSize - (at - begin) < kSizesEnd) return nullptr;
  const size_t room = blockSize - (at - begin);
  const auto *devmode = reinterpret_cast<const uint8_t *>(info->pDevMode);
  uint16_t size = 0, extra = 0;
  // The sizes are copied with memcpy so that the device mode's alignment does not matter.
  std::memcpy(&size, devmode + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, devmode + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  return size_t{size} + extra <= room ? devmode : nullptr;
}

// Returns 0 when the buffer or the printer info is missing, or when the stored sizes differ from
// this driver's. Otherwise it returns what CfgIsOwnPrivateSize says of the copy.
int PerLoadPrinterDevmode(SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  uint32_t blockSize = 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2, &blockSize));
  if (!info) return 0;
  int accepted = 0;
  const auto *stored = reinterpret_cast<const DEVMODEW *>(PerDevmodeInBlock(info, blockSize));
  if (stored && stored->dmSpecVersion != 0 && stored->dmSize == kPublicDevmodeSize &&
      stored->dmDriverExtra == kPrivateDevmodeSize) {
    std::memcpy(context->buffer, stored, kDevmodeSize);
    accepted = CfgIsOwnPrivateSize(context->buffer);
  }
  // The info block is freed on every path after a successful fetch, so stored must not be used
  // after this line.
  CfgFree(info);
  return accepted;
}
