// The image builder: sizes the three sections of a compiled state and writes
// them, with every address replaced by a stored offset and every
// compile-time reference by a link. What a record links is read from the
// link table (links.hpp).
//
// A record's block is what it owns, in the order of its link rows, then the
// record itself. Lists are written from their last element to their first:
// a list is placed backwards in the room its size reserves (the first
// element's block ends the room), so one walk in list order writes it and
// links each element to the next.
#include "core/description/image_builder.hpp"

#include <cstring>

#include "core/description/conditions.hpp"
#include "core/description/links.hpp"
#include "core/model_database.hpp"

namespace {

uint64_t Pad8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }
size_t Text16Length(const char16_t *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}
RuleLink Tagged(uint32_t offset) { return offset ? (uint64_t{offset} << 4) | 1 : 0; }

// A compile-time link as the record it names.
const uint8_t *Address(uint64_t link) { return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(link)); }

// True for the rows whose targets are written with the record.
bool Writes(const DescriptionLink &link, const uint8_t *record) {
  if (link.count == kCountNext || link.role == kRoleNames || link.role == kRoleShares) return false;
  // Numbered variants and Identity nodes share their base node's data.
  return link.role != kRoleOwnsInBase || reinterpret_cast<const DescriptionNode *>(record)->variant == 0;
}

// How many targets of an array the compiler gave: up to its count or the
// first missing one.
uint32_t Kept(const uint8_t *array, uint32_t count) {
  uint32_t n = 0;
  while (array && n < count && RulReadLink(array + 8 * n)) ++n;
  return n;
}

// ---- sizes ----

uint64_t BlockSize(DescriptionRecord kind, const uint8_t *record);

// The blocks of a list from its first element.
// (Value data of no shape has no record kind: none is written.)
uint64_t ListSize(const DescriptionLink &link, const uint8_t *from, const uint8_t *first) {
  uint64_t size = 0;
  RulForEachInList(RulTargetRecord(link, from, first), first,
                   [&](DescriptionRecord kind, const uint8_t *at) { size += BlockSize(kind, at); });
  return size;
}

// What one row of a record owns.
uint64_t OwnedSize(const DescriptionLink &link, const uint8_t *record) {
  const uint8_t *target = Address(RulReadLink(record + link.offset));
  switch (link.count) {
    case kCountItems:
      return Pad8(uint64_t{RulRecordUnit(link.to)} * RulLinkCount(link, record));
    case kCountArray:
    case kCountPairedArray: {
      const uint32_t count = RulLinkCount(link, record);
      uint64_t size = 8ull * count;
      for (uint32_t i = 0, n = Kept(target, count); i < n; ++i) size += BlockSize(link.to, Address(RulReadLink(target + 8 * i)));
      return size;
    }
    default:
      return target ? ListSize(link, record, target) : 0;
  }
}

// A record's block: what it owns and the record (a text: its bytes, padded
// to 8; paper ids and condition cells are padded to 8 too).
uint64_t BlockSize(DescriptionRecord kind, const uint8_t *record) {
  if (kind == kRecordText8) return Pad8(std::strlen(reinterpret_cast<const char *>(record)) + 1);
  if (kind == kRecordText16) return Pad8(2 * Text16Length(reinterpret_cast<const char16_t *>(record)) + 2);
  uint64_t size = RulRecordSize(kind);
  RulVisitLinks(kind, record, [&](const DescriptionLink &link, const uint8_t *) {
    if (Writes(link, record)) size += OwnedSize(link, record);
  });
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
  OffsetMap rules;        // RuleHeader -> offset of its cells, first entry or text
  OffsetMap values;       // value data -> offset, tag: its record kind
  uint32_t *exclusiveOf;  // keyword id -> offset of its first Exclusive record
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
  *at += static_cast<uint32_t>(BlockSize(kRecordText8, reinterpret_cast<const uint8_t *>(text)));
  return offset;
}

