// Reading ini values: one key at a time from a 2,000-key per-printer ini,
// through the layer's cache of parsed files and without it (every read parses
// the file again, as after each write); writing one, with durable writes on
// and off.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/profile.h"
#include "plat/testing.h"

namespace {

constexpr int kKeys = 2000;
constexpr const char16_t *kIni = u"C:\\_melv\\melvsets.ini";

struct Fixture {
  std::vector<std::u16string> keys;

  Fixture() {
    melv::bench::use_temporary_root();
    CreateDirectoryW(u"C:\\_melv", nullptr);
    std::string text = "[COMMON]\r\nNstVersion=900\r\n[Kestro MELV 5200]\r\n";
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = "kdmSetting" + std::to_string(i);
      text += key + "=" + std::to_string(i * 7) + "\r\n";
      keys.emplace_back(key.begin(), key.end());
    }
    char host[4096];
    const DWORD n = PlatHostPath(kIni, host, sizeof host);
    std::FILE *f = std::fopen(std::string(host, n).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    WCHAR value[32];
    melv::bench::settle([&] { GetPrivateProfileStringW(u"Kestro MELV 5200", keys[0].c_str(), u"", value, 32, kIni); });
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

void CachedKeyRead(benchmark::State &state) {
  Fixture &f = fixture();
  WCHAR value[32];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        GetPrivateProfileStringW(u"Kestro MELV 5200", f.keys[i].c_str(), u"", value, 32, kIni));
    i = (i + 1) % f.keys.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(CachedKeyRead);

void UncachedKeyRead(benchmark::State &state) {
  Fixture &f = fixture();
  WCHAR value[32];
  size_t i = 0;
  for (auto _ : state) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni);  // drops the cached copy
    benchmark::DoNotOptimize(
        GetPrivateProfileStringW(u"Kestro MELV 5200", f.keys[i].c_str(), u"", value, 32, kIni));
    i = (i + 1) % f.keys.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(UncachedKeyRead);

void KeyWrite(benchmark::State &state) {
  Fixture &f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WritePrivateProfileStringW(u"Kestro MELV 5200", f.keys[i].c_str(), u"1", kIni));
    i = (i + 1) % f.keys.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(KeyWrite);

// Turns durable writes on or off (platform.ini [files] durable_writes).
void SetDurableWrites(bool on) {
  const std::string ini = std::string(PlatTestRoot()) + "/platform.ini";
  std::FILE *f = std::fopen(ini.c_str(), "wb");
  std::fputs(on ? "[files]\ndurable_writes = 1\n" : "[files]\ndurable_writes = 0\n", f);
  std::fclose(f);
  PlatTestReloadSettings();
}

// One key write with durable writes on (the file and its folder flushed to
// the disk) and one with them off, in turn: the iteration time is the
// durable write's; "ratio" is what the flushes cost, as a factor.
void KeyWriteDurableAndNot(benchmark::State &state) {
  Fixture &f = fixture();
  using Clock = std::chrono::steady_clock;
  Clock::duration durable{}, plain{};
  size_t i = 0;
  for (auto _ : state) {
    for (const bool on : {true, false}) {
      SetDurableWrites(on);
      const auto start = Clock::now();
      benchmark::DoNotOptimize(WritePrivateProfileStringW(u"Kestro MELV 5200", f.keys[i].c_str(), u"2", kIni));
      const auto took = Clock::now() - start;
      (on ? durable : plain) += took;
      if (on) state.SetIterationTime(std::chrono::duration<double>(took).count());
      i = (i + 1) % f.keys.size();
    }
  }
  const double n = static_cast<double>(state.iterations());
  const double on_us = std::chrono::duration<double, std::micro>(durable).count() / n;
  const double off_us = std::chrono::duration<double, std::micro>(plain).count() / n;
  state.counters["durable_us"] = on_us;
  state.counters["plain_us"] = off_us;
  state.counters["ratio"] = off_us > 0 ? on_us / off_us : 0;
  SetDurableWrites(true);
}
BENCHMARK(KeyWriteDurableAndNot)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
