// The small facts of the device-option fetch: the ini switches, printer
// data "BidiFlag", "BidiFunc" and "NrvlnkConnection", the remote-
// configuration state, the error map of a failed query and the default
// trays a query reported.
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/context_modes.hpp"
#include "core/file_copies.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/printer_data.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "item_persistence_detail.hpp"
#include "plat/errors.h"
#include "plat/remote_config.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Ini switch keys read through PerReadIniSwitch; the printer data value names follow.
constexpr const char16_t *kBidiSupportSwitch = u"bIsBIDISupportForMELV";
constexpr const char16_t *kBidiModelSwitch = u"bIsBIDISupportForMELVModel";
constexpr const char16_t *kBidiFlagValue = u"BidiFlag";
constexpr const char16_t *kBidiFuncValue = u"BidiFunc";
constexpr const char16_t *kNrvlnkConnectionValue = u"NrvlnkConnection";
// Remote configuration counts as enabled only when this library exists at the path
// CfgBuildSystemPath builds for it.
constexpr const char16_t *kRemoteConfigLibrary = u"NVBIDISS.dll";

// The last errors a failed query maps to the session's error.
constexpr uint32_t kErrorTooManyCommands = 56;  // ERROR_TOO_MANY_CMDS
constexpr uint32_t kErrorBadEnvironment = 10;   // ERROR_BAD_ENVIRONMENT
// Scanned by PerLookupBidiError up to the {0, 0} row; ERROR_SEM_IS_SET keeps 0 and is not the end,
// since its code is non-zero.
constexpr BidiErrorMap kBidiErrors[] = {
    {ERROR_SEM_IS_SET, 0},
    {ERROR_OUTOFMEMORY, 201},
    {kErrorTooManyCommands, 201},
    {kErrorBadEnvironment, 202},
    {0, 0},
};
// The kept error of any last error the table does not list, e.g. 5 → 200.
constexpr uint32_t kOtherBidiError = 200;

// The default trays of a query and the job items they become.
struct TrayCopy {
  // The job item written.
  uint16_t target;
  // The default tray item read; the cover default feeds both the cover and back-cover input trays.
  uint16_t source;
};
constexpr TrayCopy kDefaultTrayCopies[] = {
    {item::kdmCoverInputTray, item::kdmCoverDefTray},
    {item::kdmBackCoverInputTray, item::kdmCoverDefTray},
    {item::kdmMPInputTray, item::kdmMPDefTray},
    {item::kdmReverseCoverInputTray, item::kdmReverseCoverDefTray},
    {item::wdmChapterTray, item::kdmChapterDefTray1},
};

}  // namespace

// Reads the switch from the language section of the usable ini, defaulting to 1, so a missing key
// counts as on and any value other than 1 as off; no context, work area or usable path gives 0.
int PerReadIniSwitch(SettingsContext *context, const char16_t *key) {
  if (!context || !context->work) return 0;
  const char16_t *path = melv::persistence::UsableIniPath(context, nullptr);
  if (!path) return 0;
  char16_t file[kPathBufferChars];
  lstrcpynW(file, path, kPathBufferChars);
  return CfgIniReadInt(CfgGetLanguageSection(context), key, 1, file) == 1 ? 1 : 0;
}

int PerIsBidiSupported(SettingsContext *context) { return PerReadIniSwitch(context, kBidiSupportSwitch); }

int PerIsBidiModelCheckOn(SettingsContext *context) { return PerReadIniSwitch(context, kBidiModelSwitch); }

// Always returns 1, whether or not bidi is supported.
int PerMarkBiDirect(SettingsContext *context) {
  CfgSetBiDirect(context, PerIsBidiSupported(context) ? 1 : 0);
  return 1;
}

