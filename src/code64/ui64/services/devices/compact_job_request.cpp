// The compact job request: codes of the request block turned into item
// values (table-driven, one row per request byte), the resets and printer
// refresh of its modes; and the capability block built from what the
// description currently offers.
#include "ui64/services/devices/compact_job_request.hpp"

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/description/capability_lists.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/work/merge_state.hpp"
#include "plat/devmode.h"
#include "ui64/services/devices/finisher_trays.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"

namespace item = melv::item;

// The position of an item here is its bit in the masks of UisWriteCompactRequestItem and
// UisRunCompactRequestActions: nineteen items, bits 0 to 18, ended by 0xFFFF. Actions run in this
// order.
const uint16_t CompactRequestItems[20] = {
    item::kdmJobBinder,       item::kdmDstResolutionW, item::kdmOutPaperSize,  item::kdmOutputTrayID,
    item::kdmFuncSelectScale, item::kdmFuncSelectNup,  item::kdmFuncSelectDuplex, item::kdmFuncSelectSort,
    item::kdmFuncSelectPunch, item::kdmFuncSelectStaple, item::kdmScaleType,   item::kdmScaleH,
    item::kdmNUPPOSTKind,     item::kdmNUPType,        item::kdmDuplexType,    item::kdmSortType,
    item::kdmPunchType,       item::kdmStapleType,     item::kdmExtPrintArea,  0xFFFF};

