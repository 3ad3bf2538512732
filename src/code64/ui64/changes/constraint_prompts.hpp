// The conflict messages of the description's rules: an Alert entry shown
// as a message box (text and caption from the message table, icon and
// buttons from the entry), whether the answer lets a change stand, and the
// conflict prompt of command buttons.
#pragma once

#include <cstdint>

#include "core/description/records.hpp"
#include "core/settings_context.hpp"
#include "plat/window.h"

// Shows the entry's message over owner → the MessageBoxW answer; 0 when the
// entry's message is not in the message table (nothing shown). The caption
// is the message's caption string, else the printer name; the text goes
// through the work area's scratch text. WM_PAINT is posted to the owner
// first, so the page behind the box is brought up to date while it is
// open. An unknown icon word shows the warning icon, an unknown button
// word OK alone.
int UiShowConstraintMessage(SettingsContext *context, const AlertEntry *entry, HWND owner);

// Whether an answer lets the change stand: OK of an OK/Cancel message, or
// any answer to an OK-only message with the information icon.
bool UiAlertAnswerAccepts(const AlertEntry *entry, int answer);

// The conflict prompt of a command button: when the node's rules fire and
// an entry's condition holds, its message over the page window, its
// actions when the answer accepts, and the sub-dialog they name over the
// page → the answer; 0 when no rule fires. Nothing is written here.
int UiPromptConstraintConflict(SettingsContext *context, PageDescriptor *page, DescriptionNode *node);
