// What a page's edits take from the keyboard: text edits count typed and
// pasted text in bytes of the system code page against their item's size,
// numeric edits take digits and the language's decimal separator, and step
// their value with the arrow keys.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// 1 when the low 8 bits of the character are a digit, backspace or the
// decimal separator of the UI language (',' for kdmLanguageID 2-15, else
// '.'); 0 otherwise.
int UiIsNumericCharacter(SettingsContext *context, uint32_t character);
// Whether a text edit takes a typed character: the ASCII attribute of its
// node allows letters and digits only; any character but backspace must
// fit the item's size less its terminator, in system-code-page bytes,
// counting the text without its selection. True for an edit without an
// item or a string node.
bool UiTextEditTakesCharacter(SettingsContext *context, const ControlDescriptor *control, uint32_t character);
// Whether a text edit takes a paste: refused when nothing is selected and
// the text already fills the item's size less its terminator, and when
// the clipboard's text would not fit in place of the selection.
bool UiTextEditTakesPaste(SettingsContext *context, const ControlDescriptor *control);
// Steps a numeric edit's value by the up or down arrow key (one, or one
// display unit for a length) within its node's range, raises event 55 and
// writes the item; the page repaints. False when the control does not step
// (no item, no numeric range, stepping switched off, another key); true
// when the key was taken, also when the value already stood at its limit.
bool UiStepNumericEdit(SettingsContext *context, PageDescriptor *page, ControlDescriptor *control, uint32_t key);
