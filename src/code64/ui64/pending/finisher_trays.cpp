// Stand-in: no finisher row is known yet, so no finisher is installed and
// no tray belongs to one.
#include "ui64/pending/finisher_trays.hpp"

uint32_t UisCompactFinisherTray(SettingsContext *, bool) { return 0; }
int UisCompactFinisherTrayKind(uint32_t) { return 0; }
