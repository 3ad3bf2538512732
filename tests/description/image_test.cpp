// The image builder, the check of stored images and the fix-up: every
// description of the project builds an image the check accepts and that
// dumps as the compiled state does; the builder's edge cases; hostile
// images the check refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/description/dump.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/model_database.hpp"
#include "description_helpers.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {
namespace image_test {

void append(void *context, const char *text, size_t length) { static_cast<std::string *>(context)->append(text, length); }

std::string dump(const DescriptionView &view) {
  std::string out;
  const DumpSink sink{append, &out};
  EXPECT_EQ(RulDumpDescription(&view, &sink), 1);
  return out;
}

std::string host_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stored image as bytes (the builder's block freed).
std::string stored(const std::string &text) {
  CompiledDescription *image = RulBuildImage(RulParseDescriptionBytes(text.data(), text.size(), nullptr));
  EXPECT_NE(image, nullptr);
  if (!image) return {};
  std::string bytes(reinterpret_cast<const char *>(image), image->imageSize);
  CfgFree(image);
  return bytes;
}

// A fixed-up copy of stored bytes, freed with the object.
struct Fixed {
  explicit Fixed(const std::string &bytes) {
    image = static_cast<CompiledDescription *>(CfgAlloc(bytes.size()));
    std::memcpy(image, bytes.data(), bytes.size());
    RulFixUpDescription(image);
  }
  ~Fixed() { CfgFree(image); }
  Fixed(const Fixed &) = delete;
  Fixed &operator=(const Fixed &) = delete;
  uint64_t offset(const void *address) const {
    return address ? static_cast<uint64_t>(static_cast<const uint8_t *>(address) - reinterpret_cast<uint8_t *>(image))
                   : 0;
  }
  std::string dump() const {
    DescriptionView view;
    RulViewImage(&view, image);
    return image_test::dump(view);
  }
  CompiledDescription *image = nullptr;
};

// The dump of the compiled state with its node list in the image's order:
// every numbered variant and Identity node moved to the front in turn.
std::string state_dump(const std::string &text) {
  const Compiled c = compile(text, false);
  EXPECT_NE(c.state, nullptr);
  DescriptionNode *front = nullptr, *back = nullptr, *backTail = nullptr;
  for (DescriptionNode *node = c.state->header->nodeList, *next; node; node = next) {
    next = node->next;
    if (node->variant) {
      node->next = front;
      front = node;
    } else {
      node->next = nullptr;
      (backTail ? backTail->next : back) = node;
      backTail = node;
    }
  }
  DescriptionNode *last = front;
  while (last && last->next) last = last->next;
  (last ? last->next : front) = back;
  c.state->header->nodeList = front;
  DescriptionView view;
  RulViewCompiler(&view, c.state);
  return dump(view);
}

uint64_t u64(const std::string &b, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
void put64(std::string &b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, sizeof v); }

// Every description of the project: the fixtures, the model's and the seeds
// of the description fuzz target, hostile statements included.
std::vector<std::string> project_descriptions() {
  std::vector<std::string> texts = {fixture("rules.mdd"), fixture("declarations.mdd"), fixture("mismatched.mdd"),
                                    host_file(MELV_MODEL_DESCRIPTION)};
  for (const auto &seed : std::filesystem::directory_iterator(MELV_DESCRIPTION_SEEDS))
    texts.push_back(host_file(seed.path().c_str()));
  return texts;
}

// Every description of the project: its image passes the check, two builds
// are the same bytes, and the fixed-up image dumps as the compiled state.
TEST(Image, EveryDescriptionBuildsACheckedImageThatDumpsAsCompiled) {
  for (const std::string &text : project_descriptions()) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string bytes = stored(text);
    if (bytes.size() == sizeof(CompiledDescription)) continue;  // nothing compiled: no cache file (below)
    const char *why = RulCheckImage(bytes.data(), bytes.size());
    EXPECT_EQ(why, nullptr) << why;
    EXPECT_EQ(stored(text), bytes);
    const Fixed fixed(bytes);
    EXPECT_EQ(fixed.dump(), state_dump(text));
  }
}

// The readers take a node's links as typed fields, so every node, its value
// data and its Exclusive record land on 8-byte boundaries in every
// description, whatever the counts of paper ids and condition cells before
// them (the fixtures' trays list two and three papers).
TEST(Image, EveryDescriptionsNodesLieOnEightByteBoundaries) {
  for (const std::string &text : project_descriptions()) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string bytes = stored(text);
    int nodes = 0;
    for (uint64_t at = u64(bytes, offsetof(CompiledDescription, nodeList)); at != 0;
         at = u64(bytes, at + offsetof(DescriptionNode, next))) {
      ASSERT_LT(at, bytes.size());
      EXPECT_EQ(at % 8, 0u) << "node " << nodes;
      EXPECT_EQ(u64(bytes, at + offsetof(DescriptionNode, values)) % 8, 0u) << "node " << nodes;
      EXPECT_EQ(u64(bytes, at + offsetof(DescriptionNode, exclusive)) % 8, 0u) << "node " << nodes;
      ++nodes;
    }
    EXPECT_EQ(u64(bytes, offsetof(CompiledDescription, exclusives)) % 8, 0u);
    if (text == host_file(MELV_MODEL_DESCRIPTION)) {
      EXPECT_GT(nodes, 100);
    }
  }
}

