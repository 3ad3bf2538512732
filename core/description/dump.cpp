// The canonical text dump of a compiled description and its two views.
#include "core/description/dump.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/description/conditions.hpp"
#include "core/description/links.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "hash_index.hpp"

namespace {

// An entry of an array of links. In an image the array may lie at any even
// offset (after an odd count of paper ids), so it is read by copy.
template <typename T>
T *LinkAt(T *const *array, uint32_t i) {
  T *link;
  // The i-th pointer starts i pointer-widths into the array; with 8-byte pointers, entry 2 is
  // copied from bytes 16 to 23. Copying means the address need not be pointer-aligned.
  std::memcpy(&link, reinterpret_cast<const char *>(array) + sizeof link * i, sizeof link);
  return link;
}

// ---- views ----

const DescriptionCompiler *StateOf(const DescriptionView *view) {
  // RulViewCompiler stores the compiler state in `source`, so this cast only holds for views built
  // by it.
  return static_cast<const DescriptionCompiler *>(view->source);
}

// Resolves the link through the compiler's rule tables and answers the rule's payload, the same
// kind of record the image view reaches directly. A link that names no rule gives null.
const void *CompilerRule(const DescriptionView *view, int list, RuleLink link) {
  const RuleHeader *rule = RulFindReferencedRule(StateOf(view), list, link);
  return rule ? rule->payload : nullptr;
}

// Answers the CommandString's payload and passes its length through `length`. A number with no
// CommandString gives null and length 0.
const char *CompilerCommandText(const DescriptionView *view, const StringCommandElement *element, uint64_t *length) {
  // While compiling the length field holds the CommandString number.
  const RuleHeader *text = RulFindCommandString(StateOf(view), static_cast<int32_t>(element->length));
  *length = text ? text->length : 0;
  return text ? static_cast<const char *>(text->payload) : nullptr;
}

// The first Exclusive record of the node's keyword (the image builder links
// the same one).
const ExclusiveRecord *CompilerNodeExclusive(const DescriptionView *view, const DescriptionNode *node) {
  const ExclusiveRecord *found = nullptr;
  // The walk visits every record, but `found` only takes the first match, so the earliest
  // Exclusive record of the keyword wins.
  RulForEachInList(kRecordExclusive, StateOf(view)->exclusives, [&](DescriptionRecord, const uint8_t *at) {
    const auto *record = reinterpret_cast<const ExclusiveRecord *>(at);
    if (!found && record->keywordId == node->keywordId) found = record;
  });
  return found;
}

// In an image a rule link is resolved to its target directly, without the compiler's lookup, so
// the list number is not used.
const void *ImageRule(const DescriptionView *, int, RuleLink link) { return RulLinkTarget<const void>(link); }

// A null text reports length 0, whatever the length field holds.
const char *ImageCommandText(const DescriptionView *, const StringCommandElement *element, uint64_t *length) {
  *length = element->text ? element->length : 0;
  return element->text;
}

// An image node carries its own Exclusive link, so no search is needed.
const ExclusiveRecord *ImageNodeExclusive(const DescriptionView *, const DescriptionNode *node) {
  return node->exclusive;
}

// ---- the walk ----

const char *const kLabelPrefix[kRuleClassCount] = {"J", "I", "A", "T", "AA", "AL"};

// One record met by the dump. The record's address is the key; list and label make its printed
// name, so list 0 with label 3 prints J3.
struct Seen {
  const void *record;
  int list;
  uint32_t label;
  uint32_t number;  // a node index or an Exclusive index for the other tables
};

// The header of each Seen allocation. The chunks form a singly linked list, so FreeDump can
// release every Seen in one pass.
struct PoolChunk {
  PoolChunk *next;
};

// The state of one dump. Any allocation or index insert failure sets `failed`; the walk goes on
// and RulDumpDescription then returns 0.
struct Dump {
  const DescriptionView *view;
  const DumpSink *sink;
  bool failed;
  PoolChunk *chunks;
  HashIndex rules;       // first entry / first cell -> Seen
  HashIndex values;      // value data -> Seen (number: the node that showed it)
  HashIndex exclusives;  // record -> Seen (number: its index)
  Seen **queue;          // rules in the order they were met
  uint32_t queued;
  uint32_t queueCapacity;
  // The last label given out in each rule list. Labels count from 1 in each list separately.
  uint32_t labels[kRuleClassCount];
  int fields;  // fields written on the current line
};

Seen *NewSeen(Dump &d) {
  // Each Seen gets its own block, with the Seen right after the chunk header. The chunk is pushed
  // on the front of the chunk list.
  PoolChunk *chunk = static_cast<PoolChunk *>(CfgAlloc(sizeof(PoolChunk) + sizeof(Seen)));
  if (!chunk) {
    d.failed = true;
    return nullptr;
  }
  chunk->next = d.chunks;
  d.chunks = chunk;
  return reinterpret_cast<Seen *>(chunk + 1);
}

// The table number is mixed into the key, so one address can be kept under several tables of one
// index, each with its own key.
uint64_t KeyOf(const void *record, uint64_t table) { return HashWords(reinterpret_cast<uintptr_t>(record), table); }

const Seen *Find(const HashIndex *index, const void *record, uint64_t table) {
  // The key only narrows the search. The callback compares the stored address, so a colliding key
  // does not answer another record.
  return static_cast<const Seen *>(HashFind(index, KeyOf(record, table), [record](const void *v) {
    return static_cast<const Seen *>(v)->record == record;
  }));
}

Seen *Remember(Dump &d, HashIndex *index, const void *record, uint64_t table) {
  // Does not look for an existing entry, so callers Find first. On a failed insert the Seen stays
  // in the chunk list and is freed by FreeDump.
  Seen *seen = NewSeen(d);
  if (!seen) return nullptr;
  seen->record = record;
  if (!HashInsert(index, KeyOf(record, table), seen)) {
    d.failed = true;
    return nullptr;
  }
  return seen;
}

// Every byte of output goes through the sink's callback with its context. No write result is
// checked.
void Write(Dump &d, const char *text, size_t length) { d.sink->write(d.sink->context, text, length); }
void Write(Dump &d, const char *text) { Write(d, text, std::strlen(text)); }

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Print(Dump &d, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length even when it cuts the text. The write is clamped to what the
  // buffer holds, 511 bytes, and a negative or zero result writes nothing.
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length > 0) Write(d, line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

void Indent(Dump &d, int depth) {
  // Two spaces for each level of depth.
  for (int i = 0; i < depth; ++i) Write(d, "  ");
}

// An 8-bit text quoted, every byte outside printable ASCII (and the quote
// and backslash) as \xHH; "none" for a missing text.
void Quoted(Dump &d, const char *text) {
  if (!text) {
    Write(d, "none");
    return;
  }
  static const char kHex[] = "0123456789abcdef";
  Write(d, "\"");
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') {
      Write(d, reinterpret_cast<const char *>(p), 1);
    } else {
      // Lowercase hex, high nibble first: byte 0x0A is written as \x0a.
      const char escaped[4] = {'\\', 'x', kHex[*p >> 4], kHex[*p & 15]};
      Write(d, escaped, sizeof escaped);
    }
  }
  Write(d, "\"");
}

