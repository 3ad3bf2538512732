// The printing-preferences sheet (DrvDocumentPropertySheets) as the common
// property-sheet host drives it, and its call without a sheet, which is the
// device-mode merge without UI. A printer with bidirectional communication
// on whose installed options are not yet known keeps its settings of INIT
// (`savedSettings`), so a cancelled sheet still writes them back and marks
// the options known.
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "ui64/context/ui_context.hpp"
#include "ui64/entry/sheet_checks.hpp"
#include "ui64/entry/sheet_environment.hpp"
#include "ui64/entry/sheet_pages.hpp"
#include "ui64/entry/ui_entry.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/settings/printer_data_records.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "ui64/setup/remote_config_sync.hpp"
#include "ui64/setup/renamed_printers.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kPropertyTypeDocument = 0;
constexpr uint32_t kPresentUIModeTab = 0;
constexpr uint32_t kNotificationCapabilitiesOnly = 1;
constexpr uint32_t kRemoteConfigFeature = 7;
constexpr uint32_t kBuildFlagCardAuthentication = 0x2;
constexpr int kPresetRefreshAtSheet = 0;
constexpr uint32_t kJobItemsOfDocument = 0x9E;
constexpr uint32_t kJobPasswordCleared = 0x1000;
constexpr uint32_t kJobUserCodeOnly = 1;
constexpr uint32_t kJobForgetUser = 9;
// The authentication entry mask is asked for user and password: bit 0x1 means the user name was
// filled in, bit 0x2 the password.
constexpr uint32_t kAskUserAndPassword = 3;
constexpr uint32_t kUserNameFilled = 0x1;
constexpr uint32_t kPasswordFilled = 0x2;

uint32_t NoPermission(uint32_t mode) { return (mode & DM_NOPERMISSION) ? 1 : 0; }

// The pointer is cleared so that later tests of savedSettings, as in Destroy, see no buffer. It is
// reached through context->work, which must be set.
void FreeSaved(SettingsContext *context) {
  CfgFree(context->work->sheet.savedSettings);
  context->work->sheet.savedSettings = nullptr;
}

// Nothing runs without permission. On Windows 2000 before SP4, the refresh runs only when the
// duplex source-option item is written to printer data. Elsewhere it runs only for a call whose
// source is the property sheet.
void RunFirstUsePresets(SettingsContext *context, HANDLE printer) {
  if (CfgBufGetNoPermission(context->buffer) != 0) return;
  if (UisIsWindows2000BeforeSp4()) {
    if (PerWriteItemToPrinterData(printer, context, CfgFindDescriptor(context, item::kdmSourceOptionTypeDuplex)))
      UisRunFirstUsePresetRefresh(context, kPresetRefreshAtSheet);
  } else if (CfgGetCallSrc(context) == kUiCallSrcProperty) {
    UisRunFirstUsePresetRefresh(context, kPresetRefreshAtSheet);
  }
}

