// The tray records of a device reply: which trays are installed, the paper,
// orientation, media and lock state of each, the chapter-separator trays
// the feature modules pick, and the default trays of covers, mark sheets
// and reverse covers.
#include <cstring>
#include <initializer_list>

#include "core/buffer_fields.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/model_names.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/device_reply.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/persistence/tray_keys.hpp"
#include "core/settings_context.hpp"
#include "core/settings_queries.hpp"

namespace item = melv::item;

namespace {

constexpr uint32_t kPaperNone = 2048;
constexpr uint32_t kPaperNoneRotated = 2049;
constexpr uint32_t kFirstChapterSelector = 1;
constexpr uint32_t kChapterSelectors = 3;
// The tray whose bin a default takes when the printer named none.
constexpr uint32_t kFallbackTrayKey = 3;

// Tray keys in the order a default tray is chosen among several.
constexpr uint32_t kTrayPreference[] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101};

// A default tray the attributes name: its item, attribute bit and
// kdmBidiFunc bit.
struct DefaultTray {
  uint16_t item;
  uint32_t attribute;
  uint8_t functionBit;
};
constexpr DefaultTray kDefaultTrays[] = {
    {item::kdmCoverDefTray, BIDI_TRAY_COVER, kBidiFuncCoverTray},
    {item::kdmMPDefTray, BIDI_TRAY_MARK, kBidiFuncMarkTray},
    {item::kdmReverseCoverDefTray, BIDI_TRAY_REVERSE_COVER, kBidiFuncReverseCoverTray},
};
constexpr size_t kDefaultTrayCount = sizeof kDefaultTrays / sizeof kDefaultTrays[0];

// The model's map of a tray key when it has one, else the default map.
uint32_t MapTray(const CodeMapRow *model, const CodeMapRow *defaults, uint32_t key) {
  return CfgMapDeviceCode(model && model->value != 0 ? model : defaults, key);
}

// Where a tray key is among the preferred trays; keys not listed follow
// them in the order the printer reported them.
uint32_t Preference(uint32_t key, uint32_t reported) {
  constexpr uint32_t listed = sizeof kTrayPreference / sizeof kTrayPreference[0];
  for (uint32_t i = 0; i < listed; ++i) {
    if (kTrayPreference[i] == key) return i;
  }
  return listed + reported;
}

struct TrayRecords {
  BidiRecord keys, paper, media, attributes;
  uint32_t count;
};

uint32_t WordAt(const BidiRecord &record, uint32_t i) {
  uint32_t word = 0;
  std::memcpy(&word, record.bytes + 4u * i, 4);
  return word;
}

uint32_t Fewer(uint32_t n, const BidiRecord &record) { return record.size / 4 < n ? record.size / 4 : n; }

void FreeTrays(TrayRecords &t) {
  for (BidiRecord *record : {&t.keys, &t.paper, &t.media, &t.attributes}) PerFreeBidiRecord(record);
}

// The paper of a device code: upright first, else rotated; "none" is 0.
uint32_t PaperOf(uint32_t code, bool *rotated) {
  uint32_t value = CfgMapDeviceCode(CfgGetPaperSizeCodeMap(), code);
  *rotated = false;
  if (value == 0) {
    value = CfgMapDeviceCode(CfgGetPaperSizeCodeMap2(), code);
    *rotated = value != 0;
  }
  return value == kPaperNone || value == kPaperNoneRotated ? 0 : value;
}

// One tray's paper, orientation, media and lock items.
void StoreTrayDetails(SettingsContext *context, uint32_t key, uint32_t paperCode, uint32_t mediaCode,
                      uint32_t attributes) {
  bool rotated = false;
  uint32_t paper = PaperOf(paperCode, &rotated);
  const auto paperItem = static_cast<uint16_t>(MapTray(CfgGetTrayPaperCodeOverride(), CfgGetTrayPaperCodeMap(), key));
  if (paperItem) {
    if (!CfgIsValueOffered(context, CfgFindDescriptor(context, paperItem), paper)) paper = 0;
    CfgStoreFetchedOption(0, paperItem, paper, context);
  }
  if (const auto orient = static_cast<uint16_t>(MapTray(CfgGetTrayOrientCodeOverride(), CfgGetTrayOrientCodeMap(), key)))
    CfgStoreFetchedOption(0, orient, rotated ? 1 : 0, context);
  uint32_t media = CfgMapDeviceCode(CfgGetMediaTypeCodeMap(), mediaCode);
  if (media == kCodeMapNone || !CfgIsValueOffered(context, CfgFindDescriptor(context, item::kdmMediaType), media))
    media = 0;
  if (const auto mediaItem = static_cast<uint16_t>(MapTray(CfgGetTrayMediaCodeOverride(), CfgGetTrayMediaCodeMap(), key)))
    CfgStoreFetchedOption(0, mediaItem, media, context);
  if (const auto lock = static_cast<uint16_t>(MapTray(CfgGetTrayLockCodeOverride(), CfgGetTrayLockCodeMap(), key)))
    CfgStoreFetchedOption(0, lock, attributes & BIDI_TRAY_LOCKED ? 1 : 0, context);
}

// The choices of the feature modules and the default trays the attributes
// name, gathered over the loop.
struct TrayChoices {
  uint32_t separatorMasks[kChapterSelectors];
  uint8_t functionBits;
  uint32_t bestRank[kDefaultTrayCount];
  uint32_t bestBin[kDefaultTrayCount];
  bool recorded[kDefaultTrayCount];
};

