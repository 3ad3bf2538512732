// The all-capabilities block: one table row per field (the capability code,
// its form, where it goes, the status code that gates it and any further
// condition), a build that asks the capability dispatch for each row, and
// the release of blocks this library handed out.
#include "numeric/all_capabilities.hpp"

#include <cstddef>
#include <cstring>
#include <atomic>
#include <mutex>

#include "core/model_database.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "plat/memory.h"

namespace {

constexpr int32_t kResourceError = 100;
constexpr uintptr_t kHighestBlockByte = 0x7FFFFFFF;  // the block's address fits a positive 32-bit value

enum FieldForm : uint8_t { kNumber, kPair16, kPair32, kList };
enum Condition : uint8_t { kAlways, kAfterWatermark, kAfterShiftMargin, kAfterCreepMargin };

struct BlockField {
  uint32_t code;
  FieldForm form;
  uint16_t at;          // the value, or the list's count
  uint16_t pointerAt;   // the list's pointer
  uint16_t element;     // bytes of a list entry
  uint16_t status;      // the status code whose bit in the code-0 answer must be set
  uint8_t version;      // the least effective version, 0 for none
  Condition condition;
};

#define AT(field) static_cast<uint16_t>(offsetof(AllCapabilities, field))

constexpr BlockField Number(uint32_t code, uint16_t at, uint16_t status, uint8_t version = 0,
                            Condition condition = kAlways) {
  return {code, kNumber, at, 0, 0, status, version, condition};
}
constexpr BlockField Pair(uint32_t code, FieldForm form, uint16_t at, uint16_t status, uint8_t version = 0) {
  return {code, form, at, 0, 0, status, version, kAlways};
}
constexpr BlockField List(uint32_t code, uint16_t count, uint16_t pointer, uint16_t element, uint16_t status,
                          uint8_t version = 0, Condition condition = kAlways) {
  return {code, kList, count, pointer, element, status, version, condition};
}

constexpr uint16_t kValue = 4, kName24 = 24, kName64 = 64, kName260 = 260, kExtent = 8;

// In the order the fields are fetched: a condition's code comes first.
constexpr BlockField kFields[] = {
    Number(1, AT(lAlways), 1),
    List(2, AT(cDefaultSources), AT(pDefaultSources), kValue, 2),
    List(3, AT(cDefaultSourceNames), AT(pDefaultSourceNames), kName24, 2),
    List(4, AT(cMediaTypes), AT(pMediaTypes), kValue, 3),
    List(5, AT(cMediaTypeNames), AT(pMediaTypeNames), kName64, 3),
    List(6, AT(cOutputTrays), AT(pOutputTrays), kValue, 4),
    List(7, AT(cOutputTrayNames), AT(pOutputTrayNames), kName64, 4),
    Number(8, AT(lColor), 5),
    Number(9, AT(lLandscape), 6),
    List(10, AT(cPapers), AT(pPapers), kValue, 7),
    List(11, AT(cPaperNames), AT(pPaperNames), kName64, 7),
    List(12, AT(cPaperExtents), AT(pPaperExtents), kExtent, 7),
    Pair(13, kPair16, AT(awCustomSizeMax), 7),
    Pair(14, kPair16, AT(awCustomSizeMin), 7),
    List(15, AT(cOutputPapers), AT(pOutputPapers), kValue, 8),
    List(16, AT(cOutputPaperNames), AT(pOutputPaperNames), kName64, 8),
    Number(17, AT(lMaxCopies), 9),
    List(18, AT(cPrintMethods), AT(pPrintMethods), kValue, 10),
    Number(19, AT(lScaleTypes), 11),
    Pair(20, kPair16, AT(awScaleMax), 11),
    Pair(21, kPair16, AT(awScaleMin), 11),
    Number(22, AT(lCover), 12),
    Number(23, AT(lMarkSheet), 13),
    Number(24, AT(lNup), 14),
    Number(25, AT(lDuplex), 15),
    Number(26, AT(lMarginOddMax), 15),
    Number(27, AT(lMarginOddMin), 15),
    Number(28, AT(lMarginEvenMax), 15),
    Number(29, AT(lMarginEvenMin), 15),
    List(30, AT(cWatermarkKinds), AT(pWatermarkKinds), kValue, 16),
    Number(31, AT(lWatermark), 17),
    List(32, AT(cStampIds), AT(pStampIds), kValue, 17, 0, kAfterWatermark),
    List(33, AT(cStampTexts), AT(pStampTexts), kName64, 17, 0, kAfterWatermark),
    Number(34, AT(lShiftMargin), 18),
    Number(35, AT(lShiftXMax), 18, 0, kAfterShiftMargin),
    Number(36, AT(lShiftXMin), 18, 0, kAfterShiftMargin),
    Number(37, AT(lShiftYMax), 18, 0, kAfterShiftMargin),
    Number(38, AT(lShiftYMin), 18, 0, kAfterShiftMargin),
    List(39, AT(cSortTypes), AT(pSortTypes), kValue, 19),
    List(40, AT(cStapleTypes), AT(pStapleTypes), kValue, 20),
    List(41, AT(cPunchTypes), AT(pPunchTypes), kValue, 21),
    Number(42, AT(lOutputDirection), 22),
    Number(43, AT(lOrderlyOutput), 23),
    Number(44, AT(lWhitePaper), 24),
    List(45, AT(cEmulations), AT(pEmulations), kValue, 25),
    Number(46, AT(lUserId), 26),
    List(47, AT(cPrintAreas), AT(pPrintAreas), kValue, 27),
    Number(48, AT(lPaperRotation), 28),
    Number(49, AT(lJobBinder), 29),
    Number(50, AT(lHardDisk), 30),
    Number(51, AT(lHardDisk2), 31),
    Number(52, AT(lStoredJobs), 32),
    Number(53, AT(lOverlayJobs), 33),
    List(54, AT(cResolutions), AT(pResolutions), kValue, 34),
    Number(55, AT(lColorPlanes), 35),
    List(56, AT(cMarkPaperTypes), AT(pMarkPaperTypes), kValue, 13),
    Number(57, AT(lFunctionBit2), 36),
    List(66, AT(cStapleTypesEnabled), AT(pStapleTypesEnabled), kValue, 20, 6),
    List(67, AT(cPunchTypesEnabled), AT(pPunchTypesEnabled), kValue, 21, 6),
    Number(60, AT(lAdjustMode), 38, 6),
    Number(257, AT(lAdjustObject), 257, 6),
    List(61, AT(cColorModes), AT(pColorModes), kValue, 39, 6),
    Number(62, AT(lBrightness), 40, 6),
    Number(258, AT(lBrightnessMax), 40, 6),
    Number(259, AT(lBrightnessMin), 40, 6),
    Number(63, AT(lContrast), 41, 6),
    Number(260, AT(lContrastMax), 41, 6),
    Number(261, AT(lContrastMin), 41, 6),
    Number(64, AT(lSaturation), 42, 6),
    Number(262, AT(lSaturationMax), 42, 6),
    Number(263, AT(lSaturationMin), 42, 6),
    Number(65, AT(lColorBalance), 43, 6),
    Number(264, AT(lColorBalanceMax), 43, 6),
    Number(265, AT(lColorBalanceMin), 43, 6),
    List(266, AT(cPrintMacros), AT(pPrintMacros), kValue, 259, 6),
    List(267, AT(cPrintMacroNames), AT(pPrintMacroNames), kName64, 259, 6),
    List(268, AT(cBalanceMacros), AT(pBalanceMacros), kValue, 260, 6),
    List(269, AT(cBalanceMacroNames), AT(pBalanceMacroNames), kName64, 260, 6),
    Number(270, AT(lUserMacro), 258, 6),
    List(271, AT(cUserMacros), AT(pUserMacros), kValue, 261, 6),
    List(272, AT(cUserMacroNames), AT(pUserMacroNames), kName64, 261, 6),
    Number(69, AT(lA4Fit), 45, 6),
    Number(273, AT(lEcoColor), 263, 6),
    Number(274, AT(lTonerSavePage), 264, 6),
    List(275, AT(cTonerSaveValues), AT(pTonerSaveValues), kValue, 264, 6),
    Number(70, AT(lColorRevision), 46, 6),
    Number(71, AT(lHeaderFooter), 47, 6),
    Number(72, AT(lEmfSpool), 48, 6),
    Number(73, AT(lImagePrint), 49, 6),
    Number(74, AT(lVersion10), 50, 6),
    List(75, AT(cFoldTypes), AT(pFoldTypes), kValue, 51, 6),
    Number(76, AT(lSeparationCycleMax), 19, 6),
    List(77, AT(cStampPlanes), AT(pStampPlanes), kValue, 16, 6),
    Number(78, AT(lWatermarkOrder), 16, 6),
    Number(79, AT(lHeaderFooterOrder), 47, 6),
    Number(80, AT(lJobComplete), 52, 6),
    Number(81, AT(lJobError), 53, 6),
    Number(82, AT(lAuthentication), 54, 6),
    Number(83, AT(lJobPasswordLength), 10, 6),
    Number(276, AT(lColorMatching), 265, 6),
    List(277, AT(cIcmTypes), AT(pIcmTypes), kValue, 266, 6),
    List(278, AT(cIcmIntents), AT(pIcmIntents), kValue, 267, 6),
    List(279, AT(cIcmIntentNames), AT(pIcmIntentNames), kName64, 267, 6),
    Number(280, AT(lPrinterSide), 268, 6),
    List(281, AT(cColorMatchingModes), AT(pColorMatchingModes), kValue, 269, 6),
    List(282, AT(cColorMatchingModeNames), AT(pColorMatchingModeNames), kName64, 269, 6),
    List(85, AT(cPresets), AT(pPresets), kValue, 56, 6),
    List(86, AT(cPresetNames), AT(pPresetNames), kName64, 56, 6),
    Number(84, AT(lCopyProtect), 55, 6),
    Number(87, AT(lPreview), 57, 6),
    Number(88, AT(lManualTrayOrientation), 58, 6),
    Number(89, AT(lAuthenticationMode), 59, 6),
    Number(90, AT(lUserNameLength), 59, 6),
    Number(91, AT(lPasswordLength), 59, 6),
    List(92, AT(cAuthenticationKinds), AT(pAuthenticationKinds), kValue, 60, 6),
    List(93, AT(cLoadShares), AT(pLoadShares), kValue, 61, 6),
    Number(94, AT(lIndexRotation), 62, 6),
    Number(95, AT(lVersion13), 63, 6),
    Number(96, AT(lBackCover), 64, 6),
    Number(97, AT(lReverseCover), 65, 6),
    Number(98, AT(lCoverMedia), 66, 6),
    Number(99, AT(lChapters), 67, 6),
    Number(100, AT(lChapterMax), 67, 6),
    Number(101, AT(lNupLayout), 28, 14),
    Number(102, AT(lBookLayout), 28, 14),
    List(103, AT(cDuplexTypesOn), AT(pDuplexTypesOn), kValue, 15, 14),
    List(104, AT(cDuplexTypes), AT(pDuplexTypes), kValue, 15, 14),
    List(105, AT(cNupKinds), AT(pNupKinds), kValue, 14, 14),
    List(106, AT(cNupTypesAll), AT(pNupTypesAll), kValue, 14, 14),
    List(107, AT(cColors), AT(pColors), kValue, 5, 14),
    Number(108, AT(lEdgeCorner), 68, 6),
    List(109, AT(cCornerPositions), AT(pCornerPositions), kValue, 68, 6),
    Number(110, AT(lMarginOverlap), 69, 6),
    Number(111, AT(lCropMarks), 70, 6),
    Number(112, AT(lCreepMargin), 71, 6),
    Number(113, AT(lCreepInsideMax), 71, 6, kAfterCreepMargin),
    Number(114, AT(lCreepInsideMin), 71, 6, kAfterCreepMargin),
    Number(115, AT(lCreepOutsideMax), 71, 6, kAfterCreepMargin),
    Number(116, AT(lCreepOutsideMin), 71, 6, kAfterCreepMargin),
    Number(117, AT(lPaperFace), 72, 6),
    Number(118, AT(lPageSeparation), 73, 6),
    Number(119, AT(lNearStandard), 74, 6),
    Number(120, AT(lReduceFont), 75, 6),
    Number(121, AT(lJobPause), 76, 6),
    Number(122, AT(lJobSave), 77, 6),
    Number(123, AT(lJobPrintAndSave), 78, 6),
    Pair(124, kPair32, AT(alCustomSizeMax), 7, 16),
    Pair(125, kPair32, AT(alCustomSizeMin), 7, 16),
    Number(126, AT(lFolding), 79, 6),
    List(127, AT(cMediaTypeLongNames), AT(pMediaTypeLongNames), kName260, 3, 16),
};

#undef AT

constexpr int ListFieldCount() {
  int n = 0;
  for (const BlockField &f : kFields) n += f.form == kList;
  return n;
}
constexpr int kListFields = ListFieldCount();

// The library's own record beside each block, in the same region.
struct Ledger {
  Ledger *next;
  AllCapabilities *block;
  uint8_t *bitmap;
  void *lists[kListFields];
};
constexpr size_t kLedgerAt = (sizeof(AllCapabilities) + alignof(Ledger) - 1) / alignof(Ledger) * alignof(Ledger);
constexpr size_t kRegionBytes = kLedgerAt + sizeof(Ledger);

std::mutex gChainLock;
Ledger *gChain = nullptr;
std::atomic<int> gCodesFetched{0};

void Put32(AllCapabilities *block, uint16_t at, int32_t value) {
  std::memcpy(reinterpret_cast<uint8_t *>(block) + at, &value, sizeof value);
}
void PutPointer(AllCapabilities *block, uint16_t at, void *pointer) {
  std::memcpy(reinterpret_cast<uint8_t *>(block) + at, &pointer, sizeof pointer);
}

void FreeRegion(Ledger *ledger) {
  for (void *list : ledger->lists) CfgFree(list);
  CfgFree(ledger->bitmap);
  VirtualFree(ledger->block, 0, MEM_RELEASE);
}

Ledger *NewRegion() {
  MEM_ADDRESS_REQUIREMENTS low{};
  low.HighestEndingAddress = reinterpret_cast<PVOID>(kHighestBlockByte);
  MEM_EXTENDED_PARAMETER parameter{};
  parameter.Type = MemExtendedParameterAddressRequirements;
  parameter.Pointer = &low;
  auto *region = static_cast<uint8_t *>(
      VirtualAlloc2(nullptr, nullptr, kRegionBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, &parameter, 1));
  if (!region || reinterpret_cast<uintptr_t>(region) + kRegionBytes - 1 > kHighestBlockByte) {
    if (region) VirtualFree(region, 0, MEM_RELEASE);
    return nullptr;
  }
  auto *ledger = reinterpret_cast<Ledger *>(region + kLedgerAt);
  ledger->block = reinterpret_cast<AllCapabilities *>(region);
  return ledger;
}

// Fetches one field → false when the block fails.
bool Fetch(ApiSession *session, Ledger *ledger, int &lists, const BlockField &field, int32_t &answer) {
  AllCapabilities *block = ledger->block;
  auto *at = reinterpret_cast<uint8_t *>(block) + field.at;
  switch (field.form) {
    case kNumber:
      answer = ApiDispatchCapability(session, field.code, nullptr);
      Put32(block, field.at, answer);
      return true;
    case kPair16:
      answer = ApiDispatchCapability(session, field.code, at);
      Put32(block, field.at, answer);
      return true;
    case kPair32:
      answer = ApiDispatchCapability(session, field.code, at);
      return true;
    case kList:
      break;
  }
  const int32_t least = field.condition == kAfterWatermark ? 1 : 0;
  const int32_t count = ApiDispatchCapability(session, field.code, nullptr);
  if (count < least) {
    // A model without emulations reports it by last error 3; the field stays empty.
    return count < 0 && field.code == MELVDRV_CAP_EMULATIONS &&
           CfgGetConstant(session->context, ConstantSlot::DriverType) == 1;
  }
  if (count == 0) return true;
  void *list = CfgAlloc(static_cast<size_t>(count) * field.element);
  if (!list) return false;
  ledger->lists[lists++] = list;
  const int32_t filled = ApiDispatchCapability(session, field.code, list);
  if (filled < 1) return false;
  Put32(block, field.at, filled);
  PutPointer(block, field.pointerAt, list);
  return true;
}

}  // namespace

