// Status-monitor records into a PrnInfoEx.
#include "monitor_convert.hpp"

#include <cstring>

#include "info_record.hpp"
#include "monitor_tables.hpp"
#include "plat/errors.h"

namespace {

// The monitor's marker for a number it did not read.
constexpr uint32_t kNotReported = 0xFFFFFFFFu;
// An engine status of this severity sets bError; a severity of -1 does as well.
constexpr uint32_t kErrorSeverity = 3;

// The monitor marks what it did not read with null or all ones.
bool reported(const void *pointer) {
  // All ones is the monitor's other not-read marker for pointers, so both values are rejected
  // before any dereference.
  return pointer != nullptr && reinterpret_cast<uintptr_t>(pointer) != UINTPTR_MAX;
}

const char *text_of(const char *text) { return reported(text) ? text : nullptr; }

// The items of a list that the monitor reported, or an empty range.
struct Items {
  // Null for an absent list, so count() is 0 and at() always returns null.
  const PMList *list = nullptr;
  bool present() const { return list != nullptr; }
  int32_t count() const { return list == nullptr ? 0 : list->lCount; }
  // Item `number` (1-based); null when it is out of range or not reported.
  template <typename Item>
  const Item *at(int32_t number) const {
    // Numbers are 1-based: number 1 reads ppItems[0], and 0 or anything past lCount returns null
    // without touching the array.
    if (number < 1 || number > count()) return nullptr;
    const void *item = list->ppItems[number - 1];
    return reported(item) ? static_cast<const Item *>(item) : nullptr;
  }
};

Items items_of(const PMList *list) {
  // A negative count or an unreported item array is treated like an absent list, so present() is
  // false and later loops run zero times.
  if (!reported(list) || list->lCount < 0 || !reported(list->ppItems)) return {};
  return {list};
}

// Copies a text cut to the field, "" for an absent one.
template <size_t N>
void copy_cut(char (&field)[N], const char *text) {
  text = text_of(text);
  // strnlen stops at N-1 so the terminator always fits: a 40-character text in a 16-byte field
  // keeps 15 characters and the 0.
  const size_t length = text == nullptr ? 0 : strnlen(text, N - 1);
  if (length != 0) std::memcpy(field, text, length);
  field[length] = 0;
}

// A name's code in a keyword table; `absent` for a missing name.
int32_t code_of(const char *name, const PatKeyword *table, int32_t absent) {
  name = text_of(name);
  // A missing name skips the table, so the caller can choose a code other than the table's end
  // value.
  return name == nullptr ? absent : PatLookupKeyword(name, table);
}

template <typename Node>
Node *new_node() {
  return reinterpret_cast<Node *>(PatAlloc(sizeof(Node)));
}

void append(PrnInfoEx &info, const char *list_name, void *node) {
  // The result of PatAddToInfoList is dropped; every list name passed here is one of the eleven.
  PatAddToInfoList(&info, list_name, static_cast<PatNode *>(node));
}

// One node per reported item, filled by `fill` (which may fail with an
// error after filling: the node is kept all the same). A node that cannot
// be allocated stops the walk with `no_memory`.
template <typename Item, typename Node, typename Fill>
uint32_t add_nodes(const Items &items, PrnInfoEx &info, const char *list_name, uint32_t no_memory, Fill fill) {
  // Walks numbers 1 to count and skips unreported items, so the nodes follow only the reported
  // items in order.
  for (int32_t i = 1; i <= items.count(); ++i) {
    const auto *item = items.at<Item>(i);
    if (item == nullptr) continue;
    auto *node = new_node<Node>();
    if (node == nullptr) return no_memory;
    const uint32_t error = fill(*item, *node);
    // Appended before the error check, so a node whose fill failed stays in the list.
    append(info, list_name, node);
    if (error != 0) return error;
  }
  return 0;
}

// ---- kind 'd' ----------------------------------------------------------

void read_status_word(uint32_t device_type, uint32_t word, PrnInfoEx &info, uint32_t &error) {
  // Bit 0 decides both ready flags, one the inverse of the other; bits 27 and 22 are also kept as
  // flags.
  info.bReady = word & 1u;
  info.bNotReady = (word & 1u) ? 0 : 1;
  info.bNoResponse = (word >> 27) & 1u;
  info.bEngine = (word >> 22) & 1u;
  const bool alternate = (device_type & PAT_ALTERNATE_VIEW) != 0;
  for (const PatStatusBit &bit : kPatStatusBits) {
    // In the alternate view only bits marked alternate_view_too add a status; of the three table
    // rows, only bit 27 is marked.
    if (!(word & bit.bit) || (alternate && !bit.alternate_view_too)) continue;
    // An allocation failure ends the walk; statuses already appended stay.
    if (!PatAddEngineStatus(&info, bit.status)) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      return;
    }
  }
}

