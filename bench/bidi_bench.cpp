// One full device query of a simulated printer, as the device-option fetch
// makes it: load is outside the loop; open, model name, the full query with
// custom media, every record by the size-then-data protocol, the sub-query
// and its records, close. Target: well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "plat/bidi.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

// The manager loaded from a printer's driver folder, with the busy office
// profile attached.
struct Manager {
  HMODULE module = nullptr;
  NORVE_BIDI_API api{};

  Manager() {
    const std::string root = melv::bench::use_temporary_root();
    if (!melv::test::add_test_printer({})) std::abort();
    WCHAR dir[MAX_PATH];
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
    const std::u16string path = std::u16string(dir) + u"\\3\\nrvbma64.dll";
    char host[4096];
    const DWORD length = PlatHostPath(path.c_str(), host, sizeof host);
    if (length == 0 || length >= sizeof host) std::abort();
    std::filesystem::copy_file(MELV_BIDI_MANAGER, host, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(root + "/devices");
    std::filesystem::copy_file(MELV_DEVICE_PROFILE, root + "/devices/kestro a.ini");
    module = LoadLibraryW(path.c_str());
    auto init = reinterpret_cast<PFN_NorveInitializeBidiApiV2W>(GetProcAddress(module, BIDI_INIT_ENTRY));
    if (init == nullptr || !init(&api)) std::abort();
  }
};

void fetch(const NORVE_BIDI_API &api, HANDLE reply, DWORD code, std::vector<BYTE> &buffer) {
  DWORD needed = 0;
  if (api.GetRecord(reply, code, nullptr, 0, &needed) < 0) std::abort();
  if (needed == 0) return;
  buffer.resize(needed);
  if (api.GetRecord(reply, code, buffer.data(), needed, &needed) < 0) std::abort();
}

void BM_FullDeviceQuery(benchmark::State &state) {
  static Manager manager;
  const NORVE_BIDI_API &api = manager.api;
  std::vector<BYTE> buffer;
  for (auto _ : state) {
    HANDLE h = nullptr, reply = nullptr;
    DWORD connected = 0;
    ULONGLONG unused = 0;
    WCHAR model[BIDI_MODEL_CHARS];
    if (!api.Open(u"Kestro A", &h, &connected) || !api.GetModelName(h, 0, model, BIDI_MODEL_CHARS) ||
        !api.Query(h, &reply, BIDI_QUERY_FULL_MEDIA, &unused))
      std::abort();
    for (const DWORD code : {1u, 20u, 21u, 23u, 2u, 11u, 8u, 80u, 81u, 82u, 83u}) fetch(api, reply, code, buffer);
    if (!api.SubQuery(h, &reply, BIDI_KIND_DEVICE, 1)) std::abort();
    for (const DWORD code : {258u, 2u, 259u}) {
      DWORD needed = 0;
      api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, nullptr, 0, &needed);
      buffer.resize(needed + 1);
      if (needed != 0 && !api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, buffer.data(), needed, &needed)) std::abort();
    }
    api.Close(h);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_FullDeviceQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
