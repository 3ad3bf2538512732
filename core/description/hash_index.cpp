// The compiler's hash index.
#include "hash_index.hpp"

#include <cstdlib>
#include <cstring>

#include "core/model_database.hpp"
#include "melv/fnv1a.hpp"

namespace {

// Starting table size. It must be a power of two, because Place and HashFind pick slots by masking
// with capacity - 1.
constexpr uint32_t kFirstCapacity = 64;

// Places a value in a table that has room for it.
void Place(HashSlot *slots, uint32_t capacity, uint64_t hash, const void *value) {
  // Linear probing from the hash's low bits. The loop ends because inserts keep the table at most
  // half full. Place does not look for an equal key already present.
  const uint32_t mask = capacity - 1;
  uint32_t i = static_cast<uint32_t>(hash) & mask;
  while (slots[i].value) i = (i + 1) & mask;
  slots[i].hash = hash;
  slots[i].value = value;
}

}  // namespace

uint64_t HashBytes(const void *bytes, size_t length) {
  // FNV-1a, then a final mix so the low bits (the slot) depend on every byte.
  return HashWords(melv::fnv1a(std::string_view(static_cast<const char *>(bytes), length)), length);
}

uint64_t HashText(const char *text) { return HashBytes(text, std::strlen(text)); }

uint64_t HashWords(uint64_t a, uint64_t b) {
  // Combines the two words, then runs shift, xor and multiply rounds so that every input bit
  // affects the low bits used for the slot.
  uint64_t h = a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

bool HashReserve(HashIndex *index, uint32_t entries) {
  // With at most 2^29 entries, entries * 2 and the doubled capacity both stay within uint32_t.
  if (entries > (1u << 29)) return false;
  if (entries * 2 <= index->capacity) return true;
  uint32_t capacity = index->capacity ? index->capacity : kFirstCapacity;
  while (capacity < entries * 2) capacity *= 2;
  HashSlot *slots = static_cast<HashSlot *>(CfgAlloc(sizeof(HashSlot) * capacity));
  if (!slots) return false;
  // Rehashes the existing values into the new table, since the slot masks differ.
  for (uint32_t i = 0; i < index->capacity; ++i)
    if (index->slots[i].value) Place(slots, capacity, index->slots[i].hash, index->slots[i].value);
  CfgFree(index->slots);
  index->slots = slots;
  index->capacity = capacity;
  return true;
}

bool HashInsert(HashIndex *index, uint64_t hash, const void *value) {
  // Example: with count 32 and capacity 64, (33 * 2) > 64, so the table is reserved to 128 before
  // placing.
  if ((index->count + 1) * 2 > index->capacity && !HashReserve(index, index->count + 1)) return false;
  Place(index->slots, index->capacity, hash, value);
  ++index->count;
  return true;
}

bool HashReserveForProcess(HashIndex *index, uint32_t count) {
  uint32_t capacity = kFirstCapacity;
  // Example: count 31 needs 64 slots. calloc zeroes the slots, so every value starts null (empty).
  while (capacity < 2 * (count + 1)) {
    if (capacity >= (1u << 30)) return false;
    capacity *= 2;
  }
  auto *slots = static_cast<HashSlot *>(std::calloc(capacity, sizeof(HashSlot)));
  if (!slots) return false;
  *index = HashIndex{slots, capacity, 0};
  return true;
}

void HashFreeForProcess(HashIndex *index) {
  std::free(index->slots);
  *index = HashIndex{};
}

void HashFree(HashIndex *index) {
  CfgFree(index->slots);
  index->slots = nullptr;
  // With capacity at 0, the next HashReserve starts again from kFirstCapacity.
  index->capacity = index->count = 0;
}
