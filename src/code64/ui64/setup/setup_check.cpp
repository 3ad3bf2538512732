// The set-up check, the install set-up and its stamps. Unfinished: the
// bodies answer failure until the steps land.
#include "ui64/setup/setup_check.hpp"

int UisEnsureSetupDone(HANDLE, uint32_t, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisRunSetup(HANDLE, uint8_t *, int, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisStampInstall(HANDLE, int, int, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisCheckClientDataFolder(HANDLE, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisRefreshClientSettings(HANDLE, const char16_t *, const char16_t *, const PRINTER_INFO_2W *,
                             const DRIVER_INFO_3W *) {
  return 0;
}