namespace {

constexpr uint64_t kUnlisted = ~uint64_t{0};  // all bits of the item's width
// Offsets of the request block and the capability block in the device-mode buffer, both past the
// public part.
constexpr uint32_t kRequestOffset = kPublicDevmodeSize + kPrivNcomMember;
constexpr uint32_t kCapsOffset = kPublicDevmodeSize + kPrivNcomCaps;

// A request byte: code 1 turns the function off, a listed code turns it on
// with the type value at codes[code - 2]; a code the row does not list
// writes kUnlisted into the type.
struct SwitchRow {
  uint8_t byte;
  uint16_t onItem, typeItem;
  uint8_t count;
  int32_t codes[11];
};
// Staple code 3 gives index 1, so the type is 33; duplex code 4 gives index 2, so the type is 3.
constexpr SwitchRow kSwitchRows[] = {
    {2, item::kdmFuncSelectDuplex, item::kdmDuplexType, 3, {1, 2, 3}},
    {3, item::kdmFuncSelectSort, item::kdmSortType, 3, {1, 4, 6}},
    {4, item::kdmFuncSelectPunch, item::kdmPunchType, 3, {1, 2, 3}},
    {5, item::kdmFuncSelectStaple, item::kdmStapleType, 11, {34, 33, 50, 49, 50, 49, 65, 67, 66, 50, 49}},
};

// A request byte whose code n (1-based) is the value codes[n - 1]; -1 in
// the table marks a code it does not list.
struct ValueRow {
  uint8_t byte;
  uint16_t item;
  uint8_t count;
  int32_t codes[18];
};
constexpr int32_t kFinisherTrayA = -2, kFinisherTrayB = -3;
// Tray code 14 is kFinisherTrayA, resolved by UisCompactFinisherTray when applied; code 18 is past
// the 17 listed and writes kUnlisted.
constexpr ValueRow kValueRows[] = {
    {6, item::kdmOutputTrayID, 17, {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23, kFinisherTrayA, kFinisherTrayB, 14, 1}},
    {7, item::kdmDstResolutionW, 3, {400, 600, 1200}},
    {8, item::kdmExtPrintArea, 2, {0, 1}},
};
// Paper codes 16 and 17 are -1 and write kUnlisted.
constexpr ValueRow kPaperRow = {
    13, item::kdmOutPaperSize, 18, {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, -1, -1, 269}};

// Scale codes 0x4001-0x4007 name fixed percentages.
constexpr uint16_t kFirstNamedScale = 0x4001;
// Code 0x4003 gives 75%; any other non-zero code is written into the scale value as it is, so 100
// gives 100.
constexpr uint16_t kNamedScales[] = {67, 70, 75, 80, 88, 100, 115};

struct RequestWriter {
  SettingsContext *context;
  uint32_t mask = 0;
  // A write of an id that CompactRequestItems does not list does nothing and adds no bit.
  void put(uint16_t id, uint64_t value) { mask |= UisWriteCompactRequestItem(context, id, value); }
};

void ApplySwitch(RequestWriter &w, const SwitchRow &row, uint8_t code) {
  // Code 0 leaves both items untouched; code 1 clears only the on item and leaves the type as it
  // was.
  if (code == 0) return;
  if (code == 1) {
    w.put(row.onItem, 0);
    return;
  }
  w.put(row.onItem, 1);
  const int index = code - 2;
  // Code 255 gives index 253, past every row's count, so the type becomes kUnlisted.
  w.put(row.typeItem, index < row.count ? static_cast<uint64_t>(row.codes[index]) : kUnlisted);
}

void ApplyValue(RequestWriter &w, const ValueRow &row, uint8_t code) {
  if (code == 0) return;
  // Codes are 1-based; a code past count becomes -1 and is written as kUnlisted.
  const int32_t value = code <= row.count ? row.codes[code - 1] : -1;
  if (value == kFinisherTrayA || value == kFinisherTrayB)
    w.put(row.item, UisCompactFinisherTray(w.context, value == kFinisherTrayA));
  else
    w.put(row.item, value < 0 ? kUnlisted : static_cast<uint64_t>(value));
}

void ApplyScale(RequestWriter &w, uint16_t code) {
  if (code == 0) return;
  w.put(item::kdmFuncSelectScale, 1);
  w.put(item::kdmScaleType, 1);
  // Named codes run from 0x4001 to 0x4007; scale and type are switched on for every non-zero code.
  const bool named = code >= kFirstNamedScale && code < kFirstNamedScale + std::size(kNamedScales);
  w.put(item::kdmScaleH, named ? kNamedScales[code - kFirstNamedScale] : code);
}

void ApplyNup(RequestWriter &w, uint8_t code) {
  if (code == 0) return;
  if (code == 1) {
    w.put(item::kdmFuncSelectNup, 0);
    return;
  }
  w.put(item::kdmFuncSelectNup, 1);
  int16_t orientation = 0;
  // The orientation is read from the context buffer, which at this point holds the caller's
  // working copy, placed there by UisApplyCompactJobRequest.
  std::memcpy(&orientation, w.context->buffer + offsetof(DEVMODEW, dmOrientation), sizeof orientation);
  const bool portrait = orientation == DMORIENT_PORTRAIT;
  static constexpr uint8_t kMultiPage[] = {33, 34, 37, 38};
  uint64_t kind = kUnlisted, type = kUnlisted;
  // Code 2 gives kind 1 with type 1 in portrait, else 3; code 3 gives kind 1, type 2; codes 4 to 7
  // give kind 2 with 33, 34, 37, 38; code 8 and up gives kUnlisted for both.
  if (code == 2) kind = 1, type = portrait ? 1 : 3;
  else if (code == 3) kind = 1, type = 2;
  else if (code <= 7) kind = 2, type = kMultiPage[code - 4];
  w.put(item::kdmNUPPOSTKind, kind);
  w.put(item::kdmNUPType, type);
}

// Bytes 2-13 into the context's items, in the order of the request.
uint32_t WriteRequestItems(SettingsContext *context, const uint8_t *request) {
  RequestWriter w{context};
  // The job binder is always cleared, so bit 0 is set in every mask.
  w.put(item::kdmJobBinder, 0);
  for (const SwitchRow &row : kSwitchRows) {
    ApplySwitch(w, row, request[row.byte]);
    // The collate field follows the sort switch whatever the request said.
    if (row.onItem == item::kdmFuncSelectSort)
      CfgSetItemValue(context, item::dmCollate, CfgGetItemValue(context, item::kdmFuncSelectSort) ? 1 : 0);
  }
  for (const ValueRow &row : kValueRows) ApplyValue(w, row, request[row.byte]);
  // Bytes 10 and 11 form a little-endian code: 0x03, 0x40 give 0x4003.
  ApplyScale(w, static_cast<uint16_t>(request[10] | (request[11] << 8)));
  ApplyNup(w, request[12]);
  ApplyValue(w, kPaperRow, request[13]);
  return w.mask;
}

void TakeContextDevmode(SettingsContext *context, uint8_t *working) {
  // The whole device mode is copied back, so working matches the context after the mode's work.
  std::memcpy(working, context->buffer, kDevmodeSize);
}

// Unlike the item path, these modes change the context's own buffer and do not restore it. A
// refresh whose fetch fails returns 0 with working unchanged.
int ApplyMode(SettingsContext *context, uint8_t *working, uint8_t mode) {
  if (mode == kCompactRefreshFromPrinter) {
    if (!UiFetchDeviceOptionsNow(context)) return 0;
    TakeContextDevmode(context, working);
    return 1;
  }
  UisResetToDefaultsFull(context);
  // For the reset-reload-refresh mode, working already holds the reloaded settings if the fetch
  // then fails.
  if (mode == kCompactResetReloadRefresh) {
    PerReadSettingsFromPrinterData(context->printer, SettingsSelector::Device, context);
    TakeContextDevmode(context, working);
    if (!UiFetchDeviceOptionsNow(context)) return 0;
  }
  TakeContextDevmode(context, working);
  return 1;
}

}  // namespace