void QuotedWide(Dump &d, const char16_t *text) {
  if (!text) {
    Write(d, "none");
    return;
  }
  Write(d, "\"");
  for (const char16_t *p = text; *p; ++p) {
    if (*p >= 0x20 && *p < 0x7f && *p != u'"' && *p != u'\\') {
      const char c = static_cast<char>(*p);
      Write(d, &c, 1);
    } else {
      Print(d, "\\u%04x", static_cast<unsigned>(*p));
    }
  }
  Write(d, "\"");
}

// A keyword id with its name from the name table.
void Keyword(Dump &d, uint16_t keywordId) {
  // Id 0 is not looked up and prints as 0(-). An id with no entry, or an entry with no name, also
  // shows "-".
  const NameTableEntry *entry = keywordId ? CfgFindNameEntryByIndex(static_cast<int16_t>(keywordId)) : nullptr;
  Print(d, "%u(%s)", static_cast<unsigned>(keywordId), entry && entry->name ? entry->name : "-");
}

// The value name a description gives a choice, as keywords show theirs: the
// item's own name for the option; else (no item, or a name of another item)
// the one name that carries the option, if only one does; else "-".
const char *ChoiceName(uint16_t itemId, uint16_t optionId) {
  // A row found for the item but without a symbol falls through to the search of both tables.
  if (const ValueNameEntry *row = itemId ? CfgFindValueSymbol(itemId, optionId) : nullptr; row && row->symbol)
    return row->symbol;
  const char *found = nullptr;
  for (const ValueNameTable *table : {&melv::model::kValueNameTable, &melv::model::kValueDisplayTable}) {
    for (int16_t i = 0; i < table->count; ++i) {
      const ValueNameEntry &row = table->rows[i];
      if (row.option != optionId || !row.symbol) continue;
      // The same symbol met twice still counts as one name. A second, different symbol answers "-"
      // at once, since the option is then ambiguous.
      if (found && std::strcmp(found, row.symbol) != 0) return "-";
      found = row.symbol;
    }
  }
  return found ? found : "-";
}

