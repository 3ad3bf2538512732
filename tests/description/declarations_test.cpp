// The UI declarations over small fixture descriptions: nodes and their
// kinds, variants and Identity nodes, choices and defaults, the value
// statements, and the statements that do not fit their block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/description/compiler.hpp"
#include "description_helpers.hpp"

namespace melv::test {
namespace {
namespace declarations_test {

// Option ids of the two orientation choices and three paper forms as the fixture's value names
// compile. The orientation ids also appear below as page-area orientation keys.
const uint16_t kPortrait = 2026, kLandscape = 2027;
const uint16_t kForm1 = 731, kForm2 = 733, kForm3 = 735;

// Turns a null text into "<null>" so that comparing it as a std::string never builds a string from
// a null pointer.
std::string text_or_null(const char *text) { return text ? text : "<null>"; }

TEST(Declarations, EveryKind) {
  // declarations.mdd is expected to compile without a single report.
  Compiled c = compile(fixture("declarations.mdd"));
  ASSERT_NE(c.state, nullptr);
  EXPECT_TRUE(c.problems.empty()) << c.problem_text();
  const CompiledDescription &header = c.header();
  EXPECT_EQ(std::u16string(header.fileVersion), u"9.00");
  EXPECT_EQ(std::u16string(header.uiResDllName), u"melvres.dll");
  EXPECT_EQ(std::u16string(header.excDepDllName), u"melv.dep.dll");
  EXPECT_EQ(c.node_count(), 8u);

  DescriptionNode *orientation = c.node("MVX_dmOrientation");
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->kind, kKindPickOne);
  // MVX_dmOrientation is item 7, so the node sits in slot 6 (id − 1 in the first slot range).
  EXPECT_EQ(orientation->itemId, 7);
  EXPECT_EQ(orientation->variant, 0);
  // Choices stay in the fixture's order, portrait before landscape.
  EXPECT_EQ(choice_options(orientation), (std::vector<uint16_t>{kPortrait, kLandscape}));
  EXPECT_EQ(orientation->current, 1);  // the index of the Default's choice
  const DescriptionChoice *first = static_cast<const DescriptionChoice *>(orientation->values);
  EXPECT_EQ(text_or_null(first->command), "PORTRAIT");
  EXPECT_EQ(text_or_null(first->next->command), "LANDSCAPE");
  ASSERT_NE(orientation->optionCommand, nullptr);
  // The option command keeps two texts: the prefix and a carriage return plus line feed.
  EXPECT_EQ(text_or_null(orientation->optionCommand->firstText), "@PJL SET ORIENTATION=");
  EXPECT_EQ(text_or_null(orientation->optionCommand->secondText), "\r\n");
  EXPECT_EQ(header.nodeSlots[RulNodeSlotIndex(7)], orientation);

  // The variant is a copy: value data and option command shared, its own
  // current choice, no item slot.
  DescriptionNode *variant = c.variant("MVX_dmOrientation", 2);
  ASSERT_NE(variant, nullptr);
  EXPECT_NE(variant, orientation);
  EXPECT_EQ(variant->values, orientation->values);
  EXPECT_EQ(variant->optionCommand, orientation->optionCommand);
  EXPECT_EQ(variant->kind, kKindPickOne);
  EXPECT_EQ(variant->current, 0);

  // The Identity node mirrors the orientation: its kind ORed in, its values
  // and current choice taken over; it takes its own item's slot.
  DescriptionNode *identity = c.node("MVX_dmMediaType");
  ASSERT_NE(identity, nullptr);
  // The Identity flag keeps its bit, and PickOne is ORed in. variant holds the mirrored keyword's
  // id instead of a qualifier.
  EXPECT_EQ(identity->kind, kKindIdentity | kKindPickOne);
  EXPECT_EQ(identity->variant, keyword_id("MVX_dmOrientation"));
  EXPECT_EQ(identity->values, orientation->values);
  EXPECT_EQ(identity->current, 1);
  // Item 29 puts the Identity node in slot 28, separate from the node it mirrors.
  EXPECT_EQ(header.nodeSlots[RulNodeSlotIndex(29)], identity);

