// Growable buffers and arrays.
#include "buffer.hpp"

#include <cstring>

#include "blocks.hpp"
#include "plat/memory.h"

namespace {

// The capacity is the block's real size as GlobalSize reports it, which can exceed what was asked
// for; no separate capacity field exists.
uint32_t block_size(const PatBuffer *buffer) {
  return buffer->data == nullptr ? 0 : static_cast<uint32_t>(GlobalSize(buffer->data));
}

// Makes the block hold at least `needed` bytes, growing in whole steps.
bool reserve(PatBuffer *buffer, uint64_t needed) {
  const uint64_t have = block_size(buffer);
  if (needed <= have) return true;
  // A zero step grows by exactly the bytes needed.
  const uint64_t step = buffer->growth_step == 0 ? 1 : buffer->growth_step;
  // Rounds the shortfall up to whole steps: have 0, needed 10, step 4 gives 3 steps and a 12-byte
  // block.
  const uint64_t steps = (needed - have + step - 1) / step;
  const uint64_t size = have + steps * step;
  if (size > UINT32_MAX) return false;
  auto *grown = static_cast<uint8_t *>(PatAllocBlock(static_cast<uint32_t>(size)));
  if (grown == nullptr) return false;
  if (buffer->data != nullptr) {
    // Only the used bytes are copied; the rest of the new block is zero from the allocator.
    std::memcpy(grown, buffer->data, buffer->used);
    PatFreeBlock(buffer->data);
  }
  buffer->data = grown;
  return true;
}

}  // namespace

// Sets aside growth_step times initial_count bytes, e.g. 16 times 4 is 64; with zero the data
// stays null until the first write. used and cursor start at zero because the block is
// zero-filled.
PatBuffer *PatBufferCreate(uint32_t growth_step, uint32_t initial_count) {
  const uint64_t initial = uint64_t{growth_step} * initial_count;
  if (initial > UINT32_MAX) return nullptr;
  auto *buffer = static_cast<PatBuffer *>(PatAllocBlock(sizeof(PatBuffer)));
  if (buffer == nullptr) return nullptr;
  buffer->growth_step = growth_step;
  if (initial != 0) {
    buffer->data = static_cast<uint8_t *>(PatAllocBlock(static_cast<uint32_t>(initial)));
    if (buffer->data == nullptr) {
      PatFreeBlock(buffer);
      return nullptr;
    }
  }
  return buffer;
}

// PatFreeBlock ignores null, so a buffer that never got data is freed cleanly.
void PatBufferFree(PatBuffer *buffer) {
  if (buffer == nullptr) return;
  PatFreeBlock(buffer->data);
  PatFreeBlock(buffer);
}

uint32_t PatBufferSize(const PatBuffer *buffer) { return buffer->used; }

// Returns 1 on success and 0 for an unknown mode or a position below zero or past 32 bits; the
// cursor may land past used.
int PatBufferSeek(PatBuffer *buffer, int64_t offset, int mode) {
  int64_t base = 0;
  switch (mode) {
    case kPatSeekSet: break;
    case kPatSeekCurrent: base = buffer->cursor; break;
    case kPatSeekEnd: base = buffer->used; break;
    default: return 0;
  }
  const int64_t position = base + offset;
  if (position < 0 || position > int64_t{UINT32_MAX}) return 0;
  buffer->cursor = static_cast<uint32_t>(position);
  return 1;
}

// Overwrites from the cursor and lengthens used only when the write ends past it: used 10, cursor
// 8, n 4 gives used 12.
int PatBufferWrite(PatBuffer *buffer, const void *bytes, uint32_t n) {
  if (n == 0) return 1;
  const uint64_t end = uint64_t{buffer->cursor} + n;
  if (end > UINT32_MAX || !reserve(buffer, end)) return 0;
  std::memcpy(buffer->data + buffer->cursor, bytes, n);
  buffer->cursor = static_cast<uint32_t>(end);
  if (buffer->used < buffer->cursor) buffer->used = buffer->cursor;
  return 1;
}

// Opens a gap at the cursor: used 10, cursor 4, n 3 moves 6 bytes up to offset 7, then used is 13
// and the cursor 7.
int PatBufferInsert(PatBuffer *buffer, const void *bytes, uint32_t n) {
  if (buffer->cursor > buffer->used) return 0;
  if (n == 0) return 1;
  const uint64_t end = uint64_t{buffer->used} + n;
  if (end > UINT32_MAX || !reserve(buffer, end)) return 0;
  std::memmove(buffer->data + buffer->cursor + n, buffer->data + buffer->cursor, buffer->used - buffer->cursor);
  std::memcpy(buffer->data + buffer->cursor, bytes, n);
  buffer->used = static_cast<uint32_t>(end);
  buffer->cursor += n;
  return 1;
}