// The label of the rule a TAGGED field names, queued for printing when it
// is met for the first time.
void Reference(Dump &d, int list, RuleLink link) {
  // A zero link, or one the view cannot resolve, prints none and queues nothing.
  const void *record = link ? d.view->rule(d.view, list, link) : nullptr;
  if (!record) {
    Write(d, "none");
    return;
  }
  // The key mixes in the list, so one payload address met under two lists is kept as two entries.
  const uint64_t table = static_cast<uint64_t>(list) + 1;
  const Seen *seen = Find(&d.rules, record, table);
  if (!seen) {
    Seen *fresh = Remember(d, &d.rules, record, table);
    if (!fresh) {
      Write(d, "?");
      return;
    }
    fresh->list = list;
    // Labels follow the order of first reference within each list: the first list-0 rule met is
    // J1, the next J2.
    fresh->label = ++d.labels[list];
    if (d.queued == d.queueCapacity) {
      // The queue doubles from 64 slots, to 128, then 256. The queued pointers are copied over
      // before the old array is freed.
      const uint32_t capacity = d.queueCapacity ? d.queueCapacity * 2 : 64;
      Seen **queue = static_cast<Seen **>(CfgAlloc(sizeof(Seen *) * capacity));
      if (!queue) {
        d.failed = true;
        Write(d, "?");
        return;
      }
      if (d.queue) std::memcpy(queue, d.queue, sizeof(Seen *) * d.queued);
      CfgFree(d.queue);
      d.queue = queue;
      d.queueCapacity = capacity;
    }
    // RulDumpDescription prints the queued rules last, in this order.
    d.queue[d.queued++] = fresh;
    seen = fresh;
  }
  Print(d, "%s%u", kLabelPrefix[seen->list], static_cast<unsigned>(seen->label));
}

const char *OperatorToken(uint16_t op) {
  static const char *const kTokens[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<=", "end"};
  // Operator codes from 0 through kOpEnd index the token table directly; any larger code prints
  // "?".
  return op <= kOpEnd ? kTokens[op] : "?";
}

// Condition cells up to the end cell (a compiled condition always has one;
// the walk stops at the cap all the same).
void Cells(Dump &d, const RpnCell *cells) {
  // At most kMaxConditionCells + 1 cells are printed. Each cell is copied out as LinkAt does, so
  // the array need not be aligned.
  for (uint32_t i = 0; i <= kMaxConditionCells; ++i) {
    RpnCell cell;
    std::memcpy(&cell, cells + i, sizeof cell);
    if (i) Write(d, " ");
    // Items print as i<n>, literals as bare numbers, operators as tokens, and an unknown kind as
    // ?kind:operand. For example, item 5, literal 2, == and end print "i5 2 == end".
    if (cell.kind == kRpnItem) {
      Print(d, "i%u", static_cast<unsigned>(cell.operand));
    } else if (cell.kind == kRpnLiteral) {
      Print(d, "%u", static_cast<unsigned>(cell.operand));
    } else if (cell.kind == kRpnOperator) {
      Write(d, OperatorToken(cell.operand));
      if (cell.operand == kOpEnd) return;
    } else {
      Print(d, "?%u:%u", static_cast<unsigned>(cell.kind), static_cast<unsigned>(cell.operand));
    }
  }
}

// ---- walking through the link table ----

const uint8_t *Bytes(const void *record) { return static_cast<const uint8_t *>(record); }
const uint8_t *Target(const DescriptionLink &link, const void *record) {
  // Reads the link field at the row's offset in the record and turns its value into an address; a
  // zero field gives null.
  return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(RulReadLink(Bytes(record) + link.offset)));
}

