// The links of the compiled description, described once. Every link field
// of every record kind is one row of kDescriptionLinks: the record kind, the
// field's offset, the form of the stored link, the kind of record it reaches,
// how its targets are counted and where they lie, whether the link owns what
// it reaches, and how the compiler's state holds it before the image exists.
// The image builder, the fix-up, the image check, the dump and the tests walk
// the graph through RulVisitLinks, so a new kind of link is one new row.
//
// The rows of a record kind are in the order the image builder writes what
// they own (before the record itself): the order of the image's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/description/records.hpp"

// The kinds of record (and of text) a link may reach.
enum DescriptionRecord : uint8_t {
  kRecordHeader,
  kRecordNode,
  kRecordOptionTexts,
  kRecordValues,  // a node's value data: the record of the node's shape (RulValueRecord)
  kRecordChoice,  // a PickOne or PickMany choice
  kRecordPageChoice,
  kRecordSlotChoice,
  kRecordFontChoice,
  kRecordPageArea,
  kRecordBooleanTexts,
  kRecordNumericRange,
  kRecordStringLimits,
  kRecordExclusive,
  kRecordCells,  // condition cells up to the end cell
  kRecordItemEntry,
  kRecordActionEntry,
  kRecordTransactEntry,
  kRecordAlertActionEntry,
  kRecordAlertEntry,
  kRecordBlock,
  kRecordElement,  // a command element: the record of its kind word (RulElementRecord)
  kRecordItemElement,
  kRecordStringElement,
  kRecordBlockElement,
  kRecordFontsElement,
  kRecordFontEntry,
  kRecordText8,   // 8-bit text with its NUL
  kRecordText16,  // UTF-16 text with its NUL
  kRecordPapers,  // 16-bit paper ids
  kRecordKindCount
};

// PLAIN: the offset in the image; TAGGED: offset x 16 + 1 (records.hpp).
enum LinkForm : uint8_t { kLinkPlain, kLinkTagged };

// How many records a link reaches.
enum LinkCount : uint8_t {
  kCountOne,    // the target
  kCountList,   // the target and the records its own `next` row reaches
  kCountNext,   // the record's own link to the next record of its list
  kCountArray,  // a block of `count` PLAIN links (count: the u32 at countField), each to a target;
                // the first 0 ends the targets
  kCountPairedArray,  // as kCountArray, paired with the next row's array of the same count: the
                      // builder writes their targets pair by pair, then both arrays
  kCountItems,        // `count` consecutive targets (count: the u32 at countField)
  kCountInline,       // `countField` PLAIN links stored in the record itself, from the offset on
};

// Where a target lies against the record that links it (as the builder
// places it, and as the check demands it).
enum LinkPlace : uint8_t {
  kPlaceAnywhere,
  kPlaceBefore,    // at a lower offset: lists written from the last element, nested blocks
  kPlaceAfter,     // at a higher offset: the entries of a rule
  kPlaceAdjacent,  // right after the record: the Exclusive records
};

// What the link has to do with its target.
enum LinkRole : uint8_t {
  kRoleOwns,         // reached through this link alone; written with the record
  kRoleShares,       // rule records, reached along several paths; written once in the rule section
  kRoleNames,        // a record some other link owns
  kRoleOwnsInBase,   // owns it in a base node (variant 0), names it in a numbered variant or
                     // an Identity node
};

// How the compiler's state holds the link before the image exists.
enum LinkSource : uint8_t {
  kSourceAddress,       // the address of the compiler's record
  kSourceRule,          // a rule reference (class | number): RulFindReferencedRule
  kSourceCommandText,   // none; the element's length holds the CommandString number
  kSourceKeyword,       // none; the first Exclusive record of the node's keyword
  kSourceCompilerList,  // none; the compiler keeps the records in a list of its own
};

struct DescriptionLink {
  DescriptionRecord from;
  uint16_t offset;  // of the link field in `from`
  LinkForm form;
  DescriptionRecord to;
  LinkCount count;
  uint16_t countField;  // kCountArray, kCountPairedArray, kCountItems: offset of the u32 count;
                        // kCountInline: the number of links
  LinkPlace place;
  LinkRole role;
  LinkSource source;
  const char *name;  // what the dump calls the field
};


// The rows of one record kind, in table order.
struct DescriptionLinkRows {
  const DescriptionLink *first;
  int count;
};

