// The block stream and the record buffer, checked by decoding what the
// output received with melvdump's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gr64/writer/blocks.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "plat/memory.h"
#include "plat/testing.h"
#include "writer_harness.hpp"

namespace melv::test {
namespace {
namespace stream_test {

using Blocks = std::vector<std::pair<int, std::uint32_t>>;

// Fills a reservation with clip-reset records (4 bytes, no operands), so
// that any size that is a multiple of 4 decodes as whole records.
void FillWithClipResets(std::uint8_t *at, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; i += 4) {
    at[i] = 55;
    at[i + 1] = at[i + 2] = at[i + 3] = 0;
  }
}

TEST(BlockStream, OnePageGivesExactlyItsBlocksAndRecords) {
  WriterHarness h;
  OutResetWriter(h.writer());
  ASSERT_EQ(OutWriteJobHeader(h.writer(), nullptr), 1);
  ASSERT_EQ(OutWritePageHeader(h.writer(), nullptr), 1);
  ASSERT_EQ(OutWritePageStart(h.writer(), 4760, 6814, 600, 600), 1);
  ASSERT_EQ(OutWritePageEnd(h.writer()), 1);
  ASSERT_EQ(OutFlush(h.writer()), 1);
  ASSERT_EQ(OutWritePageTrailer(h.writer(), nullptr), 1);

  EXPECT_EQ(h.sink.bytes.size(), 5u * 8 + 20);
  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  EXPECT_EQ(BlockList(d.got), (Blocks{{0xF3, 0}, {0xF4, 0}, {0xF0, 0}, {0xF5, 20}, {0xF1, 0}}));
  ASSERT_EQ(d.got.records.size(), 2u);
  EXPECT_EQ(d.got.records[0].opcode, 96);
  expect_fields(d.got.records[0].fields,
                {{"width", 4760}, {"height", 6814}, {"x resolution", 600}, {"y resolution", 600}});
  EXPECT_EQ(d.got.records[1].opcode, 97);
  EXPECT_FALSE(h.aborted());
}

TEST(BlockStream, AReservationOfExactlyTheFreeSpaceOpensANewChunk) {
  WriterHarness h;
  OnePage(h, [&] {
    // Record 96 took 16 bytes of the embedded chunk.
    std::uint8_t *rest = OutReserveRecord(h.writer(), kChunkSpace - 16);
    ASSERT_NE(rest, nullptr);
    EXPECT_NE(h.writer()->current, h.writer()->head);
    FillWithClipResets(rest, kChunkSpace - 16);
  });
  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  EXPECT_EQ(BlockList(d.got),
            (Blocks{{0xF3, 0}, {0xF4, 0}, {0xF0, 0}, {0xF5, 16}, {0xF5, kChunkSpace - 16 + 4}, {0xF1, 0}}));
}

TEST(BlockStream, ALargeFirstReservationTakesWholeChunkStepsAndLeavesTheEmbeddedChunkEmpty) {
  WriterHarness h;
  OutResetWriter(h.writer());
  std::uint8_t *big = OutReserveRecord(h.writer(), 25600);
  ASSERT_NE(big, nullptr);
  RecordChunk *chunk = h.writer()->current;
  ASSERT_NE(chunk, h.writer()->head);
  EXPECT_EQ(h.writer()->head->next, chunk);
  // The pool block: its 8-byte link, the chunk header and 3 x 10240 bytes.
  EXPECT_EQ(GlobalSize(reinterpret_cast<std::uint8_t *>(chunk) - 8), 8u + 24 + 3 * kChunkSpace);
  EXPECT_EQ(chunk->end - big, 3 * kChunkSpace);
  FillWithClipResets(big, 25600);
  ASSERT_EQ(OutFlush(h.writer()), 1);
  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(BlockList(d.got), (Blocks{{0xF5, 0}, {0xF5, 25600}}));
  // The flush gave the chunk back and emptied the buffer.
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
  EXPECT_EQ(h.writer()->head->next, nullptr);
  EXPECT_EQ(h.pool->newest, reinterpret_cast<PoolBlock *>(reinterpret_cast<std::uint8_t *>(h.state) - 8));
}

TEST(BlockStream, MoreThanAMebibyteBufferedIsFlushedBeforeTheNextChunk) {
  WriterHarness h;
  OnePage(h, [&] {
    constexpr std::uint32_t kRecord = kChunkSpace - 16;  // one chunk each after the first
    std::size_t sentBefore = 0;
    int reservations = 0;
    while (h.writer()->bytesBuffered <= kEarlyFlushBytes) {
      std::uint8_t *r = OutReserveRecord(h.writer(), kRecord);
      ASSERT_NE(r, nullptr);
      FillWithClipResets(r, kRecord);
      ++reservations;
      sentBefore = h.sink.bytes.size();
    }
    // Nothing of the records went out yet; the next chunk flushes first.
    EXPECT_EQ(sentBefore, 3u * 8);
    std::uint8_t *r = OutReserveRecord(h.writer(), kRecord);
    ASSERT_NE(r, nullptr);
    FillWithClipResets(r, kRecord);
    EXPECT_EQ(h.writer()->bytesBuffered, kRecord);
    EXPECT_GT(h.sink.bytes.size(), std::size_t{kEarlyFlushBytes});
    EXPECT_EQ(h.writer()->head->next, h.writer()->current);
    EXPECT_EQ(reservations, 103);
  });
  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  const Blocks blocks = BlockList(d.got);
  // The early flush: 103 + 1 chunks; the flush at the page end: the emptied
  // embedded chunk, then the last record's chunk (with record 97).
  ASSERT_EQ(blocks.size(), 3u + 104 + 2 + 1);
  EXPECT_EQ(blocks[blocks.size() - 3], (std::pair<int, std::uint32_t>{0xF5, 0}));
  EXPECT_EQ(blocks[blocks.size() - 2], (std::pair<int, std::uint32_t>{0xF5, kChunkSpace - 16 + 4}));
  EXPECT_LE(*std::max_element(h.sink.calls.begin(), h.sink.calls.end()), kSinkPieceBytes);
}

TEST(BlockStream, AResetDropsTheBufferedChunksAndGivesThemBack) {
  WriterHarness h;
  OutResetWriter(h.writer());
  const LONG live = PlatTestLiveBlocks();
  ASSERT_NE(OutReserveRecord(h.writer(), 3 * kChunkSpace), nullptr);
  ASSERT_NE(OutReserveRecord(h.writer(), kChunkSpace), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 2);
  // A job start resets the writer: what a document left unsent is dropped,
  // and its chunks go back to the pool, which serves the next document
  // from them rather than from the system.
  OutResetWriter(h.writer());
  EXPECT_EQ(h.pool->newest, reinterpret_cast<PoolBlock *>(reinterpret_cast<std::uint8_t *>(h.state) - 8));
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
  EXPECT_EQ(OutFlush(h.writer()), 1);
  EXPECT_TRUE(h.sink.bytes.empty());
  ASSERT_NE(OutReserveRecord(h.writer(), 3 * kChunkSpace), nullptr);
  ASSERT_NE(OutReserveRecord(h.writer(), kChunkSpace), nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), live + 2);
}

TEST(BlockStream, TrimGivesBackTheTailRoundedUpToFour) {
  WriterHarness h;
  OutResetWriter(h.writer());
  std::uint8_t *r = OutReserveRecord(h.writer(), 40);
  ASSERT_NE(r, nullptr);
  OutTrimRecord(h.writer(), r + 5);
  EXPECT_EQ(h.writer()->current->position, r + 8);
  EXPECT_EQ(OutReserveRecord(h.writer(), 4), r + 8);
  // Bytes buffered still count the whole reservation.
  EXPECT_EQ(h.writer()->bytesBuffered, 44u);
  // Given the record's start the whole record goes back.
  OutTrimRecord(h.writer(), r);
  EXPECT_EQ(h.writer()->current->position, r);
}

TEST(BlockStream, AnExhaustedPoolFailsTheReservationAndKeepsWhatWasReserved) {
  WriterHarness h;
  OutResetWriter(h.writer());
  ASSERT_NE(OutReserveRecord(h.writer(), 16), nullptr);
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(OutReserveRecord(h.writer(), kChunkSpace), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 16u);
  EXPECT_EQ(h.writer()->current, h.writer()->head);
  // A size whose chunk cannot be had at all is refused, not wrapped.
  EXPECT_EQ(OutReserveRecord(h.writer(), UINT32_MAX - 4), nullptr);
  EXPECT_EQ(h.writer()->bytesBuffered, 16u);
}

TEST(BlockStream, SinkFaultsFailTheWriteAndAbortTheJob) {
  struct Case {
    const char *name;
    bool bound;
    int failCall;
    BOOL result;
    DWORD written;
    int expected;
    std::size_t calls;
  };
  const Case cases[] = {
      {"short by one byte", true, 1, TRUE, 4095, 0, 1},
      {"refused", true, 2, FALSE, 0, 0, 2},
      {"refused after writing all", true, 3, FALSE, 1808, 0, 3},
      {"written in three pieces", true, 0, TRUE, 0, 1, 3},
      {"no output bound: the bytes would be lost", false, 0, TRUE, 0, 0, 0},
  };
  const std::vector<std::uint8_t> data(2 * 4096 + 1808, 0x5A);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    if (!c.bound) OutUnbindSink(h.writer());
    h.sink.failCall = c.failCall;
    h.sink.failResult = c.result;
    h.sink.failWritten = c.written;
    EXPECT_EQ(OutWriteSink(h.writer(), data.data(), data.size()), c.expected);
    EXPECT_EQ(h.aborted(), c.expected == 0);
    EXPECT_EQ(h.sink.calls.size(), c.calls);
    for (DWORD size : h.sink.calls) EXPECT_LE(size, kSinkPieceBytes);
  }
  // A module without a write function cannot take the bytes either.
  WriterHarness h;
  OutBindSink(h.writer(), FakeModule(), &h.sink, nullptr);
  EXPECT_EQ(OutWriteSink(h.writer(), data.data(), data.size()), 0);
  EXPECT_TRUE(h.aborted());
  EXPECT_TRUE(h.sink.calls.empty());
}

