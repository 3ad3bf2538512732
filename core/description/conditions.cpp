// Conditions: compiling infix text into postfix cells, checking them, the
// Judge statement, rule references and the rule-name lists.
//
// The rule-name lists live in the compiler state rather than in the process:
// they are emptied at the start and dropped at the end of every compilation
// either way, and two compilations (two libraries, two threads) then never
// share them.
#include "core/description/conditions.hpp"

#include <cstring>

#include "compiler_work.hpp"
#include "core/model_database.hpp"

namespace {

// Maps an operator's text to the cell operator it compiles to.
struct OperatorRow {
  const char *token;
  RpnOperator op;
};
// Searched in this order.
const OperatorRow kOperators[] = {
    {"==", kOpEqual}, {"!=", kOpNotEqual}, {"&&", kOpAnd},         {"||", kOpOr},       {"!", kOpNot},
    {">=", kOpGreaterEqual}, {"<=", kOpLessEqual}, {">", kOpGreater}, {"<", kOpLess},
};

// Maps the first letters of a reference word to the class of rule it names.
struct PrefixRow {
  const char *prefix;
  RuleReferenceClass cls;
};
// "AlertAction" comes before "Alert", so that AlertAction3 is of its class.
const PrefixRow kPrefixes[] = {
    {"Judge", kRefJudge},   {"Item", kRefItem},   {"Action", kRefAction}, {"Transact", kRefTransact},
    {"AlertAction", kRefAlertAction}, {"Alert", kRefAlert}, {"NULL", kRefNull},
};

// Scratch cells start at 256 and double when full: 256, 512, 1024.
constexpr uint32_t kFirstCellCapacity = 256;

// Only a whole-token match counts; any other text gives kOpNone, which the callers test as false.
uint16_t OperatorOf(const char *token) {
  for (const OperatorRow &row : kOperators)
    if (std::strcmp(row.token, token) == 0) return row.op;
  return kOpNone;
}

// The key of every number index here: Judges, the other rule lists and command strings.
uint64_t JudgeKey(int32_t number) { return HashWords(static_cast<uint32_t>(number), 0x6a756467); }
uint64_t NameKey(const char *name) { return HashText(name); }

// One condition being compiled into the scratch cells of the work.
struct ConditionBuild {
  // The compiler whose work holds the scratch cells and the name tables.
  DescriptionCompiler *state;
  StatementText *text;
  // Cells written so far into the work's scratch cells for this condition.
  uint32_t count;
  // Once set, no further message is given, so a condition reports one problem.
  bool failed;
  char unknownOperator[kTokenCapacity];  // an operator run that is none, for the message
};

// Returns false, so callers can return its result directly.
bool Fail(ConditionBuild &b, DescriptionProblemKind kind, const char *why) {
  if (!b.failed) RulReport(b.state, kind, "condition skipped: %s", why);
  b.failed = true;
  return false;
}

// The scratch cells belong to the work and are reused by each condition; growth copies the count
// cells already written. An allocation failure marks the build failed and returns what
// RulOutOfMemory returns.
bool Emit(ConditionBuild &b, uint16_t kind, uint16_t operand) {
  DescriptionCompilerWork *work = b.state->work;
  if (b.count >= kMaxConditionCells) return Fail(b, kProblemSkipped, "more than 8192 cells once its Judges are expanded");
  if (b.count == work->cellCapacity) {
    const uint32_t capacity = work->cellCapacity ? work->cellCapacity * 2 : kFirstCellCapacity;
    RpnCell *cells = static_cast<RpnCell *>(CfgAlloc(sizeof(RpnCell) * capacity));
    if (!cells) {
      b.failed = true;
      return RulOutOfMemory(b.state);
    }
    if (work->cells) std::memcpy(cells, work->cells, sizeof(RpnCell) * b.count);
    CfgFree(work->cells);
    work->cells = cells;
    work->cellCapacity = capacity;
  }
  work->cells[b.count++] = RpnCell{kind, operand};
  return true;
}

// An operator is held back until its right operand is out, which turns infix into postfix: A == 3
// emits A, 3, ==. There is no precedence: A == 1 && B emits A, 1, ==, B, &&.
bool EmitPending(ConditionBuild &b, uint16_t &pending) {
  if (!pending) return true;
  const uint16_t op = pending;
  pending = kOpNone;
  return Emit(b, kRpnOperator, op);
}

// An item keyword, a value name, or the name of a Judge compiled before,
// whose cells are copied without their end cell.
bool EmitName(ConditionBuild &b, const char *name) {
  // Looked up in this order: item keyword, then value name, then Judge name, so a name that is
  // both keyword and value name is taken as the item.
  if (const NameTableEntry *keyword = RulLookupKeyword(b.state, name))
    return Emit(b, kRpnItem, static_cast<uint16_t>(keyword->item));
  if (const ValueNameEntry *value = RulLookupValueName(b.state, name))
    return Emit(b, kRpnLiteral, static_cast<uint16_t>(value->option));
  const int32_t number = RulFindRuleName(b.state, name, kRuleJudge);
  // A Judge name whose number has no compiled Judge yet, or no number, falls through to the
  // report. The Judge's cells are inlined without their end cell, so they count toward the
  // 8192-cell bound.
  if (const RuleHeader *judge = number ? RulFindJudge(b.state, number) : nullptr) {
    const RpnCell *cells = static_cast<const RpnCell *>(judge->payload);
    const uint32_t count = judge->length / sizeof(RpnCell);
    for (uint32_t i = 0; i + 1 < count; ++i)
      if (!Emit(b, cells[i].kind, cells[i].operand)) return false;
    return true;
  }
  // Running out of memory has been reported already; no second message.
  if (b.state->work->outOfMemory) return false;
  b.failed = true;
  return RulReport(b.state, kProblemUnresolved,
                   "condition skipped: '%.80s' is no item keyword, value name or earlier Judge name", name);
}

// Closed: a group met its ')'. Ended: the whole condition met its end and got its end cell.
// Failed: a problem was reported.
enum LevelEnd { kLevelClosed, kLevelEnded, kLevelFailed };

// One level of the condition: the whole text, or a group up to its ')'.
LevelEnd CompileLevel(ConditionBuild &b, int depth) {
  uint16_t pending = kOpNone;
  char token[kTokenCapacity];
  for (;;) {
    const int kind = RulScanToken(b.text, token);
    switch (kind) {
      case kTokenName:
        if (!EmitName(b, token) || !EmitPending(b, pending)) return kLevelFailed;
        break;
      case kTokenNumber:
        // The number is cut to the 16 bits a cell holds.
        if (!Emit(b, kRpnLiteral, static_cast<uint16_t>(RulParseNumber(token))) || !EmitPending(b, pending))
          return kLevelFailed;
        break;
      case kTokenOperator:
        if (!EmitPending(b, pending)) return kLevelFailed;
        pending = OperatorOf(token);
        // The text is kept for the message. No operator is pending then, so the next operand adds
        // none and RulCheckCondition finds two values with nothing between them.
        if (!pending) std::memcpy(b.unknownOperator, token, sizeof token);
        break;
      case kTokenTooLong:
        Fail(b, kProblemUnresolved, "a word of 144 bytes or more");
        return kLevelFailed;
      case kTokenBracket:
        if (token[0] == '(') {
          // The pending operator of this level waits for the group's value.
          if (depth + 1 > kMaxConditionDepth) {
            Fail(b, kProblemSkipped, "parentheses nested more than 64 deep");
            return kLevelFailed;
          }
          // The group's cells are emitted in place; this level's pending operator follows them at
          // this level's next operand, ')' or end.
          const LevelEnd inner = CompileLevel(b, depth + 1);
          if (inner != kLevelClosed) return kLevelFailed;
          break;
        }
        if (token[0] == ')') {
          // The operator pending inside the group is flushed before the group closes.
          if (!EmitPending(b, pending)) return kLevelFailed;
          if (depth == 0) {
            Fail(b, kProblemSkipped, "')' closes no '('");
            return kLevelFailed;
          }
          return kLevelClosed;
        }
        [[fallthrough]];
      default:
        // Any other token, or the end, ends the condition.
        if (!EmitPending(b, pending)) return kLevelFailed;
        if (depth > 0) {
          Fail(b, kProblemSkipped, "it ends inside parentheses");
          return kLevelFailed;
        }
        // Only the outermost level reaches here with depth 0, so a condition gets exactly one end
        // cell.
        return Emit(b, kRpnOperator, kOpEnd) ? kLevelEnded : kLevelFailed;
    }
  }
}

}  // namespace

