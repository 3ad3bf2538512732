// Capability handlers that answer a list of 32-bit values: the values the
// command table allows, the enabled values of an item's node, papers and
// resolutions, and the lists built from several items, some read on
// settings changed for the trial and put back afterwards.
#include <cstring>

#include "core/description/availability.hpp"
#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/environment_setters.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/services.hpp"

namespace {

namespace item = melv::item;

// The count-then-copy loop in ApiCollectAllowed stops after this many rounds and fails if the hook
// still reports a larger list.
constexpr int kAllowedTries = 3;  // the allowed values may grow between the count and the copy
constexpr int kResolutionCodes = 1;
constexpr uint32_t kNupKindAll = 9;         // kdmNUPPOSTKind that offers every N-up type
// ColorMatchingModes numbers colour profiles from this value and puts them after the enabled
// modes. With three profiles it appends 200, 201 and 202.
constexpr uint32_t kFirstProfileValue = 200;
// ColorModes appends this value to the enabled colour modes only when the context has
// kApiFlagColorMode255.
constexpr uint32_t kColorMode255 = 255;
// Paired by index with kPlaneControls. StampPlanes answers index plus one, so the character page
// gives plane 1 and the image page gives plane 2.
constexpr PageId kPlanePages[2] = {PageId::MVX_IDD_DIALOG_STAMP_CHAR, PageId::MVX_IDD_DIALOG_STAMP_IMAGE};
// The stamp dialogs' plane choices, which the model does not name.
constexpr ControlId kPlaneControls[2] = {ControlId{2878}, ControlId{2879}};
// Indexed by the toner-save page code minus one. Code 1 selects MVX_IDD_PRINTQUALITY and code 2
// selects MVX_IDD_DIALOG_USER_OTHERS. TonerSaveValues rejects every other code before indexing.
constexpr PageId kTonerSavePages[2] = {PageId::MVX_IDD_PRINTQUALITY, PageId::MVX_IDD_DIALOG_USER_OTHERS};

// Narrows the record's item to the 16-bit id that the collect functions take. Shared handlers use
// it, so one function serves every row that names a different item.
uint16_t ItemOf(const ApiCall &call) { return static_cast<uint16_t>(call.command->item); }

// An enabled-value list whose failure answers 0 (the codes a caller asks
// whether or not the model has the item).
int32_t EnabledOrNothing(ApiCall &call, uint16_t id) {
  ValueList list;
  // A failed collection answers 0 instead of -1. The gated handlers use this so that "no values"
  // and "not supported" look the same to the caller.
  if (ApiCollectEnabled(call.context, id, list) < 0) return 0;
  return ApiAnswerValues(call, list);
}

// Unlike EnabledOrNothing, a failed read of the command table's allowed values answers -1.
int32_t AllowedOf(ApiCall &call, uint16_t id) {
  ValueList list;
  if (ApiCollectAllowed(call.context, id, list) < 0) return -1;
  return ApiAnswerValues(call, list);
}

// 16-bit values of a list function, widened.
using WordList = int (*)(SettingsContext *, uint16_t *, uint32_t, uint16_t);
// Uses two calls. The first passes a null buffer to learn the count, and that count is the whole
// answer when the caller gave no data buffer. The second fills an allocated block. Each 16-bit
// value is then widened into a ValueList.
int32_t WordValues(ApiCall &call, uint16_t id, WordList list) {
  const int n = list(call.context, nullptr, 0, id);
  if (n < 0) return -1;
  if (!call.data) return n;
  // The extra byte keeps the request above zero when the count is 0.
  auto *words = static_cast<uint16_t *>(CfgAlloc(static_cast<size_t>(n) * sizeof(uint16_t) + 1));
  if (!words) return -1;
  const int filled = list(call.context, words, static_cast<uint32_t>(n), id);
  ValueList values;
  bool ok = filled >= 0;
  // Copies only up to the smaller of the two counts, so a list that grew between calls is never
  // read past the block. For example, n 5 and filled 7 copy five values.
  for (int i = 0; ok && i < n && i < filled; ++i) ok = values.push(words[i]);
  CfgFree(words);
  return ok ? ApiAnswerValues(call, values) : -1;
}

}  // namespace