  const DescriptionNode *copies = c.node("MVX_dmCopies");
  ASSERT_NE(copies, nullptr);
  // A Numeric node's values point at a NumericRange. The scale is kept as the fraction 254/1200,
  // not reduced.
  const NumericRange &range = *static_cast<const NumericRange *>(copies->values);
  EXPECT_EQ(range.format, 3);
  EXPECT_EQ(range.param1, 1);
  EXPECT_EQ(range.current, 1);
  EXPECT_EQ(range.minimum, 1);
  EXPECT_EQ(range.maximum, 999);
  // A negative param2 is stored as written.
  EXPECT_EQ(range.param2, -2);
  EXPECT_EQ(range.param3, 7);
  EXPECT_EQ(range.scaleMultiplier, 254);
  EXPECT_EQ(range.scaleDivisor, 1200);

  const DescriptionNode *user = c.node("MVX_kdmUserID");
  ASSERT_NE(user, nullptr);
  const StringLimits &limits = *static_cast<const StringLimits *>(user->values);
  EXPECT_EQ(limits.maxLength, 8);
  EXPECT_EQ(limits.charset, kCharsetAscii);
  EXPECT_EQ(limits.display, kDisplayPassword);

  const DescriptionNode *truetype = c.node("MVX_dmTTOption");
  ASSERT_NE(truetype, nullptr);
  const BooleanTexts &texts = *static_cast<const BooleanTexts *>(truetype->values);
  EXPECT_EQ(texts.current, 1u);
  EXPECT_EQ(text_or_null(texts.trueCommand), "TT ON");
  EXPECT_EQ(text_or_null(texts.falseCommand), "TT OFF");

  DescriptionNode *paper = c.node("MVX_dmPaperSize");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->kind, kKindPickPage);
  EXPECT_EQ(choice_options(paper), (std::vector<uint16_t>{kForm1, kForm2, kForm3}));
  EXPECT_EQ(paper->current, 1);
  // AsPageChoice reaches the page fields that follow the common head of the first choice.
  PageChoice *form1 = AsPageChoice(static_cast<DescriptionChoice *>(paper->values));
  // FORM1 has no command text; the next choice has FORM2.
  EXPECT_EQ(form1->head.command, nullptr);
  EXPECT_EQ(text_or_null(form1->head.next->command), "FORM2");
  EXPECT_EQ(form1->width, 2100);
  EXPECT_EQ(form1->length, 2970);
  // Page areas form a list in statement order.
  const PageAreaRecord *area = form1->pageAreas;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->resolutionKey, 600);
  EXPECT_EQ(area->orientationKey, kPortrait);
  // The first area has no condition keyword. The second names MVX_dmTTOption's id with the value
  // 1.
  EXPECT_EQ(area->conditionKeywordId, 0);
  EXPECT_EQ((std::vector<int32_t>{area->left, area->top, area->width, area->height, area->auxX, area->auxY}),
            (std::vector<int32_t>{40, 50, 2020, 2870, 1, 2}));
  area = area->next;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->orientationKey, kLandscape);
  EXPECT_EQ(area->conditionKeywordId, keyword_id("MVX_dmTTOption"));
  EXPECT_EQ(area->conditionValue, 1);
  EXPECT_EQ(area->auxY, 4);
  EXPECT_EQ(area->next, nullptr);

  DescriptionNode *source = c.node("MVX_dmDefaultSource");
  ASSERT_NE(source, nullptr);
  const SlotChoice *tray = AsSlotChoice(static_cast<DescriptionChoice *>(source->values));
  // The tray's option id is 6440, and its two papers keep their listed order, FORM1 then FORM3.
  EXPECT_EQ(tray->head.optionId, 6440u);
  ASSERT_EQ(tray->paperCount, 2u);
  EXPECT_EQ(tray->papers[0], kForm1);
  EXPECT_EQ(tray->papers[1], kForm3);

  DescriptionSummary summary;
  RulSummarizeDescription(c.state, &summary);
  EXPECT_EQ(summary.nodes, 8u);
  // Six choice records across the nodes. Two rules, and no command groups.
  EXPECT_EQ(summary.choices, 6u);
  EXPECT_EQ(summary.rules, 2u);
  EXPECT_EQ(summary.commandGroups, 0u);
}

