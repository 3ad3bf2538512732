// The reply tables and their dispatch.
#include "reply_dispatch.hpp"

#include <cstring>

#include "blocks.hpp"
#include "device_id.hpp"
#include "info_record.hpp"
#include "model_table.hpp"
#include "plat/errors.h"
#include "query_build.hpp"
#include "query_nodes.hpp"
#include "reply_check.hpp"

namespace {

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

void run_rows(const PatReplyTable &table, PatTokenizer &tokenizer, PrnInfoEx *record, const char *const keys[5]) {
  uint32_t value = 0;
  for (size_t at = PatFindReplyHandler(table, 0, keys, value); at < table.count;
       at = PatFindReplyHandler(table, at + 1, keys, value))
    table.rows[at].handler(tokenizer, record, value);
}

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

const PatReplyTable kPatReplyTable = {kReplyRows, sizeof kReplyRows / sizeof kReplyRows[0]};
const PatReplyTable kPatDefaultTable = {kDefaultRows, sizeof kDefaultRows / sizeof kDefaultRows[0]};

size_t PatFindReplyHandler(const PatReplyTable &table, size_t position, const char *const keys[5], uint32_t &value) {
  for (size_t at = position; at < table.count; ++at) {
    const PatReplyRow &row = table.rows[at];
    bool equal = true;
    for (int slot = 0; slot < 5 && equal; ++slot) equal = std::strcmp(row.keys[slot], keys[slot]) == 0;
    if (equal) {
      value = row.value;
      return at;
    }
  }
  return table.count;
}

int PatDispatchReply(PrnInfoEx *record, const PatReplyTable &table, const char *text, size_t length) {
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, text, length);
  char keys[5][kPatReplyToken] = {};
  const char *const key_texts[5] = {keys[0], keys[1], keys[2], keys[3], keys[4]};
  for (;;) {
    char token[kPatReplyToken];
    int kind = 0;
    const int error = PatNextToken(tokenizer, token, sizeof token, kind);
    if (error != 0) return error;
    int slot = -1;
    switch (kind) {
      case kPatTokenEnd:
        return 0;
      case kPatTokenCommand:
        slot = kCommand;
        for (int other = kCategory; other <= kValue; ++other) keys[other][0] = '\0';
        break;
      case kPatTokenCategory:
        slot = kCategory;
        break;
      case kPatTokenLineName:
        slot = kLineName;
        break;
      case kPatTokenItem:
        slot = kItem;
        break;
      case kPatTokenItemValue:
        slot = kValue;
        break;
      case kPatTokenLineEnd:
        keys[kItem][0] = keys[kValue][0] = '\0';
        continue;
      default:
        continue;
    }
    std::memcpy(keys[slot], token, sizeof token);
    run_rows(table, tokenizer, record, key_texts);
    run_rows(kPatDefaultTable, tokenizer, record, key_texts);
  }
}

void PatAssignPaperBanks(PrnInfoEx *record) {
  const bool two_units = PatModelType(record) == 2;
  PatListHandle options{};
  PatGetInfoList(record, "pDeviceInfo", options);
  PatNode *node = options.head;
  while (node != nullptr) {
    PatNode *next = node->pNext;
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
  uint32_t error = PatCheckReplyTree(reply_root);
  if (error == 0) error = root_emulation_ok(reply_root);
  if (error != 0) return error;
  for (const QueryInfo *child = PatGetFirstChild(reply_root); child != nullptr && error == 0;
       child = PatGetNextSibling(child)) {
    if (child->dwId != kPatPjlNode && child->dwId != kPatDeviceIdNode) continue;
    if (child->cbData == 0) {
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
