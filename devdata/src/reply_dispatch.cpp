// The reply tables and their dispatch.
#include "reply_dispatch.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "blocks.hpp"
#include "device_id.hpp"
#include "info_record.hpp"
#include "model_table.hpp"
#include "pjl_token_steps.hpp"
#include "plat/errors.h"
#include "query_build.hpp"
#include "query_nodes.hpp"
#include "reply_check.hpp"

namespace {

// Each row holds five keys (command, category, line name, item, value), a handler and its value;
// the INTRAY2 to INTRAYMANUAL rows appear twice under equal keys with different handlers, and the
// index keeps such rows next to each other in table order. The ids 1001 and 1002 are renamed by
// PatAssignPaperBanks after the parse.
constexpr PatReplyRow kReplyRows[] = {
    {{"INQUIRE", "INTRAY1", "", "", ""}, PatTrayLock, 3},
    {{"INQUIRE", "INTRAY2", "", "", ""}, PatTrayLock, 4},
    {{"INQUIRE", "INTRAY3", "", "", ""}, PatTrayLock, 5},
    {{"INQUIRE", "INTRAY4", "", "", ""}, PatTrayLock, 6},
    {{"INQUIRE", "INTRAYMULTI", "", "", ""}, PatTrayLock, 2},
    {{"INQUIRE", "INTRAY1SIZE", "", "", ""}, PatTrayPaperSize, 3},
    {{"INQUIRE", "INTRAY2SIZE", "", "", ""}, PatTrayPaperSize, 4},
    {{"INQUIRE", "INTRAY3SIZE", "", "", ""}, PatTrayPaperSize, 5},
    {{"INQUIRE", "INTRAY4SIZE", "", "", ""}, PatTrayPaperSize, 6},
    {{"INQUIRE", "INTRAYMSIZE", "", "", ""}, PatTrayPaperSize, 2},
    {{"INQUIRE", "INTRAY1QUANT", "", "", ""}, PatTrayLevel, 3},
    {{"INQUIRE", "INTRAY2QUANT", "", "", ""}, PatTrayLevel, 4},
    {{"INQUIRE", "INTRAY3QUANT", "", "", ""}, PatTrayLevel, 5},
    {{"INQUIRE", "INTRAY4QUANT", "", "", ""}, PatTrayLevel, 6},
    {{"INQUIRE", "INTRAY1MEDIA", "", "", ""}, PatTrayMedia, 3},
    {{"INQUIRE", "INTRAY2MEDIA", "", "", ""}, PatTrayMedia, 4},
    {{"INQUIRE", "INTRAY3MEDIA", "", "", ""}, PatTrayMedia, 5},
    {{"INQUIRE", "INTRAY4MEDIA", "", "", ""}, PatTrayMedia, 6},
    {{"INQUIRE", "INTRAYMMEDIA", "", "", ""}, PatTrayMedia, 2},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY1", ""}, PatTrayPresent, 3},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY2", ""}, PatTrayPresent, 4},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY3", ""}, PatTrayPresent, 5},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY4", ""}, PatTrayPresent, 6},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYMANUAL", ""}, PatTrayPresent, 2},
    {{"INFO", "OUTBINSTATUS", "UPPER", "", ""}, PatBinState, 1},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY2", ""}, PatOptionPresent, 1001},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY3", ""}, PatOptionPresent, 1002},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAY4", ""}, PatOptionPresent, 106},
    {{"INFO", "CONFIG", "IN TRAYS", "INTRAYMANUAL", ""}, PatOptionPresent, 16},
    {{"INFO", "CONFIG", "DUPLEX", "", ""}, PatOptionPresent, 1},
    {{"INFO", "CONFIG", "DISK", "", ""}, PatOptionPresent, 3},
};

// Consulted after the given table on every slot-filling token, so these rows run whichever table
// PatParseReplyTree is handed.
constexpr PatReplyRow kDefaultRows[] = {
    {{"INFO", "MELV", "", "", ""}, PatEmulUniqInformation, 0},
    {{"INFO", "CONFIG", "", "", ""}, PatClearOptions, 0},
    {{"INFO", "CONFIG", "VERSION", "", ""}, PatVersions, 0},
    {{"INFO", "CONFIG", "IN TRAYS", "", ""}, PatTrayCount, 0},
    {{"INFO", "CONFIG", "MEMORY", "", ""}, PatMemory, 0},
    {{"INFO", "CONFIG", "PUNCH", "", ""}, PatPunchUnits, 0},
    {{"INFO", "OUTBINSTATUS", "", "", ""}, PatClearBins, 0},
};