// The load's fix-up from the fields the check met converts exactly what the
// walking fix-up converts: the two give the same bytes at the same address
// for every description of the project, and a refused image leaves no map.
TEST(Image, TheFixUpFromTheCheckedFieldsIsTheWalkingFixUp) {
  for (const std::string &text : project_descriptions()) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string bytes = stored(text);
    if (bytes.size() == sizeof(CompiledDescription)) continue;
    ImageLinkMap links{};
    ASSERT_EQ(RulCheckImageLinks(bytes.data(), bytes.size(), &links), nullptr);
    auto *image = static_cast<CompiledDescription *>(CfgAlloc(bytes.size()));
    std::memcpy(image, bytes.data(), bytes.size());
    RulFixUpDescription(image);
    image->stamp = 0;
    const std::string walked(reinterpret_cast<const char *>(image), bytes.size());
    std::memcpy(image, bytes.data(), bytes.size());
    RulFixUpCheckedDescription(image, links);
    EXPECT_NE(image->stamp, 0u);
    image->stamp = 0;
    EXPECT_TRUE(walked == std::string(reinterpret_cast<const char *>(image), bytes.size()));
    CfgFree(image);
    RulFreeImageLinkMap(&links);
  }
  const std::string model = stored(host_file(MELV_MODEL_DESCRIPTION));
  ImageLinkMap links{};
  EXPECT_NE(RulCheckImageLinks(model.data(), model.size() - 1, &links), nullptr);
  EXPECT_EQ(links.plain, nullptr);
  EXPECT_EQ(links.tagged, nullptr);
}

// The check's walk unrolled per record kind against the walk through the
// row visitor: the same verdict and the same link fields met, for every
// description of the project and for images damaged at random (link
// fields pointed elsewhere in the image, forms spoiled, bytes flipped).
TEST(Image, TheUnrolledCheckJudgesAsTheVisitingCheck) {
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto random = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  const auto agree = [](const std::string &bytes) {
    ImageLinkMap planned{}, visited{};
    const char *why = RulCheckImageLinks(bytes.data(), bytes.size(), &planned);
    const char *visitedWhy = RulCheckImageLinksByVisitor(bytes.data(), bytes.size(), &visited);
    EXPECT_STREQ(why, visitedWhy);
    if (!why && !visitedWhy) {
      EXPECT_EQ(planned.words, visited.words);
      EXPECT_EQ(std::memcmp(planned.plain, visited.plain, planned.words * sizeof(uint64_t)), 0);
      EXPECT_EQ(std::memcmp(planned.tagged, visited.tagged, planned.words * sizeof(uint64_t)), 0);
    }
    RulFreeImageLinkMap(&planned);
    RulFreeImageLinkMap(&visited);
    return why != nullptr;
  };
  int refused = 0, damaged = 0;
  for (const std::string &text : project_descriptions()) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string valid = stored(text);
    if (valid.size() <= sizeof(CompiledDescription)) continue;
    EXPECT_FALSE(agree(valid));
    for (int round = 0; round < 60; ++round) {
      std::string bytes = valid;
      const size_t field = kImageHeaderSize + 8 * (random() % ((bytes.size() - kImageHeaderSize) / 8));
      const uint64_t other = 2 * (random() % (bytes.size() / 2));
      switch (round % 4) {
        case 0: put64(bytes, field, other); break;                   // a PLAIN link elsewhere
        case 1: put64(bytes, field, (other << 4) | 1); break;         // a TAGGED link elsewhere
        case 2: put64(bytes, field, u64(bytes, field) ^ 1); break;    // a form spoiled
        default: bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255); break;
      }
      if (bytes == valid) continue;
      ++damaged;
      refused += agree(bytes);
    }
  }
  EXPECT_GT(damaged, 0);
  EXPECT_GT(refused, 0);
}

