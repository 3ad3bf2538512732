// Rule blocks: the Item, Action, Transact, AlertAction and Alert statements,
// each a numbered rule of entries, and the Exclusive statement, whose
// records tie conditions and rules to an item keyword.
//
// A block is read token by token. Braces only change the depth; every other
// token, whatever its kind, fills the next field of the current entry, so a
// stray comma shifts the fields after it. The statement ends when the
// outermost '}' closes; a block that never closes is dropped whole.
//
// Decisions the format leaves open:
// - A second Exclusive statement appends its records to the Exclusive list
//   rather than being dropped, so a description may split its records over
//   several statements and none is lost.
// - A rule whose braces hold no tokens has no entry to point at: it keeps
//   its number, and every reference to it is stored as 0 (no rule).
#include <cstring>

#include "compiler_work.hpp"
#include "core/description/conditions.hpp"
#include "core/description/image_queries.hpp"
#include "core/dialogs.hpp"
#include "core/model_tables.hpp"

namespace {

enum FieldKind : uint8_t {
  kFieldOption,   // a value name's option id
  kFieldJudge,    // references, by the class expected
  kFieldItemRule,
  kFieldAction,
  kFieldTransact,
  kFieldAlertAction,
  kFieldAlert,
  kFieldTarget,   // Action: a page name or an item keyword
  kFieldValue,    // Action: digits, "Default" or a value name
  kFieldKeyword,  // an item keyword's name index
  kFieldPage,     // a page name's id
  kFieldControl,  // a control name's id
  kFieldMessage,  // a constraint message's name index
  kFieldStyle,
  kFieldButtons,
  kFieldTiming,
};

struct FieldRow {
  FieldKind kind;
  size_t offset;
};

struct RuleKind {
  const char *keyword;
  int list;  // rule list and name list; -1 for Exclusive
  size_t entrySize;
  const FieldRow *fields;
  int fieldCount;
};

const FieldRow kItemFields[] = {
    {kFieldOption, offsetof(ItemRuleEntry, optionId)},
    {kFieldJudge, offsetof(ItemRuleEntry, judge1)},
    {kFieldJudge, offsetof(ItemRuleEntry, judge2)},
    {kFieldJudge, offsetof(ItemRuleEntry, judge3)},
};
const FieldRow kActionFields[] = {
    {kFieldTarget, offsetof(ActionEntry, targetId)},
    {kFieldValue, offsetof(ActionEntry, value)},
};
const FieldRow kTransactFields[] = {
    {kFieldJudge, offsetof(TransactEntry, judge1)},
    {kFieldAction, offsetof(TransactEntry, action)},
};
const FieldRow kAlertActionFields[] = {
    {kFieldKeyword, offsetof(AlertActionEntry, keywordId)},
    {kFieldTransact, offsetof(AlertActionEntry, transact)},
    {kFieldPage, offsetof(AlertActionEntry, pageId)},
    {kFieldControl, offsetof(AlertActionEntry, controlId)},
};
const FieldRow kAlertFields[] = {
    {kFieldJudge, offsetof(AlertEntry, judge1)},     {kFieldMessage, offsetof(AlertEntry, messageId)},
    {kFieldStyle, offsetof(AlertEntry, style)},      {kFieldButtons, offsetof(AlertEntry, buttons)},
    {kFieldTiming, offsetof(AlertEntry, timing)},    {kFieldAlertAction, offsetof(AlertEntry, alertAction)},
};
const FieldRow kExclusiveFields[] = {
    {kFieldKeyword, offsetof(ExclusiveRecord, keywordId)}, {kFieldJudge, offsetof(ExclusiveRecord, judge1)},
    {kFieldJudge, offsetof(ExclusiveRecord, judge2)},      {kFieldItemRule, offsetof(ExclusiveRecord, itemRule)},
    {kFieldAlert, offsetof(ExclusiveRecord, alert)},       {kFieldTransact, offsetof(ExclusiveRecord, transact1)},
    {kFieldTransact, offsetof(ExclusiveRecord, transact2)}, {kFieldJudge, offsetof(ExclusiveRecord, judge3)},
};

template <size_t N>
constexpr int Count(const FieldRow (&)[N]) {
  return static_cast<int>(N);
}

const RuleKind kItemKind{"Item", kRuleItem, sizeof(ItemRuleEntry), kItemFields, Count(kItemFields)};
const RuleKind kActionKind{"Action", kRuleAction, sizeof(ActionEntry), kActionFields, Count(kActionFields)};
const RuleKind kTransactKind{"Transact", kRuleTransact, sizeof(TransactEntry), kTransactFields,
                             Count(kTransactFields)};
const RuleKind kAlertActionKind{"AlertAction", kRuleAlertAction, sizeof(AlertActionEntry), kAlertActionFields,
                                Count(kAlertActionFields)};
const RuleKind kAlertKind{"Alert", kRuleAlert, sizeof(AlertEntry), kAlertFields, Count(kAlertFields)};
const RuleKind kExclusiveKind{"Exclusive", -1, sizeof(ExclusiveRecord), kExclusiveFields, Count(kExclusiveFields)};

constexpr uint32_t kUnknownWord = 0xFFFF;
// Message-box flags of the platform.
const WordRow kStyleWords[] = {
    {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20},
    {"MB_ICONSTOP", 0x10},        {nullptr, kUnknownWord},
};
const WordRow kButtonWords[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0}, {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, kUnknownWord},
};
const WordRow kTimingWords[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {nullptr, kUnknownWord},
};