TEST(BlockStream, AFailedFlushStillEmptiesTheBufferAndLaterWritesAreRefused) {
  WriterHarness h;
  OutResetWriter(h.writer());
  FillWithClipResets(OutReserveRecord(h.writer(), 8), 8);
  h.sink.failCall = 1;
  EXPECT_EQ(OutFlush(h.writer()), 0);
  EXPECT_TRUE(h.aborted());
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
  // Nothing after the hole reaches the output.
  FillWithClipResets(OutReserveRecord(h.writer(), 8), 8);
  EXPECT_EQ(OutFlush(h.writer()), 0);
  EXPECT_EQ(h.writer()->bytesBuffered, 0u);
  EXPECT_EQ(h.sink.calls.size(), 1u);
  EXPECT_TRUE(h.sink.bytes.empty());
}

// Template texts for the text-block cases.
int TextHello(SettingsContext *, int textPass, char *buffer, std::uint32_t *length) {
  constexpr char kText[] = "@PJL ENTER LANGUAGE = MELV\r\n";
  if (textPass != 0 && buffer != nullptr) std::memcpy(buffer, kText, sizeof kText);
  *length = sizeof kText - 1;
  return 0;
}
int TextFailsCounting(SettingsContext *, int, char *, std::uint32_t *length) {
  *length = 0;
  return -1;
}
int TextFailsWriting(SettingsContext *, int textPass, char *buffer, std::uint32_t *length) {
  return textPass != 0 ? -1 : TextHello(nullptr, textPass, buffer, length);
}
int TextGrows(SettingsContext *, int textPass, char *buffer, std::uint32_t *length) {
  if (textPass != 0 && buffer != nullptr) std::memcpy(buffer, "ab", 3);
  *length = textPass != 0 ? 2 : 1;
  return 0;
}

