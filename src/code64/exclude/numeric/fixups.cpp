// Fix-ups of related settings the numeric interface applies around its
// rebuilds and status sets: the system kind, the shift and margin items,
// the colour planes of a user quality set, the resolution actions and the
// 600-dpi fallback, paper dimensions and follow-ups, action items, stamp
// 256, the user-code fields and the load-sharing flags.
#include <cstring>

#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/resolution_limit.hpp"
#include "core/devmode_fields.hpp"
#include "core/environment_setters.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/job_control.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "numeric/services.hpp"
#include "plat/devmode.h"
#include "plat/text.h"

namespace {

namespace item = melv::item;

// The 600-dpi fallback check applies only to this machine.
constexpr uint32_t kMachineNeeding600 = 130;
constexpr uint32_t kPrintQuality600 = 600;
constexpr uint32_t kBothResolutions1200 = 4;  // kdmDstResolutionBoth: 1200 x 1200
constexpr uint32_t kMemoryPlain = 32, kMemoryWithCfUnit = 160;  // kdmPrinterMemory
constexpr uint32_t kFirstMacroEntry = 32, kLastMacroEntry = 39;  // kdmUserPrintMacro of quality entries 0-7
// The computed item that reports whether the current paper combination fits.
constexpr uint16_t kPaperFitItem = 863;
constexpr const char16_t *kActionGroupKey = u"kdmAction";

// Set to 0 by ApiResetMarginItems.
constexpr uint16_t kMarginItems[] = {
    item::kdmShiftMarginX,   item::kdmShiftMarginY,       item::kdmMarginOdd,        item::kdmMarginEven,
    item::kdmHFFuncSelectDate, item::kdmHFFuncSelectPage, item::kdmHFFuncSelectString, item::kdmFunc2SelectEdgeCorner,
    item::kdmFuncSelectCrops, item::kdmFuncSelectCropsFirst, item::kdmCreepMarginInside, item::kdmCreepMarginOutside,
};
// Order gives the index used for `planes` below.
constexpr uint16_t kPlaneItems[] = {item::kdmPlaneUseCMYKCyan, item::kdmPlaneUseCMYKMagenta,
                                    item::kdmPlaneUseCMYKYellow, item::kdmPlaneUseCMYKBlack};

uint64_t Value(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id); }

// The item takes the option its node currently selects.
void FollowNode(SettingsContext *context, uint16_t id) {
  // An item with no descriptor is left as it is.
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (descriptor) CfgWriteItemOption(context, descriptor, RulGetNodeCurrentValue(id, context));
}

