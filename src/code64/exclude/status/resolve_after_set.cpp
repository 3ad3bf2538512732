// The post-set resolution: after a set handler wrote its items, the rules
// follow the change, the device mode is brought back in step with the
// items, and every status code whose related items now differ from the
// base (committed just before the set) while the rules leave them free is
// marked in the caller's changed-code buffer.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/chapters.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_rules.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_queries.hpp"
#include "numeric/caller_devmode.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "status/status_engine.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;
using S = StatusCode;

constexpr uint32_t kCustomPaper = 256;

// Code 10: the items a job type's field flags stand for.
struct JobRun {
  uint32_t type;
  uint32_t flags;
  uint16_t item;
};
constexpr JobRun kJobRuns[] = {
    {0, 1u << 0, kdmUserID},        {2, 1u << 0, kdmUserID},
    {1, 1u << 0, kdmUserID},        {1, (1u << 1) | (1u << 7), kdmJOBPassword},
    {3, 1u << 0, kdmUserID},        {3, (1u << 2) | (1u << 8), kdmStoredPassword},
    {3, 1u << 3, kdmOwnerName},     {3, 1u << 4, kdmDocumentName},
    {5, 1u << 5, kdmMergeFileName}, {7, 1u << 6, wdmOvlPath},
    {8, 1u << 0, kdmUserID},        {8, 1u << 9, kdmDocumentName},
    {9, 1u << 0, kdmUserID},        {9, 1u << 10, kdmDocumentName},
    {9, 1u << 11, kdmStoredPassword}, {9, 1u << 14, kdmSharedPrnData},
    {10, 1u << 0, kdmUserID},       {10, 1u << 12, kdmDocumentName},
    {10, 1u << 13, kdmStoredPassword}, {10, 1u << 14, kdmSharedPrnData},
};

// The items each code runs after its primary item.
struct CodeRuns {
  StatusCode code;
  uint16_t items[6];
};
constexpr CodeRuns kCodeRuns[] = {
    {S::kNup, {kdmNUPPOSTKind, kdmNUPType}},
    {S::kDuplex, {kdmDuplexType}},
    {S::kSort, {kdmSortType}},
    {S::kStaple, {kdmStapleType}},
    {S::kPunch, {kdmPunchType}},
    {S::kPlanes, {kdmPlaneUseCMYKMagenta, kdmPlaneUseCMYKYellow, kdmPlaneUseCMYKBlack}},
    {S::kFold, {kdmFoldType}},
    {S::kFolding, {kdmFunc2SelectFoldingPunch, kdmFunc2SelectFoldingCorner, kdmFoldingType, kdmFoldingLongFanType,
          kdmFoldingCustomType, kdmFoldingProgramType}},
};

void Run(SettingsContext *context, uint16_t id) { CfgApplyItemNodeActions(context, id); }

// The actions of every node of the description whose item is the id (an
// item may have a node per page).
void RunEveryNode(SettingsContext *context, uint16_t id) {
  if (!context->description) return;
  for (DescriptionNode *node = context->description->nodeList; node; node = node->next)
    if (node->itemId == id) RulRunNodeActions(node, context);
}

// Step 3: the rules of the set code.
void RunCodeRules(ApiSession *session, const StatusCommand *command, const void *record) {
  SettingsContext *context = session->context;
  const auto code = command->code;
  if (command->primaryItem) RunEveryNode(context, static_cast<uint16_t>(command->primaryItem));
  for (const CodeRuns &runs : kCodeRuns)
    if (runs.code == code)
      for (uint16_t id : runs.items)
        if (id) Run(context, id);
  switch (code) {
    case S::kMediaType:
      ApiPut(session, wdmUIStart, 1);
      Run(context, kdmMediaType);
      ApiPut(session, wdmUIStart, 0);
      break;
    case S::kJobType: {
      const auto *job = static_cast<const MelvStatusJob *>(record);
      const uint32_t type = job->dwJobType, flags = job->dwFlags;
      for (const JobRun &run : kJobRuns)
        if (run.type == type && (flags & run.flags)) Run(context, run.item);
      break;
    }
    case S::kScale: {
      Run(context, kdmScaleType);
      const uint32_t type = ApiItem(session, kdmScaleType);
      if (type == 3) Run(context, kdmScaleV);
      if (type == 1 || type == 3) Run(context, kdmScaleH);
      break;
    }
    case S::kUserMacro:
      ApiPut(session, wdmCtrlWorkPrompt, 1);
      for (uint16_t id : {kdmUseUserMacro, kdmPrintMacro, kdmBalanceMacro, kdmUserPrintMacro}) Run(context, id);
      ApiPut(session, wdmCtrlWorkPrompt, 0);
      break;
    default:
      break;
  }
}