void AskModules(SettingsContext *context, uint32_t key, uint32_t attributes, uint32_t reported, TrayChoices &c) {
  const auto lock = static_cast<uint16_t>(MapTray(CfgGetTrayLockCodeOverride(), CfgGetTrayLockCodeMap(), key));
  for (uint32_t selector = kFirstChapterSelector; selector <= kChapterSelectors; ++selector) {
    uint64_t record[3] = {attributes, selector, 0};
    CfgBroadcastModuleEvent(context, kEventTrayAttributes, record);
    if (static_cast<uint16_t>(record[2]) != 0 && lock >= item::kdmTrayLock0 && lock <= item::kdmTrayLock31)
      c.separatorMasks[selector - 1] |= 1u << (lock - item::kdmTrayLock0);
  }
  const uint32_t bin = PerMapTrayKeyToBin(key);
  for (size_t d = 0; d < kDefaultTrayCount; ++d) {
    if (!(attributes & kDefaultTrays[d].attribute)) continue;
    CfgSetItemValue(context, kDefaultTrays[d].item, bin);
    const uint32_t rank = Preference(key, reported);
    if (!c.recorded[d] || rank < c.bestRank[d]) {
      c.recorded[d] = true;
      c.bestRank[d] = rank;
      c.bestBin[d] = bin;
    }
  }
  uint64_t any[3] = {attributes, 0, 0};
  CfgBroadcastModuleEvent(context, kEventTrayAttributes, any);
  if (static_cast<uint16_t>(any[2]) != 0) {
    uint64_t found[3] = {attributes, bin, reinterpret_cast<uintptr_t>(&c.functionBits)};
    CfgBroadcastModuleEvent(context, kEventDefaultChapterTray, found);
  }
}

void StoreChoices(SettingsContext *context, TrayChoices &c) {
  for (size_t d = 0; d < kDefaultTrayCount; ++d) {
    CfgSetItemValue(context, kDefaultTrays[d].item, c.recorded[d] ? c.bestBin[d] : PerMapTrayKeyToBin(kFallbackTrayKey));
    if (c.recorded[d]) c.functionBits |= kDefaultTrays[d].functionBit;
  }
  const uint16_t separators[kChapterSelectors] = {item::kdmTrayChapterSep1, item::kdmTrayChapterSep2,
                                                  item::kdmTrayChapterSep3};
  for (uint32_t s = 0; s < kChapterSelectors; ++s) CfgSetItemValue(context, separators[s], c.separatorMasks[s]);
}

// Reads the tray records → 1 with t.count trays (0: absent, nothing to do),
// 0 when one cannot be read.
int FetchTrays(const NORVE_BIDI_API *ops, HANDLE reply, bool details, TrayRecords &t) {
  if (PerFetchBidiRecord(ops, reply, BIDI_RECORD_TRAYS, 0, &t.keys) != 1) return 0;
  t.count = t.keys.entries > 0 ? Fewer(static_cast<uint32_t>(t.keys.entries), t.keys) : 0;
  if (!details || t.keys.size == 0) return 1;
  if (PerFetchBidiRecord(ops, reply, BIDI_RECORD_TRAY_PAPER, 0, &t.paper) != 1 ||
      PerFetchBidiRecord(ops, reply, BIDI_RECORD_TRAY_MEDIA, 0, &t.media) != 1 ||
      PerFetchBidiRecord(ops, reply, BIDI_RECORD_TRAY_ATTRIBUTES, 0, &t.attributes) != 1) {
    return 0;
  }
  // An absent detail record ends the parse without a change.
  if (t.paper.size == 0 || t.media.size == 0 || t.attributes.size == 0) t.count = 0;
  t.count = Fewer(Fewer(Fewer(t.count, t.paper), t.media), t.attributes);
  return 1;
}

}  // namespace

int PerParseTrayRecords(const NORVE_BIDI_API *ops, HANDLE reply, SettingsContext *context) {
  uint64_t allowed[2] = {0, 0};
  CfgBroadcastModuleEvent(context, kEventFetchOptionsAllowed, allowed);
  const bool details = static_cast<uint32_t>(allowed[0]) != 0;
  TrayRecords t{};
  if (!FetchTrays(ops, reply, details, t)) {
    FreeTrays(t);
    return 0;
  }
  if (t.count == 0) {
    FreeTrays(t);
    return 1;
  }
  const bool batch = PerGetBatchInstallSettingsFile(context) != 0;
  if (!batch) CfgBroadcastModuleEvent(context, kEventSetChapterDefaultTrays, nullptr);
  TrayChoices choices{};
  for (uint32_t i = 0; i < t.count; ++i) {
    const uint32_t key = WordAt(t.keys, i);
    if (const auto field = static_cast<uint16_t>(MapTray(CfgGetTrayFieldCodeOverride(), CfgGetTrayFieldCodeMap(), key)))
      CfgStoreFetchedOption(0, field, 1, context);
    if (!details) continue;
    const uint32_t attributes = WordAt(t.attributes, i);
    StoreTrayDetails(context, key, WordAt(t.paper, i), WordAt(t.media, i), attributes);
    if (!batch) AskModules(context, key, attributes, i, choices);
  }
  if (details && !batch) StoreChoices(context, choices);
  if (details) CfgSetBidiFunc(context, choices.functionBits);
  FreeTrays(t);
  return 1;
}
