// A growable byte buffer with a cursor, and arrays of fixed-size elements
// on top of it. Data blocks are fixed global blocks, so a detached block can
// be handed to the status monitor.
#pragma once

#include <cstdint>

struct PatBuffer {
  uint32_t growth_step;  // the block grows in whole multiples of it
  uint32_t used;
  uint32_t cursor;
  uint8_t *data;  // null until the first byte is written
};

enum PatSeekMode : int { kPatSeekSet = 1, kPatSeekCurrent = 2, kPatSeekEnd = 3 };

// A buffer with room for growth_step * initial_count bytes; null when memory
// runs out.
PatBuffer *PatBufferCreate(uint32_t growth_step, uint32_t initial_count);
void PatBufferFree(PatBuffer *buffer);
uint32_t PatBufferSize(const PatBuffer *buffer);
// 1, or 0 (cursor unchanged) for a position below 0 or beyond 32 bits.
int PatBufferSeek(PatBuffer *buffer, int64_t offset, int mode);
// Writes n bytes at the cursor and moves past them; 1, or 0 when the block
// cannot grow (nothing changed).
int PatBufferWrite(PatBuffer *buffer, const void *bytes, uint32_t n);
// Moves the bytes from the cursor on up by n and writes n bytes at the
// cursor; 0 (nothing changed) when the block cannot grow or the cursor lies
// past the used length.
int PatBufferInsert(PatBuffer *buffer, const void *bytes, uint32_t n);
// Removes n bytes at the cursor; 0 when fewer lie behind it.
int PatBufferRemove(PatBuffer *buffer, uint32_t n);
// The n bytes at the cursor, moving past them; null when fewer remain.
const uint8_t *PatBufferRead(PatBuffer *buffer, uint32_t n);
// Hands the data block to the caller (a GlobalFree block, or null) and
// leaves the buffer empty.
uint8_t *PatBufferDetach(PatBuffer *buffer);

// Elements are numbered from 1.
struct PatArray {
  uint32_t element_size;
  PatBuffer *buffer;
};

struct PatArrayCursor {
  const PatArray *array;
  uint32_t visited;
};

PatArray *PatCreateArray(uint32_t element_size, uint32_t growth_count, uint32_t initial_count);
void PatFreeArray(PatArray *array);
uint32_t PatArrayCount(const PatArray *array);
int PatArrayAppend(PatArray *array, const void *element);
// Before element number `index`; appends when index is past the last.
int PatArrayInsertAt(PatArray *array, const void *element, uint32_t index);
void *PatArrayGet(const PatArray *array, uint32_t index);
int PatArrayCopyAt(const PatArray *array, uint32_t index, void *out);
void PatArrayCursorInit(const PatArray *array, PatArrayCursor &cursor);
int PatArrayCursorNextPtr(PatArrayCursor &cursor, void **out);
int PatArrayCursorNext(PatArrayCursor &cursor, void *out);
