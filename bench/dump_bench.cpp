// melvdump on a 200 MiB stream: the peak resident memory of the checking
// process (the target: below 64 MB, whatever the stream's size) and the
// decoding speed. The stream, written once into the temporary folder, is a
// job of 13 pages of 16 grey 1024 x 1024 images, each in a records block of
// its own; the check runs in a child process, so that its peak is its own.
//
// And the check of a vector text job as melvprint writes one: 10 pages of
// device-font characters drawn as outlines (about 22 MB), in records blocks
// of under 10 KB that split records between them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli.hpp"

namespace {

constexpr std::uint32_t kSide = 1024;  // pixels and rows of each image
constexpr int kImagesPerPage = 16;
constexpr int kPages = 13;
constexpr int kTextPages = 10;
constexpr int kCharactersPerPage = 4800;
constexpr std::size_t kTextBlockBytes = 9540;

void put32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A block header: code, three reserved bytes, the payload's length.
void block(std::vector<std::uint8_t> &out, std::uint8_t code, std::uint32_t length) {
  out.insert(out.end(), {code, 0, 0, 0});
  put32(out, length);
}

// An 8-bit grey image record without a palette at (x, y), `side` pixels
// square.
std::vector<std::uint8_t> image_record(std::int32_t x, std::int32_t y, std::uint32_t side = kSide) {
  std::vector<std::uint8_t> r = {32, 0, 0x10 | 0x20 | 2, 0};
  put32(r, 56 + side * side);
  const auto s = static_cast<std::int32_t>(side);
  for (const std::int32_t v : {x, y, x + s, y + s}) put32(r, static_cast<std::uint32_t>(v));
  put32(r, 0);
  put32(r, 0);
  put32(r, side);
  put32(r, side);
  for (const std::int32_t v : {x, y, s, s}) put32(r, static_cast<std::uint32_t>(v));
  r.resize(56 + std::size_t{side} * side, 0x80);
  return r;
}

// A device-font character (81) with outline figures: a bowl of 16 Bezier
// segments and 2 lines, and a counter of 3 Bezier segments and 1 line.
std::vector<std::uint8_t> outline_character(std::int32_t x, std::int32_t y, std::uint16_t code) {
  struct Figure {
    std::uint32_t beziers, lines;
  };
  constexpr Figure kFigures[] = {{10, 2}, {3, 1}};
  std::uint32_t length = 40, hint = 3 + 3 + 1;  // two figures: one boundary
  for (const Figure &f : kFigures) {
    length += 12 + 28 * f.beziers + 12 * f.lines;
    hint += 7 * f.beziers + 3 * f.lines;
  }
  std::vector<std::uint8_t> r = {81, 0, 1, 0};
  put32(r, length);
  for (const std::int32_t v : {x, y, x + 80, y + 100, x, y}) put32(r, static_cast<std::uint32_t>(v));
  r.insert(r.end(), {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8), 0, 0});
  put32(r, hint);
  std::uint32_t coordinate = 16;
  for (const Figure &f : kFigures) {
    put32(r, f.beziers + f.lines);
    put32(r, coordinate);
    put32(r, coordinate);
    for (std::uint32_t i = 0; i < f.beziers + f.lines; ++i) {
      const bool bezier = i < f.beziers;
      put32(r, bezier ? 1 : 0);
      for (int point = 0; point < (bezier ? 3 : 1); ++point, coordinate += 24) {
        put32(r, coordinate);
        put32(r, coordinate + 8);
      }
    }
  }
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

// The vector text job's records blocks: melvprint ends each at a record's
// end once it holds about 10 KB; `split` cuts them every 9540 bytes instead,
// through records.
std::vector<std::uint8_t> text_stream(bool split) {
  std::vector<std::uint8_t> out;
  block(out, 0xF3, 0);
  for (int page = 0; page < kTextPages; ++page) {
    block(out, 0xF4, 0);
    block(out, 0xF0, 0);
    std::vector<std::uint8_t> records = {96, 0, 0, 0};
    put32(records, 4760);
    put32(records, 6814);
    records.insert(records.end(), {0x58, 0x02, 0x58, 0x02});
    std::vector<std::size_t> ends;  // where each record ends
    for (int i = 0; i < kCharactersPerPage; ++i) {
      const std::vector<std::uint8_t> character =
          outline_character(100 + 80 * (i % 50), 100 + 120 * (i / 50), static_cast<std::uint16_t>(i % 90 + 1));
      records.insert(records.end(), character.begin(), character.end());
      ends.push_back(records.size());
    }
    records.insert(records.end(), {97, 0, 0, 0});
    ends.push_back(records.size());
    std::size_t done = 0;
    for (const std::size_t record_end : ends) {
      if (split) {
        for (; records.size() - done > kTextBlockBytes && done + kTextBlockBytes <= record_end; done += kTextBlockBytes) {
          block(out, 0xF5, static_cast<std::uint32_t>(kTextBlockBytes));
          out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(done),
                     records.begin() + static_cast<std::ptrdiff_t>(done + kTextBlockBytes));
        }
      }
      if (record_end - done < kTextBlockBytes && record_end != records.size()) continue;
      block(out, 0xF5, static_cast<std::uint32_t>(record_end - done));
      out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(done),
                 records.begin() + static_cast<std::ptrdiff_t>(record_end));
      done = record_end;
    }
    block(out, 0xF1, 0);
  }
  return out;
}

