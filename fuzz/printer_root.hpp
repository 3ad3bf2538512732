// The test printer of a fresh state root with the model's description as
// its driver's data file, for the fuzz targets that work on a settings
// context; its administrator's handle (so printer data can be written) and
// a context on it. The system code page can be switched between inputs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "file_helpers.hpp"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::fuzz {

struct FuzzPrinter {
  HANDLE handle = nullptr;
  SettingsContext *context = nullptr;
  std::string root;
  std::u16string driverFolder;
  unsigned codePage = 0;
};

inline FuzzPrinter OpenFuzzPrinter(bool administrator) {
  FuzzPrinter p;
  p.root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(p.root.data()) == nullptr) abort();
  PlatTestSetRoot(p.root.c_str());
  CfgLibraryAttach();
  melv::test::add_test_printer(melv::test::TestPrinter{});
  PlatSpoolerActAsAdministrator(administrator ? TRUE : FALSE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  OpenPrinterW(u"Kestro A", &p.handle, administrator ? &all : nullptr);
  const std::vector<BYTE> driver = melv::test::driver_info(p.handle, 3);
  if (driver.empty()) abort();
  const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
  p.driverFolder = path.substr(0, path.rfind(u'\\') + 1);
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  melv::test::put_file((p.driverFolder + u"melv.mdd").c_str(), text);
  p.context = CfgOpenContext(p.handle, p.handle, nullptr, kModeCommandString);
  if (!p.context) abort();
  return p;
}

// The system ANSI code page of the layer from now on (1252 or 932, say).
inline void UseCodePage(FuzzPrinter &p, unsigned codePage) {
  if (p.codePage == codePage) return;
  std::ofstream out(std::filesystem::path(p.root) / "platform.ini", std::ios::binary | std::ios::trunc);
  out << "[clock]\nmode = manual\n[system]\nansi_code_page = " << codePage << "\n";
  out.close();
  PlatTestReloadSettings();
  p.codePage = codePage;
}

}  // namespace melv::fuzz
