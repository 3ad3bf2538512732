// The merged device mode spread into the job items, and the two
// derivations back from the items into the device mode.
#include <cstddef>
#include <cstdint>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/description/fallback_resolvers.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_rebuild.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/model_rules.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_queries.hpp"
#include "core/system_services.hpp"
#include "core/user_lists.hpp"
#include "plat/devmode.h"
#include "settings/devmode_bytes.hpp"

namespace item = melv::item;
namespace dm = melv::dm;

namespace {

// Spreads a merged device mode into the job items and derives two fields back from the items.
// CfgApplyDevmodeToItems reads duplex, media type and paper from the target. It takes only the
// fields that both device modes mark, then refreshes dependent state through module events, the
// user quality file and fixups. CfgDeriveDmDuplex inverts ApplyDuplex's case rule, so a dmDuplex
// written from the items reads back to the same case. Both derivations fall back to the context
// buffer when no device mode is given.
constexpr size_t kDuplexAt = offsetof(DEVMODEW, dmDuplex),
                 kMediaTypeAt = offsetof(DEVMODEW, dmMediaType), kPaperSizeAt = offsetof(DEVMODEW, dmPaperSize);
constexpr int kDuplexTypesOfCaseA = 0, kDuplexTypesOther = 1;  // fixed id lists 0 and 1
constexpr uint32_t kFirstUserQuality = 32, kLastUserQuality = 39, kOwnUserQuality = 160;
constexpr uint32_t kUserQualityImport = 0x1010;
constexpr int kUserQualityPathChars = 260;

bool On(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id) != 0; }
uint32_t Value(SettingsContext *context, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context, id)); }

// Duplex binding: case A is long-edge binding of the page as it lies
// (dmDuplex 2 in landscape or 3 in portrait); list 0 holds the types of
// case A, list 1 the others. A type of the wrong case moves to its
// counterpart.
uint32_t DuplexTypeFor(bool caseA, uint32_t type) {
  // The unlisted defaults, 1 and 3, are the same types ApplyDuplex picks when it first switches
  // duplex on. For example, type 18 in case A becomes 17, and type 17 outside case A becomes 19.
  if (caseA) {
    if (CfgIsInFixedIdList(kDuplexTypesOfCaseA, type)) return type;
    if (type == 18 || type == 19) return 17;
    if (type == 21 || type == 22) return 20;
    return 1;
  }
  if (CfgIsInFixedIdList(kDuplexTypesOther, type)) return type;
  if (type == 17) return 19;
  if (type == 20) return 22;
  return 3;
}

void ApplyDuplex(const uint8_t *target, SettingsContext *context) {
  const int32_t duplex = dm::GetShort(target, kDuplexAt);
  // Simplex or any unknown dmDuplex turns the duplex function off, unless the model's custom
  // switch is on; then the item is left as it was.
  if (duplex != 2 && duplex != 3) {
    if (!On(context, item::wdmCustomFunc0)) CfgSetItemValue(context, item::kdmFuncSelectDuplex, 0);
    return;
  }
  const bool landscape = dm::IsLandscape(target);
  // For example, dmDuplex 2 in landscape or 3 in portrait gives case A, while 3 in landscape gives
  // the other case.
  const bool caseA = (duplex == 2) == landscape;
  // A newly enabled function gets the default type of its case; an already enabled one keeps its
  // type if it fits the case, else the type moves to its counterpart.
  if (!On(context, item::kdmFuncSelectDuplex)) {
    CfgSetItemValue(context, item::kdmFuncSelectDuplex, 1);
    CfgSetItemValue(context, item::kdmDuplexType, caseA ? 1 : 3);
    return;
  }
  CfgSetItemValue(context, item::kdmDuplexType, DuplexTypeFor(caseA, Value(context, item::kdmDuplexType)));
}

