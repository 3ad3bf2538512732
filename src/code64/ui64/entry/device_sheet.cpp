// The printer-properties sheet (DrvDevicePropertySheets) as the common
// property-sheet host drives it: the context opened and prepared at INIT,
// the header, and at DESTROY the settings saved when the user confirmed.
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_flag.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/settings_queries.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/sheet_checks.hpp"
#include "ui64/entry/sheet_environment.hpp"
#include "ui64/entry/sheet_pages.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/controls/toolbar_component.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/setup/renamed_printers.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kPropertyTypePrinter = 1;
constexpr uint32_t kJobControlItemsOfDevice = 0x2000;
constexpr int kPresetRefreshAtDestroy = 1;
constexpr int kPresetRefreshMessageOnly = 2;
constexpr uint32_t kToolbarUiFeature = 8;

uint32_t NoPermission(const DEVICEPROPERTYHEADER &header) { return (header.Flags & DPS_NOPERMISSION) ? 1 : 0; }

// Call source, sheet kind and permission: set before the merge and again at
// INIT, since the merge may change them.
void SetCallerFlags(SettingsContext *context, const DEVICEPROPERTYHEADER &header) {
  CfgSetCallSrc(context, kUiCallSrcProperty);
  CfgSetPropertyType(context, kPropertyTypePrinter);
  CfgSetNoPermission(context, NoPermission(header));
}

// INIT's preparation → the context, or null (released) when it fails.
SettingsContext *PrepareContext(const UiPrinterFrame &frame, const DEVICEPROPERTYHEADER &header, int renamed) {
  SettingsContext *context =
      UiKeepIfUsable(UiOpenContextWithInfo(header.hPrinter, kUiModeSheet, frame.printerInfo, frame.driverInfo));
  if (!context) return nullptr;
  UiCheckDevmode(context);
  if (renamed) {
    UisMigrateRenamedPrinter(context);
    if (UiFrameSetupCheck(frame) != 1) {
      UiReleaseContext(context);
      return nullptr;
    }
  }
  UiCheckFirstRunIni(context);
  UiSetSessionFlags(context, frame.driverInfo);
  UiImportBidiIniSettings(context);
  UisBroadcastEvent17(context, nullptr);
  UiSetOSKind(context);
  SetCallerFlags(context, header);
  UiSetCompanionFlags(context);
  PerReadJobControlItems(context, kJobControlItemsOfDevice);
  if (CfgBufGetNoPermission(context->buffer) == 0 && CfgBufGetBiDirect(context->buffer) == 0)
    UisRunFirstUsePresetRefresh(context, kPresetRefreshMessageOnly);
  if (!UisMergeIncomingDevmode(context, nullptr, kMergeFromDeviceSheet)) {
    UiReleaseContext(context);
    return nullptr;
  }
  return context;
}

LONG Init(SettingsContext *context, const DEVICEPROPERTYHEADER &header, const PROPSHEETUI_INFO &info) {
  CfgInitLocaleDefaults(context);
  SetCallerFlags(context, header);
  SheetState &sheet = context->work->sheet;
  sheet.mayChangePrinter = NoPermission(header) ? 0 : 1;
  sheet.host = reinterpret_cast<SheetHostCallback>(info.pfnComPropSheet);
  sheet.hostHandle = info.hComPropSheet;
  sheet.committed = 0;
  sheet.kind = kDeviceSheet;
  UiAddSheetPages(context, kUiDeviceSheetPages);
  if (CfgIsBuildFeatureOn(kToolbarUiFeature)) {
    UisSetSheetHost(context, info.pfnComPropSheet, info.hComPropSheet);
    UisLoadToolbarUi(context);
  }
  return 1;
}

LONG Destroy(SettingsContext *context, UiPrinterFrame &frame, PROPSHEETUI_INFO &info) {
  UiFrameFetchInfo(frame);  // for the clean-up
  if (CfgIsBuildFeatureOn(kToolbarUiFeature)) UisUnloadToolbarUi(context);
  SheetState &sheet = context->work->sheet;
  if (sheet.applied == 1) {
    // The device commit also decides the network key (kept only when it is
    // filled in and used, else emptied with its field) and sends it to the
    // job-control library.
    UisSaveDeviceSheetSettings(context);
    UiSaveDeviceSetupIfOn(context);
    UisRunFirstUsePresetRefresh(context, kPresetRefreshAtDestroy);
    if (PerCanWritePrinterData(context)) PerDeleteBidiIniSection(context);
    UiTellHostDone(context, info);
  } else {
    info.Result = 0;
  }
  info.UserData = 0;
  UiReleaseContext(context);
  return 1;
}

}  // namespace

// Answers by reason; a failure answers -1 after the frame's clean-up.
LONG UiDevicePropertySheets(PROPSHEETUI_INFO *info, LPARAM lParam) {
  if (!info) return -1;
  auto *header = reinterpret_cast<DEVICEPROPERTYHEADER *>(info->lParamInit);
  if (!header) return -1;
  UiPrinterFrame frame;
  UiFrameBegin(frame, header->hPrinter);
  const bool destroy = info->Reason == PROPSHEETUI_REASON_DESTROY;
  if (!destroy && !UiFrameFetchInfo(frame)) return -1;
  UiFrameScope scope(frame);
  int renamed = 0;
  if (!destroy) {
    renamed = UisIsPrinterRenamed(header->hPrinter, frame.printerInfo);
    if (!renamed && UiFrameSetupCheck(frame) != 1) return -1;
  }
  SettingsContext *context = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    context = PrepareContext(frame, *header, renamed);
    if (!context) return -1;
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
  } else {
    context = reinterpret_cast<SettingsContext *>(info->UserData);
    if (!context || !context->work) return -1;
  }
  // The directory service hears of every call; its answer does not matter.
  PRINTER_INFO_7W publish{};
  publish.dwAction = DSPRINT_UPDATE;
  SetPrinterW(header->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return Init(context, *header, *info);
    case PROPSHEETUI_REASON_DESTROY:
      return Destroy(context, frame, *info);
    default:
      return UiAnswerSheetReason(*info, lParam, header->pszPrinterName, context);
  }
}
