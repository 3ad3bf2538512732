// The canonical dump of a compiled description, its image view, and the
// model's own description file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/description/conditions.hpp"
#include "core/description/dump.hpp"
#include "core/description/links.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/template_context.hpp"
#include "description_helpers.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {
namespace dump_test {

void append(void *context, const char *text, size_t length) { static_cast<std::string *>(context)->append(text, length); }

std::string read_host_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string dump(const DescriptionView &view) {
  std::string out;
  const DumpSink sink{append, &out};
  EXPECT_EQ(RulDumpDescription(&view, &sink), 1);
  return out;
}

std::string dump_state(const DescriptionCompiler *state) {
  DescriptionView view;
  RulViewCompiler(&view, state);
  return dump(view);
}

// Turns every compile-time link of the state into the address of what it
// names, by the sources the link table gives, so that the image view can
// read the state as it would read a fixed-up image.
void link_in_place(DescriptionCompiler *s) {
  auto resolve = [s](DescriptionRecord kind, const uint8_t *bytes) {
    uint8_t *record = const_cast<uint8_t *>(bytes);
    RulVisitLinks(kind, record, [&](const DescriptionLink &link, uint8_t *field) {
      if (link.source == kSourceRule) {
        const RuleHeader *rule = RulFindReferencedRule(s, RulRuleListOf(link.to), RulReadLink(field));
        RulWriteLink(field, rule && rule->payload ? RulLinkOf(rule->payload) : 0);
      } else if (link.source == kSourceCommandText) {
        auto *element = reinterpret_cast<StringCommandElement *>(record);
        const RuleHeader *text = RulFindCommandString(s, static_cast<int32_t>(element->length));
        element->text = text ? static_cast<char *>(text->payload) : nullptr;
        element->length = text ? text->length : 0;
      } else if (link.source == kSourceKeyword) {
        const ExclusiveRecord *first = nullptr;
        RulForEachInList(kRecordExclusive, s->exclusives, [&](DescriptionRecord, const uint8_t *at) {
          const auto *r = reinterpret_cast<const ExclusiveRecord *>(at);
          if (!first && r->keywordId == reinterpret_cast<DescriptionNode *>(record)->keywordId) first = r;
        });
        RulWriteLink(field, RulLinkOf(first));
      } else if (link.source == kSourceCompilerList) {
        RulWriteLink(field, RulLinkOf(s->exclusives));
      }
    });
  };
  // Rule entries once each, through the compiler's rule lists.
  for (int list = kRuleItem; list < kRuleClassCount; ++list)
    for (RuleHeader *rule = s->rules[list].first; rule; rule = rule->next)
      RulForEachInList(RulRuleRecordOf(list), rule->payload, resolve);
  // Every other record through what the header owns.
  std::function<void(DescriptionRecord, const uint8_t *)> walk = [&](DescriptionRecord kind, const uint8_t *record) {
    resolve(kind, record);
    RulVisitLinks(kind, record, [&](const DescriptionLink &link, const uint8_t *field) {
      const bool owns = link.role == kRoleOwns ||
                        (link.role == kRoleOwnsInBase && reinterpret_cast<const DescriptionNode *>(record)->variant == 0);
      const auto *target = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(RulReadLink(field)));
      if (!owns || !target || link.count == kCountNext || link.count == kCountItems) return;
      if (link.count == kCountArray || link.count == kCountPairedArray) {
        for (uint32_t i = 0, n = RulLinkCount(link, record); i < n && RulReadLink(target + 8 * i); ++i)
          walk(link.to, reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(RulReadLink(target + 8 * i))));
        return;
      }
      RulForEachInList(RulTargetRecord(link, record, target), target, walk);
    });
  };
  walk(kRecordHeader, reinterpret_cast<const uint8_t *>(s->header));
}

TEST(Dump, GoldenText) {
  const Compiled c = compile(fixture("rules.mdd"), false);
  ASSERT_NE(c.state, nullptr);
  EXPECT_EQ(c.problem_text(), "");
  EXPECT_EQ(dump_state(c.state), fixture("rules.dump"));
}

// The image view of the same records, linked as an image is, dumps the
// same text.
TEST(Dump, ImageViewReadsTheSameDescription) {
  for (const char *name : {"rules.mdd", "declarations.mdd"}) {
    SCOPED_TRACE(name);
    Compiled c = compile(fixture(name), false);
    ASSERT_NE(c.state, nullptr);
    const std::string compiled = dump_state(c.state);
    link_in_place(c.state);
    DescriptionView view;
    RulViewImage(&view, c.state->header);
    EXPECT_EQ(dump(view), compiled);
  }
}

