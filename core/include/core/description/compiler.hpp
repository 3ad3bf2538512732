// The description compiler: reads a driver description statement by
// statement, hands each to its handler through the keyword table and
// gathers UI nodes, rules and command groups in a DescriptionCompiler,
// which the image builder turns into the image of records.hpp.
//
// The compiler reports nothing on the production path: a malformed, unknown
// or refused statement is skipped and compiling goes on. Only a file that
// cannot be mapped or a failed allocation fails the whole compilation
// (null): a description compiled with pieces missing would be cached and
// used by every process. Tests and the melvdesc checker pass a diagnostics
// sink, which hears every skipped statement and unresolved name with its
// line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/records.hpp"
#include "plat/types.h"

// Why the compiler passed over something.
enum DescriptionProblemKind : uint32_t {
  kProblemMalformed = 1,      // the reader dropped a malformed statement
  kProblemUnknownKeyword = 2, // a keyword in no row of the keyword table
  kProblemSkipped = 3,        // a handler refused the statement, wholly or from some point on
  kProblemUnresolved = 4,     // a name that is no keyword, value name, rule or known word
  kProblemDroppedAtEnd = 5,   // the file ended inside a statement, or before its line end
  kProblemNotCompiled = 6,    // a keyword this build does not compile yet (its row has no handler)
  kProblemQuestionable = 7,   // compiled, but most likely not what the author meant
};
struct DescriptionProblem {
  uint32_t line;
  DescriptionProblemKind kind;
  const char *message;  // valid during the call only
};
struct DescriptionDiagnostics {
  void (*report)(void *context, const DescriptionProblem *problem);
  void *context;
};

// A numbered rule statement at compile time (Judge, Item, Action, Transact,
// AlertAction, Alert, CommandString). Judge: length is the byte length of
// its cells with the end cell and payload the RpnCell block; the rule blocks
// keep length 0 and their first entry as payload; a CommandString keeps its
// text.
struct RuleHeader {
  RuleHeader *next;
  int32_t number;
  uint32_t length;
  void *payload;
};
struct RuleList {
  RuleHeader *first;
  RuleHeader *last;
  uint32_t count;
};
// The rule lists of the compiler state, also the index of the rule-name
// lists.
enum RuleClassIndex : int {
  kRuleJudge = 0,
  kRuleItem,
  kRuleAction,
  kRuleTransact,
  kRuleAlertAction,
  kRuleAlert,
  kRuleClassCount
};

struct DescriptionCompilerWork;  // the compiler's own records (compiler_work.hpp)

// The compiler state. Every record it links (nodes, value data, rules,
// texts) lives in the compiler's arena and goes with the state.
struct DescriptionCompiler {
  CompiledDescription *header;  // links are addresses while compiling
  char *openKeyword;            // keyword of the open OpenUI block, null when none
  uint16_t openKeywordId;
  uint16_t openVariant;
  int32_t keywordCache;         // position + 1 of the keyword-table row matched last
  RuleList commandStrings;
  RuleList rules[kRuleClassCount];
  ExclusiveRecord *exclusives;  // the Exclusive list, chained by `next`
  DescriptionNode *lastNode;    // the tail of header->nodeList
  DescriptionCompilerWork *work;
  uint64_t sourceHash;          // RulDescriptionHash of the bytes compiled
};

// Compiles the description file at a platform path: the state, or null when
// the file cannot be mapped or memory fails.
DescriptionCompiler *RulParseDescription(const char16_t *path);
DescriptionCompiler *RulParseDescriptionEx(const char16_t *path, const DescriptionDiagnostics *diagnostics);
// Compiles description text the caller holds (the checker, tests, fuzzing).
DescriptionCompiler *RulParseDescriptionBytes(const void *bytes, size_t size, const DescriptionDiagnostics *diagnostics);
// Frees the state and everything it holds; null is accepted.
void RulFreeDescriptionCompiler(DescriptionCompiler *state);

// Reads statements of the file up to the first FileVersion and converts its
// value as the compiler does (15 UTF-16 characters, at most 14 kept).
// Returns 1 in every case; the buffer is left as it was when the file has
// no such statement or cannot be read.
int RulReadFileVersion(const char16_t *path, char16_t *version);
// The same from a file the caller opened for reading (it stays open).
int RulReadOpenFileVersion(HANDLE file, char16_t *version);

// Nodes of the state: the first node with the keyword id (whatever its
// variant), and the first with both the keyword id and the variant.
DescriptionNode *RulFindCompilerNode(const DescriptionCompiler *state, uint16_t keywordId);
DescriptionNode *RulFindCompilerNodeVariant(const DescriptionCompiler *state, uint16_t keywordId, uint16_t variant);

// What a compilation holds, for the checker's summary.
struct DescriptionSummary {
  uint32_t nodes;
  uint32_t choices;        // choices created (shared lists count once)
  uint32_t rules;          // numbered rules of every class and Exclusive records
  uint32_t commandGroups;  // header command groups set
  uint32_t knownStatements;  // statements with a keyword or choice line the compiler knows
  bool fileVersion;          // a FileVersion statement was read
};
void RulSummarizeDescription(const DescriptionCompiler *state, DescriptionSummary *summary);