// Without nodes, rules, texts and groups the image is its header alone,
// which no cache file may be: such a description is compiled every time.
TEST(Image, AnEmptyDescriptionIsItsHeaderAlone) {
  const std::string bytes = stored("*FileVersion: 9.00\n");
  EXPECT_EQ(bytes.size(), 15952u);
  EXPECT_NE(RulCheckImage(bytes.data(), bytes.size()), nullptr);
  const Fixed fixed(bytes);
  EXPECT_EQ(fixed.image->nodeList, nullptr);
  for (int i = 0; i < kNodeSlotCount; ++i) EXPECT_EQ(fixed.image->nodeSlots[i], nullptr);
}

TEST(Image, TheHeaderHoldsTheVersionTheSizeAndStoredLinks) {
  const std::string bytes = stored(fixture("rules.mdd"));
  EXPECT_EQ(std::memcmp(bytes.data(), u"9.00", 10), 0);
  uint32_t size = 0;
  std::memcpy(&size, bytes.data() + 32, 4);
  EXPECT_EQ(size, bytes.size());
  // Header links are offsets: even and inside the image.
  for (size_t at : {size_t{40}, size_t{15864}, size_t{15872}, size_t{15880}, size_t{15912}, size_t{15920},
                    size_t{15928}, size_t{15936}}) {
    SCOPED_TRACE(at);
    const uint64_t link = u64(bytes, at);
    EXPECT_NE(link, 0u);
    EXPECT_EQ(link % 2, 0u);
    EXPECT_GE(link, 15952u);
    EXPECT_LT(link, bytes.size());
  }
  // Padding and reserved bytes are zero: the reserved word and the node's tail.
  EXPECT_EQ(u64(bytes, 32) >> 32, 0u);
  const uint64_t node = u64(bytes, 40);
  EXPECT_EQ(u64(bytes, node + 40) >> 16, 0u);
}

TEST(Image, JudgesWithoutExclusiveRecordsKeepTheirCells) {
  const std::string text =
      "*Judge 1: MVX_dmCopies > 1\n*Judge 2=Two: MVX_dmCopies == 2\n*CommandString 1: \"A\"\n"
      "*CommandGroup: JobStart { Command: Two { Type: StringType 1 } }\n"
      "*OpenUI *MVX_dmCopies: Numeric\n*CloseUI: *MVX_dmCopies\n";
  const std::string bytes = stored(text);
  ASSERT_EQ(RulCheckImage(bytes.data(), bytes.size()), nullptr);
  EXPECT_EQ(u64(bytes, 15936), 0u);  // no Exclusive records
  // The node section starts right after the cells of both Judges (4 each).
  EXPECT_EQ(u64(bytes, 40), 15952u + 32u);
  const Fixed fixed(bytes);
  const CommandElement *element = fixed.image->jobStart->thenList;  // the conditional block
  ASSERT_TRUE(element && element->kind == kElementBlock);
  const CommandBlock *block = reinterpret_cast<const BlockCommandElement *>(element)->block;
  const auto *cells = RulLinkTarget<const RpnCell>(block->condition);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(fixed.offset(cells), 15952u + 16u);  // Judge 2
  const uint16_t copies = compile(text, false).node("MVX_dmCopies")->itemId;
  EXPECT_EQ(cells_text(cells, 4), "i" + std::to_string(copies) + " 2 == end");
}