// INIT's preparation → the context, or null (released) when it fails.
SettingsContext *PrepareContext(const UiPrinterFrame &frame, const DOCUMENTPROPERTYHEADER &header, int renamed,
                                UiBidiState &bidi) {
  SettingsContext *context =
      UiKeepIfUsable(UiOpenContextWithInfo(header.hPrinter, kUiModeSheet, frame.printerInfo, frame.driverInfo));
  if (!context) return nullptr;
  UiCheckDevmode(context);
  // Migration and the server pull both come before the setup check, so that check sees what they
  // changed.
  if (renamed) UisMigrateRenamedPrinter(context);
  if (CfgIsBuildFeatureOn(kRemoteConfigFeature)) UisPullServerSettings(context, frame.printerInfo, frame.driverInfo);
  if (renamed && UiFrameSetupCheck(frame) != 1) {
    UiReleaseContext(context);
    return nullptr;
  }
  UiCheckFirstRunIni(context);
  UiSetSessionFlags(context, frame.driverInfo);
  MergeFlags mergeFlags = kMergeEnableSettings;
  // A tab UI mode loads the notification flags for capabilities only and keeps the support bits in
  // the merge. Any other mode merges with kMergeEnableSettings alone.
  if (CfgGetItemValue(context, item::kdmPresentUIMode) == kPresentUIModeTab) {
    CfgLoadPrintNotificationFlags(context, kNotificationCapabilitiesOnly);
    mergeFlags = mergeFlags | kMergeKeepSupportBits;
  }
  UiImportBidiIniSettings(context);
  UisRefreshDeviceOptions(context, nullptr);
  // The state is read after the bidi ini import and the options' refresh, so it sees their
  // results.
  bidi = UiReadBidiState(context);
  if (bidi.needsSavedSettings()) {
    UisApplyDefaultTrays(context);
    // The buffer is only allocated here; its content is copied in Init, after the merge. A failed
    // allocation fails INIT.
    context->work->sheet.savedSettings = static_cast<uint8_t *>(CfgAlloc(CfgGetSettingsBufferSize()));
    if (!context->work->sheet.savedSettings) {
      UiReleaseContext(context);
      return nullptr;
    }
  }
  // RunFirstUsePresets below tests the call source and the permission, so these are set first.
  UiSetDocumentCallSource(context, header.fMode);
  CfgSetPropertyType(context, kPropertyTypeDocument);
  CfgSetNoPermission(context, NoPermission(header.fMode));
  const UiRememberedFlags flags = UiSetCompanionFlags(context);
  RunFirstUsePresets(context, header.hPrinter);
  // The caller's fMode bits are passed together with the chosen merge flags. A failed merge frees
  // the saved-settings buffer before the context is released, since the buffer is reached through
  // the context.
  if (!UisMergeIncomingDevmode(context, reinterpret_cast<const uint8_t *>(header.pdmIn), static_cast<MergeFlags>(header.fMode | mergeFlags))) {
    FreeSaved(context);
    UiReleaseContext(context);
    return nullptr;
  }
  UiRestoreCompanionFlags(context, flags);
  return context;
}

LONG Init(SettingsContext *context, const DOCUMENTPROPERTYHEADER &header, const PROPSHEETUI_INFO &info,
          const UiBidiState &bidi) {
  CfgInitLocaleDefaults(context);
  SheetState &sheet = context->work->sheet;
  // The snapshot is taken at INIT, after the merge and the default trays, so a cancelled sheet
  // writes back these settings. Without the need, the buffer is freed.
  if (bidi.needsSavedSettings() && sheet.savedSettings) {
    UisApplyDefaultTrays(context);
    std::memcpy(sheet.savedSettings, context->buffer, CfgGetSettingsBufferSize());
  } else {
    FreeSaved(context);
  }
  // The caller's buffers and mode are kept for the later reasons. committed starts at 0 and is
  // tested in Destroy.
  sheet.input = reinterpret_cast<const uint8_t *>(header.pdmIn);
  sheet.output = reinterpret_cast<uint8_t *>(header.pdmOut);
  sheet.callerMode = header.fMode;
  sheet.host = reinterpret_cast<SheetHostCallback>(info.pfnComPropSheet);
  sheet.hostHandle = info.hComPropSheet;
  sheet.committed = 0;
  sheet.kind = kDocumentSheet;
  UiAddSheetPages(context, kUiDocumentSheetPages);
  return 1;
}

// What the user keeps to himself leaves the job-control companion unless
// it was filled in.
void CommitJobControl(SettingsContext *context) {
  // The companion is opened first and closed last, and every request in between goes through it.
  UisOpenJobControl(context);
  UisRequestJobControlCode512(context, kJobItemsOfDocument);
  // With mask 0x1, the user name stays and only the password is emptied and reported cleared. With
  // mask 0, both are emptied and the user is also forgotten.
  const uint32_t mask = UisGetAuthenticationEntryMask(context, kAskUserAndPassword);
  if (!(mask & kUserNameFilled)) {
    UisJobControlCall(context, kJobForgetUser);
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmAuthenticationUserName), u"");
  }
  if (!(mask & kPasswordFilled)) {
    CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmAuthenticationPassword), u"");
    UisRequestJobControlCode512(context, kJobPasswordCleared);
  }
  UisRequestJobControlCode256(context, kJobUserCodeOnly);
  UisCloseJobControl(context);
}

