// The check of a stored image (see image_check.hpp). It walks the image
// the way the fix-up does, reading every field by copy (records lie at any
// even offset), and claims each byte it accepts as part of a record or
// text: a second claim means two records overlap, or one is reached twice.
// Rule entries, condition cells and 8-bit texts are the exception the
// format allows: met again at the same offset as the same kind of record,
// they were checked already.
#include "core/description/image_check.hpp"

#include <cstring>
#include <initializer_list>

#include "core/description/conditions.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"

namespace {

// What a TAGGED link reaches (kept with its offset once checked).
enum TaggedKind : uint64_t { kCells = 1, kItemEntry, kActionEntry, kTransactEntry, kAlertActionEntry, kAlertEntry };
// An 8-bit text: CommandString texts are named by every element that uses
// them, and the fix-up never writes a text, so a text may be met again.
constexpr uint64_t kText = 8;
// Value data of a base node: kValueData + its shape.
constexpr uint64_t kValueData = 16;

struct Check {
  const uint8_t *image;
  uint32_t size;
  uint64_t *claimed;    // a bit per byte, in words
  uint8_t *nodeStarts;  // a bit per even offset
  // The kind checked at each even offset (0: none): TAGGED targets, texts
  // and base nodes' value data. Every record and text starts at an even
  // offset, and two of them never start at one (their claims would meet).
  uint8_t *seen;
  uint32_t exclusivesAt;
  uint32_t exclusiveCount;
  const char *failure;
};

bool Fail(Check &c, const char *why) {
  if (!c.failure) c.failure = why;
  return false;
}

template <typename T>
T Read(const Check &c, uint32_t offset) {
  T value;
  std::memcpy(&value, c.image + offset, sizeof value);
  return value;
}
uint64_t U64(const Check &c, uint32_t offset) { return Read<uint64_t>(c, offset); }
uint32_t U32(const Check &c, uint32_t offset) { return Read<uint32_t>(c, offset); }
uint16_t U16(const Check &c, uint32_t offset) { return Read<uint16_t>(c, offset); }

bool Bit(const uint8_t *bits, uint32_t i) { return (bits[i >> 3] >> (i & 7)) & 1; }
void SetBit(uint8_t *bits, uint32_t i) { bits[i >> 3] = static_cast<uint8_t>(bits[i >> 3] | (1u << (i & 7))); }

// Claims [offset, offset + length) for one record or text, a word of the
// map at a time.
bool Claim(Check &c, uint32_t offset, uint64_t length) {
  if (offset + length > c.size) return Fail(c, "a record runs past the end of the image");
  const uint64_t end = offset + length;
  for (uint64_t i = offset; i < end;) {
    const uint32_t bit = static_cast<uint32_t>(i & 63);
    const uint64_t span = end - i < 64 - bit ? end - i : 64 - bit;
    const uint64_t mask = (span == 64 ? ~uint64_t{0} : (uint64_t{1} << span) - 1) << bit;
    uint64_t &word = c.claimed[i >> 6];
    if (word & mask) return Fail(c, "two records overlap, or one is reached twice");
    word |= mask;
    i += span;
  }
  return true;
}

bool Seen(const Check &c, uint64_t offset, uint64_t kind) {
  return (offset & 1) == 0 && offset < c.size && c.seen[offset >> 1] == kind;
}
void MarkSeen(Check &c, uint32_t offset, uint64_t kind) { c.seen[offset >> 1] = static_cast<uint8_t>(kind); }

// A PLAIN link to a record of `need` bytes: its offset (0 for none) in *at.
bool Plain(Check &c, uint64_t stored, uint64_t need, uint32_t *at) {
  *at = 0;
  if (!stored) return true;
  if (stored & 1) return Fail(c, "a PLAIN link has bit 0 set");
  if (stored < kImageHeaderSize || stored >= c.size || need > c.size - stored)
    return Fail(c, "a link points outside the image");
  *at = static_cast<uint32_t>(stored);
  return true;
}

// A TAGGED link: its offset (0 for none) in *at.
bool Tagged(Check &c, uint64_t stored, uint64_t need, uint32_t *at) {
  *at = 0;
  if (!stored) return true;
  if ((stored & 0xF) != 1 || (stored >> 32) != 0 || (stored >> 4) == 0)
    return Fail(c, "a TAGGED link is not offset x 16 + 1");
  return Plain(c, stored >> 4, need, at);
}

// An 8-bit text that ends inside the image; its length without the NUL.
bool Text8(Check &c, uint64_t stored, uint32_t *length) {
  uint32_t at = 0;
  if (length) *length = 0;
  if (!Plain(c, stored, 1, &at) || !at) return !c.failure;
  const void *end = std::memchr(c.image + at, 0, c.size - at);
  if (!end) return Fail(c, "a text has no terminator inside the image");
  const uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - (c.image + at));
  if (length) *length = n;
  if (Seen(c, at, kText)) return true;
  MarkSeen(c, at, kText);
  return Claim(c, at, n + 1ull);
}

