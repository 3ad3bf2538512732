// The UI declarations: OpenUI and CloseUI blocks, their type words,
// numbered variants and Identity nodes, choice lines and Default lines.
//
// What a node may hold is decided by RulNodeValueShape of its kind alone: a
// statement that would give a node value data of another shape (a choice
// line in a Numeric block, an IDList in a Boolean one) is skipped, so no
// record is ever read or written as another.
#include <cstring>

#include "compiler_work.hpp"

namespace {

const WordRow kTypeWords[] = {
    {"PickOne", kKindPickOne},   {"PickMany", kKindPickMany}, {"Boolean", kKindBoolean},
    {"Numeric", kKindNumeric},   {"String", kKindString},     {"PickPage", kKindPickPage},
    {"PickSlot", kKindPickSlot}, {"FontTbl", kKindFontTbl},   {"Identity", kKindIdentity},
    {"TypeUnknown", kKindTypeUnknown}, {nullptr, kKindPickOne},
};
// The longest type word has 11 bytes; a longer word is no type word.
constexpr size_t kTypeWordMax = 15;
// Value names and keywords are far shorter; a longer word is no name.
constexpr size_t kNameMax = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char *SkipBlanks(const char *p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Copies the run of bytes from p up to a blank, one of `stops` or the end
// into buffer (capacity bytes); returns the end of the run. `fits` tells
// whether the whole run was copied.
const char *CopyRun(const char *p, const char *stops, char *buffer, size_t capacity, bool *fits) {
  const char *start = p;
  while (*p && !IsBlank(*p) && !std::strchr(stops, *p)) ++p;
  const size_t length = static_cast<size_t>(p - start);
  *fits = length < capacity;
  const size_t kept = *fits ? length : 0;
  std::memcpy(buffer, start, kept);
  buffer[kept] = '\0';
  return p;
}

// One type word of OpenUI; an unknown or overlong word gives PickOne.
uint16_t TypeWord(DescriptionCompiler *state, const char **p) {
  char word[kTypeWordMax + 1];
  bool fits = false;
  const char *start = *p;
  *p = CopyRun(*p, "|", word, sizeof word, &fits);
  if (!fits) {
    RulReport(state, kProblemUnresolved, "type word '%.40s...' is too long to be a type word (taken as PickOne)",
              start);
    return kKindPickOne;
  }
  if (!RulIsKnownWord(kTypeWords, word))
    RulReport(state, kProblemUnresolved, "unknown type word '%s' (taken as PickOne)", word);
  return static_cast<uint16_t>(RulLookupWord(kTypeWords, word));
}

// The kind of a new base node from the value of OpenUI; for Identity the
// keyword id it mirrors (0 when it names none).
uint16_t ParseType(DescriptionCompiler *state, const char *value, uint16_t *mirrored) {
  *mirrored = 0;
  const char *p = SkipBlanks(value);
  uint16_t kind = TypeWord(state, &p);
  p = SkipBlanks(p);
  if (kind == kKindIdentity) {
    char name[kNameMax + 1];
    bool fits = false;
    if (*p != '*') {
      RulReport(state, kProblemUnresolved, "Identity names no *keyword to mirror");
      return kind;
    }
    CopyRun(p + 1, "", name, sizeof name, &fits);
    const NameTableEntry *entry = fits ? RulLookupKeyword(state, name) : nullptr;
    if (entry) {
      *mirrored = static_cast<uint16_t>(entry->nameIndex);
    } else {
      RulReport(state, kProblemUnresolved, "Identity mirrors '%.80s', which is no item keyword", fits ? name : p + 1);
    }
    return kind;
  }
  if (*p == '|') {
    p = SkipBlanks(p + 1);
    kind = static_cast<uint16_t>(kind | TypeWord(state, &p));
  }
  return kind;
}

// The variant number at the start of a qualifier: an optional '-' and
// digits, 0 when there are none.
uint16_t VariantNumber(const char *qualifier) {
  const char *p = qualifier;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

void OpenBlock(DescriptionCompiler *state, char *keyword, const DescriptionNode *node) {
  state->openKeyword = keyword;
  state->openKeywordId = node->keywordId;
  state->openVariant = node->variant;
  state->work->defaultGiven = false;
}

// A choice named by the option word of a choice line, with the quoted
// command of its value.
int AddNamedChoice(DescriptionCompiler *state, DescriptionNode *node, const char *option, StatementText *value) {
  const ValueNameEntry *name = RulLookupValueName(state, option);
  if (!name) return RulReport(state, kProblemUnresolved, "'%.80s' is no value name; choice skipped", option);
  char following = 0;
  char *command = value->size ? RulTakeQuoted(state, value, &following) : nullptr;
  bool duplicate = false;
  if (RulAppendChoice(state, node, static_cast<uint16_t>(name->option), command, &duplicate)) return 1;
  if (duplicate) RulReport(state, kProblemSkipped, "choice '%.80s' repeated; the first is kept", option);
  return 0;
}

// The command texts of a Boolean block: option word True, or any other.
int SetBooleanCommand(DescriptionCompiler *state, DescriptionNode *node, const char *option, StatementText *value) {
  BooleanTexts *texts = RulNodeBoolean(state, node);
  if (!texts) return 0;
  if (std::strcmp(option, "True") != 0 && std::strcmp(option, "False") != 0)
    RulReport(state, kProblemQuestionable, "Boolean choice '%.80s' is taken as False", option);
  if (!value->size) return 1;
  char following = 0;
  char *command = RulTakeQuoted(state, value, &following);
  if (state->work->outOfMemory) return 0;
  if (std::strcmp(option, "True") == 0) {
    texts->trueCommand = command;
  } else {
    texts->falseCommand = command;
  }
  return 1;
}

void AddListedChoice(DescriptionCompiler *state, DescriptionNode *node, const ValueNameEntry *name, char *command) {
  bool duplicate = false;
  if (!RulAppendChoice(state, node, static_cast<uint16_t>(name->option), command, &duplicate) && duplicate)
    RulReport(state, kProblemQuestionable, "IDList repeats '%s'; the first is kept", name->symbol);
}

// A choice line without option word: "IDList {NAME {NAME "command"} ...}".
// The list stops at the first word that is no value name, at the end, or
// after a braced entry without its '}'.
int ReadIdList(DescriptionCompiler *state, DescriptionNode *node, StatementText *value) {
  char terminator = 0;
  const char *word = RulNextWord(value, &terminator);
  if (!word || std::strcmp(word, "IDList") != 0 || terminator == 0)
    return RulReport(state, kProblemSkipped, "a choice line without an option word needs 'IDList {...}'; skipped");
  if (terminator != '{' && !RulSkipPast(value, '{'))
    return RulReport(state, kProblemSkipped, "IDList without '{'; statement skipped");
  char name[kNameMax + 1];
  for (;;) {
    const char c = RulPeekNonBlank(value);
    if (c == '\0') break;
    if (c == '}') {
      ++value->pos;
      break;
    }
    const bool braced = c == '{';
    if (braced) ++value->pos;
    const int length = RulTakeWord(value, name, sizeof name);
    const ValueNameEntry *entry = length > 0 ? RulLookupValueName(state, name) : nullptr;
    if (!entry) {
      if (length == 0) {
        RulReport(state, kProblemUnresolved, "IDList holds '%c', which is no value name; the list stops there",
                  RulPeekNonBlank(value));
      } else {
        RulReport(state, kProblemUnresolved, "IDList entry '%.80s' is no value name; the list stops there",
                  length > 0 ? name : "(an overlong word)");
      }
      break;
    }
    char *command = nullptr;
    char following = 0;
    if (braced && RulPeekNonBlank(value) == '"') command = RulTakeQuoted(state, value, &following);
    if (state->work->outOfMemory) return 0;
    AddListedChoice(state, node, entry, command);
    if (state->work->outOfMemory) return 0;
    if (braced) {
      if (RulPeekNonBlank(value) != '}') {
        RulReport(state, kProblemSkipped, "IDList entry '%s' is not closed by '}'; the list stops there", name);
        break;
      }
      ++value->pos;
    }
  }
  return 1;
}

}  // namespace

int RulHandleOpenUI(DescriptionCompiler *state, DescriptionStatement *statement) {
  if (state->openKeyword)
    return RulReport(state, kProblemSkipped, "OpenUI while the block of *%.80s is open; statement skipped",
                     state->openKeyword);
  const char *option = statement->option.text;
  if (option[0] != '*')
    return RulReport(state, kProblemSkipped, "OpenUI needs *KEYWORD as its option; statement skipped");
  const NameTableEntry *entry = RulLookupKeyword(state, option + 1);
  if (!entry)
    return RulReport(state, kProblemUnresolved, "'%.80s' is no item keyword; OpenUI skipped", option + 1);
  char *keyword = RulArenaText(state, option + 1, statement->option.size - 1);
  DescriptionNode *node = RulArenaNew<DescriptionNode>(state);
  if (!keyword || !node) return 0;
  const uint16_t keywordId = static_cast<uint16_t>(entry->nameIndex);
  DescriptionNode *first = RulFindCompilerNode(state, keywordId);
  if (statement->qualifier.size && first) {
    // A numbered variant: a copy of the first node, sharing its value data
    // and option command; it takes no item slot. A variant that declares no
    // OptionCommand of its own keeps the base's record, so the image stores
    // a copy of the base's texts for it (rather than none): it started as a
    // copy of the base, option command included.
    std::memcpy(static_cast<void *>(node), first, sizeof *node);
    node->variant = VariantNumber(statement->qualifier.text);
    if (node->variant == 0)
      RulReport(state, kProblemQuestionable, "variant '%.40s' of *%.80s has no number: it is a second base node",
                statement->qualifier.text, keyword);
  } else {
    uint16_t mirrored = 0;
    node->keywordId = keywordId;
    node->itemId = static_cast<uint16_t>(entry->item);
    node->kind = ParseType(state, statement->value.text, &mirrored);
    node->variant = mirrored;
    if (mirrored) {
      if (const DescriptionNode *base = RulFindCompilerNode(state, mirrored)) {
        node->kind = static_cast<uint16_t>(node->kind | base->kind);
        node->current = base->current;
        node->values = base->values;
      } else {
        RulReport(state, kProblemUnresolved, "Identity of *%.80s mirrors a keyword that has no node yet", keyword);
      }
    }
    const int slot = RulNodeSlotIndex(node->itemId);
    if (slot >= 0) state->header->nodeSlots[slot] = node;
  }
  if (!RulAppendNode(state, node)) return 0;
  OpenBlock(state, keyword, node);
  return 1;
}

void RulCloseOpenBlock(DescriptionCompiler *state) {
  DescriptionCompilerWork *work = state->work;
  DescriptionNode *node =
      state->openKeyword ? RulFindCompilerNodeVariant(state, state->openKeywordId, state->openVariant) : nullptr;
  if (node && RulHasCurrentChoice(node->kind)) {
    // `current` holds the option id of a Default line; it becomes the index
    // of the first choice with that id.
    DescriptionChoice *head = static_cast<DescriptionChoice *>(node->values);
    uint32_t index = 0;
    if (RulFindChoice(state, head, node->current, &index)) {
      node->current = static_cast<uint16_t>(index);
    } else {
      if (work->defaultGiven)
        RulReport(state, kProblemQuestionable, "the Default of *%.80s (option %u) is no choice of the block",
                  state->openKeyword, static_cast<unsigned>(work->defaultOption));
      // A variant keeps an index it inherited from its base.
      if (node->variant == 0 || node->current >= RulCountChoices(state, head)) node->current = 0;
    }
  }
  state->openKeyword = nullptr;
  state->openKeywordId = 0;
  state->openVariant = 0;
  state->keywordCache = 0;
  work->defaultGiven = false;
}

int RulHandleCloseUI(DescriptionCompiler *state, DescriptionStatement *statement) {
  const char *named = SkipBlanks(statement->value.text);
  char keyword[kNameMax + 1];
  bool fits = false;
  if (*named == '*') CopyRun(named + 1, "", keyword, sizeof keyword, &fits);
  if (!state->openKeyword) {
    RulReport(state, kProblemQuestionable, "CloseUI without an open block");
  } else if (*named == '*' && (!fits || std::strcmp(keyword, state->openKeyword) != 0)) {
    RulReport(state, kProblemQuestionable, "CloseUI names %.80s but the block of *%.80s is open", named,
              state->openKeyword);
  }
  RulCloseOpenBlock(state);
  return 1;
}

int RulHandleChoiceLine(DescriptionCompiler *state, DescriptionStatement *statement) {
  // Choices go to the base node, also inside a numbered variant's block.
  DescriptionNode *node = RulFindCompilerNode(state, state->openKeywordId);
  if (!node) return RulReport(state, kProblemSkipped, "no node to add a choice to; statement skipped");
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  const char *option = statement->option.text;
  if (option[0]) {
    if (RulIsListShape(shape)) return AddNamedChoice(state, node, option, &statement->value);
    if (shape == kShapeBoolean) return SetBooleanCommand(state, node, option, &statement->value);
    return RulReport(state, kProblemSkipped, "a choice line in a %s block; statement skipped", RulKindName(node->kind));
  }
  if (!RulIsListShape(shape))
    return RulReport(state, kProblemSkipped, "an IDList in a %s block; statement skipped", RulKindName(node->kind));
  return ReadIdList(state, node, &statement->value);
}

int RulHandleDefaultLine(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionNode *node = RulFindCompilerNodeVariant(state, state->openKeywordId, state->openVariant);
  if (!node) return RulReport(state, kProblemSkipped, "no node for the Default line; statement skipped");
  char word[kNameMax + 1];
  bool fits = false;
  CopyRun(SkipBlanks(statement->value.text), "", word, sizeof word, &fits);
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  if (RulHasCurrentChoice(node->kind) || shape == kShapeString) {
    const ValueNameEntry *name = fits ? RulLookupValueName(state, word) : nullptr;
    if (!name)
      return RulReport(state, kProblemUnresolved, "Default '%.80s' is no value name; statement skipped",
                       fits ? word : statement->value.text);
    const uint16_t option = static_cast<uint16_t>(name->option);
    if (shape == kShapeString) {
      StringLimits *limits = RulNodeString(state, node);
      if (!limits) return 0;
      limits->current = option;
    } else {
      node->current = option;
      state->work->defaultGiven = true;
      state->work->defaultOption = option;
    }
    return 1;
  }
  if (shape == kShapeBoolean) {
    BooleanTexts *texts = RulNodeBoolean(state, node);
    if (!texts) return 0;
    if (std::strcmp(word, "True") != 0 && std::strcmp(word, "False") != 0)
      RulReport(state, kProblemQuestionable, "Boolean Default '%.80s' is taken as False", word);
    texts->current = RulLookupBoolean(word);
    return 1;
  }
  return RulReport(state, kProblemSkipped, "a Default line has no meaning in a %s block; statement skipped",
                   RulKindName(node->kind));
}
