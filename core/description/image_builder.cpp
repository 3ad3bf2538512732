// The image builder: sizes the three sections of a compiled state and writes
// them, with every address replaced by a stored offset and every
// compile-time reference by a link.
//
// Lists are written from their last element to their first, each element
// preceded by what it points to. A list is placed backwards in the room its
// size reserves (the first element's block ends the room), so one walk in
// list order writes it and links each element to the next.
#include "core/description/image_builder.hpp"

#include <cstring>
#include <initializer_list>

#include "core/description/conditions.hpp"
#include "core/model_database.hpp"

namespace {

uint64_t Pad8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }
uint64_t Text8Size(const char *text) { return text ? Pad8(std::strlen(text) + 1) : 0; }
size_t Text16Length(const char16_t *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}
uint64_t Text16Size(const char16_t *text) { return text ? Pad8(2 * Text16Length(text) + 2) : 0; }
RuleLink Tagged(uint32_t offset) { return offset ? (uint64_t{offset} << 4) | 1 : 0; }

// The first entry after one at compile time (entries are chained by address).
template <typename T>
const T *Following(const T *entry) {
  return RulLinkTarget<const T>(entry->next);
}

// ---- sizes ----

// How far each array of a FontTbl choice reaches: up to pairCount names or
// the first missing one.
uint32_t NamesKept(char *const *names, uint32_t count) {
  uint32_t n = 0;
  while (names && n < count && names[n]) ++n;
  return n;
}

uint64_t ChoiceBlockSize(NodeValueShape shape, const DescriptionChoice *choice) {
  uint64_t size = RulChoiceSize(shape) + Text8Size(choice->command);
  if (shape == kShapePageChoices) {
    for (const PageAreaRecord *a = reinterpret_cast<const PageChoice *>(choice)->pageAreas; a; a = a->next)
      size += sizeof(PageAreaRecord);
  } else if (shape == kShapeSlotChoices) {
    size += 2ull * reinterpret_cast<const SlotChoice *>(choice)->paperCount;
  } else if (shape == kShapeFontChoices) {
    const FontChoice *font = reinterpret_cast<const FontChoice *>(choice);
    size += 16ull * font->pairCount;
    for (uint32_t i = 0, n = NamesKept(font->trueTypeNames, font->pairCount); i < n; ++i)
      size += Text8Size(font->trueTypeNames[i]);
    for (uint32_t i = 0, n = NamesKept(font->deviceNames, font->pairCount); i < n; ++i)
      size += Text8Size(font->deviceNames[i]);
  }
  return size;
}

uint64_t ValueDataSize(NodeValueShape shape, const void *values) {
  if (!values) return 0;
  switch (shape) {
    case kShapeBoolean: {
      const BooleanTexts *b = static_cast<const BooleanTexts *>(values);
      return sizeof(BooleanTexts) + Text8Size(b->trueCommand) + Text8Size(b->falseCommand);
    }
    case kShapeNumeric:
      return sizeof(NumericRange);
    case kShapeString:
      return sizeof(StringLimits);
    case kShapeNone:
      return 0;
    default: {
      uint64_t size = 0;
      for (const DescriptionChoice *c = static_cast<const DescriptionChoice *>(values); c; c = c->next)
        size += ChoiceBlockSize(shape, c);
      return size;
    }
  }
}

// A node that writes value data of its own: a base node (variant 0).
bool OwnsValueData(const DescriptionNode *node) { return node->variant == 0; }

uint64_t NodeBlockSize(const DescriptionNode *node) {
  uint64_t size = sizeof(DescriptionNode);
  if (const OptionCommandTexts *texts = node->optionCommand)
    size += sizeof(OptionCommandTexts) + Text8Size(texts->firstText) + Text8Size(texts->secondText);
  if (OwnsValueData(node)) size += ValueDataSize(RulNodeValueShape(node->kind), node->values);
  return size;
}

uint64_t ElementSize(uint64_t kind) {
  switch (kind) {
    case kElementItemCommand:
      return sizeof(ItemCommandElement);
    case kElementString:
      return sizeof(StringCommandElement);
    case kElementBlock:
      return sizeof(BlockCommandElement);
    default:
      return sizeof(CommandElement);
  }
}

uint64_t BlockSize(const CommandBlock *block);

