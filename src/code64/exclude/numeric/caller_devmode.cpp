// MELVDrvGetDevmode and MELVDrvGetDevmodeEx: the session's settings rebuilt
// in the way the flags select, with the device options, notification flags
// and presets they ask for, and the device mode copied out; the merges of a
// caller's device mode.
#include <cstddef>
#include <cstring>

#include "core/context.hpp"
#include "core/default_section.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_merge.hpp"
#include "core/environment_setters.hpp"
#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_rules.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/public_defaults.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_context.hpp"
#include "core/settings_queries.hpp"
#include "core/settings_snapshot.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "core/work/merge_state.hpp"
#include "numeric/caller_devmode.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "plat/devmode.h"
#include "plat/text.h"

namespace {

namespace item = melv::item;

// Serves the numeric device-mode calls. RunDevmode finds the session, opens its printer, picks one
// operation from the flags, runs it against the session's settings buffer and copies that buffer
// out. Each operation calls Prepare and ends in ApiMergeDevmodeKeepingFinishing, except a reload
// with the defaults locked. That merge saves the finishing types of marked switches around
// ApiMergeDevmode and restores them afterwards. RunDevmode and ApiReloadDevmodeOf save
// kdmUIModeChange before the work and write it back afterwards. ApiDevmodeOfContext snapshots and
// restores the context, so only its copy reflects the recomputation.
constexpr uint32_t kUserMacroQuality = 160;
constexpr int kUserQualityEntry = 128;
constexpr uint32_t kResolution600 = 600;
constexpr uint32_t kBothResolutions600 = 3;
constexpr uint16_t kRecomputeAfterStatusSet = 3;
constexpr uint32_t kFetchDefault = 8;  // the device-option fetch of a rebuild
constexpr uint32_t kNotifyAll = 1;

// Chosen by Choose; kNone makes RunDevmode fail with MELVDRV_ERROR_NO_OPERATION.
enum Operation { kNone, kReload, kDefaults, kComplete, kMerge };

// Pairs a finishing switch item with the type item whose value is kept across a merge while the
// switch stays marked.
struct KeptFinishing {
  uint16_t switchItem;
  uint16_t typeItem;
};
constexpr KeptFinishing kKeptFinishing[] = {
    {item::kdmFuncSelectDuplex, item::kdmDuplexType},
    {item::kdmFuncSelectStaple, item::kdmStapleType},
    {item::kdmFuncSelectPunch, item::kdmPunchType},
    {item::kdmFuncSelectFold, item::kdmFoldType},
};

uint64_t Value(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id); }

// Reads a device-mode member from a byte offset through memcpy, so the source needs no alignment.
template <typename T>
T Field(const uint8_t *devmode, size_t at) {
  T value;
  std::memcpy(&value, devmode + at, sizeof value);
  return value;
}

// True only when the switch has a node and choice 0 of it is marked; a missing node counts as
// unmarked.
bool SwitchMarked(SettingsContext *context, uint16_t id) {
  DescriptionNode *node = ApiFindItemNode(id, context);
  return node && RulIsChoiceMarked(node, 0, context);
}

// The preparation every operation starts with.
void Prepare(ApiSession *session, uint32_t flags) {
  SettingsContext *context = session->context;
  // Clears the UI-mode change for the operation; the callers put their saved value back
  // afterwards.
  CfgSetItemValue(context, item::kdmUIModeChange, 0);
  CfgSetPresentUIModeTab(context);
  CfgClearPendingUpdates(context, kFreeSizeTableLoaded);
  // With kDevmodeComplete set, neither macro step runs. A reload clears the user macro items,
  // while defaults below MELVDRV_VERSION_WIDE_CODE_SETS applies the macro quality planes instead.
  if (!(flags & kDevmodeComplete)) {
    if (flags & kDevmodeReload) {
      CfgSetItemValue(context, item::kdmUseUserMacro, 0);
      CfgSetItemValue(context, item::kdmUserPrintMacro, 0);
    } else if ((flags & kDevmodeDefaults) && ApiGetEffectiveVersion() < MELVDRV_VERSION_WIDE_CODE_SETS) {
      ApiApplyMacroQualityPlanes(context);
    }
  }
  CfgApplyPaperUpdate(context, kPaperUpdateChanged);
}

