// The check of a stored image before its fix-up. A cache file is outside
// input (three libraries load it, one inside the print spooler's process),
// so nothing of it is trusted: the whole image is walked as the fix-up and
// its readers will walk it.
//
// Accepted only when every link is 0 or in its field's form (PLAIN even,
// TAGGED offset x 16 + 1) and inside the image with its whole record; every
// record lies on its natural alignment (8 for records with links, 4 for
// condition cells and numeric ranges, 2 for paper ids, string limits and
// UTF-16 texts; a cache file of the older, unpadded layout is refused and
// so rebuilt); every record and text is reached once and overlaps no other (a shared rule entry
// or condition is the same record met again); node kinds use only the bits
// of the type words, choice lists are read by RulNodeValueShape alone, a
// variant's value data is a base node's data of its shape; conditions are
// well formed (RulValidateCondition); counts fit the image; texts end
// inside the image, a command-string element's length agreeing; the image
// is below kImageSizeLimit; and no walk can go round: nodes, choices, page
// areas and command elements lie before the record that links them, rule
// entries after it, each Exclusive record 72 bytes after the last, and a
// nested command block before its element, at most kMaxImageBlockDepth
// deep. The compiler's images always pass.
#pragma once

#include <cstddef>
#include <cstdint>

// Nesting of command blocks the check follows (the compiler nests less).
inline constexpr int kMaxImageBlockDepth = 128;

// Null when the stored image of `size` bytes passes, else why it does not.
// (Out of memory for the walk also refuses it.)
const char *RulCheckImage(const void *image, size_t size);

// The link fields of a passed image that its fix-up converts, as the check
// met them: a bit per even offset, one map for PLAIN fields and one for
// TAGGED ones. With it the load fixes an image up without walking it a
// second time (RulFixUpCheckedDescription).
struct ImageLinkMap {
  uint64_t *plain;
  uint64_t *tagged;
  uint32_t words;  // of each map
};
// RulCheckImage that also fills `links` (when given) on a pass; a refused
// image leaves it empty. Freed with RulFreeImageLinkMap.
const char *RulCheckImageLinks(const void *image, size_t size, ImageLinkMap *links);
void RulFreeImageLinkMap(ImageLinkMap *links);

// RulCheckImageLinks walking each record's rows through RulVisitLinks
// instead of the rows unrolled per kind: the reference the unrolled walk
// must always agree with (same verdict, same link map).
const char *RulCheckImageLinksByVisitor(const void *image, size_t size, ImageLinkMap *links);
