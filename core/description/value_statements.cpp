// Value statements of an OpenUI block (NumericValue, StringValue, PageValue,
// PageMMValue, SlotPaper, OptionCommand) and the file-level texts
// (FileVersion, UIResDLLName, ExcDepDLLName).
//
// Each value statement writes one kind of value data and is taken only on a
// node whose value shape is that kind: PageValue and PageMMValue need a
// PickPage node, SlotPaper a PickSlot node, NumericValue a Numeric and
// StringValue a String node. On any other node the record it would write is
// another (or a smaller choice), so the statement is skipped.
#include <cstddef>
#include <cstring>

#include "compiler_work.hpp"
#include "core/conversions.hpp"

namespace {

// Word buffers hold kNameMax+1 bytes, so a 255-byte word and its terminator fit. A longer word
// makes RulTakeWord return -1 and leave the buffer empty.
constexpr size_t kNameMax = 255;

// The sentinel row's value kCharsetMultiByte is what an unknown character-set word stores,
// matching the "taken as MultiByte" report.
const WordRow kCharsetWords[] = {
    {"MultiByte", kCharsetMultiByte}, {"ASCII", kCharsetAscii}, {"Numeric", kCharsetNumeric},
    {"Capital", kCharsetCapital},     {"Small", kCharsetSmall}, {nullptr, kCharsetMultiByte},
};
// The sentinel value 0 stores an unknown display word as no display flag.
const WordRow kDisplayWords[] = {
    {"Password", kDisplayPassword}, {"ShowCapital", kDisplayShowCapital}, {"ShowSmall", kDisplayShowSmall},
    {nullptr, 0},
};

// The fields of a NumericRange in the order the quoted numbers fill them.
enum FieldWidth { kSigned16, kUnsigned16, kSigned32 };
// The name appears in reports, offset locates the field inside a NumericRange, and width chooses
// the range check in StoreField.
struct NumericField {
  const char *name;
  size_t offset;
  FieldWidth width;
};
// The quoted numbers fill these rows in order: "1 2 3" sets param1 to 1, current to 2 and minimum
// to 3, and leaves the rest as they were.
const NumericField kNumericFields[] = {
    {"param1", offsetof(NumericRange, param1), kSigned16},
    {"current", offsetof(NumericRange, current), kSigned32},
    {"minimum", offsetof(NumericRange, minimum), kSigned32},
    {"maximum", offsetof(NumericRange, maximum), kSigned32},
    {"param2", offsetof(NumericRange, param2), kSigned16},
    {"param3", offsetof(NumericRange, param3), kSigned16},
    {"scale multiplier", offsetof(NumericRange, scaleMultiplier), kUnsigned16},
    {"scale divisor", offsetof(NumericRange, scaleDivisor), kUnsigned16},
};
constexpr int kNumericFieldCount = static_cast<int>(sizeof kNumericFields / sizeof kNumericFields[0]);

// Stores a number into a field of its width, telling when it does not fit.
void StoreField(DescriptionCompiler *state, void *record, size_t offset, FieldWidth width, int32_t value,
                const char *what) {
  unsigned char *field = static_cast<unsigned char *>(record) + offset;
  if (width == kSigned32) {
    std::memcpy(field, &value, sizeof value);
    return;
  }
  // The 32-bit case returns above without a check. Here, 70000 in a kSigned16 field is reported,
  // and the cast stores 70000-65536, which is 4464.
  const bool fits = width == kSigned16 ? value >= -32768 && value <= 32767 : value >= 0 && value <= 65535;
  if (!fits) RulReport(state, kProblemQuestionable, "%s %d does not fit 16 bits", what, static_cast<int>(value));
  const uint16_t narrow = static_cast<uint16_t>(value);
  std::memcpy(field, &narrow, sizeof narrow);
}

// Reads up to `count` numbers, each read while the one before is followed by
// neither the closing quote nor the end. A place without digits reads as 0
// and ends the reading. Returns how many places were read.
int ReadNumbers(DescriptionCompiler *state, StatementText *value, int32_t *numbers, int count, const char *what) {
  // RulNextInt skips blanks but not commas. In "1,2" the first number is followed by ',', so
  // reading goes on, and the second place sees ',' with no digits: it is reported, stored as 0,
  // and two places are read. For "1 2\"" the second number is followed by the quote, so reading
  // stops after two places.
  for (int i = 0; i < count; ++i) {
    bool digits = false;
    char following = 0;
    numbers[i] = RulNextInt(value, &following, &digits);
    if (!digits) {
      if (following) RulReport(state, kProblemQuestionable, "%s: '%c' where a number belongs", what, following);
      return i + 1;
    }
    if (following == '"' || following == '\0') return i + 1;
  }
  return count;
}

// The first node of the open keyword, when its value shape is `shape`.
DescriptionNode *BlockNode(DescriptionCompiler *state, NodeValueShape shape, const char *statement, const char *kind) {
  // A node is found only while an OpenUI keyword is open, and it is looked up by that keyword's
  // id.
  DescriptionNode *node = state->openKeyword ? RulFindCompilerNode(state, state->openKeywordId) : nullptr;
  if (!node) {
    RulReport(state, kProblemSkipped, "%s outside an OpenUI block; statement skipped", statement);
    return nullptr;
  }
  // Only the node's value shape is compared, not its exact kind.
  if (RulNodeValueShape(node->kind) != shape) {
    RulReport(state, kProblemSkipped, "%s needs a %s block, *%.80s is %s; statement skipped", statement, kind,
              state->openKeyword, RulKindName(node->kind));
    return nullptr;
  }
  return node;
}

// The choice a PageValue, PageMMValue or SlotPaper statement names by its
// qualifier, in a block of the given shape.
DescriptionChoice *QualifiedChoice(DescriptionCompiler *state, DescriptionStatement *statement, NodeValueShape shape,
                                   const char *name, const char *kind) {
  // Both the qualifier and the value must be non-empty. The first qualifier word must be a value
  // name, and its option id then picks the choice among the node's values.
  DescriptionNode *node = BlockNode(state, shape, name, kind);
  if (!node) return nullptr;
  if (!statement->qualifier.size || !statement->value.size) {
    RulReport(state, kProblemSkipped, "%s needs a choice and a value; statement skipped", name);
    return nullptr;
  }
  char word[kNameMax + 1];
  const int length = RulTakeWord(&statement->qualifier, word, sizeof word);
  // A too-long word (-1) or an empty one (0) is never looked up, so both are reported as no value
  // name.
  const ValueNameEntry *entry = length > 0 ? RulLookupValueName(state, word) : nullptr;
  if (!entry) {
    RulReport(state, kProblemUnresolved, "%s names '%.80s', which is no value name; statement skipped", name,
              statement->qualifier.text);
    return nullptr;
  }
  DescriptionChoice *choice =
      RulFindChoice(state, static_cast<DescriptionChoice *>(node->values), static_cast<uint16_t>(entry->option), nullptr);
  if (!choice)
    RulReport(state, kProblemSkipped, "%s names '%s', which is no choice of *%.80s; statement skipped", name, word,
              state->openKeyword);
  return choice;
}

// A value name's option id, for the words of PageValue.
const ValueNameEntry *ValueWord(DescriptionCompiler *state, StatementText *value, char *word, size_t capacity) {
  // The word stays in the buffer when the lookup fails, so callers can report it or read it as a
  // number. A too-long word leaves the buffer empty.
  const int length = RulTakeWord(value, word, capacity);
  return length > 0 ? RulLookupValueName(state, word) : nullptr;
}

// The first quoted text of a DLL-name statement in UTF-16, or null.
char16_t *DllName(DescriptionCompiler *state, DescriptionStatement *statement, const char *name) {
  // Only the first quoted text is used, and any later text is ignored. An empty "" decodes to
  // null, so it is skipped like a missing name.
  uint32_t length = 0;
  char following = 0;
  const char *text = RulDecodeNextQuoted(&statement->value, &length, &following);
  if (!text) {
    RulReport(state, kProblemSkipped, "%s needs a quoted name; statement skipped", name);
    return nullptr;
  }
  return RulArenaWide(state, text, length);
}

}  // namespace