uint32_t read_emulations(const Items &items, PrnInfoEx &info) {
  // The list is rebuilt from scratch on every read.
  PatClearInfoList(&info, "pLoadedEmul");
  const uint32_t error = add_nodes<PMEmulationItem, PatEmulationNode>(
      items, info, "pLoadedEmul", ERROR_NOT_ENOUGH_MEMORY, [&](const PMEmulationItem &item, PatEmulationNode &node) {
        // Unknown names and absent names both give wId 0.
        node.wId = static_cast<uint16_t>(code_of(item.pName, kPatEmulationNames, 0));
        copy_cut(node.szVersion, item.pVersion);
        // Only codes 1 and 2 also copy their version into a record text: "ZPDL" goes to
        // pMainProgVersion and "Adobe PostScript 3" to pZPSVersion.
        const char *field = node.wId == 1 ? "pMainProgVersion" : node.wId == 2 ? "pZPSVersion" : nullptr;
        const bool stored = field == nullptr || PatSetInfoString(&info, field, node.szVersion);
        // A failed text copy becomes the fill's error: the node is still appended, then the walk
        // stops with 8.
        return stored ? 0u : static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY);
      });
  // Reset after every walk, including one that stopped early.
  info.dwEmulation = 0;
  return error;
}

uint32_t read_fonts(const Items &items, PrnInfoEx &info) {
  PatClearInfoList(&info, "pLoadedFont");
  return add_nodes<PMFontItem, PatFontNode>(items, info, "pLoadedFont", ERROR_NOT_ENOUGH_MEMORY,
                                            [](const PMFontItem &item, PatFontNode &node) {
                                              node.wId = static_cast<uint16_t>(code_of(item.pName, kPatFontNames, 0));
                                              return 0u;
                                            });
}

uint32_t read_engine_statuses(const Items &items, PrnInfoEx &info) {
  // bError is cleared first, then set by any item of severity 3 or -1; the engine status list
  // itself is cleared by the caller, not here.
  info.bError = 0;
  return add_nodes<PMEngineStatusItem, PatEngineStatusNode>(
      items, info, "pEngineStatus", ERROR_NOT_ENOUGH_MEMORY,
      [&](const PMEngineStatusItem &item, PatEngineStatusNode &node) {
        // As in PatAddEngineStatus, wId is the code cut to 16 bits.
        node.wId = static_cast<uint16_t>(item.lCode);
        node.lCode = item.lCode;
        copy_cut(node.szDetail, item.pDetail);
        if (item.lSeverity == kErrorSeverity || item.lSeverity == -1) info.bError = 1;
        return 0u;
      });
}

// ---- kind 'h' ----------------------------------------------------------

// The fields a tray item has in both forms.
struct TrayView {
  const char *name;
  uint32_t level;
  uint32_t width;
  uint32_t length;
  const char *media_name;
  uint32_t media_bits;
  const uint32_t *extended_bits;  // detailed form only
  uint32_t status;
  // True only for PMTrayItem: it lets media_of follow the extended bits and strips the mismatch
  // bit from the stored status.
  bool detailed;
};

constexpr uint32_t kPaperMismatch = 1u << 8;  // status: the paper does not fit
// Paper codes that paper_size_of returns instead of a table lookup.
constexpr int32_t kPaperMismatchSize = 2;
constexpr int32_t kNoLengthSize = 41;

uint16_t paper_size_of(const TrayView &tray) {
  // The mismatch bit is tested only on a reported status, and it overrides the measured size.
  if (tray.status != kNotReported && (tray.status & kPaperMismatch)) return kPaperMismatchSize;
  // An unreported length gives 41 without the width being looked at; an unreported width with a
  // known length still reaches the table, whose -1 rows match it.
  if (tray.length == kNotReported) return kNoLengthSize;
  return static_cast<uint16_t>(PatPaperSizeOf(tray.width, tray.length));
}

uint16_t level_of(uint32_t bits) {
  // The first bit found in this order wins: bit 1 or 4 gives 0, then bits 8 to 11 give 10, 25, 50
  // and 75, and no level bit gives 100, so bits 0x300 give 10.
  if (bits == kNotReported) return 100;
  if (bits & ((1u << 1) | (1u << 4))) return 0;
  if (bits & (1u << 8)) return 10;
  if (bits & (1u << 9)) return 25;
  if (bits & (1u << 10)) return 50;
  if (bits & (1u << 11)) return 75;
  return 100;
}

// The code of the extended media bits behind a pointer, 0 when absent.
int32_t extended_media_of(const uint32_t *bits) {
  return reported(bits) ? PatLookupCode(*bits, kPatExtendedMediaBits) : 0;
}