// The option steps: the device options only for a reload or a rebuild.
void RunOptions(SettingsContext *context, uint32_t flags, bool withDevice) {
  // Device options need both the caller's kDevmodeDeviceOptions flag and a reload or rebuild;
  // default trays are applied only when the fetch succeeds.
  if (withDevice && (flags & kDevmodeDeviceOptions)) {
    if (PerGetBidiFlagFromIni(context)) PerLoadSettingsFromBidiIni(context);
    if (PerFetchDeviceOptions(context, nullptr, kFetchDefault)) PerApplyDefaultTrays(context);
  }
  // Notification flags and presets each need their flag and an effective version at least the
  // matching constant.
  if ((flags & kDevmodeNotification) && ApiGetEffectiveVersion() >= MELVDRV_VERSION_NOTIFICATION)
    CfgLoadPrintNotificationFlags(context, kNotifyAll);
  if ((flags & kDevmodePresets) && ApiGetEffectiveVersion() >= MELVDRV_VERSION_PRESETS) PerRefreshPresetList(context);
}

void ShiftAndMargins(SettingsContext *context) {
  ApiSyncShiftItems(context);
  // Margin items are reset whenever the margin switch is off, after the shift items are synced.
  if (!Value(context, item::kdmFuncSelectMargin)) ApiResetMarginItems(context);
}

void Reload(ApiSession *session, uint32_t flags) {
  SettingsContext *context = session->context;
  ApiSetLastError(session, MELVDRV_ERROR_NONE);
  // With the defaults locked, only the default buffer is rebuilt and the options run; no reread or
  // merge follows.
  if (CfgIsDefaultLocked(context)) {
    CfgBuildDefaultBuffer(context);
    RunOptions(context, flags, true);
    return;
  }
  CfgRefreshPrivateState(context);
  ApiSetOSKind(context);
  Prepare(session, flags);
  PerFreeFontItems(context);
  PerRefreshPrinterSettings(context);
  RunOptions(context, flags, true);
  PerReadSettingsFromPrinterData(context->printer, SettingsSelector::DeviceModeAndExtended, context);
  ApiReadUserCodeFields(context, kUserCodeDevmodeMask);
  CfgInitLocaleDefaults(context);
  // For driver type 1 the paper size comes from the locale default loaded just above.
  if (CfgGetConstant(context, ConstantSlot::DriverType) == 1)
    CfgSetItemValue(context, item::dmPaperSize, context->work->locale.defaultPaper);
  // A null device mode merges the buffer's own contents while keeping marked finishing types.
  ApiMergeDevmodeKeepingFinishing(session, nullptr);
}

void Defaults(ApiSession *session, uint32_t flags) {
  SettingsContext *context = session->context;
  ApiSetLastError(session, MELVDRV_ERROR_NONE);
  PerFreeFontItems(context);
  // Without memory for a fresh buffer the current one stays: a context is
  // never left without settings.
  if (uint8_t *fresh = CfgCreateSettingsBuffer(context, 0)) {
    CfgFree(context->buffer);
    context->buffer = fresh;
  }
  // The printer settings are refreshed into the fresh buffer before Prepare and the option steps
  // act on it.
  PerRefreshPrinterSettings(context);
  Prepare(session, flags);
  RunOptions(context, flags, true);
  ShiftAndMargins(context);
  ApiReadUserCodeFields(context, kUserCodeDevmodeMask);
  // Terminal-server and administrator items are set here; ApiIsTerminalServerSession and
  // ApiIsRestrictedTerminalUser read them.
  CfgSetItemValue(context, item::kdmTSE, CfgIsTerminalServer(context->printer) ? 1 : 0);
  CfgSetItemValue(context, item::kdmAdmin, CfgCheckAdministrator() ? 1 : 0);
  ApiMergeDevmodeKeepingFinishing(session, nullptr);
}

void Complete(ApiSession *session, uint32_t flags) {
  SettingsContext *context = session->context;
  Prepare(session, flags);
  // Complete never fetches device options, only notification flags and presets.
  RunOptions(context, flags, false);
  if (CfgGetResolutionNodeState(context) == 1) ApiRunResolutionActions(context);
  // When the fallback applies, width, height and both resolutions are set to 600 and the derived
  // settings are recomputed before the merge.
  if (ApiNeeds600DpiFallback(context)) {
    CfgSetItemValue(context, item::kdmDstResolutionW, kResolution600);
    CfgSetItemValue(context, item::kdmDstResolutionH, kResolution600);
    CfgSetItemValue(context, item::kdmDstResolutionBoth, kBothResolutions600);
    CfgRecomputeDerivedSettings(context->buffer, context, kRecomputeAfterStatusSet);
  }
  ApiMergeDevmodeKeepingFinishing(session, nullptr);
  // With the quality-160 user print macro in use, the current quality is saved to entry 128.
  if (Value(context, item::kdmUseUserMacro) == 1 && Value(context, item::kdmUserPrintMacro) == kUserMacroQuality)
    CfgSaveQualityEntry(context, kUserQualityEntry);
}