// Appends to out rather than replacing it, so callers can push a leading 0 first. It first asks
// the hook for the count with no buffer. It then copies into a block of that size. A result of 1
// means the list did not fit, and copied then holds the new size for the next round. For example,
// a count of 4 followed by a reply of 1 with copied 6 retries with 6. A count of 0 returns 0 and
// leaves out untouched.
int32_t ApiCollectAllowed(SettingsContext *context, uint16_t id, ValueList &out) {
  const auto allowed = CfgGetHooks().getCommandAllowedValues;
  uint32_t count = 0;
  if (allowed(context, id, 0, nullptr, &count, 0) < 0) return -1;
  for (int attempt = 0; attempt < kAllowedTries; ++attempt) {
    if (count == 0) return 0;
    auto *values = static_cast<uint32_t *>(CfgAlloc(static_cast<size_t>(count) * sizeof(uint32_t)));
    if (!values) return -1;
    uint32_t copied = count;
    const int r = allowed(context, id, count, values, &copied, 0);
    // A successful copy still fails if copied exceeds the block or the append fails. Because r is
    // 0 in that case, the next check returns -1 rather than retrying.
    const bool taken = r == 0 && copied <= count && out.append(values, copied);
    CfgFree(values);
    if (taken) return static_cast<int32_t>(copied);
    // Only the hook's result of 1 earns another round. Any other non-zero result is an error.
    if (r != 1) return -1;
    count = copied;
  }
  return -1;
}

// Counts, allocates and fills once, with no retry. Values added between the two calls are dropped,
// because at most n are taken. Returns how many were appended to out.
int32_t ApiCollectEnabled(SettingsContext *context, uint16_t id, ValueList &out) {
  const int n = RulListEnabledValues(context, nullptr, 0, id);
  if (n < 0) return -1;
  auto *values = static_cast<uint32_t *>(CfgAlloc(static_cast<size_t>(n) * sizeof(uint32_t) + 1));
  if (!values) return -1;
  const int filled = RulListEnabledValues(context, values, static_cast<uint32_t>(n), id);
  // Clamps to the first count. A negative fill leaves 0 to take, and ok below turns it into -1.
  const uint32_t taken = filled < 0 ? 0 : static_cast<uint32_t>(filled < n ? filled : n);
  const bool ok = filled >= 0 && out.append(values, taken);
  CfgFree(values);
  return ok ? static_cast<int32_t>(taken) : -1;
}

// Builds 0 followed by every non-zero allowed tray, so a 0 in the allowed list is not repeated.
// With fewer than two non-zero trays only the leading 0 is appended. For example, allowed {0, 5}
// gives {0, 5}, size 2, so count is 1 and out gets {0}. Allowed {5, 7} gives {0, 5, 7}, and all
// three are kept.
int32_t ApiCollectOutputTrays(SettingsContext *context, ValueList &out) {
  constexpr uint32_t kFewestTrays = 3;  // with fewer the tray choice is the leading 0 alone
  ValueList allowed, list;
  if (ApiCollectAllowed(context, item::kdmOutputTrayID, allowed) < 0 || !list.push(0)) return -1;
  for (uint32_t i = 0; i < allowed.size(); ++i)
    if (allowed[i] != 0 && !list.push(allowed[i])) return -1;
  const uint32_t count = list.size() < kFewestTrays ? 1 : list.size();
  return out.append(list.data(), count) ? static_cast<int32_t>(count) : -1;
}

namespace capability {

int32_t AllowedValues(ApiCall &call) { return AllowedOf(call, ItemOf(call)); }

// Fails with -1 where EnabledOrNothing would answer 0.
int32_t EnabledValues(ApiCall &call) {
  ValueList list;
  if (ApiCollectEnabled(call.context, ItemOf(call), list) < 0) return -1;
  return ApiAnswerValues(call, list);
}

int32_t OutputTrays(ApiCall &call) {
  ValueList list;
  return ApiCollectOutputTrays(call.context, list) < 0 ? -1 : ApiAnswerValues(call, list);
}

int32_t Papers(ApiCall &call) { return WordValues(call, item::dmPaperSize, RulListPaperIds); }

// Writes straight into the caller's buffer, never more than call.capacity entries. For example,
// capacity 3 and n 5 give room 3. With no buffer it answers the count alone.
int32_t PaperExtents(ApiCall &call) {
  const int n = RulListPaperExtents(call.context, nullptr, 0, item::dmPaperSize);
  if (n < 0 || !call.data) return n;
  const uint32_t room = call.capacity < static_cast<uint32_t>(n) ? call.capacity : static_cast<uint32_t>(n);
  const int filled = RulListPaperExtents(call.context, static_cast<int32_t *>(call.data), room, item::dmPaperSize);
  if (filled < 0) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(filled) < room ? static_cast<uint32_t>(filled) : room);
}