int RulHandleNumericValue(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionNode *node = BlockNode(state, kShapeNumeric, "NumericValue", "Numeric");
  if (!node) return 0;
  StatementText *value = &statement->value;
  if (!value->size) return RulReport(state, kProblemSkipped, "NumericValue without a value; statement skipped");
  NumericRange *range = RulNodeNumeric(state, node);
  if (!range) return 0;
  *range = NumericRange{};
  // A format number is read only when the value does not begin with a quote. For 5 "1 2 3 4", the
  // format is 5, param1 is 1, current is 2, minimum is 3 and maximum is 4.
  if (value->text[0] != '"') {
    bool digits = false;
    char following = 0;
    const int32_t format = RulNextInt(value, &following, &digits);
    if (!digits) RulReport(state, kProblemQuestionable, "NumericValue format is no number (taken as 0)");
    StoreField(state, range, offsetof(NumericRange, format), kSigned16, format, "NumericValue format");
  }
  if (!RulSkipPast(value, '"')) {
    RulReport(state, kProblemQuestionable, "NumericValue has no quoted numbers; the range stays 0");
    return 1;
  }
  int32_t numbers[kNumericFieldCount] = {};
  const int read = ReadNumbers(state, value, numbers, kNumericFieldCount, "NumericValue");
  // Only the places that were read are stored. A place without digits counts as read and stores 0.
  for (int i = 0; i < read; ++i) {
    const NumericField &field = kNumericFields[i];
    StoreField(state, range, field.offset, field.width, numbers[i], field.name);
  }
  return 1;
}