void ApplySourcePaper(uint8_t *target, uint32_t both, SettingsContext *context) {
  const uint32_t size = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const auto paper = static_cast<uint32_t>(dm::GetShort(target, kPaperSizeAt));
  const bool sized = dm::GetShort(target, offsetof(DEVMODEW, dmPaperLength)) > 0 &&
                     dm::GetShort(target, offsetof(DEVMODEW, dmPaperWidth)) > 0;
  // Order matters: explicit positive length and width without a paper code win, then a paper code.
  // An orientation change alone re-derives the size from a custom size, or from the paper code
  // when the target marks one.
  if ((both & size) == size && !(both & DM_PAPERSIZE) && sized) {
    CfgSetSourcePaperFromDevmodeSize(target, context);
  } else if (both & DM_PAPERSIZE) {
    CfgApplySourcePaperUnrotated(paper, item::dmPaperSize, context, target);
  } else if (both & DM_ORIENTATION) {
    if (dm::HoldsCustomSize(target)) CfgSetSourcePaperFromDevmodeSize(target, context);
    else if (dm::GetFields(target) & DM_PAPERSIZE) CfgApplySourcePaperUnrotated(paper, item::dmPaperSize, context, target);
  }
}

bool IsTextEmpty(SettingsContext *context, uint16_t id) {
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  const uint8_t *at = CfgGetItemAddress(context, descriptor);
  return !at || SizeOfWord(descriptor->sizeWord) == 0 || at[0] == 0;
}

}  // namespace

void CfgApplyDevmodeToItems(uint8_t *target, const uint8_t *incoming, SettingsContext *context) {
  // Each of the five pointers is required; a missing one makes the call do nothing.
  if (!target || !incoming || !context || !context->buffer || !context->work) return;
  // A field marked in the target but not in the incoming device mode is left in the items
  // untouched.
  const uint32_t both = dm::GetFields(target) & dm::GetFields(incoming);
  if (both & DM_DUPLEX) ApplyDuplex(target, context);
  if (both & DM_MEDIATYPE) CfgSetItemValue(context, item::kdmMediaType, dm::Get32(target, kMediaTypeAt));
  CfgReloadCurrentStamp(context);
  CfgApplyUserQualityFile(context);
  CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
  CfgBroadcastEvent13(context);
  CfgSendModuleCommand(context, kCommandSelectCmmProfileInForce);
  // A settings import skips the resolution sync from print quality.
  if (!(context->work->merge.flags & kMergeSettingsImport)) CfgSyncResolutionFromPrintQuality(target, context);
  ApplySourcePaper(target, both, context);
  CfgApplyOutputPaperUnrotated(Value(context, item::kdmOutPaperSize), item::kdmOutPaperSize, context, target);
  CfgSetPresentUIMode(context, On(context, item::kdmUIModeChange) ? 1 : 0);
  CfgSetBidiSupport(context, CfgIsBidiEnabledPrinter(context) ? 1 : 0);
  CfgSetServerClientMode(context, CfgIsClientSidePrinter(context) ? 1 : 0);
  // The driver id text is written only when kdmOther holds no text, so existing text is kept.
  if (IsTextEmpty(context, item::kdmOther)) CfgSetDriverIdText(context);
  CfgSetItemValue(context, item::wdmUIStart, 0);
  // The fixups run last so that they see every item set above.
  CfgRunItemFixups(target, context, kFallbackJudge);
}

void CfgDeriveDmDuplex(uint8_t *devmode, SettingsContext *context) {
  if (!context || !context->buffer) return;
  if (!devmode) devmode = context->buffer;
  // With the duplex function off, the device mode always gets simplex.
  if (!On(context, item::kdmFuncSelectDuplex)) return dm::PutShort(devmode, kDuplexAt, DMDUP_SIMPLEX);
  const int32_t current = dm::GetShort(devmode, kDuplexAt);
  // The model's custom switch keeps a duplex the application set some
  // other way.
  if (On(context, item::wdmCustomFunc0) && current != 2 && current != 3) return;
  const uint32_t type = Value(context, item::kdmDuplexType);
  const bool landscape = dm::IsLandscape(devmode);
  int32_t duplex = DMDUP_SIMPLEX;
  // Type 0 stays simplex. A case A type gives DMDUP_VERTICAL in landscape and DMDUP_HORIZONTAL in
  // portrait, the reverse mapping of ApplyDuplex.
  if (type != 0) {
    const bool caseA = CfgIsInFixedIdList(kDuplexTypesOfCaseA, type) != 0;
    duplex = caseA == landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  }
  dm::PutShort(devmode, kDuplexAt, duplex);
}