TEST(BlockStream, TemplateBlocksAreWrittenWholeOrNotAtAll) {
  struct Case {
    const char *name;
    TemplateTextFunction text;
    bool failAllocation;
    int expected;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"text", TextHello, false, 1, 8 + 28},
      {"counting pass fails", TextFailsCounting, false, 0, 0},
      {"text pass fails", TextFailsWriting, false, 0, 0},
      {"length changes between the passes", TextGrows, false, 0, 0},
      {"pool exhausted", TextHello, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriterHarness h;
    const LONG live = PlatTestLiveBlocks();
    if (c.failAllocation) PlatTestFailAllocation(1, FALSE);
    EXPECT_EQ(OutWriteTemplateBlock(h.writer(), nullptr, kBlockPageStart, c.text), c.expected);
    PlatTestFailAllocation(0, FALSE);
    EXPECT_EQ(h.sink.bytes.size(), c.bytes);
    // The text buffer went back to the pool: only the device's state is in use.
    EXPECT_EQ(h.pool->newest, reinterpret_cast<PoolBlock *>(reinterpret_cast<std::uint8_t *>(h.state) - 8));
    EXPECT_LE(PlatTestLiveBlocks(), live + 1);
  }
  WriterHarness h;
  ASSERT_EQ(OutWriteTemplateBlock(h.writer(), nullptr, kBlockJobText, TextHello), 1);
  Decoded d = DecodeStream(h.sink.bytes);
  ASSERT_EQ(d.got.blocks.size(), 1u);
  EXPECT_EQ(std::string(d.got.blocks[0].payload.begin(), d.got.blocks[0].payload.end()),
            "@PJL ENTER LANGUAGE = MELV\r\n");
}

