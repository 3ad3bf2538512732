// What follows a change once the rules let it stand: the command code of a
// control or rule action, the node's own actions and the sub-dialog a rule
// names, opened once per node while it is open.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Command codes of a control or rule action.
inline constexpr uint32_t kCommandPaperChanged = 1;       // the paper size feeds the source and output papers
inline constexpr uint32_t kCommandSaveAsNew = 2;          // a save-as-new is under way
inline constexpr uint32_t kCommandCustomInputPaper = 3;   // a custom input paper was chosen
inline constexpr uint32_t kCommandCustomOutputPaper = 4;  // a custom output paper was chosen

// Executes a command code: 1, 3 and 4 the paper follow-up of that kind, 2
// the save-as-new request, any other (0 included) offered to the feature
// modules in table order until one claims it → 1 when something ran, 0
// without a context. The executeCommand slot of UiLibraryHooks; the
// argument is not read.
intptr_t UiExecuteCommandCode(SettingsContext *context, uint32_t code, uintptr_t argument);

// A change the rules let stand: module event 47 {page, node}, the node's
// actions, then the command code; a sub-dialog the actions name opens over
// the page (see UiRunRuleDialog) → 1 when it was opened, else 0. Nothing
// (0) without a context or node, or while a dialog this node named is open:
// a change made inside it does not open it again.
int UiRunNodeAction(SettingsContext *context, PageDescriptor *page, DescriptionNode *node, uint32_t code);

// Opens the sub-dialog a rule of the node names over the page, marked as
// the node's open rule dialog until the dialog-end bookkeeping releases it;
// the page is refreshed in full when the dialog ends with IDCANCEL, as the
// dialog left the settings → the dialog's end code; 0 without a page or
// dialog id (nothing opened).
int UiRunRuleDialog(SettingsContext *context, PageDescriptor *page, const DescriptionNode *node, uint16_t dialogId);
