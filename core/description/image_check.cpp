// The check of a stored image (see image_check.hpp). It walks the image
// through the link table (links.hpp), as the fix-up will, reading every
// field by copy (records lie at any even offset), and claims each byte it
// accepts as part of a record or text: a second claim means two records
// overlap, or one is reached twice. Rule entries, condition cells and 8-bit
// texts are the exception the format allows: met again at the same offset
// as the same kind of record, they were checked already. A link that names
// a record another link owns (an item slot, a node's Exclusive record, a
// variant's value data) is checked once the walk is done, against the
// records it met.
#include "core/description/image_check.hpp"

#include <cstring>

#include "core/description/conditions.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/links.hpp"
#include "core/model_database.hpp"

namespace {

// Value data that a base node holds, for the variants that name it: its
// record kind + this tag.
constexpr uint64_t kBaseValueData = 32;

// A set of (offset, kind) pairs, open addressing, grown as needed.
struct KeySet {
  uint64_t *keys;  // 0: empty (offsets are never 0)
  uint32_t capacity;
  uint32_t count;
};

uint32_t KeyHome(uint64_t key, uint32_t capacity) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

bool KeyFind(const KeySet &set, uint64_t key) {
  if (!set.capacity) return false;
  for (uint32_t i = KeyHome(key, set.capacity);; i = (i + 1) & (set.capacity - 1)) {
    if (set.keys[i] == key) return true;
    if (!set.keys[i]) return false;
  }
}

bool KeyAdd(KeySet &set, uint64_t key) {
  if (2 * (set.count + 1) > set.capacity) {
    const uint32_t capacity = set.capacity ? set.capacity * 2 : 256;
    uint64_t *keys = static_cast<uint64_t *>(CfgAlloc(sizeof(uint64_t) * capacity));
    if (!keys) return false;
    for (uint32_t i = 0; i < set.capacity; ++i) {
      if (!set.keys[i]) continue;
      uint32_t j = KeyHome(set.keys[i], capacity);
      while (keys[j]) j = (j + 1) & (capacity - 1);
      keys[j] = set.keys[i];
    }
    CfgFree(set.keys);
    set.keys = keys;
    set.capacity = capacity;
  }
  uint32_t i = KeyHome(key, set.capacity);
  while (set.keys[i]) i = (i + 1) & (set.capacity - 1);
  set.keys[i] = key;
  ++set.count;
  return true;
}

uint64_t Key(uint32_t offset, uint64_t kind) { return (uint64_t{offset} << 8) | kind; }

// A named record to find once the walk is done, and what it means when it
// is not there.
struct Named {
  uint64_t key;
  const char *failure;
};

struct Check {
  const uint8_t *image;
  uint32_t size;
  uint8_t *claimed;  // a bit per byte
  KeySet seen;       // the records met, by offset and kind
  Named *named;
  uint32_t namedCount;
  uint32_t namedCapacity;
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

// Claims [offset, offset + length) for one record or text (a whole byte of
// the map at a time where it can).
bool Claim(Check &c, uint32_t offset, uint64_t length) {
  if (offset + length > c.size) return Fail(c, "a record runs past the end of the image");
  const uint32_t end = static_cast<uint32_t>(offset + length);
  uint32_t i = offset;
  for (; i < end && ((i & 7) || end - i < 8); ++i) {
    if (Bit(c.claimed, i)) return Fail(c, "two records overlap, or one is reached twice");
    SetBit(c.claimed, i);
  }
  for (; i + 8 <= end; i += 8) {
    if (c.claimed[i >> 3]) return Fail(c, "two records overlap, or one is reached twice");
    c.claimed[i >> 3] = 0xFF;
  }
  for (; i < end; ++i) {
    if (Bit(c.claimed, i)) return Fail(c, "two records overlap, or one is reached twice");
    SetBit(c.claimed, i);
  }
  return true;
}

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

// A link in its row's form to `need` bytes, lying where its row says
// against the record at `from`: its offset (0 for none) in *at.
bool Target(Check &c, const DescriptionLink &link, uint32_t from, uint64_t stored, uint64_t need, uint32_t *at) {
  *at = 0;
  if (link.form == kLinkTagged) {
    if (stored && ((stored & 0xF) != 1 || (stored >> 32) != 0 || (stored >> 4) == 0))
      return Fail(c, "a TAGGED link is not offset x 16 + 1");
    stored >>= 4;
  }
  if (!Plain(c, stored, need, at) || !*at) return !c.failure;
  switch (link.place) {
    case kPlaceBefore:
      if (*at >= from) return Fail(c, "a list links forward or to itself");
      return true;
    case kPlaceAfter:
      if (*at <= from) return Fail(c, "a rule entry links back");
      return true;
    case kPlaceAdjacent:
      if (*at != from + RulRecordSize(link.from)) return Fail(c, "an Exclusive record does not follow the one before");
      return true;
    default:
      return true;
  }
}

// Remembers a record to find once the walk is done.
bool Name(Check &c, uint64_t key, const char *failure) {
  if (c.namedCount == c.namedCapacity) {
    const uint32_t capacity = c.namedCapacity ? c.namedCapacity * 2 : 64;
    Named *named = static_cast<Named *>(CfgAlloc(sizeof(Named) * capacity));
    if (!named) return Fail(c, "out of memory");
    if (c.named) std::memcpy(named, c.named, sizeof(Named) * c.namedCount);
    CfgFree(c.named);
    c.named = named;
    c.namedCapacity = capacity;
  }
  c.named[c.namedCount++] = Named{key, failure};
  return true;
}

// An 8-bit text that ends inside the image; its length without the NUL.
bool Text8(Check &c, uint32_t at, uint32_t *length) {
  const void *end = std::memchr(c.image + at, 0, c.size - at);
  if (!end) return Fail(c, "a text has no terminator inside the image");
  *length = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - (c.image + at));
  return true;
}

// The bytes of a record (texts and cells by their content); 0 when the
// record is broken (the failure set).
uint64_t Extent(Check &c, DescriptionRecord kind, uint32_t at) {
  switch (kind) {
    case kRecordText8: {
      uint32_t n = 0;
      return Text8(c, at, &n) ? n + 1ull : 0;
    }
    case kRecordText16:
      for (uint32_t i = at; i + 2 <= c.size; i += 2)
        if (U16(c, i) == 0) return i + 2ull - at;
      Fail(c, "a UTF-16 text has no terminator inside the image");
      return 0;
    case kRecordCells: {
      const size_t available = (c.size - at) / sizeof(RpnCell);
      const size_t count = available < kMaxConditionCells ? available : kMaxConditionCells;
      const RpnCell *cells = reinterpret_cast<const RpnCell *>(c.image + at);
      if (!RulValidateCondition(cells, count)) {
        Fail(c, "a condition is not well formed");
        return 0;
      }
      size_t used = 0;
      while (!(cells[used].kind == kRpnOperator && cells[used].operand == kOpEnd)) ++used;
      return (used + 1) * sizeof(RpnCell);
    }
    default:
      return RulRecordSize(kind);
  }
}

// The bits a node kind may hold: those of the type words, which OpenUI may
// join with '|', and the two flags.
constexpr uint16_t kKindBits = 0x07FF | kKindFlags;

bool Record(Check &c, DescriptionRecord kind, uint32_t at, int depth);

// What a record demands of its own fields before its links are followed.
bool FieldsBefore(Check &c, DescriptionRecord kind, uint32_t at, int depth) {
  switch (kind) {
    case kRecordNode:
      if (Read<DescriptionNode>(c, at).kind & ~kKindBits) return Fail(c, "a node kind has unknown bits");
      return true;
    case kRecordSlotChoice:
      if ((U32(c, at + offsetof(SlotChoice, paperCount)) == 0) != (U64(c, at + offsetof(SlotChoice, papers)) == 0))
        return Fail(c, "a paper list and its count disagree");
      return true;
    case kRecordBlock:
      if (depth > kMaxImageBlockDepth) return Fail(c, "command blocks nest too deep");
      return true;
    case kRecordBlockElement:
      if (!U64(c, at + offsetof(BlockCommandElement, block))) return Fail(c, "a nested block element names no block");
      return true;
    default:
      return true;
  }
}

// What a record demands of its fields once its links passed.
bool FieldsAfter(Check &c, DescriptionRecord kind, uint32_t at) {
  if (kind != kRecordStringElement) return true;
  const uint64_t text = U64(c, at + offsetof(StringCommandElement, text));
  const uint64_t length = U64(c, at + offsetof(StringCommandElement, length));
  uint32_t n = 0;
  if (text && !Text8(c, static_cast<uint32_t>(text), &n)) return false;
  if (text ? length != n + 1ull : length != 0) return Fail(c, "a command text's length disagrees with its text");
  return true;
}

// True for the kinds of record some link names (links.hpp: kRoleNames):
// the walk remembers where it met them.
bool NamedKind(DescriptionRecord kind) {
  static const struct Kinds {
    bool named[kRecordKindCount] = {};
    Kinds() {
      for (int k = 0; k < kRecordKindCount; ++k) {
        const DescriptionLinkRows rows = RulLinksOf(static_cast<DescriptionRecord>(k));
        for (int i = 0; i < rows.count; ++i)
          if (rows.first[i].role == kRoleNames && rows.first[i].to < kRecordKindCount) named[rows.first[i].to] = true;
      }
    }
  } kinds;
  return kinds.named[kind];
}

// A record reached by a link: claimed and checked once; a shared one (or a
// text) met again was checked already. Records that are neither shared nor
// named are not remembered: a second reach claims their bytes again.
bool Enter(Check &c, const DescriptionLink &link, DescriptionRecord kind, uint32_t at, int depth, bool *again) {
  *again = false;
  if (kind == kRecordKindCount) return Fail(c, "a command element of an unknown kind");
  const uint64_t key = Key(at, kind);
  const bool remembered = link.role == kRoleShares || NamedKind(kind);
  if (remembered && KeyFind(c.seen, key)) {
    if (link.role == kRoleShares || kind == kRecordText8) {
      *again = true;
      return true;
    }
    return Fail(c, "two records overlap, or one is reached twice");
  }
  const uint64_t extent = Extent(c, kind, at);
  if (!extent) return false;
  if (remembered && !KeyAdd(c.seen, key)) return Fail(c, "out of memory");
  return Claim(c, at, extent) && Record(c, kind, at, depth);
}

// The targets of a list (or the one target) a link reaches from `from`.
bool List(Check &c, const DescriptionLink &link, uint32_t from, int depth) {
  const uint64_t stored = U64(c, from + link.offset);
  const DescriptionRecord declared = link.to == kRecordValues ? RulValueRecord(Read<DescriptionNode>(c, from).kind) : link.to;
  if (link.to == kRecordValues && declared == kRecordKindCount) {
    if (stored) return Fail(c, "a node of no value shape has value data");
    return true;
  }
  uint32_t at = 0;
  if (!Target(c, link, from, stored, RulRecordUnit(declared), &at) || !at) return !c.failure;
  if (link.role == kRoleOwnsInBase && !KeyAdd(c.seen, Key(at, kBaseValueData + declared)))
    return Fail(c, "out of memory");
  const DescriptionLink *row = &link;
  for (uint32_t previous = from; at;) {
    const DescriptionRecord kind = RulTargetRecord(*row, c.image + previous, c.image + at);
    bool again = false;
    if (!Enter(c, *row, kind, at, depth, &again)) return false;
    const DescriptionLink *next = again ? nullptr : RulNextLink(kind);
    if (!next) return true;
    previous = at;
    if (!Target(c, *next, at, U64(c, at + next->offset), RulRecordUnit(next->to), &at)) return false;
    row = next;
  }
  return true;
}

// A counted block of links, each to a target (the first 0 ends them).
bool Array(Check &c, const DescriptionLink &link, uint32_t from, int depth) {
  const uint64_t stored = U64(c, from + link.offset);
  const uint32_t count = RulLinkCount(link, c.image + from);
  if (!count) {
    if (stored) return Fail(c, "an empty array has a link");
    return true;
  }
  uint32_t at = 0;
  if (!Plain(c, stored, 8ull * count, &at)) return false;
  if (!at) return Fail(c, "a counted array has no link");
  if (!Claim(c, at, 8ull * count)) return false;
  bool ended = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = U64(c, at + 8 * i);
    uint32_t target = 0;
    bool again = false;
    if (!entry) {
      ended = true;
    } else if (ended) {
      return Fail(c, "an array holds a link after its end");
    } else if (!Plain(c, entry, RulRecordUnit(link.to), &target) || !Enter(c, link, link.to, target, depth, &again)) {
      return false;
    }
  }
  return true;
}

