// Line builders and the formatters of the node kinds: how an item element
// turns the item's current value into command text.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/conversions.hpp"
#include "core/description/node_queries.hpp"
#include "core/graphics_build.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "gr64/writer/pjl_text.hpp"

void OutAppendBytes(PjlText *out, const char *bytes, size_t n) {
  // Bytes are copied only when they fit, but length always grows by n. This lets a run with a null
  // buffer measure the text, and a length past capacity shows an overflow. Testing length <=
  // capacity first keeps capacity - length from wrapping.
  if (out->buffer != nullptr && out->length <= out->capacity && n <= out->capacity - out->length)
    std::memcpy(out->buffer + out->length, bytes, n);
  out->length += n;
}

void OutAppendString(PjlText *out, const char *text) {
  // A null text appends nothing.
  if (text != nullptr) OutAppendBytes(out, text, std::strlen(text));
}

void OutAppendText(const OptionCommandTexts *texts, const char *text, PjlText *out) {
  // The node's first and second texts surround the value; with a null texts pointer, the value is
  // written alone.
  if (texts != nullptr) OutAppendString(out, texts->firstText);
  OutAppendString(out, text);
  if (texts != nullptr) OutAppendString(out, texts->secondText);
}

void OutDropControlBytes(char *text) {
  // The string is compacted in place: bytes below 0x20 are removed and later bytes shift down, so
  // "A\tB" becomes "AB". The test is unsigned, so bytes 0x80 and above are kept.
  size_t kept = 0;
  for (size_t i = 0; text[i] != '\0'; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x20) text[kept++] = text[i];
  text[kept] = '\0';
}

void OutBuildPjlSetLine(const char *name, const char *value, PjlText *out) {
  // A null name or value writes no line at all, not even the prefix.
  if (name == nullptr || value == nullptr) return;
  OutAppendString(out, "@PJL SET ");
  OutAppendString(out, name);
  OutAppendString(out, " = ");
  OutAppendString(out, value);
  OutAppendString(out, " \r\n");
}

void OutNameWithNumber(char *destination, size_t size, const char *name, int n) {
  // snprintf cuts the result to size and terminates it whenever size is nonzero.
  std::snprintf(destination, size, "%s%d", name, n);
}

void OutWideToText(char *destination, const char16_t *wide, size_t size) {
  // At most size characters are copied into a zeroed buffer one longer than that, so the
  // conversion always sees a terminator. destination must hold 2 x size + 1 bytes.
  std::vector<char16_t> bounded(size + 1, u'\0');
  for (size_t i = 0; wide != nullptr && i < size && wide[i] != u'\0'; ++i) bounded[i] = wide[i];
  RulWideToAnsiZ(destination, bounded.data(), 2 * size + 1);
}

void OutWideToQuoted(char *destination, const char16_t *wide, size_t size) {
  // The text is converted one byte in, leaving room for the opening quote, so destination needs 2
  // x size + 3 bytes. An empty text gives an empty string, not a pair of quotes.
  OutWideToText(destination + 1, wide, size);
  if (destination[1] == '\0') {
    destination[0] = '\0';
    return;
  }
  const size_t n = std::strlen(destination + 1);
  destination[0] = '"';
  // For example, "ab" sits at bytes 1-2; the quotes go to bytes 0 and 3 and the terminator to byte
  // 4.
  destination[n + 1] = '"';
  destination[n + 2] = '\0';
}

const char *OutGetOptionText(SettingsContext *context, uint16_t item, uint32_t value) {
  DescriptionNode *node = RulFindItemNode(item, context);
  // Null means no text: the item has no node, or its node has no values.
  if (node == nullptr || node->values == nullptr) return nullptr;
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  if (shape == kShapeBoolean) {
    const auto *texts = static_cast<const BooleanTexts *>(node->values);
    return value != 0 ? texts->trueCommand : texts->falseCommand;
  }
  // One-choice lists by the kind's low byte: the paper, tray and font lists
  // count as PickOne. Every list record begins with its DescriptionChoice.
  if (!RulIsListShape(shape) || GrGetNodeKindByte(item, context) != kKindPickOne) return nullptr;
  // The value is first mapped to an option id, then matched against each choice on the low 16 bits
  // only.
  const uint32_t option = CfgValueToOption(context, CfgFindDescriptor(context, item), value);
  for (auto *c = static_cast<DescriptionChoice *>(node->values); c != nullptr; c = c->next)
    if ((c->optionId & 0xffff) == (option & 0xffff)) return c->command;
  return nullptr;
}

