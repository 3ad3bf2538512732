// The command tables of the command-string interface: PJL variable names and
// value words on one side, item ids and values on the other. One table per
// printer model group, chosen by the driver name of a context's printer.
// The settings library keeps them (not melvexc alone) because the allowed
// values of a command are asked by all three driver libraries and by
// melvui's pages: one copy cannot drift.
//
// Chains are arrays of terms read left to right: groups joined by AND, each
// group alternatives joined by OR, each alternative terms joined by the
// tight AND. A term's connector says how it joins the next term.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/settings_context.hpp"

inline constexpr uint32_t kConnectOr = 0;     // alternatives of a group
inline constexpr uint32_t kConnectAnd = 1;    // ends a group: groups are ANDed
inline constexpr uint32_t kConnectTight = 2;  // AND inside one alternative

struct ExcCondition {
  uint32_t connector;
  uint32_t item;
  uint32_t value;
};

struct ExcChain {
  const ExcCondition *terms;
  uint32_t count;
};

template <size_t N>
constexpr ExcChain ExcMakeChain(const ExcCondition (&terms)[N]) {
  return {terms, static_cast<uint32_t>(N)};
}

// Entry flags.
inline constexpr uint32_t kEntryOff = 0x1;          // matches any value when written; records the current value
inline constexpr uint32_t kEntryAlternative = 0x10;  // another spelling, never listed by itself
inline constexpr uint32_t kEntryNeverOffered = 0x100;

struct ExcValueEntry {
  uint32_t flags;
  uint32_t value;
  const char *text;
  const char *name;              // for rows without a name (none in the tables)
  ExcChain linked;               // positions set together with the value
  ExcChain condition;            // must hold for the entry to be offered or preferred
  const char *const *further;    // name, value pairs of extra lines, null-ended (none in the tables)
};

struct ExcValueList {
  uint32_t count;
  const ExcValueEntry *entries;
};

// The number record of a kind-8 row without a node.
struct ExcNumberRecord {
  int32_t maximum;
  int32_t minimum;
  int32_t divisor;
  int32_t multiplier;
  ExcChain condition;
};

// Row flags.
inline constexpr uint32_t kRowFromList = 0x1;
inline constexpr uint32_t kRowFromNode = 0x2;
inline constexpr uint32_t kRowForceFeed = 0x100;
inline constexpr uint32_t kRowBinding = 0x800;
inline constexpr uint32_t kRowBooklet = 0x1000;
inline constexpr uint32_t kRowDerived = 0x10000;

// Use bits.
inline constexpr uint32_t kUseJob = 1;
inline constexpr uint32_t kUsePrinterOption = 2;
inline constexpr uint32_t kUsePrinterValue = 4;

// Value kinds.
inline constexpr uint32_t kValueList = 1;
inline constexpr uint32_t kValueOnOff = 4;
inline constexpr uint32_t kValueNumber = 8;
inline constexpr uint32_t kValueText = 16;

struct ExcCommand {
  uint32_t id;       // the item and position; 0 none
  uint32_t nodeKey;  // second key of the item's node (0 in every row)
  uint32_t flags;
  uint32_t use;
  uint32_t kind;
  const char *name;
  ExcChain linked;  // job command: positions set with it; printer value: a condition
  const ExcValueList *values;
  const ExcNumberRecord *number;
  ExcChain rowCondition;  // printer options only, remapped items
};

struct ExcCommandTable {
  uint32_t count;
  const ExcCommand *rows;
};

// Positions of the handle's position table: 1-722 the items, 723 and 724
// derived.
inline constexpr uint32_t kExcPositions = 724;
inline constexpr uint32_t kExcItemPositions = 722;
inline constexpr uint32_t kExcBookletPosition = 724;
inline constexpr uint32_t kExcSortPosition = 61;     // written through the row of 119
inline constexpr uint32_t kExcCollatePosition = 119;
// The commands a base must hold: APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY.
inline constexpr uint32_t kExcRequiredPositions[] = {8, 7, 46, 13};

// A view of the position table, for the tests of linked settings.
struct ExcPositionView {
  const uint8_t *set;
  const int32_t *values;
};

// The table of the context's printer: by exact driver name, the first table
// for any other name or no context.
const ExcCommandTable &ExcChooseCommandTable(SettingsContext *context);
// The three tables in their order, for checks over every job command.
const ExcCommandTable &ExcCommandTableAt(int index);
inline constexpr int kExcCommandTables = 3;

// Conditions on the context's current item values; an empty chain holds.
// The remapped form maps each id through the printer-option ranges first
// and leaves out terms outside them.
bool ExcChainHolds(SettingsContext *context, const ExcChain &chain);
bool ExcRemappedChainHolds(SettingsContext *context, const ExcChain &chain);
// The mapped id of a printer-option id, 0 outside the ranges.
uint32_t ExcRemapItem(uint32_t id);

// First row with the name (or, for a row without one, an entry of that
// name), kept only when its use shares a bit with `use` and, for a printer
// option, its row condition holds. Null when none or no name.
const ExcCommand *ExcFindCommandByName(SettingsContext *context, const char *name, uint32_t use);
const ExcCommand *ExcFindCommandByPosition(SettingsContext *context, uint32_t position, uint32_t use);
// Among the entries with the word (and name for rows without one): the
// first whose condition holds, else the first with the word; null none.
const ExcValueEntry *ExcFindValueEntry(SettingsContext *context, const ExcCommand &row, const char *name,
                                       const char *word);
// The entry written for a value: the first with the value or the off entry
// whose linked settings agree with the positions (unset agrees; no
// positions: all agree). Null when none or when the row's own linked
// settings disagree.
const ExcValueEntry *ExcValueEntryOf(const ExcPositionView *positions, const ExcCommand &row, uint32_t value);
bool ExcLinkedAgree(const ExcPositionView &positions, const ExcChain &linked);

// The allowed values of the job command of an item (see CoreHooks::
// getCommandAllowedValues), with the lock overrides; leaveOutOff drops off
// entries.
int ExcGetCommandAllowedValues(SettingsContext *context, uint16_t id, uint32_t capacity, uint32_t *values,
                               uint32_t *count, int leaveOutOff);
// Whether an entry of the row passes the allowed test (condition, n-up
// locks).
bool ExcEntryAllowed(SettingsContext *context, const ExcCommand &row, const ExcValueEntry &entry);
// Whether an entry may be offered at all: not never-offered, not an
// alternative without a condition, its condition holding.
bool ExcEntryAvailable(SettingsContext *context, const ExcValueEntry &entry);

// The allowed words of the command of an item (use bits 3) as a list of
// NUL-ended words and a final NUL: 0 copied (or none: needed 0), 1 when the
// size is below needed. needed may be null.
int ApiGetCommandAllowedTexts(SettingsContext *context, uint16_t id, uint32_t size, char *buffer,
                              uint32_t *needed);