// Every statement that would write value data of another shape is skipped
// and leaves the node as it was (AddressSanitizer watches each record).
TEST(Declarations, MismatchedStatementsAreSkipped) {
  // Every statement in this fixture names a block of the wrong shape. Each must be reported and
  // must write nothing.
  Compiled c = compile(fixture("mismatched.mdd"));
  ASSERT_NE(c.state, nullptr);
  struct Expected {
    uint32_t line;
    const char *text;
  };
  // Each expected text names the statement and the block kind it needed. Some also name the open
  // block's actual kind.
  const Expected skipped[] = {
      {4, "PageValue needs a PickPage block, *MVX_dmOrientation is PickOne"},
      {5, "PageMMValue needs a PickPage block"},
      {6, "SlotPaper needs a PickSlot block"},
      {7, "NumericValue needs a Numeric block"},
      {8, "StringValue needs a String block"},
      {12, "a choice line in a Numeric block"},
      {13, "an IDList in a Numeric block"},
      {14, "StringValue needs a String block"},
      {18, "SlotPaper needs a PickSlot block, *MVX_dmPaperSize is PickPage"},
      {22, "PageValue needs a PickPage block, *MVX_dmDefaultSource is PickSlot"},
      {23, "PageMMValue needs a PickPage block"},
      {26, "NumericValue needs a Numeric block, *MVX_kdmUserID is combined types"},
      {27, "a choice line in a combined types block"},
      {30, "an IDList in a Boolean block"},
      {31, "NumericValue needs a Numeric block"},
  };
  for (const Expected &e : skipped) EXPECT_TRUE(c.reported(e.line, e.text)) << e.line << "\n" << c.problem_text();
  // The exact count shows that no other statement of the fixture is reported.
  EXPECT_EQ(c.problems.size(), std::size(skipped)) << c.problem_text();

  const DescriptionNode *orientation = c.node("MVX_dmOrientation");
  // The orientation keeps only its portrait choice; the rejected lines added nothing.
  EXPECT_EQ(choice_options(orientation), (std::vector<uint16_t>{kPortrait}));
  const NumericRange &range = *static_cast<const NumericRange *>(c.node("MVX_dmCopies")->values);
  // The copies keep current 5 and maximum 9, untouched by the rejected statements.
  EXPECT_EQ(range.current, 5);
  EXPECT_EQ(range.maximum, 9);
  const PageChoice *form = AsPageChoice(static_cast<DescriptionChoice *>(c.node("MVX_dmPaperSize")->values));
  // No PageValue reached the form, so it has no areas and its width stays 0.
  EXPECT_EQ(form->pageAreas, nullptr);
  EXPECT_EQ(form->width, 0);
  const SlotChoice *tray = AsSlotChoice(static_cast<DescriptionChoice *>(c.node("MVX_dmDefaultSource")->values));
  // The tray got no paper list.
  EXPECT_EQ(tray->paperCount, 0u);
  EXPECT_EQ(tray->papers, nullptr);
  // A block combining two types has no single shape, so nothing is stored and values stays null.
  EXPECT_EQ(c.node("MVX_kdmUserID")->kind, kKindPickOne | kKindNumeric);
  EXPECT_EQ(c.node("MVX_kdmUserID")->values, nullptr);
  EXPECT_EQ(c.node("MVX_dmTTOption")->values, nullptr);
}

// Opening line shared by the cases that start with an orientation block.
const char kOpenOrientation[] = "*OpenUI *MVX_dmOrientation: PickOne\n";

