// Rule blocks: Item, Action, Transact, AlertAction, Alert and Exclusive
// statements, their fields, references and the decisions on repeated
// Exclusive statements and empty rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/description/conditions.hpp"
#include "core/description/image_queries.hpp"
#include "description_helpers.hpp"

namespace melv::test {
namespace {
namespace rules_test {

// The values the compiler gives IDS_ORIENTATION_PORTRAIT and IDS_ORIENTATION_LANDSCAPE, as the
// Item and Action checks expect them.
constexpr uint16_t kPortrait = 2026;
constexpr uint16_t kLandscape = 2027;

// Judge 1 is named Many, Judge 2 Land; both come before the rules.
constexpr char kJudges[] =
    "*Judge 1=Many: MVX_dmCopies > 1\n"
    "*Judge 2=Land: MVX_dmOrientation == IDS_ORIENTATION_LANDSCAPE\n";

template <typename Entry>
std::vector<const Entry *> entries(const Compiled &c, int list, int32_t number) {
  std::vector<const Entry *> out;
  const RuleHeader *rule = c.state ? RulFindRule(c.state, list, number) : nullptr;
  for (const Entry *e = rule ? static_cast<const Entry *>(rule->payload) : nullptr; e;
       e = RulLinkTarget<const Entry>(e->next))
    out.push_back(e);
  return out;
}

std::vector<const ExclusiveRecord *> exclusives(const Compiled &c) {
  std::vector<const ExclusiveRecord *> out;
  // Exclusive records form a plain pointer chain in the order read. This needs a non-null state,
  // which the callers assert first.
  for (const ExclusiveRecord *r = c.state->exclusives; r; r = r->next) out.push_back(r);
  return out;
}

struct Case {
  const char *name;
  std::string text;  // after kJudges, which takes lines 1 and 2
  std::function<void(const Compiled &)> check;
};

TEST(Rules, EachKind) {
  const Case cases[] = {
      {"Item: an option and three Judges per entry, a short last entry",
       "*Item 4=Four: { IDS_ORIENTATION_PORTRAIT Many Judge2 NULL\n IDS_ORIENTATION_LANDSCAPE Land }\n",
       [](const Compiled &c) {
         // An Item entry is an option followed by up to three Judge references; NULL stores 0.
         const auto e = entries<ItemRuleEntry>(c, kRuleItem, 4);
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[0]->optionId, kPortrait);
         EXPECT_EQ(e[0]->judge1, 1u);        // a name resolves to its number
         // "Judge2" stores 0x10002, a class tag in the upper half and the number in the lower,
         // while the name "Many" stores the bare number 1. Other classes in these checks use 0x2
         // for Item, 0x4 for Transact and 0x6 for AlertAction.
         EXPECT_EQ(e[0]->judge2, 0x10002u);  // a numbered reference keeps its class
         EXPECT_EQ(e[0]->judge3, 0u);
         EXPECT_EQ(e[1]->optionId, kLandscape);
         EXPECT_EQ(e[1]->judge1, 2u);
         EXPECT_EQ(e[1]->judge2, 0u);
         // The second entry has only an option and one Judge, so its missing fields stay 0 and a
         // warning is given at the statement's line.
         EXPECT_TRUE(c.reported(3, "the last Item entry has 2 of its 4 fields"));
         EXPECT_EQ(RulFindRuleName(c.state, "Four", kRuleItem), 4);
       }},
      {"Action: page and item targets, digits, Default and value names",
       "*OpenUI *MVX_dmOrientation: PickOne\n*DefaultMVX_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n"
       "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
       "*CloseUI: *MVX_dmOrientation\n"
       "*Action 7: { MVX_IDD_FINISH 0 MVX_dmCopies 25 MVX_dmOrientation Default MVX_dmDuplex Default\n"
       "  MVX_dmOrientation IDS_ORIENTATION_PORTRAIT MVX_dmCopies Lots }\n",
       [](const Compiled &c) {
         // A page name such as MVX_IDD_FINISH gives target kind 1, while an item keyword such as
         // MVX_dmCopies gives kind 0 and its item number (12).
         const auto e = entries<ActionEntry>(c, kRuleAction, 7);
         ASSERT_EQ(e.size(), 6u);
         EXPECT_EQ(e[0]->targetKind, 1);
         EXPECT_EQ(e[0]->targetId, 1004);
         EXPECT_EQ(e[1]->targetKind, 0);
         EXPECT_EQ(e[1]->targetId, 12);
         EXPECT_EQ(e[1]->value, 25);
         EXPECT_EQ(e[2]->targetId, 7);
         // "Default" takes the node's current choice at the time the Action is read; the *Default
         // statement above set it to landscape.
         EXPECT_EQ(e[2]->value, kLandscape);  // the node's current choice at this point
         EXPECT_EQ(e[3]->targetId, 16);
         EXPECT_EQ(e[3]->value, 0);  // no node for duplex
         EXPECT_EQ(e[4]->value, kPortrait);
         EXPECT_EQ(e[5]->value, 0);
         EXPECT_TRUE(c.reported(8, "Action value 'Lots' is no number, Default or value name"));
       }},
      {"Action: nine tokens give five entries, the last with only a target",
       "*Action 1: { MVX_dmCopies 1 MVX_dmCopies 2 MVX_dmCopies 3 MVX_dmCopies 4 MVX_dmCopies }\n",
       [](const Compiled &c) {
         const auto e = entries<ActionEntry>(c, kRuleAction, 1);
         // Tokens pair up as target and value, so the ninth token starts a fifth entry that has
         // only a target.
         ASSERT_EQ(e.size(), 5u);
         EXPECT_EQ(e[3]->value, 4);
         EXPECT_EQ(e[4]->targetId, 12);
         EXPECT_EQ(e[4]->value, 0);
         EXPECT_TRUE(c.reported(3, "the last Action entry has 1 of its 2 fields"));
       }},
      {"Action: an unknown target leaves 0 and the next token is the value",
       "*Action 1: { NoSuchTarget 5 }\n",
       [](const Compiled &c) {
         const auto e = entries<ActionEntry>(c, kRuleAction, 1);
         ASSERT_EQ(e.size(), 1u);
         // The unknown target still uses up its token, so "5" fills the value of the same entry.
         EXPECT_EQ(e[0]->targetId, 0);
         EXPECT_EQ(e[0]->value, 5);
         EXPECT_TRUE(c.reported(3, "Action target 'NoSuchTarget' is no page name or item keyword"));
       }},
      {"Transact: a comma shifts the fields after it",
       "*Action 3=Three: { MVX_dmCopies 1 }\n*Transact 5: { Land, Three Many Action3 }\n",
       [](const Compiled &c) {
         const auto e = entries<TransactEntry>(c, kRuleTransact, 5);
         // Entries are Judge-then-Action pairs, and the ',' is a token of its own. That gives the
         // pairs (Land, ','), (Three, Many) and a lone Action3, each field checked against the
         // class it lands in.
         ASSERT_EQ(e.size(), 3u);
         EXPECT_EQ(e[0]->judge1, 2u);
         EXPECT_EQ(e[0]->action, 0u);  // the comma took the action field
         EXPECT_EQ(e[1]->judge1, 0u);  // Three is no Judge name
         EXPECT_EQ(e[1]->action, 0u);  // Many is no Action name
         EXPECT_TRUE(c.reported(4, "',' is no earlier Action name"));
         EXPECT_TRUE(c.reported(4, "'Three' is no earlier Judge name"));
         EXPECT_EQ(e[2]->judge1, 0u);  // Action3 is of another class
         EXPECT_TRUE(c.reported(4, "'Action3' is a reference of another kind, no Judge reference"));
         EXPECT_TRUE(c.reported(4, "the last Transact entry has 1 of its 2 fields"));
       }},
      {"AlertAction and Alert: words, messages, pages and controls",
       "*Transact 1=Fix: { Land Action9 }\n*Action 9: { MVX_dmCopies 1 }\n"
       "*AlertAction 2=Go: { MVX_dmCopies Fix MVX_IDD_BASIC MVX_IDC_PRESET_CHOICE_SOURCETRAY }\n"
       "*Alert 3: { Many MVX_ScaleIllegalMessage MB_ICONSTOP MB_YESNO AlertWhenever Go\n"
       "  Land NoMessage MB_WHATEVER MB_OKCANCEL AlertDialog AlertAction2 }\n",
       [](const Compiled &c) {
         // An AlertAction entry has four fields: keyword, Transact, page and control. The name
         // "Fix" resolves to Transact 1.
         const auto action = entries<AlertActionEntry>(c, kRuleAlertAction, 2);
         ASSERT_EQ(action.size(), 1u);
         EXPECT_EQ(action[0]->keywordId, keyword_id("MVX_dmCopies"));
         EXPECT_EQ(action[0]->transact, 1u);
         EXPECT_EQ(action[0]->pageId, 1002);
         EXPECT_EQ(action[0]->controlId, 2007);
         // An Alert entry has six fields: Judge, message, icon style, buttons, timing and
         // AlertAction. MB_ICONSTOP and MB_YESNO take their Windows values.
         const auto alert = entries<AlertEntry>(c, kRuleAlert, 3);
         ASSERT_EQ(alert.size(), 2u);
         EXPECT_EQ(alert[0]->judge1, 1u);
         EXPECT_EQ(alert[0]->messageId, keyword_id("MVX_ScaleIllegalMessage"));
         EXPECT_EQ(alert[0]->style, 0x10);
         EXPECT_EQ(alert[0]->buttons, 4);
         EXPECT_EQ(alert[0]->timing, 0xFFFF);  // an unknown timing word
         EXPECT_EQ(alert[0]->alertAction, 2u);
         EXPECT_EQ(alert[1]->messageId, 0);
         // An unknown style word is stored as 0xFFFF, the same as an unknown timing word.
         EXPECT_EQ(alert[1]->style, 0xFFFF);
         EXPECT_EQ(alert[1]->buttons, 1);
         EXPECT_EQ(alert[1]->timing, 3);
         EXPECT_EQ(alert[1]->alertAction, 0x60002u);
         EXPECT_TRUE(c.reported(6, "unknown alert timing word 'AlertWhenever' (stored as 0xFFFF)"));
         EXPECT_TRUE(c.reported(6, "'NoMessage' is no constraint message"));
       }},
      {"Exclusive: eight fields a record; a second statement appends",
       "*Item 1: { IDS_ORIENTATION_PORTRAIT Land }\n"
       "*Exclusive: { MVX_dmOrientation Land Many Item1 NULL NULL NULL NULL\n"
       "  MVX_dmCopies Many }\n"
       "*Exclusive: { MVX_dmDuplex NULL NULL NULL AlertAction3 Transact4 NULL Judge1 }\n",
       [](const Compiled &c) {
         // Both Exclusive statements feed one record list. The first gives two records, the second
         // of them short; the second statement appends a third.
         const auto r = exclusives(c);
         ASSERT_EQ(r.size(), 3u);
         EXPECT_EQ(r[0]->keywordId, keyword_id("MVX_dmOrientation"));
         EXPECT_EQ(r[0]->judge1, 2u);
         EXPECT_EQ(r[0]->judge2, 1u);
         EXPECT_EQ(r[0]->itemRule, 0x20001u);
         EXPECT_EQ(r[1]->keywordId, keyword_id("MVX_dmCopies"));
         EXPECT_EQ(r[1]->judge1, 1u);
         EXPECT_TRUE(c.reported(4, "the last Exclusive entry has 2 of its 8 fields"));
         EXPECT_EQ(r[2]->keywordId, keyword_id("MVX_dmDuplex"));
         // AlertAction3 where an Alert is expected resolves to 0.
         EXPECT_EQ(r[2]->alert, 0u);
         EXPECT_TRUE(c.reported(6, "'AlertAction3' is a reference of another kind, no Alert reference"));
         // A reference to a Transact that is never declared keeps its tagged value. The missing
         // declaration can only be found once the whole file is read.
         EXPECT_EQ(r[2]->transact1, 0x40004u);
         EXPECT_EQ(r[2]->judge3, 0x10001u);
         // Transact 4 is never declared: found once the file is read.
         EXPECT_TRUE(c.reported(6, "Transact 4 is never declared (stored as none)"));
       }},
      {"references that resolve to 0",
       "*Item 2: { IDS_ORIENTATION_PORTRAIT 5 Land Judge0 }\n*Item 3: { }\n"
       "*Exclusive: { MVX_dmOrientation NULL NULL Item3 NULL NULL NULL NULL }\n",
       [](const Compiled &c) {
         // A bare "5" has no class and is no name, so it stores 0. "Judge0" has a class but no
         // valid number and also stores 0.
         const auto e = entries<ItemRuleEntry>(c, kRuleItem, 2);
         ASSERT_EQ(e.size(), 1u);
         EXPECT_EQ(e[0]->judge1, 0u);  // a bare number has no class and is no name
         EXPECT_EQ(e[0]->judge2, 2u);
         EXPECT_EQ(e[0]->judge3, 0u);
         EXPECT_TRUE(c.reported(3, "'5' is no earlier Judge name"));
         EXPECT_TRUE(c.reported(3, "'Judge0' has no Judge number"));
         // An empty rule keeps its number; references to it are stored as none.
         const RuleHeader *empty = RulFindRule(c.state, kRuleItem, 3);
         ASSERT_NE(empty, nullptr);
         EXPECT_EQ(empty->payload, nullptr);
         EXPECT_TRUE(c.reported(4, "Item 3 has no entries"));
         EXPECT_TRUE(c.reported(5, "Item 3 has no entries (stored as none)"));
       }},
      {"statements that are skipped",
       "*Item: { IDS_ORIENTATION_PORTRAIT }\n*Action 0=Zero: { MVX_dmCopies 1 }\n*Alert 40000: { Land }\n"
       "*Transact 2: Land Action1\n",
       [](const Compiled &c) {
         // Each of these statements is skipped whole: it has no number, has number 0, has a number
         // outside 1-32767, or has its fields without braces. No rule is counted in any list.
         EXPECT_EQ(c.state->rules[kRuleItem].count, 0u);
         EXPECT_EQ(c.state->rules[kRuleAction].count, 0u);
         EXPECT_EQ(c.state->rules[kRuleAlert].count, 0u);
         EXPECT_EQ(c.state->rules[kRuleTransact].count, 0u);
         EXPECT_TRUE(c.reported(3, "Item '' has no number; statement skipped"));
         EXPECT_TRUE(c.reported(4, "Action '0=Zero' has no number"));
         EXPECT_TRUE(c.reported(5, "Alert number 40000 is outside 1-32767"));
         EXPECT_TRUE(c.reported(6, "Transact fields before its '{'"));
         EXPECT_TRUE(c.reported(6, "Transact needs a block in braces; statement skipped"));
         // The name of a skipped rule is never added.
         EXPECT_EQ(RulFindRuleName(c.state, "Zero", kRuleAction), 0);
       }},
      {"braces inside a block only change the depth",
       "*Action 1: { MVX_dmCopies { 3 } MVX_dmDuplex 2 }\n",
       [](const Compiled &c) {
         // The inner braces change only the nesting depth, so "3" is still the value for
         // MVX_dmCopies.
         const auto e = entries<ActionEntry>(c, kRuleAction, 1);
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[0]->value, 3);
         EXPECT_EQ(e[1]->targetId, 16);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // kJudges comes first in every case, so its Judge names are declared before any rule uses
    // them.
    const Compiled compiled = compile(std::string(kJudges) + c.text);
    // ASSERT ends only this case when compiling fails, since the checks read c.state.
    ASSERT_NE(compiled.state, nullptr);
    c.check(compiled);
  }
}

// The first rule of a number is the one references find.
TEST(Rules, RepeatedNumbersKeepTheFirst) {
  const Compiled c = compile(std::string(kJudges) +
                             "*Action 1: { MVX_dmCopies 1 }\n*Action 1=Again: { MVX_dmCopies 2 }\n");
  // Both statements are counted, but number lookups find the first, and the second rule's name
  // still maps to number 1.
  EXPECT_EQ(c.state->rules[kRuleAction].count, 2u);
  const auto e = entries<ActionEntry>(c, kRuleAction, 1);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->value, 1);
  EXPECT_EQ(RulFindRuleName(c.state, "Again", kRuleAction), 1);
}

// The current value that an Action's "Default" takes, by node kind.
TEST(Rules, NodeValuesWithoutAContext) {
  const Compiled c = compile(
      "*OpenUI *MVX_dmOrientation: PickOne\n*DefaultMVX_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n"
      "*MVX_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
      "*CloseUI: *MVX_dmOrientation\n"
      "*OpenUI *MVX_dmCollate: Boolean\n*DefaultMVX_dmCollate: True\n*CloseUI: *MVX_dmCollate\n"
      "*OpenUI *MVX_dmCopies: Numeric\n*NumericValue: 0 \"0 7 1 99\"\n*CloseUI: *MVX_dmCopies\n"
      "*OpenUI *MVX_kdmUserID: String\n*StringValue: 8 ASCII\n*DefaultMVX_kdmUserID: IDS_ORIENTATION_PORTRAIT\n"
      "*CloseUI: *MVX_kdmUserID\n"
      "*OpenUI *MVX_dmDuplex: PickMany\n*MVX_dmDuplex IDS_ORIENTATION_PORTRAIT: \"P\"\n*CloseUI: *MVX_dmDuplex\n"
      "*OpenUI *MVX_ConvertDevmode: PickOne\n*MVX_ConvertDevmode IDS_ORIENTATION_PORTRAIT: \"P\"\n"
      "*CloseUI: *MVX_ConvertDevmode\n");
  ASSERT_NE(c.state, nullptr);
  const CompiledDescription *h = c.state->header;
  // Item numbers 7, 12 and 16 are the item targets the Action checks gave for orientation, copies
  // and duplex. A PickOne node answers with its Default choice.
  EXPECT_EQ(RulGetImageItemValue(7, h), kLandscape);
  EXPECT_EQ(RulGetImageItemValue(19, h), 1u);
  // The Numeric node answers with the value its NumericValue line sets.
  EXPECT_EQ(RulGetImageItemValue(12, h), 7u);
  EXPECT_EQ(RulGetImageItemValue(202, h), kPortrait);
  EXPECT_EQ(RulGetImageItemValue(16, h), 0u);  // PickMany has no current choice
  EXPECT_EQ(RulGetImageItemValue(15, h), 0u);  // no node
  // Item 0 has no slot: the node list is searched, and the first node bound
  // to no item answers.
  EXPECT_EQ(RulFindImageItemNode(0, h), c.node("MVX_ConvertDevmode"));
  // The node bound to no item answers for item 0 with its only choice, portrait. An item with no
  // slot and no node, such as 9999, gives 0.
  EXPECT_EQ(RulGetImageItemValue(0, h), kPortrait);
  EXPECT_EQ(RulGetImageItemValue(9999, h), 0u);
}

}  // namespace rules_test
}  // namespace
}  // namespace melv::test