// A link that names a record another link owns: found once the walk is
// done.
bool Names(Check &c, const DescriptionLink &link, uint32_t from) {
  if (link.count == kCountInline) {
    const uint32_t first = from + link.offset, count = link.countField, need = RulRecordSize(link.to);
    const DescriptionRecord to = link.to;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t at = 0;
      if (!Plain(c, U64(c, first + 8 * i), need, &at)) return false;
      if (at && !Name(c, Key(at, to), "an item slot names no node of the list")) return false;
    }
    return true;
  }
  const uint64_t stored = U64(c, from + link.offset);
  if (!stored) return true;
  if (link.to == kRecordValues) {
    const DescriptionRecord values = RulValueRecord(Read<DescriptionNode>(c, from).kind);
    if (values == kRecordKindCount || stored >= c.size)
      return Fail(c, "a variant names value data no base node of its shape holds");
    return Name(c, Key(static_cast<uint32_t>(stored), kBaseValueData + values),
                "a variant names value data no base node of its shape holds");
  }
  if (link.to == kRecordExclusive) {
    if (stored >= c.size) return Fail(c, "a node's Exclusive link names no Exclusive record");
    return Name(c, Key(static_cast<uint32_t>(stored), kRecordExclusive), "a node's Exclusive link names no Exclusive record");
  }
  // A command text: a text that may be met again.
  uint32_t at = 0;
  bool again = false;
  return Plain(c, stored, RulRecordUnit(link.to), &at) && Enter(c, link, link.to, at, 0, &again);
}

