// The built picture library put where a context of the model printer looks
// for it (the benches that draw pictures define MELV_UI_PICTURES).
#pragma once

#include <filesystem>

#include "core/settings_context.hpp"
#include "core/work/path_state.hpp"
#include "plat/host.h"
#include "ui64/resources/picture_library.hpp"

namespace melv::bench {

// → true when the library file is in place (not yet loaded).
inline bool CopyPictureLibrary(SettingsContext *context) {
  char16_t path[kPathBufferChars];
  if (!context || !UiGetPictureLibraryPath(context, path, kPathBufferChars)) return false;
  char host[4096];
  const DWORD n = PlatHostPath(path, host, sizeof host);
  if (n == 0 || n >= sizeof host) return false;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::copy_file(MELV_UI_PICTURES, host, std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace melv::bench
