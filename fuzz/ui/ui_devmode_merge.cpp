// An application's device mode through melvui's DrvDocumentProperties
// without a prompt: the first byte picks the caller's mode bits (DM_UPDATE,
// DM_COPY, DM_MODIFY, DM_NOPERMISSION, DM_USER_DEFAULT; never DM_PROMPT),
// the rest is the input device mode in a block of exactly the size its
// dmSize and dmDriverExtra claim (at least the 72 bytes that hold them), so
// a read past it is caught. The output lies in a block of 1236 bytes and a
// guard that must stay as it was; the input must not change; the answer is
// IDOK, IDCANCEL or a failure, and a written output is the driver's size.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_bytes.hpp"
#include "plat/testing.h"
#include "ui_fuzz_printer.hpp"
#include "ui64/entry/ui_entry.hpp"

namespace {

constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xEE;
constexpr DWORD kModes = DM_UPDATE | DM_COPY | DM_MODIFY | DM_NOPERMISSION | DM_USER_DEFAULT;

using melv::fuzz::Get16;

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "DrvDocumentProperties went wrong: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static HANDLE printer = melv::fuzz::OpenUiFuzzPrinter();
  if (size < 1 + kSizesEnd) return 0;
  const DWORD mode = data[0] & kModes;
  std::vector<uint8_t> input = melv::fuzz::ClaimedDevmodeBlock(data + 1, size - 1);
  auto *output = static_cast<uint8_t *>(malloc(kUiDevmodeBytes + kGuard));
  if (output) {
    const std::vector<uint8_t> given = input;
    std::memset(output, kGuardByte, kUiDevmodeBytes + kGuard);
    // The parked context of the input before must not hold this one's.
    PlatTestAdvanceClock(1000);
    const LONG answer = UiDocumentProperties(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW *>(output),
                                             reinterpret_cast<DEVMODEW *>(input.data()), mode ? mode : DM_MODIFY);
    if (answer != IDOK && answer != IDCANCEL && answer >= 0) Fail("an answer that is neither IDOK, IDCANCEL nor a failure");
    for (size_t at = kUiDevmodeBytes; at < kUiDevmodeBytes + kGuard; ++at)
      if (output[at] != kGuardByte) Fail("a write past the 1236 bytes");
    if (input != given) Fail("the caller's device mode changed");
    if (answer == IDOK && (mode & (DM_UPDATE | DM_COPY)) && output[0] != kGuardByte &&
        size_t{Get16(output + offsetof(DEVMODEW, dmSize))} + Get16(output + offsetof(DEVMODEW, dmDriverExtra)) >
            kUiDevmodeBytes)
      Fail("an output that claims more than the driver's size");
  }
  free(output);
  return 0;
}
