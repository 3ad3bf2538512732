// A temporary platform state root for a benchmark program, and the wait
// after which the layer's cache trusts the files just written there.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "plat/testing.h"

namespace melv::bench {

// Points the layer at a fresh root; every root made is removed when the
// program ends.
inline std::string use_temporary_root() {
  std::string root = (std::filesystem::temp_directory_path() / "melvbench.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  PlatTestSetRoot(root.c_str());
  static std::vector<std::string> *made = [] {
    auto *roots = new std::vector<std::string>;
    std::atexit([] {
      std::error_code ignored;
      for (const std::string &path : *made) std::filesystem::remove_all(path, ignored);
    });
    return roots;
  }();
  made->push_back(root);
  return root;
}

// The cache trusts a file only once its change time lies 10 ms back: reads
// for 30 ms, so that the timed reads find it trusted.
template <typename Read>
void settle(Read read) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  while (std::chrono::steady_clock::now() < until) read();
}

}  // namespace melv::bench
