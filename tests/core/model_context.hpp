// A settings context as the driver libraries open one: the library
// attached, the test printer whose driver's data file is a description file
// of the host, and a command-string context on it. For the benchmarks and
// fuzz targets, which set up their own state root first.
#pragma once

#include "core/context.hpp"
#include "spooler_helpers.hpp"

namespace melv::test {

// The context, or null (the printer, when it was added, in *printer).
inline SettingsContext *open_model_context(const char *descriptionFile, HANDLE *printer) {
  CfgLibraryAttach();
  *printer = add_printer_with_description(descriptionFile);
  return *printer ? CfgOpenContext(*printer, *printer, nullptr, kModeCommandString) : nullptr;
}

}  // namespace melv::test