bool Text16(Check &c, uint64_t stored) {
  uint32_t at = 0;
  if (!Plain(c, stored, 2, &at) || !at) return !c.failure;
  for (uint32_t i = at; i + 2 <= c.size; i += 2)
    if (U16(c, i) == 0) return Claim(c, at, i + 2ull - at);
  return Fail(c, "a UTF-16 text has no terminator inside the image");
}

// A TAGGED target of a kind: 1 and its offset when it must still be
// checked (claimed now), 1 and offset 0 when it is none or was checked.
bool Reach(Check &c, uint64_t stored, uint64_t kind, uint64_t need, uint32_t *at) {
  if (!Tagged(c, stored, need, at)) return false;
  if (!*at) return true;
  if (Seen(c, *at, kind)) {
    *at = 0;
    return true;
  }
  MarkSeen(c, *at, kind);
  return Claim(c, *at, need);
}

bool Cells(Check &c, uint64_t stored) {
  uint32_t at = 0;
  if (!Tagged(c, stored, sizeof(RpnCell), &at)) return false;
  if (!at || Seen(c, at, kCells)) return true;
  const size_t available = (c.size - at) / sizeof(RpnCell);
  const size_t count = available < kMaxConditionCells ? available : kMaxConditionCells;
  const RpnCell *cells = reinterpret_cast<const RpnCell *>(c.image + at);
  if (!RulValidateCondition(cells, count)) return Fail(c, "a condition is not well formed");
  size_t used = 0;
  while (!(cells[used].kind == kRpnOperator && cells[used].operand == kOpEnd)) ++used;
  MarkSeen(c, at, kCells);
  return Claim(c, at, (used + 1) * sizeof(RpnCell));
}

// The entries of a rule from a TAGGED link: each after the one before.
template <typename Entry, typename Fields>
bool Chain(Check &c, uint64_t stored, uint64_t kind, Fields fields) {
  uint32_t at = 0;
  if (!Reach(c, stored, kind, sizeof(Entry), &at)) return false;
  while (at) {
    const Entry e = Read<Entry>(c, at);
    if (!fields(e)) return false;
    uint32_t next = 0;
    if (!Tagged(c, e.next, sizeof(Entry), &next)) return false;
    if (next && next <= at) return Fail(c, "a rule entry links back");
    if (!Reach(c, e.next, kind, sizeof(Entry), &at)) return false;
  }
  return true;
}

bool Actions(Check &c, uint64_t stored) {
  return Chain<ActionEntry>(c, stored, kActionEntry, [](const ActionEntry &) { return true; });
}

bool Transacts(Check &c, uint64_t stored) {
  return Chain<TransactEntry>(c, stored, kTransactEntry,
                              [&c](const TransactEntry &e) { return Cells(c, e.judge1) && Actions(c, e.action); });
}

bool AlertActions(Check &c, uint64_t stored) {
  return Chain<AlertActionEntry>(c, stored, kAlertActionEntry,
                                 [&c](const AlertActionEntry &e) { return Transacts(c, e.transact); });
}

bool Alerts(Check &c, uint64_t stored) {
  return Chain<AlertEntry>(c, stored, kAlertEntry,
                           [&c](const AlertEntry &e) { return Cells(c, e.judge1) && AlertActions(c, e.alertAction); });
}

bool ItemRules(Check &c, uint64_t stored) {
  return Chain<ItemRuleEntry>(c, stored, kItemEntry, [&c](const ItemRuleEntry &e) {
    return Cells(c, e.judge1) && Cells(c, e.judge2) && Cells(c, e.judge3);
  });
}

