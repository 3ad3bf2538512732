// A printer's stored default device mode from outside (a damaged or foreign
// spooler store): a settings context of open kind 1 or 3 opens on the
// printer (its buffer loaded from the stored device mode, or rebuilt and the
// stored one adopted), and a new settings buffer of the other kind follows.
// Bit 1 of the first byte picks the kind; neither kind reads the stored
// settings, so runs stay with the device mode.
// Bit 0 of the first byte hands the stored bytes out as they are, whatever
// sizes they state (as a foreign spooler might); otherwise the stand-in
// spooler leaves out one that does not fit. The rest is the device mode.
//
// Checks: the context opens; its buffer and the adopted one carry the
// driver's own device-mode sizes.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/driver_folder.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/settings_context.hpp"
#include "file_helpers.hpp"
#include "plat/devmode.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

constexpr const char16_t *kPrinter = u"Kestro A";

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The test driver with the model's description as its data file, and a
// printer of it with a device mode to replace.
HANDLE Printer() {
  static HANDLE printer = [] {
    // The device-mode readers are under test, not the disk or the store's
    // cache: each input is a new store file, which the cache may trust at once.
    std::ofstream(std::string(PlatTestRoot()) + "/platform.ini") << "[files]\ndurable_writes = 0\n";
    PlatTestReloadSettings();
    PlatTestSetFault(PLAT_FAULT_FILE_SETTLED_AT_ONCE, 1);
    CfgLibraryAttach();
    melv::test::TestPrinter test;
    test.devmode = melv::test::test_devmode(kPrivateDevmodeSize, 1);
    check(melv::test::add_test_printer(test));
    HANDLE h = nullptr;
    check(OpenPrinterW(kPrinter, &h, nullptr));
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    check(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(melv::test::put_file((std::u16string(folder) + u"\\3\\melv.mdd").c_str(), description));
    // The model's UI resource library where a context looks for it, as an
    // installed driver has it: a rebuild from defaults takes its texts there,
    // before the settings name a language too (the English library stands
    // in for that language's).
    SettingsContext *context = CfgCreateContext(h, h, nullptr, 3, kModeCommandString, 0, nullptr, nullptr);
    check(context != nullptr);
    for (const bool zeroed : {false, true}) {
      if (zeroed) std::memset(context->buffer, 0, kDevmodeSize);
      char host[1024];
      check(PlatHostPath(CfgGetResourceDllPath(context), host, sizeof host) > 0);
      std::filesystem::create_directories(std::filesystem::path(host).parent_path());
      std::filesystem::copy_file(MELV_UI_RESOURCES_US, host, std::filesystem::copy_options::overwrite_existing);
    }
    CfgDestroyContext(context, kReleaseDestroy);
    return h;
  }();
  return printer;
}

bool DriversOwnSizes(const uint8_t *devmode) {
  uint16_t size = 0, extra = 0;
  std::memcpy(&size, devmode + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, devmode + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  return size == kPublicDevmodeSize && extra == kPrivateDevmodeSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HANDLE printer = Printer();
  if (size < 1 || size > 4096) return 0;
  check(melv::test::put_raw_stored_devmode(kPrinter, std::string(reinterpret_cast<const char *>(data + 1), size - 1)));
  PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, data[0] & 1);
  const uint32_t kind = (data[0] & 2) ? 3 : 1;
  SettingsContext *context =
      CfgCreateContext(printer, printer, nullptr, kind, kModeCommandString, 0, nullptr, nullptr);
  check(context != nullptr && context->buffer != nullptr);
  check(DriversOwnSizes(context->buffer));
  uint8_t *adopted = CfgCreateSettingsBuffer(context, kind == 3 ? 1 : 3);
  check(adopted != nullptr && DriversOwnSizes(adopted));
  CfgFree(adopted);
  CfgDestroyContext(context, kReleaseDestroy);
  PlatTestSetFault(PLAT_FAULT_SPOOLER_RAW_DEVMODE, 0);
  return 0;
}