uint64_t ElementBlockSize(const CommandElement *element) {
  uint64_t size = ElementSize(element->kind);
  if (element->kind == kElementBlock) size += BlockSize(reinterpret_cast<const BlockCommandElement *>(element)->block);
  return size;
}

uint64_t ListSize(const CommandElement *list) {
  uint64_t size = 0;
  for (const CommandElement *e = list; e; e = e->next) size += ElementBlockSize(e);
  return size;
}

uint64_t BlockSize(const CommandBlock *block) {
  return block ? sizeof(CommandBlock) + ListSize(block->thenList) + ListSize(block->elseList) : 0;
}

uint64_t FontListSize(FontEntry *const *entries, uint32_t count) {
  uint64_t size = 8ull * count;
  for (uint32_t i = 0; entries && i < count && entries[i]; ++i) size += sizeof(FontEntry) + Text8Size(entries[i]->name);
  return size;
}

template <typename Entry>
uint64_t RuleEntriesSize(const RuleList &list) {
  uint64_t size = 0;
  for (const RuleHeader *rule = list.first; rule; rule = rule->next)
    for (const Entry *e = static_cast<const Entry *>(rule->payload); e; e = Following(e)) size += sizeof(Entry);
  return size;
}

// ---- the offsets of what was written ----

// Record address -> offset in the image (open addressing, sized up front).
struct OffsetMap {
  struct Slot {
    const void *key;
    uint32_t offset;
    uint32_t tag;
  };
  Slot *slots;
  uint32_t mask;
};

bool MapCreate(OffsetMap *map, uint64_t entries) {
  uint64_t capacity = 16;
  while (capacity < 2 * entries + 1) capacity *= 2;
  if (capacity > (uint64_t{1} << 30)) return false;
  map->slots = static_cast<OffsetMap::Slot *>(CfgAlloc(capacity * sizeof(OffsetMap::Slot)));
  map->mask = static_cast<uint32_t>(capacity - 1);
  return map->slots != nullptr;
}

uint32_t MapHome(const OffsetMap *map, const void *key) {
  uint64_t h = reinterpret_cast<uintptr_t>(key);
  h ^= h >> 29;
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32) & map->mask;
}

void MapPut(OffsetMap *map, const void *key, uint32_t offset, uint32_t tag) {
  for (uint32_t i = MapHome(map, key);; i = (i + 1) & map->mask) {
    OffsetMap::Slot &slot = map->slots[i];
    if (slot.key == key) return;  // the first record written for a key stays
    if (!slot.key) {
      slot = OffsetMap::Slot{key, offset, tag};
      return;
    }
  }
}

const OffsetMap::Slot *MapGet(const OffsetMap *map, const void *key) {
  if (!key) return nullptr;
  for (uint32_t i = MapHome(map, key);; i = (i + 1) & map->mask) {
    const OffsetMap::Slot &slot = map->slots[i];
    if (slot.key == key) return &slot;
    if (!slot.key) return nullptr;
  }
}

struct Build {
  DescriptionCompiler *state;
  uint8_t *image;
  OffsetMap rules;            // RuleHeader -> offset of its cells, first entry or text
  OffsetMap values;           // value data -> offset, tag: its shape
  uint32_t *exclusiveOf;      // keyword id -> offset of its first Exclusive record
};

CompiledDescription *Header(const Build &b) { return reinterpret_cast<CompiledDescription *>(b.image); }

// A stored PLAIN link in a pointer field.
template <typename T>
T *Stored(uint32_t offset) {
  return reinterpret_cast<T *>(static_cast<uintptr_t>(offset));
}

// Copies bytes at a position and advances it.
uint32_t Put(Build &b, uint32_t *at, const void *bytes, uint64_t size) {
  const uint32_t offset = *at;
  if (size) std::memcpy(b.image + offset, bytes, size);
  *at += static_cast<uint32_t>(size);
  return offset;
}

uint32_t PutText8(Build &b, uint32_t *at, const char *text) {
  if (!text) return 0;
  const uint32_t offset = *at;
  std::memcpy(b.image + offset, text, std::strlen(text) + 1);
  *at += static_cast<uint32_t>(Text8Size(text));
  return offset;
}

