// The refresh of a context from an incoming device mode: the private part
// judged, upgraded or dropped and taken over around the bytes that describe
// this process and printer, then the lock data, plug-in answers, public
// merge, item mapping and the rules catching up.
#include "core/devmode_merge.hpp"

#include <cstddef>
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/description/availability.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/plugins.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/user_code.hpp"
#include "core/public_defaults.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

namespace item = melv::item;
namespace dm = melv::dm;

namespace {

// An incoming device mode must reach past dmFields to be one.
constexpr size_t kLeastPublicSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
constexpr uint32_t kTextBitmapBit = 0x2000;  // bit 13 of kdmQualityFuncTextBitmapSupport's word
constexpr uint32_t kHidden2Func7 = 0x80;     // bit 7 of the kdmHidden2Func word
constexpr int kRecomputeAfterMerge = 2;


bool Meets(uint32_t flags, uint32_t mask) { return (flags & mask) != 0; }
bool On(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id) != 0; }
bool NodeOn(SettingsContext *context, uint16_t id) { return RulGetNodeCurrentValue(id, context) != 0; }

// The bytes of the context's device mode that describe the running process
// and printer, kept across the private part taken over.
struct KeptBytes {
  uint32_t callSrc, osKind, batchInst, printLog, biDirect, noPermission, serverClient, propertyType, tse, admin,
      bidiFunc, frontFunc, lockPrnMethod, supportBits;
};

KeptBytes Keep(const uint8_t *d) {
  return {CfgBufGetCallSrc(d),          CfgBufGetOSKind(d),     CfgBufGetBatchInst(d),    CfgBufGetPrintLog(d),
          CfgBufGetBiDirect(d),         CfgBufGetNoPermission(d), CfgBufGetServerClientMode(d),
          CfgBufGetPropertyType(d),     CfgBufGetTSE(d),        CfgBufGetAdmin(d),        CfgBufGetBidiFunc(d),
          CfgBufGetFrontFunc(d),        CfgBufGetLockPrnMethod(d), CfgBufGetSupportFunc2Bits(d)};
}

void PutBack(SettingsContext *context, uint8_t *d, const KeptBytes &k, uint32_t flags) {
  CfgBufSetCallSrc(d, k.callSrc);
  CfgBufSetOSKind(d, k.osKind);
  CfgBufSetBatchInst(d, k.batchInst);
  CfgBufSetPrintLog(d, k.printLog);
  CfgBufSetBiDirect(d, k.biDirect);
  CfgBufSetNoPermission(d, k.noPermission);
  CfgBufSetServerClientMode(d, k.serverClient);
  CfgBufSetPropertyType(d, k.propertyType);
  CfgBufSetTSE(d, k.tse);
  CfgBufSetAdmin(d, k.admin);
  CfgBufSetBidiFunc(d, k.bidiFunc);
  CfgBufSetFrontFunc(d, k.frontFunc);
  // A locked print type stays the printer's unless a preview asks for
  // another or the caller keeps the incoming one.
  if (!On(context, item::kdmFunc2SelectPreviewFlag) && CfgIsPrintTypeLocked(context) &&
      !(flags & kMergeKeepIncomingPrnMethod))
    CfgBufSetLockPrnMethod(d, k.lockPrnMethod);
  if (flags & kMergeKeepSupportBits) {
    CfgBufSetJobCompleteSupport(d, k.supportBits);
    CfgBufSetJobErrSupport(d, k.supportBits);
  }
}

