// Pending: the settings-file import and export of settings persistence.
// Until it lands nothing is read or written, and neither answers success
// for work it did not do.
#include "core/pending.hpp"

int PerImportSettings(HANDLE, const char16_t *, uint32_t, SettingsContext *) { return 0; }

int PerExportSettings(HANDLE, const char16_t *, uint32_t, SettingsContext *) { return 0; }
