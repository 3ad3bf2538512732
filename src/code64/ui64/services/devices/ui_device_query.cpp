// The UI's device query and the device defaults it applies once.
#include "ui64/services/devices/ui_device_query.hpp"

#include <cstdio>

#include "core/buffer_fields.hpp"
#include "core/driver_folder.hpp"
#include "core/environment_setters.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "plat/text.h"
#include "ui64/context/ui_message_box.hpp"
#include "ui64/context/ui_wait_window.hpp"
#include "ui64/services/install/data_folders.hpp"

namespace item = melv::item;

namespace {

// Names of printer-data values that are read and written next to the ini section's flag.
constexpr const char16_t *kBidiExFlagValue = u"BidiExFlag";
constexpr const char16_t *kBidiFuncValue = u"BidiFunc";
constexpr uint32_t kFetchNoFlag = 0x4;  // sets none of the fetch's flags

// Only mode 1 counts as the client side; every other value is handled as the server side.
bool ClientSide(SettingsContext *context) { return CfgGetServerClientMode(context) == 1; }

// The bidi-ini section decides on the server side when it holds "BidiFlag".
bool SectionDecides(SettingsContext *context) { return !ClientSide(context) && PerHasBidiFlagInIni(context); }

// Steps 1 and 2 of the applied test: the section's flag, else printer data
// "BidiExFlag" bit 0.
bool AppliedMarkSet(SettingsContext *context) {
  // When the section decides, its flag alone answers. Otherwise only bit 0 of the printer data
  // counts, and a failed read counts as unset.
  if (SectionDecides(context)) return PerGetBidiFlagFromIni(context) != 0;
  uint32_t flag = 0;
  return PerGetPrinterData(context->printer, &flag, sizeof flag, kBidiExFlagValue) && (flag & 1);
}

// A failed version query leaves both version items as empty text rather than older values.
void EmptyVersions(SettingsContext *context) {
  PerStoreNarrowText(context, item::kdmSystemVersion, nullptr, 0);
  PerStoreNarrowText(context, item::kdmEmulationVersion, nullptr, 0);
}

}  // namespace

uint32_t UisBroadcastEvent17(SettingsContext *context, void *data) {
  // The caller's state travels as an integer in the record. The answer starts at 0, so 0 comes
  // back when no module writes one.
  DeviceFetchEvent event{reinterpret_cast<uintptr_t>(data), 0};
  CfgBroadcastModuleEvent(context, kEventFetchOptionsWithState, &event);
  return static_cast<uint32_t>(event.answer);
}

uint32_t UisAskDeviceRefresh(SettingsContext *context) {
  uint64_t answer = 0;
  CfgBroadcastModuleEvent(context, kEventDeviceRefreshQuery, &answer);
  return static_cast<uint32_t>(answer);
}

int UisReadBidiFuncFromPrinterData(HANDLE printer, uint8_t *buffer, SettingsContext *) {
  // Exactly one byte is read. A null buffer returns 0 without asking the printer.
  return buffer && PerGetPrinterData(printer, buffer, 1, kBidiFuncValue) ? 1 : 0;
}

int UisRefreshDeviceOptions(SettingsContext *context, void *data) {
  if (!context || !context->work) return 0;
  if (!PerIsBidiSupported(context)) return 1;
  // On the server side with the flag in the section: a set flag only marks the printer
  // bidirectional, and an unset one runs the full fetch.
  if (SectionDecides(context)) {
    if (PerGetBidiFlagFromIni(context) != 0) return PerMarkBiDirect(context);
    return static_cast<int>(UisBroadcastEvent17(context, data));
  }
  // The full fetch also runs when the printer-data flag is clear or a module asks for a refresh.
  // Otherwise the printer is only marked and BidiFunc is taken when it can be read.
  if (!PerIsBidiFlagSet(context->printer) || UisAskDeviceRefresh(context) != 0)
    return static_cast<int>(UisBroadcastEvent17(context, data));
  PerMarkBiDirect(context);
  uint8_t function = 0;
  if (UisReadBidiFuncFromPrinterData(context->printer, &function, context))
    CfgSetItemValue(context, item::kdmBidiFunc, function);
  return 1;
}

int UisFetchDeviceOptionsNow(SettingsContext *context) {
  return PerFetchDeviceOptions(context, nullptr, kFetchNoFlag);
}

int UisQueryDeviceVersions(SettingsContext *context, HWND dialog) {
  if (!context || !context->work) return 0;
  if (!PerIsBidiSupported(context)) return 1;
  int result = 0;
  // The wait window appears only when the printer is bidi-enabled and its connection test passes.
  // In every other case result stays 0 and the versions are emptied.
  if (CfgIsBidiEnabledPrinter(context) && PerTestBidiConnection(context, kFetchVersionOnly)) {
    HWND wait = UisShowQueryWait(context, dialog);
    result = PerRunBidiQuery(0, kFetchVersionOnly, context);
    UisCloseQueryWait(dialog, wait);
  }
  if (!result) EmptyVersions(context);
  return result ? 1 : 0;
}