bool Exclusives(Check &c, uint64_t stored) {
  uint32_t at = 0;
  if (!Plain(c, stored, sizeof(ExclusiveRecord), &at)) return false;
  c.exclusivesAt = at;
  while (at) {
    if (!Claim(c, at, sizeof(ExclusiveRecord))) return false;
    ++c.exclusiveCount;
    const ExclusiveRecord r = Read<ExclusiveRecord>(c, at);
    if (!Cells(c, r.judge1) || !Cells(c, r.judge2) || !Cells(c, r.judge3) || !ItemRules(c, r.itemRule) ||
        !Alerts(c, r.alert) || !Transacts(c, r.transact1) || !Transacts(c, r.transact2))
      return false;
    const uint64_t next = reinterpret_cast<uintptr_t>(r.next);
    if (next && next != at + uint64_t{sizeof(ExclusiveRecord)})
      return Fail(c, "an Exclusive record does not follow the one before");
    if (!Plain(c, next, sizeof(ExclusiveRecord), &at)) return false;
  }
  return true;
}

// A link to the previous element of a list written last to first: it must
// lie before the element that links it.
bool Earlier(Check &c, uint64_t stored, uint32_t from, uint64_t need, uint32_t *at) {
  if (!Plain(c, stored, need, at)) return false;
  if (*at && *at >= from) return Fail(c, "a list links forward or to itself");
  return true;
}

// The link array of a FontTbl choice or a font list: count PLAIN links
// (none of the image's beyond the first 0, which ends the list).
template <typename Element>
bool LinkArray(Check &c, uint64_t stored, uint32_t count, Element element) {
  uint32_t at = 0;
  if (!count) {
    if (stored) return Fail(c, "an empty array has a link");
    return true;
  }
  if (!Plain(c, stored, 8ull * count, &at)) return false;
  if (!at) return Fail(c, "a counted array has no link");
  if (!Claim(c, at, 8ull * count)) return false;
  bool ended = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t link = U64(c, at + 8 * i);
    if (!link) {
      ended = true;
    } else if (ended) {
      return Fail(c, "an array holds a link after its end");
    } else if (!element(link)) {
      return false;
    }
  }
  return true;
}

bool Choice(Check &c, NodeValueShape shape, uint32_t at) {
  if (!Claim(c, at, RulChoiceSize(shape))) return false;
  if (!Text8(c, U64(c, at + offsetof(DescriptionChoice, command)), nullptr)) return false;
  if (shape == kShapePageChoices) {
    uint32_t area = 0;
    if (!Plain(c, U64(c, at + offsetof(PageChoice, pageAreas)), sizeof(PageAreaRecord), &area)) return false;
    while (area) {
      if (!Claim(c, area, sizeof(PageAreaRecord))) return false;
      if (!Earlier(c, U64(c, area), area, sizeof(PageAreaRecord), &area)) return false;
    }
  } else if (shape == kShapeSlotChoices) {
    const uint32_t count = U32(c, at + offsetof(SlotChoice, paperCount));
    const uint64_t papers = U64(c, at + offsetof(SlotChoice, papers));
    uint32_t to = 0;
    if ((count == 0) != (papers == 0)) return Fail(c, "a paper list and its count disagree");
    if (!Plain(c, papers, 2ull * count, &to)) return false;
    if (to && !Claim(c, to, 2ull * count)) return false;
  } else if (shape == kShapeFontChoices) {
    const uint32_t pairs = U32(c, at + offsetof(FontChoice, pairCount));
    auto name = [&c](uint64_t link) { return Text8(c, link, nullptr); };
    if (!LinkArray(c, U64(c, at + offsetof(FontChoice, trueTypeNames)), pairs, name) ||
        !LinkArray(c, U64(c, at + offsetof(FontChoice, deviceNames)), pairs, name))
      return false;
  }
  return true;
}

