// One setter per value of the environment bytes the driver libraries record
// about their caller in the context's current device mode (wrappers over
// buffer_fields.hpp: nothing marks an item written).
#pragma once

#include "core/settings_context.hpp"

void CfgSetCallSrcProperty(SettingsContext *context);        // kdmCallSrc 1, the property sheet
void CfgSetOSKind95(SettingsContext *context);               // kdmOSKind 0
void CfgSetOSKindNT40(SettingsContext *context);             // 1
void CfgSetOSKind2000(SettingsContext *context);             // 2, Windows 2000 and later
void CfgSetOSKind98(SettingsContext *context);               // 3
void CfgSetBatchInstOn(SettingsContext *context);            // kdmBatchInst 1
void CfgSetPrintLogOff(SettingsContext *context);            // kdmPrintLog 0
void CfgSetBiDirectOff(SettingsContext *context);            // kdmBiDirect 0
void CfgSetBiDirectOn(SettingsContext *context);             // 1
void CfgSetNoPermissionOff(SettingsContext *context);        // kdmNoPermission 0
void CfgSetPresentUIModeTab(SettingsContext *context);       // kdmPresentUIMode 0
void CfgSetPresentUIModePreset(SettingsContext *context);    // 1
void CfgSetBidiSupportOff(SettingsContext *context);         // kdmBidiSupport 0
void CfgSetBidiSupportOn(SettingsContext *context);          // 1
void CfgSetServerClientServer(SettingsContext *context);     // kdmServerClientMode 0
void CfgSetServerClientClient(SettingsContext *context);     // 1
void CfgSetUserCodeFixOff(SettingsContext *context);         // kdmUserCodeFIX 0
void CfgSetUserCodeFIXOn(SettingsContext *context);          // 1
void CfgSetUserCodeGetOff(SettingsContext *context);         // kdmUserCodeGet 0
void CfgSetJBInstalledOff(SettingsContext *context);         // kdmJBInstalled 0
void CfgSetJBInstalledOn(SettingsContext *context);          // 1
void CfgSetSVInstalledOff(SettingsContext *context);         // kdmSVInstalled 0
void CfgSetSVInstalledOn(SettingsContext *context);          // 1
void CfgSetPropertyTypeDocument(SettingsContext *context);   // kdmPropertyType 0
void CfgSetUserCodeDLLOff(SettingsContext *context);         // kdmUserCodeDLL 0