// The first prefix that matches decides the class, so AlertAction3 is AlertAction rather than
// Alert; a word with no known prefix is a named reference. The result joins the class bits with
// the low 16 bits of the word's number; NULL gives 0.
uint32_t RulParseReference(const char *word) {
  if (!word) return 0;
  uint32_t cls = kRefNamed;
  for (const PrefixRow &row : kPrefixes) {
    if (std::strncmp(word, row.prefix, std::strlen(row.prefix)) == 0) {
      cls = row.cls;
      break;
    }
  }
  if (cls == kRefNull) return 0;
  return cls | (static_cast<uint32_t>(RulParseNumber(word)) & 0xffffu);
}

// CommandString and named references have no rule-name list: -1, which makes RulFindRuleName and
// RulFindRule find nothing.
int RulRuleListOfClass(RuleReferenceClass cls) {
  switch (cls) {
    case kRefJudge:
      return kRuleJudge;
    case kRefItem:
      return kRuleItem;
    case kRefAction:
      return kRuleAction;
    case kRefTransact:
      return kRuleTransact;
    case kRefAlertAction:
      return kRuleAlertAction;
    case kRefAlert:
      return kRuleAlert;
    default:
      return -1;
  }
}

// A word of the expected class is returned as parsed, class bits included. A plain name is looked
// up in that class's name list and gives only its number, without class bits. A word of another
// class gives 0.
uint32_t RulResolveReference(DescriptionCompiler *state, const char *word, RuleReferenceClass expected) {
  const uint32_t reference = RulParseReference(word);
  const uint32_t cls = reference & kRefClassMask;
  if (reference != 0 && cls == expected) return reference;
  if (cls == kRefNamed) {
    const int32_t number = RulFindRuleName(state, word, RulRuleListOfClass(expected));
    return static_cast<uint32_t>(number) & 0xffffu;
  }
  return 0;
}

