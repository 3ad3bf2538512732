// An application's device mode through melvui's capability queries that
// take one (DrvDeviceCapabilities on a settings context): the first byte
// picks the query, the rest is the device mode in a block of exactly the
// size its dmSize and dmDriverExtra claim (at least the 72 bytes that hold
// them), so a read past it is caught. Each query is asked for its count and
// then filled into a block of that count's entries and a guard: the fill
// answers the same count, writes nothing past the counted entries, and the
// caller's device mode does not change.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_bytes.hpp"
#include "plat/testing.h"
#include "ui_fuzz_printer.hpp"
#include "ui64/capabilities/device_capabilities.hpp"
#include "ui64/entry/ui_entry.hpp"

namespace {

constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xEE;

// The queries answered on a context and the bytes of one output entry (0:
// nothing is written).
struct ContextQuery {
  WORD index;
  size_t entryBytes;
};
constexpr ContextQuery kQueries[] = {
    {DC_FIELDS, 0},       {DC_PAPERS, 2},           {DC_PAPERSIZE, 8},          {DC_BINS, 2},
    {DC_BINNAMES, 2 * CCHBINNAME}, {DC_ENUMRESOLUTIONS, 8}, {DC_TRUETYPE, 0}, {DC_PAPERNAMES, 2 * CCHPAPERNAME},
    {DC_BINADJUST, 0},    {DC_EMF_COMPLIANT, 0},    {DC_DATATYPE_PRODUCED, 0},  {DC_COLLATE, 0},
    {DC_MEDIAREADY, 2 * CCHPAPERNAME}, {DC_STAPLE, 0},
};
constexpr size_t kQueryCount = sizeof kQueries / sizeof kQueries[0];

using melv::fuzz::Get16;

[[noreturn]] void Fail(WORD index, const char *what) {
  fprintf(stderr, "DrvDeviceCapabilities %u went wrong: %s\n", index, what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static HANDLE printer = melv::fuzz::OpenUiFuzzPrinter();
  if (size < 1 + kSizesEnd) return 0;
  const ContextQuery &query = kQueries[data[0] % kQueryCount];
  const uint8_t *bytes = data + 1;
  const size_t length = size - 1;
  const size_t claimed =
      size_t{Get16(bytes + offsetof(DEVMODEW, dmSize))} + Get16(bytes + offsetof(DEVMODEW, dmDriverExtra));
  const size_t block = claimed < kSizesEnd ? kSizesEnd : claimed;
  std::vector<uint8_t> input(block, 0);
  std::memcpy(input.data(), bytes, length < block ? length : block);
  const std::vector<uint8_t> given = input;
  auto *devmode = reinterpret_cast<DEVMODEW *>(input.data());
  // The parked context of the input before must not hold this one's.
  PlatTestAdvanceClock(1000);
  const auto count = static_cast<LONG>(UiDeviceCapabilities(printer, nullptr, query.index, nullptr, devmode));
  const size_t entries = count > 0 && query.entryBytes ? static_cast<size_t>(count) : 0;
  std::vector<uint8_t> output(entries * query.entryBytes + kGuard, kGuardByte);
  const auto filled = static_cast<LONG>(UiDeviceCapabilities(printer, nullptr, query.index, output.data(), devmode));
  if (query.entryBytes && filled != count) Fail(query.index, "a fill that answers another count than the count");
  for (size_t at = entries * query.entryBytes; at < output.size(); ++at)
    if (output[at] != kGuardByte) Fail(query.index, "a write past the counted entries");
  if (input != given) Fail(query.index, "the caller's device mode changed");
  return 0;
}
