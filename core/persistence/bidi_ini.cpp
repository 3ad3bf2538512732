// The bidi configuration ini: its flags, parking a query's device items
// there, promoting them into printer data, and applying a print server's
// copy of it.
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"

#include <cstdio>
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/driver_folder.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/remote_mgmt.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "plat/text.h"

namespace {

constexpr const char16_t *kBidiFlag = u"BidiFlag";
constexpr const char16_t *kBidiFunc = u"BidiFunc";
constexpr const char16_t *kBidiExFlag = u"BidiExFlag";
constexpr const char16_t *kPresetRefresh = u"PresetRefresh";
// What a "BidiFlag" read answers for a missing key.
constexpr int32_t kNoBidiFlag = 7;
// The lock-information items.
constexpr uint16_t kFirstLockItem = melv::item::kdmLockInfoLockInfo;
constexpr uint16_t kLockItemCount = melv::item::kdmLockDstResolutionBoth - kFirstLockItem + 1;

bool Usable(SettingsContext *context) { return context && context->work; }

// The section of the context's printer (its name as it stands, which a
// server-copy transfer replaces for the time of the transfer).
const char16_t *Section(SettingsContext *context) {
  CfgGetPrinterName(context);
  return context->work->context.printerName;
}

int ReadFlag(SettingsContext *context, int32_t fallback) {
  char16_t path[kPathChars];
  if (!PerGetBidiIniPath(context, path)[0]) return fallback;
  return static_cast<int32_t>(CfgIniReadInt(Section(context), kBidiFlag, fallback, path));
}

int WriteKey(SettingsContext *context, const char16_t *key, const char16_t *value) {
  char16_t path[kPathChars];
  if (!Usable(context) || !PerGetBidiIniPath(context, path)[0]) return 1;
  return CfgIniWriteString(Section(context), key, value, path) ? 1 : 0;
}

void DecimalText(uint32_t value, char16_t *dst, size_t size) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) dst[i] = static_cast<char16_t>(text[i]);
  dst[i] = 0;
}

bool ClientSide(SettingsContext *context) { return CfgGetServerClientMode(context) == 1; }

}  // namespace

char16_t *PerGetBidiIniPath(SettingsContext *context, char16_t *dst) {
  if (!dst) return dst;
  dst[0] = 0;
  if (!Usable(context)) return dst;
  return CfgBuildDataDirPath(dst, kPathChars, kBidiIniName, context);
}

int PerHasBidiFlagInIni(SettingsContext *context) {
  return Usable(context) && ReadFlag(context, kNoBidiFlag) != kNoBidiFlag ? 1 : 0;
}

int PerGetBidiFlagFromIni(SettingsContext *context) { return Usable(context) && ReadFlag(context, 0) != 0 ? 1 : 0; }

int PerWriteBidiFlagToIni(SettingsContext *context, int flag) { return WriteKey(context, kBidiFlag, flag ? u"1" : u"0"); }

int PerWriteBidiExFlag(SettingsContext *context, int flag) { return WriteKey(context, kBidiExFlag, flag ? u"1" : u"0"); }

int PerWriteBidiFuncToIni(SettingsContext *context, uint32_t value) {
  char16_t text[8];
  DecimalText(value & 0xffu, text, 8);
  return WriteKey(context, kBidiFunc, text);
}

int PerDeleteBidiIniSection(SettingsContext *context) {
  WriteKey(context, nullptr, nullptr);
  return 1;
}

int PerSaveSettingsToBidiIni(SettingsContext *context) {
  char16_t path[kPathChars];
  if (!Usable(context) || !PerGetBidiIniPath(context, path)[0]) return 1;
  const int result = CfgGetHooks().exportSettings(context->printer, path, kTransferDeviceData, context);
  PerWriteBidiFlagToIni(context, 1);
  PerWriteBidiFuncToIni(context, CfgGetBidiFunc(context));
  PerWriteBidiExFlag(context, 1);
  return result;
}

void PerReadBidiFuncFromIniAt(const char16_t *iniPath, SettingsContext *context) {
  if (!Usable(context) || !iniPath || !iniPath[0]) return;
  CfgSetBidiFunc(context, CfgIniReadInt(Section(context), kBidiFunc, 0, iniPath) & 0xffu);
}

