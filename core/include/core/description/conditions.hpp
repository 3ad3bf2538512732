// Condition expressions: infix conditions compiled into postfix RpnCell
// sequences, their check, the Judge statement, and the references by which
// rule statements name each other (a class prefix with a number, or a name
// of one of the six rule-name lists).
//
// There is no operator precedence: every operator applies to the value
// before it and the operand after it, left to right; parentheses are the
// only grouping, and '!' prefixes the operand or group after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/compiler.hpp"
#include "core/description/records.hpp"
#include "core/description/reader.hpp"

// Limits that keep a hostile description from exhausting the stack or
// memory: a condition deeper than kMaxConditionDepth parentheses, or longer
// than kMaxConditionCells cells once its Judges are expanded, fails (that
// statement only). kMaxConditionValues is the value depth at which a
// condition stops being well formed.
inline constexpr int kMaxConditionDepth = 64;
inline constexpr uint32_t kMaxConditionCells = 8192;
inline constexpr int kMaxConditionValues = 128;

// Rule numbers lie between 1 and kMaxRuleNumber: a reference keeps the
// number in its low 16 bits, read as a signed number.
inline constexpr int32_t kMaxRuleNumber = 32767;

// Reference classes.
enum RuleReferenceClass : uint32_t {
  kRefNull = 0,
  kRefJudge = 0x10000,
  kRefItem = 0x20000,
  kRefAction = 0x30000,
  kRefTransact = 0x40000,
  kRefAlert = 0x50000,
  kRefAlertAction = 0x60000,
  kRefNamed = 0x70000,
};
inline constexpr uint32_t kRefClassMask = 0x70000;

// The class of a reference word by its prefix ("AlertAction" before
// "Alert"; no prefix: a named reference) | RulParseNumber of the word.
uint32_t RulParseReference(const char *word);
// The reference where a rule of class `expected` is wanted: class | number
// for a word of that class, the number of the first rule of that name for a
// named reference (0 when the name is not known yet: names resolve when the
// statement is read, numbers when the image is built), else 0 (no rule).
uint32_t RulResolveReference(DescriptionCompiler *state, const char *word, RuleReferenceClass expected);
// The list index of a reference class (kRuleJudge ... kRuleAlert), -1 for
// the null and named classes.
int RulRuleListOfClass(RuleReferenceClass cls);

// Appends a name to one of the six rule-name lists; an empty name is not
// added, a name already there keeps its first number. 1, or 0 when memory
// fails.
int RulAddRuleName(DescriptionCompiler *state, const char *name, int32_t number, int list);
// The number of the first rule of that name in the list, 0 when none.
int32_t RulFindRuleName(const DescriptionCompiler *state, const char *name, int list);

// Compiles a condition text (taking it apart) into cells that end with the
// end cell, in the compiler's arena; null when the text is no valid
// condition (the diagnostics hear why). The cell count, end cell included,
// goes to `count`.
RpnCell *RulCompileCondition(DescriptionCompiler *state, StatementText *text, uint32_t *count);
// 1 when the cells are well formed: every operator finds its operands, the
// value depth stays below kMaxConditionValues, and the end cell leaves
// exactly one value. At most `count` cells are read.
int RulValidateCondition(const RpnCell *cells, size_t count);
// The same with the reason when it is not (null when it is).
const char *RulCheckCondition(const RpnCell *cells, size_t count);

// The first compiled Judge with that number, null when none.
RuleHeader *RulFindJudge(const DescriptionCompiler *state, int32_t number);
// The first rule of a list (kRuleJudge ... kRuleAlert) with that number,
// and the first CommandString; null when none.
RuleHeader *RulFindRule(const DescriptionCompiler *state, int list, int32_t number);
RuleHeader *RulFindCommandString(const DescriptionCompiler *state, int32_t number);
// The rule a compile-time reference names in a list: its low 16 bits read
// as a signed number, as the image builder reads them; null for 0 or a
// number no statement declared.
RuleHeader *RulFindReferencedRule(const DescriptionCompiler *state, int list, uint64_t reference);
