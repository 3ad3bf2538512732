// The compiler's own records and the helpers its statement handlers share:
// the arena every compile-time record lives in, the diagnostics, the
// look-ups of keywords and value names, and the node and choice indexes.
// The statement handlers of every file of the compiler (declarations,
// values, conditions, rule blocks and command groups) are declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/compiler.hpp"
#include "core/description/conditions.hpp"
#include "core/description/reader.hpp"
#include "core/model_types.hpp"
#include "hash_index.hpp"

// A statement handler: 1 when the statement was handled, 0 when it is
// skipped. A handler that refuses a statement reports why (RulReport); one
// that fails an allocation returns 0, and the compilation then fails.
using StatementHandler = int (*)(DescriptionCompiler *state, DescriptionStatement *statement);

struct KeywordRow {
  const char *keyword;
  StatementHandler handler;  // null: not compiled by this build yet
};
// The 23 rows, in search order.
const KeywordRow *RulKeywordTable(int *count);

struct ArenaChunk {
  ArenaChunk *next;
};

// A choice list: its first and last choice and its length.
struct ChoiceListInfo {
  DescriptionChoice *head;
  DescriptionChoice *tail;
  uint32_t count;
};
// The first choice of a list with an option id, and its index.
struct ChoiceSlot {
  DescriptionChoice *head;
  DescriptionChoice *choice;
  uint32_t index;
  uint16_t optionId;
};
// The last page area of a PickPage choice.
struct PageAreaTail {
  DescriptionChoice *choice;
  PageAreaRecord *tail;
};
struct RuleName {
  const char *name;
  int32_t number;
};
// A numbered reference read by a statement, checked once the whole file is
// read: a number may point forward, and one that no statement declares
// becomes 0 (no rule) when the image is built.
struct PendingReference {
  PendingReference *next;
  uint32_t line;
  uint32_t cls;  // a RuleReferenceClass, or kRefCommandString
  int32_t number;
};

struct DescriptionCompilerWork {
  ArenaChunk *chunks;
  char *cursor;  // free bytes of the newest chunk
  size_t left;
  DescriptionStatement statement;
  const DescriptionDiagnostics *diagnostics;
  uint32_t line;      // line of the statement being handled
  uint32_t problems;  // problems reported for it
  bool outOfMemory;   // an allocation failed: the compilation fails
  // The compilation's own index of the model, only when the process-wide
  // one could not be built (no memory).
  bool modelIndexed;  // names and values are indexed
  HashIndex names;    // name table rows by name
  HashIndex values;   // value symbols by name: value names, then displays
  HashIndex nodes;    // keyword id -> first node
  HashIndex variants; // (keyword id, variant) -> first node
  HashIndex lists;    // list head -> ChoiceListInfo
  HashIndex choices;  // (list head, option id) -> ChoiceSlot
  HashIndex areaTails;
  HashIndex ruleNames[kRuleClassCount];
  HashIndex judges;   // number -> first Judge
  HashIndex ruleNumbers[kRuleClassCount];  // number -> first rule of the class (Judges: `judges`)
  HashIndex commandStringNumbers;          // number -> first CommandString
  ExclusiveRecord *lastExclusive;          // tail of the Exclusive list
  PendingReference *pendingReferences;
  RpnCell *cells;     // scratch of the condition compiler
  uint32_t cellCapacity;
  uint32_t choiceCount;
  uint32_t knownStatements;  // statements whose keyword or choice line the compiler knows
  bool fileVersionSeen;      // a FileVersion statement was read
  bool defaultGiven;  // the open block had a Default line
  uint16_t defaultOption;
};

// Zero-filled, 8-byte aligned memory that lives as long as the state; null
// (and the compilation marked failed) when memory fails.
void *RulArenaAlloc(DescriptionCompiler *state, size_t bytes);
template <typename T>
T *RulArenaNew(DescriptionCompiler *state) {
  return static_cast<T *>(RulArenaAlloc(state, sizeof(T)));
}
// A copy of length bytes of text with a NUL.
char *RulArenaText(DescriptionCompiler *state, const char *text, size_t length);
// The next quoted text of a part (RulDecodeNextQuoted), copied into the
// arena; null when there is none or memory fails.
char *RulTakeQuoted(DescriptionCompiler *state, StatementText *text, char *following);
// 8-bit text converted to UTF-16.
char16_t *RulArenaWide(DescriptionCompiler *state, const char *text, size_t length);
// Marks the compilation failed for want of memory; returns 0.
int RulOutOfMemory(DescriptionCompiler *state);

