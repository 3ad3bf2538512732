// Command groups, command strings and font lists: the CommandString,
// CommandGroup, DeviceFonts, FontCartridge and TTFS statements.
//
// A command group is a block of elements: item commands, command strings,
// the device-font ids, and nested blocks with a Judge condition and an else
// branch. ElseIf nests a conditional element in the else branch, so a long
// chain is deep nesting: a statement nested deeper than kMaxCommandDepth
// fails whole (its group keeps what it had) instead of exhausting the stack.
#include <cstring>

#include "compiler_work.hpp"
#include "core/description/conditions.hpp"

namespace {

// Blocks nested deeper than this fail their statement.
constexpr int kMaxCommandDepth = 64;
constexpr size_t kWordMax = 255;

enum GroupName : uint32_t { kGroupNone = 0, kJobStart = 1, kJobEnd = 2, kPageStart = 3, kPageEnd = 4, kDocReset = 5 };
const WordRow kGroupNames[] = {{"JobStart", kJobStart},   {"JobEnd", kJobEnd},     {"PageStart", kPageStart},
                               {"PageEnd", kPageEnd},     {"DocReset", kDocReset}, {nullptr, kGroupNone}};

enum Label : uint32_t { kLabelNone = 0, kLabelCommand = 1, kLabelType = 2 };
const WordRow kLabels[] = {{"Command", kLabelCommand}, {"Type", kLabelType}, {nullptr, kLabelNone}};

enum ElementType : uint32_t { kTypeNone = 0, kGroupType = 1, kStringType = 2, kFontType = 4 };
const WordRow kElementTypes[] = {
    {"GroupType", kGroupType}, {"StringType", kStringType}, {"FontType", kFontType}, {nullptr, kTypeNone}};

char At(const StatementText *t) { return t->text[t->pos]; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// One command group statement being parsed.
struct GroupParse {
  DescriptionCompiler *state;
  StatementText *text;
  bool failed;  // memory, or nesting beyond the cap: the statement fails
};

CommandBlock *ParseBlock(GroupParse &p, int32_t judge, bool conditional, int depth);

bool Fail(GroupParse &p, const char *why) {
  if (!p.failed && why) RulReport(p.state, kProblemSkipped, "%s; statement skipped", why);
  p.failed = true;
  return false;
}

// A word of the text into `word`; its length, 0 when none, -1 overlong.
int Word(StatementText *text, char (&word)[kWordMax + 1]) { return RulTakeWord(text, word, sizeof word); }

// A conditional element, read after its "Command" label or "ElseIf" colon:
// a Judge reference, '{' and the block. Null (and no failure) when no
// element comes out.
CommandElement *ParseConditional(GroupParse &p, int depth) {
  if (depth >= kMaxCommandDepth) {
    Fail(p, "command blocks nested more than 64 deep");
    return nullptr;
  }
  char word[kWordMax + 1];
  const int length = Word(p.text, word);
  uint32_t reference = 0;
  if (length > 0) {
    reference = RulTakeReference(p.state, word, kRefJudge);
  } else {
    RulReport(p.state, kProblemUnresolved, "Command names no Judge (taken as unconditional)");
  }
  if (p.state->work->outOfMemory) {
    Fail(p, nullptr);
    return nullptr;
  }
  if (!RulSkipPast(p.text, '{')) {
    RulReport(p.state, kProblemSkipped, "Command without '{'; no element");
    return nullptr;
  }
  const int32_t judge = static_cast<int16_t>(reference & 0xffffu);
  CommandBlock *block = ParseBlock(p, judge, reference != 0, depth + 1);
  if (p.failed || !block) return nullptr;
  BlockCommandElement *element = RulArenaNew<BlockCommandElement>(p.state);
  if (!element) {
    Fail(p, nullptr);
    return nullptr;
  }
  element->head.kind = kElementBlock;
  element->block = block;
  return &element->head;
}

// Moves to the next line end (or the end of the text).
void SkipToLineEnd(StatementText *text) {
  while (At(text) && !IsLineEnd(At(text))) ++text->pos;
}

// A typed element, read after its "Type" label. Null when none comes out.
CommandElement *ParseTyped(GroupParse &p) {
  char word[kWordMax + 1];
  const int length = Word(p.text, word);
  const uint32_t type = length > 0 ? RulLookupWord(kElementTypes, word) : kTypeNone;
  DescriptionCompiler *state = p.state;
  switch (type) {
    case kGroupType: {
      const int keywordLength = Word(p.text, word);
      const NameTableEntry *keyword = keywordLength > 0 ? RulLookupKeyword(state, word) : nullptr;
      if (!keyword) {
        RulReport(state, kProblemUnresolved, "GroupType names '%.80s', which is no item keyword; no element",
                  keywordLength > 0 ? word : "nothing");
        SkipToLineEnd(p.text);
        return nullptr;
      }
      ItemCommandElement *element = RulArenaNew<ItemCommandElement>(state);
      if (!element) break;
      element->head.kind = kElementItemCommand;
      element->keywordId = static_cast<uint16_t>(keyword->nameIndex);
      // The variant number on the same line, 0 without digits.
      while (At(p.text) == ' ' || At(p.text) == '\t') ++p.text->pos;
      if (At(p.text) && !IsLineEnd(At(p.text))) {
        char following = 0;
        element->variant = static_cast<int16_t>(RulNextInt(p.text, &following));
      }
      return &element->head;
    }
    case kStringType: {
      const int numberLength = Word(p.text, word);
      const int32_t number = numberLength > 0 ? RulParseNumber(word) : 0;
      if (number == 0) {
        RulReport(state, kProblemSkipped, "StringType names no CommandString number; no element");
        return nullptr;
      }
      StringCommandElement *element = RulArenaNew<StringCommandElement>(state);
      if (!element || !RulKeepReference(state, kRefCommandString, number)) break;
      element->head.kind = kElementString;
      // Until the image is built the length field holds the number.
      element->length = static_cast<uint64_t>(static_cast<int64_t>(number));
      return &element->head;
    }
    case kFontType: {
      CommandElement *element = RulArenaNew<CommandElement>(state);
      if (!element) break;
      element->kind = kElementDeviceFonts;
      return element;
    }
    default:
      RulReport(state, kProblemUnresolved, "unknown element type '%.80s'; no element",
                length > 0 ? word : "(none)");
      return nullptr;
  }
  Fail(p, nullptr);
  return nullptr;
}

// An element list, up to the '}' that ends it (consumed), the end of the
// text or a word that is no label. Returns the first element.
CommandElement *ParseList(GroupParse &p, int depth) {
  CommandElement *head = nullptr, *tail = nullptr;
  for (;;) {
    const char c = RulPeekNonBlank(p.text);
    if (c == '\0') return head;
    if (c == '}') {
      ++p.text->pos;
      return head;
    }
    char word[kWordMax + 1];
    const int length = Word(p.text, word);
    const uint32_t label = length > 0 ? RulLookupWord(kLabels, word) : kLabelNone;
    if (label == kLabelNone) {
      const char shown[2] = {c, '\0'};
      RulReport(p.state, kProblemSkipped, "'%.80s' is no Command or Type label; the element list ends there",
                length > 0 ? word : length < 0 ? "(an overlong word)" : shown);
      return head;
    }
    // Past the label's colon: attached, or the next one that follows.
    if (At(p.text) == ':') {
      ++p.text->pos;
    } else if (!RulSkipPast(p.text, ':')) {
      RulReport(p.state, kProblemSkipped, "label '%s' without ':'; the element list ends there", word);
      return head;
    }
    CommandElement *element = label == kLabelCommand ? ParseConditional(p, depth) : ParseTyped(p);
    if (p.failed) return nullptr;
    if (!element) continue;
    if (tail) {
      tail->next = element;
    } else {
      head = element;
    }
    tail = element;
  }
}

// True when the text at the scan position starts with the word (not
// followed by another keyword byte).
bool StartsWithWord(const StatementText *text, const char *word) {
  const size_t length = std::strlen(word);
  const char *at = text->text + text->pos;
  return std::strncmp(at, word, length) == 0 && !RulIsClass(static_cast<unsigned char>(at[length]), kClassKeyword);
}

// A block after its '{': the then-list and, for a conditional block, an
// ElseIf or Else branch. Null when both lists are empty (no block) or the
// statement failed.
CommandBlock *ParseBlock(GroupParse &p, int32_t judge, bool conditional, int depth) {
  CommandBlock *block = RulArenaNew<CommandBlock>(p.state);
  if (!block) {
    Fail(p, nullptr);
    return nullptr;
  }
  block->condition = static_cast<RuleLink>(static_cast<uint16_t>(judge));
  block->thenList = ParseList(p, depth);
  if (p.failed) return nullptr;
  if (conditional) {
    RulPeekNonBlank(p.text);
    if (StartsWithWord(p.text, "ElseIf")) {
      p.text->pos += 6;
      while (At(p.text) == ' ' || At(p.text) == '\t') ++p.text->pos;
      if (At(p.text) == ':') {
        ++p.text->pos;
        block->elseList = ParseConditional(p, depth);
      } else {
        RulReport(p.state, kProblemSkipped, "ElseIf without ':'; no else branch");
      }
    } else if (StartsWithWord(p.text, "Else")) {
      if (RulSkipPast(p.text, '{')) {
        block->elseList = ParseList(p, depth);
      } else {
        RulReport(p.state, kProblemSkipped, "Else without '{'; no else branch");
      }
    }
    if (p.failed) return nullptr;
  }
  return block->thenList || block->elseList ? block : nullptr;
}

CommandBlock *CompiledDescription::*GroupField(uint32_t group) {
  switch (group) {
    case kJobStart:
      return &CompiledDescription::jobStart;
    case kJobEnd:
      return &CompiledDescription::jobEnd;
    case kPageStart:
      return &CompiledDescription::pageStart;
    case kPageEnd:
      return &CompiledDescription::pageEnd;
    default:
      return &CompiledDescription::docReset;
  }
}

// Counts the '{' ... '}' entries of a list after its '{', up to the '}'
// that closes it; quoted texts are passed over whole.
uint32_t CountEntries(const StatementText *text) {
  uint32_t count = 0;
  int depth = 1;
  bool quoted = false;
  for (uint32_t i = text->pos; text->text[i]; ++i) {
    const char c = text->text[i];
    if (quoted) {
      if (c == '%' && text->text[i + 1]) {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{') {
      if (depth == 1) ++count;
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) break;
    }
  }
  return count;
}

// "IDList" and the '{' after it; false (reported) when missing.
bool OpenIdList(DescriptionCompiler *state, StatementText *value, const char *statement) {
  char word[kWordMax + 1];
  if (Word(value, word) > 0 && std::strcmp(word, "IDList") == 0 && RulPeekNonBlank(value) != '\0' &&
      RulSkipPast(value, '{'))
    return true;
  RulReport(state, kProblemSkipped, "%s needs 'IDList {...}'; statement skipped", statement);
  return false;
}

// A quoted text that must not be empty, at the scan position.
char *QuotedAt(DescriptionCompiler *state, StatementText *value, char *following) {
  *following = '\0';
  if (RulPeekNonBlank(value) != '"') return nullptr;
  return RulTakeQuoted(state, value, following);
}

bool CloseEntry(StatementText *value) {
  if (RulPeekNonBlank(value) != '}') return false;
  ++value->pos;
  return true;
}

// DeviceFonts and FontCartridge: "IDList { {"name" id} ... }".
int ReadFontList(DescriptionCompiler *state, DescriptionStatement *statement, const char *name, FontEntry ***list,
                 uint32_t *listCount) {
  StatementText *value = &statement->value;
  if (!OpenIdList(state, value, name)) return 0;
  const uint32_t count = CountEntries(value);
  if (count == 0) {
    RulReport(state, kProblemQuestionable, "%s lists no font; nothing stored", name);
    return 1;
  }
  FontEntry **links = static_cast<FontEntry **>(RulArenaAlloc(state, sizeof(FontEntry *) * count));
  if (!links) return 0;
  uint32_t read = 0;
  for (; read < count; ++read) {
    char following = 0;
    if (RulPeekNonBlank(value) != '{') break;
    ++value->pos;
    char *font = QuotedAt(state, value, &following);
    if (!font) break;
    const int32_t id = RulNextInt(value, &following);
    if (!CloseEntry(value)) break;
    FontEntry *entry = RulArenaNew<FontEntry>(state);
    if (!entry) return 0;
    entry->fontId = id;
    entry->name = font;
    links[read] = entry;
  }
  if (state->work->outOfMemory) return 0;
  if (read < count)
    RulReport(state, kProblemSkipped, "%s entry %u is no {\"name\" id}; the list keeps %u of %u", name,
              static_cast<unsigned>(read + 1), static_cast<unsigned>(read), static_cast<unsigned>(count));
  *list = links;
  *listCount = read;
  return 1;
}

}  // namespace

int RulHandleCommandString(DescriptionCompiler *state, DescriptionStatement *statement) {
  const int32_t number = RulParseNumber(statement->option.text);
  char following = 0;
  char *text = RulTakeQuoted(state, &statement->value, &following);
  if (!text) {
    if (state->work->outOfMemory) return 0;
    return RulReport(state, kProblemSkipped, "CommandString %d without a quoted text; statement skipped",
                     static_cast<int>(number));
  }
  if (number == 0) RulReport(state, kProblemQuestionable, "CommandString 0 can never be referred to");
  RuleHeader *record = RulArenaNew<RuleHeader>(state);
  if (!record) return 0;
  *record = RuleHeader{nullptr, number, static_cast<uint32_t>(std::strlen(text) + 1), text};
  return RulAppendRule(state, &state->commandStrings, &state->work->commandStringNumbers, record);
}

int RulHandleCommandGroup(DescriptionCompiler *state, DescriptionStatement *statement) {
  StatementText *value = &statement->value;
  char word[kWordMax + 1];
  const int length = value->size ? Word(value, word) : 0;
  const uint32_t group = length > 0 ? RulLookupWord(kGroupNames, word) : kGroupNone;
  if (group == kGroupNone)
    return RulReport(state, kProblemSkipped, "unknown command group '%.80s'; statement skipped",
                     length > 0 ? word : "(none)");
  if (!RulSkipPast(value, '{'))
    return RulReport(state, kProblemSkipped, "command group %s without '{'; statement skipped", word);
  GroupParse parse{state, value, false};
  CommandBlock *block = ParseBlock(parse, 0, false, 0);
  if (parse.failed) return 0;
  if (!block) RulReport(state, kProblemQuestionable, "command group %s holds no element", word);
  state->header->*GroupField(group) = block;
  return 1;
}

namespace {

// A font list statement into one of the header's two lists.
int HandleFontList(DescriptionCompiler *state, DescriptionStatement *statement, const char *name,
                   FontEntry **CompiledDescription::*list, uint32_t CompiledDescription::*count) {
  FontEntry **entries = state->header->*list;
  uint32_t read = state->header->*count;
  if (!ReadFontList(state, statement, name, &entries, &read)) return 0;
  state->header->*list = entries;
  state->header->*count = read;
  return 1;
}

}  // namespace

int RulHandleDeviceFonts(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleFontList(state, statement, "DeviceFonts", &CompiledDescription::deviceFonts,
                        &CompiledDescription::deviceFontCount);
}

int RulHandleFontCartridge(DescriptionCompiler *state, DescriptionStatement *statement) {
  return HandleFontList(state, statement, "FontCartridge", &CompiledDescription::fontCartridges,
                        &CompiledDescription::fontCartridgeCount);
}

int RulHandleTtfs(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionNode *node = state->openKeyword ? RulFindCompilerNode(state, state->openKeywordId) : nullptr;
  if (!node) return RulReport(state, kProblemSkipped, "TTFS outside an OpenUI block; statement skipped");
  if (RulNodeValueShape(node->kind) != kShapeFontChoices)
    return RulReport(state, kProblemSkipped, "TTFS needs a FontTbl block, *%.80s is %s; statement skipped",
                     state->openKeyword, RulKindName(node->kind));
  if (!statement->qualifier.size || !statement->value.size)
    return RulReport(state, kProblemSkipped, "TTFS needs a choice and a value; statement skipped");
  char word[kWordMax + 1];
  const int length = Word(&statement->qualifier, word);
  const ValueNameEntry *entry = length > 0 ? RulLookupValueName(state, word) : nullptr;
  DescriptionChoice *choice =
      entry ? RulFindChoice(state, static_cast<DescriptionChoice *>(node->values),
                            static_cast<uint16_t>(entry->option), nullptr)
            : nullptr;
  if (!choice)
    return RulReport(state, kProblemUnresolved, "TTFS names '%.80s', which is no choice of *%.80s; statement skipped",
                     statement->qualifier.text, state->openKeyword);
  StatementText *value = &statement->value;
  if (!OpenIdList(state, value, "TTFS")) return 0;
  const uint32_t count = CountEntries(value);
  char **trueType = count ? static_cast<char **>(RulArenaAlloc(state, sizeof(char *) * count)) : nullptr;
  char **device = count ? static_cast<char **>(RulArenaAlloc(state, sizeof(char *) * count)) : nullptr;
  if (count && (!trueType || !device)) return 0;
  uint32_t read = 0;
  for (; read < count; ++read) {
    char following = 0;
    if (RulPeekNonBlank(value) != '{') break;
    ++value->pos;
    char *from = QuotedAt(state, value, &following);
    if (!from || !following) break;
    char *to = QuotedAt(state, value, &following);
    if (!to || !CloseEntry(value)) break;
    trueType[read] = from;
    device[read] = to;
  }
  if (state->work->outOfMemory) return 0;
  if (read < count)
    RulReport(state, kProblemSkipped, "TTFS pair %u is no {\"TrueType name\" \"device name\"}; %u of %u kept",
              static_cast<unsigned>(read + 1), static_cast<unsigned>(read), static_cast<unsigned>(count));
  FontChoice *font = AsFontChoice(choice);
  font->pairCount = read;
  font->trueTypeNames = trueType;
  font->deviceNames = device;
  return 1;
}
