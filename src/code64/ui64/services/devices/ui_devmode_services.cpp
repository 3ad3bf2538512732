// melvui's device-mode services: resets over the shared refresh (the build
// variant selects the UI's steps), the output fill with its collate rules,
// the copy and conversion between device-mode sizes, and the sheet commit.
#include "ui64/services/devices/ui_devmode_services.hpp"

#include <cstddef>
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/dialog_ids.hpp"
#include "core/public_defaults.hpp"
#include "core/devmode_merge.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/font_lists.hpp"
#include "core/persistence/item_persistence.hpp"
#include "plat/devmode.h"
#include "plat/errors.h"
#include "plat/remote_config.h"
#include "plat/spooler.h"
#include "plat/window.h"
#include "ui64/services/devices/compact_job_request.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/controls/ui_names.hpp"
#include "ui64/services/controls/ui_tables.hpp"

namespace item = melv::item;

namespace {

// Little-endian fields of a device mode at any alignment.
namespace dm {
uint16_t Get16(const uint8_t *d, size_t at) {
  uint16_t v;
  std::memcpy(&v, d + at, sizeof v);
  return v;
}
uint32_t Get32(const uint8_t *d, size_t at) {
  uint32_t v;
  std::memcpy(&v, d + at, sizeof v);
  return v;
}
void Put16(uint8_t *d, size_t at, uint32_t value) {
  const auto v = static_cast<uint16_t>(value);
  std::memcpy(d + at, &v, sizeof v);
}
void Put32(uint8_t *d, size_t at, uint32_t value) { std::memcpy(d + at, &value, sizeof value); }
}  // namespace dm

constexpr uint32_t kOldSpecVersion = 0x320;
constexpr uint32_t kOldDriverVersion = 0x350;
constexpr uint32_t kOldPublicSize = 188;
constexpr uint32_t kOutputSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
constexpr uint32_t kFontWriteChanged = 2;
constexpr uint32_t kNetworkKeyCode = 0x2000;  // code 11

uint16_t Size(const uint8_t *d) { return dm::Get16(d, offsetof(DEVMODEW, dmSize)); }
uint16_t Extra(const uint8_t *d) { return dm::Get16(d, offsetof(DEVMODEW, dmDriverExtra)); }
uint32_t Fields(const uint8_t *d) { return dm::Get32(d, offsetof(DEVMODEW, dmFields)); }

void SetCollate(uint8_t *d, bool available, bool sorted) {
  const uint32_t fields = Fields(d);
  dm::Put32(d, offsetof(DEVMODEW, dmFields), available ? (fields | DM_COLLATE) : (fields & ~DM_COLLATE));
  dm::Put16(d, offsetof(DEVMODEW, dmCollate), available && sorted ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
}

// Whether the context's printer handle may administer the printer: the
// device settings live in printer data, which only such a handle writes.
// Deleting a value no one writes asks the right without changing anything.
bool MayAdminister(SettingsContext *context) {
  if (CfgBufGetNoPermission(context->buffer)) return false;
  return DeletePrinterDataW(context->printer, u"MelvCommitRightProbe") != ERROR_ACCESS_DENIED;
}

// A key that is not used leaves no trace: the item, the text the sheet
// kept and the field on screen are emptied.
void ForgetNetworkKey(SettingsContext *context) {
  CfgWriteItemText(context, CfgFindDescriptor(context, item::wdmAuthenticationNetworkKey), u"");
  volatile char16_t *kept = context->work->sheet.networkKeyText;
  for (int i = 0; i < kNetworkKeyTextChars; ++i) kept[i] = 0;
  ControlDescriptor *field = CfgFindControlById(context, CfgFindPage(context, PageId::MVX_IDD_ADVANCED), ControlId::MVX_IDC_ADVANCED_EDIT_NETWORK_KEY);
  if (field && field->window) SetWindowTextW(field->window, u"");
}

// Code 11 carries the key to the job-control library, or an empty one.
void CommitNetworkKey(SettingsContext *context) {
  if (!(UisGetAuthenticationEntryMask(context, kAuthNetworkKeyEntry) & kAuthNetworkKeyEntry))
    ForgetNetworkKey(context);
  UisRequestJobControlCode512(context, kNetworkKeyCode);
  if (!CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode))
    CfgSetItemValue(context, item::kdmPrnFuncAuthenticationSecureMode, 0);
}

int CommitDocumentSheet(SettingsContext *context) {
  UisOpenJobControl(context);
  UisRequestJobControlCode512(context, kJobItemsNoNetworkKey);
  UisRequestJobControlCode256(context, kJobUserCodeOnly);
  UisCloseJobControl(context);
  return UisRecomputeAndFillOutput(context, kCommitUpdateKindDocument);
}

void TellHost(SettingsContext *context, bool deviceSheet) {
  const SheetState &sheet = context->work->sheet;
  if (!sheet.host) return;
  if (deviceSheet) {
    PRINTER_INFO_7W publish{};
    publish.dwAction = DSPRINT_UPDATE;
    SetPrinterW(context->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
  } else if (!(sheet.callerMode & (kUiCallerUpdate | kUiCallerCopy))) {
    return;
  }
  sheet.host(sheet.hostHandle, kHostSetResult, 0, 1);
}

}  // namespace

void UisResetSettingsToDefaults(SettingsContext *context) { CfgResetItemsToDefaults(context); }
void UisResetToDefaultsFull(SettingsContext *context) { CfgRefreshPrivateState(context); }
void UisRefreshContextFlags(SettingsContext *context) { CfgInitEnvironmentBytes(context); }

int UisCopyDevmodeToOutput(const uint8_t *current, const uint8_t *input, uint8_t *output, SettingsContext *context) {
  if (!output) return -1;
  if (!current) return 0;
  if (!input) {
    std::memcpy(output, current, static_cast<size_t>(Size(current)) + Extra(current));
    return 1;
  }
  // A public part smaller than the oldest the driver knows is no layout to
  // copy: the private part would land over the output's own size fields.
  const uint8_t *smaller = Size(input) < Size(current) && Size(input) >= kOldPublicSize ? input : current;
  dm::Put16(output, offsetof(DEVMODEW, dmSpecVersion), dm::Get16(smaller, offsetof(DEVMODEW, dmSpecVersion)));
  dm::Put16(output, offsetof(DEVMODEW, dmSize), Size(smaller));
  const bool currentExtra = Extra(input) >= Extra(current) ||
                            (Extra(input) == 0 && CfgGetItemValue(context, item::kdmHidden3Func0) != 0);
  const uint8_t *extraFrom = currentExtra ? current : input;
  dm::Put16(output, offsetof(DEVMODEW, dmDriverVersion), dm::Get16(extraFrom, offsetof(DEVMODEW, dmDriverVersion)));
  dm::Put16(output, offsetof(DEVMODEW, dmDriverExtra), Extra(extraFrom));
  return CfgConvertDevmode(current, output) < 0 ? 0 : 1;
}

int UisFillOutputDevmode(SettingsContext *context) {
  if (!context || !context->buffer || !context->work) return 1;
  const SheetState &sheet = context->work->sheet;
  const uint32_t mode = sheet.callerMode;
  if (!(mode & (kUiCallerUpdate | kUiCallerCopy))) return 1;
  if (mode & kUiCallerCopy) UisBuildCompactJobCaps(context);
  // Nothing a user keeps to himself leaves the driver in a device mode.
  UisClearJobControlItems(context, kJobItemsAll);
  const bool available = CfgIsCollateAvailable(context) != 0;
  const bool sorted = CfgGetItemValue(context, item::kdmFuncSelectSort) != 0;
  if ((mode & kUiCallerCopy) || (context->work->context.requestWord & kMergeEnableSettings)) {
    if (UisCopyDevmodeToOutput(context->buffer, sheet.input, sheet.output, context) < 0) return 1;
    // An old system or another caller keeps the collate fields it sent.
    const bool keepCallers = available && sheet.input && (Fields(sheet.input) & DM_COLLATE) &&
                             (UisIsWindows2000BeforeSp4() || CfgBufGetCallSrc(context->buffer) != 1);
    if (!keepCallers) SetCollate(sheet.output, available, sorted);
    return 1;
  }
  if (sheet.output) UisCopyDevmodeToOutput(context->buffer, sheet.input, sheet.output, context);
  SetCollate(context->buffer, available, sorted);
  return 1;
}

int UisFillOutputAndSave(SettingsContext *context) {
  UisFillOutputDevmode(context);
  if (!context || !context->buffer) return 1;
  PerWriteItemsByClass(context->printer, context, StorageArea::Extended, WritePassFlags::None);
  PerWriteItemsByClass(context->printer, context, StorageArea::DeviceMode, WritePassFlags::None);
  return 1;
}

int UisRecomputeAndFillOutput(SettingsContext *context, int updateKind) {
  if (context && context->buffer) CfgRecomputeDerivedSettings(context->buffer, context, updateKind);
  return UisFillOutputAndSave(context);
}

int UisConvertDevmode(const char16_t *, const uint8_t *input, uint8_t *output, uint32_t *size, uint32_t mode) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint32_t needed = 0;
  switch (mode) {
    case CDM_CONVERT:
      // The output's own sizes are read only when the caller's block holds them.
      if (!input || !output || *size < kOutputSizesEnd || *size < static_cast<uint32_t>(Size(output)) + Extra(output))
        break;
      if (CfgConvertDevmode(input, output) < 0) break;
      *size = static_cast<uint32_t>(Size(output)) + Extra(output);
      return 1;
    case CDM_CONVERT351:
    case CDM_DRIVER_DEFAULT:
      needed = kPrivateDevmodeSize + (mode == CDM_CONVERT351 ? kOldPublicSize : kPublicDevmodeSize);
      if (!output || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *size = needed;
      if (mode == CDM_DRIVER_DEFAULT) return 2;
      if (!input) break;
      dm::Put16(output, offsetof(DEVMODEW, dmSpecVersion), kOldSpecVersion);
      dm::Put16(output, offsetof(DEVMODEW, dmSize), kOldPublicSize);
      dm::Put16(output, offsetof(DEVMODEW, dmDriverVersion), kOldDriverVersion);
      dm::Put16(output, offsetof(DEVMODEW, dmDriverExtra), kPrivateDevmodeSize);
      if (CfgConvertDevmode(input, output) < 0) break;
      return 1;
    default:
      return 2;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

int UisSaveDeviceSheetSettings(SettingsContext *context) {
  UisOpenJobControl(context);
  CommitNetworkKey(context);
  UisCloseJobControl(context);
  UisRunFirstUsePresetRefresh(context, kFirstUsePrinterApplied);
  CfgRecomputeDerivedSettings(context->buffer, context, kCommitUpdateKindDevice);
  PerWriteItemsByClass(context->printer, context, StorageArea::Device, WritePassFlags::DeviceItems);
  PerWriteDeviceFonts(context->printer, context, kFontWriteChanged);
  PerWriteOptionFonts(context->printer, context, kFontWriteChanged);
  PerWriteFontTables(context->printer, context, kFontWriteChanged);
  return 1;
}

int UisCommitSheet(SettingsContext *context) {
  if (!context || !context->buffer || !context->work) return 0;
  SheetState &sheet = context->work->sheet;
  const bool deviceSheet = sheet.kind == kDeviceSheet;
  // Every step below writes printer data: without the right each would
  // fail while the host heard of success.
  if (deviceSheet && !MayAdminister(context)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const auto presentMode = static_cast<uint32_t>(CfgGetItemValue(context, item::kdmPresentUIMode));
  sheet.commitInProgress = 1;
  const int result = deviceSheet ? UisSaveDeviceSheetSettings(context) : CommitDocumentSheet(context);
  CfgCommitBaseBuffer(context);
  sheet.committed = 1;
  UisLoadJobControlValues(context);
  CfgSetPresentUIMode(context, presentMode);
  TellHost(context, deviceSheet);
  return result;
}