LONG Destroy(SettingsContext *context, PROPSHEETUI_INFO &info, const UiBidiState &bidi) {
  SheetState &sheet = context->work->sheet;
  // When applied, the job-control values are committed before the settings are written back. The
  // settings are written back only when the caller asked for DM_UPDATE or DM_COPY.
  if (sheet.applied == 1) {
    CommitJobControl(context);
    if (sheet.callerMode & (DM_UPDATE | DM_COPY)) UisWriteBackDocumentSettings(context);
    if (bidi.needsSavedSettings()) UisSetBidiExFlag(context);
    UiSaveDeviceSetupIfOn(context);
    UiTellHostDone(context, info);
  } else if (CfgIsWindows2000OrLater() && sheet.committed == 1) {
    // An earlier Apply wrote the settings back: the sheet counts as done.
    if (bidi.needsSavedSettings()) UisSetBidiExFlag(context);
    UiTellHostDone(context, info);
  } else if (bidi.needsSavedSettings()) {
    // The options were read from the printer at INIT: the settings of INIT
    // go back to the caller and the options count as known.
    if (sheet.savedSettings) {
      std::memcpy(context->buffer, sheet.savedSettings, CfgGetSettingsBufferSize());
      UisWriteBackDocumentSettings(context);
    }
    UisSetBidiExFlag(context);
    UiTellHostDone(context, info);
  } else {
    // A cancelled sheet with no earlier Apply and no saved-settings need answers Result 0.
    info.Result = 0;
  }
  // Every path frees the saved settings, clears UserData and releases the context, so no later
  // call finds it.
  FreeSaved(context);
  info.UserData = 0;
  UiReleaseContext(context);
  return 1;
}

// DESTROY is the sheet's last call: one that fails still gives back the
// context INIT opened (and its saved settings) → -1.
LONG DropContextAtDestroy(PROPSHEETUI_INFO *info) {
  // Only DESTROY with a context releases it. Any other reason leaves the context in place for
  // DESTROY and still answers -1.
  if (!info || info->Reason != PROPSHEETUI_REASON_DESTROY || !info->UserData) return -1;
  auto *context = reinterpret_cast<SettingsContext *>(info->UserData);
  // work is tested first because FreeSaved reaches savedSettings through it.
  if (context->work) FreeSaved(context);
  info->UserData = 0;
  UiReleaseContext(context);
  return -1;
}

}  // namespace

// Answers by reason (or the merge's answer without a sheet); a failure
// answers -1 after the frame's clean-up.
LONG UiDocumentPropertySheets(PROPSHEETUI_INFO *info, LPARAM lParam) {
  // A sheet call brings the header in lParamInit. A call without info is the merge, and its header
  // comes as lParam.
  auto *header = reinterpret_cast<DOCUMENTPROPERTYHEADER *>(info ? info->lParamInit : lParam);
  if (!header) return -1;
  UiPrinterFrame frame;
  UiFrameBegin(frame, header->hPrinter);
  // Every sheet call needs the printer record. A merge call needs it only when it has a mode and
  // an output buffer, since otherwise it answers only the size.
  const bool withPrinter = info || (header->fMode && header->pdmOut);
  if (withPrinter && !UiFrameFetchInfo(frame)) return DropContextAtDestroy(info);
  UiFrameScope scope(frame);
  int renamed = 0;
  if (withPrinter) {
    renamed = UisIsPrinterRenamed(header->hPrinter, frame.printerInfo);
    if (!renamed && UiFrameSetupCheck(frame) != 1) return DropContextAtDestroy(info);
  }
  if (!info) {
    UiFrameRetestCsr(frame);
    // renamed stays 0 when the record was not fetched, so the merge then neither migrates nor
    // repeats the setup check.
    return UiMergeDevModeWithoutUi(header, frame, renamed);
  }
  SettingsContext *context = nullptr;
  UiBidiState bidi;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    context = PrepareContext(frame, *header, renamed, bidi);
    if (!context) return -1;
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
  } else {
    context = reinterpret_cast<SettingsContext *>(info->UserData);
    if (!context || !context->work) return -1;
    // Later reasons read the bidi state anew from the context; only INIT gets it from
    // PrepareContext.
    bidi = UiReadBidiState(context);
  }
  // On every reason, the card-authentication item is set from the job-control value-9 flag before
  // dispatch. This happens when the build has card authentication, the caller prompts and the
  // printer has an authentication mode.
  if ((kBuildFlagsWord & kBuildFlagCardAuthentication) && (header->fMode & DM_PROMPT) &&
      CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode) != 0)
    CfgSetItemValue(context, item::kdmFuncSelectCardAuthentication, UisIsJobControlValue9Flagged(context) ? 1 : 0);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return Init(context, *header, *info, bidi);
    case PROPSHEETUI_REASON_DESTROY:
      return Destroy(context, *info, bidi);
    default:
      // Any other reason is answered by the common sheet handler with the context.
      return UiAnswerSheetReason(*info, lParam, header->pszPrinterName, context);
  }
}
