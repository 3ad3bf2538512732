// A caller's device mode through melvui's DrvConvertDevMode in every mode:
// the first byte picks the mode (CDM_CONVERT, CDM_CONVERT351,
// CDM_DRIVER_DEFAULT or another; with bit 0x80 clear the printer's stored
// per-printer ini is removed first, so most conversions stop after the
// conversion proper and the slow reload runs for the rest), the next two the caller's *pcbNeeded
// (0-2047), the next four the output block's dmSize and dmDriverExtra as
// the spooler sets them; the rest is the input device mode in a block of
// exactly the size its dmSize and dmDriverExtra claim (at least the 72
// bytes that hold them), so a read past it is caught. The output block is
// *pcbNeeded bytes followed by a guard that must stay as it was; the input
// must not change; a success reports the size it wrote, never more than
// the block.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "plat/files.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"
#include "ui64/conversion/conversion.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
constexpr size_t kHeader = 7;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xEE;
constexpr DWORD kModes[] = {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT, 0x40};

using melv::fuzz::Get16;

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "DrvConvertDevMode went wrong: %s\n", what);
  __builtin_trap();
}

std::u16string g_printerIni;

// Aborts when the printer cannot be had: no input could be judged.
void AddPrinter() {
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  // The spooler calls the conversion as an administrator, who may set a
  // printer up.
  std::ofstream(std::filesystem::path(root) / "platform.ini") << "[clock]\nmode = manual\n[identity]\nadministrator = 1\n";
  PlatTestReloadSettings();
  UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
  if (printer == nullptr) abort();
  char16_t path[kUisPathChars] = {};
  if (!UisGetStampIniPath(printer, kStampShared, nullptr, path)) abort();
  g_printerIni = path;
  ClosePrinter(printer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool added = (AddPrinter(), true);
  (void)added;
  if (size < kHeader + kSizesEnd) return 0;
  const DWORD mode = kModes[data[0] % 4];
  const size_t capacity = Get16(data + 1) & 0x7FF;
  std::vector<uint8_t> input = melv::fuzz::ClaimedDevmodeBlock(data + kHeader, size - kHeader);
  auto *output = static_cast<uint8_t *>(malloc(capacity + kGuard));
  if (output) {
    const std::vector<uint8_t> given = input;
    std::memset(output, 0, capacity);
    std::memset(output + capacity, kGuardByte, kGuard);
    // The spooler's output sizes, as far as the block holds them.
    if (capacity >= kSizesEnd) {
      std::memcpy(output + offsetof(DEVMODEW, dmSize), data + 3, 2);
      std::memcpy(output + offsetof(DEVMODEW, dmDriverExtra), data + 5, 2);
    }
    if (!(data[0] & 0x80)) DeleteFileW(g_printerIni.c_str());
    PlatTestAdvanceClock(1000);
    LONG needed = static_cast<LONG>(capacity);
    const BOOL answer = UiConvertDevMode(u"Kestro A", reinterpret_cast<DEVMODEW *>(input.data()),
                                         reinterpret_cast<DEVMODEW *>(output), &needed, mode);
    for (size_t at = capacity; at < capacity + kGuard; ++at)
      if (output[at] != kGuardByte) Fail("a write past *pcbNeeded");
    if (input != given) Fail("the caller's device mode changed");
    if (answer && (needed < 0 || static_cast<size_t>(needed) > capacity)) Fail("a success reporting more than the block");
  }
  free(output);
  return 0;
}