// Writes the vector text job once; its path.
const std::string &text_stream_file(bool split) {
  static std::string paths[2];
  std::string &path = paths[split ? 1 : 0];
  if (!path.empty()) return path;
  const std::string file =
      (std::filesystem::temp_directory_path() / (split ? "melvdump_text_split_bench.melv" : "melvdump_text_bench.melv"))
          .string();
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || !write_all(fd, text_stream(split)) || ::close(fd) != 0) std::abort();
  if (paths[0].empty() && paths[1].empty())
    std::atexit([] {
      for (const std::string &made : paths)
        if (!made.empty()) std::filesystem::remove(made);
    });
  path = file;
  return path;
}

// Writes the page of one scan once: its image record cut into records
// blocks of 1 MiB; its path.
const std::string &scan_stream_file() {
  static const std::string path = [] {
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    std::vector<std::uint8_t> records = {96, 0, 0, 0};
    put32(records, 4760);
    put32(records, 6814);
    records.insert(records.end(), {0x58, 0x02, 0x58, 0x02});
    const std::vector<std::uint8_t> image = image_record(100, 100, 4096);
    records.insert(records.end(), image.begin(), image.end());
    records.insert(records.end(), {97, 0, 0, 0});
    std::vector<std::uint8_t> out;
    block(out, 0xF3, 0);
    block(out, 0xF4, 0);
    block(out, 0xF0, 0);
    for (std::size_t done = 0; done < records.size(); done += kBlockBytes) {
      const std::size_t n = std::min(kBlockBytes, records.size() - done);
      block(out, 0xF5, static_cast<std::uint32_t>(n));
      out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(done),
                 records.begin() + static_cast<std::ptrdiff_t>(done + n));
    }
    block(out, 0xF1, 0);
    const std::string file = (std::filesystem::temp_directory_path() / "melvdump_scan_bench.melv").string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !write_all(fd, out) || ::close(fd) != 0) std::abort();
    static const std::string removed = file;
    std::atexit([] { std::filesystem::remove(removed); });
    return file;
  }();
  return path;
}

// The processor time this process has used, in seconds.
double process_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `melvdump --check FILE` in a child process; whether it found the
// stream valid, what the child cost in `usage`, and the processor time of
// the check itself (the child's start and end left out) in `check_seconds`.
bool check_in_child(const std::string &file, rusage &usage, double &check_seconds) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::ostream null(nullptr);
    const double start = process_seconds();
    const int exit = melv::dump::run({"--check", file}, std::cin, null, null);
    const double spent = process_seconds() - start;
    const bool told = ::write(pipe_ends[1], &spent, sizeof spent) == static_cast<ssize_t>(sizeof spent);
    _exit(told ? exit : 3);
  }
  ::close(pipe_ends[1]);
  const bool heard = child > 0 && ::read(pipe_ends[0], &check_seconds, sizeof check_seconds) ==
                                      static_cast<ssize_t>(sizeof check_seconds);
  ::close(pipe_ends[0]);
  int status = 0;
  return child > 0 && ::wait4(child, &status, 0, &usage) == child && heard && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Each iteration a check of `file` in a child process, timed by the check's
// processor time; the largest peak of the children, in KiB.
long timed_checks(benchmark::State &state, const std::string &file, const char *invalid) {
  long peak_kib = 0;
  for (auto _ : state) {
    rusage usage{};
    double seconds = 0;
    if (!check_in_child(file, usage, seconds)) {
      state.SkipWithError(invalid);
      break;
    }
    state.SetIterationTime(seconds);
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  return peak_kib;
}

// `melvdump --check` of the vector text job (argument 1: records split
// between blocks) in a child process, as melvprint's finish step meets the
// stream: mapped afresh, its pages not yet touched, the process's memory
// not yet warm. The time is the check's processor time in the child.
void CheckVectorText(benchmark::State &state) {
  const std::string &file = text_stream_file(state.range(0) != 0);
  const auto size = std::filesystem::file_size(file);
  timed_checks(state, file, "melvdump --check did not find the text stream valid");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["stream_MiB"] = static_cast<double>(size) / (1 << 20);
}
BENCHMARK(CheckVectorText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// `melvdump --check` of the page of one scan in a child process: the
// check's processor time and the child's peak memory.
void CheckSplitScan(benchmark::State &state) {
  const long peak_kib = timed_checks(state, scan_stream_file(), "melvdump --check did not find the scan's stream valid");
  state.counters["peak_resident_MB"] = static_cast<double>(peak_kib) * 1024 / 1e6;
}
BENCHMARK(CheckSplitScan)->Unit(benchmark::kMillisecond)->UseManualTime();

// `melvdump --check` in a child process: its exit code and peak memory.
void CheckLargeStream(benchmark::State &state) {
  const std::string &file = stream_file();
  const auto size = std::filesystem::file_size(file);
  long peak_kib = 0;
  for (auto _ : state) {
    rusage usage{};
    double seconds = 0;
    if (!check_in_child(file, usage, seconds)) {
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
