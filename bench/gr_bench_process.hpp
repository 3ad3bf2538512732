// A benchmark process that runs melvgr's own code: a fresh state root, the
// settings library in melvgr's build, attached as the library's DllMain
// attaches it, with a module handle for the driver.
#pragma once

#include <cstdint>

#include "bench_root.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/graphics_build.hpp"
#include "gr64/driver_entry.hpp"

namespace melv::bench {

inline void use_melvgr_process() {
  use_temporary_root();
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  CfgLibraryAttach();
  // The library's handle is only tested for null here.
  GrKeepModuleHandle(reinterpret_cast<HMODULE>(uintptr_t{0x1000}));
}

}  // namespace melv::bench
