// The record buffer: reservations in chunks, trimming, and the flush that
// turns each chunk into an 0xF5 block.
#include <cstddef>
#include <cstring>

#include "gr64/allocation_pool.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/record_writer.hpp"

static_assert(offsetof(EmbeddedChunk, space) == sizeof(RecordChunk));

namespace {

// The record space right behind a chunk's header (also for the embedded one).
uint8_t *SpaceOf(RecordChunk *chunk) { return reinterpret_cast<uint8_t *>(chunk) + sizeof(RecordChunk); }

// A pool chunk whose space holds n bytes, in whole steps of 10240; null when
// the size cannot be had.
RecordChunk *NewPoolChunk(RecordWriter *writer, uint32_t n) {
  const uint64_t steps = (static_cast<uint64_t>(n) + kChunkSpace - 1) / kChunkSpace;
  const uint64_t space = (steps == 0 ? 1 : steps) * kChunkSpace;
  auto *chunk = static_cast<RecordChunk *>(GrPoolAlloc(writer->device->pool, sizeof(RecordChunk) + space));
  if (chunk == nullptr) return nullptr;
  chunk->next = nullptr;
  chunk->position = SpaceOf(chunk);
  chunk->end = chunk->position + space;
  return chunk;
}

}  // namespace

void GrInitWriterState(PdevWriterState *state, AllocationPool *pool) {
  std::memset(state, 0, sizeof *state);
  state->pool = pool;
  state->writer.device = state;
  OutResetWriter(&state->writer);
}

int OutIsPassThroughPage(const PdevWriterState *state) {
  return state->passThrough != 0 && state->pageCount == 1 ? 1 : 0;
}

void OutResetWriter(RecordWriter *writer) {
  OutFreeChunks(writer);
  RecordChunk *first = &writer->first.header;
  first->next = nullptr;
  first->position = writer->first.space;
  first->end = writer->first.space + kChunkSpace;
  writer->head = first;
  writer->current = first;
  writer->bytesBuffered = 0;
}

uint8_t *OutReserveRecord(RecordWriter *writer, uint32_t n) {
  RecordChunk *chunk = writer->current;
  if (n < static_cast<size_t>(chunk->end - chunk->position)) {
    uint8_t *record = chunk->position;
    chunk->position += n;
    writer->bytesBuffered += n;
    return record;
  }
  if (writer->bytesBuffered > kEarlyFlushBytes && OutFlush(writer) == 0) return nullptr;
  // Bytes buffered is a u32 and every chunk becomes one block with a u32
  // length: a reservation that would pass that is refused, never wrapped.
  if (n > UINT32_MAX - kChunkSpace || writer->bytesBuffered > UINT32_MAX - n) return nullptr;
  RecordChunk *fresh = NewPoolChunk(writer, n);
  if (fresh == nullptr) return nullptr;
  writer->current->next = fresh;
  writer->current = fresh;
  uint8_t *record = fresh->position;
  fresh->position += n;
  writer->bytesBuffered += n;
  return record;
}

void OutTrimRecord(RecordWriter *writer, const uint8_t *end) {
  RecordChunk *chunk = writer->current;
  const uint8_t *start = SpaceOf(chunk);
  if (end < start || end > chunk->position) return;  // not within the last reservation's chunk
  const size_t used = static_cast<size_t>((end - start + 3) & ~ptrdiff_t{3});
  chunk->position = const_cast<uint8_t *>(start) + used;
}

int OutFlushChunks(RecordWriter *writer) {
  if (OutIsPassThroughPage(writer->device)) return 1;
  for (RecordChunk *chunk = writer->head; chunk != nullptr; chunk = chunk->next) {
    const uint8_t *start = SpaceOf(chunk);
    const auto length = static_cast<uint32_t>(chunk->position - start);
    if (OutWriteBlockHeader(writer, kBlockRecords, length) == 0) return 0;
    if (OutWriteSink(writer, start, length) == 0) return 0;
  }
  return 1;
}

void OutFreeChunks(RecordWriter *writer) {
  if (writer->head == nullptr) return;  // never reset: nothing linked yet
  RecordChunk *chunk = writer->head->next;
  while (chunk != nullptr) {
    RecordChunk *next = chunk->next;
    GrPoolFree(writer->device->pool, chunk);
    chunk = next;
  }
  writer->head->next = nullptr;
  writer->current = writer->head;
}

int OutFlush(RecordWriter *writer) {
  if (writer->bytesBuffered == 0) return 1;
  const int written = OutFlushChunks(writer);
  OutResetWriter(writer);
  return written;
}