// The links of a record, each by its row.
bool Record(Check &c, DescriptionRecord kind, uint32_t at, int depth) {
  if (!FieldsBefore(c, kind, at, depth)) return false;
  bool ok = true;
  RulVisitLinks(kind, c.image + at, [&](const DescriptionLink &link, const uint8_t *) {
    if (!ok || link.count == kCountNext) return;  // the list walk follows `next`
    const bool variant = link.role == kRoleOwnsInBase && Read<DescriptionNode>(c, at).variant != 0;
    if (link.role == kRoleNames || variant) {
      ok = Names(c, link, at);
    } else if (link.count == kCountArray || link.count == kCountPairedArray) {
      ok = Array(c, link, at, depth);
    } else if (link.count == kCountItems) {
      const uint32_t count = RulLinkCount(link, c.image + at);
      uint32_t to = 0;
      ok = Plain(c, U64(c, at + link.offset), uint64_t{RulRecordUnit(link.to)} * count, &to) &&
           (!to || Claim(c, to, uint64_t{RulRecordUnit(link.to)} * count));
    } else {
      ok = List(c, link, at, link.to == kRecordBlock ? depth + 1 : depth);
    }
  });
  return ok && FieldsAfter(c, kind, at);
}

}  // namespace

const char *RulCheckImage(const void *image, size_t size) {
  if (!image || size <= kImageHeaderSize) return "the image is no larger than its header";
  if (size >= kImageSizeLimit) return "the image is too large";
  const CompiledDescription *h = static_cast<const CompiledDescription *>(image);
  if (h->imageSize != size) return "the image size disagrees with the header";
  bool terminated = false;
  for (char16_t ch : h->fileVersion) terminated = terminated || ch == 0;
  if (!terminated) return "the FileVersion text has no terminator";
  Check c{static_cast<const uint8_t *>(image), static_cast<uint32_t>(size), nullptr, {}, nullptr, 0, 0, nullptr};
  c.claimed = static_cast<uint8_t *>(CfgAlloc(size / 8 + 1));
  if (!c.claimed) {
    Fail(c, "out of memory");
  } else if (Claim(c, 0, kImageHeaderSize) && Record(c, kRecordHeader, 0, -1)) {
    // The header itself is no record any link may reach; what the walk met
    // is what the named links may name.
    for (uint32_t i = 0; i < c.namedCount && !c.failure; ++i)
      if (!KeyFind(c.seen, c.named[i].key)) Fail(c, c.named[i].failure);
  }
  CfgFree(c.claimed);
  CfgFree(c.seen.keys);
  CfgFree(c.named);
  return c.failure;
}