// Steps 4 to 9: the device mode back in step with the items.
void UpdateDevmode(ApiSession *session, StatusCode code, const void *record) {
  SettingsContext *context = session->context;
  ApiStoreItem(session, kdmPrnMethod);
  const bool custom = ApiItem(session, dmPaperSize) == kCustomPaper;
  const uint32_t width = ApiItem(session, dmPaperWidth);
  const uint32_t length = ApiItem(session, dmPaperLength);
  // A custom size over the device mode's range lives only in the items
  // (the device mode's fields stay 0 with the paper-size bit), and a size
  // the caller just set lies within the capability range: the merge below
  // must not take either from the fields or clamp it to a tray's table.
  const bool overRange = custom && ApiItem(session, kdmFuncSelectFreeShortOver) != 0;
  const bool keepSize = overRange || (code == S::kPaperSize && custom);
  const uint32_t freeWidth = ApiItem(session, kdmPaperFreeSizeWidth);
  const uint32_t freeLength = ApiItem(session, kdmPaperFreeSizeLength);
  CfgRecomputeDerivedSettings(context->buffer, context, 3);
  if (code == S::kPaperSize && static_cast<const PaperRecord *>(record)->paper == kCustomPaper && !overRange) {
    ApiSetPaperDimensions(context, record);
  } else if (custom && !overRange) {
    ApiPut(session, dmPaperWidth, width);
    ApiPut(session, dmPaperLength, length);
    ApiSetFieldMask(session, kFieldPaperLength | kFieldPaperWidth, kFieldPaperSize);
  }
  if (code == S::kPlanes && ApiGetEffectiveVersion() < MELVDRV_VERSION_WIDE_CODE_SETS) ApiPut(session, kdmUseUserMacro, 1);
  ApiMergeDevmodeKeepingFinishing(session, nullptr);
  if (keepSize) {
    ApiPut(session, kdmFuncSelectFreeShortOver, overRange ? 1 : 0);
    ApiPut(session, kdmPaperFreeSizeWidth, freeWidth);
    ApiPut(session, kdmPaperFreeSizeLength, freeLength);
  }
  CfgBroadcastEvent11(context);
}

void Mark(uint8_t *changed, StatusCode code) { ApiCodeSetPut(changed, CodeNumber(code)); }

bool IsTextType(uint32_t type) { return type >= kTypeNarrow && type <= kTypeBlob2; }

// An item reads otherwise than in the base; *text tells a text item.
bool ItemDiffers(SettingsContext *context, uint16_t id, bool *text) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  *text = false;
  if (!descriptor) return false;
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  if (!IsTextType(type)) return CfgReadItemValue(context, descriptor) != CfgReadBaseItemValue(context, descriptor);
  *text = true;
  const uint8_t *now = CfgGetItemAddress(context, descriptor);
  const uint8_t *base = CfgGetBaseItemAddress(context, descriptor);
  if (!now || !base) return false;  // a missing value counts as unchanged
  return std::memcmp(now, base, SizeOfWord(descriptor->sizeWord)) != 0;
}

bool PlainDiffers(SettingsContext *context, uint16_t id) {
  bool text = false;
  return ItemDiffers(context, id, &text);
}

bool Blocked(SettingsContext *context, uint16_t id) {
  DescriptionNode *node = ApiFindItemNode(id, context);
  return node && (RulIsChoiceExcluded(node, 0, context) || RulIsChoiceMarked(node, 0, context));
}

bool IsColourCode(StatusCode code) {
  return (code >= S::kColorMode && code <= S::kColorBalance) || code == S::kColorRevision || code == S::kIcmIntent ||
         code == S::kColorMatchingMode;
}

