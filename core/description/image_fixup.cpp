// The fix-up of a stored image: every PLAIN link becomes image start +
// offset, every TAGGED link image start + offset / 16, walking the image
// through the link table (links.hpp). Rule entries and condition cells may
// be reached along several paths, so a TAGGED link is converted only while
// bit 0 is set, and a chain stops at a link already converted: the rest of
// it was converted when it was first met.
#include <atomic>

#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/description/links.hpp"

namespace {

constinit std::atomic<uint32_t> g_lastStamp{0};

// An image's start, for converting its links.
struct Fix {
  uint8_t *start;
};

// A stored link as an address; 0 stays 0, and a TAGGED link without bit 0
// is one converted already.
uint64_t Converted(const Fix &f, LinkForm form, uint64_t stored) {
  if (form == kLinkTagged) return (stored & 1) ? reinterpret_cast<uintptr_t>(f.start + (stored >> 4)) : stored;
  return stored ? reinterpret_cast<uintptr_t>(f.start + stored) : 0;
}

// True when the link still needs converting.
bool Pending(LinkForm form, uint64_t stored) {
  return form == kLinkTagged ? (stored & 1) != 0 : stored != 0;
}

void FixRecord(const Fix &f, DescriptionRecord kind, uint8_t *record);

// A target and the records its list reaches from it.
[[gnu::always_inline]] inline void FixList(const Fix &f, const DescriptionLink &link, const uint8_t *from,
                                             uint8_t *target) {
  DescriptionRecord kind = RulTargetRecord(link, from, target);
  for (uint8_t *at = target; at && kind < kRecordKindCount;) {
    if (RulLinksOf(kind).count) FixRecord(f, kind, at);  // texts and cells link nothing
    const DescriptionLink *next = RulNextLink(kind);
    if (!next) return;
    uint8_t *field = at + next->offset;
    const uint64_t stored = RulReadLink(field);
    if (!Pending(next->form, stored)) return;
    RulWriteLink(field, Converted(f, next->form, stored));
    uint8_t *following = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(RulReadLink(field)));
    if (following) kind = RulTargetRecord(*next, at, following);
    at = following;
  }
}

// Converts one link of a record and walks what the link owns or shares.
[[gnu::always_inline]] inline void FixLink(const Fix &f, const DescriptionLink &link, uint8_t *record, uint8_t *field) {
  if (link.count == kCountInline) {
    // Inline links are PLAIN (the node slots), most of them 0: written
    // without a branch.
    const uint64_t base = reinterpret_cast<uintptr_t>(f.start);
    for (uint8_t *at = field, *end = field + 8 * link.countField; at < end; at += 8) {
      const uint64_t stored = RulReadLink(at);
      RulWriteLink(at, stored + (stored ? base : 0));
    }
    return;
  }
  const uint64_t stored = RulReadLink(field);
  if (!Pending(link.form, stored)) return;
  RulWriteLink(field, Converted(f, link.form, stored));
  uint8_t *target = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(RulReadLink(field)));
  if (link.role == kRoleNames || link.count == kCountItems) return;
  // Numbered variants and Identity nodes share their base node's data.
  if (link.role == kRoleOwnsInBase && reinterpret_cast<const DescriptionNode *>(record)->variant != 0) return;
  if (link.count == kCountArray || link.count == kCountPairedArray) {
    // The array's links up to the first 0 (RulCheckImage allows none after it).
    for (uint32_t i = 0, n = RulLinkCount(link, record); i < n; ++i) {
      const uint64_t entry = RulReadLink(target + 8 * i);
      if (!entry) break;
      RulWriteLink(target + 8 * i, Converted(f, link.form, entry));
      FixRecord(f, link.to, reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(RulReadLink(target + 8 * i))));
    }
    return;
  }
  FixList(f, link, record, target);
}

void FixRecord(const Fix &f, DescriptionRecord kind, uint8_t *record) {
  RulVisitLinks(kind, record, [&](const DescriptionLink &link, uint8_t *field) {
    if (link.count != kCountNext) FixLink(f, link, record, field);  // the list walk follows `next`
  });
}


// A fixed-up image's stamp, never 0.
CompiledDescription *Stamped(CompiledDescription *image) {
  uint32_t stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
  if (stamp == 0) stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;  // after 2^32 fix-ups
  image->stamp = stamp;
  return image;
}

// Converts the fields of one map, each in its form.
void FixMapped(const Fix &f, const uint64_t *map, uint32_t words, LinkForm form) {
  for (uint32_t w = 0; w < words; ++w) {
    for (uint64_t bits = map[w]; bits; bits &= bits - 1) {
      uint8_t *field = f.start + ((uint64_t{w} * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))) << 1);
      const uint64_t stored = RulReadLink(field);
      if (Pending(form, stored)) RulWriteLink(field, Converted(f, form, stored));
    }
  }
}

}  // namespace

CompiledDescription *RulFixUpDescription(CompiledDescription *image) {
  if (!image) return nullptr;
  const Fix f{reinterpret_cast<uint8_t *>(image)};
  FixRecord(f, kRecordHeader, reinterpret_cast<uint8_t *>(image));
  return Stamped(image);
}

CompiledDescription *RulFixUpCheckedDescription(CompiledDescription *image, const ImageLinkMap &links) {
  if (!image) return nullptr;
  const Fix f{reinterpret_cast<uint8_t *>(image)};
  FixMapped(f, links.plain, links.words, kLinkPlain);
  FixMapped(f, links.tagged, links.words, kLinkTagged);
  return Stamped(image);
}