// The value is a length, then an optional character-set word and an optional '|' with a display
// word. For 20 ASCII|Password, maxLength is 20, charset is kCharsetAscii and display is
// kDisplayPassword.
int RulHandleStringValue(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionNode *node = BlockNode(state, kShapeString, "StringValue", "String");
  if (!node) return 0;
  StatementText *value = &statement->value;
  if (!value->size) return RulReport(state, kProblemSkipped, "StringValue without a value; statement skipped");
  StringLimits *limits = RulNodeString(state, node);
  if (!limits) return 0;
  // All three limits are cleared first, so a statement with only a length leaves charset and
  // display at 0.
  limits->maxLength = limits->charset = limits->display = 0;
  bool digits = false;
  char following = 0;
  const int32_t maxLength = RulNextInt(value, &following, &digits);
  if (!digits) RulReport(state, kProblemQuestionable, "StringValue length is no number (taken as 0)");
  StoreField(state, limits, offsetof(StringLimits, maxLength), kUnsigned16, maxLength, "StringValue length");
  // following is the byte right after the digits, so the statement ends here only when the text
  // ends there. Otherwise RulTakeWord skips any blanks before the charset word.
  if (!following) return 1;
  char word[kNameMax + 1];
  // The result is not checked. An empty or too-long word leaves an empty buffer, which is reported
  // as unknown and stored as MultiByte.
  RulTakeWord(value, word, sizeof word);
  if (!RulIsKnownWord(kCharsetWords, word))
    RulReport(state, kProblemUnresolved, "unknown character set '%s' (taken as MultiByte)", word);
  limits->charset = static_cast<uint16_t>(RulLookupWord(kCharsetWords, word));
  // The '|' is stepped over by hand before the display word is read.
  if (RulPeekNonBlank(value) == '|') {
    ++value->pos;
    RulTakeWord(value, word, sizeof word);
    if (!RulIsKnownWord(kDisplayWords, word))
      RulReport(state, kProblemUnresolved, "unknown display word '%s' (taken as none)", word);
    limits->display = static_cast<uint16_t>(RulLookupWord(kDisplayWords, word));
  }
  return 1;
}