uint32_t PutText16(Build &b, uint32_t *at, const char16_t *text) {
  if (!text) return 0;
  const uint32_t offset = *at;
  std::memcpy(b.image + offset, text, 2 * (Text16Length(text) + 1));
  *at += static_cast<uint32_t>(BlockSize(kRecordText16, reinterpret_cast<const uint8_t *>(text)));
  return offset;
}

// Writes a u64 link field of a record already in the image.
void SetLink(Build &b, uint32_t field, uint64_t value) { RulWriteLink(b.image + field, value); }

uint32_t RuleOffset(const Build &b, const RuleHeader *rule) {
  const OffsetMap::Slot *slot = MapGet(&b.rules, rule);
  return slot ? slot->offset : 0;
}

// ---- records ----

// Every reserved byte of the image is zero, so one description always gives
// the same bytes.
void ZeroReserved(DescriptionRecord kind, uint8_t *copy) {
  switch (kind) {
    case kRecordNode: std::memset(copy + offsetof(DescriptionNode, reserved), 0, sizeof DescriptionNode::reserved); break;
    case kRecordSlotChoice: std::memset(copy + offsetof(SlotChoice, reserved), 0, sizeof(uint32_t)); break;
    case kRecordFontChoice: std::memset(copy + offsetof(FontChoice, reserved), 0, sizeof(uint32_t)); break;
    case kRecordItemElement: std::memset(copy + offsetof(ItemCommandElement, reserved), 0, sizeof(uint32_t)); break;
    case kRecordFontEntry: std::memset(copy + offsetof(FontEntry, reserved), 0, sizeof(uint32_t)); break;
    case kRecordExclusive:
      std::memset(copy + offsetof(ExclusiveRecord, reserved), 0, sizeof ExclusiveRecord::reserved);
      break;
    default: break;
  }
}

// The stored form of a link that names or shares what is written elsewhere.
uint64_t Resolve(const Build &b, const DescriptionLink &link, const uint8_t *record, uint8_t *copy) {
  const uint64_t compiled = RulReadLink(record + link.offset);
  switch (link.source) {
    case kSourceRule:
      return Tagged(RuleOffset(b, RulFindReferencedRule(b.state, RulRuleListOf(link.to), compiled)));
    case kSourceKeyword:
      return b.exclusiveOf[reinterpret_cast<const DescriptionNode *>(record)->keywordId];
    case kSourceCommandText: {
      // While compiling the length holds the CommandString number.
      auto *element = reinterpret_cast<StringCommandElement *>(copy);
      const RuleHeader *string = RulFindCommandString(b.state, static_cast<int32_t>(element->length));
      const uint32_t offset = RuleOffset(b, string);
      element->length = offset ? string->length : 0;
      return offset;
    }
    default: {
      // The value data of the node a variant copies, when it has that node's shape.
      const OffsetMap::Slot *written = MapGet(&b.values, Address(compiled));
      const DescriptionRecord shape = RulValueRecord(reinterpret_cast<const DescriptionNode *>(record)->kind);
      return written && written->tag == shape ? written->offset : 0;
    }
  }
}

uint32_t WriteRecord(Build &b, uint32_t *at, DescriptionRecord kind, const uint8_t *record);

// A list placed backwards in its room; the offset of its first element.
uint32_t WriteList(Build &b, uint32_t *at, const DescriptionLink &link, const uint8_t *from, const uint8_t *first) {
  const uint64_t total = ListSize(link, from, first);
  uint32_t end = *at + static_cast<uint32_t>(total), previous = 0, head = 0;
  const DescriptionLink *previousNext = nullptr;
  RulForEachInList(RulTargetRecord(link, from, first), first, [&](DescriptionRecord kind, const uint8_t *element) {
    end -= static_cast<uint32_t>(BlockSize(kind, element));
    uint32_t place = end;
    const uint32_t offset = WriteRecord(b, &place, kind, element);
    if (previousNext) SetLink(b, previous + previousNext->offset, offset);
    if (!head) head = offset;
    previous = offset;
    previousNext = RulNextLink(kind);
  });
  *at += static_cast<uint32_t>(total);
  return head;
}