// On a failed read *value is left untouched and 0 is returned.
int PerReadBidiFlag(HANDLE printer, uint32_t *value) {
  uint32_t flag = 0;
  if (!value || !PerGetPrinterData(printer, &flag, sizeof flag, kBidiFlagValue)) return 0;
  *value = flag;
  return 1;
}

// Only bit 0 counts, so a stored 2 reads as not set; an unreadable value also gives 0.
int PerIsBidiFlagSet(HANDLE printer) {
  uint32_t flag = 0;
  return PerReadBidiFlag(printer, &flag) && (flag & 1) ? 1 : 0;
}

int PerWriteBidiFlag(HANDLE printer, uint32_t value) {
  return PerSetPrinterDataBinary(printer, &value, sizeof value, kBidiFlagValue);
}

// Only the low byte is stored: 0x1234 becomes 0x34.
int PerWriteBidiFunc(HANDLE printer, uint32_t value) {
  const auto byte = static_cast<uint8_t>(value);
  return PerSetPrinterDataBinary(printer, &byte, 1, kBidiFuncValue);
}

int PerReadNrvlnkConnection(HANDLE printer, uint32_t *value) {
  uint32_t connection = 0;
  if (!value || !PerGetPrinterData(printer, &connection, sizeof connection, kNrvlnkConnectionValue)) return 0;
  *value = connection;
  return 1;
}

char16_t *PerBuildBidiHelperPath(char16_t *dst, int size, const char16_t *name) {
  return CfgBuildSystemPath(dst, size, name);
}

// The terminal-server test, which loads a library of the driver's, comes
// last: the flag usually ends the test.
int PerIsRemoteConfigEnabled(SettingsContext *context) {
  if (!context) return 0;
  uint32_t flag = 0;
  // The enable value must read as exactly 1; any other value or a failed read ends the test.
  if (!PerReadHklmValue(NV_ENABLE_KEY, NV_ENABLE_VALUE, &flag, sizeof flag) || flag != 1) return 0;
  char16_t path[kPathBufferChars] = {};
  PerBuildBidiHelperPath(path, kPathBufferChars, kRemoteConfigLibrary);
  // An empty built path ends the test before the file check.
  return path[0] && CfgFileExists(path) && CfgIsTerminalServer(context->printer) ? 1 : 0;
}

// Connected only when NrvlnkConnection reads as exactly 1; a missing value means not connected,
// and a disabled remote configuration means off.
int PerGetNrvlnkConnectionState(SettingsContext *context) {
  if (!PerIsRemoteConfigEnabled(context)) return kRemoteConfigOff;
  uint32_t connection = 0;
  return PerReadNrvlnkConnection(context->printer, &connection) && connection == 1 ? kRemoteConfigConnected
                                                                                     : kRemoteConfigNotConnected;
}

// A null map, or a code reaching the {0, 0} row, gives kOtherBidiError; e.g. 10 → 202, 14 → 201.
uint32_t PerLookupBidiError(uint32_t code, const BidiErrorMap *map) {
  for (; map && (map->lastError != 0 || map->kept != 0); ++map) {
    if (map->lastError == code) return map->kept;
  }
  return kOtherBidiError;
}

void PerRecordBidiError(SettingsContext *context) {
  // Taken before the checks below so that nothing they call can overwrite it.
  const uint32_t lastError = GetLastError();
  // Only a context in numeric mode keeps the error; errorKept marks that sessionError holds it.
  if (!context || !context->work || !(context->work->context.mode & kModeNumeric)) return;
  context->work->deviceQuery.sessionError = PerLookupBidiError(lastError, kBidiErrors);
  context->work->deviceQuery.errorKept = 1;
}

void PerApplyDefaultTrays(SettingsContext *context) {
  // Left alone while a batch install settings file is in use.
  if (!context || PerGetBatchInstallSettingsFile(context)) return;
  for (const TrayCopy &copy : kDefaultTrayCopies) {
    CfgSetItemValue(context, copy.target, CfgGetItemValue(context, copy.source));
  }
}
