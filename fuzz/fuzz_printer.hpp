// The fuzz targets' printer: a fresh state root, the test printer with the
// model's description and a context on it, with its settings as opened so
// that each input starts from them.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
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
};

// Aborts when the context cannot be had: no input could be judged.
inline FuzzPrinter OpenFuzzPrinter() {
  FuzzPrinter p;
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  p.context = melv::test::open_model_context(MELV_MODEL_DESCRIPTION, &p.handle);
  if (!p.context) abort();
  p.fresh.assign(p.context->buffer, p.context->buffer + kSettingsBufferSize);
  return p;
}

}  // namespace melv::fuzz