// Paper feed units as the PJL reply names them, until the unit step.
constexpr uint16_t kFirstBankReply = 1001;
constexpr uint16_t kSecondBankReply = 1002;
constexpr uint16_t kFirstBank = 105;
constexpr uint16_t kSecondBank = 106;

enum KeySlot : int { kCommand = 0, kCategory = 1, kLineName = 2, kItem = 3, kValue = 4 };

// The rows of a table under the hashes of their keys, sorted by hash and
// then row, when the library is compiled.
template <size_t N>
constexpr std::array<PatReplyKey, N> IndexRows(const PatReplyRow (&rows)[N]) {
  // Evaluated at compile time for kReplyIndex and kDefaultIndex; ties on hash are ordered by row,
  // so equal keys keep their table order, and each slot's key length is kept as a byte.
  std::array<PatReplyKey, N> index{};
  for (size_t row = 0; row < N; ++row) {
    index[row] = PatReplyKey{PatKeysHash(rows[row].keys), static_cast<uint32_t>(row), {}};
    for (int slot = 0; slot < 5; ++slot) index[row].lengths[slot] = static_cast<uint8_t>(PatKeyLength(rows[row].keys[slot]));
  }
  std::sort(index.begin(), index.end(), [](const PatReplyKey &a, const PatReplyKey &b) {
    return a.hash != b.hash ? a.hash < b.hash : a.row < b.row;
  });
  return index;
}

// The table over its rows and their index: where each top byte's keys
// start.
template <size_t N>
constexpr PatReplyTable TableOf(const PatReplyRow (&rows)[N], const std::array<PatReplyKey, N> &index) {
  static_assert(N <= 255, "a table's key positions are bytes");
  PatReplyTable table{rows, N, index.data(), {}};
  size_t at = 0;
  // starts[b] is the first index entry whose hash's top byte is at least b, so top byte b spans
  // starts[b] up to starts[b + 1], and entry 256 is N. With top bytes 0x10, 0x10 and 0x80,
  // starts[0..0x10] is 0, starts[0x11..0x80] is 2 and starts[0x81..256] is 3.
  for (size_t byte = 0; byte <= 256; ++byte) {
    while (at < N && (index[at].hash >> 56) < byte) ++at;
    table.starts[byte] = static_cast<uint8_t>(at);
  }
  return table;
}

constexpr auto kReplyIndex = IndexRows(kReplyRows);
constexpr auto kDefaultIndex = IndexRows(kDefaultRows);

// The key slot a token of each kind fills; -1 for none.
constexpr int8_t kSlotOfKind[kPatTokenTab + 1] = {
    -1, -1, kCommand, -1, kCategory, -1, -1, -1, kLineName, -1, -1, -1, kItem, kValue, -1, -1,
};

// Only an emulation-unique root is checked: its data must be exactly a 32-bit emulation equal to
// kPatMelvEmulation, and other roots pass.
uint32_t root_emulation_ok(const QueryInfo *root) {
  if (root->dwId != kPatEmulUniqReplyRoot) return 0;
  uint32_t emulation = 0;
  if (!PatCopyNodeData(root, &emulation, sizeof emulation, kPatDataExact) || emulation != kPatMelvEmulation)
    return ERROR_INVALID_PARAMETER;
  return 0;
}

const char *node_text(const QueryInfo *node) {
  return static_cast<const char *>(PatGetNodeData(node, node->cbData, kPatDataExact));
}

}  // namespace

const PatReplyTable kPatReplyTable = TableOf(kReplyRows, kReplyIndex);
const PatReplyTable kPatDefaultTable = TableOf(kDefaultRows, kDefaultIndex);

