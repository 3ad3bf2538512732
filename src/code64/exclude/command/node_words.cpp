// Commands whose words come from the item's description node: a word turned
// into the item's value by the node's kind (value names, on and off words,
// the number scale, text), and the value written back as a word with the
// node's command texts around it.
//
// On and off words of an on/off node are the value names of options 1 and
// 0, "ON" and "OFF" without them. A text item's word may come quoted, as
// the interface writes it; the quotes are not part of the text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/command_text.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_bytes.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "plat/text.h"

namespace {

// Only a descriptor of this special kind selects the resolution formulas in ScaleIn and ScaleOut.
constexpr uint8_t kSpecialResolutionScaled = 2;  // numbers scaled by the destination resolution
constexpr int64_t kBaseResolution = 1200;
// UTF-16 buffers of text items use this count. Narrow buffers are twice as long, so double-byte
// characters fit.
constexpr int kTextChars = 600;

// Null when the option has no entry or its entry has no symbol. OnOffWord then falls back to
// ON/OFF, and ExcAppendNodeValue writes no word for a list value.
const char *ValueName(uint16_t id, uint32_t option) {
  const ValueNameEntry *entry = CfgFindValueName(id, option);
  return entry && entry->symbol ? entry->symbol : nullptr;
}

const char *OnOffWord(uint16_t id, bool on) {
  const char *name = ValueName(id, on ? 1 : 0);
  return name ? name : on ? "ON" : "OFF";
}

struct Scale {
  int64_t numerator = 0;
  int64_t denominator = 0;
  bool resolution = false;  // special kind 2
  int64_t dstResolution = 0;
};

// Only a numeric node with a range yields a pair. Any other node leaves both parts 0, so HasPair
// fails. The destination resolution is read as a signed 16-bit value.
Scale ScaleOf(SettingsContext *context, const DescriptionNode *node, uint16_t id) {
  Scale scale;
  if (RulNodeValueShape(node->kind) != kShapeNumeric || !node->values) return scale;
  const auto *range = static_cast<const NumericRange *>(node->values);
  scale.numerator = range->scaleMultiplier;
  scale.denominator = range->scaleDivisor;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  scale.resolution = descriptor && descriptor->specialKind == kSpecialResolutionScaled;
  scale.dstResolution = static_cast<int16_t>(CfgGetItemValue(context, melv::item::kdmDstResolutionW));
  return scale;
}

// Requiring both parts, and for the resolution kind a destination resolution, keeps every divisor
// in ScaleIn and ScaleOut nonzero.
bool HasPair(const Scale &s) { return s.numerator != 0 && s.denominator != 0 && (!s.resolution || s.dstResolution != 0); }

// A nonzero number that integer division turned into 0 becomes ±1, so it is not mistaken for zero.
// Example: ScaleOut with 1/10 maps 5 to 0 and this returns 1; -5 gives -1.
int64_t KeepNonZero(int64_t original, int64_t scaled) {
  if (original == 0 || scaled != 0) return scaled;
  return original < 0 ? -1 : 1;
}

// The number a program writes → the item's value.
int64_t ScaleIn(const Scale &s, int64_t n) {
  if (!HasPair(s)) return n;
  // Example with numerator 1 and denominator 10: the word 3 becomes 30. For the resolution kind
  // with destination 600: 3*10*1200/(1*600) = 60. Without a pair the number passes unscaled,
  // whereas ScaleOut then gives 0.
  const int64_t scaled = s.resolution ? n * s.denominator * kBaseResolution / (s.numerator * s.dstResolution)
                                      : n * s.denominator / s.numerator;
  return KeepNonZero(n, scaled);
}

int64_t ScaleOut(const Scale &s, int64_t v) {
  if (!HasPair(s)) return 0;
  const int64_t scaled = s.resolution ? v * s.numerator * s.dstResolution / (s.denominator * kBaseResolution)
                                      : v * s.numerator / s.denominator;
  return KeepNonZero(v, scaled);
}

// An optional '-' and at most ten decimal digits.
bool ParseDecimal(const char *word, int64_t *out) {
  // A lone '-', a '+', spaces or any other character is refused. Ten digits keep strtoll inside
  // the int64 range. "-0042" gives -42, while "9999999999" parses and is then refused by Fits for
  // 32-bit items.
  const char *p = word[0] == '-' ? word + 1 : word;
  const size_t n = std::strlen(p);
  if (n == 0 || n > 10) return false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  *out = std::strtoll(word, nullptr, 10);
  return true;
}

// Whether the item's type holds the value.
bool Fits(const ItemDescriptor *descriptor, int64_t value) {
  // kTypeU32 takes both signed and unsigned 32-bit values. Bit types take only 0 and 1, and any
  // other type refuses every value.
  switch (TypeOfWord(descriptor->sizeWord)) {
    case kTypeS8: return value >= INT8_MIN && value <= INT8_MAX;
    case kTypeU8: return value >= 0 && value <= UINT8_MAX;
    case kTypeS16: return value >= INT16_MIN && value <= INT16_MAX;
    case kTypeU16: return value >= 0 && value <= UINT16_MAX;
    case kTypeU32: return value >= INT32_MIN && value <= UINT32_MAX;
    case kTypeU32Unsigned: return value >= 0 && value <= UINT32_MAX;
    default: return IsBitType(TypeOfWord(descriptor->sizeWord)) && (value == 0 || value == 1);
  }
}

bool WriteNumber(SettingsContext *context, const DescriptionNode *node, uint16_t id, const char *word) {
  int64_t n = 0;
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor || !ParseDecimal(word, &n)) return false;
  const int64_t value = ScaleIn(ScaleOf(context, node, id), n);
  if (!Fits(descriptor, value)) return false;
  // After Fits, a negative value of a signed type is passed as its unsigned 32-bit pattern.
  CfgWriteItemOption(context, descriptor, static_cast<uint32_t>(value));
  return true;
}