// The first number sets the width. The length changes only when a second place is read, so "210"
// sets the width to 210 and keeps the earlier length, while "210 x" sets the length to 0.
int RulHandlePageMMValue(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionChoice *choice = QualifiedChoice(state, statement, kShapePageChoices, "PageMMValue", "PickPage");
  if (!choice) return 0;
  if (!RulSkipPast(&statement->value, '"'))
    return RulReport(state, kProblemSkipped, "PageMMValue without quoted numbers; statement skipped");
  int32_t size[2] = {};
  const int read = ReadNumbers(state, &statement->value, size, 2, "PageMMValue");
  PageChoice *page = AsPageChoice(choice);
  page->width = size[0];
  if (read > 1) page->length = size[1];
  return 1;
}

int RulHandleSlotPaper(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionChoice *choice = QualifiedChoice(state, statement, kShapeSlotChoices, "SlotPaper", "PickSlot");
  if (!choice) return 0;
  StatementText *value = &statement->value;
  if (!RulSkipPast(value, '{')) return RulReport(state, kProblemSkipped, "SlotPaper without '{'; statement skipped");
  // Every word must be a value name; the list is counted, then stored.
  const uint32_t start = value->pos;
  char word[kNameMax + 1];
  uint32_t count = 0;
  uint16_t *papers = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    value->pos = start;
    // i indexes papers only in the second pass. In the first pass papers is null and only count
    // grows, so the second pass writes exactly count entries.
    for (uint32_t i = 0;; ++i) {
      const char c = RulPeekNonBlank(value);
      if (c == '}') break;
      if (c == '\0')
        return RulReport(state, kProblemSkipped, "SlotPaper list not closed by '}'; nothing stored");
      const int length = RulTakeWord(value, word, sizeof word);
      const ValueNameEntry *entry = length > 0 ? RulLookupValueName(state, word) : nullptr;
      if (!entry)
        return RulReport(state, kProblemUnresolved, "SlotPaper lists '%.80s', which is no value name; nothing stored",
                         length > 0 ? word : value->text + value->pos);
      if (papers) papers[i] = static_cast<uint16_t>(entry->option);
      if (pass == 0) ++count;
    }
    // An empty list is caught after the first pass. Any error inside a pass returns before the
    // choice is touched, so a bad list leaves the slot as it was.
    if (count == 0) return RulReport(state, kProblemSkipped, "empty SlotPaper list; nothing stored");
    if (pass == 0) {
      // Each paper takes one 16-bit option id: { A4 Letter } gives count 2 and allocates 4 bytes.
      papers = static_cast<uint16_t *>(RulArenaAlloc(state, count * sizeof(uint16_t)));
      if (!papers) return 0;
    }
  }
  SlotChoice *slot = AsSlotChoice(choice);
  slot->paperCount = count;
  slot->papers = papers;
  return 1;
}