// Each record of a list from its first, with its kind and index.
template <typename Visit>
void ForEachFrom(DescriptionRecord kind, const uint8_t *first, Visit &&visit) {
  // Indexes count from 0 in walk order. Node and exclusive numbers elsewhere in the dump refer to
  // these indexes.
  uint32_t index = 0;
  RulForEachInList(kind, first, [&](DescriptionRecord at, const uint8_t *record) { visit(at, record, index++); });
}

// Each record of the list a link reaches.
template <typename Visit>
void ForEachInList(const DescriptionLink &link, const void *from, Visit &&visit) {
  // A list with no first record visits nothing. The first record's kind is found from the link and
  // the record it starts from.
  const uint8_t *first = Target(link, from);
  if (first) ForEachFrom(RulTargetRecord(link, Bytes(from), first), first, visit);
}

// The record's row that links to records of a kind (the first one).
const DescriptionLink *RowTo(DescriptionRecord from, DescriptionRecord to) {
  // Rows whose count is kCountNext, the chain to the following record, are skipped, so the row
  // found leads into another list. Callers dereference the result, so the row must exist.
  const DescriptionLinkRows rows = RulLinksOf(from);
  for (int i = 0; i < rows.count; ++i)
    if (rows.first[i].to == to && rows.first[i].count != kCountNext) return &rows.first[i];
  return nullptr;
}

// A field of the current line: a space before every field but the first.
void Field(Dump &d) {
  // d.fields must be set before each line. Exclusives sets it to 1 because the keyword already
  // stands on the line.
  if (d.fields++) Write(d, " ");
}

// The rule links of a record, each as name=label in the order of its rows;
// `between(n)` prints what stands before the n-th of them and, with n =
// their count, what follows the last.
template <typename Between>
void RuleLinks(Dump &d, DescriptionRecord kind, const void *record, Between &&between) {
  // With two counted links A and B, the order is between(0), A, between(1), B, between(2). Each
  // Reference also queues a rule met for the first time.
  int n = 0;
  RulVisitLinks(kind, Bytes(record), [&](const DescriptionLink &link, const uint8_t *field) {
    if (link.form != kLinkTagged || link.count == kCountNext) return;
    between(n++);
    Field(d);
    Print(d, "%s=", link.name);
    Reference(d, RulRuleListOf(link.to), RulReadLink(field));
  });
  between(n);
}

// ---- nodes ----

