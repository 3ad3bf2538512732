// Job-control items kept in printer data under their field names
// ("kdmUserCode", "kdmOwnerName", ...) instead of their ordinary keys, in
// the item's printer-data form. melvui mirrors the job items there; the
// settings library's open step writes them when a batch install left
// values for the job-control library.
//
// Printer data is read by every user of the printer: the password and
// network-key items (207, 208, 610, 682, 1113-1116) are never written
// there and never taken from there (they reach only the job-control
// library); the user code 203 is an accounting code and is written.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// One item with its field name in place of its key for the call (the key
// is put back afterwards) → the item read's or write's answer; 0 when the
// descriptor has no field name. A read of a missing value keeps the item.
int PerReadItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor);
int PerWriteItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor);

// The items of the selected job-control codes 1-11 (option bits of the
// job-control client; other bits select nothing), in code order, through
// the context's printer handle → 1 when every selected item was read or
// written (a password item counts as done without a store).
int PerReadJobItemsFromAlternateKeys(SettingsContext *context, uint32_t codeMask);
int PerWriteJobItemsToAlternateKeys(SettingsContext *context, uint32_t codeMask);
// Item 203 `kdmUserCode` under "kdmUserCode" → 1 when written.
int PerWriteUserCodeToAlternateKey(SettingsContext *context);