TEST(Image, ExclusiveRecordsWithoutRulesStoreNoReferences) {
  const std::string text = "*Exclusive: { MVX_dmCopies NULL NULL NULL NULL NULL NULL NULL }\n"
                           "*Exclusive: { MVX_dmCollate Judge1 Judge2 Item3 Alert4 Transact5 Transact6 Judge7 }\n";
  const std::string bytes = stored(text);
  ASSERT_EQ(RulCheckImage(bytes.data(), bytes.size()), nullptr);
  const uint64_t first = u64(bytes, 15936);
  EXPECT_EQ(first, 15952u);
  EXPECT_EQ(u64(bytes, first), first + 72);  // next, PLAIN
  EXPECT_EQ(u64(bytes, first + 72), 0u);
  for (size_t record : {first, first + 72})
    for (size_t field = 8; field < 64; field += 8) EXPECT_EQ(u64(bytes, record + field), 0u) << record << " " << field;
  EXPECT_EQ(bytes.size(), 15952u + 2 * 72u);
}

// An Identity node keeps its own item's slot; a numbered variant never
// takes its base's; both share the base's value data.
TEST(Image, SlotsOfIdentityNodesAndVariants) {
  const std::string text = fixture("rules.mdd");
  const Compiled c = compile(text, false);
  const uint16_t orientation = c.node("MVX_dmOrientation")->itemId;
  const uint16_t media = c.node("MVX_kdmMediaType")->itemId;
  const std::string bytes = stored(text);
  const Fixed fixed(bytes);
  const DescriptionNode *base = fixed.image->nodeSlots[RulNodeSlotIndex(orientation)];
  const DescriptionNode *identity = fixed.image->nodeSlots[RulNodeSlotIndex(media)];
  ASSERT_NE(base, nullptr);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(base->variant, 0u);
  EXPECT_TRUE(identity->kind & kKindIdentity);
  EXPECT_EQ(identity->keywordId, keyword_id("MVX_kdmMediaType"));
  const DescriptionNode *variant = nullptr;
  for (const DescriptionNode *n = fixed.image->nodeList; n; n = n->next)
    if (n->keywordId == base->keywordId && n->variant == 2) variant = n;
  ASSERT_NE(variant, nullptr);
  const void *baseValues = base->values, *variantValues = variant->values, *identityValues = identity->values;
  EXPECT_EQ(variantValues, baseValues);
  EXPECT_EQ(identityValues, baseValues);
  const void *baseTexts = base->optionCommand, *variantTexts = variant->optionCommand;
  EXPECT_NE(variantTexts, baseTexts);  // its own copy of the texts
  EXPECT_STREQ(variant->optionCommand->firstText, base->optionCommand->firstText);
  // Variants and Identity nodes come first in the list, base nodes after.
  EXPECT_NE(fixed.image->nodeList->variant, 0u);
}

