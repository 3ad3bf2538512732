// The driver host's band loop on a 1200-dpi A4 page (9,921 x 14,031 dots,
// one bit each) with the fake driver of the host tests counting the bytes
// of each band, beside a plain copy of the page's bits in the same run; and
// what a text call costs the host as a PDF printer makes it, one glyph a
// call in a font given by its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_root.hpp"
#include "fake_driver.hpp"
#include "plat/driver_host.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

constexpr LONG kWidth = 9921;
constexpr LONG kHeight = 14031;
// The band of the driver's rule: 307,200 bytes of one-bit rows, rounded
// down to 32 rows, plus 32.
constexpr LONG kBandHeight = 307200 / ((kWidth + 31) / 32 * 4) / 32 * 32 + 32;

// A printer whose driver is the fake, with a document open on it.
class Printer {
 public:
  Printer() {
    melv::bench::use_temporary_root();
    if (!melv::test::add_test_printer(melv::test::TestPrinter{})) std::abort();
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
    const std::u16string driver = std::u16string(reinterpret_cast<const char16_t *>(folder)) + u"\\3\\melvgr.dll";
    char host_file[4096];
    if (PlatHostPath(reinterpret_cast<LPCWSTR>(driver.c_str()), host_file, sizeof host_file) == 0) std::abort();
    std::filesystem::copy_file(MELV_FAKE_DRIVER, host_file, std::filesystem::copy_options::overwrite_existing);
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(driver.c_str()));
    const auto setup = reinterpret_cast<melv::test::PFN_FakeDriverSetup>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module_, "FakeDriverSetup")));
    if (setup == nullptr) std::abort();
    melv::test::FakeSetup s;
    s.page_width = kWidth;
    s.page_height = kHeight;
    s.band_height = kBandHeight;
    s.count_only = true;
    setup(&s);
    host_ = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(u"Kestro A"), nullptr, 0);
    if (host_ == nullptr || !PlatHostStartDoc(host_, nullptr)) std::abort();
  }
  ~Printer() {
    PlatHostClose(host_);
    FreeLibrary(module_);
  }
  HPLATHOST get() const { return host_; }

 private:
  HMODULE module_ = nullptr;
  HPLATHOST host_ = nullptr;
};

size_t page_bytes() { return static_cast<size_t>((kWidth + 31) / 32 * 4) * kHeight; }

void BandLoopPerA4Page(benchmark::State &state) {
  static Printer printer;
  for (auto _ : state) {
    PlatHostStartPage(printer.get());
    benchmark::DoNotOptimize(PlatHostEndPage(printer.get()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page_bytes()));
}
BENCHMARK(BandLoopPerA4Page)->Unit(benchmark::kMillisecond);

void CopyOfA4PageBits(benchmark::State &state) {
  std::vector<BYTE> from(page_bytes(), 0xFF), to(page_bytes());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page_bytes()));
}
BENCHMARK(CopyOfA4PageBits)->Unit(benchmark::kMillisecond);

// The host finds its font object for the bytes (DejaVu Sans, 757 KB) and
// keeps the call for the bands; the page is ended every 2,000 calls, out of
// the timing.
void TextCallOfOneGlyphInFontBytes(benchmark::State &state) {
  static Printer printer;
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const PLATHOSTFONT font{nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), 0, XFORML{100, 0, 0, 100, 0, 0}, 0};
  const PLATHOSTBRUSH black{PLATHOST_BRUSH_SOLID, 0, 0, 0};
  const WCHAR code = u'e';
  POINTL at{100, 200};
  const PLATHOSTTEXT text{1, &code, &at, 0, 0, nullptr, 0, nullptr};
  PlatHostStartPage(printer.get());
  int calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlatHostTextOut(printer.get(), &font, &text, nullptr, &black, nullptr, R2_COPYPEN));
    at.x = 100 + calls % 7000;
    if (++calls % 2000 == 0) {
      state.PauseTiming();
      PlatHostEndPage(printer.get());
      PlatHostStartPage(printer.get());
      state.ResumeTiming();
    }
  }
  PlatHostEndPage(printer.get());
}
BENCHMARK(TextCallOfOneGlyphInFontBytes);

}  // namespace