bool WriteText(SettingsContext *context, uint16_t id, const char *word) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor) return false;
  char unquoted[kExcTokenBytes] = {};
  size_t n = std::strlen(word);
  // One pair of quotes is stripped only when both ends carry one. "\"ABC\"" becomes ABC with n 3,
  // while a lone '"' is kept as text.
  if (n >= 2 && word[0] == '"' && word[n - 1] == '"') ++word, n -= 2;
  if (n >= sizeof unquoted) return false;
  std::memcpy(unquoted, word, n);
  char16_t wide[kTextChars] = {};
  // An empty word skips conversion and writes an empty text, clearing the item.
  if (n && MultiByteToWideChar(CP_ACP, 0, unquoted, -1, wide, kTextChars) <= 0) return false;
  CfgWriteItemText(context, descriptor, wide);
  return true;
}

// Gives 0 for shapes without named choices and for a word matching no choice's name. An unknown
// list word therefore sets option 0, and ExcWriteNodeWord still reports success.
uint32_t ChoiceNamed(const DescriptionNode *node, uint16_t id, const char *word) {
  if (RulNodeValueShape(node->kind) == kShapeNumeric || RulNodeValueShape(node->kind) == kShapeBoolean ||
      RulNodeValueShape(node->kind) == kShapeString || RulNodeValueShape(node->kind) == kShapeNone)
    return 0;
  for (auto *c = static_cast<const DescriptionChoice *>(node->values); c; c = c->next) {
    const auto option = static_cast<uint32_t>(c->optionId & 0xffff);
    const char *name = ValueName(id, option);
    if (name && std::strcmp(name, word) == 0) return option;
  }
  return 0;
}

// The item's text in double quotes; empty for an empty text.
void QuotedText(SettingsContext *context, uint16_t id, char *out, size_t size) {
  // Stays empty when there is no descriptor, the text is empty or conversion fails. snprintf cuts
  // an over-long result to size.
  out[0] = 0;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor) return;
  char16_t wide[kTextChars] = {};
  CfgReadItemText(context, descriptor, wide);
  if (!wide[0]) return;
  char narrow[kTextChars * 2] = {};
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0) return;
  std::snprintf(out, size, "\"%s\"", narrow);
}

}  // namespace

bool ExcWriteNodeWord(SettingsContext *context, const ExcCommand &row, const char *word) {
  const auto id = static_cast<uint16_t>(row.id);
  const DescriptionNode *node = RulFindItemNode(id, context);
  if (!node || !word) return false;
  switch (row.kind) {
    case kValueList: CfgSetItemOption(context, id, ChoiceNamed(node, id, word)); return true;
    // Only the exact on word sets 1; any other word, "YES" for example, sets 0.
    case kValueOnOff: CfgSetItemOption(context, id, std::strcmp(word, OnOffWord(id, true)) == 0 ? 1 : 0); return true;
    case kValueNumber: return WriteNumber(context, node, id, word);
    case kValueText: return WriteText(context, id, word);
    default: return false;
  }
}

// kind is passed separately from row.kind. When no word can be formed (no name for the current
// option, an empty text), nothing is appended and the result is false. withTexts places the node's
// first and second command texts around the word.
bool ExcAppendNodeValue(SettingsContext *context, const ExcCommand &row, uint32_t kind, ExcText &out, bool withTexts) {
  const auto id = static_cast<uint16_t>(row.id);
  const DescriptionNode *node = RulFindItemNode(id, context);
  if (!node) return false;
  // Room for a narrow text of kTextChars*2 bytes plus two quotes and the NUL.
  char word[kTextChars * 2 + 3] = {};
  switch (kind) {
    case kValueList: {
      const char *name = ValueName(id, CfgGetItemOption(context, id));
      if (name) std::snprintf(word, sizeof word, "%s", name);
      break;
    }
    // The on/off word follows the item value, not its option, being nonzero.
    case kValueOnOff: std::snprintf(word, sizeof word, "%s", OnOffWord(id, CfgGetItemValue(context, id) != 0)); break;
    case kValueNumber: {
      const auto value = static_cast<int32_t>(CfgGetItemValue(context, id));
      // Example with scale 1/10: a stored 30 is written as "3".
      std::snprintf(word, sizeof word, "%lld", static_cast<long long>(ScaleOut(ScaleOf(context, node, id), value)));
      break;
    }
    case kValueText: QuotedText(context, id, word, sizeof word); break;
    default: break;
  }
  if (!word[0]) return false;
  const OptionCommandTexts *texts = withTexts ? node->optionCommand : nullptr;
  if (texts && texts->firstText) ExcTextAppend(out, texts->firstText);
  ExcTextAppend(out, word);
  if (texts && texts->secondText) ExcTextAppend(out, texts->secondText);
  // Also false when any append above ran out of memory.
  return !out.failed;
}
