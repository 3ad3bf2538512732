// A canonical text dump of a compiled description: every node with its
// choices, paper areas, papers, font pairs and value records, the item
// slots, the Exclusive records, the command groups with their blocks and
// elements, the font lists, and every rule reached from them with its
// entries and condition cells.
//
// The dump reads the description through a view, so the same text comes
// from the compiler's state and from a fixed-up image: links that differ
// between the two (rule references, which are numbers while compiling and
// addresses in an image; the text of a command-string element; a node's
// Exclusive record, which the image builder fills in) are followed by the
// view's functions. Nothing in the text depends on an address: rules are
// named by labels given in the order the walk first meets them (J1, I1, A1,
// T1, AA1, AL1), so two images of one description dump the same text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/description/compiler.hpp"
#include "core/description/records.hpp"

struct DescriptionView {
  const CompiledDescription *header;
  const ExclusiveRecord *exclusives;  // the first record, chained by `next`
  // What a TAGGED field names, by the rule list of its class (kRuleJudge:
  // the first condition cell; the others: the rule's first entry); null for
  // none.
  const void *(*rule)(const DescriptionView *view, int list, RuleLink link);
  // The text of a command-string element and its length with the NUL; null
  // when it names no text.
  const char *(*commandText)(const DescriptionView *view, const StringCommandElement *element, uint64_t *length);
  // The first Exclusive record with the node's keyword id, null when none.
  const ExclusiveRecord *(*nodeExclusive)(const DescriptionView *view, const DescriptionNode *node);
  const void *source;  // the compiler state or the image
};

// A view of the compiler's state (before the image is built).
void RulViewCompiler(DescriptionView *view, const DescriptionCompiler *state);
// A view of an image after the fix-up, whose links are all addresses.
void RulViewImage(DescriptionView *view, const CompiledDescription *image);

struct DumpSink {
  void (*write)(void *context, const char *text, size_t length);
  void *context;
};

// Writes the dump of the view's description to the sink. 1, or 0 when
// memory for the walk fails (the text is then incomplete).
int RulDumpDescription(const DescriptionView *view, const DumpSink *sink);