void Choice(Dump &d, uint16_t itemId, DescriptionRecord kind, const uint8_t *record) {
  // The record is read through the common choice header. AsPageChoice, AsSlotChoice and
  // AsFontChoice give the views for each kind.
  DescriptionChoice *choice = reinterpret_cast<DescriptionChoice *>(const_cast<uint8_t *>(record));
  const auto optionId = static_cast<uint16_t>(choice->optionId);
  Print(d, "  choice %u(%s) command=", static_cast<unsigned>(optionId), ChoiceName(itemId, optionId));
  Quoted(d, choice->command);
  Write(d, "\n");
  if (kind == kRecordPageChoice) {
    const PageChoice *page = AsPageChoice(choice);
    Print(d, "    size %d %d\n", page->width, page->length);
    ForEachInList(*RowTo(kind, kRecordPageArea), record, [&](DescriptionRecord, const uint8_t *at, uint32_t) {
      const auto *a = reinterpret_cast<const PageAreaRecord *>(at);
      Print(d, "    area resolution=%u orientation=%u when=%u:%u rect=%d,%d,%d,%d aux=%d,%d\n",
            static_cast<unsigned>(a->resolutionKey), static_cast<unsigned>(a->orientationKey),
            static_cast<unsigned>(a->conditionKeywordId), static_cast<unsigned>(a->conditionValue), a->left, a->top,
            a->width, a->height, a->auxX, a->auxY);
    });
  } else if (kind == kRecordSlotChoice) {
    const SlotChoice *slot = AsSlotChoice(choice);
    Print(d, "    papers %u:", static_cast<unsigned>(slot->paperCount));
    // Paper ids are copied one at a time, since the array may lie at an odd offset.
    for (uint32_t i = 0; slot->papers && i < slot->paperCount; ++i) {
      uint16_t paper;
      std::memcpy(&paper, slot->papers + i, sizeof paper);
      Print(d, " %u", static_cast<unsigned>(paper));
    }
    Write(d, "\n");
  } else if (kind == kRecordFontChoice) {
    const FontChoice *font = AsFontChoice(choice);
    Print(d, "    ttfs %u\n", static_cast<unsigned>(font->pairCount));
    // Pairs stop at pairCount, or at the first missing name in either list.
    for (uint32_t i = 0; font->trueTypeNames && font->deviceNames && i < font->pairCount; ++i) {
      const char *trueType = LinkAt(font->trueTypeNames, i), *device = LinkAt(font->deviceNames, i);
      if (!trueType || !device) break;
      Write(d, "      ");
      Quoted(d, trueType);
      Write(d, " -> ");
      Quoted(d, device);
      Write(d, "\n");
    }
  }
}

void Value(Dump &d, uint16_t itemId, DescriptionRecord kind, const uint8_t *record) {
  // Boolean, numeric and string values get their own lines; every other kind is printed as a
  // choice.
  switch (kind) {
    case kRecordBooleanTexts: {
      const auto *b = reinterpret_cast<const BooleanTexts *>(record);
      Print(d, "  boolean current=%llu true=", static_cast<unsigned long long>(b->current));
      Quoted(d, b->trueCommand);
      Write(d, " false=");
      Quoted(d, b->falseCommand);
      Write(d, "\n");
      return;
    }
    case kRecordNumericRange: {
      const auto *n = reinterpret_cast<const NumericRange *>(record);
      Print(d, "  numeric format=%d params=%d,%d,%d scale=%u/%u current=%d range=%d..%d\n", n->format, n->param1,
            n->param2, n->param3, static_cast<unsigned>(n->scaleMultiplier), static_cast<unsigned>(n->scaleDivisor),
            n->current, n->minimum, n->maximum);
      return;
    }
    case kRecordStringLimits: {
      const auto *s = reinterpret_cast<const StringLimits *>(record);
      Print(d, "  string current=%u max=%u charset=%u display=%u\n", static_cast<unsigned>(s->current),
            static_cast<unsigned>(s->maxLength), static_cast<unsigned>(s->charset), static_cast<unsigned>(s->display));
      return;
    }
    default:
      Choice(d, itemId, kind, record);
  }
}

// A node's value data: shown with the first node that names it, named by
// that node's index after.
void Values(Dump &d, const DescriptionNode *node, uint32_t index) {
  const DescriptionLink &link = *RowTo(kRecordNode, kRecordValues);
  // Nodes without value data, or whose kind has no value record, print nothing here.
  if (!node->values || RulValueRecord(node->kind) == kRecordKindCount) return;
  if (const Seen *owner = Find(&d.values, node->values, 0)) {
    Print(d, "  values of node %u\n", static_cast<unsigned>(owner->number));
    return;
  }
  // If remembering fails, the data still prints, and a later node with the same data prints it
  // again.
  if (Seen *owner = Remember(d, &d.values, node->values, 0)) owner->number = index;
  ForEachInList(link, node, [&](DescriptionRecord kind, const uint8_t *at, uint32_t) { Value(d, node->itemId, kind, at); });
}