// The job-binder and preview install flags are set on the context before the enabled print methods
// are read. The collection therefore sees the companions as they are installed now.
int32_t PrintMethods(ApiCall &call) {
  if (PerIsCompanionInstalled(kCompanionJobBinder, call.context))
    CfgSetJBInstalledOn(call.context);
  else
    CfgSetJBInstalledOff(call.context);
  if (PerIsCompanionInstalled(kCompanionPreview, call.context))
    CfgSetSVInstalledOn(call.context);
  else
    CfgSetSVInstalledOff(call.context);
  ValueList list;
  if (ApiCollectEnabled(call.context, item::kdmPrnMethod, list) < 0) return -1;
  return ApiAnswerValues(call, list);
}

// Answers a flag, not a list: 1 when any of the scale types 1, 2 or 3 is enabled, 0 otherwise, and
// -1 when the list cannot be read.
int32_t ScaleTypes(ApiCall &call) {
  ValueList types;
  if (ApiCollectEnabled(call.context, item::kdmScaleType, types) < 0) return -1;
  return types.contains(1) || types.contains(2) || types.contains(3) ? 1 : 0;
}

int32_t Emulations(ApiCall &call) {
  constexpr int32_t kNotForModel = 3;
  // A driver type constant of 1 records error kNotForModel on the session and fails before any
  // list is read.
  if (CfgGetConstant(call.context, ConstantSlot::DriverType) == 1) {
    ApiSetLastError(call.session, kNotForModel);
    return -1;
  }
  ValueList list;
  if (ApiCollectEnabled(call.context, item::kdmEmulation, list) < 0) return -1;
  return ApiAnswerValues(call, list);
}

// Follows the same count-then-fill pattern as WordValues, but for 32-bit resolution codes cast to
// unsigned. Only the smaller of the two counts is copied.
int32_t Resolutions(ApiCall &call) {
  const int n = RulListResolutions(call.context, nullptr, 0, kResolutionCodes);
  if (n < 0) return -1;
  if (!call.data) return n;
  auto *codes = static_cast<int32_t *>(CfgAlloc(static_cast<size_t>(n) * sizeof(int32_t) + 1));
  if (!codes) return -1;
  const int filled = RulListResolutions(call.context, codes, static_cast<uint32_t>(n), kResolutionCodes);
  ValueList list;
  bool ok = filled >= 0;
  for (int i = 0; ok && i < n && i < filled; ++i) ok = list.push(static_cast<uint32_t>(codes[i]));
  CfgFree(codes);
  return ok ? ApiAnswerValues(call, list) : -1;
}

int32_t MarkPaperTypes(ApiCall &call) {
  // A mark-sheet answer of 0 ends the call with 0 before the item's node is consulted.
  if (ApiAskCode(call, CapabilityCode::kMarkSheet) == 0) return 0;
  ValueList list;
  DescriptionNode *node = RulGetItemNode(item::kdmMarkPaperType, call.context);
  // When the node exists and choice 0 is not excluded, the answer is the enabled types followed by
  // 0. Otherwise it is the fixed pair {1, 0}.
  if (node && !RulIsChoiceExcluded(node, 0, call.context)) {
    if (ApiCollectEnabled(call.context, item::kdmMarkPaperType, list) < 0 || !list.push(0)) return -1;
  } else if (!list.push(1) || !list.push(0)) {
    return -1;
  }
  return ApiAnswerValues(call, list);
}

int32_t ColorModes(ApiCall &call) {
  ValueList list;
  {
    // The braces limit the AdjustModeOff object to the collection. The API-flag check and the
    // answer run after it has been destroyed.
    AdjustModeOff off(call.context);
    // A failed collection answers 0, not -1.
    if (ApiCollectEnabled(call.context, item::kdmColorMode, list) < 0) return 0;
  }
  if (ApiHasApiFlag(call.context, kApiFlagColorMode255) && !list.push(kColorMode255)) return -1;
  return ApiAnswerValues(call, list);
}

