// The UI's rule-action runners on small hand-made rule lists: the page
// command an action on wdmBuiltInFunc runs instead of an item write, the
// page answer, the action groups of an alert with the focus they move, and
// the choice condition test.
#include <gtest/gtest.h>

#include <vector>

#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "plat/window.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "hand_rules.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::Chain;
using melv::test::Equals;

namespace {

// Function-local static log of every executeCommand hook call as (command, argument) pairs; it
// outlives each test, so SetUp clears it and the branch test clears it again before each case.
std::vector<std::pair<uint32_t, uintptr_t>> &commands() {
  static std::vector<std::pair<uint32_t, uintptr_t>> list;
  return list;
}

// Installed as the UI's command hook. It only records the call and returns 1, so the tests see
// which commands a run issues without any command taking effect.
intptr_t RecordCommand(SettingsContext *, uint32_t command, uintptr_t argument) {
  commands().emplace_back(command, argument);
  return 1;
}

// Item builds an item write of value to id (third field 0). Page puts the page number in the id
// slot and sets the third field to 1, which the runners below treat as a page action whose page
// becomes their answer.
ActionEntry Item(uint16_t id, int32_t value) { return ActionEntry{0, id, 0, 0, value, 0}; }
ActionEntry Page(uint16_t page) { return ActionEntry{0, page, 1, 0, 0, 0}; }

// Every test runs with RecordCommand as the only hook, on the settings context ctx_ of the
// fixture.
class UiRuleActions : public melv::test::UiSettingsFixture {
 protected:
  // The log is cleared before the hooks go in, so no call from an earlier test is counted. The
  // zero-initialised UiHooks leaves every other hook unset.
  void SetUp() override {
    UiSettingsFixture::SetUp();
    commands().clear();
    UiHooks hooks{};
    hooks.executeCommand = RecordCommand;
    UiSetHooks(&hooks);
  }
  // Hooks are removed before the base tear-down, so later fixtures never run with this recorder
  // installed.
  void TearDown() override {
    UiSetHooks(nullptr);
    UiSettingsFixture::TearDown();
  }
};

TEST_F(UiRuleActions, BuiltInFunctionActionsRunPageCommandsAndPageActionsEndTheRun) {
  const Equals stapled(item::kdmFuncSelectStaple, 1);
  // staple is kdmFuncSelectStaple before the run, answer the expected return, commands the
  // expected command numbers in order, and punch the expected kdmFuncSelectPunch afterwards.
  struct Case {
    const char *what;
    uint64_t staple;
    std::vector<std::vector<ActionEntry>> branches;  // each with the condition "stapled", the first without
    uint16_t answer;
    std::vector<uint32_t> commands;
    uint64_t punch;
  };
  // In the first case the wdmBuiltInFunc entry issues command 327 instead of writing 327, then the
  // punch write runs and the answer is 0 because no page is reached. In the second case page 1011
  // stops the run before the punch write. In the last two, the empty first branch has no condition
  // and the second runs only when staple is 1.
  const Case cases[] = {
      {"a command, then an item", 0, {{Item(item::wdmBuiltInFunc, 327), Item(item::kdmFuncSelectPunch, 1)}}, 0, {327},
       1},
      {"a page action ends the run", 0, {{Item(item::wdmBuiltInFunc, 5), Page(1011), Item(item::kdmFuncSelectPunch, 1)}},
       1011, {5}, 0},
      {"the second branch's condition holds", 1, {{}, {Item(item::wdmBuiltInFunc, 9), Page(1017)}}, 1017, {9}, 0},
      {"the second branch's condition fails", 0, {{}, {Item(item::wdmBuiltInFunc, 9), Page(1017)}}, 0, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, 0);
    set(item::wdmBuiltInFunc, 0);
    // Cleared per case, so each case compares only its own commands.
    commands().clear();
    std::vector<std::vector<ActionEntry>> actions = c.branches;
    // Branch 0 gets judge1 0 (no condition) and every later branch gets the "stapled" condition.
    // Each branch carries its own chained action list.
    std::vector<TransactEntry> branches(actions.size());
    for (size_t b = 0; b < actions.size(); ++b) {
      branches[b].judge1 = b == 0 ? 0 : stapled.link();
      branches[b].action = Chain(actions[b]);
    }
    // Chain turns the vector into a rule link. The answer is the first page reached, or 0 when no
    // page action runs.
    EXPECT_EQ(UisRunBranchActions(Chain(branches), ctx_), c.answer);
    std::vector<uint32_t> run;
    // Only the command numbers are compared; the arguments are ignored.
    for (const auto &[command, argument] : commands()) run.push_back(command);
    EXPECT_EQ(run, c.commands);
    EXPECT_EQ(get(item::kdmFuncSelectPunch), c.punch);
    EXPECT_EQ(get(item::wdmBuiltInFunc), 0u) << "the command item is never written";
  }
  // A zero link and a null entry both give 0 rather than failing.
  EXPECT_EQ(UisRunBranchActions(0, ctx_), 0);
  EXPECT_EQ(UisRunEntryActions(nullptr, ctx_), 0);
}

// The shared runner, unlike the UI's, writes the item and runs no command.
TEST_F(UiRuleActions, TheSharedRunnerWritesTheCommandItem) {
  std::vector<ActionEntry> actions{Item(item::wdmBuiltInFunc, 327)};
  std::vector<TransactEntry> branches(1);
  branches[0].action = Chain(actions);
  set(item::wdmBuiltInFunc, 0);
  // The branch has no condition, so its action runs. It returns 0 because no page is reached; the
  // item gets 327 and the recorder stays empty even though the hook is installed.
  EXPECT_EQ(RulRunTransactList(Chain(branches), ctx_), 0);
  EXPECT_EQ(get(item::wdmBuiltInFunc), 327u);
  EXPECT_TRUE(commands().empty());
}

TEST_F(UiRuleActions, TheFirstAlertWhoseConditionHolds) {
  const Equals stapled(item::kdmFuncSelectStaple, 1), punched(item::kdmFuncSelectPunch, 1);
  // Three alerts whose conditions are tested in list order.
  std::vector<AlertEntry> alerts(3);
  alerts[0].judge1 = 0;  // no condition: never fires
  alerts[1].judge1 = stapled.link();
  alerts[2].judge1 = punched.link();
  const RuleLink list = Chain(alerts);
  struct Case {
    uint64_t staple, punch;
    int expected;  // index, -1 none
  } const cases[] = {{0, 0, -1}, {1, 0, 1}, {0, 1, 2}, {1, 1, 1}};
  for (const Case &c : cases) {
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, c.punch);
    // A pointer into alerts is expected, so the finder returns the list's own entry, not a copy;
    // nullptr means no alert holds.
    EXPECT_EQ(UisFindTrueBranch(list, ctx_), c.expected < 0 ? nullptr : &alerts[static_cast<size_t>(c.expected)])
        << c.staple << c.punch;
  }
}