// Returns 1 also when the name is empty, the list is out of range or the name is known already; 0
// when the arena fails, and otherwise what RulOutOfMemory returns.
int RulAddRuleName(DescriptionCompiler *state, const char *name, int32_t number, int list) {
  if (!name || !*name || list < 0 || list >= kRuleClassCount) return 1;
  if (RulFindRuleName(state, name, list)) return 1;  // a repeated name keeps its first number
  RuleName *entry = RulArenaNew<RuleName>(state);
  char *copy = RulArenaText(state, name, std::strlen(name));
  if (!entry || !copy) return 0;
  *entry = RuleName{copy, number};
  if (!HashInsert(&state->work->ruleNames[list], NameKey(copy), entry)) return RulOutOfMemory(state);
  return 1;
}

// 0 means no such name, so rule numbers registered here must be nonzero.
int32_t RulFindRuleName(const DescriptionCompiler *state, const char *name, int list) {
  if (!name || list < 0 || list >= kRuleClassCount) return 0;
  const RuleName *entry = static_cast<const RuleName *>(
      HashFind(&state->work->ruleNames[list], NameKey(name),
               [name](const void *v) { return std::strcmp(static_cast<const RuleName *>(v)->name, name) == 0; }));
  return entry ? entry->number : 0;
}

RuleHeader *RulFindJudge(const DescriptionCompiler *state, int32_t number) {
  return static_cast<RuleHeader *>(const_cast<void *>(HashFind(
      &state->work->judges, JudgeKey(number),
      [number](const void *v) { return static_cast<const RuleHeader *>(v)->number == number; })));
}

// Runs the cells as the evaluator would, counting values instead of computing them: A, 3, >, End
// counts 1, 2, then 1 at >, and ends with exactly one value, which gives null. Cells after the end
// cell are never looked at.
const char *RulCheckCondition(const RpnCell *cells, size_t count) {
  if (!cells) return "no cells";
  int values = 0;
  for (size_t i = 0; i < count; ++i) {
    const RpnCell cell = cells[i];
    if (cell.kind == kRpnItem || cell.kind == kRpnLiteral) {
      // The 128th value waiting at once is refused.
      if (++values >= kMaxConditionValues) return "128 values wait for their operators";
    } else if (cell.kind == kRpnOperator && cell.operand == kOpEnd) {
      if (values == 1) return nullptr;
      return values == 0 ? "it holds no value" : "values are left without an operator between them";
    } else if (cell.kind == kRpnOperator && cell.operand == kOpNot) {
      if (values < 1) return "'!' has no operand";
    } else if (cell.kind == kRpnOperator && cell.operand >= kOpEqual && cell.operand <= kOpLessEqual) {
      if (values < 2) return "an operator lacks an operand";
      // A binary operator takes two values and leaves one.
      --values;
    } else {
      return "a cell of an unknown kind";
    }
  }
  return "it has no end";
}