void Merge(ApiSession *session, uint32_t flags, const uint8_t *devmode) {
  SettingsContext *context = session->context;
  // The caller's device mode is merged first. The UI-mode change it leaves is saved and restored
  // after the second merge of the buffer's own contents.
  ApiMergeDevmodeKeepingFinishing(session, devmode);
  const uint64_t uiModeChange = Value(context, item::kdmUIModeChange);
  Prepare(session, flags);
  ShiftAndMargins(context);
  ApiReadUserCodeFields(context, kUserCodeDevmodeMask);
  ApiMergeDevmodeKeepingFinishing(session, nullptr);
  CfgSetItemValue(context, item::kdmUIModeChange, uiModeChange);
}

// Precedence is reload, then defaults, then complete, so kDevmodeReload | kDevmodeComplete gives
// kReload. A merge needs the Ex call and flags exactly equal to kDevmodeMerge, so any extra bit
// gives kNone.
Operation Choose(uint32_t flags, bool ex) {
  if (flags & kDevmodeReload) return kReload;
  if (flags & kDevmodeDefaults) return kDefaults;
  if (flags & kDevmodeComplete) return kComplete;
  return ex && flags == kDevmodeMerge ? kMerge : kNone;
}

int32_t RunDevmode(uint32_t handle, uint32_t flags, void *out, const void *devmodeIn, bool ex) {
  ApiSession *session = ApiFindSession(handle);
  // An unknown handle returns -1 without a last error, since no session exists to hold one.
  if (!session) return -1;
  SessionPrinter printer(session);
  if (!printer.open()) {
    ApiSetLastError(session, MELVDRV_ERROR_RESOURCE);
    return -1;
  }
  SettingsContext *context = session->context;
  const Operation operation = Choose(flags, ex);
  if (operation == kNone) {
    ApiSetLastError(session, MELVDRV_ERROR_NO_OPERATION);
    return -1;
  }
  // A merge without a source device mode is refused before any setting changes.
  if (operation == kMerge && !devmodeIn) {
    ApiSetLastError(session, MELVDRV_ERROR_MISSING_ARGUMENT);
    return -1;
  }
  const uint64_t uiModeChange = Value(context, item::kdmUIModeChange);
  context->work->chapters.loaded = 0;
  switch (operation) {
    case kReload: Reload(session, flags); break;
    case kDefaults: Defaults(session, flags); break;
    case kComplete: Complete(session, flags); break;
    case kMerge: Merge(session, flags, static_cast<const uint8_t *>(devmodeIn)); break;
    case kNone: break;
  }
  CfgSetItemValue(context, item::kdmUIModeChange, uiModeChange);
  // With out null only the size is returned, so a caller can size its buffer first.
  if (out) std::memcpy(out, context->buffer, CfgGetDevmodeSize());
  return static_cast<int32_t>(CfgGetDevmodeSize());
}

}  // namespace

void ApiMergeDevmode(ApiSession *session, const uint8_t *devmode) {
  if (!session || !session->context || !session->context->buffer) return;
  SettingsContext *context = session->context;
  uint8_t *copy = nullptr;
  const uint8_t *source = devmode;
  // Without a source, the buffer is merged from a copy, so the merge reads from the copy rather
  // than from the buffer it updates.
  if (!source) {
    copy = static_cast<uint8_t *>(CfgAlloc(kDevmodeSize));
    if (!copy) return;
    std::memcpy(copy, context->buffer, kDevmodeSize);
    source = copy;
  }
  // The paper's own size, kept as the source gives it: only what the
  // source's dmSize covers is read.
  constexpr uint32_t kBothSizes = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const auto size = Field<uint16_t>(source, offsetof(DEVMODEW, dmSize));
  // Each member is read only when dmSize reaches its end. For example, a dmSize ending at dmFields
  // gives the fields but width and length 0, so keep is false.
  const bool hasFields = size >= offsetof(DEVMODEW, dmFields) + sizeof(uint32_t);
  const bool hasSizes = size >= offsetof(DEVMODEW, dmPaperWidth) + sizeof(int16_t);
  const uint32_t fields = hasFields ? Field<uint32_t>(source, offsetof(DEVMODEW, dmFields)) : 0;
  const int16_t width = hasSizes ? Field<int16_t>(source, offsetof(DEVMODEW, dmPaperWidth)) : 0;
  const int16_t length = hasSizes ? Field<int16_t>(source, offsetof(DEVMODEW, dmPaperLength)) : 0;
  // The source's custom size is kept only when both size flags are set and both values are
  // nonzero.
  const bool keep = (fields & kBothSizes) == kBothSizes && width != 0 && length != 0;
  CfgMergeIncomingDevmode(context, source, devmode ? kMergeFromNumericWithDevmode : kMergeFromNumericWithout);
  if (keep) {
    CfgSetItemValue(context, item::dmPaperWidth, static_cast<uint16_t>(width));
    CfgSetItemValue(context, item::dmPaperLength, static_cast<uint16_t>(length));
    const auto now = static_cast<uint32_t>(Value(context, item::dmFields));
    // Both size flags are set and DM_PAPERSIZE cleared, so the buffer names the paper by width and
    // length rather than by a size code.
    CfgSetItemValue(context, item::dmFields, (now | kBothSizes) & ~DM_PAPERSIZE);
  }
  // Media-type node actions run after every merge, with or without a kept size.
  CfgApplyItemNodeActions(context, item::kdmMediaType);
  CfgFree(copy);
}