// An alert's list runs whole whatever the answer (the caller decides
// whether it runs): every group's branches in order, the first page reached
// is the answer, and a group's control gets the focus while its page is on
// screen.
TEST_F(UiRuleActions, AnAlertsGroupsRunInOrderAndFocusTheirControlWhenThePageIsShown) {
  // A control of a page of the model, given a window as its page's dialog
  // does.
  PageDescriptor *page = CfgFindPage(ctx_, PageId::MVX_IDD_BASIC);
  ASSERT_NE(page, nullptr);
  // The message prints the page's control count, to tell a missing control from an empty page.
  ControlDescriptor *control = CfgFindControlById(ctx_, page, ControlId::MVX_IDC_BASIC_CHOICE_PRINTSIZE);
  ASSERT_NE(control, nullptr) << page->controlCount;
  // The top-level window plays the page's dialog. The two EDIT children let focus be moved, and
  // its move to the control's window be observed.
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, dialog, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, dialog, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog && edit && other);

  // The first group writes punch type 2 and reaches page 1011, so its punch write is never done
  // and punch stays 1.
  std::vector<ActionEntry> first{Item(item::kdmPunchType, 2), Page(1011), Item(item::kdmFuncSelectPunch, 0)};
  // The second group writes staple 1, then reaches page 1017. This is not the answer, since 1011
  // was reached first.
  std::vector<ActionEntry> second{Item(item::kdmFuncSelectStaple, 1), Page(1017)};
  std::vector<TransactEntry> firstBranches(1), secondBranches(1);
  firstBranches[0].action = Chain(first);
  secondBranches[0].action = Chain(second);
  // The keywords name the items the groups fix; neither is an answer.
  std::vector<AlertActionEntry> groups(2);
  // Fields after the keyword: the branch list, then the page and control the group focuses. The
  // second group names page 1003 and control 9999, which the focus check treats as on no page.
  groups[0] = AlertActionEntry{0, 6, {}, Chain(firstBranches), page->id, control->id, 0};
  groups[1] = AlertActionEntry{0, 7, {}, Chain(secondBranches), 1003, 9999, 0};
  std::vector<AlertEntry> alerts(1);
  alerts[0].alertAction = Chain(groups);

  // answer is passed to the runner and shown says whether the control has a window. The third case
  // expects the same results as the first.
  struct Case {
    const char *what;
    uint32_t answer;
    bool shown;
  } const cases[] = {
      {"page shown", 1, true},
      {"page not shown", 1, false},
      {"another answer runs the same list", 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The control's window handle stands for "its page is on screen": with nullptr no focus moves.
    control->window = c.shown ? edit : nullptr;
    set(item::kdmFuncSelectPunch, 1);
    set(item::kdmPunchType, 5);
    set(item::kdmFuncSelectStaple, 0);
    // Focus starts on the other edit, so a move to the control's window shows up in GetFocus.
    SetFocus(other);
    EXPECT_EQ(UisRunEntryControlActions(nullptr, alerts.data(), c.answer, ctx_), 1011) << "the first page reached";
    EXPECT_EQ(get(item::kdmPunchType), 2u);
    EXPECT_EQ(get(item::kdmFuncSelectPunch), 1u) << "a page action ends its group's run";
    EXPECT_EQ(get(item::kdmFuncSelectStaple), 1u) << "the second group runs too";
    EXPECT_EQ(GetFocus(), c.shown ? edit : other) << "the second group's control is on no page";
  }
  // The handle is cleared so the control keeps no window that is about to be destroyed.
  control->window = nullptr;
  // A null alert and an alert with no action list (zero link) both give 0.
  EXPECT_EQ(UisRunEntryControlActions(nullptr, nullptr, 1, ctx_), 0);
  alerts[0].alertAction = 0;
  EXPECT_EQ(UisRunEntryControlActions(nullptr, alerts.data(), 1, ctx_), 0);
  // Destroying the parent also destroys both child edits.
  DestroyWindow(dialog);
}

