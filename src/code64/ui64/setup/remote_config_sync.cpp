// The remote-configuration sync of the UI (see remote_config_sync.hpp).
// Unfinished: every body below answers failure until the sync is built.
#include "ui64/setup/remote_config_sync.hpp"

int UisCanUseRemoteMgmt(SettingsContext *) { return 0; }
int UisCanUseRemoteMgmtNoContext() { return 0; }
int UisBindRemoteMgmt(SettingsContext *, RemoteMgmtApi *) { return 0; }
int UisBindRemoteMgmtBasic(SettingsContext *, RemoteMgmtApi *) { return 0; }
void UisUnbindRemoteMgmt(SettingsContext *, RemoteMgmtApi *) {}
void UisUnbindRemoteMgmtNoContext(RemoteMgmtApi *) {}
int UisSyncRemoteConfig(SettingsContext *) { return 0; }
int UisSyncRemoteConfigBasic(SettingsContext *) { return 0; }
int UisRunRemoteConfigSync(int, SettingsContext *) { return 0; }
int UisFetchServerDevmode(SettingsContext *, void *, uint8_t *) { return 0; }
int UisPullServerSettings(SettingsContext *, const PRINTER_INFO_2W *, const DRIVER_INFO_3W *) { return 0; }
int UisClearServerInformation(SettingsContext *) { return 0; }
int UisGetRemoteServerType(HANDLE, const char16_t *, uint8_t *) { return 0; }
char16_t *UisStripPathChars(char16_t *dst, int size, const char16_t *) {
  if (dst && size > 0) dst[0] = 0;
  return dst;
}
