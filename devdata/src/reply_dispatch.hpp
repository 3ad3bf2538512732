// Reading a reply tree into a PrnInfoEx: the PJL reply text through the
// reply tables, the device id, then the paper-bank units by model type.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "devdata/devdata.h"
#include "reply_handlers.hpp"

// One row of a reply table: the five keys (command, category, line name,
// item, value; "" matches only an empty key), the handler and its value.
struct PatReplyRow {
  const char *keys[5];
  PatReplyHandler handler;
  uint32_t value;
};

// A key as the dispatch holds it: a token's view into the reply text.
struct PatKey {
  const char *text;
  size_t length;
};

// Four or eight bytes as a little-endian number.
constexpr uint64_t PatLoadLittleEndian(const char *text, size_t count) {
  uint64_t bytes = 0;
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    for (size_t i = count; i-- > 0;) bytes = bytes << 8 | static_cast<unsigned char>(text[i]);
  } else if (count == 8) {
    std::memcpy(&bytes, text, 8);
  } else {
    uint32_t four = 0;
    std::memcpy(&four, text, 4);
    bytes = four;
  }
  return bytes;
}
// Up to eight bytes at `text` as one number, never reading past them: a
// count of 4 to 7 as its first and its last four bytes, 1 to 3 as its
// first, middle and last byte (with the count, the number tells the bytes).
constexpr uint64_t PatLoadBytes(const char *text, size_t count) {
  if (count >= 8) return PatLoadLittleEndian(text, 8);
  if (count >= 4) return PatLoadLittleEndian(text, 4) | PatLoadLittleEndian(text + count - 4, 4) << 32;
  if (count == 0) return 0;
  const auto byte = [&](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(text[at])); };
  return byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
}
constexpr uint64_t PatMixHash(uint64_t hash, uint64_t bytes) {
  hash = (hash ^ bytes) * 0x9e3779b97f4a7c15ull;
  return hash ^ (hash >> 29);
}

// The hash of one key: its length and its bytes eight at a time, the last
// eight (or fewer) read once more, so that no byte-by-byte loop runs; a key
// of fewer than eight bytes is read whole. Computed the same way when the
// tables are compiled.
constexpr uint64_t PatKeyHash(const char *text, size_t length) {
  uint64_t hash = PatMixHash(0xcbf29ce484222325ull, length);
  size_t at = 0;
  for (; at + 8 <= length; at += 8) hash = PatMixHash(hash, PatLoadBytes(text + at, 8));
  if (at < length) hash = PatMixHash(hash, length >= 8 ? PatLoadBytes(text + length - 8, 8) : PatLoadBytes(text, length));
  return hash;
}
// Whether `length` bytes at `a` and at `b` are equal, compared as the hash
// reads them.
constexpr bool PatSameBytes(const char *a, const char *b, size_t length) {
  for (; length >= 8; a += 8, b += 8, length -= 8)
    if (PatLoadBytes(a, 8) != PatLoadBytes(b, 8)) return false;
  return PatLoadBytes(a, length) == PatLoadBytes(b, length);
}
constexpr size_t PatKeyLength(const char *text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}
// The part a key adds to the hash of five keys in its slot; and the hash of
// five keys, their parts joined by XOR, so that the dispatch changes it in
// one step when one key changes.
constexpr uint64_t PatSlotHash(int slot, uint64_t keyHash) {
  uint64_t hash = (keyHash ^ (0x9e3779b97f4a7c15ull * static_cast<uint64_t>(slot + 1))) * 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 31);
}
template <typename Key>
constexpr uint64_t PatKeysHash(const Key (&keys)[5]) {
  uint64_t hash = 0;
  for (int slot = 0; slot < 5; ++slot) {
    if constexpr (std::is_same_v<Key, PatKey>)
      hash ^= PatSlotHash(slot, PatKeyHash(keys[slot].text, keys[slot].length));
    else
      hash ^= PatSlotHash(slot, PatKeyHash(keys[slot], PatKeyLength(keys[slot])));
  }
  return hash;
}

// A row of a table under the hash of its five keys, with their lengths.
struct PatReplyKey {
  uint64_t hash;
  uint32_t row;
  uint8_t lengths[5];
};

// The rows and, sorted by hash and then row, their keys: the keys whose
// hash has a given top byte stand together, from starts[byte] to
// starts[byte + 1], so that a look-up reads the few keys of its hash's top
// byte (most often none or one) and compares their rows' keys, instead of
// comparing every row's.
struct PatReplyTable {
  const PatReplyRow *rows;
  size_t count;               // at most 255
  const PatReplyKey *index;   // `count` entries
  uint8_t starts[257];
};

extern const PatReplyTable kPatReplyTable;    // 31 rows
extern const PatReplyTable kPatDefaultTable;  // 7 rows

// Calls visit(row) for every row whose keys equal the five keys (whose
// hash the caller gives), in table order.
template <typename Visit>
void PatForEachReplyRow(const PatReplyTable &table, const PatKey (&keys)[5], uint64_t hash, Visit visit);

// Runs the tokenizer over `length` bytes of reply text and the handlers of
// every matching row (reply table, then default table); 0, or 13 at a
// syntax error (what was read before stays).
int PatDispatchReply(PrnInfoEx *record, const PatReplyTable &table, const char *text, size_t length);
// The reply check, the emulation-unique root's data, every reply of the
// tree, and the paper-bank units; 0 or the error to report.
uint32_t PatParseReplyTree(const PatReplyTable &table, const QueryInfo *reply_root, PrnInfoEx *record);
// Turns the PJL stand-ins 1001 and 1002 into the paper feed units of the
// record's model type.
void PatAssignPaperBanks(PrnInfoEx *record);

template <typename Visit>
[[gnu::always_inline]] inline void PatForEachReplyRow(const PatReplyTable &table, const PatKey (&keys)[5], uint64_t hash,
                                                      Visit visit) {
  const PatReplyKey *end = table.index + table.starts[(hash >> 56) + 1];
  for (const PatReplyKey *at = table.index + table.starts[hash >> 56]; at != end; ++at) {
    if (at->hash != hash) continue;
    const PatReplyRow &row = table.rows[at->row];
    bool equal = true;
    for (int slot = 0; slot < 5 && equal; ++slot)
      equal = at->lengths[slot] == keys[slot].length && PatSameBytes(row.keys[slot], keys[slot].text, keys[slot].length);
    if (equal) visit(row);
  }
}
