// PrinterProperties, DrvDocumentProperties and DrvAdvancedDocumentProperties,
// which build a sheet header and run a sheet through the host, and the
// device-mode merge without UI that DrvDocumentProperties runs without
// DM_PROMPT.
#include "core/buffer_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/system_services.hpp"
#include "plat/dialog.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/sheet_checks.hpp"
#include "ui64/entry/sheet_environment.hpp"
#include "ui64/entry/sheet_pages.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/renamed_printers.hpp"

namespace {

constexpr uint32_t kPermissionGranted = 1;
constexpr uint32_t kRemoteConfigFeature = 7;
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
constexpr uint32_t kServerClientServer = 0;
constexpr uint32_t kServerClientClient = 1;

// The arguments of DrvDocumentProperties, carried to RunDocumentCall as the frame's untyped data.
struct DocumentCall {
  HWND owner;
  LPWSTR deviceName;
  DEVMODEW *output;
  DEVMODEW *input;
  DWORD mode;
};

// The body of DrvDocumentProperties inside the frame → the sheet's Result
// (the host's failure when it cannot run) or the merge's answer.
LONG RunDocumentCall(UiPrinterFrame &frame, void *data) {
  const DocumentCall &call = *static_cast<const DocumentCall *>(data);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = frame.printer;
  header.pszPrinterName = call.deviceName;
  header.pdmIn = call.input;
  header.pdmOut = call.output;
  header.cbOut = 0;
  header.fMode = call.mode;
  // Without DM_PROMPT no sheet is shown. The merge is told the name changed (1), so it migrates
  // renamed-printer settings and, when the frame holds the printer record, repeats the setup
  // check.
  if (!(call.mode & DM_PROMPT)) return UiMergeDevModeWithoutUi(&header, frame, 1);
  DWORD result = 0;
  const LONG shown = UiCallCommonPropertySheet(call.owner, UiDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                               &result);
  // A host that never ran the sheet reports no Result: its failure stands.
  if (shown < 0) return shown;
  return static_cast<LONG>(result);
}

LONG DocumentCallInFrame(HANDLE printer, const DocumentCall &call) {
  // The body gets a pointer to this local copy, which lives until the frame call returns.
  DocumentCall copy = call;
  return UiRunInPrinterFrame(printer, RunDocumentCall, &copy, -1, false, -1);
}

}  // namespace

BOOL UiPrinterProperties(HWND owner, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.Flags = 0;
  header.hPrinter = printer;
  header.pszPrinterName = nullptr;
  // The permission value written is the 1 in result. When it cannot be written, the header carries
  // DPS_NOPERMISSION and the device sheet sets mayChangePrinter to 0. result is then reused to
  // receive the sheet's Result.
  DWORD result = kPermissionGranted;
  if (!UisWritePermissionValue(printer, result, sizeof result)) header.Flags |= DPS_NOPERMISSION;
  const LONG shown = UiCallCommonPropertySheet(owner, UiDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                                               &result);
  // A sheet that never showed is no success.
  if (shown < 0) return FALSE;
  return result != 0 ? TRUE : FALSE;
}

LONG UiDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW *output, DEVMODEW *input,
                          DWORD mode) {
  // Mode 0 or no output buffer is a size query: the device-mode size is answered without opening
  // the frame.
  if (mode == 0 || !output) return kUiDevmodeBytes;
  const LONG r = DocumentCallInFrame(printer, {owner, deviceName, output, input, mode});
  // Any positive answer, from the sheet or from the merge, becomes IDOK; 0 becomes IDCANCEL; a
  // negative failure is passed on unchanged.
  if (r > 0) return IDOK;
  if (r == 0) return IDCANCEL;
  return r;
}

LONG UiAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW *output,
                                  DEVMODEW *input) {
  if (!output) return kUiDevmodeBytes;
  // The advanced call always prompts and copies. A failure (-1) and a cancel both give 0.
  return DocumentCallInFrame(printer, {owner, deviceName, output, input, kAdvancedMode}) > 0 ? 1 : 0;
}

LONG UiMergeDevModeWithoutUi(DOCUMENTPROPERTYHEADER *header, const UiPrinterFrame &frame, int nameChanged) {
  // This is set before the size test, so a size query still reports the bytes the caller must
  // supply.
  header->cbOut = kUiDevmodeBytes;
  if (header->fMode == 0 || !header->pdmOut) return kUiDevmodeBytes;
  SettingsContext *context = UiKeepIfUsable(
      UiOpenContextFlags(header->hPrinter, kUiModeMergeWithoutUi, header->fMode, frame.printerInfo, frame.driverInfo));
  if (!context) return -1;
  UiCheckDevmode(context);
  SheetState &sheet = context->work->sheet;
  sheet.input = reinterpret_cast<const uint8_t *>(header->pdmIn);
  sheet.output = reinterpret_cast<uint8_t *>(header->pdmOut);
  sheet.callerMode = header->fMode;
  bool touched = false;
  // touched records whether the migration or the server pull changed anything, and the second
  // setup check is told so.
  if (nameChanged) UisMigrateRenamedPrinter(context, &touched);
  if (CfgIsBuildFeatureOn(kRemoteConfigFeature) && UisPullServerSettings(context, frame.printerInfo, frame.driverInfo))
    touched = true;
  if (nameChanged && frame.printerInfo && UiFrameSetupCheckAgain(frame, touched) != 1) {
    UiReleaseContext(context);
    return -1;
  }
  UiSetDocumentCallSource(context, header->fMode);
  CfgSetNoPermission(context, (header->fMode & DM_NOPERMISSION) ? 1 : 0);
  // 1 for a printer on the client side, else 0.
  CfgSetServerClientMode(context, CfgIsClientSidePrinter(context) ? kServerClientClient : kServerClientServer);
  // The companion flags are remembered here and restored only after a successful merge of a
  // caller's device mode.
  const UiRememberedFlags flags = UiSetCompanionFlags(context);
  // Only DM_MODIFY with an input device mode merges it. The caller's mode bits go in as merge
  // flags, together with kMergeFromDocumentProperties.
  if ((header->fMode & DM_MODIFY) && header->pdmIn) {
    if (!UisMergeIncomingDevmode(context, reinterpret_cast<const uint8_t *>(header->pdmIn),
                                 static_cast<MergeFlags>(header->fMode | kMergeFromDocumentProperties))) {
      UiReleaseContext(context);
      return -1;
    }
    UiRestoreCompanionFlags(context, flags);
  }
  // The output is filled only for DM_UPDATE or DM_COPY; either way the answer is 1.
  if (header->fMode & (DM_UPDATE | DM_COPY)) UisFillOutputDevmode(context);
  UiReleaseContext(context);
  return 1;
}
