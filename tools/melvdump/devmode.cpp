// The device-mode block.
#include "devmode.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace melv::dump {

namespace {

constexpr std::size_t kSizeAt = 68;        // dmSize, u16
constexpr std::size_t kExtraAt = 70;       // dmDriverExtra, u16
constexpr std::size_t kSignatureAt = 220;  // "MELV", the private part's first bytes
constexpr std::size_t kVersionAt = 357;    // private version, u32
constexpr std::uint32_t kDriverDevmodeSize = 1236;

}  // namespace

// Fields are read only as far as the payload reaches, and the length and signature checks run only
// when the whole declared payload is held.
void summarise_devmode(Block &block, Reporter &reporter) {
  const Bytes p = block.payload;
  DevmodeSummary &s = block.devmode;
  const Problem here = at_block(block.offset, block.page);
  // Both u16 fields need 72 bytes, and a shorter payload leaves dm_size unset, which is the fault
  // reported below.
  if (p.size() >= kExtraAt + 2) {
    s.dm_size = u16_at(p, kSizeAt);
    s.dm_driver_extra = u16_at(p, kExtraAt);
  }
  if (p.size() >= kSignatureAt + 4) s.signature_ok = std::memcmp(p.data() + kSignatureAt, "MELV", 4) == 0;
  if (p.size() >= kVersionAt + 4) s.private_version = u32_at(p, kVersionAt);
  // A payload shorter than its declared length stops here, before any fault is reported.
  if (p.size() < block.length) return;  // cut by the end of the file

  if (!s.dm_size) {
    reporter.fault(here, "device-mode block of " + std::to_string(block.length) +
                             " bytes cannot hold dmSize and dmDriverExtra");
    return;
  }
  // For example, dmSize 220 and dmDriverExtra 500 sum to 720, so the block must be 1236 bytes,
  // while a sum of 1300 requires 1300.
  const std::uint32_t expected = std::max<std::uint32_t>(*s.dm_size + *s.dm_driver_extra, kDriverDevmodeSize);
  if (block.length != expected)
    reporter.fault(here, "device-mode block of " + std::to_string(block.length) + " bytes, but the larger of dmSize + "
                             "dmDriverExtra (" + std::to_string(*s.dm_size + *s.dm_driver_extra) + ") and 1236 is " +
                             std::to_string(expected));
  // signature_ok stays unset for a payload under 224 bytes, and no fault is reported then.
  if (s.signature_ok && !*s.signature_ok) reporter.fault(here, "device mode has no \"MELV\" signature at 220");
}

}  // namespace melv::dump