void Nodes(Dump &d) {
  // Each node prints its line, its option-command texts if it has any, and then its value data.
  // Its exclusive number comes from the index RulDumpDescription fills before the walk; a record
  // missing from that index prints "?".
  ForEachInList(*RowTo(kRecordHeader, kRecordNode), d.view->header,
                [&](DescriptionRecord, const uint8_t *at, uint32_t index) {
    const auto *node = reinterpret_cast<const DescriptionNode *>(at);
    Print(d, "node %u keyword=", static_cast<unsigned>(index));
    Keyword(d, node->keywordId);
    Print(d, " variant=%u item=%u kind=0x%04x current=%u exclusive=", static_cast<unsigned>(node->variant),
          static_cast<unsigned>(node->itemId), static_cast<unsigned>(node->kind), static_cast<unsigned>(node->current));
    const ExclusiveRecord *record = d.view->nodeExclusive(d.view, node);
    const Seen *seen = record ? Find(&d.exclusives, record, 0) : nullptr;
    if (seen) {
      Print(d, "%u\n", static_cast<unsigned>(seen->number));
    } else {
      Write(d, record ? "?\n" : "none\n");
    }
    if (const OptionCommandTexts *texts = node->optionCommand) {
      Write(d, "  option-command ");
      Quoted(d, texts->firstText);
      Write(d, " ");
      Quoted(d, texts->secondText);
      Write(d, "\n");
    }
    Values(d, node, index);
  });
}

// The node list index of every slot's node.
void Slots(Dump &d) {
  const CompiledDescription *header = d.view->header;
  const DescriptionLink &list = *RowTo(kRecordHeader, kRecordNode);
  Write(d, "slots\n");
  // Only item ids in these three ranges are looked at; a slot for any other id is never listed.
  const uint16_t ranges[][2] = {{1, 696}, {697, 1543}, {10001, 10434}};
  for (const auto &range : ranges) {
    for (uint32_t id = range[0]; id <= range[1]; ++id) {
      const DescriptionNode *slotNode = header->nodeSlots[RulNodeSlotIndex(static_cast<uint16_t>(id))];
      if (!slotNode) continue;
      int64_t found = -1;
      // The slot's node is found by walking the whole node list. A node that is not in the list is
      // reported as outside it.
      ForEachInList(list, header, [&](DescriptionRecord, const uint8_t *at, uint32_t index) {
        if (found < 0 && at == Bytes(slotNode)) found = index;
      });
      if (found >= 0) {
        Print(d, "  item %u node %u\n", static_cast<unsigned>(id), static_cast<unsigned>(found));
      } else {
        Print(d, "  item %u node outside the list\n", static_cast<unsigned>(id));
      }
    }
  }
}

void Exclusives(Dump &d) {
  uint32_t count = 0;
  // The list is walked twice: once to count its records, then once to print them.
  ForEachFrom(kRecordExclusive, Bytes(d.view->exclusives), [&](DescriptionRecord, const uint8_t *, uint32_t) { ++count; });
  Print(d, "exclusives %u\n", static_cast<unsigned>(count));
  ForEachFrom(kRecordExclusive, Bytes(d.view->exclusives), [&](DescriptionRecord, const uint8_t *at, uint32_t index) {
    Print(d, "exclusive %u keyword=", static_cast<unsigned>(index));
    Keyword(d, reinterpret_cast<const ExclusiveRecord *>(at)->keywordId);
    d.fields = 1;
    RuleLinks(d, kRecordExclusive, at, [](int) {});
    Write(d, "\n");
  });
}

// ---- command groups and fonts ----

void Block(Dump &d, const CommandBlock *block, int depth);

void Element(Dump &d, DescriptionRecord kind, const uint8_t *record, int depth) {
  // A block element recurses one depth deeper. Any kind not matched here prints device-font-ids.
  const auto *element = reinterpret_cast<const CommandElement *>(record);
  switch (kind) {
    case kRecordItemElement: {
      const auto *item = reinterpret_cast<const ItemCommandElement *>(element);
      Write(d, "item-command keyword=");
      Keyword(d, item->keywordId);
      Print(d, " variant=%d\n", item->variant);
      return;
    }
    case kRecordStringElement: {
      uint64_t length = 0;
      const char *text = d.view->commandText(d.view, reinterpret_cast<const StringCommandElement *>(element), &length);
      Print(d, "string length=%llu text=", static_cast<unsigned long long>(length));
      Quoted(d, text);
      Write(d, "\n");
      return;
    }
    case kRecordBlockElement:
      Block(d, reinterpret_cast<const CommandBlock *>(Target(*RowTo(kind, kRecordBlock), record)), depth + 1);
      return;
    default:
      Write(d, "device-font-ids\n");
  }
}

