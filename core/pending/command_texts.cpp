// Pending: the value words of the command tables. The tables come with the
// command-string interface; until then every item's list is empty.
#include "core/pending.hpp"

uint32_t ApiGetCommandAllowedTexts(SettingsContext *, uint16_t, char *buffer, uint32_t size) {
  if (buffer && size >= 1) buffer[0] = 0;
  return 1;
}