uint32_t PutText16(Build &b, uint32_t *at, const char16_t *text) {
  if (!text) return 0;
  const uint32_t offset = *at;
  std::memcpy(b.image + offset, text, 2 * (Text16Length(text) + 1));
  *at += static_cast<uint32_t>(Text16Size(text));
  return offset;
}

// Writes a u64 link field of a record already in the image.
void SetLink(Build &b, uint32_t record, size_t field, uint64_t value) {
  std::memcpy(b.image + record + field, &value, sizeof value);
}

uint32_t RuleOffset(const Build &b, const RuleHeader *rule) {
  const OffsetMap::Slot *slot = MapGet(&b.rules, rule);
  return slot ? slot->offset : 0;
}

// The stored link of a compile-time reference to a rule of a list.
RuleLink Resolve(const Build &b, int list, RuleLink reference) {
  return Tagged(RuleOffset(b, RulFindReferencedRule(b.state, list, reference)));
}

// ---- rule section ----

template <typename Entry, typename Patch>
void WriteRuleEntries(Build &b, uint32_t *at, int list, Patch patch) {
  for (const RuleHeader *rule = b.state->rules[list].first; rule; rule = rule->next) {
    if (!rule->payload) continue;
    MapPut(&b.rules, rule, *at, 0);
    for (const Entry *e = static_cast<const Entry *>(rule->payload); e; e = Following(e)) {
      Entry copy;
      std::memcpy(&copy, e, sizeof copy);
      copy.next = Following(e) ? Tagged(*at + static_cast<uint32_t>(sizeof(Entry))) : 0;
      patch(copy);
      Put(b, at, &copy, sizeof copy);
    }
  }
}

uint32_t RulWriteRuleSection(Build &b, uint32_t at) {
  DescriptionCompiler *s = b.state;
  for (const RuleHeader *judge = s->rules[kRuleJudge].first; judge; judge = judge->next) {
    if (!judge->payload || !judge->length) continue;
    MapPut(&b.rules, judge, at, 0);
    Put(b, &at, judge->payload, judge->length);
  }
  WriteRuleEntries<ItemRuleEntry>(b, &at, kRuleItem, [&b](ItemRuleEntry &e) {
    e.judge1 = Resolve(b, kRuleJudge, e.judge1);
    e.judge2 = Resolve(b, kRuleJudge, e.judge2);
    e.judge3 = Resolve(b, kRuleJudge, e.judge3);
  });
  WriteRuleEntries<ActionEntry>(b, &at, kRuleAction, [](ActionEntry &) {});
  WriteRuleEntries<TransactEntry>(b, &at, kRuleTransact, [&b](TransactEntry &e) {
    e.judge1 = Resolve(b, kRuleJudge, e.judge1);
    e.action = Resolve(b, kRuleAction, e.action);
  });
  WriteRuleEntries<AlertActionEntry>(b, &at, kRuleAlertAction,
                                     [&b](AlertActionEntry &e) { e.transact = Resolve(b, kRuleTransact, e.transact); });
  WriteRuleEntries<AlertEntry>(b, &at, kRuleAlert, [&b](AlertEntry &e) {
    e.judge1 = Resolve(b, kRuleJudge, e.judge1);
    e.alertAction = Resolve(b, kRuleAlertAction, e.alertAction);
  });
  if (s->exclusives) Header(b)->exclusives = Stored<ExclusiveRecord>(at);
  for (const ExclusiveRecord *r = s->exclusives; r; r = r->next) {
    ExclusiveRecord copy;
    std::memcpy(&copy, r, sizeof copy);
    copy.next = r->next ? Stored<ExclusiveRecord>(at + static_cast<uint32_t>(sizeof copy)) : nullptr;
    copy.judge1 = Resolve(b, kRuleJudge, r->judge1);
    copy.judge2 = Resolve(b, kRuleJudge, r->judge2);
    copy.judge3 = Resolve(b, kRuleJudge, r->judge3);
    copy.itemRule = Resolve(b, kRuleItem, r->itemRule);
    copy.alert = Resolve(b, kRuleAlert, r->alert);
    copy.transact1 = Resolve(b, kRuleTransact, r->transact1);
    copy.transact2 = Resolve(b, kRuleTransact, r->transact2);
    std::memset(copy.reserved, 0, sizeof copy.reserved);
    if (!b.exclusiveOf[r->keywordId]) b.exclusiveOf[r->keywordId] = at;
    Put(b, &at, &copy, sizeof copy);
  }
  return at;
}

