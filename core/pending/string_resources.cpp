// Pending: string resources. Until that part lands no resource library is
// loaded, so every string is missing and the buffer is left empty.
#include "core/pending.hpp"

int CfgLoadString(SettingsContext *, uint32_t, char16_t *buffer, int capacity, int) {
  if (buffer && capacity > 0) buffer[0] = 0;
  return 0;
}
