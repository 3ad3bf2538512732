// Code-page conversion speed: every description file and ini line passes
// through it.
#include <benchmark/benchmark.h>

#include <string>

#include "plat/text.h"

namespace {

// Times UTF-16 to code page 932 over 64 copies of one mixed full-width and ASCII phrase,
// reconverting the same text each iteration.
void WideToCp932(benchmark::State &state) {
  std::u16string text;
  for (int i = 0; i < 64; ++i) text += u"ＭＳ Ｐゴシック Kestro ";
  // Code page 932 needs at most two bytes per UTF-16 unit here, so twice the unit count always
  // holds the result.
  std::string out(text.size() * 2, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                                 static_cast<int>(out.size()), nullptr, nullptr));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(WideToCp932);

void Cp1252ToWide(benchmark::State &state) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += "JobStart = \"@PJL SET RESOLUTION=1200\" ";
  // Code page 1252 gives exactly one UTF-16 unit per byte, so the output is sized to the input's
  // byte count.
  std::u16string out(text.size(), u'\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(MultiByteToWideChar(1252, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                                 static_cast<int>(out.size())));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(Cp1252ToWide);

void Cp932ToWide(benchmark::State &state) {
  // "ＭＳ Ｐゴシック Kestro " in code page 932, as per-printer ini values hold it.
  std::string text;
  for (int i = 0; i < 64; ++i) text += "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E Kestro ";
  // A code page 932 character of one or two bytes yields one UTF-16 unit, so the byte count is
  // enough room.
  std::u16string out(text.size(), u'\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(MultiByteToWideChar(932, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                                 static_cast<int>(out.size())));
  }
  // Reported as bytes per second of input, unlike the two item counts above.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(Cp932ToWide);

}  // namespace