// Deletes n bytes at the cursor, which stays put; the block never shrinks.
int PatBufferRemove(PatBuffer *buffer, uint32_t n) {
  if (uint64_t{buffer->cursor} + n > buffer->used) return 0;
  if (n == 0) return 1;
  const uint32_t behind = buffer->used - buffer->cursor - n;
  std::memmove(buffer->data + buffer->cursor, buffer->data + buffer->cursor + n, behind);
  buffer->used -= n;
  return 1;
}

// The pointer points into the block and goes stale once a later write or insert grows and moves
// it.
const uint8_t *PatBufferRead(PatBuffer *buffer, uint32_t n) {
  if (uint64_t{buffer->cursor} + n > buffer->used || buffer->data == nullptr) return nullptr;
  const uint8_t *bytes = buffer->data + buffer->cursor;
  buffer->cursor += n;
  return bytes;
}

// The caller owns the returned block; the buffer stays usable, empty, with its growth step.
uint8_t *PatBufferDetach(PatBuffer *buffer) {
  uint8_t *data = buffer->data;
  buffer->data = nullptr;
  buffer->used = 0;
  buffer->cursor = 0;
  return data;
}

// Elements are numbered from 1 in every function below, and each growth adds growth_count
// elements.
PatArray *PatCreateArray(uint32_t element_size, uint32_t growth_count, uint32_t initial_count) {
  const uint64_t step = uint64_t{element_size} * growth_count;
  if (element_size == 0 || step > UINT32_MAX) return nullptr;
  auto *array = static_cast<PatArray *>(PatAllocBlock(sizeof(PatArray)));
  if (array == nullptr) return nullptr;
  array->element_size = element_size;
  array->buffer = PatBufferCreate(static_cast<uint32_t>(step), initial_count);
  if (array->buffer == nullptr) {
    PatFreeBlock(array);
    return nullptr;
  }
  return array;
}

void PatFreeArray(PatArray *array) {
  if (array == nullptr) return;
  PatBufferFree(array->buffer);
  PatFreeBlock(array);
}

uint32_t PatArrayCount(const PatArray *array) { return array->buffer->used / array->element_size; }

int PatArrayAppend(PatArray *array, const void *element) {
  PatBufferSeek(array->buffer, 0, kPatSeekEnd);
  return PatBufferWrite(array->buffer, element, array->element_size);
}

// Index 0 fails and an index past the count appends; otherwise the element goes before element
// index, e.g. size 8, index 3 seeks to byte 16.
int PatArrayInsertAt(PatArray *array, const void *element, uint32_t index) {
  if (index == 0) return 0;
  if (index > PatArrayCount(array)) return PatArrayAppend(array, element);
  PatBufferSeek(array->buffer, int64_t{index - 1} * array->element_size, kPatSeekSet);
  return PatBufferInsert(array->buffer, element, array->element_size);
}

void *PatArrayGet(const PatArray *array, uint32_t index) {
  if (index == 0 || index > PatArrayCount(array)) return nullptr;
  return array->buffer->data + uint64_t{index - 1} * array->element_size;
}

int PatArrayCopyAt(const PatArray *array, uint32_t index, void *out) {
  const void *element = PatArrayGet(array, index);
  if (element == nullptr) return 0;
  std::memcpy(out, element, array->element_size);
  return 1;
}

void PatArrayCursorInit(const PatArray *array, PatArrayCursor &cursor) {
  cursor.array = array;
  cursor.visited = 0;
}

// visited counts what was returned, so elements appended during the walk are reached as well.
int PatArrayCursorNextPtr(PatArrayCursor &cursor, void **out) {
  void *element = PatArrayGet(cursor.array, cursor.visited + 1);
  if (element == nullptr) return 0;
  ++cursor.visited;
  *out = element;
  return 1;
}

int PatArrayCursorNext(PatArrayCursor &cursor, void *out) {
  void *element = nullptr;
  if (!PatArrayCursorNextPtr(cursor, &element)) return 0;
  std::memcpy(out, element, cursor.array->element_size);
  return 1;
}