// Whether one examined item marks code c (the rule tests of step 10).
bool ItemCounts(ApiSession *session, StatusCode c, int j, uint16_t id, bool *markNow) {
  SettingsContext *context = session->context;
  bool text = false;
  if (!ItemDiffers(context, id, &text)) return false;
  constexpr uint16_t kUserCodeTexts[] = {kdmUserID,         kdmOwnerName,    kdmMergeFileName, kdmDocumentName,
                                         kdmJOBPassword,    kdmStoredPassword, wdmOvlPath};
  if (text)
    for (uint16_t t : kUserCodeTexts)
      if (t == id) *markNow = true;
  if (const StatusSwitchEntry *entry = ApiFindStatusSwitch(c)) {
    const auto switchItem = static_cast<uint16_t>(entry->item);
    if ((entry->flags & kSwitchIgnoreBlocked) && switchItem != id && Blocked(context, switchItem)) return false;
    if ((entry->flags & kSwitchIgnoreCoverOff) && !ApiItem(session, switchItem) &&
        (id == kdmCoverType || id == kdmMarkPaperType))
      return false;
  }
  DescriptionNode *node = ApiFindItemNode(id, context);
  const StatusConstraint *before = ApiConstraintEntry(session, c, j);
  if (!node || !before) return true;
  if (RulIsChoiceExcluded(node, 0, context)) return false;
  if (RulIsChoiceMarked(node, 0, context) && before->marked) return false;
  return true;
}

// Step 10 for a code other than the one set.
bool OtherCodeChanged(ApiSession *session, StatusCode c, const StatusCommand *command) {
  SettingsContext *context = session->context;
  const int32_t version = ApiGetEffectiveVersion();
  int resolutionState = 0;
  if (c == S::kResolution) {
    resolutionState = CfgGetResolutionNodeState(context);
    if (resolutionState == -1) return false;
  }
  if (c == S::kMarginShift && !PlainDiffers(context, kdmFuncSelectMargin)) return false;
  const uint32_t scaleType = ApiItem(session, kdmScaleType);
  for (int j = 0; j < kStatusRelatedItems && command->related[j]; ++j) {
    const uint16_t id = command->related[j];
    if ((id == kdmExtOutput2SeparationSheet || id == kdmSeparationSheetCycle) && version < MELVDRV_VERSION_NOTIFICATION) continue;
    if (c == S::kPaperSize && (id == dmPaperWidth || id == dmPaperLength)) {
      const uint32_t fields = ApiItem(session, dmFields);
      const bool carried = (fields & kFieldPaperLength) && (fields & kFieldPaperWidth) &&
                           ApiItem(session, dmPaperLength) && ApiItem(session, dmPaperWidth);
      if (carried && PlainDiffers(context, id)) return true;
      continue;
    }
    if (c == S::kScale && id == kdmScaleV && scaleType <= 2) continue;
    if (c == S::kScale && id == kdmScaleH && scaleType == 2) {
      if (PlainDiffers(context, id)) return true;
      continue;
    }
    if (c == S::kResolution && ((resolutionState == 0 && id == kdmDstResolutionBoth) ||
                    (resolutionState != 0 && id == kdmDstResolutionW)))
      continue;
    if (c == S::kMarginShift && id == kdmFuncSelectMargin) continue;
    if (c == S::kColorMatching || c == S::kPrinterSide) {
      if (PlainDiffers(context, id)) return true;
      continue;
    }
    uint16_t variants[4] = {id, 0, 0, 0};
    if (IsColourCode(c))
      if (const AdjustedItemRow *row = ApiFindAdjustedItem(id))
        for (int k = 0; k < 3; ++k) variants[k + 1] = row->variants[k];
    for (uint16_t examined : variants) {
      if (!examined) continue;
      bool markNow = false;
      const bool counts = ItemCounts(session, c, j, examined, &markNow);
      if (markNow || counts) return true;
    }
  }
  return false;
}

// The chapter table against the copy taken before the set. The comparison
// walks wdmChapterNum rows of both: a count beyond the copy's rows differs.
struct ChapterCopy {
  ChapterEntry *rows = nullptr;
  size_t count = 0;
};