// ---- node section ----

// The page areas of a choice, last to first; the offset of the first.
uint32_t WritePageAreas(Build &b, uint32_t *at, const PageAreaRecord *areas) {
  uint32_t count = 0;
  for (const PageAreaRecord *a = areas; a; a = a->next) ++count;
  uint32_t end = *at + count * static_cast<uint32_t>(sizeof(PageAreaRecord)), previous = 0, first = 0;
  for (const PageAreaRecord *a = areas; a; a = a->next) {
    end -= sizeof(PageAreaRecord);
    PageAreaRecord copy = *a;
    copy.next = nullptr;
    uint32_t place = end;
    Put(b, &place, &copy, sizeof copy);
    if (previous) SetLink(b, previous, offsetof(PageAreaRecord, next), end);
    if (!first) first = end;
    previous = end;
  }
  *at += count * static_cast<uint32_t>(sizeof(PageAreaRecord));
  return first;
}

// One choice's block at a position: what it points to, its command text,
// then the choice record. The offset of the record.
uint32_t WriteChoice(Build &b, uint32_t at, NodeValueShape shape, const DescriptionChoice *choice) {
  uint8_t record[sizeof(FontChoice)] = {};
  const uint32_t size = RulChoiceSize(shape);
  std::memcpy(record, choice, size);
  DescriptionChoice *head = reinterpret_cast<DescriptionChoice *>(record);
  head->next = nullptr;
  if (shape == kShapePageChoices) {
    PageChoice *page = AsPageChoice(head);
    page->pageAreas = Stored<PageAreaRecord>(WritePageAreas(b, &at, page->pageAreas));
  } else if (shape == kShapeSlotChoices) {
    SlotChoice *slot = AsSlotChoice(head);
    const uint16_t *papers = slot->papers;
    slot->reserved = 0;
    slot->papers = Stored<uint16_t>(slot->paperCount ? at : 0);
    if (papers) {
      Put(b, &at, papers, 2ull * slot->paperCount);
    } else {
      at += 2 * slot->paperCount;
    }
  } else if (shape == kShapeFontChoices) {
    FontChoice *font = AsFontChoice(head);
    const uint32_t pairs = font->pairCount;
    const uint32_t keptTrueType = NamesKept(font->trueTypeNames, pairs);
    const uint32_t keptDevice = NamesKept(font->deviceNames, pairs);
    uint64_t namesSize = 0;
    for (uint32_t i = 0; i < keptTrueType; ++i) namesSize += Text8Size(font->trueTypeNames[i]);
    for (uint32_t i = 0; i < keptDevice; ++i) namesSize += Text8Size(font->deviceNames[i]);
    // The names in pair order, then the two arrays of their links.
    const uint32_t trueTypeArray = at + static_cast<uint32_t>(namesSize);
    const uint32_t deviceArray = trueTypeArray + 8 * pairs;
    for (uint32_t i = 0; i < keptTrueType || i < keptDevice; ++i) {
      if (i < keptTrueType) SetLink(b, trueTypeArray + 8 * i, 0, PutText8(b, &at, font->trueTypeNames[i]));
      if (i < keptDevice) SetLink(b, deviceArray + 8 * i, 0, PutText8(b, &at, font->deviceNames[i]));
    }
    font->reserved = 0;
    font->trueTypeNames = Stored<char *>(pairs ? trueTypeArray : 0);
    font->deviceNames = Stored<char *>(pairs ? deviceArray : 0);
    at += 16 * pairs;
  }
  head->command = Stored<char>(PutText8(b, &at, choice->command));
  return Put(b, &at, record, size);
}

// A choice list placed backwards in its room; the offset of its first choice.
uint32_t WriteChoices(Build &b, uint32_t *at, NodeValueShape shape, const DescriptionChoice *list) {
  const uint64_t total = ValueDataSize(shape, list);
  uint32_t end = *at + static_cast<uint32_t>(total), previous = 0, first = 0;
  for (const DescriptionChoice *c = list; c; c = c->next) {
    end -= static_cast<uint32_t>(ChoiceBlockSize(shape, c));
    const uint32_t record = WriteChoice(b, end, shape, c);
    if (previous) SetLink(b, previous, offsetof(DescriptionChoice, next), record);
    if (!first) first = record;
    previous = record;
  }
  *at += static_cast<uint32_t>(total);
  return first;
}

