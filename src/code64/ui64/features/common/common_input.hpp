// Input discipline of the common pages' edit fields: which typed characters
// and which pasted clipboard texts a field takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"

// How a field judges a pasted text.
enum class PasteRule : uint8_t {
  Pass,           // taken as it is
  Swallow,        // never taken (secret and numeric fields)
  AsciiAlnum,     // taken when its first bytes are all ASCII letters or digits
  NoQuote,        // refused when it holds '"' outside a double-byte pair
  NameSingleByte  // refused when it holds a lead byte or a character names refuse
};

// True when a pasted clipboard text is to be swallowed under the rule. The
// text is the clipboard block as it lies: only its first limit bytes and
// nothing past the block are looked at, and it ends at its first zero byte
// or at the block's end, whichever comes first.
bool PgPasteRefused(PasteRule rule, const uint8_t *block, size_t blockSize, size_t limit);

// The common pages' WM_CHAR and WM_PASTE filters → 1 to swallow the
// message, 0 to let it go on; -1 when the page and control have no filter
// for this message.
intptr_t PgCommonFilterInput(const PageDescriptor *page, const ControlDescriptor *control, uint32_t message,
                             uintptr_t character);

inline constexpr uint16_t kCommonQueryVersions = 250;
inline constexpr uint16_t kCommonShowConflict = 324;

// Command 250 asks the printer for its system and emulation versions over
// the current page and reads the job-control items; 324 shows the conflict
// of the control the current page's last WM_COMMAND came from → 1 for
// those two, 0 for any other command.
uint32_t PgCommonRunCommand(SettingsContext *context, uint16_t command);
// A rule refused a setting (the constraint message's name index): on the
// print-type page the user id or the print type's cleared password field
// takes the focus, on the authentication page the user name or password
// its message names. The page engine goes on (→ 0).
intptr_t PgCommonFocusRefused(SettingsContext *context, PageDescriptor *page, uintptr_t nameIndex);

// The print-type password typed twice: EN_CHANGE and EN_UPDATE of a
// password field run its command and mark an edited password; OK with that
// mark asks for it again and keeps the page open (→ 1) when the second entry
// is cancelled or differs; Cancel drops the mark. -1 when not claimed.
intptr_t PgCommonConfirmEntries(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                uint32_t message, uintptr_t first, intptr_t second);

// Event 14 (the record holds the page and the control): the hidden-function
// dialog over the page when the preferences came from the printer's own
// properties; a confirmed dialog marks the sheet's current page changed.
uint32_t PgCommonRunHiddenFunction(SettingsContext *context, void *argument);
// OK of the hidden-function dialog: "RMFSave" and "RDFSave" in printer data
// (deleted when zero), then the disk-limit dialog when asked for; its
// Cancel keeps the dialog open (→ 1). -1 when not claimed.
intptr_t PgCommonHiddenFunctionOnControl(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control,
                                         uint32_t message, uintptr_t first);

// The password field of the print type in hand (item 209: 1, 3, 9, others).
ControlId PgPrintTypePasswordEdit(SettingsContext *context);
// Empties the field's item and window and gives it the focus.
void PgClearAndFocus(SettingsContext *context, PageDescriptor *page, ControlId id);
