// Command codes, node actions and the rule-named sub-dialog.
#include "ui64/changes/node_actions.hpp"

#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "plat/dialog.h"
#include "ui64/page/page_messages.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"

namespace {

// The code itself is passed on, so one follow-up serves the paper-changed code and both
// custom-paper codes.
void PaperFollowUp(SettingsContext *context, uint32_t code) { CfgApplyPaperUpdate(context, static_cast<int>(code)); }
void RequestSaveAsNew(SettingsContext *context, uint32_t) { CfgRequestUpdate(context, kUiSaveAsNewUnderWay); }

struct CommandRow {
  uint32_t code;
  void (*run)(SettingsContext *context, uint32_t code);
};

// The codes the UI runs itself; every other goes to the feature modules.
constexpr CommandRow kCommandRows[] = {
    {kCommandPaperChanged, PaperFollowUp},
    {kCommandSaveAsNew, RequestSaveAsNew},
    {kCommandCustomInputPaper, PaperFollowUp},
    {kCommandCustomOutputPaper, PaperFollowUp},
};

}  // namespace

// The first row whose code matches runs. Any unmatched code goes to the feature modules narrowed
// to 16 bits, and 1 is returned either way.
intptr_t UiExecuteCommandCode(SettingsContext *context, uint32_t code, uintptr_t /*argument*/) {
  if (!context) return 0;
  for (const CommandRow &row : kCommandRows) {
    if (row.code != code) continue;
    row.run(context, code);
    return 1;
  }
  CfgSendModuleCommand(context, static_cast<uint16_t>(code));
  return 1;
}

int UiRunRuleDialog(SettingsContext *context, PageDescriptor *page, const DescriptionNode *node, uint16_t dialogId) {
  if (!context || !page || dialogId == 0) return 0;
  UiPageState &state = context->work->pages;
  // These are set before the dialog runs, so UiRunNodeAction sees this node as open and skips
  // changes made inside the dialog.
  state.ruleDialogOpen = 1;
  state.ruleDialogNode = node;
  const int end = UiRunSubDialog(context, kSubDialogSingle, static_cast<PageId>(dialogId), UiGetPageRuntime(page).window);
  if (end == IDCANCEL) UiRefreshPage(context, page, 1);
  return end;
}

int UiRunNodeAction(SettingsContext *context, PageDescriptor *page, DescriptionNode *node, uint32_t code) {
  if (!context || !node) return 0;
  const UiPageState &state = context->work->pages;
  if (state.ruleDialogOpen && state.ruleDialogNode == node) return 0;
  // The module event gets the page and node pointers as two 64-bit words.
  uint64_t pageAndNode[2] = {reinterpret_cast<uintptr_t>(page), reinterpret_cast<uintptr_t>(node)};
  CfgBroadcastModuleEvent(context, kEventBeforeControlActions, pageAndNode);
  const uint16_t dialogId = UisRunEntryActions(node, context);
  // The command runs after the node's actions whether or not they name a dialog.
  UiExecuteCommand(context, code, 0);
  // Without a dialog id or a page, the actions and the command have still run, but 0 is returned.
  if (dialogId == 0 || !page) return 0;
  UiRunRuleDialog(context, page, node, dialogId);
  return 1;
}