uint32_t UisWriteCompactRequestItem(SettingsContext *context, uint16_t id, uint64_t value) {
  // The id's table position gives the returned bit; an unlisted id is not written and gives 0.
  for (uint32_t n = 0; CompactRequestItems[n] != 0xFFFF; ++n) {
    if (CompactRequestItems[n] != id) continue;
    CfgSetItemValue(context, id, value);
    return 1u << n;
  }
  return 0;
}

void UisRunCompactRequestActions(SettingsContext *context, uint32_t mask) {
  for (uint32_t n = 0; CompactRequestItems[n] != 0xFFFF; ++n) {
    if (!(mask & (1u << n))) continue;
    // Actions run in table order, not in the order the items were written; items without a node
    // are skipped.
    if (DescriptionNode *node = RulGetItemNode(CompactRequestItems[n], context)) RulRunNodeActions(node, context);
  }
}

int UisApplyCompactJobRequest(SettingsContext *context, uint8_t *working) {
  // Missing inputs count as done: 1 with nothing changed.
  if (!context || !context->buffer || !context->work || !working) return 1;
  uint8_t request[kCompactBlockBytes];
  std::memcpy(request, working + kRequestOffset, sizeof request);
  // Byte 1 must be 1; any other value returns 1 with no change. The scale-clamp flag is set after
  // this check and is not cleared here.
  if (request[1] != 1) return 1;
  context->work->merge.flags |= kMergeClampScale;
  const uint8_t mode = request[0];
  if (mode == kCompactResetDefaults || mode == kCompactRefreshFromPrinter || mode == kCompactResetReloadRefresh)
    return ApplyMode(context, working, mode);

  // If the save copy cannot be allocated the result is 0, before either buffer is touched.
  auto *saved = static_cast<uint8_t *>(CfgAlloc(kDevmodeSize));
  if (!saved) return 0;
  std::memcpy(saved, context->buffer, kDevmodeSize);
  // The working copy is placed in the context buffer so item reads, writes and actions act on it;
  // the results go back to working and the saved settings are restored.
  std::memcpy(context->buffer, working, kDevmodeSize);
  CfgFixPrivateAreaBases(context->buffer);
  const uint32_t mask = WriteRequestItems(context, request);
  UisRunCompactRequestActions(context, mask);
  // Resolution and duplex are derived after the actions, so they follow the final item values.
  CfgSyncResolutionFromDstResolution(context->buffer, context);
  CfgDeriveDmDuplex(context->buffer, context);
  std::memcpy(working, context->buffer, kDevmodeSize);
  std::memcpy(context->buffer, saved, kDevmodeSize);
  CfgFree(saved);
  return 1;
}