TEST(BlockStream, PassThroughPageOneHasNoPageBlocksAndItsRawDataFollowsTheRecords) {
  WriterHarness h;
  h.state->passThrough = 1;
  ASSERT_EQ(OutWriteJobBlocks(h.state, nullptr, {}), 1);
  ASSERT_EQ(OutBeginPage(h.state, nullptr), 1);
  // Records of page 1 are dropped by its flush.
  FillWithClipResets(OutReserveRecord(h.writer(), 8), 8);
  const std::string raw = "\x1b%-12345X@PJL ECHO raw\r\n";
  ASSERT_EQ(OutWritePassThrough(h.writer(), raw.data(), raw.size()), 1);
  const std::uint64_t rawAt = h.sink.bytes.size() - raw.size();
  ASSERT_EQ(OutEndPage(h.state, nullptr), 1);
  EXPECT_EQ(h.sink.bytes.size(), 8 + raw.size());
  // Page 2 has every block and record.
  h.state->pageCount = 2;
  ASSERT_EQ(OutBeginPage(h.state, nullptr), 1);
  FillWithClipResets(OutReserveRecord(h.writer(), 8), 8);
  ASSERT_EQ(OutWritePassThrough(h.writer(), "xyzw", 4), 1);
  const std::uint64_t raw2At = h.sink.bytes.size() - 4;
  ASSERT_EQ(OutEndPage(h.state, nullptr), 1);

  Decoded d = DecodeStream(h.sink.bytes, {{rawAt, raw.size()}, {raw2At, 4}});
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  EXPECT_EQ(BlockList(d.got),
            (Blocks{{0xF3, 0}, {0xF4, 0}, {0xF0, 0}, {0xF5, 24}, {0xF5, 4}, {0xF1, 0}}));
  ASSERT_EQ(d.got.raws.size(), 2u);
}

}  // namespace stream_test
}  // namespace
}  // namespace melv::test