void Put16(void *entry, size_t offset, uint32_t value) {
  const uint16_t narrow = static_cast<uint16_t>(value);
  std::memcpy(static_cast<unsigned char *>(entry) + offset, &narrow, sizeof narrow);
}
void Put32(void *entry, size_t offset, uint32_t value) {
  std::memcpy(static_cast<unsigned char *>(entry) + offset, &value, sizeof value);
}
void PutLink(void *entry, size_t offset, uint64_t value) {
  std::memcpy(static_cast<unsigned char *>(entry) + offset, &value, sizeof value);
}

// A token as it is shown in messages.
const char *Shown(const char *token) { return token[0] ? token : "(an overlong word)"; }

// The id of a control found by its name's name index on any page of the
// model tables; 0 when none.
uint16_t ControlIdOf(DescriptionCompiler *state, const char *name) {
  const NameTableEntry *entry = RulLookupKeyword(state, name);
  if (!entry) return 0;
  for (const PageDescriptor &page : melv::model::kPageRows) {
    if (const ControlDescriptor *control =
            CfgFindControlByNameIndex(nullptr, const_cast<PageDescriptor *>(&page), entry->nameIndex))
      return control->id;
  }
  return 0;
}

uint32_t WordField(DescriptionCompiler *state, const WordRow *table, const char *token, const char *what) {
  const uint32_t value = RulLookupWord(table, token);
  if (!RulIsKnownWord(table, token))
    RulReport(state, kProblemUnresolved, "unknown %s word '%.80s' (stored as 0xFFFF)", what, Shown(token));
  return value;
}

// The Action value: digits, "Default" (the current value of the target
// item's node in the description compiled so far) or a value name.
int32_t ActionValue(DescriptionCompiler *state, const ActionEntry *entry, const char *token) {
  if (RulIsAllDigits(token)) return RulParseNumber(token);
  if (std::strcmp(token, "Default") == 0) {
    if (entry->targetKind != 0 || entry->targetId == 0) {
      RulReport(state, kProblemQuestionable, "'Default' needs an item target (stored as 0)");
      return 0;
    }
    return static_cast<int32_t>(RulGetImageItemValue(entry->targetId, state->header));
  }
  if (const ValueNameEntry *value = RulLookupValueName(state, token)) return static_cast<int32_t>(value->option);
  RulReport(state, kProblemUnresolved, "Action value '%.80s' is no number, Default or value name (stored as 0)",
            Shown(token));
  return 0;
}

