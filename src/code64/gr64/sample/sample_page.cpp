// melv-sample-page: writes one page through melvgr's stream writer into a
// MELV file, so that the format can be seen (melvdump) before printing a
// document exists. The job has no settings context: its job-start and page
// texts are empty, the job name is "melv-sample-page", and the page (A4 at
// 600 dpi) holds a frame and a filled square in black.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "gr64/allocation_pool.hpp"
#include "gr64/drawing_state.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "gr64/writer/state_records.hpp"
#include "tool_convention.hpp"

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{
    "melv-sample-page",
    "usage: melv-sample-page FILE\n"
    "Writes one page (a frame and a filled square on A4 at 600 dpi) through melvgr's stream writer\n"
    "into the MELV file FILE. Check it with 'melvdump --check FILE'.\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 2 usage error, 3 the file cannot be written.\n"};

// The printable area of A4 at 600 dpi, in dots.
constexpr uint32_t kPageWidth = 4760;
constexpr uint32_t kPageLength = 6814;

BOOL WINAPI KeepBytes(HANDLE sink, LPVOID data, DWORD count, LPDWORD written) {
  const auto *bytes = static_cast<const char *>(data);
  static_cast<std::string *>(sink)->append(bytes, count);
  *written = count;
  return TRUE;
}

// The page's drawing: black, a frame of four bars and a square inside.
bool DrawPage(RecordWriter *writer) {
  ColorState black{};
  black.backgroundMode = kBackgroundTransparent;
  const RECTL bars[] = {{200, 200, 4560, 240},
                        {200, 6574, 4560, 6614},
                        {200, 200, 240, 6614},
                        {4520, 200, 4560, 6614},
                        {1880, 2900, 2880, 3900}};
  if (OutWriteColor(writer, black) == nullptr) return false;
  for (const RECTL &bar : bars)
    if (OutWriteRect(writer, bar, bar, kRectFill) == nullptr) return false;
  return true;
}

int run_tool(int argc, char **argv) {
  tool::Arguments arguments;
  if (const auto done = tool::parse_main_arguments(kTool, {}, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 1) return tool::usage_error(kTool, std::cerr, "one FILE is needed");

  AllocationPool *pool = GrCreatePool();
  if (pool == nullptr) {
    std::cerr << kTool.name << ": out of memory\n";
    return tool::kExitFileError;
  }
  auto *state = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
  std::string stream;
  bool written = state != nullptr;
  if (written) {
    GrInitWriterState(state, pool);
    state->pageCount = 1;
    state->resolution = 600;
    state->printableWidthDots = kPageWidth;
    state->printableLengthDots = kPageLength;
    // The writer wants a module handle only to know that an output is bound.
    OutBindSink(&state->writer, reinterpret_cast<HMODULE>(std::uintptr_t{1}), &stream, KeepBytes);
    static constexpr char kJobName[] = "melv-sample-page";
    OutResetWriter(&state->writer);
    written = OutWriteJobHeader(&state->writer, nullptr) == 1 &&
              OutWriteJobNameBlock(&state->writer, kJobName, sizeof kJobName - 1) == 1 &&
              OutBeginPage(state, nullptr) == 1 && DrawPage(&state->writer) && OutEndPage(state, nullptr) == 1;
    OutUnbindSink(&state->writer);
  }
  GrDestroyPool(pool);
  if (!written) {
    std::cerr << kTool.name << ": the stream writer failed\n";
    return tool::kExitFileError;
  }
  return tool::write_output(kTool, std::cerr, arguments.operands.front(), stream) ? tool::kExitDone
                                                                                  : tool::kExitFileError;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
