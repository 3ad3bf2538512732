// The environment bytes of a sheet's or merge's context.
#include "ui64/entry/sheet_environment.hpp"

#include "core/buffer_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/printer_data.hpp"
#include "core/system_services.hpp"
#include "ui64/services/devices/ui_device_query.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "ui64/services/settings/user_codes.hpp"

namespace {

constexpr uint32_t kOSKindNT40 = 1;
constexpr uint32_t kOSKind2000 = 2;
constexpr uint32_t kServerClientClient = 1;
// The mode bit that marks a request for the user's default settings.
constexpr uint32_t kDmUserDefault = 0x40;

}  // namespace

void UiSetSessionFlags(SettingsContext *context, const DRIVER_INFO_3W *driverInfo) {
  // Both queries are stored as 1 or 0, whatever value they return.
  CfgSetTSE(context, CfgIsTerminalServerFor(context->printer, driverInfo) ? 1 : 0);
  CfgSetAdmin(context, CfgIsAdministrator(context) ? 1 : 0);
}

void UiSetOSKind(SettingsContext *context) {
  CfgSetOSKind(context, CfgIsWindows2000OrLater() ? kOSKind2000 : kOSKindNT40);
}

void UiSetDocumentCallSource(SettingsContext *context, uint32_t mode) {
  // Before service pack 4 the mode is ignored, the source is always the property sheet, and the
  // system kind is set to 2000 directly.
  if (UisIsWindows2000BeforeSp4()) {
    CfgSetCallSrc(context, kUiCallSrcProperty);
    CfgSetOSKind(context, kOSKind2000);
    return;
  }
  uint32_t source = kUiCallSrcApplication;
  // For example, mode 0x40 on service pack 4 with a host other than the shell gives application;
  // without 0x40 the source is always application.
  if (mode & kDmUserDefault) {
    source = kUiCallSrcProperty;
    if (UisIsWindows2000Sp4() && !UisIsHostExplorer()) source = kUiCallSrcApplication;
  }
  CfgSetCallSrc(context, source);
  // On this path the system kind is derived from the version query rather than fixed.
  UiSetOSKind(context);
}

UiRememberedFlags UiSetCompanionFlags(SettingsContext *context) {
  UiRememberedFlags flags;
  // The values are also returned, so UiRestoreCompanionFlags can put the same values back after a
  // merge changes them.
  flags.jobBinder = PerIsCompanionInstalled(kCompanionJobBinder, context) ? 1 : 0;
  flags.preview = PerIsCompanionInstalled(kCompanionPreview, context) ? 1 : 0;
  CfgSetJBInstalled(context, flags.jobBinder);
  CfgSetSVInstalled(context, flags.preview);
  // The provider flags are updated before kdmUserCodeGet is read, so the remembered value reflects
  // them; only a value of exactly 1 counts as on.
  UisUpdateUserCodeProviderFlags(context);
  flags.userCodeGet = CfgGetItemValue(context, melv::item::kdmUserCodeGet) == 1 ? 1 : 0;
  return flags;
}

void UiRestoreCompanionFlags(SettingsContext *context, const UiRememberedFlags &flags) {
  CfgSetJBInstalled(context, flags.jobBinder);
  CfgSetSVInstalled(context, flags.preview);
  CfgSetUserCodeGet(context, flags.userCodeGet);
  // kdmUserCodeDLL is given the same value as kdmUserCodeGet rather than a remembered value of its
  // own.
  CfgSetUserCodeDLL(context, flags.userCodeGet);
}

UiBidiState UiReadBidiState(SettingsContext *context) {
  UiBidiState state;
  state.fromPrinter = UisIsDeviceConfigFromBidi(context);
  // A context that is not a client's and has a "BidiFlag" in the ini takes the flag from there;
  // clients, or a missing entry, take it from the printer.
  if (CfgGetServerClientMode(context) != kServerClientClient && PerHasBidiFlagInIni(context))
    state.bidiOn = PerGetBidiFlagFromIni(context);
  else
    state.bidiOn = PerIsBidiFlagSet(context->printer);
  return state;
}

void UiImportBidiIniSettings(SettingsContext *context) {
  // The same client test applies as in UiReadBidiState; the import runs only when the ini flag is
  // non-zero.
  if (CfgGetServerClientMode(context) != kServerClientClient && PerGetBidiFlagFromIni(context) != 0)
    PerLoadSettingsFromBidiIni(context);
}
