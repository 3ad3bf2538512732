// Pending: settings persistence. Each operation does the least its
// contract promises until persistence lands: nothing is read or written,
// and nothing answers success for work it did not do.
#include "core/pending.hpp"

int PerWriteJobItemsToAlternateKeys(SettingsContext *, uint32_t) { return 0; }

int PerWriteUserCodeToAlternateKey(SettingsContext *) { return 0; }