// S's private part judged: kept, upgraded on the context, or replaced by
// D's. → false when the upgrade's block cannot be had (D unchanged).
bool JudgePrivatePart(SettingsContext *context, uint8_t *copy) {
  uint8_t *current = context->buffer;
  int verdict = kVersionKeep;
  if (!CfgIsOwnPrivateDevmode(copy)) verdict = CfgIsOwnPrivateFamily(copy) ? CfgCheckPrivateVersion(copy) : kVersionDiscard;
  if (verdict == kVersionConvert) {
    auto *saved = static_cast<uint8_t *>(CfgAlloc(kDevmodeSize));
    if (!saved) return false;
    // The conversion steps are description rules: they read and write
    // through the context, whose work items share its buffer past the
    // device mode. So the copy stands in for the context's device mode
    // while they run, and the context's own is put back after.
    std::memcpy(saved, current, kDevmodeSize);
    std::memcpy(current, copy, kDevmodeSize);
    CfgUpgradePrivateDevmode(copy, context);
    std::memcpy(copy, current, kDevmodeSize);
    std::memcpy(current, saved, kDevmodeSize);
    CfgFree(saved);
  } else if (verdict != kVersionKeep) {
    std::memcpy(copy + kPublicDevmodeSize, current + kPublicDevmodeSize, kPrivateDevmodeSize);
  }
  // The family test does not read the size: a kept part says what the copy
  // holds, a whole private part.
  dm::Put32(copy + kPublicDevmodeSize, kPrivSize, kPrivateDevmodeSize);
  return true;
}

// The incoming device mode into the copy: its public part always, its
// private part when it is whole and of this driver version.
void ImportIncoming(const uint8_t *incoming, uint8_t *copy) {
  if (!incoming) return;
  if (dm::Get16(incoming, offsetof(DEVMODEW, dmSize)) < kLeastPublicSize) return;
  CfgImportDevmode(incoming, copy);
  // The copy's areas lie where the settings buffer has them, whatever
  // came over.
  CfgFixPrivateAreaBases(copy);
}

// The status-tool plug-in turns the tint-block UI on and the functions it
// replaces off.
void ApplyStatusTool(SettingsContext *context) {
  MergeState &merge = context->work->merge;
  merge.statusToolAsked = 1;
  merge.statusToolListed = PerHasTovanPlugin(context) ? 1 : 0;
  merge.statusToolFound = PerFindTovanPluginPath(context, nullptr) ? 1 : 0;
  if (!merge.statusToolListed || !merge.statusToolFound) {
    CfgSetItemValue(context, item::kdmFunc2SelectTintBlockUI, 0);
    return;
  }
  CfgSetItemValue(context, item::kdmFunc2SelectTintBlockUI, 1);
  CfgSetItemValue(context, item::kdmFuncSelectCopyProtect, 1);
  CfgSetItemValue(context, item::kdmFuncSelectWaterMark, 0);
  CfgSetItemValue(context, item::kdmFuncSelectTonerSave, 0);
  const uint64_t kind = CfgGetItemValue(context, item::kdmNUPPOSTKind);
  if (kind == 10 || kind == 11) {
    CfgSetItemValue(context, item::kdmFuncSelectNup, 0);
    CfgSetItemValue(context, item::kdmNUPPOSTKind, 1);
    const bool portrait = dm::GetShort(context->buffer, offsetof(DEVMODEW, dmOrientation)) == DMORIENT_PORTRAIT;
    CfgSetItemValue(context, item::kdmNUPType, portrait ? 1 : 3);
  }
}

// Without the recomputation a user paper still refills its slot into the
// source custom-size items, and the output paper follows item 46.
void FollowPaper(SettingsContext *context, uint8_t *current) {
  const auto paper = static_cast<uint32_t>(dm::GetShort(current, offsetof(DEVMODEW, dmPaperSize)));
  if (RulIsUserPaperSize(static_cast<int32_t>(paper))) {
    CfgLoadFreeSizeTable(context);
    const int slot = CfgPaperToFreeSizeSlot(paper, context);
    CfgFillFreeSizeSlot(context, paper, slot);
    CfgFreeSizeSlotToSrcItems(context, slot);
  }
  CfgApplyOutputPaperUnrotated(static_cast<uint32_t>(CfgGetItemValue(context, item::kdmOutPaperSize)),
                               item::kdmOutPaperSize, context, current);
}

}  // namespace