// Tells the diagnostics sink (when there is one) about the statement being
// handled; printf-style. Returns 0, so a handler can `return RulReport(...)`.
int RulReport(DescriptionCompiler *state, DescriptionProblemKind kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The same for another line than the statement's.
void RulReportAt(DescriptionCompiler *state, uint32_t line, DescriptionProblemKind kind, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Model-table look-ups through the compiler's indexes: an item keyword (a
// row of the name table) and a value name (value names, then displays).
const NameTableEntry *RulLookupKeyword(DescriptionCompiler *state, const char *name);
const ValueNameEntry *RulLookupValueName(DescriptionCompiler *state, const char *name);

// Appends a node to the node list and its indexes. 0 when memory fails.
int RulAppendNode(DescriptionCompiler *state, DescriptionNode *node);

// The choices of a list (by its first choice): the first with an option id
// (its index out), the list's length, and appending a new choice of the
// node's shape at the end unless the option id is already there (then null
// with `duplicate` set). The new choice becomes the node's list when it has
// none.
DescriptionChoice *RulFindChoice(DescriptionCompiler *state, DescriptionChoice *head, uint16_t optionId,
                                 uint32_t *index);
uint32_t RulCountChoices(DescriptionCompiler *state, DescriptionChoice *head);
DescriptionChoice *RulAppendChoice(DescriptionCompiler *state, DescriptionNode *node, uint16_t optionId,
                                   char *command, bool *duplicate);
// Appends a page area at the end of a PickPage choice's areas. 0 when memory fails.
int RulAppendPageArea(DescriptionCompiler *state, DescriptionChoice *choice, PageAreaRecord *area);

// The value record of a Boolean, Numeric or String node, created when the
// node has none. Null when memory fails.
BooleanTexts *RulNodeBoolean(DescriptionCompiler *state, DescriptionNode *node);
NumericRange *RulNodeNumeric(DescriptionCompiler *state, DescriptionNode *node);
StringLimits *RulNodeString(DescriptionCompiler *state, DescriptionNode *node);

// A readable name of a kind word for messages ("PickOne", "Numeric", ...).
const char *RulKindName(uint16_t kind);

// Handlers of the UI declarations (declarations.cpp).
int RulHandleOpenUI(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleCloseUI(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleChoiceLine(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleDefaultLine(DescriptionCompiler *state, DescriptionStatement *statement);
// Closes the open block as CloseUI does (also at the end of the file).
void RulCloseOpenBlock(DescriptionCompiler *state);
// Handlers of value statements and file-level texts (value_statements.cpp).
int RulHandleNumericValue(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleStringValue(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandlePageValue(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandlePageMMValue(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleSlotPaper(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleOptionCommand(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleFileVersion(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleUiResDllName(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleExcDepDllName(DescriptionCompiler *state, DescriptionStatement *statement);
// The Judge statement (conditions.cpp).
int RulHandleJudge(DescriptionCompiler *state, DescriptionStatement *statement);
// Rule blocks (rules.cpp).
int RulHandleItem(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleAction(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleTransact(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleAlertAction(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleAlert(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleExclusive(DescriptionCompiler *state, DescriptionStatement *statement);
// Command groups, command strings and font lists (commands.cpp).
int RulHandleCommandString(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleCommandGroup(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleDeviceFonts(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleFontCartridge(DescriptionCompiler *state, DescriptionStatement *statement);
int RulHandleTtfs(DescriptionCompiler *state, DescriptionStatement *statement);

// Appends a rule to the end of its list and indexes its number. 0 when
// memory fails.
int RulAppendRule(DescriptionCompiler *state, RuleList *list, HashIndex *numbers, RuleHeader *rule);
// Resolves a reference word where a rule of class `expected` is wanted
// (RulResolveReference), tells the diagnostics when it names no rule, and
// keeps it for the check at the end of the file.
uint32_t RulTakeReference(DescriptionCompiler *state, const char *word, RuleReferenceClass expected);
// Keeps a reference for that check; 0 when memory fails.
int RulKeepReference(DescriptionCompiler *state, uint32_t cls, int32_t number);
// The class of CommandString numbers among the kept references.
inline constexpr uint32_t kRefCommandString = 0x80000;
// Reports every kept reference whose rule no statement declared (or
// declared without entries, which is stored as no rule either).
void RulCheckPendingReferences(DescriptionCompiler *state);