int32_t ApiBuildAllCapabilities(ApiSession *session) {
  Ledger *ledger = session ? NewRegion() : nullptr;
  bool ok = ledger != nullptr;
  if (ok) {
    const int32_t size = ApiSupportedStatusBitmap(nullptr);
    ledger->bitmap = static_cast<uint8_t *>(CfgAlloc(static_cast<size_t>(size)));
    ok = ledger->bitmap && ApiSupportedStatusBitmap(ledger->bitmap) >= 1;
    if (ok) PutPointer(ledger->block, 0, ledger->bitmap);
  }
  const int32_t version = ApiGetEffectiveVersion();
  const uint32_t statusCodes = static_cast<uint32_t>(ApiSupportedStatusBitmap(nullptr)) * 8;
  int32_t watermark = 0, shiftMargin = 0, creepMargin = 0;
  int lists = 0, fetched = 0;
  for (const BlockField &field : kFields) {
    if (!ok) break;
    if (version < field.version || field.status > statusCodes || !ApiCodeSetHas(ledger->bitmap, field.status)) continue;
    if ((field.condition == kAfterWatermark && watermark == 0) ||
        (field.condition == kAfterShiftMargin && shiftMargin == 0) ||
        (field.condition == kAfterCreepMargin && creepMargin == 0))
      continue;
    int32_t answer = 0;
    ++fetched;
    ok = Fetch(session, ledger, lists, field, answer);
    if (field.code == MELVDRV_CAP_WATERMARK) watermark = answer;
    if (field.code == MELVDRV_CAP_SHIFT_MARGIN) shiftMargin = answer;
    if (field.code == MELVDRV_CAP_CREEP_MARGIN) creepMargin = answer;
  }
  gCodesFetched.store(fetched, std::memory_order_relaxed);
  if (!ok) {
    if (ledger) FreeRegion(ledger);
    ApiSetLastError(session, kResourceError);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(gChainLock);
    ledger->next = gChain;
    gChain = ledger;
  }
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(ledger->block));
}

int32_t ApiFreeAllCapabilities(void *block) {
  if (!block) return 1;
  Ledger *found = nullptr;
  {
    std::lock_guard<std::mutex> lock(gChainLock);
    for (Ledger **link = &gChain; *link; link = &(*link)->next) {
      if ((*link)->block == block) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  if (found) FreeRegion(found);
  return 1;
}

int ApiCountCodesFetched() { return gCodesFetched.load(std::memory_order_relaxed); }

int ApiCountAllCapabilities() {
  std::lock_guard<std::mutex> lock(gChainLock);
  int n = 0;
  for (Ledger *l = gChain; l; l = l->next) ++n;
  return n;
}