// A base node's value data; the offset of its record or first choice.
uint32_t WriteValueData(Build &b, uint32_t *at, NodeValueShape shape, const void *values) {
  switch (shape) {
    case kShapeBoolean: {
      BooleanTexts copy = *static_cast<const BooleanTexts *>(values);
      copy.trueCommand = Stored<char>(PutText8(b, at, copy.trueCommand));
      copy.falseCommand = Stored<char>(PutText8(b, at, copy.falseCommand));
      return Put(b, at, &copy, sizeof copy);
    }
    case kShapeNumeric:
      return Put(b, at, values, sizeof(NumericRange));
    case kShapeString:
      return Put(b, at, values, sizeof(StringLimits));
    case kShapeNone:
      return 0;
    default:
      return WriteChoices(b, at, shape, static_cast<const DescriptionChoice *>(values));
  }
}

// A node the compiler put into its item slot when it was declared: a base
// node or an Identity node, not a numbered variant (which copies the kind of
// the node it varies, Identity bit included).
bool TakesSlot(const DescriptionCompiler *state, const DescriptionNode *node) {
  if (node->variant == 0) return true;
  return (node->kind & kKindIdentity) && RulFindCompilerNode(state, node->keywordId) == node;
}

uint32_t WriteNode(Build &b, uint32_t *at, const DescriptionNode *node, uint32_t next) {
  DescriptionNode copy = *node;
  const NodeValueShape shape = RulNodeValueShape(node->kind);
  uint32_t values = 0;
  if (OwnsValueData(node)) {
    if (node->values) {
      values = WriteValueData(b, at, shape, node->values);
      if (values) MapPut(&b.values, node->values, values, shape);
    }
  } else if (const OffsetMap::Slot *written = MapGet(&b.values, node->values)) {
    // The value data of the node it copies, when it has that node's shape.
    if (written->tag == shape) values = written->offset;
  }
  copy.values = Stored<void>(values);
  copy.optionCommand = nullptr;
  if (const OptionCommandTexts *texts = node->optionCommand) {
    OptionCommandTexts stored{Stored<char>(PutText8(b, at, texts->firstText)),
                              Stored<char>(PutText8(b, at, texts->secondText))};
    copy.optionCommand = Stored<OptionCommandTexts>(Put(b, at, &stored, sizeof stored));
  }
  copy.exclusive = Stored<ExclusiveRecord>(b.exclusiveOf[node->keywordId]);
  copy.next = Stored<DescriptionNode>(next);
  std::memset(copy.reserved, 0, sizeof copy.reserved);
  return Put(b, at, &copy, sizeof copy);
}

uint32_t RulWriteNodeSection(Build &b, uint32_t at, DescriptionNode **order, uint32_t count) {
  CompiledDescription *h = Header(b);
  uint32_t next = 0;
  // From the last node of the list to the first: base nodes before the
  // variants that share their value data.
  for (uint32_t i = count; i-- > 0;) {
    const DescriptionNode *node = order[i];
    const uint32_t offset = WriteNode(b, &at, node, next);
    const int slot = RulNodeSlotIndex(node->itemId);
    if (slot >= 0 && (TakesSlot(b.state, node) || !h->nodeSlots[slot]))
      h->nodeSlots[slot] = Stored<DescriptionNode>(offset);
    next = offset;
  }
  h->nodeList = Stored<DescriptionNode>(next);
  return at;
}

// The node list with every numbered variant and Identity node moved to the
// front (each to the head in turn, so their order reverses), as an array.
DescriptionNode **OrderNodes(const DescriptionCompiler *state, uint32_t *count) {
  uint32_t n = 0, variants = 0;
  for (DescriptionNode *node = state->header->nodeList; node; node = node->next) {
    ++n;
    if (node->variant) ++variants;
  }
  *count = n;
  DescriptionNode **order = static_cast<DescriptionNode **>(CfgAlloc((n ? n : 1) * sizeof(DescriptionNode *)));
  if (!order) return nullptr;
  uint32_t front = variants, back = variants;
  for (DescriptionNode *node = state->header->nodeList; node; node = node->next) {
    if (node->variant) {
      order[--front] = node;
    } else {
      order[back++] = node;
    }
  }
  return order;
}

