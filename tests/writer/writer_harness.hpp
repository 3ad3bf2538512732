// A physical device's writer state on its own pool, bound to an output that
// keeps every byte and can refuse or shorten a chosen write, and the
// decoding of what it kept with melvdump's library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "collect.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "model.hpp"

namespace melv::test {

// The output: every piece it was handed, and an optional fault at one call.
struct CaptureSink {
  std::vector<std::uint8_t> bytes;
  std::vector<DWORD> calls;  // the size of each call
  int failCall = 0;          // 1-based call that fails; 0: none
  DWORD failWritten = 0;     // what the failing call reports written
  BOOL failResult = FALSE;   // what the failing call returns
};

inline BOOL WINAPI CaptureWrite(HANDLE sink, LPVOID data, DWORD count, LPDWORD written) {
  auto *capture = static_cast<CaptureSink *>(sink);
  capture->calls.push_back(count);
  if (static_cast<int>(capture->calls.size()) == capture->failCall) {
    *written = capture->failWritten;
    return capture->failResult;
  }
  const auto *bytes = static_cast<const std::uint8_t *>(data);
  capture->bytes.insert(capture->bytes.end(), bytes, bytes + count);
  *written = count;
  return TRUE;
}

// A stand-in module handle: the writer only tests it for null.
inline HMODULE FakeModule() { return reinterpret_cast<HMODULE>(std::uintptr_t{0x1000}); }

struct WriterHarness {
  AllocationPool *pool = GrCreatePool();
  PdevWriterState *state = nullptr;
  CaptureSink sink;

  WriterHarness() {
    state = static_cast<PdevWriterState *>(GrPoolAlloc(pool, sizeof(PdevWriterState)));
    GrInitWriterState(state, pool);
    state->pageCount = 1;
    state->resolution = 600;
    OutBindSink(&state->writer, FakeModule(), &sink, CaptureWrite);
  }
  ~WriterHarness() { GrDestroyPool(pool); }
  WriterHarness(const WriterHarness &) = delete;
  WriterHarness &operator=(const WriterHarness &) = delete;

  RecordWriter *writer() { return &state->writer; }
  bool aborted() const { return (state->flags & kPdevAborted) != 0; }
};

// The output decoded: its blocks and records, and the checker's verdict.
struct Decoded {
  Collected got;
  int exit = -1;
};

inline Decoded DecodeStream(const std::vector<std::uint8_t> &bytes, const std::vector<dump::RawRange> &raw = {}) {
  Decoded d;
  d.exit = exit_of(bytes, raw, d.got);
  return d;
}

// (code, length) of every block, in order.
inline std::vector<std::pair<int, std::uint32_t>> BlockList(const Collected &got) {
  std::vector<std::pair<int, std::uint32_t>> list;
  for (const dump::Block &b : got.blocks) list.emplace_back(b.code, b.length);
  return list;
}

}  // namespace melv::test
