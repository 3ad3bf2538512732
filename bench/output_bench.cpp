// A 50 MB job written through the project's output library in the
// 4096-byte pieces the driver's writer sends, from DrvSplStartDoc to the job
// file in the port folder, beside the same bytes written to a file with
// write(2) in the same run. Target: at least half the plain throughput.
// And page ends: pages of one 4096-byte piece each in one open job, so the
// cost of ending a page shows (target: under 20 us a page).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.hpp"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/output.h"
#include "plat/spooler.h"
#include "spooler_helpers.hpp"

namespace {

constexpr size_t kJobBytes = 50u << 20;
constexpr size_t kPiece = 4096;

// The output library loaded from a test printer's driver folder.
struct Output {
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  PFN_DrvSplStartDoc start_doc;
  PFN_DrvSplStartPage start_page;
  PFN_DrvSplWritePrinter write;
  PFN_DrvSplEndPage end_page;
  PFN_DrvSplEndDoc end_doc;
  PFN_DrvSplClose close;
  std::string folder;  // the port folder on the host

  Output() {
    const std::string root = melv::bench::use_temporary_root();
    melv::test::TestPrinter printer_record;
    printer_record.port = u"C:\\ports\\bench";
    if (!melv::test::add_test_printer(printer_record)) std::abort();
    WCHAR dir[MAX_PATH];
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
    const std::u16string path = std::u16string(dir) + u"\\3\\melvout.DLL";
    char host[4096];
    const DWORD length = PlatHostPath(path.c_str(), host, sizeof host);
    if (length == 0 || length >= sizeof host) std::abort();
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(MELV_OUTPUT_LIBRARY, host, std::filesystem::copy_options::overwrite_existing);
    module = LoadLibraryW(path.c_str());
    if (module == nullptr || !OpenPrinterW(u"Kestro A", &printer, nullptr)) std::abort();
    start_doc = reinterpret_cast<PFN_DrvSplStartDoc>(GetProcAddress(module, "DrvSplStartDoc"));
    start_page = reinterpret_cast<PFN_DrvSplStartPage>(GetProcAddress(module, "DrvSplStartPage"));
    write = reinterpret_cast<PFN_DrvSplWritePrinter>(GetProcAddress(module, "DrvSplWritePrinter"));
    end_page = reinterpret_cast<PFN_DrvSplEndPage>(GetProcAddress(module, "DrvSplEndPage"));
    end_doc = reinterpret_cast<PFN_DrvSplEndDoc>(GetProcAddress(module, "DrvSplEndDoc"));
    close = reinterpret_cast<PFN_DrvSplClose>(GetProcAddress(module, "DrvSplClose"));
    folder = root + "/drives/c/ports/bench";
  }
};

Output &output() {
  static Output o;
  return o;
}

// The stream: 50 MB of varying bytes.
const std::vector<char> &stream() {
  static const std::vector<char> bytes = [] {
    std::vector<char> b(kJobBytes);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + (i >> 12));
    return b;
  }();
  return bytes;
}

void BM_JobThroughOutputLibrary(benchmark::State &state) {
  Output &o = output();
  const std::vector<char> &bytes = stream();
  for (auto _ : state) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"bench"), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(o.printer, 1, reinterpret_cast<LPBYTE>(&doc));
    HANDLE handle = o.start_doc(o.printer, job);
    o.start_page(handle);
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
      DWORD written = 0;
      if (!o.write(handle, const_cast<char *>(bytes.data() + at), kPiece, &written)) std::abort();
    }
    o.end_page(handle);
    if (!o.end_doc(handle)) std::abort();
    o.close(handle);
    state.PauseTiming();
    std::filesystem::remove_all(o.folder);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_JobThroughOutputLibrary)->Unit(benchmark::kMillisecond);

void BM_SameBytesWithWrite(benchmark::State &state) {
  const std::vector<char> &bytes = stream();
  const std::string file = output().folder + ".plain";
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (size_t at = 0; at < bytes.size(); at += kPiece)
      if (::write(fd, bytes.data() + at, kPiece) != static_cast<ssize_t>(kPiece)) std::abort();
    ::close(fd);
    state.PauseTiming();
    ::unlink(file.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SameBytesWithWrite)->Unit(benchmark::kMillisecond);

void BM_PageEnds(benchmark::State &state) {
  Output &o = output();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"bench"), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(o.printer, 1, reinterpret_cast<LPBYTE>(&doc));
  HANDLE handle = o.start_doc(o.printer, job);
  const std::vector<char> &bytes = stream();
  for (auto _ : state) {
    DWORD written = 0;
    if (!o.start_page(handle) || !o.write(handle, const_cast<char *>(bytes.data()), kPiece, &written) ||
        !o.end_page(handle))
      std::abort();
  }
  if (!o.end_doc(handle)) std::abort();
  o.close(handle);
  std::filesystem::remove_all(o.folder);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PageEnds)->Unit(benchmark::kMicrosecond);

}  // namespace