// A Judge no statement declared is stored as 0; a Judge shared by two rules
// is stored once and fixed up once.
TEST(Image, UndeclaredJudgesAreZeroAndSharedOnesStoredOnce) {
  const std::string text =
      "*Judge 1: MVX_dmCopies > 1\n"
      "*Item 1: { IDS_ORIENTATION_PORTRAIT Judge1 Judge9 Judge1 }\n"
      "*Item 2: { IDS_ORIENTATION_LANDSCAPE Judge1 NULL NULL }\n"
      "*Exclusive: { MVX_dmOrientation Judge9 Judge1 Item1 NULL NULL NULL Judge1 }\n"
      "*Exclusive: { MVX_dmCopies NULL NULL Item2 NULL NULL NULL NULL }\n";
  const std::string bytes = stored(text);
  ASSERT_EQ(RulCheckImage(bytes.data(), bytes.size()), nullptr);
  const uint64_t judge = (15952u << 4) | 1;
  const size_t item1 = 15952 + 16, item2 = item1 + 40, exclusive = item2 + 40;
  EXPECT_EQ(u64(bytes, item1 + 8), judge);
  EXPECT_EQ(u64(bytes, item1 + 16), 0u);  // Judge 9 is not declared
  EXPECT_EQ(u64(bytes, item1 + 24), judge);
  EXPECT_EQ(u64(bytes, item2 + 8), judge);
  EXPECT_EQ(u64(bytes, exclusive + 8), 0u);
  EXPECT_EQ(u64(bytes, exclusive + 16), judge);
  EXPECT_EQ(u64(bytes, exclusive + 24), (item1 << 4) | 1);
  EXPECT_EQ(u64(bytes, exclusive + 72 + 24), (item2 << 4) | 1);
  const Fixed fixed(bytes);
  const ExclusiveRecord *r = fixed.image->exclusives;
  const auto *entry = RulLinkTarget<const ItemRuleEntry>(r->itemRule);
  EXPECT_EQ(fixed.offset(RulLinkTarget<const void>(entry->judge1)), 15952u);
  EXPECT_EQ(entry->judge1, r->judge2);
  EXPECT_EQ(entry->judge1, entry->judge3);
  const uint16_t copies = compile(text, false).node("MVX_dmCopies") ? 0 : 0;
  (void)copies;
  EXPECT_EQ(cells_text(RulLinkTarget<const RpnCell>(r->judge3), 4).substr(0, 1), "i");
  EXPECT_EQ(cells_text(RulLinkTarget<const RpnCell>(r->judge3), 4).substr(cells_text(RulLinkTarget<const RpnCell>(r->judge3), 4).size() - 7), "1 > end");
}

TEST(Image, EveryAllocationOfABuildMayFail) {
  const std::string text = fixture("rules.mdd");
  const std::string whole = stored(text);
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 1000);
    DescriptionCompiler *state = RulParseDescriptionBytes(text.data(), text.size(), nullptr);
    ASSERT_NE(state, nullptr);
    const LONG live = PlatTestLiveBlocks();
    PlatTestFailAllocation(n, FALSE);
    CompiledDescription *image = RulBuildImage(state);
    PlatTestFailAllocation(0, FALSE);
    if (image) {
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(image), image->imageSize), whole);
      CfgFree(image);
      break;
    }
    EXPECT_LT(PlatTestLiveBlocks(), live);  // the state went with the failed build
  }
  EXPECT_GT(n, 3);
}