bool ValueData(Check &c, uint16_t kind, uint64_t stored) {
  const NodeValueShape shape = RulNodeValueShape(kind);
  if (shape == kShapeNone) {
    if (stored) return Fail(c, "a node of no value shape has value data");
    return true;
  }
  uint32_t at = 0;
  const uint64_t need = RulIsListShape(shape) ? RulChoiceSize(shape)
                        : shape == kShapeBoolean ? sizeof(BooleanTexts)
                        : shape == kShapeNumeric ? sizeof(NumericRange)
                                                 : sizeof(StringLimits);
  if (!Plain(c, stored, need, &at) || !at) return !c.failure;
  MarkSeen(c, at, kValueData + shape);
  if (RulIsListShape(shape)) {
    while (at) {
      if (!Choice(c, shape, at)) return false;
      if (!Earlier(c, U64(c, at), at, RulChoiceSize(shape), &at)) return false;
    }
    return true;
  }
  if (!Claim(c, at, need)) return false;
  if (shape != kShapeBoolean) return true;
  return Text8(c, U64(c, at + offsetof(BooleanTexts, trueCommand)), nullptr) &&
         Text8(c, U64(c, at + offsetof(BooleanTexts, falseCommand)), nullptr);
}

// The bits a node kind may hold: those of the type words, which OpenUI may
// join with '|', and the two flags.
constexpr uint16_t kKindBits = 0x07FF | kKindFlags;

bool Node(Check &c, uint32_t at) {
  if (!Claim(c, at, sizeof(DescriptionNode))) return false;
  SetBit(c.nodeStarts, at / 2);
  const DescriptionNode node = Read<DescriptionNode>(c, at);
  if (node.kind & ~kKindBits) return Fail(c, "a node kind has unknown bits");
  uint32_t texts = 0;
  if (!Plain(c, reinterpret_cast<uintptr_t>(node.optionCommand), sizeof(OptionCommandTexts), &texts)) return false;
  if (texts && (!Claim(c, texts, sizeof(OptionCommandTexts)) || !Text8(c, U64(c, texts), nullptr) ||
                !Text8(c, U64(c, texts + 8), nullptr)))
    return false;
  const uint64_t exclusive = reinterpret_cast<uintptr_t>(node.exclusive);
  if (exclusive && (exclusive < c.exclusivesAt || (exclusive - c.exclusivesAt) % sizeof(ExclusiveRecord) != 0 ||
                    (exclusive - c.exclusivesAt) / sizeof(ExclusiveRecord) >= c.exclusiveCount || !c.exclusivesAt))
    return Fail(c, "a node's Exclusive link names no Exclusive record");
  if (node.variant == 0) return ValueData(c, node.kind, reinterpret_cast<uintptr_t>(node.values));
  return true;
}

bool Nodes(Check &c, const CompiledDescription &h) {
  uint32_t first = 0;
  if (!Plain(c, reinterpret_cast<uintptr_t>(h.nodeList), sizeof(DescriptionNode), &first)) return false;
  for (uint32_t at = first; at;) {
    if (!Node(c, at)) return false;
    if (!Earlier(c, U64(c, at), at, sizeof(DescriptionNode), &at)) return false;
  }
  // Numbered variants and Identity nodes name data a base node holds.
  for (uint32_t at = first; at; at = static_cast<uint32_t>(U64(c, at))) {
    const DescriptionNode node = Read<DescriptionNode>(c, at);
    const uint64_t values = reinterpret_cast<uintptr_t>(node.values);
    const NodeValueShape shape = RulNodeValueShape(node.kind);
    if (node.variant != 0 && values &&
        (shape == kShapeNone || !Seen(c, values, kValueData + shape)))
      return Fail(c, "a variant names value data no base node of its shape holds");
  }
  for (int i = 0; i < kNodeSlotCount; ++i) {
    uint32_t at = 0;
    if (!Plain(c, reinterpret_cast<uintptr_t>(h.nodeSlots[i]), sizeof(DescriptionNode), &at)) return false;
    if (at && !Bit(c.nodeStarts, at / 2)) return Fail(c, "an item slot names no node of the list");
  }
  return true;
}

bool Block(Check &c, uint64_t stored, int depth);

