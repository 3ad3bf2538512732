// The installed finisher is the first row of the finisher tray table whose
// option item is set; its columns hold tray B and tray A.
#include "ui64/services/devices/finisher_trays.hpp"

#include "ui64/services/controls/ui_tables.hpp"

uint32_t UisCompactFinisherTray(SettingsContext *context, bool trayA) {
  const FinisherTrayRow *row = UisFindSetCompactOption(context);
  const uint16_t tray = trayA ? row->column3 : row->column2;
  return tray == kNoCompactCode ? 0 : tray;
}

int UisCompactFinisherTrayKind(uint32_t tray) {
  if (UisIsCompactOptionCode(tray, kCompactColumn3)) return 1;
  if (UisIsCompactOptionCode(tray, 0)) return 2;
  return 0;
}