// A block; the caller has indented its first line. Its lists, under their
// rows' names.
void Block(Dump &d, const CommandBlock *block, int depth) {
  if (!block) {
    Write(d, "none\n");
    return;
  }
  Write(d, "block");
  // The first line holds the block's tagged links as name and label. The second pass prints each
  // list link with a non-empty list: its name one level deeper, and each element two levels
  // deeper.
  RulVisitLinks(kRecordBlock, Bytes(block), [&](const DescriptionLink &link, const uint8_t *field) {
    if (link.form != kLinkTagged) return;
    Print(d, " %s ", link.name);
    Reference(d, RulRuleListOf(link.to), RulReadLink(field));
  });
  Write(d, "\n");
  RulVisitLinks(kRecordBlock, Bytes(block), [&](const DescriptionLink &link, const uint8_t *) {
    if (link.count != kCountList || !Target(link, block)) return;
    Indent(d, depth + 1);
    Print(d, "%s\n", link.name);
    ForEachInList(link, block, [&](DescriptionRecord kind, const uint8_t *at, uint32_t) {
      Indent(d, depth + 2);
      Element(d, kind, at, depth + 1);
    });
  });
}

// The header's command groups and font lists, under their rows' names.
void Groups(Dump &d) {
  // Every header link into a block record is printed as a group, at depth 0.
  RulVisitLinks(kRecordHeader, Bytes(d.view->header), [&](const DescriptionLink &link, const uint8_t *) {
    if (link.to != kRecordBlock) return;
    Print(d, "group %s ", link.name);
    Block(d, reinterpret_cast<const CommandBlock *>(Target(link, d.view->header)), 0);
  });
}

void Fonts(Dump &d) {
  // Each header link to font entries prints its name and count. Its entries stop at the count or
  // at the first null pointer.
  RulVisitLinks(kRecordHeader, Bytes(d.view->header), [&](const DescriptionLink &link, const uint8_t *field) {
    if (link.to != kRecordFontEntry) return;
    const uint32_t count = RulLinkCount(link, d.view->header);
    FontEntry *const *list = reinterpret_cast<FontEntry *const *>(static_cast<uintptr_t>(RulReadLink(field)));
    Print(d, "%s %u\n", link.name, static_cast<unsigned>(count));
    for (uint32_t i = 0; list && i < count && LinkAt(list, i); ++i) {
      const FontEntry *entry = LinkAt(list, i);
      Print(d, "  font %u id=%d name=", static_cast<unsigned>(i), entry->fontId);
      Quoted(d, entry->name);
      Write(d, "\n");
    }
  });
}

// ---- rules ----

// What an entry shows besides its rule links: `before` the n-th of them.
void EntryFields(Dump &d, DescriptionRecord kind, const void *entry, int before) {
  // Item and action entries show their fields before the first link, and alert entries before the
  // second (before == 1). Alert action entries show the keyword before the first link and page and
  // control at the other positions.
  switch (kind) {
    case kRecordItemEntry:
      if (before == 0) {
        Field(d);
        Print(d, "option=%u", static_cast<unsigned>(static_cast<const ItemRuleEntry *>(entry)->optionId));
      }
      return;
    case kRecordActionEntry:
      if (before == 0) {
        const auto *e = static_cast<const ActionEntry *>(entry);
        Field(d);
        Print(d, "%s %u value=%d", e->targetKind == 1 ? "page" : "item", static_cast<unsigned>(e->targetId), e->value);
      }
      return;
    case kRecordAlertActionEntry: {
      const auto *e = static_cast<const AlertActionEntry *>(entry);
      Field(d);
      if (before == 0) {
        Write(d, "keyword=");
        Keyword(d, e->keywordId);
      } else {
        Print(d, "page=%u control=%u", static_cast<unsigned>(e->pageId), static_cast<unsigned>(e->controlId));
      }
      return;
    }
    case kRecordAlertEntry:
      if (before == 1) {
        const auto *e = static_cast<const AlertEntry *>(entry);
        Field(d);
        Write(d, "message=");
        Keyword(d, e->messageId);
        Print(d, " style=0x%x buttons=0x%x timing=0x%x", static_cast<unsigned>(e->style),
              static_cast<unsigned>(e->buttons), static_cast<unsigned>(e->timing));
      }
      return;
    default:
      return;
  }
}