// Arrays of links (one, or a pair of one count): the targets' blocks (pair
// by pair), then the arrays; the offsets of the arrays, 0 when empty.
void WriteArrays(Build &b, uint32_t *at, const DescriptionLink *links, int n, const uint8_t *record, uint32_t *arrays) {
  const uint32_t count = RulLinkCount(links[0], record);
  const uint8_t *source[2] = {};
  uint32_t kept[2] = {};
  uint64_t blocks = 0;
  for (int k = 0; k < n; ++k) {
    source[k] = Address(RulReadLink(record + links[k].offset));
    kept[k] = Kept(source[k], count);
    blocks += OwnedSize(links[k], record) - 8ull * count;
  }
  const uint32_t first = *at + static_cast<uint32_t>(blocks);
  for (uint32_t i = 0; i < kept[0] || (n > 1 && i < kept[1]); ++i) {
    for (int k = 0; k < n; ++k) {
      if (i >= kept[k]) continue;
      const uint32_t offset = WriteRecord(b, at, links[k].to, Address(RulReadLink(source[k] + 8 * i)));
      SetLink(b, first + 8 * count * static_cast<uint32_t>(k) + 8 * i, offset);
    }
  }
  for (int k = 0; k < n; ++k) arrays[k] = count ? first + 8 * count * static_cast<uint32_t>(k) : 0;
  *at += 8 * count * static_cast<uint32_t>(n);
}

// What one row owns, written at the position; the stored link to it.
uint64_t WriteOwned(Build &b, uint32_t *at, const DescriptionLink &link, const uint8_t *record) {
  const uint8_t *target = Address(RulReadLink(record + link.offset));
  switch (link.count) {
    case kCountItems: {
      const uint32_t size = RulRecordUnit(link.to) * RulLinkCount(link, record);
      if (!size) return 0;
      const uint32_t offset = *at;
      if (target) std::memcpy(b.image + offset, target, size);  // else room for the items the compiler did not give
      *at += static_cast<uint32_t>(Pad8(size));
      return offset;
    }
    case kCountArray: {
      uint32_t array = 0;
      WriteArrays(b, at, &link, 1, record, &array);
      return array;
    }
    default:
      if (!target) return 0;
      if (link.count == kCountList) return WriteList(b, at, link, record, target);
      return WriteRecord(b, at, RulTargetRecord(link, record, target), target);
  }
}

// A record's block at a position: what it owns, then a copy of the record
// with its links stored. The offset of the record (of a text: the text).
uint32_t WriteRecord(Build &b, uint32_t *at, DescriptionRecord kind, const uint8_t *record) {
  if (kind == kRecordText8) return PutText8(b, at, reinterpret_cast<const char *>(record));
  if (kind == kRecordText16) return PutText16(b, at, reinterpret_cast<const char16_t *>(record));
  uint8_t copy[sizeof(ExclusiveRecord)] = {};
  const uint32_t size = RulRecordSize(kind);
  std::memcpy(copy, record, size);
  const DescriptionLinkRows rows = RulLinksOf(kind);
  for (int i = 0; i < rows.count; ++i) {
    const DescriptionLink &link = rows.first[i];
    uint8_t *field = copy + link.offset;
    if (link.count == kCountNext) {
      RulWriteLink(field, 0);  // the list or section that places the record links it
    } else if (link.count == kCountPairedArray) {
      uint32_t arrays[2] = {};
      WriteArrays(b, at, &link, 2, record, arrays);
      RulWriteLink(field, arrays[0]);
      RulWriteLink(copy + rows.first[++i].offset, arrays[1]);
    } else if (Writes(link, record)) {
      const uint64_t offset = WriteOwned(b, at, link, record);
      RulWriteLink(field, offset);
      if (link.role == kRoleOwnsInBase && offset)
        MapPut(&b.values, Address(RulReadLink(record + link.offset)), static_cast<uint32_t>(offset),
               RulValueRecord(reinterpret_cast<const DescriptionNode *>(record)->kind));
    } else {
      RulWriteLink(field, Resolve(b, link, record, copy));
    }
  }
  ZeroReserved(kind, copy);
  return Put(b, at, copy, size);
}