// Hostile images: each is refused by the check.
TEST(Image, TheCheckRefusesHostileImages) {
  const std::string valid = stored(fixture("rules.mdd"));
  ASSERT_EQ(RulCheckImage(valid.data(), valid.size()), nullptr);
  const Fixed fixed(valid);
  const CompiledDescription &h = *fixed.image;
  const uint64_t node = fixed.offset(h.nodeList), second = fixed.offset(h.nodeList->next);
  const uint64_t jobStart = fixed.offset(h.jobStart);
  const CommandElement *nested = nullptr;
  for (const CommandElement *e = h.jobStart->thenList; e; e = e->next)
    if (e->kind == kElementBlock) nested = e;
  ASSERT_NE(nested, nullptr);
  const uint64_t element = fixed.offset(nested);
  const uint64_t innerBlock = fixed.offset(reinterpret_cast<const BlockCommandElement *>(nested)->block);
  const uint64_t exclusive = fixed.offset(h.exclusives);
  const uint64_t item = fixed.offset(RulLinkTarget<const void>(h.exclusives->itemRule));
  const uint64_t text = fixed.offset(h.uiResDllName);
  const uint64_t variantValues = fixed.offset(h.nodeList->values);
  const size_t size = valid.size();
  const struct {
    const char *name;
    std::function<void(std::string &)> spoil;
  } cases[] = {
      {"an odd PLAIN link", [](std::string &b) { put64(b, 40, u64(b, 40) + 1); }},
      {"a link into the header", [](std::string &b) { put64(b, 40, 48); }},
      {"a link past the end", [size](std::string &b) { put64(b, 40, size); }},
      {"a record running past the end", [size](std::string &b) { put64(b, 40, size - 8); }},
      {"a TAGGED link without bit 0", [exclusive](std::string &b) { put64(b, exclusive + 24, u64(b, exclusive + 24) - 1); }},
      {"a TAGGED link to offset 0", [exclusive](std::string &b) { put64(b, exclusive + 32, 1); }},
      {"a TAGGED link past 32 bits", [exclusive](std::string &b) { put64(b, exclusive + 24, u64(b, exclusive + 24) | (1ull << 40)); }},
      {"a node linking to itself", [node](std::string &b) { put64(b, node, node); }},
      {"a node linking forward", [node, second](std::string &b) { put64(b, second, node); }},
      {"a rule entry linking back", [item](std::string &b) { put64(b, item, (item << 4) | 1); }},
      {"a block nested in itself", [element, jobStart](std::string &b) { put64(b, element + 16, jobStart); }},
      {"a block nested twice", [element, innerBlock](std::string &b) {
         // the first element names the nested block too
         (void)element;
         const uint64_t first = u64(b, innerBlock + 8);
         if (first) put64(b, first + 8, 3), put64(b, first + 16, innerBlock);
       }},
      {"an element of an unknown kind", [element](std::string &b) { put64(b, element + 8, 9); }},
      {"a text without its terminator", [text, size](std::string &b) {
         for (size_t i = text; i < size; ++i) b[i] = 'A';
       }},
      {"a node kind with unknown bits", [node](std::string &b) { b[node + 39] = 0x40; }},
      {"a variant naming no base data", [node, variantValues](std::string &b) { put64(b, node + 24, variantValues + 24); }},
      {"an Exclusive record out of step", [exclusive](std::string &b) { put64(b, exclusive, exclusive + 80); }},
      {"a count past the image", [](std::string &b) { b[15944 + 3] = 0x10; }},
      {"a slot naming no node", [node](std::string &b) { put64(b, 48, node + 8); }},
      {"an unterminated version", [](std::string &b) { std::memset(b.data(), 'A', 32); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = valid;
    c.spoil(bytes);
    EXPECT_NE(bytes, valid);
    EXPECT_NE(RulCheckImage(bytes.data(), bytes.size()), nullptr);
  }
  EXPECT_NE(RulCheckImage(valid.data(), 15952), nullptr);
  EXPECT_NE(RulCheckImage(valid.data(), valid.size() - 1), nullptr);
  EXPECT_NE(RulCheckImage(nullptr, 0), nullptr);
}

// An image that places a record two bytes off its 8-byte boundary (as the
// older layout did after an odd count of paper ids) is refused: the readers
// would meet it misaligned. The tray choice moves into its text's padding.
TEST(Image, TheCheckRefusesARecordOffItsAlignment) {
  std::string bytes = stored(fixture("rules.mdd"));
  const Fixed fixed(bytes);
  const DescriptionNode *slot = fixed.image->nodeList;
  while (slot && slot->kind != kKindPickSlot) slot = slot->next;
  ASSERT_NE(slot, nullptr);
  const uint64_t choice = fixed.offset(slot->values), moved = choice - 2;
  ASSERT_EQ(bytes.substr(moved, 2), std::string(2, '\0'));
  bytes.replace(moved, sizeof(SlotChoice), bytes.substr(choice, sizeof(SlotChoice)));
  bytes[moved + sizeof(SlotChoice)] = bytes[moved + sizeof(SlotChoice) + 1] = 0;
  put64(bytes, fixed.offset(slot) + offsetof(DescriptionNode, values), moved);
  EXPECT_STREQ(RulCheckImage(bytes.data(), bytes.size()), "a record lies off its alignment");
}

}  // namespace image_test
}  // namespace
}  // namespace melv::test