TEST(Declarations, EdgeCases) {
  struct Case {
    const char *name;
    std::string text;
    std::function<void(const Compiled &)> check;
  };
  // Each case is a description text plus a check run on its compilation, traced under the case's
  // name.
  const Case cases[] = {
      {"a variant shares the choices its base gets later",
       std::string(kOpenOrientation) +
           "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n*CloseUI: *MVX_dmOrientation\n"
           "*OpenUI *MVX_dmOrientation 3: Numeric\n*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
           "*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         // The variant's Numeric type word is not read. Choice lines in its block extend the list
         // it shares with the base.
         EXPECT_EQ(choice_options(c.node("MVX_dmOrientation")), (std::vector<uint16_t>{kPortrait, kLandscape}));
         EXPECT_EQ(c.variant("MVX_dmOrientation", 3)->values, c.node("MVX_dmOrientation")->values);
         EXPECT_EQ(c.variant("MVX_dmOrientation", 3)->kind, kKindPickOne);  // the type word is not read
       }},
      {"a variant of a base without choices shares none",
       std::string(kOpenOrientation) + "*CloseUI: *MVX_dmOrientation\n*OpenUI *MVX_dmOrientation 1: PickOne\n"
           "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         EXPECT_EQ(choice_options(c.node("MVX_dmOrientation")), (std::vector<uint16_t>{kPortrait}));
         // The base had no choices when the variant was made, so the variant shares none of the
         // choice added afterwards.
         EXPECT_EQ(c.variant("MVX_dmOrientation", 1)->values, nullptr);
       }},
      {"a qualifier without an earlier node makes a base node",
       "*OpenUI *MVX_dmOrientation 5: PickOne\n*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         // With no earlier node for the keyword, the qualifier is dropped, and the block becomes
         // the base node in item 7's slot.
         EXPECT_EQ(c.node("MVX_dmOrientation")->variant, 0);
         EXPECT_EQ(c.header().nodeSlots[RulNodeSlotIndex(7)], c.node("MVX_dmOrientation"));
       }},
      {"a variant keeps the index it inherited",
       std::string(kOpenOrientation) + "*DefaultMVX_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n" +
           "*MVX_dmOrientation: IDList {IDS_ORIENTATION_PORTRAIT IDS_ORIENTATION_LANDSCAPE}\n"
           "*CloseUI: *MVX_dmOrientation\n*OpenUI *MVX_dmOrientation 2: PickOne\n*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) { EXPECT_EQ(c.variant("MVX_dmOrientation", 2)->current, 1); }},
      {"a Default naming no choice",
       std::string(kOpenOrientation) + "*DefaultMVX_dmOrientation: IDS_HFPAGEFORM_FORM1\n" +
           "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
           "*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         // The Default is checked only when the block closes, so the report carries the CloseUI
         // line. Option 731 is a paper form, not a choice here, so current stays 0.
         EXPECT_EQ(c.node("MVX_dmOrientation")->current, 0);
         EXPECT_TRUE(c.reported(5, "the Default of *MVX_dmOrientation (option 731) is no choice of the block"));
       }},
      {"a Default that is no value name",
       std::string(kOpenOrientation) + "*DefaultMVX_dmOrientation: NO_SUCH_VALUE\n*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) { EXPECT_TRUE(c.reported(2, "Default 'NO_SUCH_VALUE' is no value name")); }},
      {"a repeated choice line, also of the last choice",
       std::string(kOpenOrientation) + "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n" +
           "*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"2\"\n"
           "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"3\"\n*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         const DescriptionNode *node = c.node("MVX_dmOrientation");
         EXPECT_EQ(choice_options(node), (std::vector<uint16_t>{kPortrait, kLandscape}));
         // The first command, L, is kept, and each later duplicate is reported and dropped.
         EXPECT_STREQ(static_cast<const DescriptionChoice *>(node->values)->next->command, "L");
         EXPECT_TRUE(c.reported(4, "choice 'IDS_ORIENTATION_LANDSCAPE' repeated; the first is kept"));
         EXPECT_TRUE(c.reported(5, "choice 'IDS_ORIENTATION_PORTRAIT' repeated"));
       }},
      {"blocks that cannot open",
       std::string(kOpenOrientation) + "*OpenUI *MVX_dmCopies: Numeric\n*CloseUI: *MVX_dmOrientation\n"
           "*OpenUI *NO_SUCH_KEYWORD: PickOne\n*OpenUI MVX_dmCopies: Numeric\n*NoSuchStatement: 1\n*Item 1: {x}\n",
       [](const Compiled &c) {
         // Only the orientation node results. The nested OpenUI, the unknown keyword and the
         // OpenUI without a star make none.
         EXPECT_EQ(c.node_count(), 1u);
         EXPECT_TRUE(c.reported(2, "OpenUI while the block of *MVX_dmOrientation is open"));
         EXPECT_TRUE(c.reported(4, "'NO_SUCH_KEYWORD' is no item keyword"));
         EXPECT_TRUE(c.reported(5, "OpenUI needs *KEYWORD as its option"));
         EXPECT_TRUE(c.reported(6, "unknown keyword 'NoSuchStatement'"));
         // An Item entry that is no value name is stored as 0 and reported.
         EXPECT_TRUE(c.reported(7, "'x' is no value name (stored as 0)"));
       }},
      {"type words",
       "*OpenUI *MVX_dmOrientation: PickOne | TypeUnknown\n*CloseUI: *MVX_dmOrientation\n"
       "*OpenUI *MVX_dmCopies: Picked\n*CloseUI: *MVX_dmCopies\n"
       "*OpenUI *MVX_dmColor: PickManyPickManyPickMany\n*CloseUI: *MVX_dmColor\n"
       "*OpenUI *MVX_dmDuplex: PickMany junk\n*CloseUI: *MVX_dmDuplex\n",
       [](const Compiled &c) {
         // TypeUnknown is ORed together with PickOne.
         EXPECT_EQ(c.node("MVX_dmOrientation")->kind, kKindPickOne | kKindTypeUnknown);
         EXPECT_EQ(c.node("MVX_dmCopies")->kind, kKindPickOne);
         // Unknown and overlong type words fall back to PickOne. Junk after a known word is
         // ignored.
         EXPECT_TRUE(c.reported(3, "unknown type word 'Picked' (taken as PickOne)"));
         EXPECT_EQ(c.node("MVX_dmColor")->kind, kKindPickOne);
         EXPECT_TRUE(c.reported(5, "is too long to be a type word"));
         EXPECT_EQ(c.node("MVX_dmDuplex")->kind, kKindPickMany);
       }},
      {"an Identity node whose keyword has no node yet",
       "*OpenUI *MVX_dmMediaType: Identity *MVX_dmOrientation\n*MVX_dmMediaType IDS_ORIENTATION_PORTRAIT: \"P\"\n"
       "*CloseUI: *MVX_dmMediaType\n",
       [](const Compiled &c) {
         // With nothing to mirror, the node keeps bare Identity, which has no shape, so its choice
         // line is rejected.
         EXPECT_EQ(c.node("MVX_dmMediaType")->kind, kKindIdentity);
         EXPECT_EQ(c.node("MVX_dmMediaType")->values, nullptr);
         EXPECT_TRUE(c.reported(1, "mirrors a keyword that has no node yet"));
         EXPECT_TRUE(c.reported(2, "a choice line in a no type block"));
       }},
      {"a block never closed",
       std::string(kOpenOrientation) + "*DefaultMVX_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n" +
           "*MVX_dmOrientation: IDList {IDS_ORIENTATION_PORTRAIT IDS_ORIENTATION_LANDSCAPE}\n",
       [](const Compiled &c) {
         // An unclosed block still keeps its Default resolved to index 1. The report lands on the
         // text's last line.
         EXPECT_EQ(c.node("MVX_dmOrientation")->current, 1);
         EXPECT_TRUE(c.reported(3, "the block of *MVX_dmOrientation is never closed"));
       }},
      {"IDList stops at a word that is no value name",
       std::string(kOpenOrientation) +
           "*MVX_dmOrientation: IDList {IDS_ORIENTATION_PORTRAIT NOT_A_VALUE IDS_ORIENTATION_LANDSCAPE}\n" +
           "*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         // IDList entries before the bad word are kept; those after it are dropped.
         EXPECT_EQ(choice_options(c.node("MVX_dmOrientation")), (std::vector<uint16_t>{kPortrait}));
         EXPECT_TRUE(c.reported(2, "IDList entry 'NOT_A_VALUE' is no value name; the list stops there"));
       }},
      {"IDList stops after a braced entry without its brace",
       std::string(kOpenOrientation) +
           "*MVX_dmOrientation: IDList {{IDS_ORIENTATION_PORTRAIT \"P\" x} IDS_ORIENTATION_LANDSCAPE}\n" +
           "*CloseUI: *MVX_dmOrientation\n",
       [](const Compiled &c) {
         // The braced entry's extra word keeps its brace from closing. The list stops after
         // portrait, whose entry is still stored.
         EXPECT_EQ(choice_options(c.node("MVX_dmOrientation")), (std::vector<uint16_t>{kPortrait}));
         EXPECT_TRUE(c.reported(2, "is not closed by '}'"));
       }},
      {"a PageValue whose two words are followed by nothing",
       "*OpenUI *MVX_dmPaperSize: PickPage\n*MVX_dmPaperSize IDS_HFPAGEFORM_FORM1: \"F\"\n"
       "*PageValue *MVX_dmPaperSize IDS_HFPAGEFORM_FORM1: 600 IDS_ORIENTATION_PORTRAIT\n"
       "*PageValue *MVX_dmPaperSize IDS_HFPAGEFORM_FORM1: 0 IDS_ORIENTATION_PORTRAIT \"1 2 3 4 5 6\"\n"
       "*PageValue *MVX_dmPaperSize IDS_HFPAGEFORM_FORM2: 600 IDS_ORIENTATION_PORTRAIT \"1 2 3 4 5 6\"\n"
       "*PageValue *MVX_dmPaperSize IDS_HFPAGEFORM_FORM1: IDS_ORIENTATION_LANDSCAPE IDS_ORIENTATION_PORTRAIT \"1 2\"\n"
       "*CloseUI: *MVX_dmPaperSize\n",
       [](const Compiled &c) {
         const PageAreaRecord *area =
             AsPageChoice(static_cast<DescriptionChoice *>(c.node("MVX_dmPaperSize")->values))->pageAreas;
         ASSERT_NE(area, nullptr);
         // A value name accepted as the resolution stores its option id.
         EXPECT_EQ(area->resolutionKey, kLandscape);  // a value name as resolution
         // Only two numbers follow, so left is 1, top is 2, and the rest stay 0.
         EXPECT_EQ((std::vector<int32_t>{area->left, area->top, area->width}), (std::vector<int32_t>{1, 2, 0}));
         // Only the last PageValue is stored. Two words alone, a 0 resolution, and FORM2, which is
         // no choice of this block, are each rejected.
         EXPECT_EQ(area->next, nullptr);
         EXPECT_TRUE(c.reported(3, "PageValue needs numbers or an item keyword"));
         EXPECT_TRUE(c.reported(4, "PageValue resolution '0' is neither a value name nor a number"));
         EXPECT_TRUE(c.reported(5, "is no choice of *MVX_dmPaperSize"));
       }},
      {"SlotPaper with and without a blank before the brace",
       "*OpenUI *MVX_dmDefaultSource: PickSlot\n*MVX_dmDefaultSource: IDList {IDS_JOBBINDER_OFF IDS_JOBBINDER_ON}\n"
       "*SlotPaper *MVX_dmDefaultSource IDS_JOBBINDER_OFF: {IDS_HFPAGEFORM_FORM1 IDS_HFPAGEFORM_FORM2 }\n"
       "*SlotPaper *MVX_dmDefaultSource IDS_JOBBINDER_ON: {IDS_HFPAGEFORM_FORM2 IDS_HFPAGEFORM_FORM3}\n"
       "*SlotPaper *MVX_dmDefaultSource IDS_JOBBINDER_ON: {IDS_HFPAGEFORM_FORM1 NOT_A_PAPER}\n*SlotPaper *MVX_dmDefaultSource IDS_JOBBINDER_OFF: {}\n"
       "*CloseUI: *MVX_dmDefaultSource\n",
       [](const Compiled &c) {
         const DescriptionChoice *off = static_cast<DescriptionChoice *>(c.node("MVX_dmDefaultSource")->values);
         // AsSlotChoice takes a non-const pointer.
         const SlotChoice *a = AsSlotChoice(const_cast<DescriptionChoice *>(off));
         const SlotChoice *b = AsSlotChoice(off->next);
         ASSERT_EQ(a->paperCount, 2u);
         // A blank before the closing brace changes nothing.
         EXPECT_EQ(a->papers[1], kForm2);
         ASSERT_EQ(b->paperCount, 2u);
         EXPECT_EQ(b->papers[0], kForm2);
         EXPECT_EQ(b->papers[1], kForm3);
         // A list with an unknown word, or an empty one, stores nothing, so each tray keeps its
         // earlier papers.
         EXPECT_TRUE(c.reported(5, "SlotPaper lists 'NOT_A_PAPER', which is no value name; nothing stored"));
         EXPECT_TRUE(c.reported(6, "empty SlotPaper list; nothing stored"));
       }},
      {"numbers that stop early",
       "*OpenUI *MVX_dmCopies: Numeric\n*NumericValue: \"1 2\"\n*CloseUI: *MVX_dmCopies\n"
       "*OpenUI *MVX_kdmUserID: String\n*DefaultMVX_kdmUserID: IDS_JOBBINDER_ON\n*StringValue: 12\n"
       "*CloseUI: *MVX_kdmUserID\n",
       [](const Compiled &c) {
         const NumericRange &range = *static_cast<const NumericRange *>(c.node("MVX_dmCopies")->values);
         // With only the quoted "1 2", format stays 0, param1 gets 1, current gets 2, and the
         // remaining fields stay 0.
         EXPECT_EQ(range.format, 0);
         EXPECT_EQ(range.param1, 1);
         EXPECT_EQ(range.current, 2);
         EXPECT_EQ(range.minimum, 0);
         const StringLimits &limits = *static_cast<const StringLimits *>(c.node("MVX_kdmUserID")->values);
         // The Default given before StringValue still sets current to 6441. The bare 12 sets
         // maxLength, charset stays 0, and nothing is reported.
         EXPECT_EQ(limits.current, 6441);
         EXPECT_EQ(limits.maxLength, 12);
         EXPECT_EQ(limits.charset, 0);
         EXPECT_TRUE(c.problems.empty()) << c.problem_text();
       }},
      {"a variant's Boolean default and option command",
       "*OpenUI *MVX_dmTTOption: Boolean\n*DefaultMVX_dmTTOption: False\n*OptionCommand: {\"A\"}\n"
       "*CloseUI: *MVX_dmTTOption\n*OpenUI *MVX_dmTTOption 1: Boolean\n*DefaultMVX_dmTTOption: True\n"
       "*OptionCommand: {\"B\" \"C\"}\n*CloseUI: *MVX_dmTTOption\n",
       [](const Compiled &c) {
         const DescriptionNode *base = c.node("MVX_dmTTOption");
         const DescriptionNode *variant = c.variant("MVX_dmTTOption", 1);
         // The variant's Default True wrote the BooleanTexts the base shares. So the base reads 1,
         // although its own Default was False.
         EXPECT_EQ(static_cast<const BooleanTexts *>(base->values)->current, 1u);  // shared
         EXPECT_EQ(text_or_null(base->optionCommand->firstText), "A");
         // A single text leaves secondText null. The variant's OptionCommand is its own, not the
         // base's.
         EXPECT_EQ(base->optionCommand->secondText, nullptr);
         EXPECT_EQ(text_or_null(variant->optionCommand->firstText), "B");
         EXPECT_EQ(text_or_null(variant->optionCommand->secondText), "C");
       }},
      {"statements outside a block", "*NumericValue: 1 \"1\"\n*OptionCommand: {\"x\"}\n*CloseUI\n",
       [](const Compiled &c) {
         // NumericValue and OptionCommand need an open block, and CloseUI needs one to close.
         EXPECT_TRUE(c.reported(1, "NumericValue outside an OpenUI block"));
         EXPECT_TRUE(c.reported(2, "OptionCommand outside an OpenUI block"));
         EXPECT_TRUE(c.reported(3, "CloseUI without an open block"));
       }},
  };
  // A failed ASSERT inside a check ends only that case's lambda; the loop goes on to the next
  // case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Compiled compiled = compile(c.text);
    ASSERT_NE(compiled.state, nullptr);
    c.check(compiled);
  }
}

}  // namespace declarations_test
}  // namespace
}  // namespace melv::test