// The value is a resolution, an orientation, an optional item keyword with the value it must hold,
// and then six quoted numbers. The record is built in a local and added only after every part has
// resolved, so an early return adds nothing.
int RulHandlePageValue(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionChoice *choice = QualifiedChoice(state, statement, kShapePageChoices, "PageValue", "PickPage");
  if (!choice) return 0;
  StatementText *value = &statement->value;
  char word[kNameMax + 1];
  PageAreaRecord area{};
  // Resolution: a value name, or else a number that is not 0.
  if (const ValueNameEntry *entry = ValueWord(state, value, word, sizeof word)) {
    area.resolutionKey = static_cast<uint16_t>(entry->option);
  } else if (const int32_t number = RulParseNumber(word); number != 0) {
    area.resolutionKey = static_cast<uint16_t>(number);
  } else {
    return RulReport(state, kProblemUnresolved,
                     "PageValue resolution '%s' is neither a value name nor a number; no record", word);
  }
  const ValueNameEntry *orientation = ValueWord(state, value, word, sizeof word);
  if (!orientation)
    return RulReport(state, kProblemUnresolved, "PageValue orientation '%s' is no value name; no record", word);
  area.orientationKey = static_cast<uint16_t>(orientation->option);
  // When the next non-blank byte is not a quote, a condition is expected before the numbers.
  if (RulPeekNonBlank(value) != '"') {
    // A further condition: an item keyword and the value it must hold.
    const int length = RulTakeWord(value, word, sizeof word);
    const NameTableEntry *keyword = length > 0 ? RulLookupKeyword(state, word) : nullptr;
    if (!keyword)
      return RulReport(state, kProblemUnresolved, "PageValue needs numbers or an item keyword, not '%s'; no record",
                       word);
    area.conditionKeywordId = static_cast<uint16_t>(keyword->nameIndex);
    // A value name gives its option id, and True or False give 1 or 0. Any other word is reported
    // and stored as 0 by the boolean table's default. An empty word drops the record.
    if (const ValueNameEntry *entry = ValueWord(state, value, word, sizeof word)) {
      area.conditionValue = static_cast<uint16_t>(entry->option);
    } else if (word[0]) {
      if (std::strcmp(word, "True") != 0 && std::strcmp(word, "False") != 0)
        RulReport(state, kProblemUnresolved, "PageValue condition value '%s' is no value name (taken as False)", word);
      area.conditionValue = static_cast<uint16_t>(RulLookupBoolean(word));
    } else {
      return RulReport(state, kProblemSkipped, "PageValue condition without a value; no record");
    }
  }
  // The array starts zeroed, so missing places leave their fields 0 and the count ReadNumbers
  // returns is not needed. The fields are filled in the order left, top, width, height, auxX,
  // auxY.
  if (RulSkipPast(value, '"')) {
    int32_t numbers[6] = {};
    ReadNumbers(state, value, numbers, 6, "PageValue");
    area.left = numbers[0];
    area.top = numbers[1];
    area.width = numbers[2];
    area.height = numbers[3];
    area.auxX = numbers[4];
    area.auxY = numbers[5];
  } else {
    RulReport(state, kProblemQuestionable, "PageValue without quoted numbers: the area is 0");
  }
  PageAreaRecord *record = RulArenaNew<PageAreaRecord>(state);
  if (!record) return 0;
  *record = area;
  return RulAppendPageArea(state, choice, record);
}

// Unlike the value statements above, this finds the node by keyword and variant and checks no
// value shape. The second quoted text is read only when the first is followed by a byte. The
// out-of-memory flag is checked after both reads, so a failure in either one leaves the node
// unchanged. A later OptionCommand in the same block replaces the texts.
int RulHandleOptionCommand(DescriptionCompiler *state, DescriptionStatement *statement) {
  DescriptionNode *node =
      state->openKeyword ? RulFindCompilerNodeVariant(state, state->openKeywordId, state->openVariant) : nullptr;
  if (!node) return RulReport(state, kProblemSkipped, "OptionCommand outside an OpenUI block; statement skipped");
  StatementText *value = &statement->value;
  if (!value->size || !RulSkipPast(value, '{'))
    return RulReport(state, kProblemSkipped, "OptionCommand needs '{' and quoted texts; statement skipped");
  OptionCommandTexts *texts = RulArenaNew<OptionCommandTexts>(state);
  if (!texts) return 0;
  char following = 0;
  texts->firstText = RulTakeQuoted(state, value, &following);
  if (following) texts->secondText = RulTakeQuoted(state, value, &following);
  if (state->work->outOfMemory) return 0;
  node->optionCommand = texts;
  return 1;
}

// The statement is marked as seen even when it is empty. The raw value text is converted directly,
// without decoding any quotes.
int RulHandleFileVersion(DescriptionCompiler *state, DescriptionStatement *statement) {
  state->work->fileVersionSeen = true;
  if (!statement->value.size) RulReport(state, kProblemQuestionable, "empty FileVersion");
  RulAnsiToWide(state->header->fileVersion, statement->value.text, 15);
  return 1;
}

// The header keeps any earlier name when this one fails, and the result is 1 only when a name was
// stored.
int RulHandleUiResDllName(DescriptionCompiler *state, DescriptionStatement *statement) {
  char16_t *name = DllName(state, statement, "UIResDLLName");
  if (name) state->header->uiResDllName = name;
  return name != nullptr;
}

int RulHandleExcDepDllName(DescriptionCompiler *state, DescriptionStatement *statement) {
  char16_t *name = DllName(state, statement, "ExcDepDLLName");
  if (name) state->header->excDepDllName = name;
  return name != nullptr;
}
