// The check of a stored image (see image_check.hpp). It walks the image
// through the link table (links.hpp), as the fix-up will, reading every
// field by copy (read before its record's place is judged), and claims each byte it
// accepts as part of a record or text: a second claim means two records
// overlap, or one is reached twice. Rule entries, condition cells and 8-bit
// texts are the exception the format allows: met again at the same offset
// as the same kind of record, they were checked already. A link that names
// a record another link owns (an item slot, a node's Exclusive record, a
// variant's value data) is checked once the walk is done, against the
// records it met.
#include "core/description/image_check.hpp"

#include <cstring>
#include <utility>

#include "core/description/conditions.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/links.hpp"
#include "core/model_database.hpp"

namespace {

// What the walk met at each even offset (every record starts at one), a
// byte per offset: the kind + 1 of a shared or named record checked there,
// or of the value data a base node holds there, with kBaseValues. A value
// record is never shared or named, and two records at one offset fail
// their claims: the one byte tells both. The bytes are not zero-filled
// (most offsets never hold a mark): a bit per even offset says which were
// written.
constexpr uint8_t kBaseValues = 0x80;

struct Marks {
  uint8_t *bytes;  // a byte per even offset, valid where `written`
  uint64_t *written;
};

bool Marked(const Marks &marks, uint32_t size, uint64_t offset, DescriptionRecord kind, uint8_t flags = 0) {
  if ((offset & 1) != 0 || offset >= size) return false;
  const uint64_t even = offset >> 1;
  return (marks.written[even >> 6] >> (even & 63) & 1) != 0 && marks.bytes[even] == ((kind + 1) | flags);
}
void Mark(Marks &marks, uint32_t offset, DescriptionRecord kind, uint8_t flags = 0) {
  const uint32_t even = offset >> 1;
  marks.written[even >> 6] |= uint64_t{1} << (even & 63);
  marks.bytes[even] = static_cast<uint8_t>((kind + 1) | flags);
}

// A named record to find once the walk is done, and what it means when it
// is not there.
struct Named {
  uint32_t at;  // the record named, or for `inlineRow` the record holding the links
  DescriptionRecord kind;
  bool baseValue;                      // value data a base node holds, else a record met
  const DescriptionLink *inlineRow;    // links kept inline: each of them names a record
  const char *failure;
};

struct Check {
  const uint8_t *image;
  uint32_t size;
  uint64_t *claimed;  // a bit per byte, in words
  Marks marks;        // what was met at each even offset (Mark)
  bool namedKind[kRecordKindCount];  // kinds some link names (NamedKinds)
  Named *named;
  uint32_t namedCount;
  uint32_t namedCapacity;
  const char *failure;
  ImageLinkMap *links;  // the link fields met, when asked for
  const struct RecordWalks *walks;  // how each kind of record is walked
};

// The walk of one record's links, by kind.
using RecordWalk = bool (*)(Check &c, DescriptionRecord kind, uint32_t at, int depth);
struct RecordWalks {
  RecordWalk kind[kRecordKindCount];
};

// Notes a link field the fix-up converts (one that passed, not 0).
void Note(Check &c, uint32_t field, LinkForm form) {
  if (!c.links) return;
  uint64_t *map = form == kLinkTagged ? c.links->tagged : c.links->plain;
  map[field >> 7] |= uint64_t{1} << ((field >> 1) & 63);
}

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
uint16_t NodeKind(const Check &c, uint32_t node) { return U16(c, node + offsetof(DescriptionNode, kind)); }

// Claims [offset, offset + length) for one record or text, a word of the
// map at a time.
[[gnu::always_inline]] inline bool Claim(Check &c, uint32_t offset, uint64_t length) {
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
[[gnu::always_inline]] inline bool Target(Check &c, const DescriptionLink &link, uint32_t from, uint64_t stored,
                                          uint64_t need, uint32_t *at) {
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

// The alignment a record's typed reads need. The builder places every
// record on an 8-byte boundary; an image placing one off its own alignment
// (a cache file of an older layout, or a forged one) is refused, so no
// reader of a checked image meets a misaligned record.
uint32_t NaturalAlignment(DescriptionRecord kind) {
  switch (kind) {
    case kRecordText8: return 1;
    case kRecordText16:
    case kRecordPapers:
    case kRecordStringLimits: return 2;
    case kRecordCells:
    case kRecordNumericRange: return 4;
    default: return 8;
  }
}

// Remembers a record to find once the walk is done.
bool Name(Check &c, uint32_t at, DescriptionRecord kind, bool baseValue, const char *failure,
          const DescriptionLink *inlineRow = nullptr) {
  if (c.namedCount == c.namedCapacity) {
    const uint32_t capacity = c.namedCapacity ? c.namedCapacity * 2 : 64;
    Named *named = static_cast<Named *>(CfgAllocUnfilled(sizeof(Named) * capacity));
    if (!named) return Fail(c, "out of memory");
    if (c.named) std::memcpy(named, c.named, sizeof(Named) * c.namedCount);
    CfgFree(c.named);
    c.named = named;
    c.namedCapacity = capacity;
  }
  c.named[c.namedCount++] = Named{at, kind, baseValue, inlineRow, failure};
  return true;
}

// True when what `n` names was met by the walk.
bool Found(const Check &c, const Named &n) {
  if (!n.inlineRow) return Marked(c.marks, c.size, n.at, n.kind, n.baseValue ? kBaseValues : 0);
  const uint32_t first = n.at + n.inlineRow->offset;
  for (uint32_t i = 0; i < n.inlineRow->countField; ++i) {
    const uint64_t at = U64(c, first + 8 * i);
    if (at && !Marked(c.marks, c.size, at, n.kind)) return false;
  }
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
  if (const uint32_t size = RulRecordSize(kind)) return size;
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

// What a record demands of its own fields before its links are followed.
[[gnu::always_inline]] inline bool FieldsBefore(Check &c, DescriptionRecord kind, uint32_t at, int depth) {
  switch (kind) {
    case kRecordNode:
      if (NodeKind(c, at) & ~kKindBits) return Fail(c, "a node kind has unknown bits");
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
[[gnu::always_inline]] inline bool FieldsAfter(Check &c, DescriptionRecord kind, uint32_t at) {
  if (kind != kRecordStringElement) return true;
  const uint64_t text = U64(c, at + offsetof(StringCommandElement, text));
  const uint64_t length = U64(c, at + offsetof(StringCommandElement, length));
  uint32_t n = 0;
  if (text && !Text8(c, static_cast<uint32_t>(text), &n)) return false;
  if (text ? length != n + 1ull : length != 0) return Fail(c, "a command text's length disagrees with its text");
  return true;
}

// Marks the kinds of record some link names (links.hpp: kRoleNames): the
// walk remembers where it met them.
void NamedKinds(bool *named) {
  for (int k = 0; k < kRecordKindCount; ++k) {
    const DescriptionLinkRows rows = RulLinksOf(static_cast<DescriptionRecord>(k));
    for (int i = 0; i < rows.count; ++i)
      if (rows.first[i].role == kRoleNames && rows.first[i].to < kRecordKindCount) named[rows.first[i].to] = true;
  }
}

// A record reached by a link: claimed and checked once; a shared one (or a
// text) met again was checked already. Records that are neither shared nor
// named are not remembered: a second reach claims their bytes again.
[[gnu::always_inline]] inline bool Enter(Check &c, const DescriptionLink &link, DescriptionRecord kind, uint32_t at,
                                         int depth, bool *again) {
  *again = false;
  if (kind == kRecordKindCount) return Fail(c, "a command element of an unknown kind");
  const bool remembered = link.role == kRoleShares || c.namedKind[kind];
  if (remembered && Marked(c.marks, c.size, at, kind)) {
    if (link.role == kRoleShares || kind == kRecordText8) {
      *again = true;
      return true;
    }
    return Fail(c, "two records overlap, or one is reached twice");
  }
  if (at % NaturalAlignment(kind)) return Fail(c, "a record lies off its alignment");
  const uint32_t size = RulRecordSize(kind);
  const uint64_t extent = size ? size : Extent(c, kind, at);
  if (!extent) return false;
  if (remembered) Mark(c.marks, at, kind);
  if (!Claim(c, at, extent)) return false;
  // Texts and cells link nothing and demand nothing more.
  return kind == kRecordText8 || kind == kRecordCells || c.walks->kind[kind](c, kind, at, depth);
}

// The targets of a list (or the one target) a link reaches from `from`.
[[gnu::always_inline]] inline bool List(Check &c, const DescriptionLink &link, uint32_t from, int depth) {
  const uint64_t stored = U64(c, from + link.offset);
  const DescriptionRecord declared = link.to == kRecordValues ? RulValueRecord(NodeKind(c, from)) : link.to;
  if (link.to == kRecordValues && declared == kRecordKindCount) {
    if (stored) return Fail(c, "a node of no value shape has value data");
    return true;
  }
  uint32_t at = 0;
  if (!Target(c, link, from, stored, RulRecordUnit(declared), &at) || !at) return !c.failure;
  Note(c, from + link.offset, link.form);
  if (link.role == kRoleOwnsInBase) Mark(c.marks, at, declared, kBaseValues);
  const DescriptionLink *row = &link;
  for (uint32_t previous = from; at;) {
    const DescriptionRecord kind =
        row->to == kRecordValues ? declared : RulTargetRecord(*row, c.image + previous, c.image + at);
    bool again = false;
    if (!Enter(c, *row, kind, at, depth, &again)) return false;
    const DescriptionLink *next = again ? nullptr : RulNextLink(kind);
    if (!next) return true;
    previous = at;
    if (!Target(c, *next, at, U64(c, at + next->offset), RulRecordUnit(next->to), &at)) return false;
    if (at) Note(c, previous + next->offset, next->form);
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
  if (at % 8) return Fail(c, "a record lies off its alignment");
  if (!Claim(c, at, 8ull * count)) return false;
  Note(c, from + link.offset, kLinkPlain);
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
    } else {
      Note(c, at + 8 * i, kLinkPlain);
    }
  }
  return true;
}

// A link that names a record another link owns: found once the walk is
// done.
bool Names(Check &c, const DescriptionLink &link, uint32_t from) {
  if (link.count == kCountInline) {
    // Each a PLAIN link now; what they name, once the walk is done.
    const uint32_t first = from + link.offset, need = RulRecordSize(link.to);
    for (uint32_t i = 0; i < link.countField; ++i) {
      uint32_t at = 0;
      if (!Plain(c, U64(c, first + 8 * i), need, &at)) return false;
      if (at) Note(c, first + 8 * i, kLinkPlain);
    }
    return Name(c, from, link.to, false, "an item slot names no node of the list", &link);
  }
  const uint64_t stored = U64(c, from + link.offset);
  if (!stored) return true;
  if (link.to == kRecordValues) {
    const DescriptionRecord values = RulValueRecord(NodeKind(c, from));
    if (values == kRecordKindCount || stored >= c.size)
      return Fail(c, "a variant names value data no base node of its shape holds");
    Note(c, from + link.offset, link.form);
    return Name(c, static_cast<uint32_t>(stored), values, true,
                "a variant names value data no base node of its shape holds");
  }
  if (link.to == kRecordExclusive) {
    if (stored >= c.size) return Fail(c, "a node's Exclusive link names no Exclusive record");
    Note(c, from + link.offset, link.form);
    return Name(c, static_cast<uint32_t>(stored), kRecordExclusive, false,
                "a node's Exclusive link names no Exclusive record");
  }
  // A command text: a text that may be met again.
  uint32_t at = 0;
  bool again = false;
  if (!Plain(c, stored, RulRecordUnit(link.to), &at) || !Enter(c, link, link.to, at, 0, &again)) return false;
  Note(c, from + link.offset, link.form);
  return true;
}

// One link row of the record at `at`.
[[gnu::always_inline]] inline bool Row(Check &c, const DescriptionLink &link, uint32_t at, int depth) {
  if (link.count == kCountNext) return true;  // the list walk follows `next`
  // A link of none asks nothing more, but for an array against its count
  // and the links kept inline.
  const uint64_t stored = U64(c, at + link.offset);
  if (link.count != kCountArray && link.count != kCountPairedArray && link.count != kCountInline && !stored)
    return true;
  const bool variant = link.role == kRoleOwnsInBase && U16(c, at + offsetof(DescriptionNode, variant)) != 0;
  if (link.role == kRoleNames || variant) return Names(c, link, at);
  if (link.count == kCountArray || link.count == kCountPairedArray) return Array(c, link, at, depth);
  if (link.count == kCountItems) {
    const uint64_t bytes = uint64_t{RulRecordUnit(link.to)} * RulLinkCount(link, c.image + at);
    uint32_t to = 0;
    if (!Plain(c, stored, bytes, &to) || (to && !Claim(c, to, bytes))) return false;
    if (to) Note(c, at + link.offset, kLinkPlain);
    return true;
  }
  return List(c, link, at, link.to == kRecordBlock ? depth + 1 : depth);
}

// The links of a record, each by its row as RulVisitLinks hands it out.
bool VisitedRecord(Check &c, DescriptionRecord kind, uint32_t at, int depth) {
  if (!FieldsBefore(c, kind, at, depth)) return false;
  bool ok = true;
  RulVisitLinks(kind, c.image + at, [&](const DescriptionLink &link, const uint8_t *) {
    ok = ok && Row(c, link, at, depth);
  });
  return ok && FieldsAfter(c, kind, at);
}

// The same walk with the kind's rows unrolled at compile time: each row's
// form, count, place and role are constants, so a record costs what its own
// rows ask and no look-ups of the table.
template <int Kind, int Index>
[[gnu::always_inline]] inline bool PlannedRow(Check &c, uint32_t at, int depth) {
  static constexpr DescriptionLink kRow = kDescriptionRecordFacts.kind[Kind].rows.first[Index];
  return Row(c, kRow, at, depth);
}
template <int Kind>
bool PlannedRecord(Check &c, DescriptionRecord, uint32_t at, int depth) {
  constexpr auto kind = static_cast<DescriptionRecord>(Kind);
  if (!FieldsBefore(c, kind, at, depth)) return false;
  const bool ok = [&]<int... Index>(std::integer_sequence<int, Index...>) {
    return (PlannedRow<Kind, Index>(c, at, depth) && ...);
  }(std::make_integer_sequence<int, kDescriptionRecordFacts.kind[Kind].rows.count>{});
  return ok && FieldsAfter(c, kind, at);
}
template <int... Kind>
constexpr RecordWalks Planned(std::integer_sequence<int, Kind...>) {
  return RecordWalks{{&PlannedRecord<Kind>...}};
}
constexpr RecordWalks kPlannedWalks = Planned(std::make_integer_sequence<int, kRecordKindCount>{});
constexpr RecordWalks kVisitedWalks = [] {
  RecordWalks walks{};
  for (RecordWalk &walk : walks.kind) walk = &VisitedRecord;
  return walks;
}();

const char *CheckImage(const void *image, size_t size, ImageLinkMap *links, const RecordWalks &walks) {
  if (links) *links = ImageLinkMap{nullptr, nullptr, 0};
  if (!image || size <= kImageHeaderSize) return "the image is no larger than its header";
  if (size >= kImageSizeLimit) return "the image is too large";
  const CompiledDescription *h = static_cast<const CompiledDescription *>(image);
  if (h->imageSize != size) return "the image size disagrees with the header";
  bool terminated = false;
  for (char16_t ch : h->fileVersion) terminated = terminated || ch == 0;
  if (!terminated) return "the FileVersion text has no terminator";
  Check c{static_cast<const uint8_t *>(image), static_cast<uint32_t>(size), nullptr, {}, {}, nullptr, 0, 0, nullptr,
          links, &walks};
  NamedKinds(c.namedKind);
  c.claimed = static_cast<uint64_t *>(CfgAlloc((size / 64 + 1) * sizeof(uint64_t)));
  c.marks.bytes = static_cast<uint8_t *>(CfgAllocUnfilled(size / 2 + 1));
  c.marks.written = static_cast<uint64_t *>(CfgAlloc((size / 128 + 1) * sizeof(uint64_t)));
  if (links) {
    links->words = static_cast<uint32_t>(size / 128 + 1);
    links->plain = static_cast<uint64_t *>(CfgAlloc(links->words * sizeof(uint64_t)));
    links->tagged = static_cast<uint64_t *>(CfgAlloc(links->words * sizeof(uint64_t)));
  }
  if (!c.claimed || !c.marks.bytes || !c.marks.written || (links && (!links->plain || !links->tagged))) {
    Fail(c, "out of memory");
  } else if (Claim(c, 0, kImageHeaderSize) && walks.kind[kRecordHeader](c, kRecordHeader, 0, -1)) {
    // The header itself is no record any link may reach; what the walk met
    // is what the named links may name.
    for (uint32_t i = 0; i < c.namedCount && !c.failure; ++i)
      if (!Found(c, c.named[i])) Fail(c, c.named[i].failure);
  }
  CfgFree(c.claimed);
  CfgFree(c.marks.bytes);
  CfgFree(c.marks.written);
  CfgFree(c.named);
  if (c.failure) RulFreeImageLinkMap(links);
  return c.failure;
}

}  // namespace

const char *RulCheckImage(const void *image, size_t size) { return RulCheckImageLinks(image, size, nullptr); }

void RulFreeImageLinkMap(ImageLinkMap *links) {
  if (!links) return;
  CfgFree(links->plain);
  CfgFree(links->tagged);
  *links = ImageLinkMap{nullptr, nullptr, 0};
}

const char *RulCheckImageLinks(const void *image, size_t size, ImageLinkMap *links) {
  return CheckImage(image, size, links, kPlannedWalks);
}

const char *RulCheckImageLinksByVisitor(const void *image, size_t size, ImageLinkMap *links) {
  return CheckImage(image, size, links, kVisitedWalks);
}
