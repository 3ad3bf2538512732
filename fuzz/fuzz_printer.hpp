// The fuzz targets' printer: a fresh state root, the test printer with the
// model's description and a context on it, with its settings as opened so
// that each input starts from them. A target that writes printer data opens
// the context through the printer's administrator; one that reads 8-bit
// text can switch the system code page between inputs.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/model_types.hpp"
#include "model_context.hpp"
#include "plat/testing.h"

namespace melv::fuzz {

struct FuzzPrinter {
  HANDLE handle = nullptr;
  SettingsContext *context = nullptr;
  std::vector<uint8_t> fresh;  // the context's settings as opened
  std::string root;
  unsigned codePage = 0;
};

// Aborts when the context cannot be had: no input could be judged.
inline FuzzPrinter OpenFuzzPrinter(bool administrator = false) {
  FuzzPrinter p;
  p.root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(p.root.data()) == nullptr) abort();
  PlatTestSetRoot(p.root.c_str());
  p.context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &p.handle);
  if (!p.context) abort();
  if (administrator) {
    PlatSpoolerActAsAdministrator(TRUE);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    CfgDestroyContext(p.context, kReleaseDestroy);
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Kestro A"), &p.handle, &all)) abort();
    p.context = CfgOpenContext(p.handle, p.handle, nullptr, kModeCommandString);
    if (!p.context) abort();
  }
  p.fresh.assign(p.context->buffer, p.context->buffer + kSettingsBufferSize);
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

// Every host file and folder below the root's drives: what a target compares
// before and after an input to see what it made or removed.
inline std::set<std::filesystem::path> HostFiles(const std::string &root) {
  std::set<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(std::filesystem::path(root) / "drives", error), end;
       !error && it != end; it.increment(error))
    files.insert(it->path());
  return files;
}

}  // namespace melv::fuzz
