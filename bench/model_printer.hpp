// The test printer of a benchmark's fresh root, with the model's own
// description as its driver's data file, opened by its administrator.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "core/context.hpp"
#include "file_helpers.hpp"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::bench {

// The printer's handle (null when it cannot be opened) and a context of it
// in command-string mode (null without the description).
inline SettingsContext *OpenModelPrinter(HANDLE &printer) {
  use_temporary_root();
  CfgLibraryAttach();
  melv::test::add_test_printer(melv::test::TestPrinter{});
  PlatSpoolerActAsAdministrator(TRUE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  OpenPrinterW(u"Kestro A", &printer, &all);
  const std::vector<BYTE> driver = melv::test::driver_info(printer, 3);
  if (driver.empty()) return nullptr;
  const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  melv::test::put_file((path.substr(0, path.rfind(u'\\') + 1) + u"melv.mdd").c_str(), text);
  return CfgOpenContext(printer, printer, nullptr, kModeCommandString);
}

}  // namespace melv::bench