// ---- rule section ----

uint32_t RulWriteRuleSection(Build &b, uint32_t at) {
  DescriptionCompiler *s = b.state;
  for (const RuleHeader *judge = s->rules[kRuleJudge].first; judge; judge = judge->next) {
    if (!judge->payload || !judge->length) continue;
    MapPut(&b.rules, judge, at, 0);
    Put(b, &at, judge->payload, judge->length);
    at = static_cast<uint32_t>(Pad8(at));
  }
  // The entries of each rule one after the other, linked forward.
  for (int list = kRuleItem; list < kRuleClassCount; ++list) {
    const DescriptionRecord kind = RulRuleRecordOf(list);
    const DescriptionLink *next = RulNextLink(kind);
    for (const RuleHeader *rule = s->rules[list].first; rule; rule = rule->next) {
      if (!rule->payload) continue;
      MapPut(&b.rules, rule, at, 0);
      RulForEachInList(kind, rule->payload, [&](DescriptionRecord, const uint8_t *e) {
        const uint32_t offset = WriteRecord(b, &at, kind, e);
        if (RulReadLink(e + next->offset)) SetLink(b, offset + next->offset, Tagged(at));
      });
    }
  }
  if (s->exclusives) Header(b)->exclusives = Stored<ExclusiveRecord>(at);
  const DescriptionLink *next = RulNextLink(kRecordExclusive);
  RulForEachInList(kRecordExclusive, s->exclusives, [&](DescriptionRecord, const uint8_t *record) {
    const uint16_t keywordId = reinterpret_cast<const ExclusiveRecord *>(record)->keywordId;
    if (!b.exclusiveOf[keywordId]) b.exclusiveOf[keywordId] = at;
    const uint32_t offset = WriteRecord(b, &at, kRecordExclusive, record);
    if (RulReadLink(record + next->offset)) SetLink(b, offset + next->offset, at);
  });
  return at;
}

// ---- node section ----

uint32_t RulWriteNodeSection(Build &b, uint32_t at, DescriptionNode **order, uint32_t count) {
  CompiledDescription *h = Header(b);
  uint32_t next = 0;
  // From the last node of the list to the first: base nodes before the
  // variants that share their value data.
  for (uint32_t i = count; i-- > 0;) {
    const DescriptionNode *node = order[i];
    const uint32_t offset = WriteRecord(b, &at, kRecordNode, reinterpret_cast<const uint8_t *>(node));
    SetLink(b, offset + offsetof(DescriptionNode, next), next);
    const int slot = RulNodeSlotIndex(node->itemId);
    // The slot holds the node the compiler left there (the last declared of
    // an item's nodes), so a cached image answers as the compiled state.
    if (slot >= 0 && b.state->header->nodeSlots[slot] == node) h->nodeSlots[slot] = Stored<DescriptionNode>(offset);
    next = offset;
  }
  h->nodeList = Stored<DescriptionNode>(next);
  return at;
}

