// Reading a reply tree into a PrnInfoEx: the PJL reply text through the
// reply tables, the device id, then the paper-bank units by model type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devdata/devdata.h"
#include "reply_handlers.hpp"

// One row of a reply table: the five keys (command, category, line name,
// item, value; "" matches only an empty key), the handler and its value.
struct PatReplyRow {
  const char *keys[5];
  PatReplyHandler handler;
  uint32_t value;
};

// The hash of one key (FNV-1a over its bytes); the part a key adds to the
// hash of five keys in its slot; and the hash of five keys, their parts
// joined by XOR, so that the dispatch changes it in one step when one key
// changes. Computed the same way when the tables are compiled.
constexpr uint64_t PatKeyHash(const char *text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (; *text; ++text) {
    hash ^= static_cast<unsigned char>(*text);
    hash *= 0x100000001b3ull;
  }
  return hash;
}
constexpr uint64_t PatSlotHash(int slot, uint64_t keyHash) {
  uint64_t hash = (keyHash ^ (0x9e3779b97f4a7c15ull * static_cast<uint64_t>(slot + 1))) * 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 31);
}
constexpr uint64_t PatKeysHash(const char *const keys[5]) {
  uint64_t hash = 0;
  for (int slot = 0; slot < 5; ++slot) hash ^= PatSlotHash(slot, PatKeyHash(keys[slot]));
  return hash;
}

// A row of a table under the hash of its five keys.
struct PatReplyKey {
  uint64_t hash;
  uint32_t row;
};

// The rows and, sorted by hash and then row, their keys: a lookup finds the
// rows of a hash by binary search and compares their keys, instead of
// comparing every row's. A hash whose top byte no row's hash has is no
// row's (`present`, a bit per top byte).
struct PatReplyTable {
  const PatReplyRow *rows;
  size_t count;
  const PatReplyKey *index;  // `count` entries
  uint64_t present[4];
};

extern const PatReplyTable kPatReplyTable;    // 31 rows
extern const PatReplyTable kPatDefaultTable;  // 7 rows

// Calls visit(row) for every row whose keys equal the five keys (whose
// hash the caller gives), in table order.
template <typename Visit>
void PatForEachReplyRow(const PatReplyTable &table, const char *const keys[5], uint64_t hash, Visit visit);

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

// Keys are equal: an empty one is told by its first byte.
inline bool PatSameKey(const char *a, const char *b) { return a[0] == b[0] && (a[0] == '\0' || std::strcmp(a, b) == 0); }

template <typename Visit>
void PatForEachReplyRow(const PatReplyTable &table, const char *const keys[5], uint64_t hash, Visit visit) {
  if (((table.present[hash >> 62] >> ((hash >> 56) & 63)) & 1) == 0) return;
  const PatReplyKey *end = table.index + table.count;
  const PatReplyKey *at =
      std::lower_bound(table.index, end, hash, [](const PatReplyKey &key, uint64_t h) { return key.hash < h; });
  for (; at != end && at->hash == hash; ++at) {
    const PatReplyRow &row = table.rows[at->row];
    bool equal = true;
    for (int slot = 0; slot < 5 && equal; ++slot) equal = PatSameKey(row.keys[slot], keys[slot]);
    if (equal) visit(row);
  }
}