void CfgDeriveDmMediaType(uint8_t *devmode, SettingsContext *context) {
  if (!context || !context->buffer) return;
  if (!devmode) devmode = context->buffer;
  // The media type item is copied unchanged into the 32-bit dmMediaType.
  dm::Put32(devmode, kMediaTypeAt, Value(context, item::kdmMediaType));
}

namespace {

// The user quality file of each build: melvgr and melvui also take their
// own quality set 160 (key 128); melvgr loads no entry name after the import.
void ApplyUserQualityFile(SettingsContext *context, CoreVariant variant) {
  // Nothing happens unless the user-macro item is exactly 1.
  if (!context || !context->work || Value(context, item::kdmUseUserMacro) != 1) return;
  const uint32_t macro = Value(context, item::kdmUserPrintMacro);
  const bool listed = macro >= kFirstUserQuality && macro <= kLastUserQuality;
  // melvexc accepts only macros 32 to 39; the other builds also accept 160.
  if (!listed && !(variant != CoreVariant::Exc && macro == kOwnUserQuality)) return;
  char16_t key[kListKeyChars];
  // The key index is the macro minus 32; for example, macro 35 gives 3 and 160 gives 128.
  CfgFormatQualityKey(key, static_cast<int>(macro - kFirstUserQuality), 0);
  auto *path = static_cast<char16_t *>(CfgAlloc(kUserQualityPathChars * sizeof(char16_t)));
  if (!path) return;
  // The file path comes from the printer's section of the per-printer ini, with an empty default.
  CfgIniReadString(CfgGetPrinterSection(context), key, u"", path, kUserQualityPathChars, CfgGetPrinterIniPath(context));
  CfgGetHooks().importSettings(context->printer, path, kUserQualityImport, context);
  // The quality name is loaded only outside melvgr and only when the merge keeps excluded values.
  if (variant != CoreVariant::Gr && (context->work->merge.flags & kMergeKeepExcludedValue))
    CfgLoadQualityName(context, key);
  CfgFree(path);
}

}  // namespace

// Uses the running build's variant, while the two wrappers below force a variant.
void CfgApplyUserQualityFile(SettingsContext *context) { ApplyUserQualityFile(context, CfgGetBuildVariant()); }

void CfgApplyUserQualityFileAs(SettingsContext *context, CoreVariant variant) {
  ApplyUserQualityFile(context, variant);
}

void GrApplyUserMacroFile(SettingsContext *context) { ApplyUserQualityFile(context, CoreVariant::Gr); }

int CfgIsCollateAvailable(SettingsContext *context) { return CfgIsCollateSupported(context); }

void CfgBroadcastEvent11(SettingsContext *context) {
  CfgBroadcastModuleEvent(context, kEventRevalidateSettings, nullptr);
}
void CfgBroadcastEvent13(SettingsContext *context) {
  CfgBroadcastModuleEvent(context, kEventEnsureChapterDataIfSelected, nullptr);
}

// Returns 0 when the item has no descriptor or no description node, otherwise the result of the
// node's actions.
uint32_t CfgApplyItemNodeActions(SettingsContext *context, uint16_t id) {
  if (!CfgFindDescriptor(context, id)) return 0;
  DescriptionNode *node = RulGetItemNode(id, context);
  return node ? RulRunNodeActions(node, context) : 0;
}

// Always reports false, whatever the context.
int CfgStubFalse(SettingsContext *) { return 0; }
