// Stand-ins of the preset module's name look-ups.
#include "ui64/pending/pg_preset_seams.hpp"

int PgFindPresetSlotByName(SettingsContext *, const char16_t *, int) { return -1; }

int PgNotifyDuplicatePresetName(SettingsContext *, HWND, int) { return -1; }

void PgReadPresetEntryText(SettingsContext *, int, int, int, char16_t *buffer) {
  if (buffer) buffer[0] = 0;
}
