// Raw access to fixed places of a settings buffer: its parts, the private
// device-mode header and the environment bytes the libraries record about
// their caller. Nothing here marks an item written or raises an update;
// a context without a buffer reads 0 and writes nothing.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// Parts of the context's current buffer (null without one).
uint8_t *CfgGetSettingsBuffer(SettingsContext *context);
uint8_t *CfgGetPrivateDevmodeOf(uint8_t *devmode);  // devmode + dmSize
uint8_t *CfgGetPrivateDevmode(SettingsContext *context);
uint8_t *CfgGetArea2(SettingsContext *context);  // at the u16 base in byte 363
uint8_t *CfgGetArea3(SettingsContext *context);  // at the u16 base in byte 365

// The private header of a given buffer (u32 at device-mode bytes 349,
// 353, 357).
uint32_t CfgBufGetPrivateTag(const uint8_t *buffer);
uint32_t CfgBufGetPrivateSize(const uint8_t *buffer);
uint32_t CfgBufGetPrivateVersion(const uint8_t *buffer);

// Environment bytes (device-mode bytes 1218-1235): setters store the low
// byte, getters return it zero-extended; on the context's current buffer
// (Cfg...) or on a given one (CfgBuf...).
void CfgSetSVInstalled(SettingsContext *context, uint32_t value);
void CfgSetCallSrc(SettingsContext *context, uint32_t value);  // 0 application, 1 property sheet
uint32_t CfgGetCallSrc(SettingsContext *context);
void CfgBufSetCallSrc(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetCallSrc(const uint8_t *buffer);
void CfgSetOSKind(SettingsContext *context, uint32_t value);  // 0 95, 1 NT 4.0, 2 2000 and later, 3 98
uint32_t CfgGetOSKind(SettingsContext *context);
void CfgBufSetOSKind(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetOSKind(const uint8_t *buffer);
void CfgSetBatchInst(SettingsContext *context, uint32_t value);
void CfgBufSetBatchInst(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetBatchInst(const uint8_t *buffer);
void CfgSetPrintLog(SettingsContext *context, uint32_t value);
void CfgBufSetPrintLog(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetPrintLog(const uint8_t *buffer);
void CfgSetBiDirect(SettingsContext *context, uint32_t value);
void CfgBufSetBiDirect(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetBiDirect(const uint8_t *buffer);
void CfgSetNoPermission(SettingsContext *context, uint32_t value);
void CfgBufSetNoPermission(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetNoPermission(const uint8_t *buffer);
void CfgSetPresentUIMode(SettingsContext *context, uint32_t value);  // 0 tabs, 1 presets
void CfgSetBidiSupport(SettingsContext *context, uint32_t value);
void CfgSetServerClientMode(SettingsContext *context, uint32_t value);  // 0 server, 1 client
uint32_t CfgGetServerClientMode(SettingsContext *context);
void CfgBufSetServerClientMode(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetServerClientMode(const uint8_t *buffer);
void CfgSetUserCodeFIX(SettingsContext *context, uint32_t value);
void CfgSetUserCodeGet(SettingsContext *context, uint32_t value);
void CfgSetJBInstalled(SettingsContext *context, uint32_t value);
void CfgSetPropertyType(SettingsContext *context, uint32_t value);  // 0 document, 1 printer
void CfgBufSetPropertyType(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetPropertyType(const uint8_t *buffer);
void CfgSetUserCodeDLL(SettingsContext *context, uint32_t value);
void CfgSetTSE(SettingsContext *context, uint32_t value);  // terminal-server session
uint32_t CfgGetTSE(SettingsContext *context);
void CfgBufSetTSE(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetTSE(const uint8_t *buffer);
void CfgSetAdmin(SettingsContext *context, uint32_t value);  // the caller is an administrator
uint32_t CfgGetAdmin(SettingsContext *context);
void CfgBufSetAdmin(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetAdmin(const uint8_t *buffer);
void CfgSetBidiFunc(SettingsContext *context, uint32_t value);
uint32_t CfgGetBidiFunc(SettingsContext *context);
void CfgBufSetBidiFunc(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetBidiFunc(const uint8_t *buffer);

// Other fields of a given buffer.
void CfgBufSetFrontFunc(uint8_t *buffer, uint32_t value);  // u32 at 852
uint32_t CfgBufGetFrontFunc(const uint8_t *buffer);
void CfgBufSetQualityFuncBits(uint8_t *buffer, uint32_t value);  // u16 at 576
uint32_t CfgBufGetQualityFuncBits(const uint8_t *buffer);
void CfgBufSetHidden2FuncBits(uint8_t *buffer, uint32_t value);  // u32 at 896, all 32 bits
uint32_t CfgBufGetHidden2FuncBits(const uint8_t *buffer);
// Bit 0 (job complete) or bit 1 (job error) of the u32 at 1020, from the
// same bit of the argument.
void CfgBufSetJobCompleteSupport(uint8_t *buffer, uint32_t value);
void CfgBufSetJobErrSupport(uint8_t *buffer, uint32_t value);
uint32_t CfgBufGetSupportFunc2Bits(const uint8_t *buffer);
void CfgBufSetLockPrnMethod(uint8_t *buffer, uint32_t value);  // byte 1178
uint32_t CfgBufGetLockPrnMethod(const uint8_t *buffer);
uint32_t CfgBufGetMachineID(const uint8_t *buffer);   // byte 368
uint32_t CfgBufGetDriverType(const uint8_t *buffer);  // byte 811
