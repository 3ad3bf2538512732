// The melvprint tests' helpers (see print_support.hpp).
#include "print_support.hpp"

#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "plat/module.h"
#include "plat/spooler.h"

namespace melv::test {

namespace {

// A run's exit code and streams.
template <typename Call>
PrintRun Captured(const Call &call) {
  std::ostringstream out, err;
  PrintRun run;
  run.exit = call(out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace

void MakeStateRoot() {
  if (!std::filesystem::exists(root() / "platform.ini")) write_platform_ini("");
}

PrintRun RunMelvprint(std::vector<std::string> args) {
  MakeStateRoot();
  args.insert(args.begin(), {"--root", root().string()});
  return Captured([&](std::ostream &out, std::ostream &err) { return print::Run(args, out, err); });
}

PrintRun PrintRequestRun(print::PrintRequest request) {
  MakeStateRoot();
  request.root = root().string();
  return Captured([&](std::ostream &out, std::ostream &err) { return print::Print(request, out, err); });
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint64_t> ProgressPageBytes(const std::string &err) {
  std::vector<std::uint64_t> pages;
  // Matches progress lines such as "page 2/5: 1,234 bytes, ", where an optional comma-ended prefix
  // may come before the count. Group 2 holds the count with its comma separators. Lines that don't
  // match are skipped.
  const std::regex line("^page [0-9]+/[0-9]+: (.*, )?([0-9,]+) bytes, ");
  std::istringstream in(err);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line))
      pages.push_back(std::stoull(std::regex_replace(m[2].str(), std::regex(","), "")));
  }
  return pages;
}

std::vector<std::uint64_t> StreamPageBytes(const std::vector<std::uint8_t> &stream, std::uint64_t &outside) {
  struct Blocks : dump::Sink {
    std::optional<std::uint64_t> first;
    std::vector<std::uint64_t> ends;
    void on_block(const dump::Block &b) override {
      if (b.kind == dump::BlockKind::page_start && !first) first = b.offset;
      // A page ends at the end of its page-end block: the block's offset, plus 8, plus its length.
      if (b.kind == dump::BlockKind::page_end) ends.push_back(b.offset + 8 + b.length);
    }
  } blocks;
  dump::decode_stream(stream, dump::Options{}, blocks);
  std::vector<std::uint64_t> pages;
  // With no page-start block, counting starts at 0. Example: first page-start at 100, page ends at
  // 400 and 900, stream of 1000 bytes → pages 300 and 500, outside 100 + 100 = 200.
  std::uint64_t start = blocks.first.value_or(0);
  outside = start;
  for (const std::uint64_t end : blocks.ends) {
    pages.push_back(end - start);
    start = end;
  }
  // The bytes after the last page end are added to those before the first page; with no pages,
  // outside is the whole stream.
  outside += stream.size() - start;
  return pages;
}

std::vector<std::string> ToolMessages(const std::string &err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("melvprint: ", 0) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::filesystem::path> PortJobFiles() {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // The error_code overload makes a missing port folder give an empty list instead of throwing.
  for (const auto &entry : std::filesystem::directory_iterator(root() / "drives/c/melvprint/port", ec))
    if (entry.path().extension() == ".prn") found.push_back(entry.path());
  return found;
}

namespace {

// A printer opened for reading, closed when this goes.
struct OpenedPrinter {
  explicit OpenedPrinter(const std::string &printer) {
    const std::u16string name = wide(printer);
    // On failure the handle is reset to null, so the destructor skips ClosePrinter and callers
    // return early.
    if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &handle, nullptr)) handle = nullptr;
  }
  ~OpenedPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
  HANDLE handle = nullptr;
};

}  // namespace

DriverHeldLoaded::DriverHeldLoaded(const std::string &printer) {
  const OpenedPrinter opened(printer);
  DWORD needed = 0;
  if (opened.handle == nullptr) return;
  // This first call only learns the buffer size; if it fails, needed stays 0 and the size check
  // below returns.
  GetPrinterDriverW(opened.handle, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed < sizeof(DRIVER_INFO_3W) || !GetPrinterDriverW(opened.handle, nullptr, 3, info.data(), needed, &needed))
    return;
  DRIVER_INFO_3W driver{};
  // The bytes are copied out rather than cast, since the byte buffer need not be aligned for the
  // struct. The copied string pointers still point into info, which lives until the constructor
  // ends.
  std::memcpy(&driver, info.data(), sizeof driver);
  std::vector<LPCWSTR> files = {driver.pDriverPath};
  // The dependent files are consecutive null-terminated strings ending with an empty one, so each
  // step moves past a string and its terminator.
  for (const WCHAR *file = driver.pDependentFiles; file && *file; file += std::char_traits<char16_t>::length(file) + 1)
    files.push_back(file);
  // Data files are no libraries: they fail to load and are passed over.
  for (LPCWSTR file : files)
    if (file != nullptr)
      if (HMODULE module = LoadLibraryW(file)) modules_.push_back(module);
}

DriverHeldLoaded::~DriverHeldLoaded() {
  // Only the modules that loaded were stored, so each is freed once.
  for (void *module : modules_) FreeLibrary(static_cast<HMODULE>(module));
}

void ClearQueue(const std::string &printer) {
  const OpenedPrinter opened(printer);
  if (opened.handle == nullptr) return;
  DWORD needed = 0, count = 0;
  // Asks for up to 1000 jobs from position 0 at level 1. This call only sizes the buffer, and an
  // empty queue leaves needed at 0.
  EnumJobsW(opened.handle, 0, 1000, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed);
  if (needed == 0 || !EnumJobsW(opened.handle, 0, 1000, 1, block.data(), needed, &needed, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    JOB_INFO_1W job{};
    // Entries lie back to back as JOB_INFO_1W structs, and each one is copied out of the unaligned
    // byte block.
    std::memcpy(&job, block.data() + i * sizeof job, sizeof job);
    SetJobW(opened.handle, job.JobId, 0, nullptr, JOB_CONTROL_DELETE);
  }
}

PrintRun PrintVectorJob(const std::string &output, std::vector<std::string> more, const std::string &pdf) {
  std::vector<std::string> args = {"--vector", "--no-pictures", "--out", (root() / output).string()};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back((root() / pdf).string());
  const PrintRun run = RunMelvprint(args);
  // Runs after every job, so the spooler's list of printed jobs doesn't grow across tests and slow
  // each new job's start.
  ClearQueue("Kestro MELV");
  return run;
}

std::string JobPjl(const std::string &output) {
  return run_program(MELV_TOOL_MELVDUMP, {"--pjl", (root() / output).string()}).out;
}

}  // namespace melv::test
