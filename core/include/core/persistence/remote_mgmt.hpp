// The block of one remote-configuration sync with the print server through
// "NVBIDISS.dll": its fifteen entry points, the server's facts and the
// buffers of the calls. The sync owns it; the item read pass takes it as its
// callback record to read printer data from the server (mode bit 0x10), and
// the server copy of the bidi ini is applied with it.
#pragma once

#include <cstdint>

#include "plat/remote_config.h"

inline constexpr int kRemoteNameChars = 260;

struct RemoteMgmtApi {
  PFN_NVRegFileGetSize NVRegFileGetSize;
  PFN_NVRegFileGetData NVRegFileGetData;
  PFN_NVGetPrinterData NVGetPrinterData;
  PFN_NVGetPrinterDataSize NVGetPrinterDataSize;
  PFN_NVDevmode NVDevmode;
  PFN_NVDevmodeSize NVDevmodeSize;
  PFN_NVSetDevmode NVSetDevmode;
  PFN_NVSaveDevmodeClear NVSaveDevmodeClear;
  PFN_NVGetDataFile NVGetDataFile;
  PFN_NVPrintConfigDisConnect NVPrintConfigDisConnect;
  PFN_NVPrintConfigConnect NVPrintConfigConnect;
  PFN_NVPrintConfigConnectEx NVPrintConfigConnectEx;
  PFN_NVSaveInformationClear NVSaveInformationClear;
  PFN_NVClientOSType NVClientOSType;
  PFN_NVGetServerType NVGetServerType;
  HMODULE module;
  uint8_t serverType;
  char16_t serverPrinterName[kRemoteNameChars];  // from NVGetServerType
  NV_SERVER_INFO serverInfo;
  char serverPrinterNameAnsi[kRemoteNameChars];  // the same as 8-bit text
  NV_CONNECTION_AREA connection;
  HANDLE session;
  NV_CLIENT_INFO clientInfo;
  char16_t paths[2][kRemoteNameChars];
  char keyName[kRemoteNameChars];    // the registry key of a printer-data read, 8-bit
  char valueName[kRemoteNameChars];  // its value name, 8-bit
};
