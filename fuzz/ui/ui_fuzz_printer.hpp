// The printer of the fuzz targets that call melvui's entry points: a fresh
// state root, melvui attached as the spooler loads it, and the test printer
// with the model's description.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "plat/testing.h"
#include "spooler_helpers.hpp"
#include "ui64/entry/ui_entry.hpp"

namespace melv::fuzz {

// Aborts when the printer cannot be had: no input could be judged.
inline HANDLE OpenUiFuzzPrinter() {
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
  if (printer == nullptr) abort();
  return printer;
}

}  // namespace melv::fuzz