// The node list with every numbered variant and Identity node moved to the
// front (each to the head in turn, so their order reverses), as an array.
DescriptionNode **OrderNodes(const DescriptionCompiler *state, uint32_t *count) {
  uint32_t n = 0, variants = 0;
  RulForEachInList(kRecordNode, state->header->nodeList, [&](DescriptionRecord, const uint8_t *node) {
    ++n;
    if (reinterpret_cast<const DescriptionNode *>(node)->variant) ++variants;
  });
  *count = n;
  DescriptionNode **order = static_cast<DescriptionNode **>(CfgAlloc((n ? n : 1) * sizeof(DescriptionNode *)));
  if (!order) return nullptr;
  uint32_t front = variants, back = variants;
  RulForEachInList(kRecordNode, state->header->nodeList, [&](DescriptionRecord, const uint8_t *record) {
    auto *node = reinterpret_cast<DescriptionNode *>(const_cast<uint8_t *>(record));
    if (node->variant) {
      order[--front] = node;
    } else {
      order[back++] = node;
    }
  });
  return order;
}

// ---- text section ----

// The header rows whose records the text section holds: all it owns but the
// nodes and the Exclusive records, which have sections of their own.
bool InTextSection(const DescriptionLink &link) {
  return link.role == kRoleOwns && link.to != kRecordNode && link.to != kRecordExclusive;
}

uint32_t RulWriteTextSection(Build &b, uint32_t at) {
  const DescriptionCompiler *s = b.state;
  const CompiledDescription *from = s->header;
  CompiledDescription *h = Header(b);
  for (const RuleHeader *string = s->commandStrings.first; string; string = string->next)
    MapPut(&b.rules, string, PutText8(b, &at, static_cast<const char *>(string->payload)), 0);
  const uint8_t *source = reinterpret_cast<const uint8_t *>(from);
  RulVisitLinks(kRecordHeader, b.image, [&](const DescriptionLink &link, uint8_t *field) {
    if (InTextSection(link)) RulWriteLink(field, WriteOwned(b, &at, link, source));
  });
  h->deviceFontCount = from->deviceFontCount;
  h->fontCartridgeCount = from->fontCartridgeCount;
  return at;
}

uint64_t CountMapEntries(const DescriptionCompiler *s) {
  uint64_t n = s->commandStrings.count;
  for (const RuleList &list : s->rules) n += list.count;
  RulForEachInList(kRecordNode, s->header->nodeList, [&](DescriptionRecord, const uint8_t *) { ++n; });
  return n;
}

}  // namespace

uint64_t RulSizeRuleSection(const DescriptionCompiler *s) {
  uint64_t size = 0;
  for (const RuleHeader *judge = s->rules[kRuleJudge].first; judge; judge = judge->next)
    if (judge->payload && judge->length) size += Pad8(judge->length);
  for (int list = kRuleItem; list < kRuleClassCount; ++list) {
    const DescriptionRecord kind = RulRuleRecordOf(list);
    for (const RuleHeader *rule = s->rules[list].first; rule; rule = rule->next)
      RulForEachInList(kind, rule->payload, [&](DescriptionRecord, const uint8_t *) { size += RulRecordSize(kind); });
  }
  RulForEachInList(kRecordExclusive, s->exclusives, [&](DescriptionRecord, const uint8_t *) { size += sizeof(ExclusiveRecord); });
  return size;
}

uint64_t RulSizeNodeSection(const DescriptionCompiler *s) {
  uint64_t size = 0;
  RulForEachInList(kRecordNode, s->header->nodeList,
                   [&](DescriptionRecord, const uint8_t *node) { size += BlockSize(kRecordNode, node); });
  return size;
}

uint64_t RulSizeTextSection(const DescriptionCompiler *s) {
  uint64_t size = 0;
  for (const RuleHeader *string = s->commandStrings.first; string; string = string->next)
    size += BlockSize(kRecordText8, static_cast<const uint8_t *>(string->payload));
  const uint8_t *header = reinterpret_cast<const uint8_t *>(s->header);
  RulVisitLinks(kRecordHeader, header, [&](const DescriptionLink &link, const uint8_t *) {
    if (InTextSection(link)) size += OwnedSize(link, header);
  });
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
