// Pending: preset files, the batch-install settings file and the default
// buffer of settings persistence. Until they land nothing is added, named
// or rebuilt, and nothing answers success for work it did not do.
#include "core/pending.hpp"

int PerRefreshPresetList(SettingsContext *) { return 0; }

int PerGetBatchInstallSettingsFile(SettingsContext *) { return 0; }

int CfgBuildDefaultBuffer(SettingsContext *) { return 0; }