namespace {

void AppendDecimal(const OptionCommandTexts *texts, int32_t n, PjlText *out) {
  char digits[16];
  // PRId32 keeps the format matched to int32_t on every platform.
  std::snprintf(digits, sizeof digits, "%" PRId32, n);
  OutAppendText(texts, digits, out);
}

// A signed item reads as its sign-extended 32-bit pattern; scaling that
// pattern as an unsigned number would turn -10 / 2 into 2147483643, so
// signed items are scaled as signed numbers.
int64_t ScaledValue(const ItemDescriptor *descriptor, uint32_t value, uint64_t multiplier, uint64_t divisor) {
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  // Signed types are scaled as signed numbers, so 0xFFFFFFF6 (-10) with multiplier 1 and divisor 2
  // gives -5. Division truncates toward zero.
  if (type == kTypeS8 || type == kTypeS16) {
    return static_cast<int64_t>(static_cast<int32_t>(value)) * static_cast<int64_t>(multiplier) /
           static_cast<int64_t>(divisor);
  }
  // Other types scale as unsigned 64-bit values; for example, 300 x 25 / 10 = 750.
  return static_cast<int64_t>(value * multiplier / divisor);
}

DescriptionChoice *ChoiceOf(DescriptionNode *node, uint32_t value) {
  if (!RulIsListShape(RulNodeValueShape(node->kind))) return nullptr;
  for (auto *c = static_cast<DescriptionChoice *>(node->values); c != nullptr; c = c->next)
    if ((c->optionId & 0xffff) == (value & 0xffff)) return c;
  return nullptr;
}

int FormatOption(uint32_t value, DescriptionNode *node, PjlText *out) {
  DescriptionChoice *choice = ChoiceOf(node, value);
  if (choice != nullptr && choice->command != nullptr) OutAppendText(node->optionCommand, choice->command, out);
  // Every formatter returns 0 whether or not it wrote text; a missing choice or a null command
  // writes nothing.
  return 0;
}

int FormatBoolean(uint32_t value, DescriptionNode *node, PjlText *out) {
  if (RulNodeValueShape(node->kind) != kShapeBoolean || node->values == nullptr) return 0;
  const auto *texts = static_cast<const BooleanTexts *>(node->values);
  const char *command = value != 0 ? texts->trueCommand : texts->falseCommand;
  if (command != nullptr) OutAppendText(node->optionCommand, command, out);
  return 0;
}

// The validator lets a scale divisor of 0 through: such a range writes no
// value at all rather than dividing by it.
int FormatScaled(uint32_t value, DescriptionNode *node, const ItemDescriptor *descriptor, PjlText *out) {
  if (RulNodeValueShape(node->kind) != kShapeNumeric || node->values == nullptr) return 0;
  NumericRange range;
  std::memcpy(&range, node->values, sizeof range);
  if (range.scaleDivisor == 0) return 0;
  AppendDecimal(node->optionCommand,
                static_cast<int32_t>(ScaledValue(descriptor, value, range.scaleMultiplier, range.scaleDivisor)), out);
  return 0;
}

int FormatString(SettingsContext *context, DescriptionNode *node, const ItemDescriptor *descriptor, PjlText *out) {
  const uint8_t *at = CfgGetItemAddress(context, descriptor);
  // -1 only when the item has no storage; every other outcome returns 0.
  if (at == nullptr) return -1;
  const uint32_t size = SizeOfWord(descriptor->sizeWord);
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  // These three types are read as UTF-16 text.
  if (type == kTypeWide || type == kTypeWideText || type == 13) {
    // Copied out: items are unaligned, and a full item has no terminator.
    std::vector<char16_t> wide(size / 2 + 1, u'\0');
    // An odd size drops its last byte; for example, a size of 9 gives 4 characters.
    std::memcpy(wide.data(), at, size / 2 * 2);
    std::vector<char> text(2 * (size / 2) + 3, '\0');
    OutWideToText(text.data(), wide.data(), size / 2);
    // Emptiness is tested before control bytes are dropped, so a text of only control bytes still
    // writes the node texts around an empty value.
    const bool empty = text[0] == '\0';
    OutDropControlBytes(text.data());
    if (!empty) OutAppendText(node->optionCommand, text.data(), out);
    return 0;
  }
  // A narrow item that is empty or starts with a zero byte writes nothing, not even the node
  // texts.
  if (size == 0 || at[0] == 0) return 0;
  // The item is copied out with a terminator added, because a full item has none.
  std::vector<char> text(at, at + size);
  text.push_back('\0');
  OutDropControlBytes(text.data());
  OutAppendText(node->optionCommand, text.data(), out);
  return 0;
}

}  // namespace

int OutFormatNodeValue(SettingsContext *context, uint32_t value, DescriptionNode *node,
                       const ItemDescriptor *descriptor, PjlText *out) {
  // Nodes are dispatched on their base kind; any other kind writes nothing and returns 0.
  switch (RulBaseKind(node->kind)) {
    case kKindPickOne:
    case kKindPickPage:
    case kKindPickSlot:
    case kKindFontTbl:
      return FormatOption(value, node, out);
    case kKindBoolean:
      return FormatBoolean(value, node, out);
    case kKindNumeric:
      return FormatScaled(value, node, descriptor, out);
    case kKindString:
      return FormatString(context, node, descriptor, out);
    default:
      return 0;
  }
}

void OutFormatResolutionScaled(SettingsContext *context, uint32_t value, DescriptionNode *node,
                               const ItemDescriptor *descriptor, bool negate, PjlText *out) {
  // Without a numeric range, the multiplier and divisor stay 1.
  uint64_t multiplier = 1, divisor = 1;
  if (RulNodeValueShape(node->kind) == kShapeNumeric && node->values != nullptr) {
    NumericRange range;
    std::memcpy(&range, node->values, sizeof range);
    multiplier = range.scaleMultiplier;
    divisor = range.scaleDivisor;
  }
  if (divisor == 0) return;  // as FormatScaled
  const uint64_t resolution = static_cast<uint32_t>(CfgGetItemValue(context, melv::item::kdmDstResolutionW));
  // The result is value x multiplier x resolution / (divisor x 1200); for example, value 120 with
  // a 1/1 range at resolution 600 gives 60.
  int64_t scaled = ScaledValue(descriptor, value, multiplier * resolution, divisor * 1200);
  // Negation comes after scaling, so 60 becomes -60.
  if (negate) scaled = -scaled;
  AppendDecimal(node->optionCommand, static_cast<int32_t>(scaled), out);
}