uint16_t media_of(const TrayView &tray) {
  // With no media bits reported, the media name is looked up instead.
  if (tray.media_bits == kNotReported) return static_cast<uint16_t>(code_of(tray.media_name, kPatMediaNames, 0));
  // Only the detailed form follows the extended-bits pointer; the basic form looks its bits up in
  // kPatMediaBits even when the extended flag is set.
  if (tray.detailed && (tray.media_bits & kPatExtendedMedia))
    return static_cast<uint16_t>(extended_media_of(tray.extended_bits));
  // The whole word must equal one key, so a word with two bits set gives the end value 0.
  return static_cast<uint16_t>(PatLookupCode(tray.media_bits, kPatMediaBits));
}

uint32_t fill_tray(const TrayView &tray, PatTrayNode &node) {
  node.wId = static_cast<uint16_t>(code_of(tray.name, kPatTrayNames, 0));
  node.wPaperSize = paper_size_of(tray);
  node.wLevel = level_of(tray.level);
  node.wMedia = media_of(tray);
  // The detailed form stores its status without the mismatch bit, which paper_size_of has already
  // turned into size 2; the basic form keeps the raw status, all ones included.
  node.dwStatus = tray.detailed && tray.status != kNotReported ? tray.status & ~kPaperMismatch : tray.status;
  return 0;
}

// The tray steps report a node they cannot allocate as 87.
uint32_t read_trays(const Items &items, PrnInfoEx &info) {
  return add_nodes<PMTrayItem, PatTrayNode>(
      items, info, "pTrayInfo", ERROR_INVALID_PARAMETER, [](const PMTrayItem &item, PatTrayNode &node) {
        return fill_tray({item.pName, item.dwLevel, item.dwWidth, item.dwLength, item.pMediaName, item.dwMediaBits,
                          item.pExtMediaBits, item.dwStatus, true},
                         node);
      });
}

uint32_t read_basic_trays(const Items &items, PrnInfoEx &info) {
  return add_nodes<PMBasicTrayItem, PatTrayNode>(
      items, info, "pTrayInfo", ERROR_INVALID_PARAMETER, [](const PMBasicTrayItem &item, PatTrayNode &node) {
        return fill_tray({item.pName, item.dwLevel, item.dwWidth, item.dwLength, item.pMediaName, item.dwMediaBits,
                          nullptr, item.dwStatus, false},
                         node);
      });
}

void read_strings(const PMStringsItem *strings, PrnInfoEx &info) {
  // pDescription is cleared even when no strings item is reported.
  PatSetInfoString(&info, "pDescription", nullptr);
  if (!reported(strings)) return;
  const bool stored = PatSetInfoString(&info, "pModelName", text_of(strings->pModelName));
  // An absent name stores null and gets 255 from code_of; a failed copy also gives 255.
  info.bModelId = stored ? static_cast<uint8_t>(code_of(strings->pModelName, kPatModelNames, 255)) : 255;
  PatSetInfoString(&info, "pSYSVersion", text_of(strings->pSYSVersion));
  // Bytes become KB by a shift of 10, so 4194304 gives 4096; an unreported memory size leaves the
  // old value.
  if (strings->dwMemory != kNotReported) info.dwMemoryKB = strings->dwMemory >> 10;
  PatSetInfoString(&info, "pMakerName", text_of(strings->pMakerName));
}

constexpr uint32_t kBinFull = 1u;  // state bit 0
constexpr uint16_t kBinStateFull = 2;
constexpr uint32_t kBinsRebuilt = 255;

uint32_t read_bins(const Items &items, PrnInfoEx &info) {
  PatClearInfoList(&info, "pOutBinInfo");
  const uint32_t error = add_nodes<PMBinItem, PatBinNode>(
      items, info, "pOutBinInfo", ERROR_NOT_ENOUGH_MEMORY, [](const PMBinItem &item, PatBinNode &node) {
        node.wId = static_cast<uint16_t>(code_of(item.pName, kPatBinNames, 255));
        // Only state bit 0 matters and is stored as state 2; any other state, reported or not,
        // gives 0.
        node.wState = item.dwState != kNotReported && (item.dwState & kBinFull) ? kBinStateFull : 0;
        return 0u;
      });
  // Set to 255 after every walk, including one that stopped early.
  info.dwOutBin = kBinsRebuilt;
  return error;
}

uint32_t read_options(const Items &items, PrnInfoEx &info) {
  PatClearInfoList(&info, "pDeviceInfo");
  return add_nodes<PMOptionItem, PatOptionNode>(
      items, info, "pDeviceInfo", ERROR_NOT_ENOUGH_MEMORY, [](const PMOptionItem &item, PatOptionNode &node) {
        // The signed code is reinterpreted as unsigned for the lookup; unknown codes give 0.
        node.wId = static_cast<uint16_t>(PatLookupCode(static_cast<uint32_t>(item.lCode), kPatOptionCodes));
        return 0u;
      });
}