void PerReadBidiFuncFromIni(SettingsContext *context) {
  char16_t path[kPathChars];
  if (Usable(context) && PerGetBidiIniPath(context, path)[0]) PerReadBidiFuncFromIniAt(path, context);
}

int PerLoadSettingsFromBidiIniAt(const char16_t *iniPath, SettingsContext *context) {
  if (!Usable(context) || !iniPath || !iniPath[0]) return 1;
  // Every user may write the file, and a query never reports locks: the
  // lock items stay as they were, whatever the section holds.
  uint64_t locks[kLockItemCount];
  for (uint16_t i = 0; i < kLockItemCount; ++i) locks[i] = CfgGetItemValue(context, kFirstLockItem + i);
  const int result = CfgGetHooks().importSettings(context->printer, iniPath, kTransferDeviceData, context);
  for (uint16_t i = 0; i < kLockItemCount; ++i) {
    if (CfgGetItemValue(context, kFirstLockItem + i) != locks[i]) CfgSetItemValue(context, kFirstLockItem + i, locks[i]);
  }
  PerReadBidiFuncFromIniAt(iniPath, context);
  return result;
}

int PerLoadSettingsFromBidiIni(SettingsContext *context) {
  char16_t path[kPathChars];
  if (!Usable(context) || !PerGetBidiIniPath(context, path)[0]) return 1;
  return PerLoadSettingsFromBidiIniAt(path, context);
}

int PerPromoteBidiIniSettings(SettingsContext *context) {
  // Every open passes here, and a look for a missing file costs several
  // file-system calls: only a printer whose device is queried (the
  // bidirectional attribute) can have had a query's results parked.
  if (!Usable(context) || ClientSide(context) || !CfgIsBidiEnabledPrinter(context)) return 1;
  if (!PerGetBidiFlagFromIni(context)) return 1;
  PerLoadSettingsFromBidiIni(context);
  if (PerCanWritePrinterData(context)) {
    PerWriteItemsByClass(context->printer, context, StorageArea::Device,
                         WritePassFlags::DeviceItems | WritePassFlags::Unchanged);
    // The section said the option set is the printer's: printer data says
    // so from now on, as the query would have written it.
    PerWriteBidiFlag(context->printer, 1);
    PerWriteBidiFunc(context->printer, CfgGetBidiFunc(context));
    PerDeleteBidiIniSection(context);
  }
  return 1;
}

int PerApplyServerBidiIni(const char16_t *copyPath, const RemoteMgmtApi *api, SettingsContext *context) {
  if (!Usable(context) || !copyPath || !copyPath[0] || !api) return 1;
  // The server's printer name is outside data: taken only whole.
  char16_t server[kPrinterNameChars] = {};
  int length = 0;
  while (length < kRemoteNameChars && api->serverPrinterName[length]) ++length;
  if (length == 0 || length == kRemoteNameChars) return 1;
  std::memcpy(server, api->serverPrinterName, sizeof(char16_t) * length);
  if (CfgIniReadInt(server, kBidiFlag, kNoBidiFlag, copyPath) == static_cast<uint32_t>(kNoBidiFlag)) {
    PerDeleteBidiIniSection(context);
    return 1;
  }
  char16_t *printerName = context->work->context.printerName;
  char16_t own[kPrinterNameChars];
  CfgGetPrinterName(context);
  lstrcpynW(own, printerName, kPrinterNameChars);
  lstrcpynW(printerName, server, kPrinterNameChars);
  PerLoadSettingsFromBidiIniAt(copyPath, context);
  lstrcpynW(printerName, own, kPrinterNameChars);
  PerSaveSettingsToBidiIni(context);
  const uint32_t refresh = 1;
  PerSetPrinterDataBinary(context->printer, &refresh, sizeof refresh, kPresetRefresh);
  char16_t ini[kPathChars];
  lstrcpynW(ini, CfgGetPrinterIniPath(context), kPathChars);
  if (ini[0]) CfgIniWriteString(own, kPresetRefresh, u"1", ini);
  return 1;
}