// 1 for a valid condition, 0 otherwise.
int RulValidateCondition(const RpnCell *cells, size_t count) { return RulCheckCondition(cells, count) ? 0 : 1; }

// Builds the cells in the scratch buffer, checks them, then copies just count cells into the
// arena. Null, with count 0, on any failure.
RpnCell *RulCompileCondition(DescriptionCompiler *state, StatementText *text, uint32_t *count) {
  *count = 0;
  ConditionBuild build{state, text, 0, false, {}};
  if (CompileLevel(build, 0) != kLevelEnded) return nullptr;
  if (const char *why = RulCheckCondition(state->work->cells, build.count)) {
    // An unknown operator is named as well, since it leaves values without an operator between
    // them.
    if (build.unknownOperator[0]) {
      RulReport(state, kProblemSkipped, "condition skipped: %s ('%.40s' is no operator)", why, build.unknownOperator);
    } else {
      RulReport(state, kProblemSkipped, "condition skipped: %s", why);
    }
    return nullptr;
  }
  RpnCell *cells = static_cast<RpnCell *>(RulArenaAlloc(state, sizeof(RpnCell) * build.count));
  if (!cells) return nullptr;
  std::memcpy(cells, state->work->cells, sizeof(RpnCell) * build.count);
  *count = build.count;
  return cells;
}

// The name is registered before the condition is compiled, and the Judge enters the index only
// afterwards, so a Judge naming itself finds no cells and is unresolved. When the condition fails,
// the name stays registered with no Judge behind it.
int RulHandleJudge(DescriptionCompiler *state, DescriptionStatement *statement) {
  const char *option = statement->option.text;
  const int32_t number = RulParseNumber(option);
  // 0 means no number could be read from the option.
  if (number == 0) return RulReport(state, kProblemSkipped, "Judge '%.80s' has no number; statement skipped", option);
  // A number beyond the 16 bits a reference keeps would be taken for another rule.
  if (number < 1 || number > kMaxRuleNumber)
    return RulReport(state, kProblemSkipped, "Judge number %d is outside 1-32767; statement skipped",
                     static_cast<int>(number));
  if (!RulAddRuleName(state, RulTextAfterEquals(option), number, kRuleJudge)) return 0;
  uint32_t count = 0;
  RpnCell *cells = RulCompileCondition(state, &statement->value, &count);
  if (!cells) return 0;
  RuleHeader *judge = RulArenaNew<RuleHeader>(state);
  if (!judge) return 0;
  *judge = RuleHeader{nullptr, number, count * static_cast<uint32_t>(sizeof(RpnCell)), cells};
  RuleList &list = state->rules[kRuleJudge];
  // Judges are listed in file order.
  if (list.last) {
    list.last->next = judge;
  } else {
    list.first = judge;
  }
  list.last = judge;
  ++list.count;
  // The index keeps the first Judge of a number; a later one with the same number is listed but
  // never found by number.
  if (!RulFindJudge(state, number) && !HashInsert(&state->work->judges, JudgeKey(number), judge))
    return RulOutOfMemory(state);
  return 1;
}

// Judges have their own index; the other lists use ruleNumbers.
RuleHeader *RulFindRule(const DescriptionCompiler *state, int list, int32_t number) {
  if (list == kRuleJudge) return RulFindJudge(state, number);
  if (list < 0 || list >= kRuleClassCount) return nullptr;
  return static_cast<RuleHeader *>(const_cast<void *>(HashFind(
      &state->work->ruleNumbers[list], JudgeKey(number),
      [number](const void *v) { return static_cast<const RuleHeader *>(v)->number == number; })));
}

RuleHeader *RulFindCommandString(const DescriptionCompiler *state, int32_t number) {
  return static_cast<RuleHeader *>(const_cast<void *>(HashFind(
      &state->work->commandStringNumbers, JudgeKey(number),
      [number](const void *v) { return static_cast<const RuleHeader *>(v)->number == number; })));
}

// The low 16 bits are read as signed: 0, or 32768 and above, find no rule.
RuleHeader *RulFindReferencedRule(const DescriptionCompiler *state, int list, uint64_t reference) {
  const int16_t number = static_cast<int16_t>(reference & 0xffffu);
  return number > 0 ? RulFindRule(state, list, number) : nullptr;
}