void ApiMergeDevmodeKeepingFinishing(ApiSession *session, const uint8_t *devmode) {
  if (!session || !session->context) return;
  SettingsContext *context = session->context;
  // Indexes follow kKeptFinishing: duplex, staple, punch, fold.
  bool marked[4] = {};
  uint64_t kept[4] = {};
  for (int i = 0; i < 4; ++i) {
    marked[i] = SwitchMarked(context, kKeptFinishing[i].switchItem);
    if (marked[i]) kept[i] = Value(context, kKeptFinishing[i].typeItem);
  }
  const bool adjust = Value(context, item::kdmAdjustMode) == 1;
  if (adjust) CfgSetItemValue(context, item::kdmAdjustMode, 0);
  ApiMergeDevmode(session, devmode);
  if (adjust) CfgSetItemValue(context, item::kdmAdjustMode, 1);
  // A type is put back only if its switch was marked before the merge and still is after it.
  for (int i = 0; i < 4; ++i)
    if (marked[i] && SwitchMarked(context, kKeptFinishing[i].switchItem))
      CfgSetItemValue(context, kKeptFinishing[i].typeItem, kept[i]);
  // Collate follows the sort switch after every merge.
  CfgSetItemValue(context, item::dmCollate, Value(context, item::kdmFuncSelectSort) ? 1 : 0);
}

int32_t ApiGetDevmode(uint32_t handle, uint32_t flags, void *out) { return RunDevmode(handle, flags, out, nullptr, false); }

int32_t ApiGetDevmodeEx(uint32_t handle, uint32_t flags, void *out, const void *devmodeIn) {
  // Any of reload, defaults or complete sends the Ex call down the plain path, where devmodeIn is
  // ignored.
  if (flags & (kDevmodeReload | kDevmodeDefaults | kDevmodeComplete)) return ApiGetDevmode(handle, flags, out);
  return RunDevmode(handle, flags, out, devmodeIn, true);
}

int32_t ApiReloadDevmodeOf(SettingsContext *context, const char16_t *printerName, void *out) {
  if (!context || !context->buffer) return -1;
  ApiSession session{};
  session.context = context;
  // The name is truncated to kSessionNameChars characters, terminator included.
  lstrcpynW(session.printerName, printerName, kSessionNameChars);
  const uint64_t uiModeChange = Value(context, item::kdmUIModeChange);
  context->work->chapters.loaded = 0;
  // Only kDevmodeReload is passed, so no device options, notification flags or presets are loaded;
  // a last error set on the temporary session is discarded.
  Reload(&session, kDevmodeReload);
  CfgSetItemValue(context, item::kdmUIModeChange, uiModeChange);
  if (out) std::memcpy(out, context->buffer, CfgGetDevmodeSize());
  return static_cast<int32_t>(CfgGetDevmodeSize());
}

int32_t ApiDevmodeOfContext(SettingsContext *context, void *out) {
  if (!context || !context->buffer) return -1;
  SettingsSnapshot snapshot;
  // A failed snapshot returns -1 before anything changes.
  if (!CfgTakeSettingsSnapshot(context, &snapshot)) return -1;
  // The public members follow the items: a device mode still saying simplex
  // would turn the duplex its item chose off again in the job's merge.
  CfgRecomputeDerivedSettings(context->buffer, context, kRecomputeAfterStatusSet);
  CfgSetItemValue(context, item::dmCollate, Value(context, item::kdmFuncSelectSort) ? 1 : 0);
  std::memcpy(out, context->buffer, CfgGetDevmodeSize());
  // Restoring the snapshot after the copy means the recomputation and collate reach only out, not
  // the context.
  CfgRestoreSettingsSnapshot(context, &snapshot);
  CfgFreeSettingsSnapshot(&snapshot);
  return static_cast<int32_t>(CfgGetDevmodeSize());
}