// What the table tells of each record kind, found once when the table is
// compiled (the walkers look it up for every record they meet).
struct DescriptionRecordFacts {
  DescriptionLinkRows rows;
  const DescriptionLink *next;  // the row of its link to the next record of its list, or null
  uint32_t size;                // the byte size of a record of fixed size; 0 for texts, cells, papers
  uint32_t unit;                // the byte size of one counted target (cells 4, papers 2), else size
};
struct DescriptionRecordFactsTable {
  DescriptionRecordFacts kind[kRecordKindCount];
};

// The table itself, as a constant expression.
#include "core/description/link_table.hpp"  // IWYU pragma: export

inline DescriptionLinkRows RulLinksOf(DescriptionRecord kind) {
  return kind < kRecordKindCount ? kDescriptionRecordFacts.kind[kind].rows : DescriptionLinkRows{nullptr, 0};
}

// The visitor: calls visit(link, field) for each row of the record kind, in
// table order, with the address of the link field in `record`.
template <typename Record, typename Visit>
void RulVisitLinks(DescriptionRecord kind, Record *record, Visit &&visit) {
  const DescriptionLinkRows rows = RulLinksOf(kind);
  for (int i = 0; i < rows.count; ++i) {
    const DescriptionLink &link = rows.first[i];
    visit(link, reinterpret_cast<Record *>(reinterpret_cast<uintptr_t>(record) + link.offset));
  }
}

// The row of the record kind's own link to the next record of its list,
// null when the kind has none.
inline const DescriptionLink *RulNextLink(DescriptionRecord kind) {
  return kind < kRecordKindCount ? kDescriptionRecordFacts.kind[kind].next : nullptr;
}

// A link field's value (an image from disk may place records at any even
// offset: read and written by copy).
inline uint64_t RulReadLink(const void *field) {
  uint64_t value;
  std::memcpy(&value, field, sizeof value);
  return value;
}
inline void RulWriteLink(void *field, uint64_t value) { std::memcpy(field, &value, sizeof value); }
// The u32 count of a counted link, read from its record.
uint32_t RulLinkCount(const DescriptionLink &link, const void *record);

// Calls visit(kind, record) for each record of the list that starts at
// `first`, a record of `kind`, following each kind's next row. Only where
// links are addresses: the compiler's state or a fixed-up image.
template <typename Visit>
void RulForEachInList(DescriptionRecord kind, const void *first, Visit &&visit);

// The byte size of a record of fixed size; 0 for texts, cells and papers.
inline uint32_t RulRecordSize(DescriptionRecord kind) {
  return kind < kRecordKindCount ? kDescriptionRecordFacts.kind[kind].size : 0;
}
// The byte size of one target of a kind that is counted (cells 4, papers 2),
// else RulRecordSize.
inline uint32_t RulRecordUnit(DescriptionRecord kind) {
  return kind < kRecordKindCount ? kDescriptionRecordFacts.kind[kind].unit : 0;
}
// The record of a node's value data by the node's kind word (kRecordKindCount
// for no value data).
DescriptionRecord RulValueRecord(uint16_t nodeKind);
// The record of a command element by its kind word (kRecordKindCount for an
// unknown kind).
DescriptionRecord RulElementRecord(uint64_t elementKind);
// The record a link reaches: its row's target, or for value data and
// command elements the record that `from` (the node) or `target` (the
// element's own kind word, at its offset 8) decides. kRecordKindCount when
// they decide none.
DescriptionRecord RulDecideTargetRecord(const DescriptionLink &link, const void *from, const void *target);
inline DescriptionRecord RulTargetRecord(const DescriptionLink &link, const void *from, const void *target) {
  return link.to == kRecordValues || link.to == kRecordElement ? RulDecideTargetRecord(link, from, target) : link.to;
}
// The rule list (RuleClassIndex) whose records a TAGGED link reaches, and
// the record kind of a rule list's records.
int RulRuleListOf(DescriptionRecord kind);
DescriptionRecord RulRuleRecordOf(int list);

template <typename Visit>
void RulForEachInList(DescriptionRecord kind, const void *first, Visit &&visit) {
  const uint8_t *at = static_cast<const uint8_t *>(first);
  while (at && kind < kRecordKindCount) {
    visit(kind, at);
    const DescriptionLink *next = RulNextLink(kind);
    if (!next) return;
    const auto *following = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(RulReadLink(at + next->offset)));
    if (following) kind = RulTargetRecord(*next, at, following);
    at = following;
  }
}
