// melvdump on a 200 MiB stream: the peak resident memory of the checking
// process (the target: below 64 MB, whatever the stream's size) and the
// decoding speed. The stream, written once into the temporary folder, is a
// job of 13 pages of 16 grey 1024 x 1024 images, each in a records block of
// its own; the check runs in a child process, so that its peak is its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli.hpp"

namespace {

constexpr std::uint32_t kSide = 1024;  // pixels and rows of each image
constexpr int kImagesPerPage = 16;
constexpr int kPages = 13;

void put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A block header: code, three reserved bytes, the payload's length.
void block(std::vector<std::uint8_t> &out, std::uint8_t code, std::uint32_t length) {
  out.insert(out.end(), {code, 0, 0, 0});
  put32(out, length);
}

// An 8-bit grey image record without a palette at (x, y).
std::vector<std::uint8_t> image_record(std::int32_t x, std::int32_t y) {
  std::vector<std::uint8_t> r = {32, 0, 0x10 | 0x20 | 2, 0};
  put32(r, 56 + kSide * kSide);
  for (const std::int32_t v : {x, y, x + static_cast<std::int32_t>(kSide), y + static_cast<std::int32_t>(kSide)})
    put32(r, static_cast<std::uint32_t>(v));
  put32(r, 0);
  put32(r, 0);
  put32(r, kSide);
  put32(r, kSide);
  for (const std::int32_t v : {x, y, static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide)})
    put32(r, static_cast<std::uint32_t>(v));
  r.resize(56 + kSide * kSide, 0x80);
  return r;
}

bool write_all(int fd, const std::vector<std::uint8_t> &bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Writes the stream once; its path.
const std::string &stream_file() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "melvdump_bench.melv").string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    std::vector<std::uint8_t> head;
    block(head, 0xF3, 0);
    bool ok = write_all(fd, head);
    const std::vector<std::uint8_t> image = image_record(100, 100);
    for (int page = 0; ok && page < kPages; ++page) {
      std::vector<std::uint8_t> start;
      block(start, 0xF4, 0);
      block(start, 0xF0, 0);
      block(start, 0xF5, 16);
      start.insert(start.end(), {96, 0, 0, 0});
      put32(start, 4760);
      put32(start, 6814);
      start.insert(start.end(), {0x58, 0x02, 0x58, 0x02});  // 600 and 600 dpi
      ok = write_all(fd, start);
      for (int i = 0; ok && i < kImagesPerPage; ++i) {
        std::vector<std::uint8_t> header;
        block(header, 0xF5, static_cast<std::uint32_t>(image.size()));
        ok = write_all(fd, header) && write_all(fd, image);
      }
      std::vector<std::uint8_t> end;
      block(end, 0xF5, 4);
      end.insert(end.end(), {97, 0, 0, 0});
      block(end, 0xF1, 0);
      ok = ok && write_all(fd, end);
    }
    if (!ok || ::close(fd) != 0) std::abort();
    static const std::string removed = file;
    std::atexit([] { std::filesystem::remove(removed); });
    return file;
  }();
  return path;
}

// `melvdump --check` in a child process: its exit code and peak memory.
void CheckLargeStream(benchmark::State &state) {
  const std::string &file = stream_file();
  const auto size = std::filesystem::file_size(file);
  long peak_kib = 0;
  for (auto _ : state) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::ostream null(nullptr);
      _exit(melv::dump::run({"--check", file}, std::cin, null, null));
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("melvdump --check did not find the stream valid");
      break;
    }
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["stream_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["peak_resident_MB"] = static_cast<double>(peak_kib) * 1024 / 1e6;
}
BENCHMARK(CheckLargeStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
