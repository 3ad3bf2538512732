// Reading a reply tree into a PrnInfoEx: the PJL reply text through the
// reply tables, the device id, then the paper-bank units by model type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devdata/devdata.h"
#include "reply_handlers.hpp"

// One row of a reply table: the five keys (command, category, line name,
// item, value; "" matches only an empty key), the handler and its value.
struct PatReplyRow {
  const char *keys[5];
  PatReplyHandler handler;
  uint32_t value;
};

struct PatReplyTable {
  const PatReplyRow *rows;
  size_t count;
};

extern const PatReplyTable kPatReplyTable;    // 31 rows
extern const PatReplyTable kPatDefaultTable;  // 7 rows

// The index of the first row at or after `position` whose keys equal the
// five keys, with its value; table.count when none does.
size_t PatFindReplyHandler(const PatReplyTable &table, size_t position, const char *const keys[5], uint32_t &value);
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