void ActionTarget(DescriptionCompiler *state, ActionEntry *entry, const char *token) {
  if (const PageDescriptor *page = CfgFindPageByName(nullptr, token)) {
    entry->targetId = page->id;
    entry->targetKind = 1;
  } else if (const NameTableEntry *keyword = RulLookupKeyword(state, token)) {
    entry->targetId = static_cast<uint16_t>(keyword->item);
    if (keyword->item == 0)
      RulReport(state, kProblemQuestionable, "Action target '%.80s' is bound to no item (stored as 0)", token);
  } else {
    RulReport(state, kProblemUnresolved, "Action target '%.80s' is no page name or item keyword (stored as 0)",
              Shown(token));
  }
}

// Fills one field of an entry from a token. 0 when memory fails.
int FillField(DescriptionCompiler *state, const FieldRow &field, void *entry, const char *token) {
  switch (field.kind) {
    case kFieldOption: {
      const ValueNameEntry *value = RulLookupValueName(state, token);
      if (!value) RulReport(state, kProblemUnresolved, "'%.80s' is no value name (stored as 0)", Shown(token));
      Put16(entry, field.offset, value ? value->option : 0);
      return 1;
    }
    case kFieldJudge:
    case kFieldItemRule:
    case kFieldAction:
    case kFieldTransact:
    case kFieldAlertAction:
    case kFieldAlert: {
      static const RuleReferenceClass kClasses[] = {kRefJudge,    kRefItem,        kRefAction,
                                                    kRefTransact, kRefAlertAction, kRefAlert};
      const uint32_t reference = RulTakeReference(state, token, kClasses[field.kind - kFieldJudge]);
      if (state->work->outOfMemory) return 0;
      PutLink(entry, field.offset, reference);
      return 1;
    }
    case kFieldTarget:
      ActionTarget(state, static_cast<ActionEntry *>(entry), token);
      return 1;
    case kFieldValue:
      Put32(entry, field.offset,
            static_cast<uint32_t>(ActionValue(state, static_cast<const ActionEntry *>(entry), token)));
      return 1;
    case kFieldKeyword: {
      const NameTableEntry *keyword = RulLookupKeyword(state, token);
      if (!keyword) RulReport(state, kProblemUnresolved, "'%.80s' is no item keyword (stored as 0)", Shown(token));
      Put16(entry, field.offset, keyword ? static_cast<uint32_t>(keyword->nameIndex) : 0);
      return 1;
    }
    case kFieldPage: {
      const PageDescriptor *page = CfgFindPageByName(nullptr, token);
      if (!page) RulReport(state, kProblemUnresolved, "'%.80s' is no page name (stored as 0)", Shown(token));
      Put16(entry, field.offset, page ? page->id : 0);
      return 1;
    }
    case kFieldControl: {
      const uint16_t id = ControlIdOf(state, token);
      if (!id) RulReport(state, kProblemUnresolved, "'%.80s' is no control of any page (stored as 0)", Shown(token));
      Put16(entry, field.offset, id);
      return 1;
    }
    case kFieldMessage: {
      const ConstraintMessage *message = CfgFindConstraintMessageByName(nullptr, token);
      if (!message)
        RulReport(state, kProblemUnresolved, "'%.80s' is no constraint message (stored as 0)", Shown(token));
      Put16(entry, field.offset, message ? message->nameIndex : 0);
      return 1;
    }
    case kFieldStyle:
      Put16(entry, field.offset, WordField(state, kStyleWords, token, "alert style"));
      return 1;
    case kFieldButtons:
      Put16(entry, field.offset, WordField(state, kButtonWords, token, "alert button"));
      return 1;
    case kFieldTiming:
      Put16(entry, field.offset, WordField(state, kTimingWords, token, "alert timing"));
      return 1;
  }
  return 1;
}