void RuleEntries(Dump &d, const Seen *rule) {
  Print(d, "%s%u", kLabelPrefix[rule->list], static_cast<unsigned>(rule->label));
  // Judge rules are condition cells printed on the label line. Every other rule is a chain of
  // entries, one line each.
  if (rule->list == kRuleJudge) {
    Write(d, " cells ");
    Cells(d, static_cast<const RpnCell *>(rule->record));
    Write(d, "\n");
    return;
  }
  Write(d, "\n");
  const DescriptionRecord kind = RulRuleRecordOf(rule->list);
  const DescriptionLink *next = RulNextLink(kind);
  // The chain follows the kind's next link until it is null.
  for (const uint8_t *entry = Bytes(rule->record); entry; entry = Target(*next, entry)) {
    Write(d, "  ");
    // Each entry line starts with no fields, so its first field gets no leading space.
    d.fields = 0;
    RuleLinks(d, kind, entry, [&](int n) { EntryFields(d, kind, entry, n); });
    Write(d, "\n");
  }
}

void FreeDump(Dump &d) {
  // Frees every Seen chunk, the three indexes and the queue. This runs once for each dump, failed
  // or not.
  for (PoolChunk *chunk = d.chunks; chunk;) {
    PoolChunk *next = chunk->next;
    CfgFree(chunk);
    chunk = next;
  }
  HashFree(&d.rules);
  HashFree(&d.values);
  HashFree(&d.exclusives);
  CfgFree(d.queue);
}

}  // namespace

// Rule links and CommandString numbers resolve through the compiler state, which `source` keeps
// for the callbacks.
void RulViewCompiler(DescriptionView *view, const DescriptionCompiler *state) {
  *view = DescriptionView{state->header, state->exclusives, CompilerRule, CompilerCommandText, CompilerNodeExclusive,
                          state};
}

// Links in an image are resolved directly, and the image itself is the source.
void RulViewImage(DescriptionView *view, const CompiledDescription *image) {
  *view = DescriptionView{image, image->exclusives, ImageRule, ImageCommandText, ImageNodeExclusive, image};
}

int RulDumpDescription(const DescriptionView *view, const DumpSink *sink) {
  // Counters, pointers and indexes all start at zero.
  Dump d{};
  d.view = view;
  d.sink = sink;
  const CompiledDescription *h = view->header;
  Write(d, "description\nfile-version ");
  QuotedWide(d, h->fileVersion);
  Write(d, "\nui-res-dll ");
  QuotedWide(d, h->uiResDllName);
  Write(d, "\nexc-dep-dll ");
  QuotedWide(d, h->excDepDllName);
  Write(d, "\n");
  // Exclusive indexes first, so that nodes can name their record.
  ForEachFrom(kRecordExclusive, Bytes(view->exclusives), [&](DescriptionRecord, const uint8_t *at, uint32_t index) {
    if (Seen *seen = Remember(d, &d.exclusives, at, 0)) seen->number = index;
  });
  Nodes(d);
  Slots(d);
  Exclusives(d);
  Groups(d);
  Fonts(d);
  Write(d, "rules\n");
  // d.queued is read again on each pass. Printing a rule can queue further rules through
  // RuleLinks, and those are printed too.
  for (uint32_t i = 0; i < d.queued; ++i) RuleEntries(d, d.queue[i]);
  // 1 only when no allocation or insert failed; the text is written in either case.
  const int done = d.failed ? 0 : 1;
  FreeDump(d);
  return done;
}