// A shared Judge, Transact or value list is written once and named by the
// same label wherever it is met.
TEST(Dump, SharedRecordsOnce) {
  const Compiled c = compile(fixture("rules.mdd"), false);
  const std::string text = dump_state(c.state);
  auto count = [&text](const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\nJ1 cells"), 1u);
  EXPECT_EQ(count("\nT1\n"), 1u);
  EXPECT_EQ(count("choice 2026(IDS_ORIENTATION_PORTRAIT) command=\"PORTRAIT\""), 1u);
  EXPECT_EQ(count("values of node 0"), 2u);  // the numbered variant and the Identity node
}

TEST(Dump, EveryAllocationFailure) {
  const std::string text = fixture("rules.mdd");
  DescriptionCompiler *state = RulParseDescriptionBytes(text.data(), text.size(), nullptr);
  ASSERT_NE(state, nullptr);
  const std::string whole = dump_state(state);
  int failures = 0;
  for (LONG n = 1;; ++n) {
    ASSERT_LT(n, 10000);
    std::string out;
    const DumpSink sink{append, &out};
    DescriptionView view;
    RulViewCompiler(&view, state);
    const LONG live = PlatTestLiveBlocks();
    PlatTestFailAllocation(n, FALSE);
    const int done = RulDumpDescription(&view, &sink);
    PlatTestFailAllocation(0, FALSE);
    ASSERT_EQ(PlatTestLiveBlocks(), live) << "after failing allocation " << n;
    if (done) {
      EXPECT_EQ(out, whole);
      break;
    }
    ++failures;
  }
  EXPECT_GT(failures, 5);
  RulFreeDescriptionCompiler(state);
}

// The model's own description: it compiles clean, its first statement is
// the FileVersion the cache test reads, and its dump is the same every time.
TEST(ModelDescription, CompilesCleanAndDumpsStably) {
  const std::string text = read_host_file(MELV_MODEL_DESCRIPTION);
  ASSERT_FALSE(text.empty());
  const Compiled first = compile(text, false);
  ASSERT_NE(first.state, nullptr);
  EXPECT_EQ(first.problem_text(), "");
  const Compiled second = compile(text, false);
  EXPECT_EQ(dump_state(first.state), dump_state(second.state));

  DescriptionStatement statement;
  ASSERT_TRUE(RulCreateStatement(&statement));
  DescriptionSource source;
  RulOpenSourceBytes(&source, text.data(), text.size());
  ASSERT_EQ(RulReadStatement(&statement, &source), kReadStatement);
  EXPECT_STREQ(statement.keyword.text, "FileVersion");
  EXPECT_STREQ(statement.value.text, "9.00");
  RulCloseSource(&source);
  RulFreeStatement(&statement);

  const CompiledDescription &h = first.header();
  EXPECT_EQ(std::u16string(h.fileVersion), u"9.00");
  ASSERT_NE(h.uiResDllName, nullptr);
  EXPECT_EQ(std::u16string(h.uiResDllName), u"MELVUIUS.DLL");
  EXPECT_NE(h.jobStart, nullptr);
  EXPECT_NE(h.pageStart, nullptr);
  EXPECT_NE(h.pageEnd, nullptr);
  EXPECT_GT(h.deviceFontCount, 0u);
}

// The rules an Exclusive statement gives a keyword, as comparable rows.
std::vector<std::vector<RuleLink>> rules_of(const DescriptionCompiler *state, uint16_t keyword) {
  std::vector<std::vector<RuleLink>> rows;
  for (const ExclusiveRecord *r = state->exclusives; r; r = r->next)
    if (r->keywordId == keyword)
      rows.push_back({r->judge1, r->judge2, r->itemRule, r->alert, r->transact1, r->transact2, r->judge3});
  return rows;
}

std::string first_text(const DescriptionNode *node) {
  return node && node->optionCommand && node->optionCommand->firstText ? node->optionCommand->firstText : "";
}

// Every control of the pages that shows an item the description declares
// has a node of its own name mirroring the item's node. Whichever of them
// ends up in the item's slot answers for the item everywhere, so it must
// carry the item's rules and command as well.
TEST(ModelDescription, ControlsMirrorTheirItemsNodes) {
  const Compiled c = compile(read_host_file(MELV_MODEL_DESCRIPTION), false);
  ASSERT_NE(c.state, nullptr);
  ItemDescriptorTable *descriptors = CfgCopyDescriptorTable();
  PageTable *pages = CfgCopyPageTable(descriptors);
  ASSERT_NE(pages, nullptr);
  int mirrored = 0;
  for (int16_t p = 0; p < pages->count; ++p) {
    const PageDescriptor &page = pages->rows[p];
    for (int16_t n = 0; n < page.controlCount; ++n) {
      const ControlDescriptor &control = page.controls[n];
      const NameTableEntry *name = CfgFindNameEntryByIndex(control.nameIndex);
      if (!name || name->item == 0) continue;
      const auto item = static_cast<uint16_t>(name->item);
      const int index = RulNodeSlotIndex(item);
      // Items 1544-1555 have no node slot: the nodes of their controls
      // stand alone.
      if (index < 0) continue;
      const DescriptionNode *slot = c.header().nodeSlots[index];
      const DescriptionNode *own = c.node(name->name);
      SCOPED_TRACE(std::string(name->name) + " on page " + std::to_string(page.id));
      // Items whose values no choice can name have no node at all.
      EXPECT_EQ(own == nullptr, slot == nullptr);
      if (!own || !slot) continue;
      EXPECT_EQ(own->itemId, item);
      EXPECT_EQ(own->values, slot->values);
      EXPECT_EQ(RulBaseKind(own->kind), RulBaseKind(slot->kind));
      // The item's base node: the one the mirrors name, else the control's own.
      const DescriptionNode *base = own->variant ? c.node(CfgFindNameEntryByIndex(own->variant)->name) : own;
      ASSERT_NE(base, nullptr);
      EXPECT_EQ(rules_of(c.state, slot->keywordId), rules_of(c.state, base->keywordId));
      EXPECT_EQ(first_text(slot), first_text(base));
      if (own != base) ++mirrored;
    }
  }
  EXPECT_GT(mirrored, 20);
  CfgFreePageTable(pages);
  CfgFreeDescriptorTable(descriptors);
  // The duplex check box of EDIT and BASIC is one control under one id,
  // and the private media and duplex items carry the duplex-media alert.
  const DescriptionNode *duplex = c.node("MVX_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(duplex->itemId, item::kdmFuncSelectDuplex);
  for (const char *keyword : {"MVX_kdmMediaType", "MVX_kdmFuncSelectDuplex"}) {
    const std::vector<std::vector<RuleLink>> rows = rules_of(c.state, keyword_id(keyword));
    ASSERT_EQ(rows.size(), 1u) << keyword;
    EXPECT_NE(rows[0][3], 0u) << keyword;
  }
}

TEST(ModelDescription, DeclaresWhatTheDriverAsksFor) {
  const Compiled c = compile(read_host_file(MELV_MODEL_DESCRIPTION), false);
  ASSERT_NE(c.state, nullptr);
  // The public device-mode members, by item slot.
  for (uint16_t item : {7, 8, 12, 13, 14, 15, 16, 19, 29}) {
    SCOPED_TRACE(item);
    EXPECT_NE(c.header().nodeSlots[RulNodeSlotIndex(item)], nullptr);
  }
  // Nodes asked for by name.
  for (const char *name : {"MVX_ConvertDevmode", "MVX_ConditionOption", "MVX_kdmPaperFreeSizeWidth",
                           "MVX_kdmPaperFreeSizeLength"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(c.node(name), nullptr);
  }
  // Copies have a range; papers have sizes and printable areas.
  const auto *copies = static_cast<const NumericRange *>(c.node("MVX_dmCopies")->values);
  EXPECT_EQ(copies->minimum, 1);
  EXPECT_EQ(copies->maximum, 999);
  const DescriptionNode *paper = c.node("MVX_dmPaperSize");
  EXPECT_EQ(paper->kind, kKindPickPage);
  const PageChoice *a4 = nullptr;
  for (const DescriptionChoice *choice = static_cast<const DescriptionChoice *>(paper->values); choice;
       choice = choice->next)
    if (choice->optionId == option_of("IDS_PAPER_A4")) a4 = reinterpret_cast<const PageChoice *>(choice);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  EXPECT_NE(a4->pageAreas, nullptr);
  // The custom paper sizes and the sixteen custom media.
  const std::vector<uint16_t> papers = choice_options(paper);
  for (const char *name : {"IDS_PAPER_USER", "IDS_PAPER_USER2", "IDS_PAPER_CUSTOM1", "IDS_PAPER_CUSTOM10"})
    EXPECT_NE(std::find(papers.begin(), papers.end(), option_of(name)), papers.end()) << name;
  const std::vector<uint16_t> media = choice_options(c.node("MVX_dmMediaType"));
  for (uint16_t option = 13708; option <= 13723; ++option)
    EXPECT_NE(std::find(media.begin(), media.end(), option), media.end()) << option;
  // Duplex is excluded on transparencies: its Exclusive record has an Item rule.
  bool duplexRules = false;
  for (const ExclusiveRecord *r = c.state->exclusives; r; r = r->next)
    if (r->keywordId == keyword_id("MVX_dmDuplex")) duplexRules = r->itemRule != 0 && r->alert != 0;
  EXPECT_TRUE(duplexRules);
}

}  // namespace dump_test
}  // namespace
}  // namespace melv::test