int32_t EnabledWhenAllowed(ApiCall &call) {
  // The gate is chosen from the call's code: kStapleTypesEnabled asks kStapleTypes, and every
  // other code asks kPunchTypes. A non-zero gate answer lets the enabled values through.
  const CapabilityCode gate =
      call.code == CapabilityCode::kStapleTypesEnabled ? CapabilityCode::kStapleTypes : CapabilityCode::kPunchTypes;
  return ApiAskCode(call, gate) != 0 ? EnabledOrNothing(call, ItemOf(call)) : 0;
}

int32_t FoldTypes(ApiCall &call) {
  ValueList list;
  bool ok = list.push(0);
  // A non-zero folding-unit value adds types 1 to 3 after the 0 that is always present.
  if (CfgGetItemValue(call.context, item::kdmOutputOption3TypeFoldingUnit))
    ok = ok && list.push(1) && list.push(2) && list.push(3);
  return ok ? ApiAnswerValues(call, list) : -1;
}

int32_t StampPlanes(ApiCall &call) {
  ValueList list;
  // Plane i+1 is listed only when its stamp control is offered, neither excluded nor marked.
  for (uint32_t i = 0; i < 2; ++i)
    if (ApiIsControlUsable(call.context, kPlanePages[i], kPlaneControls[i], kOfferedNotExcluded | kOfferedNotMarked) &&
        !list.push(i + 1))
      return -1;
  return ApiAnswerValues(call, list);
}

int32_t Presets(ApiCall &call) {
  ValueList list;
  const int count = CfgGetPresetCount(call.context);
  // A count of zero or less gives an empty list. Otherwise presets are numbered from 1 through
  // count.
  for (int n = 1; n <= count; ++n)
    if (!list.push(static_cast<uint32_t>(n))) return -1;
  return ApiAnswerValues(call, list);
}

int32_t AuthenticationKinds(ApiCall &call) {
  // Answers 0 when the authentication item is not offered. Otherwise 0 and 1 are always listed,
  // and 2 is added only when the authentication code answers exactly 2.
  if (!ApiIsItemOffered(call.context, item::kdmPrnFuncAuthenticationMode, 0, kOfferedNotExcluded)) return 0;
  ValueList list;
  bool ok = list.push(0) && list.push(1);
  if (ApiAskCode(call, CapabilityCode::kAuthentication) == 2) ok = ok && list.push(2);
  return ok ? ApiAnswerValues(call, list) : -1;
}

int32_t LoadShares(ApiCall &call) {
  ValueList list;
  for (int i = 0; i < kLoadShareEntries; ++i)
    if (ApiIsLoadShareOffered(i) && !list.push(kLoadShareTable[i].value)) return -1;
  return ApiAnswerValues(call, list);
}

int32_t DuplexTypesOn(ApiCall &call) {
  if (ApiAskCode(call, CapabilityCode::kDuplex) == 0) return 0;
  ValueList list;
  // The leading 0 is skipped when duplex is locked.
  if (!CfgIsDuplexLocked(call.context) && !list.push(0)) return -1;
  // The trial lives until return, so the duplex switch set below is still in effect while the
  // answer is built.
  DevmodeTrial trial(call.context);
  if (!trial.ok()) return -1;
  CfgSetItemValue(call.context, item::kdmFuncSelectDuplex, 1);
  if (ApiCollectAllowed(call.context, item::kdmDuplexType, list) < 0) return -1;
  return ApiAnswerValues(call, list);
}

// Reads the enabled types under the current settings, with no trial. A failed read is ignored,
// leaving just the leading 0, or nothing when duplex is locked.
int32_t DuplexTypes(ApiCall &call) {
  if (ApiAskCode(call, CapabilityCode::kDuplex) == 0) return 0;
  ValueList list;
  if (!CfgIsDuplexLocked(call.context) && !list.push(0)) return -1;
  ValueList types;
  if (ApiCollectEnabled(call.context, item::kdmDuplexType, types) >= 0 && !list.append(types.data(), types.size()))
    return -1;
  return ApiAnswerValues(call, list);
}

