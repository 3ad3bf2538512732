// Per-user settings on a terminal server.
// UNFINISHED: bodies answer failure until the per-user steps land.
#include "ui64/setup/terminal_server_users.hpp"

int UisGetUserInstallState(HANDLE, int *state, const PRINTER_INFO_2W *) {
  if (state) *state = kUserStateCurrent;
  return 0;
}
int UisCompareInstallStamps(HANDLE printer, int *state, const PRINTER_INFO_2W *info) {
  return UisGetUserInstallState(printer, state, info);
}
int UisDeployUserSettingFiles(HANDLE) { return 0; }
int UisRefreshUserSettings(HANDLE, int, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisInstallUserFiles(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisRefreshUserSettings(printer, type, info, driver);
}
int UisCopyBatchSettingsToUser(HANDLE, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 1; }
int UisCopyBatchSettingsFiles(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  return UisCopyBatchSettingsToUser(printer, info, driver);
}
int UisRefreshUserAndCopyBatch(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver) {
  if (!UisRefreshUserSettings(printer, type, info, driver)) return 0;
  return UisCopyBatchSettingsToUser(printer, info, driver) == 1 ? 0 : 1;
}
int UisCheckTsIniCorrection(HANDLE, const PRINTER_INFO_2W *) { return kTsCorrectionFailed; }
int UisCorrectTsIni(HANDLE, const PRINTER_INFO_2W *) { return kTsCorrectionFailed; }
int UisCorrectLocalLowIni(HANDLE, const PRINTER_INFO_2W *) { return 0; }
