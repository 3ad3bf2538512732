// The model's UI resource library where a context of the printer looks for
// it, as an installed driver has it (paper and bin names, dialog templates).
#pragma once

#include <filesystem>

#include "core/driver_folder.hpp"
#include "plat/host.h"
#include "ui64/context/ui_context.hpp"

namespace melv::bench {

inline bool InstallResourceLibrary(HANDLE printer) {
  SettingsContext *context = UiOpenContextForPrinter(printer, kUiModeSheet, nullptr);
  char host[1024];
  const bool found = context && PlatHostPath(CfgGetResourceDllPath(context), host, sizeof host);
  UiReleaseContextAs(context, kReleaseDestroy);
  if (!found) return false;
  const std::filesystem::path target(host);
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  return std::filesystem::copy_file(MELV_UI_RESOURCES_US, target, std::filesystem::copy_options::overwrite_existing,
                                    error);
}

}  // namespace melv::bench