// ---- text section ----

uint32_t WriteBlock(Build &b, uint32_t *at, const CommandBlock *block);

uint32_t WriteElement(Build &b, uint32_t at, const CommandElement *element) {
  uint8_t record[sizeof(StringCommandElement)] = {};
  const uint32_t size = static_cast<uint32_t>(ElementSize(element->kind));
  std::memcpy(record, element, size);
  CommandElement *head = reinterpret_cast<CommandElement *>(record);
  head->next = nullptr;
  if (element->kind == kElementItemCommand) {
    reinterpret_cast<ItemCommandElement *>(record)->reserved = 0;
  } else if (element->kind == kElementString) {
    StringCommandElement *text = reinterpret_cast<StringCommandElement *>(record);
    // While compiling the length holds the CommandString number.
    const RuleHeader *string = RulFindCommandString(b.state, static_cast<int32_t>(text->length));
    const uint32_t offset = RuleOffset(b, string);
    text->text = Stored<char>(offset);
    text->length = offset ? string->length : 0;
  } else if (element->kind == kElementBlock) {
    BlockCommandElement *nested = reinterpret_cast<BlockCommandElement *>(record);
    nested->block = Stored<CommandBlock>(WriteBlock(b, &at, nested->block));
  }
  return Put(b, &at, record, size);
}

uint32_t WriteList(Build &b, uint32_t *at, const CommandElement *list) {
  const uint64_t total = ListSize(list);
  uint32_t end = *at + static_cast<uint32_t>(total), previous = 0, first = 0;
  for (const CommandElement *e = list; e; e = e->next) {
    end -= static_cast<uint32_t>(ElementBlockSize(e));
    const uint32_t record = WriteElement(b, end, e);
    if (previous) SetLink(b, previous, offsetof(CommandElement, next), record);
    if (!first) first = record;
    previous = record;
  }
  *at += static_cast<uint32_t>(total);
  return first;
}

uint32_t WriteBlock(Build &b, uint32_t *at, const CommandBlock *block) {
  if (!block) return 0;
  CommandBlock copy{};
  copy.thenList = Stored<CommandElement>(WriteList(b, at, block->thenList));
  copy.elseList = Stored<CommandElement>(WriteList(b, at, block->elseList));
  copy.condition = block->condition ? Resolve(b, kRuleJudge, block->condition) : 0;
  return Put(b, at, &copy, sizeof copy);
}

// A font list: each entry's name and entry, then the array of links; the
// offset of the array, 0 for an empty list.
uint32_t WriteFontList(Build &b, uint32_t *at, FontEntry *const *entries, uint32_t count) {
  uint32_t kept = 0;
  while (entries && kept < count && entries[kept]) ++kept;
  uint32_t arrayAt = *at + static_cast<uint32_t>(FontListSize(entries, count)) - 8 * count;
  for (uint32_t i = 0; i < kept; ++i) {
    FontEntry copy{entries[i]->fontId, 0, Stored<char>(PutText8(b, at, entries[i]->name))};
    SetLink(b, arrayAt + 8 * i, 0, Put(b, at, &copy, sizeof copy));
  }
  *at += 8 * count;
  return count ? arrayAt : 0;
}

uint32_t RulWriteTextSection(Build &b, uint32_t at) {
  const DescriptionCompiler *s = b.state;
  const CompiledDescription *from = s->header;
  CompiledDescription *h = Header(b);
  for (const RuleHeader *string = s->commandStrings.first; string; string = string->next)
    MapPut(&b.rules, string, PutText8(b, &at, static_cast<const char *>(string->payload)), 0);
  h->uiResDllName = Stored<char16_t>(PutText16(b, &at, from->uiResDllName));
  h->excDepDllName = Stored<char16_t>(PutText16(b, &at, from->excDepDllName));
  CommandBlock *const CompiledDescription::*groups[] = {&CompiledDescription::jobStart, &CompiledDescription::jobEnd,
                                                        &CompiledDescription::docReset, &CompiledDescription::pageStart,
                                                        &CompiledDescription::pageEnd};
  for (auto group : groups) {
    const uint32_t offset = WriteBlock(b, &at, from->*group);
    const_cast<CommandBlock *&>(h->*group) = Stored<CommandBlock>(offset);
  }
  h->deviceFonts = Stored<FontEntry *>(WriteFontList(b, &at, from->deviceFonts, from->deviceFontCount));
  h->deviceFontCount = from->deviceFontCount;
  h->fontCartridges = Stored<FontEntry *>(WriteFontList(b, &at, from->fontCartridges, from->fontCartridgeCount));
  h->fontCartridgeCount = from->fontCartridgeCount;
  return at;
}