int PatDispatchReply(PrnInfoEx *record, const PatReplyTable &table, const char *text, size_t length) {
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, text, length);
  // The five keys are views into the text: no token is copied.
  PatKey keys[5] = {};
  for (PatKey &key : keys) key = PatKey{text, 0};
  // Each slot's part of the hash of the five keys, and the hash.
  constexpr uint64_t kEmpty = PatKeyHash("", 0);
  uint64_t parts[5] = {};
  uint64_t hash = 0;
  // The hash is the XOR of the five slot parts, so a slot changes by XORing its old part out and
  // its new one in, without rehashing the other keys.
  auto set = [&](int slot, const PatKey &key, uint64_t keyHash) {
    keys[slot] = key;
    hash ^= parts[slot];
    parts[slot] = PatSlotHash(slot, keyHash);
    hash ^= parts[slot];
  };
  // Gives every slot the part of an empty key, so the first set on a slot has a part to XOR out.
  for (int slot = 0; slot < 5; ++slot) set(slot, PatKey{text, 0}, kEmpty);
  auto clear = [&](int slot) { set(slot, PatKey{text, 0}, kEmpty); };
  // The cursor stays in `scan` from token to token; a handler, which reads
  // on through the tokenizer, gets it and gives it back.
  pat_pjl::Scan scan = pat_pjl::scan_of(tokenizer);
  // The handler reads through the tokenizer, so the cursor is written back before it runs and read
  // again after it; tokens it consumed are not seen again here.
  auto run = [&](const PatReplyRow &row) {
    pat_pjl::keep_cursor(tokenizer, scan);
    row.handler(tokenizer, record, row.value);
    scan = pat_pjl::scan_of(tokenizer);
  };
  for (;;) {
    PatToken token{};
    const int error = pat_pjl::next_token(tokenizer, scan, kPatReplyToken - 1, token);
    // A syntax error ends the dispatch; handlers that already ran keep their effects on the
    // record.
    if (error != 0) return error;
    if (token.kind == kPatTokenEnd) return 0;
    if (token.kind == kPatTokenLineEnd) {
      // A line feed drops the item and the value, so the next reply line starts without them while
      // the command, category and line name stay.
      if (keys[kItem].length != 0) clear(kItem);  // an empty key hashes as the empty one
      if (keys[kValue].length != 0) clear(kValue);
      continue;
    }
    const int slot = token.kind <= kPatTokenTab ? kSlotOfKind[token.kind] : -1;
    if (slot < 0) continue;
    // A new command clears every lower slot, so keys from the previous command line cannot match.
    if (slot == kCommand)
      for (int other = kCategory; other <= kValue; ++other) clear(other);
    set(slot, PatKey{token.text, token.length}, PatKeyHash(token.text, token.length));
    // Both tables are searched under the current keys after every token that fills a slot.
    PatForEachReplyRow(table, keys, hash, run);
    PatForEachReplyRow(kPatDefaultTable, keys, hash, run);
  }
}

void PatAssignPaperBanks(PrnInfoEx *record) {
  const bool two_units = PatModelType(record) == 2;
  PatListHandle options{};
  PatGetInfoList(record, PatInfoList::kDeviceInfo, options);
  PatNode *node = options.head;
  while (node != nullptr) {
    // Saved before the node can be removed, so the walk never reads a removed node.
    PatNode *next = node->pNext;
    // When PatModelType gives 2, nodes with id 1001 are dropped and 1002 becomes 105; otherwise
    // 1001 becomes 105 and 1002 becomes 106.
    if (node->wId == kFirstBankReply) {
      if (two_units)
        PatListRemove(options, node);
      else
        node->wId = kFirstBank;
    } else if (node->wId == kSecondBankReply) {
      node->wId = two_units ? kFirstBank : kSecondBank;
    }
    node = next;
  }
}

uint32_t PatParseReplyTree(const PatReplyTable &table, const QueryInfo *reply_root, PrnInfoEx *record) {
  // A failed check returns before any dispatch and before the banks are renamed.
  uint32_t error = PatCheckReplyTree(reply_root);
  if (error == 0) error = root_emulation_ok(reply_root);
  if (error != 0) return error;
  for (const QueryInfo *child = PatGetFirstChild(reply_root); child != nullptr && error == 0;
       child = PatGetNextSibling(child)) {
    // Only PJL and device-id children are parsed; the query root and any other child are skipped.
    if (child->dwId != kPatPjlNode && child->dwId != kPatDeviceIdNode) continue;
    if (child->cbData == 0) {
      // An empty reply child stops the loop with this error; children already parsed keep their
      // effects.
      error = ERROR_INVALID_PARAMETER;
    } else if (child->dwId == kPatPjlNode) {
      PatDispatchReply(record, table, node_text(child), child->cbData);  // errors inside the reply are not reported
    } else {
      error = PatParseDeviceId(node_text(child), child->cbData, record);
    }
  }
  // The stand-ins never outlive the parse, also when it stops early.
  PatAssignPaperBanks(record);
  return error;
}