int UisIsDeviceConfigFromBidi(SettingsContext *context) {
  if (!context || !context->work) return 0;
  if (AppliedMarkSet(context)) return 1;
  // When the mark is not set, a user who cannot write printer data counts the defaults as applied,
  // since the mark could never be stored for them.
  return PerCanWritePrinterData(context) ? 0 : 1;
}

int UisMarkDeviceDefaultsApplied(SettingsContext *context) {
  if (!context || !context->work) return 0;
  // The mark goes to the same place AppliedMarkSet reads: the section's flag, or bit 0 of the
  // printer data.
  if (SectionDecides(context)) return PerWriteBidiExFlag(context, 1);
  const uint32_t flag = 1;
  return PerSetPrinterDataBinary(context->printer, &flag, sizeof flag, kBidiExFlagValue);
}

void UisSetTrayIfNotApplied(uint16_t id, uint64_t value, SettingsContext *context) {
  if (!context || !context->work || AppliedMarkSet(context)) return;
  CfgSetItemValue(context, id, value);
}

void UisApplyDefaultTrays(SettingsContext *context) {
  if (!context || !context->work) return;
  // Nothing is copied once the defaults count as applied or when a batch-install settings file is
  // present.
  if (UisIsDeviceConfigFromBidi(context) || PerGetBatchInstallSettingsFile(context)) return;
  const uint64_t cover = CfgGetItemValue(context, item::kdmCoverDefTray);
  // The single cover default tray feeds both the front and the back cover.
  UisSetTrayIfNotApplied(item::kdmCoverInputTray, cover, context);
  UisSetTrayIfNotApplied(item::kdmBackCoverInputTray, cover, context);
  UisSetTrayIfNotApplied(item::kdmMPInputTray, CfgGetItemValue(context, item::kdmMPDefTray), context);
  UisSetTrayIfNotApplied(item::kdmReverseCoverInputTray, CfgGetItemValue(context, item::kdmReverseCoverDefTray),
                         context);
  const auto chapter = static_cast<int32_t>(CfgGetItemValue(context, item::kdmChapterDefTray1));
  // The value is narrowed to a signed 32-bit number and sign-extended, so 0xFFFFFFFF is stored as
  // a 64-bit -1.
  CfgSetItemValue(context, item::wdmChapterTray, static_cast<uint64_t>(static_cast<int64_t>(chapter)));
  const char16_t *key = CfgGetItemFieldName(context, item::wdmChapterTray);
  // The chapter tray is also written to the printer's ini under the printer's name, but only for
  // an item with a field name.
  if (key && key[0]) {
    char16_t value[16] = {};
    char text[16] = {};
    std::snprintf(text, sizeof text, "%d", static_cast<int>(CfgGetItemValue(context, item::wdmChapterTray)));
    // The decimal text is ASCII, so each byte widens directly to one UTF-16 unit. Any int fits in
    // 16 characters.
    for (int i = 0; text[i]; ++i) value[i] = static_cast<char16_t>(text[i]);
    char16_t ini[kPathChars] = {};
    lstrcpynW(ini, CfgGetPrinterIniPath(context), kPathChars);
    if (ini[0]) CfgIniWriteString(CfgGetPrinterName(context), key, value, ini);
  }
}

HWND UisShowQueryWait(SettingsContext *context, HWND dialog) {
  return UiShowWaitDialog(context, dialog, kUiQueryWaitText);
}

void UisCloseQueryWait(HWND, HWND window) { UiCloseWaitDialog(nullptr, window); }

void UiDeviceQueryHooks(CoreHooks &hooks) {
  hooks.saveQueryState = [](SettingsContext *context, void *dialog) -> void * {
    return UisShowQueryWait(context, static_cast<HWND>(dialog));
  };
  hooks.restoreQueryState = [](SettingsContext *, void *window) { UisCloseQueryWait(nullptr, static_cast<HWND>(window)); };
}

int UisShowQueryFailed(SettingsContext *context, HWND owner) {
  return UiMessageBoxOk(context, owner, kUiQueryFailedText);
}

int UisPrepareBidiIni(SettingsContext *context) {
  char16_t path[kPathChars] = {};
  if (!context || !context->work || !PerGetBidiIniPath(context, path) || !path[0]) return 0;
  // Only a missing file is created; an existing file keeps its contents and only has its access
  // list set.
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
    // A file whose two bytes were not all written is deleted, so the next call creates it again.
    if (!wrote || written != 2) {
      DeleteFileW(path);
      return 0;
    }
  }
  return UisSetEveryoneFullAccess(path, 1);
}