// Listed in file order; as with Judges, the index keeps the first rule of each number.
int RulAppendRule(DescriptionCompiler *state, RuleList *list, HashIndex *numbers, RuleHeader *rule) {
  rule->next = nullptr;
  if (list->last) {
    list->last->next = rule;
  } else {
    list->first = rule;
  }
  list->last = rule;
  ++list->count;
  const int32_t number = rule->number;
  const bool known = HashFind(numbers, JudgeKey(number), [number](const void *v) {
                       return static_cast<const RuleHeader *>(v)->number == number;
                     }) != nullptr;
  if (!known && !HashInsert(numbers, JudgeKey(number), rule)) return RulOutOfMemory(state);
  return 1;
}

namespace {

// The class word used in messages; any other class is just rule.
const char *ClassName(uint32_t cls) {
  switch (cls) {
    case kRefJudge:
      return "Judge";
    case kRefItem:
      return "Item";
    case kRefAction:
      return "Action";
    case kRefTransact:
      return "Transact";
    case kRefAlertAction:
      return "AlertAction";
    case kRefAlert:
      return "Alert";
    case kRefCommandString:
      return "CommandString";
    default:
      return "rule";
  }
}

}  // namespace

// Pushed at the front, newest first, with the current line so its message can point at the
// statement.
int RulKeepReference(DescriptionCompiler *state, uint32_t cls, int32_t number) {
  PendingReference *kept = RulArenaNew<PendingReference>(state);
  if (!kept) return 0;
  *kept = PendingReference{state->work->pendingReferences, state->work->line, cls, number};
  state->work->pendingReferences = kept;
  return 1;
}

uint32_t RulTakeReference(DescriptionCompiler *state, const char *word, RuleReferenceClass expected) {
  if (!word || !*word) {
    RulReport(state, kProblemUnresolved, "an empty word where a %s reference belongs (stored as none)",
              ClassName(expected));
    return 0;
  }
  const uint32_t parsed = RulParseReference(word);
  const uint32_t cls = parsed & kRefClassMask;
  uint32_t reference = RulResolveReference(state, word, expected);
  // A class word without digits names no rule: stored as none, as the image
  // builder would.
  if ((reference & 0xffffu) == 0) reference = 0;
  if (reference == 0) {
    // NULL parses as no reference and is stored as none without a message.
    if (std::strcmp(word, "NULL") == 0) return 0;
    if (cls == kRefNamed) {
      RulReport(state, kProblemUnresolved, "'%.80s' is no earlier %s name (stored as none)", word, ClassName(expected));
    } else if (cls != expected) {
      RulReport(state, kProblemUnresolved, "'%.80s' is a reference of another kind, no %s reference (stored as none)",
                word, ClassName(expected));
    } else {
      RulReport(state, kProblemUnresolved, "'%.80s' has no %s number (stored as none)", word, ClassName(expected));
    }
    return 0;
  }
  // Kept to be checked once every rule has been read, so a reference may name a rule declared
  // later in the file.
  if (!RulKeepReference(state, expected, static_cast<int16_t>(reference & 0xffffu))) return 0;
  return reference;
}

// Only reports; the stored references are not changed. Undeclared rules and rules without a
// payload are both named.
void RulCheckPendingReferences(DescriptionCompiler *state) {
  // Kept newest first; reported in file order.
  PendingReference *reversed = nullptr;
  for (PendingReference *p = state->work->pendingReferences; p;) {
    PendingReference *next = p->next;
    p->next = reversed;
    reversed = p;
    p = next;
  }
  // The reversed list is stored back so the work still owns every kept entry.
  state->work->pendingReferences = reversed;
  for (const PendingReference *p = reversed; p; p = p->next) {
    const uint32_t cls = p->cls;
    const int32_t number = p->number;
    // Command strings have their own index; every other class is found through its rule list.
    const RuleHeader *rule =
        cls == kRefCommandString
            ? RulFindCommandString(state, number)
            : RulFindReferencedRule(state, RulRuleListOfClass(static_cast<RuleReferenceClass>(cls)),
                                    static_cast<uint32_t>(number));
    if (!rule) {
      RulReportAt(state, p->line, kProblemUnresolved, "%s %d is never declared (stored as none)", ClassName(cls),
                  static_cast<int>(number));
    } else if (!rule->payload) {
      RulReportAt(state, p->line, kProblemUnresolved, "%s %d has no entries (stored as none)", ClassName(cls),
                  static_cast<int>(number));
    }
  }
}
