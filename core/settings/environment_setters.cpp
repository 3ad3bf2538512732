// The one-value setters of the environment bytes.
#include "core/environment_setters.hpp"

#include "core/buffer_fields.hpp"

// Each function writes one fixed value into one environment byte through its Cfg setter, so a
// caller can set a single choice with no argument. None of them checks the context before passing
// it on. The values match the ones CfgInitEnvironmentBytes writes, such as 1 for the call source,
// 1 for batch install and 0 for the print log.
void CfgSetCallSrcProperty(SettingsContext *c) { CfgSetCallSrc(c, 1); }
// The four OS-kind setters write 0 to 3, while CfgInitEnvironmentBytes writes only 1 or 2, the
// values of CfgSetOSKindNT40 and CfgSetOSKind2000.
void CfgSetOSKind95(SettingsContext *c) { CfgSetOSKind(c, 0); }
void CfgSetOSKindNT40(SettingsContext *c) { CfgSetOSKind(c, 1); }
void CfgSetOSKind2000(SettingsContext *c) { CfgSetOSKind(c, 2); }
void CfgSetOSKind98(SettingsContext *c) { CfgSetOSKind(c, 3); }
void CfgSetBatchInstOn(SettingsContext *c) { CfgSetBatchInst(c, 1); }
void CfgSetPrintLogOff(SettingsContext *c) { CfgSetPrintLog(c, 0); }
void CfgSetBiDirectOff(SettingsContext *c) { CfgSetBiDirect(c, 0); }
void CfgSetBiDirectOn(SettingsContext *c) { CfgSetBiDirect(c, 1); }
void CfgSetNoPermissionOff(SettingsContext *c) { CfgSetNoPermission(c, 0); }
// UI mode 0 is what CfgInitEnvironmentBytes writes when kdmUIModeChange is zero, and 1 when it is
// set.
void CfgSetPresentUIModeTab(SettingsContext *c) { CfgSetPresentUIMode(c, 0); }
void CfgSetPresentUIModePreset(SettingsContext *c) { CfgSetPresentUIMode(c, 1); }
void CfgSetBidiSupportOff(SettingsContext *c) { CfgSetBidiSupport(c, 0); }
void CfgSetBidiSupportOn(SettingsContext *c) { CfgSetBidiSupport(c, 1); }
// Mode 0 is what CfgInitEnvironmentBytes writes when CfgIsClientSidePrinter is false, and 1 when
// it is true.
void CfgSetServerClientServer(SettingsContext *c) { CfgSetServerClientMode(c, 0); }
void CfgSetServerClientClient(SettingsContext *c) { CfgSetServerClientMode(c, 1); }
void CfgSetUserCodeFixOff(SettingsContext *c) { CfgSetUserCodeFIX(c, 0); }
void CfgSetUserCodeFIXOn(SettingsContext *c) { CfgSetUserCodeFIX(c, 1); }
void CfgSetUserCodeGetOff(SettingsContext *c) { CfgSetUserCodeGet(c, 0); }
void CfgSetJBInstalledOff(SettingsContext *c) { CfgSetJBInstalled(c, 0); }
void CfgSetJBInstalledOn(SettingsContext *c) { CfgSetJBInstalled(c, 1); }
void CfgSetSVInstalledOff(SettingsContext *c) { CfgSetSVInstalled(c, 0); }
void CfgSetSVInstalledOn(SettingsContext *c) { CfgSetSVInstalled(c, 1); }
void CfgSetPropertyTypeDocument(SettingsContext *c) { CfgSetPropertyType(c, 0); }
void CfgSetUserCodeDLLOff(SettingsContext *c) { CfgSetUserCodeDLL(c, 0); }