uint64_t CountMapEntries(const DescriptionCompiler *s) {
  uint64_t n = s->commandStrings.count;
  for (const RuleList &list : s->rules) n += list.count;
  for (const DescriptionNode *node = s->header->nodeList; node; node = node->next) ++n;
  return n;
}

}  // namespace

uint64_t RulSizeRuleSection(const DescriptionCompiler *s) {
  uint64_t size = 0;
  for (const RuleHeader *judge = s->rules[kRuleJudge].first; judge; judge = judge->next)
    if (judge->payload) size += judge->length;
  size += RuleEntriesSize<ItemRuleEntry>(s->rules[kRuleItem]);
  size += RuleEntriesSize<ActionEntry>(s->rules[kRuleAction]);
  size += RuleEntriesSize<TransactEntry>(s->rules[kRuleTransact]);
  size += RuleEntriesSize<AlertActionEntry>(s->rules[kRuleAlertAction]);
  size += RuleEntriesSize<AlertEntry>(s->rules[kRuleAlert]);
  for (const ExclusiveRecord *r = s->exclusives; r; r = r->next) size += sizeof(ExclusiveRecord);
  return size;
}

uint64_t RulSizeNodeSection(const DescriptionCompiler *s) {
  uint64_t size = 0;
  for (const DescriptionNode *node = s->header->nodeList; node; node = node->next) size += NodeBlockSize(node);
  return size;
}

uint64_t RulSizeTextSection(const DescriptionCompiler *s) {
  const CompiledDescription *h = s->header;
  uint64_t size = 0;
  for (const RuleHeader *string = s->commandStrings.first; string; string = string->next)
    size += Text8Size(static_cast<const char *>(string->payload));
  size += Text16Size(h->uiResDllName) + Text16Size(h->excDepDllName);
  for (const CommandBlock *group : {h->jobStart, h->jobEnd, h->docReset, h->pageStart, h->pageEnd})
    size += BlockSize(group);
  size += FontListSize(h->deviceFonts, h->deviceFontCount);
  size += FontListSize(h->fontCartridges, h->fontCartridgeCount);
  return size;
}

CompiledDescription *RulBuildImage(DescriptionCompiler *state) {
  if (!state) return nullptr;
  const uint64_t size =
      kImageHeaderSize + RulSizeRuleSection(state) + RulSizeNodeSection(state) + RulSizeTextSection(state);
  Build b{state, nullptr, {}, {}, nullptr};
  uint32_t count = 0;
  DescriptionNode **order = nullptr;
  bool built = false;
  if (size < kImageSizeLimit) {
    b.image = static_cast<uint8_t *>(CfgAlloc(size));
    b.exclusiveOf = static_cast<uint32_t *>(CfgAlloc(65536 * sizeof(uint32_t)));
    order = OrderNodes(state, &count);
    const uint64_t entries = CountMapEntries(state);
    built = b.image && b.exclusiveOf && order && MapCreate(&b.rules, entries) && MapCreate(&b.values, entries);
  }
  if (built) {
    CompiledDescription *h = Header(b);
    std::memcpy(h->fileVersion, state->header->fileVersion, sizeof h->fileVersion);
    h->fileVersion[15] = 0;
    h->imageSize = static_cast<uint32_t>(size);
    uint32_t at = RulWriteRuleSection(b, kImageHeaderSize);
    at = RulWriteNodeSection(b, at, order, count);
    at = RulWriteTextSection(b, at);
    built = at == size;
  }
  CfgFree(order);
  CfgFree(b.exclusiveOf);
  CfgFree(b.rules.slots);
  CfgFree(b.values.slots);
  RulFreeDescriptionCompiler(state);
  if (!built) {
    CfgFree(b.image);
    return nullptr;
  }
  return Header(b);
}