// The resolution and the source and output papers brought up to date with
// the device mode's fields.
void SyncResolutionAndPaper(SettingsContext *context) {
  uint8_t *devmode = context->buffer;
  CfgSyncResolutionFromDstResolution(devmode, context);
  const auto fields = static_cast<uint32_t>(Value(context, item::dmFields));
  // With both length and width bits set, the device mode's dimensions define the source paper;
  // otherwise its paper size code does. The output paper always comes from its code.
  if ((fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
    CfgSetSourcePaperFromDevmodeSize(devmode, context);
  else
    CfgApplySourcePaperUnrotated(static_cast<uint32_t>(Value(context, item::dmPaperSize)), item::dmPaperSize,
                                 context, devmode);
  CfgApplyOutputPaperUnrotated(static_cast<uint32_t>(Value(context, item::kdmOutPaperSize)), item::kdmOutPaperSize,
                               context, devmode);
}

}  // namespace

void ApiSetOSKind(SettingsContext *context) {
  if (CfgIsWindows2000OrLater())
    CfgSetOSKind2000(context);
  else
    CfgSetOSKindNT40(context);
}

// The ranges are read into locals and thrown away; only the answer counts.
int ApiHasShiftMarginRanges(SettingsContext *context) {
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  return RulGetShiftMarginRange(context, &xMin, &xMax, &yMin, &yMax);
}

void ApiSyncShiftItems(SettingsContext *context) {
  // With ranges present, the shift items keep their values.
  if (ApiHasShiftMarginRanges(context)) return;
  FollowNode(context, item::kdmShiftDir);
  FollowNode(context, item::kdmShiftMarginX);
}

void ApiResetMarginItems(SettingsContext *context) {
  FollowNode(context, item::kdmShiftDir);
  for (uint16_t id : kMarginItems) CfgSetItemValue(context, id, 0);
}

// Acts only when kdmUseUserMacro is 1 and the macro is 32..39, loading entry macro minus 32 (e.g.
// 34 gives entry 2).
void ApiApplyMacroQualityPlanes(SettingsContext *context) {
  const uint64_t macro = Value(context, item::kdmUserPrintMacro);
  if (Value(context, item::kdmUseUserMacro) != 1 || macro < kFirstMacroEntry || macro > kLastMacroEntry) return;
  uint64_t planes[4];
  CfgPushHistory(context);
  CfgApplyQualityEntry(context, static_cast<int>(macro - kFirstMacroEntry));
  // The planes are copied before the pop restores the settings, then written onto the restored
  // settings.
  for (int i = 0; i < 4; ++i) planes[i] = Value(context, kPlaneItems[i]);
  CfgPopHistory(context, 1);
  for (int i = 0; i < 4; ++i) CfgSetItemValue(context, kPlaneItems[i], planes[i]);
}

void ApiRunResolutionActions(SettingsContext *context) {
  // The prompt item is 1 only while the node actions run.
  CfgSetItemValue(context, item::wdmCtrlWorkPrompt, 1);
  CfgApplyItemNodeActions(context, item::kdmDstResolutionBoth);
  CfgSetItemValue(context, item::wdmCtrlWorkPrompt, 0);
}

// Answers 1 when the fallback is needed. Quality 600, or both paper limits met, counts as fitting;
// not fitting gives 1. A fitting job gives 1 only with a duplex unit and duplex on, with memory
// 160 (CF unit supported and selected) or 32 otherwise, and with both resolutions at 1200.
int ApiNeeds600DpiFallback(SettingsContext *context) {
  if (!context || !context->buffer || Value(context, item::kdmMachineID) != kMachineNeeding600) return 0;
  SyncResolutionAndPaper(context);
  const bool fits = Value(context, item::dmPrintQuality) == kPrintQuality600 ||
                    (RulIsOutPaperWithinLimit(context) && RulIsScaledPaperWithinLimit(context));
  if (!fits) return 1;
  const uint32_t memory = Value(context, item::kdmOutOptionSupportCFUnit) &&
                                  Value(context, item::kdmOutputOptionTypeCFUnit)
                              ? kMemoryWithCfUnit
                              : kMemoryPlain;
  return RulHasDuplexUnit(context) && Value(context, item::kdmFuncSelectDuplex) &&
                 Value(context, item::kdmPrinterMemory) == memory &&
                 Value(context, item::kdmDstResolutionBoth) == kBothResolutions1200
             ? 1
             : 0;
}

int ApiPaperFitsComputedItem(SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  // Synced first so the computed item sees the current paper.
  SyncResolutionAndPaper(context);
  return CfgGetHooks().computeItemValue(context, kPaperFitItem) ? 1 : 0;
}

void ApiSetPaperDimensions(SettingsContext *context, const void *record) {
  if (!record) return;
  const auto *bytes = static_cast<const uint8_t *>(record);
  uint32_t paper = 0;
  uint16_t width = 0, length = 0;
  // The record is read as bytes: a 32-bit paper code at offset 4, and 16-bit width and length at 8
  // and 12.
  std::memcpy(&paper, bytes + 4, sizeof paper);
  std::memcpy(&width, bytes + 8, sizeof width);
  std::memcpy(&length, bytes + 12, sizeof length);
  CfgSetItemValue(context, item::dmPaperSize, paper);
  CfgSetItemValue(context, item::dmPaperWidth, width);
  CfgSetItemValue(context, item::dmPaperLength, length);
  const auto fields = static_cast<uint32_t>(Value(context, item::dmFields));
  // Sets the length and width bits and clears the size bit, so the dimensions rule.
  CfgSetItemValue(context, item::dmFields, (fields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE);
}

void ApiApplyPaperFollowUp(SettingsContext *context, int kind) {
  if (kind == kPaperUpdateChanged)
    CfgApplyPaperUpdate(context, kPaperUpdateChanged);
  else
    CfgSendModuleCommand(context, static_cast<uint16_t>(kind));
}

int ApiWriteActionItems(SettingsContext *context, ItemDescriptor *descriptor) {
  if (!context || !descriptor) return 0;
  // The group is written through a copy: the context's descriptor keeps its
  // own key and type for every later pass.
  ItemDescriptor group = *descriptor;
  group.key = kActionGroupKey;
  group.side.fieldName = kActionGroupKey;
  // Bits 16-29 are cleared and kTypeU16 goes in from bit 24; the top two bits and the low 16 stay.
  group.sizeWord = (descriptor->sizeWord & 0xC000FFFFu) | (uint32_t{kTypeU16} << 24);
  return PerWriteItem(context->printer, context, &group, CfgGetPrinterIniPath(context));
}

int ApiHasStamp256(SettingsContext *context) {
  // The default given to the read. A value that differs from it means the key exists, even when it
  // is empty.
  static constexpr char16_t kAbsent[] = u"\x01absent";
  char16_t section[kListKeyChars];
  CfgFormatStampSection(section, 256, 0, context);
  const char16_t *key = CfgGetItemFieldName(context, item::kdmWmKind);
  const char16_t *ini = CfgGetPrinterIniPath(context);
  // No key name or ini path reads as no stamp 256.
  if (!key || !ini || !ini[0]) return 0;
  char16_t value[16];
  CfgIniReadString(section, key, kAbsent, value, 16, ini);
  return lstrcmpW(value, kAbsent) != 0 ? 1 : 0;
}

uint32_t ApiReadUserCodeFields(SettingsContext *context, uint32_t mask) {
  return PerReadJobControlItems(context, mask);
}

uint32_t ApiWriteUserCodeField(SettingsContext *context, uint32_t which) {
  return PerWriteJobControlItems(context, which);
}

void ApiRefreshLoadShareList(SettingsContext *context) {
  // Each entry whose condition evaluates to 0 is marked offered.
  for (int i = 0; i < kLoadShareEntries; ++i)
    if (RulEvalChoiceCondition(item::kdmLoadShare, kLoadShareTable[i].option, context) == 0)
      ApiMarkLoadShareOffered(i);
}
