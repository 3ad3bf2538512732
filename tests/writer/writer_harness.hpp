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
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/page_records.hpp"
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

// Job header and page start of one page around `body`, then its end.
template <typename Body>
void OnePage(WriterHarness &h, Body body) {
  OutResetWriter(h.writer());
  ASSERT_EQ(OutWriteJobHeader(h.writer(), nullptr), 1);
  ASSERT_EQ(OutBeginPage(h.state, nullptr), 1);
  body();
  ASSERT_EQ(OutEndPage(h.state, nullptr), 1);
}

// The records a page body wrote, decoded, without the page's own 96 and
// 97; the whole stream must pass the checker.
template <typename Body>
std::vector<dump::Record> PageRecords(WriterHarness &h, Body body) {
  OnePage(h, body);
  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  std::vector<dump::Record> records;
  for (const dump::Record &r : d.got.records)
    if (r.opcode != 96 && r.opcode != 97) records.push_back(r);
  return records;
}

// The bytes of a decoded record as the output received them (the record
// lies within one block).
inline std::vector<std::uint8_t> RecordBytes(const WriterHarness &h, const dump::Record &r) {
  const auto from = h.sink.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset);
  return {from, from + r.length};
}

}  // namespace melv::test
