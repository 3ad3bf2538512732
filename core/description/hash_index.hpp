// An open-addressing hash index over blocks of the settings library, for
// the compiler's look-ups by name, keyword id and choice. It keeps one value
// per key: callers find before they insert, so the first record of a key
// stays the one found (the first-match rules of the look-ups). No removal.
#pragma once

#include <cstddef>
#include <cstdint>

struct HashSlot {
  uint64_t hash;
  const void *value;  // null: an empty slot
};
struct HashIndex {
  HashSlot *slots;
  uint32_t capacity;  // a power of two, or 0 before the first insert
  uint32_t count;
};

uint64_t HashBytes(const void *bytes, size_t length);
uint64_t HashText(const char *text);
uint64_t HashWords(uint64_t a, uint64_t b);

// Adds a value under a hash; false when the index cannot grow.
bool HashInsert(HashIndex *index, uint64_t hash, const void *value);
// Makes room for `entries` values in all before they are inserted, so that
// an index whose size is known takes one table instead of a table per
// doubling; false when memory fails.
bool HashReserve(HashIndex *index, uint32_t entries);
// An empty index with room for `count` values that never grows, its slots
// from the C heap rather than the settings library's allocator: for an
// index kept for the life of the module that holds the settings library
// (never HashFree it; HashFreeForProcess when the module goes); false
// without memory.
bool HashReserveForProcess(HashIndex *index, uint32_t count);
void HashFreeForProcess(HashIndex *index);
void HashFree(HashIndex *index);

// The value under the hash that `match` accepts, or null.
template <typename Match>
const void *HashFind(const HashIndex *index, uint64_t hash, Match match) {
  if (index->capacity == 0) return nullptr;
  const uint32_t mask = index->capacity - 1;
  for (uint32_t i = static_cast<uint32_t>(hash) & mask;; i = (i + 1) & mask) {
    const HashSlot &slot = index->slots[i];
    if (!slot.value) return nullptr;
    if (slot.hash == hash && match(slot.value)) return slot.value;
  }
}