int UisListOutputTrays(SettingsContext *context, uint16_t *trays) {
  // The first call only counts; a count of 0 or less gives -1, and a null trays returns the count
  // alone.
  const int count = RulListEnabledValues(context, nullptr, 0, item::kdmOutputTrayID);
  if (count <= 0) return -1;
  if (!trays) return count;
  std::vector<uint32_t> values(static_cast<size_t>(count));
  const int filled = RulListEnabledValues(context, values.data(), static_cast<uint32_t>(count), item::kdmOutputTrayID);
  if (filled <= 0) return -1;
  // trays must hold count entries; the values are cut to 16 bits, and the result can be lower than
  // the count.
  for (int n = 0; n < filled && n < count; ++n) trays[n] = static_cast<uint16_t>(values[static_cast<size_t>(n)]);
  return filled;
}

namespace {

// A run of capability bits: bit n (counted over the bytes from firstByte)
// is set when the item offers values[n]; -1 marks a position without a
// value, the finisher marks the trays of any finisher row.
struct CapsRun {
  uint8_t firstByte;
  uint16_t item;
  uint8_t count;
  int32_t values[18];
};
// Bit n is counted across bytes: the tray run's sixteen bits fill bytes 7 and 8, so value 14
// (position 15) is byte 8, bit 7; the paper run fills bytes 13 to 15.
constexpr CapsRun kCapsRuns[] = {
    {2, item::kdmSortType, 3, {1, 4, 6}},
    {4, item::kdmPunchType, 3, {1, 2, 3}},
    {5, item::kdmStapleType, 11, {34, 33, 18, 17, 2, 1, 65, 67, 66, 50, 49}},
    {7, item::kdmOutputTrayID, 16, {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23, kFinisherTrayA, kFinisherTrayB, 14}},
    {13, item::kdmOutPaperSize, 18, {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, -1, -1, 269}},
};
// Pairs of {byte, value} written whatever the description offers; bytes 3, 11, 12 and 17 lie
// outside every run.
constexpr uint8_t kCapsConstants[][2] = {{3, 3}, {11, 1}, {12, 63}, {17, 1}};
constexpr uint8_t kDuplexUnitByte = 1, kDuplexUnitBits = 7, kResolutionByte = 10;
// Bit 1 of byte 7 is the tray run's second position, tray value 2.
constexpr uint8_t kAlwaysOfferedTrayBit = 1;  // tray 2 is always offered
constexpr int32_t kCapsResolutions[] = {400, 600, 1200};

// An offered-values list (the caller frees values) → its count, 0 when the
// item offers nothing or cannot be read, -1 when memory ran out.
int OfferedValues(SettingsContext *context, uint16_t id, uint32_t **values) {
  *values = nullptr;
  // Trays are listed through UisListOutputTrays and widened into values, using a temporary 16-bit
  // list.
  if (id == item::kdmOutputTrayID) {
    const int count = UisListOutputTrays(context, nullptr);
    if (count <= 0) return 0;
    auto *trays = static_cast<uint16_t *>(CfgAlloc(sizeof(uint16_t) * static_cast<size_t>(count)));
    *values = static_cast<uint32_t *>(CfgAlloc(sizeof(uint32_t) * static_cast<size_t>(count)));
    if (!trays || !*values) {
      CfgFree(trays);
      CfgFree(*values);
      *values = nullptr;
      return -1;
    }
    const int filled = UisListOutputTrays(context, trays);
    for (int n = 0; n < filled; ++n) (*values)[n] = trays[n];
    CfgFree(trays);
    // A failed second listing gives 0, but values stays allocated for the caller to free.
    return filled < 0 ? 0 : filled;
  }
  uint32_t count = 0;
  // The first call only counts; a negative result gives -1 and a zero count gives 0 with values
  // null.
  if (ApiGetCommandAllowedValues(context, id, 0, nullptr, &count) < 0) return -1;
  if (count == 0) return 0;
  *values = static_cast<uint32_t *>(CfgAlloc(sizeof(uint32_t) * count));
  if (!*values) return -1;
  const int result = ApiGetCommandAllowedValues(context, id, count, *values, &count);
  if (result < 0) return -1;
  // A positive second result gives 0 with values still allocated; the caller frees it.
  return result == 0 ? static_cast<int>(count) : 0;
}

bool Offers(const uint32_t *values, int count, int32_t wanted) {
  for (int n = 0; n < count; ++n)
    if (static_cast<int32_t>(values[n]) == wanted) return true;
  return false;
}

bool OffersFinisherTray(const uint32_t *values, int count, int kind) {
  for (int n = 0; n < count; ++n)
    if (UisCompactFinisherTrayKind(values[n]) == kind) return true;
  return false;
}

void SetBit(uint8_t *caps, uint32_t firstByte, uint32_t bit) {
  caps[firstByte + bit / 8] = static_cast<uint8_t>(caps[firstByte + bit / 8] | (1u << (bit % 8)));
}

bool FillRun(SettingsContext *context, const CapsRun &run, uint8_t *caps) {
  uint32_t *values = nullptr;
  const int count = OfferedValues(context, run.item, &values);
  if (count < 0) return false;
  for (uint32_t n = 0; n < run.count; ++n) {
    const int32_t wanted = run.values[n];
    // Tray A's bit is set when any offered tray is of finisher kind 1; Tray B's only when none is
    // of kind 1 and one is of kind 2, so at most one of the two is set.
    const bool offered = wanted == kFinisherTrayA   ? OffersFinisherTray(values, count, 1)
                         : wanted == kFinisherTrayB ? !OffersFinisherTray(values, count, 1) &&
                                                          OffersFinisherTray(values, count, 2)
                         : wanted >= 0              ? Offers(values, count, wanted)
                                                    : false;
    // Positions holding -1 are never set.
    if (offered) SetBit(caps, run.firstByte, n);
  }
  CfgFree(values);
  return true;
}

bool FillResolutions(SettingsContext *context, uint8_t *caps) {
  const int count = RulListResolutionPairs(context, nullptr, 0, 0);
  // No resolutions is not a failure: true, with byte 10 left as it was.
  if (count <= 0) return true;
  auto *pairs = static_cast<int32_t *>(CfgAlloc(sizeof(int32_t) * 2 * static_cast<size_t>(count)));
  if (!pairs) return false;
  const int filled = RulListResolutionPairs(context, pairs, static_cast<uint32_t>(count), 0);
  for (int n = 0; n < filled && n < count; ++n) {
    // Only pairs with equal values count: 600×600 sets bit 1, 600×300 is skipped.
    if (pairs[2 * n] != pairs[2 * n + 1]) continue;
    for (uint32_t bit = 0; bit < std::size(kCapsResolutions); ++bit)
      if (pairs[2 * n] == kCapsResolutions[bit]) SetBit(caps, kResolutionByte, bit);
  }
  CfgFree(pairs);
  return true;
}

}  // namespace

int UisBuildCompactJobCaps(SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  uint8_t caps[kCompactBlockBytes] = {};
  // A non-zero duplex-unit item sets the three low bits of byte 1.
  if (CfgGetItemValue(context, item::kdmSourceOptionTypeDuplex)) caps[kDuplexUnitByte] = kDuplexUnitBits;
  for (const auto &constant : kCapsConstants) caps[constant[0]] = constant[1];
  for (const CapsRun &run : kCapsRuns)
    if (!FillRun(context, run, caps)) return 0;
  SetBit(caps, 7, kAlwaysOfferedTrayBit);
  if (!FillResolutions(context, caps)) return 0;
  // Caps are written only after every step succeeds, and the request block is zeroed at the same
  // time, so byte 1 is 0 and UisApplyCompactJobRequest returns without change until a new request
  // is written.
  std::memcpy(context->buffer + kCapsOffset, caps, sizeof caps);
  std::memset(context->buffer + kRequestOffset, 0, kCompactBlockBytes);
  return 1;
}