bool Elements(Check &c, uint64_t stored, int depth) {
  uint32_t at = 0;
  if (!Plain(c, stored, sizeof(CommandElement), &at)) return false;
  while (at) {
    const uint64_t kind = U64(c, at + offsetof(CommandElement, kind));
    const uint64_t size = kind == kElementItemCommand ? sizeof(ItemCommandElement)
                          : kind == kElementString    ? sizeof(StringCommandElement)
                          : kind == kElementBlock     ? sizeof(BlockCommandElement)
                          : kind == kElementDeviceFonts ? sizeof(CommandElement)
                                                        : 0;
    if (!size) return Fail(c, "a command element of an unknown kind");
    if (!Claim(c, at, size)) return false;
    if (kind == kElementString) {
      const uint64_t text = U64(c, at + offsetof(StringCommandElement, text));
      const uint64_t length = U64(c, at + offsetof(StringCommandElement, length));
      uint32_t n = 0;
      if (!Text8(c, text, &n)) return false;
      if (text ? length != n + 1ull : length != 0) return Fail(c, "a command text's length disagrees with its text");
    } else if (kind == kElementBlock) {
      uint32_t block = 0;
      if (!Earlier(c, U64(c, at + offsetof(BlockCommandElement, block)), at, sizeof(CommandBlock), &block))
        return false;
      if (!block) return Fail(c, "a nested block element names no block");
      if (!Block(c, block, depth + 1)) return false;
    }
    if (!Earlier(c, U64(c, at), at, sizeof(CommandElement), &at)) return false;
  }
  return true;
}

bool Block(Check &c, uint64_t stored, int depth) {
  if (depth > kMaxImageBlockDepth) return Fail(c, "command blocks nest too deep");
  uint32_t at = 0;
  if (!Plain(c, stored, sizeof(CommandBlock), &at) || !at) return !c.failure;
  if (!Claim(c, at, sizeof(CommandBlock))) return false;
  const CommandBlock block = Read<CommandBlock>(c, at);
  return Cells(c, block.condition) && Elements(c, reinterpret_cast<uintptr_t>(block.thenList), depth) &&
         Elements(c, reinterpret_cast<uintptr_t>(block.elseList), depth);
}

bool FontList(Check &c, uint64_t stored, uint32_t count) {
  return LinkArray(c, stored, count, [&c](uint64_t link) {
    uint32_t at = 0;
    if (!Plain(c, link, sizeof(FontEntry), &at) || !Claim(c, at, sizeof(FontEntry))) return false;
    return Text8(c, U64(c, at + offsetof(FontEntry, name)), nullptr);
  });
}

bool Header(Check &c, const CompiledDescription &h) {
  bool terminated = false;
  for (char16_t ch : h.fileVersion) terminated = terminated || ch == 0;
  if (!terminated) return Fail(c, "the FileVersion text has no terminator");
  if (!Text16(c, reinterpret_cast<uintptr_t>(h.uiResDllName)) || !Text16(c, reinterpret_cast<uintptr_t>(h.excDepDllName)))
    return false;
  for (const CommandBlock *group : {h.jobStart, h.jobEnd, h.docReset, h.pageStart, h.pageEnd})
    if (!Block(c, reinterpret_cast<uintptr_t>(group), 0)) return false;
  return FontList(c, reinterpret_cast<uintptr_t>(h.deviceFonts), h.deviceFontCount) &&
         FontList(c, reinterpret_cast<uintptr_t>(h.fontCartridges), h.fontCartridgeCount);
}

}  // namespace

const char *RulCheckImage(const void *image, size_t size) {
  if (!image || size <= kImageHeaderSize) return "the image is no larger than its header";
  if (size >= kImageSizeLimit) return "the image is too large";
  const CompiledDescription *h = static_cast<const CompiledDescription *>(image);
  if (h->imageSize != size) return "the image size disagrees with the header";
  Check c{static_cast<const uint8_t *>(image), static_cast<uint32_t>(size), nullptr, nullptr, nullptr, 0, 0, nullptr};
  c.claimed = static_cast<uint64_t *>(CfgAlloc((size / 64 + 1) * sizeof(uint64_t)));
  c.nodeStarts = static_cast<uint8_t *>(CfgAlloc(size / 16 + 1));
  c.seen = static_cast<uint8_t *>(CfgAlloc(size / 2 + 1));
  if (!c.claimed || !c.nodeStarts || !c.seen) {
    Fail(c, "out of memory");
  } else {
    // The header itself is no record any link may reach.
    (void)(Claim(c, 0, kImageHeaderSize) && Exclusives(c, reinterpret_cast<uintptr_t>(h->exclusives)) &&
           Nodes(c, *h) && Header(c, *h));
  }
  CfgFree(c.claimed);
  CfgFree(c.nodeStarts);
  CfgFree(c.seen);
  return c.failure;
}
