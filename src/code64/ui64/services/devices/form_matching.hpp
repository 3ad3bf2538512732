// The job check's forms lookup: the job's paper found in the print server's
// forms database and recorded in the job's device mode, and a form compared
// with the paper sizes the printer's description offers.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/devmode.h"
#include "plat/spooler.h"

// A level-1 form record with the name buffer its name pointer points to.
// Names are cut to the buffer on a character boundary (never half a
// surrogate pair) and always ended.
inline constexpr int kUisFormNameCapacity = 64;
struct UisFormRecord {
  FORM_INFO_1W info;
  char16_t name[kUisFormNameCapacity];
};

// The forms of the printer's server (level 1), the count through count;
// null when the enumeration fails. The caller frees the buffer with free().
FORM_INFO_1W *UisEnumForms(HANDLE printer, uint32_t *count);

// Answers of UisMatchDevmodeForm.
inline constexpr int kFormFound = 0;
inline constexpr int kFormCustomSize = 1;
inline constexpr int kFormNone = 2;
// Finds the device mode's paper among the forms: by width and length
// (within one millimetre), else by paper-size index, else by form name.
// A found form is copied into out and recorded in the device mode (sizes,
// index and name, the name cut to dmFormName). Sizes that match no form
// give a custom record (1) and leave the device mode alone.
int UisMatchDevmodeForm(HANDLE printer, DEVMODEW *devmode, UisFormRecord *out);

// 1 when the form may print on the model: user and printer forms always;
// with printerForms set a printer form never; else the description's paper
// choices decide (an exact size, or one at least as large both ways).
int UisCheckFormAgainstNode(const FORM_INFO_1W *form, const void *unused, int printerForms,
                            SettingsContext *context);

// The model carries no forms of its own: null always.
const FORM_INFO_1W *UisFindModelForm(const char16_t *formName, SettingsContext *context);