// ---- kind 'i' ----------------------------------------------------------

uint16_t base_media_of(const Items &items, int32_t number) {
  // `number` comes from an item's lBase, a 1-based index into the same list; an out-of-range or
  // unreported item gives 0.
  const auto *base = items.at<PMMediaItem>(number);
  if (base == nullptr) return 0;
  if (base->dwMediaBits & kPatExtendedMedia) return static_cast<uint16_t>(extended_media_of(base->pExtMediaBits));
  return static_cast<uint16_t>(PatLookupCode(base->dwMediaBits, kPatMediaBits));
}

// Reads a list through `read` when the monitor reported it; an absent list
// leaves what the info holds.
uint32_t read_if_present(const PMList *list, uint32_t (*read)(const Items &, PrnInfoEx &), PrnInfoEx &info) {
  const Items items = items_of(list);
  return items.present() ? read(items, info) : 0;
}

}  // namespace

uint32_t PatConvertStatusRecord(uint32_t device_type, const PMStatusRecord &record, uint32_t sections,
                                PrnInfoEx &info) {
  uint32_t error = 0;
  // Cleared once here because both the status word and the engine status walk append to this list;
  // a clear inside either step would drop the other's entries.
  if (sections & (kPatReadStatusWord | kPatReadEngineStatus)) PatClearInfoList(&info, "pEngineStatus");
  // A status word of all ones is skipped like a missing one.
  if ((sections & kPatReadStatusWord) && reported(record.pStatusWord) && *record.pStatusWord != kNotReported)
    read_status_word(device_type, *record.pStatusWord, info, error);
  // Each later step runs only while no error has occurred; an absent list keeps what the record
  // already held.
  if (error == 0 && (sections & kPatReadEmulations)) error = read_if_present(record.pEmulations, read_emulations, info);
  if (error == 0 && (sections & kPatReadFonts)) error = read_if_present(record.pFonts, read_fonts, info);
  // Read even when the list is absent, in which case only bError is reset.
  if (error == 0 && (sections & kPatReadEngineStatus)) error = read_engine_statuses(items_of(record.pEngineStatus), info);
  // When neither the status word nor the walk appended anything, the list gets a single 10001
  // entry.
  if (error == 0 && (sections & kPatReadEngineStatus) && info.pEngineStatus == nullptr &&
      !PatAddEngineStatus(&info, kPatStatusReady))
    error = ERROR_NOT_ENOUGH_MEMORY;
  return error;
}

uint32_t PatConvertConfigRecord(const PMConfigRecord &record, uint32_t sections, PrnInfoEx &info) {
  uint32_t error = 0;
  if (sections & kPatReadStrings) read_strings(record.pStrings, info);
  // Both tray forms append to one list, cleared once, so a record read with both keeps the
  // detailed trays followed by the basic ones.
  if (sections & (kPatReadTrays | kPatReadBasicTrays)) PatClearInfoList(&info, "pTrayInfo");
  if (sections & kPatReadTrays) {
    error = read_trays(items_of(record.pTrays), info);
    // Reset even when the walk failed.
    info.dwTray = 0;
  }
  if (error == 0 && (sections & kPatReadBasicTrays)) {
    error = read_basic_trays(items_of(record.pBasicTrays), info);
    info.dwTray = 0;
  }
  if (error == 0 && (sections & kPatReadOutBins)) error = read_if_present(record.pOutBins, read_bins, info);
  if (error == 0 && (sections & kPatReadOptions)) error = read_if_present(record.pOptions, read_options, info);
  return error;
}

uint32_t PatConvertMediaRecord(const PMMediaRecord &record, PrnInfoEx &info) {
  const Items items = items_of(&record);
  for (int32_t i = 1; i <= items.count(); ++i) {
    const auto *item = items.at<PMMediaItem>(i);
    // Only items whose media bits equal kPatCustomMedia exactly become nodes.
    if (item == nullptr || item->dwMediaBits != kPatCustomMedia) continue;
    auto *node = new_node<PatCustomMediaNode>();
    // Nodes made before the failure stay in the list.
    if (node == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    // An unreported custom-bits pointer gives 0.
    node->wId = static_cast<uint16_t>(reported(item->pCustomBits) ? PatLookupCode(*item->pCustomBits, kPatCustomMediaBits) : 0);
    // The item's lBase names its base medium within the same record.
    node->wBaseMedia = base_media_of(items, item->lBase);
    node->dwValue = item->dwValue;
    copy_cut(node->szName, item->pName);
    append(info, "pCustomMediaInfo", node);
  }
  return 0;
}
