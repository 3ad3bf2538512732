// The flattening of a PrnInfoEx.
#include "flatten.hpp"

#include <cstring>

#include "info_record.hpp"

namespace {

constexpr uint16_t kDuplexUnit = 1;
constexpr uint16_t kHardDisk = 3;
constexpr uint32_t kHardDiskWord = 0x10003;

// Copies at most N - 1 characters and always ends the field with a NUL. A null text leaves the
// field as the memset left it, all zeros.
template <size_t N>
void copy_text(char (&field)[N], const char *text) {
  if (text == nullptr) return;
  const size_t length = strnlen(text, N - 1);
  std::memcpy(field, text, length);
  field[length] = 0;
}

// Walks a list of records' nodes, at most `limit` of them.
template <typename Node, typename Visit>
uint32_t walk(const Node *head, uint32_t limit, Visit visit) {
  uint32_t visited = 0;
  for (const Node *node = head; node != nullptr && visited < limit;
       node = reinterpret_cast<const Node *>(node->pNext))
    visit(*node, visited++);
  return visited;
}

void flatten_engine_status(const PrnInfoEx &record, PrnInfo &flat) {
  uint32_t sum = 0;
  // Codes go into the array only when the record's own count is not 1. The sum still covers every
  // visited node.
  flat.cEngineStatus = walk(record.pEngineStatus, 32, [&](const PatEngineStatusNode &node, uint32_t i) {
    const auto code = static_cast<uint32_t>(node.lCode);
    sum += code;
    if (record.cEngineStatus != 1) flat.adwEngineStatus[i] = code;
  });
  // One status gives its code's low 16 bits. Any other count packs the sum's low 16 bits above
  // 107: for codes 40010 and 10002 the sum is 50012 (0xC35C), giving 0xC35C006B, and no statuses
  // at all give plain 107.
  if (record.cEngineStatus == 1 && record.pEngineStatus != nullptr)
    flat.dwEngineStatus = static_cast<uint32_t>(record.pEngineStatus->lCode) & 0xFFFFu;
  else
    flat.dwEngineStatus = ((sum & 0xFFFFu) << 16) | kPatManyStatuses;
  flat.bError = record.bError;
}

// One walk fills the three tray tables; the level table holds 16 pairs,
// the other two 64, and each count says what its tables hold.
void flatten_trays(const PrnInfoEx &record, PrnInfo &flat) {
  flat.dwTray = record.dwTray;
  flat.cTrays = walk(record.pTrayInfo, 64, [&](const PatTrayNode &tray, uint32_t i) {
    flat.adwTrayPaper[i][0] = tray.wId;
    flat.adwTrayPaper[i][1] = tray.wPaperSize;
    flat.adwTrayMedia[i][0] = tray.wId;
    flat.adwTrayMedia[i][1] = tray.wMedia;
    // Trays past the sixteenth still fill the paper and media tables, but not the level table.
    if (i >= 16) return;
    flat.adwTrayLevel[i][0] = tray.wId;
    flat.adwTrayLevel[i][1] = tray.wLevel;
  });
  flat.cTrayLevels = flat.cTrays < 16 ? flat.cTrays : 16;
}

}  // namespace

void PatFlattenInfo(const PrnInfoEx *record, PrnInfo *flat, uint32_t sections) {
  // Zeroing first means every section the flags leave out reads as 0, and every text reads as
  // empty.
  std::memset(flat, 0, sizeof *flat);
  flat->cbSize = sizeof *flat;
  const PrnInfoEx &r = *record;
  PrnInfo &f = *flat;
  if (sections & kPatSectionEngineStatus) flatten_engine_status(r, f);
  if (sections & kPatSectionStatus) {
    f.dwReady = r.bReady;
    f.bNotReady = r.bNotReady;
    f.bEngine = r.bEngine;
    f.dwNoResponse = r.bNoResponse;
  }
  if (sections & kPatSectionTrays) flatten_trays(r, f);
  if (sections & kPatSectionMemory) {
    f.dwMemoryKB = r.dwMemoryKB;
    copy_text(f.szSYSVersion, r.pSYSVersion);
  }
  if (sections & kPatSectionEmulations) {
    copy_text(f.szMainProgVersion, r.pMainProgVersion);
    copy_text(f.szZPSVersion, r.pZPSVersion);
    f.dwEmulation = r.dwEmulation;
    f.cEmulations =
        walk(r.pLoadedEmul, 32, [&](const PatEmulationNode &node, uint32_t i) { f.adwEmulations[i] = node.wId; });
  }
  if (sections & kPatSectionFonts)
    f.cFonts = walk(r.pLoadedFont, 32, [&](const PatFontNode &node, uint32_t i) { f.adwFonts[i] = node.wId; });
  if (sections & kPatSectionModel) {
    copy_text(f.szModelName, r.pModelName);
    copy_text(f.szMakerName, r.pMakerName);
    copy_text(f.szDescription, r.pDescription);
    f.bModelId = r.bModelId;
  }
  if (sections & kPatSectionBins) {
    f.cBins = walk(r.pOutBinInfo, 16, [&](const PatBinNode &bin, uint32_t i) {
      f.adwBins[i][0] = bin.wId;
      f.adwBins[i][1] = bin.wState;
    });
    f.dwOutBin = r.dwOutBin;
  }
  if (sections & kPatSectionDuplex) f.dwDuplex = PatHasDeviceOption(record, kDuplexUnit) ? 1 : 0;
  // Checked outside any section flag, so a hard-disk board is reported whatever `sections` asks
  // for.
  if (PatHasDeviceOption(record, kHardDisk)) f.dwHardDisk = kHardDiskWord;
}