// Reads the block of a rule statement into a chain of entries. 1 when the
// outermost brace closed (first holds the first entry, null for an empty
// block), 0 when the statement is dropped.
int ReadBlock(DescriptionCompiler *state, StatementText *value, const RuleKind &kind, void **first,
              uint32_t *entries) {
  *first = nullptr;
  *entries = 0;
  void *entry = nullptr;
  int field = kind.fieldCount;  // the next token starts a new entry
  int depth = 0;
  bool warnedOutside = false;
  char token[kTokenCapacity];
  for (;;) {
    const int tokenKind = RulScanToken(value, token);
    if (tokenKind == kTokenOther && token[0] == '\0') {
      return RulReport(state, kProblemSkipped,
                       depth ? "%s block never closes its '{'; statement skipped" : "%s needs a block in braces; statement skipped",
                       kind.keyword);
    }
    if (tokenKind == kTokenBracket && (token[0] == '{' || token[0] == '}')) {
      if (token[0] == '{') {
        ++depth;
        continue;
      }
      if (depth == 0) return RulReport(state, kProblemSkipped, "'}' before '{'; statement skipped");
      if (--depth > 0) continue;
      if (entry && field < kind.fieldCount)
        RulReport(state, kProblemQuestionable, "the last %s entry has %d of its %d fields", kind.keyword, field,
                  kind.fieldCount);
      if (RulPeekNonBlank(value) != '\0')
        RulReport(state, kProblemQuestionable, "text after the closing '}' of %s is ignored", kind.keyword);
      return 1;
    }
    if (depth == 0 && !warnedOutside) {
      RulReport(state, kProblemQuestionable, "%s fields before its '{'", kind.keyword);
      warnedOutside = true;
    }
    if (field == kind.fieldCount) {
      void *next = RulArenaAlloc(state, kind.entrySize);
      if (!next) return 0;
      if (entry) {
        PutLink(entry, 0, RulLinkOf(next));
      } else {
        *first = next;
      }
      entry = next;
      field = 0;
      ++*entries;
    }
    if (!FillField(state, kind.fields[field++], entry, token)) return 0;
  }
}

// Item, Action, Transact, AlertAction and Alert statements.
int HandleRule(DescriptionCompiler *state, DescriptionStatement *statement, const RuleKind &kind) {
  const char *option = statement->option.text;
  const int32_t number = RulParseNumber(option);
  if (number == 0)
    return RulReport(state, kProblemSkipped, "%s '%.80s' has no number; statement skipped", kind.keyword, option);
  // A number beyond the 16 bits a reference keeps would be taken for another rule.
  if (number < 1 || number > kMaxRuleNumber)
    return RulReport(state, kProblemSkipped, "%s number %d is outside 1-32767; statement skipped", kind.keyword,
                     static_cast<int>(number));
  if (!RulAddRuleName(state, RulTextAfterEquals(option), number, kind.list)) return 0;
  void *first = nullptr;
  uint32_t entries = 0;
  if (!ReadBlock(state, &statement->value, kind, &first, &entries)) return 0;
  if (!first)
    RulReport(state, kProblemQuestionable, "%s %d has no entries: references to it are stored as none", kind.keyword,
              static_cast<int>(number));
  RuleHeader *rule = RulArenaNew<RuleHeader>(state);
  if (!rule) return 0;
  *rule = RuleHeader{nullptr, number, 0, first};
  return RulAppendRule(state, &state->rules[kind.list], &state->work->ruleNumbers[kind.list], rule);
}

}  // namespace

int RulHandleItem(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleRule(state, statement, kItemKind);
}
int RulHandleAction(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleRule(state, statement, kActionKind);
}
int RulHandleTransact(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleRule(state, statement, kTransactKind);
}
int RulHandleAlertAction(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleRule(state, statement, kAlertActionKind);
}
int RulHandleAlert(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleRule(state, statement, kAlertKind);
}

int RulHandleExclusive(DescriptionCompiler *state, DescriptionStatement *statement) {
  void *first = nullptr;
  uint32_t records = 0;
  if (!ReadBlock(state, &statement->value, kExclusiveKind, &first, &records)) return 0;
  if (!first) return 1;
  // The records of this statement join the end of the list.
  ExclusiveRecord *head = static_cast<ExclusiveRecord *>(first);
  ExclusiveRecord *tail = head;
  while (tail->next) tail = tail->next;
  if (state->work->lastExclusive) {
    state->work->lastExclusive->next = head;
  } else {
    state->exclusives = head;
  }
  state->work->lastExclusive = tail;
  return 1;
}