int32_t NupKinds(ApiCall &call) {
  ValueList list;
  if (ApiCollectAllowed(call.context, item::kdmNUPType, list) < 0) return -1;
  // Only when kind 9 is allowed does a trial switch to it and append the types it enables. Nothing
  // removes values that are already in the allowed list.
  if (RulIsValueAllowed(item::kdmNUPPOSTKind, kNupKindAll, call.context) == 1) {
    DevmodeTrial trial(call.context);
    if (!trial.ok()) return -1;
    CfgSetItemValue(call.context, item::kdmNUPPOSTKind, kNupKindAll);
    ValueList types;
    if (ApiCollectEnabled(call.context, item::kdmNUPType, types) >= 0 && !list.append(types.data(), types.size()))
      return -1;
  }
  return ApiAnswerValues(call, list);
}

// One trial covers the whole loop. The kinds are read once before any kind is set, so changing the
// kind does not change the loop's list. Each enabled kind adds its enabled types in turn, with
// duplicates kept. A failed read of the kinds leaves just the optional 0.
int32_t NupTypesAll(ApiCall &call) {
  ValueList list, kinds;
  if (!CfgIsNupKindLocked(call.context) && !list.push(0)) return -1;
  DevmodeTrial trial(call.context);
  if (!trial.ok()) return -1;
  if (ApiCollectEnabled(call.context, item::kdmNUPPOSTKind, kinds) >= 0) {
    for (uint32_t i = 0; i < kinds.size(); ++i) {
      CfgSetItemValue(call.context, item::kdmNUPPOSTKind, kinds[i]);
      ValueList types;
      if (ApiCollectEnabled(call.context, item::kdmNUPType, types) >= 0 && !list.append(types.data(), types.size()))
        return -1;
    }
  }
  return ApiAnswerValues(call, list);
}

int32_t Colors(ApiCall &call) {
  // A colour answer of 0 gives 0. Otherwise the answer is the allowed colour values, and a failed
  // read of them gives -1.
  return ApiAskCode(call, CapabilityCode::kColor) != 0 ? AllowedOf(call, item::dmColor) : 0;
}

int32_t CornerPositions(ApiCall &call) {
  // Corner positions are read only when the edge-corner code answers exactly 1. Any other answer
  // gives 0.
  return ApiAskCode(call, CapabilityCode::kEdgeCorner) == 1 ? EnabledOrNothing(call, item::kdmCornerPosi) : 0;
}

int32_t TonerSaveValues(ApiCall &call) {
  const int32_t page = ApiAskCode(call, CapabilityCode::kTonerSavePage);
  if (page != 1 && page != 2) return 0;
  ValueList list;
  // When the item is available on the chosen page, the answer is its enabled values. Otherwise it
  // is the item's current value alone.
  if (ApiIsItemAvailableOnPage(call.context, item::kdmTonerSave, kTonerSavePages[page - 1])) {
    if (ApiCollectEnabled(call.context, item::kdmTonerSave, list) < 0) return -1;
  } else if (!list.push(static_cast<uint32_t>(CfgGetItemValue(call.context, item::kdmTonerSave)))) {
    return -1;
  }
  return ApiAnswerValues(call, list);
}

int32_t WhenColorMatching(ApiCall &call) {
  const int32_t matching = ApiAskCode(call, CapabilityCode::kColorMatching);
  // A colour-matching answer of 0 or -1 gives 0. Any other answer reads the row's item through
  // EnabledOrNothing.
  return matching != 0 && matching != -1 ? EnabledOrNothing(call, ItemOf(call)) : 0;
}

int32_t ColorMatchingModes(ApiCall &call) {
  ValueList list;
  {
    AdjustModeOff off(call.context);
    if (ApiCollectEnabled(call.context, item::kdmColorMatchingMode, list) < 0) return 0;
  }
  // Profiles follow the enabled modes, which are read under AdjustModeOff as in ColorModes. Two
  // profiles append 200 and 201.
  const int profiles = ApiGetProfileCount(call.context);
  for (int p = 0; p < profiles; ++p)
    if (!list.push(kFirstProfileValue + static_cast<uint32_t>(p))) return -1;
  return ApiAnswerValues(call, list);
}

}  // namespace capability
