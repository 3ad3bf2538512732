// The printer of the melvgr fuzz targets: a fresh state root (the run's own
// when scripts/fuzz gives one), the settings library in melvgr's build and
// the test printer with the model's description.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/graphics_build.hpp"
#include "gr64/driver_entry.hpp"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::fuzz {

// Aborts when the printer cannot be had: no input could be judged.
inline HANDLE OpenGrFuzzPrinter() {
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  CfgLibraryAttach();
  GrKeepModuleHandle(reinterpret_cast<HMODULE>(uintptr_t{0x1000}));
  HANDLE printer = melv::test::add_printer_with_description(MELV_MODEL_DESCRIPTION);
  if (printer == nullptr) abort();
  return printer;
}

}  // namespace melv::fuzz