TEST_F(UiRuleActions, EntryConditionOfTheRulesOrOfOneChoice) {
  const Equals stapled(item::kdmFuncSelectStaple, 1), punched(item::kdmFuncSelectPunch, 1);
  // Two choices found by optionId: 11 with the "punched" condition, 12 with judge1 left zero.
  std::vector<ItemRuleEntry> choices(2);
  choices[0].optionId = 11;
  choices[0].judge1 = punched.link();
  choices[1].optionId = 12;  // no condition
  ExclusiveRecord rules{};
  rules.judge1 = stapled.link();
  rules.itemRule = Chain(choices);
  // The node reaches the rules through its exclusive pointer; UisEvalNodeEntryCondition goes
  // through it, and UisEvalEntryCondition takes the record directly.
  DescriptionNode node{};
  node.exclusive = &rules;
  struct Case {
    uint32_t key;
    uint64_t staple, punch;
    // Key 0 tests the rules' own condition, and a non-zero key tests that choice's condition only.
    // In the key-12 case both items are 1 and the result is still 0, so a choice without a
    // condition neither holds nor falls back to the rules'. An unknown key also gives 0.
    int expected;
  } const cases[] = {
      {0, 1, 0, 1}, {0, 0, 1, 0},    // the rules' own condition
      {11, 0, 1, 1}, {11, 1, 0, 0},  // the choice's
      {12, 1, 1, 0},                 // a choice without condition
      {13, 1, 1, 0},                 // no such choice
  };
  for (const Case &c : cases) {
    set(item::kdmFuncSelectStaple, c.staple);
    set(item::kdmFuncSelectPunch, c.punch);
    // The node form and the record form must agree in every case.
    EXPECT_EQ(UisEvalNodeEntryCondition(&node, c.key, ctx_), c.expected) << c.key << c.staple << c.punch;
    EXPECT_EQ(UisEvalEntryCondition(&rules, c.key, ctx_), c.expected);
  }
  // A null node and a node without exclusive rules both give 0.
  EXPECT_EQ(UisEvalNodeEntryCondition(nullptr, 0, ctx_), 0);
  node.exclusive = nullptr;
  EXPECT_EQ(UisEvalNodeEntryCondition(&node, 0, ctx_), 0);
}

}  // namespace