bool ChaptersDiffer(SettingsContext *context, const ChapterCopy &copy) {
  const ChapterEntry *chapters = copy.rows;
  if (chapters && CfgGetItemValue(context, wdmChapterNum) >= copy.count) return true;
  ApiChapterArgs args{};
  args.tables[0] = RulGetChapterList(context);
  args.tables[1] = chapters;
  return chapters && args.tables[0] && ApiChapterProfileOp(context, kOpChapterCompare, &args) && args.result != 0;
}

bool Paired(uint32_t now, uint32_t asked, std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  for (const auto &[n, a] : pairs)
    if (n == now && a == asked) return true;
  return false;
}

// Step 10 for the code that was set: only its paired-value cases.
void SetCodeChanged(ApiSession *session, const StatusCommand *command, const void *record, uint8_t *changed,
                    const ChapterCopy &chapters) {
  SettingsContext *context = session->context;
  const auto code = command->code;
  const uint32_t asked = static_cast<const ValueRecord *>(record)->value;
  bool mark = false;
  if (code == S::kNup)
    mark = Paired(ApiItem(session, kdmNUPType), asked,
                  {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
  else if (code == S::kDuplex)
    mark = Paired(ApiItem(session, kdmDuplexType), asked, {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
  else if (code == S::kSort)
    mark = ApiHasCapability(session, CapabilityCode::kSeparationCycleMax) &&
           ApiItem(session, kdmExtOutput2SeparationSheet) &&
           ApiItem(session, kdmSeparationSheetCycle) != static_cast<const SortRecord *>(record)->cycle;
  else if (code == S::kChapters)
    mark = ApiItem(session, kdmFuncSelectChapter) != asked;
  else if (code == S::kRotation)
    mark = ApiGetEffectiveVersion() >= MELVDRV_VERSION_CURRENT_PRESET && PlainDiffers(context, kdmRotationMode) &&
           (PlainDiffers(context, kdmNupLayout) || PlainDiffers(context, kdmBookLayout));
  if (mark) Mark(changed, code);
  if (code == S::kCoverMedia && PlainDiffers(context, kdmExtOutput2ReverseCoverOutside)) {
    if (ApiIsItemOffered(context, kdmFuncSelectBack, 0, kOfferedNotExcluded | kOfferedNotMarked))
      Mark(changed, S::kBackCover);
    else if (ApiIsItemOffered(context, kdmFuncSelectReverseCover, 0, kOfferedNotExcluded | kOfferedNotMarked))
      Mark(changed, S::kReverseCover);
  }
  if (ChaptersDiffer(context, chapters)) Mark(changed, S::kChapters);
}

void MarkChangedCodes(ApiSession *session, const StatusCommand *command, const void *record, uint8_t *changed,
                      const ChapterCopy &chapters) {
  std::memset(changed, 0, ApiChangedSetBytes());
  const uint32_t limit = ApiChangedSetBytes() * 8;
  ApiForEachCode(kStatusCodes, ApiGetEffectiveVersion(), [&](uint32_t c) {
    const StatusCommand *walked = ApiFindStatusCommand(c);
    if (!walked || !walked->supported) return;
    if (walked == command)
      SetCodeChanged(session, command, record, changed, chapters);
    else if (c <= limit && OtherCodeChanged(session, walked->code, walked))
      Mark(changed, walked->code);
  });
}

}  // namespace

void ApiResolveAfterSet(ApiSession *session, const StatusCommand *command, const void *record, uint8_t *changed) {
  SettingsContext *context = session ? session->context : nullptr;
  if (!context || !context->work || !context->work->context.baseBuffer || !command) return;
  const bool uiModeChange = ApiItem(session, kdmUIModeChange) == 1;
  if (uiModeChange) ApiPut(session, kdmUIModeChange, 0);
  ChapterCopy chapters;
  chapters.rows = ApiCopyChapterTable(context, &chapters.count);
  RunCodeRules(session, command, record);
  UpdateDevmode(session, command->code, record);
  if (changed) MarkChangedCodes(session, command, record, changed, chapters);
  // Chapters live in the per-printer ini: a set that changed them keeps
  // them there also when the caller asked for no changed codes, or the next
  // set, which reads the stored settings first, would lose them.
  if (command->code == S::kChapters || ChaptersDiffer(context, chapters)) CfgSaveArea3ToIni(context);
  if (uiModeChange) ApiPut(session, kdmUIModeChange, 1);
  CfgFree(chapters.rows);
}