int CfgMergeIncomingDevmode(SettingsContext *context, const uint8_t *incoming, MergeFlags requested) {
  uint32_t flags = requested;
  if (!(flags & (kMergeEnable | kMergeEnableSettings))) return 1;
  if (!context || !context->buffer || !context->work) return 1;
  uint8_t *current = context->buffer;
  MergeState &merge = context->work->merge;
  merge = MergeState{flags, 0, 0, 0};
  if (!(flags & kMergeSettingsImport)) CfgSetItemValue(context, item::wdmCtrlWorkPrompt, (flags & kMergePromptWork) ? 1 : 0);

  auto *copy = static_cast<uint8_t *>(CfgAlloc(kDevmodeSize));
  if (!copy) return 0;
  std::memcpy(copy, current, kDevmodeSize);
  ImportIncoming(incoming, copy);
  if (!JudgePrivatePart(context, copy)) {
    CfgFree(copy);
    return 0;
  }
  // melvui's build: a compact job request in the incoming device mode
  // rewrites the copy and asks for the recomputation at the end.
  const bool ui = CfgGetBuildVariant() == CoreVariant::Ui;
  if (ui) {
    CfgGetHooks().applyCompactJobRequest(context, copy);
    flags |= merge.flags & kMergeClampScale;
  }

  const KeptBytes kept = Keep(current);
  std::memcpy(current + kPublicDevmodeSize, copy + kPublicDevmodeSize, kPrivateDevmodeSize);
  PutBack(context, current, kept, flags);

  const uint32_t qualityBits = CfgBufGetQualityFuncBits(current) & ~kTextBitmapBit;
  CfgBufSetQualityFuncBits(current, qualityBits | (NodeOn(context, item::kdmQualityFuncTextBitmapSupport) ? kTextBitmapBit : 0));
  if (NodeOn(context, item::wdmCustomFunc1)) CfgBufSetHidden2FuncBits(current, CfgBufGetHidden2FuncBits(current) | kHidden2Func7);
  if ((flags & kMergeImageFormJob) && On(context, item::wdmImageFormJob)) {
    CfgSetItemValue(context, item::kdmFuncSelectScale, 0);
    CfgSetItemValue(context, item::kdmOutPaperSize, 1024);
    CfgSetItemValue(context, item::kdmExtOutput2A4Fit, 0);
  }
  if (Meets(flags, kMergeMaskStatusTool)) ApplyStatusTool(context);
  if (Meets(flags, kMergeMaskStoredSettings)) {
    PerApplyLockData(context->printer, context);
    if (CfgIsClientSidePrinter(context)) {
      CfgBroadcastModuleEvent(context, kEventApplyResolutionLocks, nullptr);
      CfgBroadcastModuleEvent(context, kEventApplySettingLocks, nullptr);
    }
  }

  CfgMergeDevmodeFields(current, copy, context);
  CfgSetJBInstalled(context, PerIsCompanionInstalled(kCompanionJobBinder, context) ? 1 : 0);
  CfgSetSVInstalled(context, PerIsCompanionInstalled(kCompanionPreview, context) ? 1 : 0);
  if (ui && (flags & kMergePromptWork)) CfgGetHooks().readPromptJobControl(context);
  if (!(flags & kMergeSettingsImport) && Meets(flags, kMergeMaskStoredSettings))
    PerReadItemsFromPrinterData(context->printer, context, StorageArea::DeviceMode, ReadPassMode::Ordinary);
  PerApplyUserCode(context);
  if (Meets(flags, kMergeMaskUiControls)) PerQueryUiControlPlugins(context);
  CfgApplyDevmodeToItems(current, copy, context);
  CfgBroadcastModuleEvent(context, kEventDevmodeMerged, &merge.flags);
  CfgSetItemValue(context, item::kdmExtOutputEMFSpool, 1);
  CfgSetItemValue(context, item::wdmUIStart, 0);
  if (Meets(flags, kMergeMaskReevaluate)) RulReevaluateAllNodes(context);
  // A module answering event 52 may have changed the stored flags.
  if (merge.flags & (kMergeClampScale | kMergePromptWork)) CfgRecomputeDerivedSettings(current, context, kRecomputeAfterMerge);
  else FollowPaper(context, current);
  CfgFree(copy);
  return 1;
}
