// Conflict messages of the rules and the conflict prompt of buttons.
#include "ui64/changes/constraint_prompts.hpp"

#include "core/description/rule_evaluation.hpp"
#include "core/dialogs.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/dialog.h"
#include "plat/text.h"
#include "ui64/changes/node_actions.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui64/services/settings/ui_rule_actions.hpp"

namespace {

// The same bound goes to CfgLoadString and lstrcpynW, so a caption of 260 characters or more is
// cut and still terminated.
constexpr int kCaptionChars = 261;  // 260 and the terminator
constexpr uint16_t kUnknownWord = 0xFFFF;
constexpr uint16_t kIconInformation = 0x40;  // MB_ICONINFORMATION

// Used by both the message box and UiAlertAnswerAccepts, so what is shown and what is accepted
// agree.
uint16_t IconOf(const AlertEntry &entry) { return entry.style == kUnknownWord ? MB_ICONWARNING : entry.style; }
uint16_t ButtonsOf(const AlertEntry &entry) { return entry.buttons == kUnknownWord ? MB_OK : entry.buttons; }

}  // namespace

int UiShowConstraintMessage(SettingsContext *context, const AlertEntry *entry, HWND owner) {
  if (!context || !entry) return 0;
  const ConstraintMessage *message = CfgFindConstraintMessage(context, static_cast<int16_t>(entry->messageId));
  if (!message) return 0;
  char16_t caption[kCaptionChars] = {};
  // A zero caption id falls back to the printer name; with neither, the zero-filled caption stays
  // empty.
  if (message->caption) {
    CfgLoadString(context, message->caption, caption, kCaptionChars, 1);
  } else if (const char16_t *name = CfgGetPrinterNamePlain(context)) {
    lstrcpynW(caption, name, kCaptionChars);
  }
  // The text is loaded into the work area's shared scratch buffer, bounded by kSheetScratchChars,
  // so a later load there overwrites it.
  char16_t *text = context->work->sheet.scratchText;
  CfgLoadString(context, message->text, text, kSheetScratchChars, 1);
  if (owner) PostMessageW(owner, WM_PAINT, 0, 0);
  return MessageBoxW(owner, text, caption, static_cast<UINT>(ButtonsOf(*entry)) | IconOf(*entry));
}

// A null entry gives false. For example, buttons 0xFFFF with style 0x40 resolve to MB_OK with the
// information icon, so any answer accepts; with style 0xFFFF the warning icon means no answer
// accepts.
bool UiAlertAnswerAccepts(const AlertEntry *entry, int answer) {
  if (!entry) return false;
  const uint16_t buttons = ButtonsOf(*entry);
  return (buttons == MB_OKCANCEL && answer == IDOK) || (buttons == MB_OK && IconOf(*entry) == kIconInformation);
}

int UiPromptConstraintConflict(SettingsContext *context, PageDescriptor *page, DescriptionNode *node) {
  if (!context || !node || !node->exclusive) return 0;
  // The alert result is read as signed 16-bit, so zero or a negative value means no rule fires.
  if (static_cast<int16_t>(RulFindFiringAlert(node, context)) <= 0) return 0;
  const AlertEntry *entry = UisFindTrueBranch(node->exclusive->alert, context);
  if (!entry) return 0;
  const int answer = UiShowConstraintMessage(context, entry, UiGetPageRuntime(page).window);
  if (!UiAlertAnswerAccepts(entry, answer)) return answer;
  const uint16_t dialogId = UisRunEntryControlActions(node, entry, static_cast<uint32_t>(answer), context);
  UiRunRuleDialog(context, page, node, dialogId);
  return answer;
}
