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

using C = CapabilityCode;
using S = StatusCode;

// Builds one AllCapabilities block by walking kFields in table order. A row is skipped unless the
// effective version reaches its version, its status code's bit is set in the supported-status
// bitmap, and its condition's earlier answer is nonzero. For each remaining row, Fetch asks
// ApiDispatchCapability for the number, pair or list and writes it at the row's offset. The block
// and a Ledger share one committed region placed at or below kHighestBlockByte, and the Ledger
// records the bitmap and every list so FreeRegion can release them. A finished block is pushed on
// gChain under gChainLock, and ApiFreeAllCapabilities releases only blocks it finds on that chain.
constexpr uintptr_t kHighestBlockByte = 0x7FFFFFFF;  // the block's address fits a positive 32-bit value

// kNumber fields hold the dispatch's 32-bit answer. For kPair16 and kPair32 the dispatch is handed
// the field's own address to fill. kList fields are a count at at and a pointer at pointerAt to a
// separately allocated array.
enum FieldForm : uint8_t { kNumber, kPair16, kPair32, kList };
// Names the earlier answer that must be nonzero before a row is fetched: kWatermark, kShiftMargin
// or kCreepMargin. kAfterWatermark lists also need a count of at least 1.
enum Condition : uint8_t { kAlways, kAfterWatermark, kAfterShiftMargin, kAfterCreepMargin };

// One row of the table; at, pointerAt and element are byte offsets and sizes within
// AllCapabilities, so rows address fields without naming them.
struct BlockField {
  CapabilityCode code;
  FieldForm form;
  uint16_t at;          // the value, or the list's count
  uint16_t pointerAt;   // the list's pointer
  uint16_t element;     // bytes of a list entry
  StatusCode status;    // the status code whose bit in the code-0 answer must be set
  // Rows here use 0, 6, 14 or 16, and a row is skipped while ApiGetEffectiveVersion returns less.
  // So with version 6, the rows marked 14 and 16 stay zero in the block.
  uint8_t version;      // the least effective version, 0 for none
  Condition condition;
};

// Turns a member of AllCapabilities into its byte offset, narrowed to the uint16_t that BlockField
// stores.
#define AT(field) static_cast<uint16_t>(offsetof(AllCapabilities, field))

// Number rows carry no pointer offset or element size; version and condition default to none.
constexpr BlockField Number(CapabilityCode code, uint16_t at, StatusCode status, uint8_t version = 0,
                            Condition condition = kAlways) {
  return {code, kNumber, at, 0, 0, status, version, condition};
}
// Pair rows take the form as an argument so one helper serves 16-bit and 32-bit pairs; they never
// carry a condition.
constexpr BlockField Pair(CapabilityCode code, FieldForm form, uint16_t at, StatusCode status, uint8_t version = 0) {
  return {code, form, at, 0, 0, status, version, kAlways};
}
// For a list, at is the count member and pointer the pointer member; element is the size of one
// entry, used to size the allocation.
constexpr BlockField List(CapabilityCode code, uint16_t count, uint16_t pointer, uint16_t element, StatusCode status,
                          uint8_t version = 0, Condition condition = kAlways) {
  return {code, kList, count, pointer, element, status, version, condition};
}

// Entry sizes for list rows: a 32-bit value, or one of the fixed name records or the extent record
// from melvexc.h.
constexpr uint16_t kValue = sizeof(int32_t), kName24 = sizeof(MelvDrvName24), kName64 = sizeof(MelvDrvName64),
                   kName260 = sizeof(MelvDrvName260), kExtent = sizeof(MelvDrvExtent);

// In the order the fields are fetched: a condition's code comes first.
constexpr BlockField kFields[] = {
    Number(C::kAlways, AT(lAlways), S::kSettingsFile),
    List(C::kDefaultSources, AT(cDefaultSources), AT(pDefaultSources), kValue, S::kDefaultSource),
    List(C::kDefaultSourceNames, AT(cDefaultSourceNames), AT(pDefaultSourceNames), kName24, S::kDefaultSource),
    List(C::kMediaTypes, AT(cMediaTypes), AT(pMediaTypes), kValue, S::kMediaType),
    List(C::kMediaTypeNames, AT(cMediaTypeNames), AT(pMediaTypeNames), kName64, S::kMediaType),
    List(C::kOutputTrays, AT(cOutputTrays), AT(pOutputTrays), kValue, S::kOutputTray),
    List(C::kOutputTrayNames, AT(cOutputTrayNames), AT(pOutputTrayNames), kName64, S::kOutputTray),
    Number(C::kColor, AT(lColor), S::kColor),
    Number(C::kLandscape, AT(lLandscape), S::kOrientation),
    List(C::kPapers, AT(cPapers), AT(pPapers), kValue, S::kPaperSize),
    List(C::kPaperNames, AT(cPaperNames), AT(pPaperNames), kName64, S::kPaperSize),
    List(C::kPaperExtents, AT(cPaperExtents), AT(pPaperExtents), kExtent, S::kPaperSize),
    Pair(C::kCustomSizeMax, kPair16, AT(awCustomSizeMax), S::kPaperSize),
    Pair(C::kCustomSizeMin, kPair16, AT(awCustomSizeMin), S::kPaperSize),
    List(C::kOutputPapers, AT(cOutputPapers), AT(pOutputPapers), kValue, S::kOutputPaper),
    List(C::kOutputPaperNames, AT(cOutputPaperNames), AT(pOutputPaperNames), kName64, S::kOutputPaper),
    Number(C::kMaxCopies, AT(lMaxCopies), S::kCopies),
    List(C::kPrintMethods, AT(cPrintMethods), AT(pPrintMethods), kValue, S::kJobType),
    Number(C::kScaleTypes, AT(lScaleTypes), S::kScale),
    Pair(C::kScaleMax, kPair16, AT(awScaleMax), S::kScale),
    Pair(C::kScaleMin, kPair16, AT(awScaleMin), S::kScale),
    Number(C::kCover, AT(lCover), S::kCover),
    Number(C::kMarkSheet, AT(lMarkSheet), S::kMarkSheet),
    Number(C::kNup, AT(lNup), S::kNup),
    Number(C::kDuplex, AT(lDuplex), S::kDuplex),
    Number(C::kMarginOddMax, AT(lMarginOddMax), S::kDuplex),
    Number(C::kMarginOddMin, AT(lMarginOddMin), S::kDuplex),
    Number(C::kMarginEvenMax, AT(lMarginEvenMax), S::kDuplex),
    Number(C::kMarginEvenMin, AT(lMarginEvenMin), S::kDuplex),
    List(C::kWatermarkKinds, AT(cWatermarkKinds), AT(pWatermarkKinds), kValue, S::kWatermark),
    Number(C::kWatermark, AT(lWatermark), S::kWatermarkSelect),
    List(C::kStampIds, AT(cStampIds), AT(pStampIds), kValue, S::kWatermarkSelect, 0, kAfterWatermark),
    List(C::kStampTexts, AT(cStampTexts), AT(pStampTexts), kName64, S::kWatermarkSelect, 0, kAfterWatermark),
    Number(C::kShiftMargin, AT(lShiftMargin), S::kMarginShift),
    Number(C::kShiftXMax, AT(lShiftXMax), S::kMarginShift, 0, kAfterShiftMargin),
    Number(C::kShiftXMin, AT(lShiftXMin), S::kMarginShift, 0, kAfterShiftMargin),
    Number(C::kShiftYMax, AT(lShiftYMax), S::kMarginShift, 0, kAfterShiftMargin),
    Number(C::kShiftYMin, AT(lShiftYMin), S::kMarginShift, 0, kAfterShiftMargin),
    List(C::kSortTypes, AT(cSortTypes), AT(pSortTypes), kValue, S::kSort),
    List(C::kStapleTypes, AT(cStapleTypes), AT(pStapleTypes), kValue, S::kStaple),
    List(C::kPunchTypes, AT(cPunchTypes), AT(pPunchTypes), kValue, S::kPunch),
    Number(C::kOutputDirection, AT(lOutputDirection), S::kOutputDirection),
    Number(C::kOrderlyOutput, AT(lOrderlyOutput), S::kOrderlyOutput),
    Number(C::kWhitePaper, AT(lWhitePaper), S::kWhitePaper),
    List(C::kEmulations, AT(cEmulations), AT(pEmulations), kValue, S::kEmulation),
    Number(C::kUserId, AT(lUserId), S::kUserId),
    List(C::kPrintAreas, AT(cPrintAreas), AT(pPrintAreas), kValue, S::kPrintArea),
    Number(C::kPaperRotation, AT(lPaperRotation), S::kRotation),
    Number(C::kJobBinder, AT(lJobBinder), S::kJobBinder),
    Number(C::kHardDisk, AT(lHardDisk), S::kProofPrint),
    Number(C::kHardDisk2, AT(lHardDisk2), S::kSecurePrint),
    Number(C::kStoredJobs, AT(lStoredJobs), S::kStoredJob),
    Number(C::kOverlayJobs, AT(lOverlayJobs), S::kOverlayJob),
    List(C::kResolutions, AT(cResolutions), AT(pResolutions), kValue, S::kResolution),
    Number(C::kColorPlanes, AT(lColorPlanes), S::kPlanes),
    List(C::kMarkPaperTypes, AT(cMarkPaperTypes), AT(pMarkPaperTypes), kValue, S::kMarkSheet),
    Number(C::kFunctionBit2, AT(lFunctionBit2), S::kFunctionBit2),
    List(C::kStapleTypesEnabled, AT(cStapleTypesEnabled), AT(pStapleTypesEnabled), kValue, S::kStaple, 6),
    List(C::kPunchTypesEnabled, AT(cPunchTypesEnabled), AT(pPunchTypesEnabled), kValue, S::kPunch, 6),
    Number(C::kAdjustMode, AT(lAdjustMode), S::kAdjustMode, 6),
    Number(C::kAdjustObject, AT(lAdjustObject), S::kAdjustObject, 6),
    List(C::kColorModes, AT(cColorModes), AT(pColorModes), kValue, S::kColorMode, 6),
    Number(C::kBrightness, AT(lBrightness), S::kBrightness, 6),
    Number(C::kBrightnessMax, AT(lBrightnessMax), S::kBrightness, 6),
    Number(C::kBrightnessMin, AT(lBrightnessMin), S::kBrightness, 6),
    Number(C::kContrast, AT(lContrast), S::kContrast, 6),
    Number(C::kContrastMax, AT(lContrastMax), S::kContrast, 6),
    Number(C::kContrastMin, AT(lContrastMin), S::kContrast, 6),
    Number(C::kSaturation, AT(lSaturation), S::kSaturation, 6),
    Number(C::kSaturationMax, AT(lSaturationMax), S::kSaturation, 6),
    Number(C::kSaturationMin, AT(lSaturationMin), S::kSaturation, 6),
    Number(C::kColorBalance, AT(lColorBalance), S::kColorBalance, 6),
    Number(C::kColorBalanceMax, AT(lColorBalanceMax), S::kColorBalance, 6),
    Number(C::kColorBalanceMin, AT(lColorBalanceMin), S::kColorBalance, 6),
    List(C::kPrintMacros, AT(cPrintMacros), AT(pPrintMacros), kValue, S::kPrintMacro, 6),
    List(C::kPrintMacroNames, AT(cPrintMacroNames), AT(pPrintMacroNames), kName64, S::kPrintMacro, 6),
    List(C::kBalanceMacros, AT(cBalanceMacros), AT(pBalanceMacros), kValue, S::kBalanceMacro, 6),
    List(C::kBalanceMacroNames, AT(cBalanceMacroNames), AT(pBalanceMacroNames), kName64, S::kBalanceMacro, 6),
    Number(C::kUserMacro, AT(lUserMacro), S::kUseUserMacro, 6),
    List(C::kUserMacros, AT(cUserMacros), AT(pUserMacros), kValue, S::kUserPrintMacro, 6),
    List(C::kUserMacroNames, AT(cUserMacroNames), AT(pUserMacroNames), kName64, S::kUserPrintMacro, 6),
    Number(C::kA4Fit, AT(lA4Fit), S::kA4Fit, 6),
    Number(C::kEcoColor, AT(lEcoColor), S::kEcoColor, 6),
    Number(C::kTonerSavePage, AT(lTonerSavePage), S::kTonerSave, 6),
    List(C::kTonerSaveValues, AT(cTonerSaveValues), AT(pTonerSaveValues), kValue, S::kTonerSave, 6),
    Number(C::kColorRevision, AT(lColorRevision), S::kColorRevision, 6),
    Number(C::kHeaderFooter, AT(lHeaderFooter), S::kHeaderFooter, 6),
    Number(C::kEmfSpool, AT(lEmfSpool), S::kEmfSpool, 6),
    Number(C::kImagePrint, AT(lImagePrint), S::kImagePrint, 6),
    Number(C::kVersion10, AT(lVersion10), S::kCommand, 6),
    List(C::kFoldTypes, AT(cFoldTypes), AT(pFoldTypes), kValue, S::kFold, 6),
    Number(C::kSeparationCycleMax, AT(lSeparationCycleMax), S::kSort, 6),
    List(C::kStampPlanes, AT(cStampPlanes), AT(pStampPlanes), kValue, S::kWatermark, 6),
    Number(C::kWatermarkOrder, AT(lWatermarkOrder), S::kWatermark, 6),
    Number(C::kHeaderFooterOrder, AT(lHeaderFooterOrder), S::kHeaderFooter, 6),
    Number(C::kJobComplete, AT(lJobComplete), S::kJobComplete, 6),
    Number(C::kJobError, AT(lJobError), S::kJobError, 6),
    Number(C::kAuthentication, AT(lAuthentication), S::kAuthenticationMode, 6),
    Number(C::kJobPasswordLength, AT(lJobPasswordLength), S::kJobType, 6),
    Number(C::kColorMatching, AT(lColorMatching), S::kColorMatching, 6),
    List(C::kIcmTypes, AT(cIcmTypes), AT(pIcmTypes), kValue, S::kIcmType, 6),
    List(C::kIcmIntents, AT(cIcmIntents), AT(pIcmIntents), kValue, S::kIcmIntent, 6),
    List(C::kIcmIntentNames, AT(cIcmIntentNames), AT(pIcmIntentNames), kName64, S::kIcmIntent, 6),
    Number(C::kPrinterSide, AT(lPrinterSide), S::kPrinterSide, 6),
    List(C::kColorMatchingModes, AT(cColorMatchingModes), AT(pColorMatchingModes), kValue, S::kColorMatchingMode, 6),
    List(C::kColorMatchingModeNames, AT(cColorMatchingModeNames), AT(pColorMatchingModeNames), kName64,
         S::kColorMatchingMode, 6),
    List(C::kPresets, AT(cPresets), AT(pPresets), kValue, S::kPreset, 6),
    List(C::kPresetNames, AT(cPresetNames), AT(pPresetNames), kName64, S::kPreset, 6),
    Number(C::kCopyProtect, AT(lCopyProtect), S::kCopyProtect, 6),
    Number(C::kPreview, AT(lPreview), S::kPreview, 6),
    Number(C::kManualTrayOrientation, AT(lManualTrayOrientation), S::kManualTrayOrientation, 6),
    Number(C::kAuthenticationMode, AT(lAuthenticationMode), S::kAuthentication, 6),
    Number(C::kUserNameLength, AT(lUserNameLength), S::kAuthentication, 6),
    Number(C::kPasswordLength, AT(lPasswordLength), S::kAuthentication, 6),
    List(C::kAuthenticationKinds, AT(cAuthenticationKinds), AT(pAuthenticationKinds), kValue, S::kNetworkKey, 6),
    List(C::kLoadShares, AT(cLoadShares), AT(pLoadShares), kValue, S::kLoadShare, 6),
    Number(C::kIndexRotation, AT(lIndexRotation), S::kIndexRotation, 6),
    Number(C::kVersion13, AT(lVersion13), S::kTray, 6),
    Number(C::kBackCover, AT(lBackCover), S::kBackCover, 6),
    Number(C::kReverseCover, AT(lReverseCover), S::kReverseCover, 6),
    Number(C::kCoverMedia, AT(lCoverMedia), S::kCoverMedia, 6),
    Number(C::kChapters, AT(lChapters), S::kChapters, 6),
    Number(C::kChapterMax, AT(lChapterMax), S::kChapters, 6),
    Number(C::kNupLayout, AT(lNupLayout), S::kRotation, 14),
    Number(C::kBookLayout, AT(lBookLayout), S::kRotation, 14),
    List(C::kDuplexTypesOn, AT(cDuplexTypesOn), AT(pDuplexTypesOn), kValue, S::kDuplex, 14),
    List(C::kDuplexTypes, AT(cDuplexTypes), AT(pDuplexTypes), kValue, S::kDuplex, 14),
    List(C::kNupKinds, AT(cNupKinds), AT(pNupKinds), kValue, S::kNup, 14),
    List(C::kNupTypesAll, AT(cNupTypesAll), AT(pNupTypesAll), kValue, S::kNup, 14),
    List(C::kColors, AT(cColors), AT(pColors), kValue, S::kColor, 14),
    Number(C::kEdgeCorner, AT(lEdgeCorner), S::kEdgeCorner, 6),
    List(C::kCornerPositions, AT(cCornerPositions), AT(pCornerPositions), kValue, S::kEdgeCorner, 6),
    Number(C::kMarginOverlap, AT(lMarginOverlap), S::kMarginOverlap, 6),
    Number(C::kCropMarks, AT(lCropMarks), S::kCropMarks, 6),
    Number(C::kCreepMargin, AT(lCreepMargin), S::kCreepMargin, 6),
    Number(C::kCreepInsideMax, AT(lCreepInsideMax), S::kCreepMargin, 6, kAfterCreepMargin),
    Number(C::kCreepInsideMin, AT(lCreepInsideMin), S::kCreepMargin, 6, kAfterCreepMargin),
    Number(C::kCreepOutsideMax, AT(lCreepOutsideMax), S::kCreepMargin, 6, kAfterCreepMargin),
    Number(C::kCreepOutsideMin, AT(lCreepOutsideMin), S::kCreepMargin, 6, kAfterCreepMargin),
    Number(C::kPaperFace, AT(lPaperFace), S::kPaperFace, 6),
    Number(C::kPageSeparation, AT(lPageSeparation), S::kPageSeparation, 6),
    Number(C::kNearStandard, AT(lNearStandard), S::kNearStandard, 6),
    Number(C::kReduceFont, AT(lReduceFont), S::kReduceFont, 6),
    Number(C::kJobPause, AT(lJobPause), S::kJobPause, 6),
    Number(C::kJobSave, AT(lJobSave), S::kJobSave, 6),
    Number(C::kJobPrintAndSave, AT(lJobPrintAndSave), S::kJobPrintAndSave, 6),
    Pair(C::kCustomSizeMax32, kPair32, AT(alCustomSizeMax), S::kPaperSize, 16),
    Pair(C::kCustomSizeMin32, kPair32, AT(alCustomSizeMin), S::kPaperSize, 16),
    Number(C::kFolding, AT(lFolding), S::kFolding, 6),
    List(C::kMediaTypeLongNames, AT(cMediaTypeLongNames), AT(pMediaTypeLongNames), kName260, S::kMediaType, 16),
};

#undef AT

// Counts kList rows at compile time. A build fetches each row at most once, and each fetched list
// adds at most one allocation, so this bounds the Ledger's list slots.
constexpr int ListFieldCount() {
  int n = 0;
  for (const BlockField &f : kFields) n += f.form == kList;
  return n;
}
constexpr int kListFields = ListFieldCount();

// The library's own record beside each block, in the same region.
struct Ledger {
  // Link in gChain, written only when the finished block is pushed.
  Ledger *next;
  // Start of the region, which is also the address handed to the caller.
  AllCapabilities *block;
  // The supported-status bitmap, also stored at offset 0 of the block.
  uint8_t *bitmap;
  // Lists in the order Fetch allocated them; slots past the last used one stay zero from the
  // freshly committed pages.
  void *lists[kListFields];
};
// Rounds the block size up to the Ledger's alignment so the Ledger starts right after the block.
// For example, a 1001-byte block with 8-byte alignment puts the Ledger at 1008.
constexpr size_t kLedgerAt = (sizeof(AllCapabilities) + alignof(Ledger) - 1) / alignof(Ledger) * alignof(Ledger);
constexpr size_t kRegionBytes = kLedgerAt + sizeof(Ledger);

std::mutex gChainLock;
Ledger *gChain = nullptr;
// Written by every build, including one that fails; with builds on several threads the last store
// wins.
std::atomic<int> gCodesFetched{0};

// Writes through memcpy at a byte offset, so the offset need not be aligned for int32_t and no
// typed member access is needed.
void Put32(AllCapabilities *block, uint16_t at, int32_t value) {
  std::memcpy(reinterpret_cast<uint8_t *>(block) + at, &value, sizeof value);
}
// Same as Put32 for a pointer; used for list pointers and for the bitmap at offset 0.
void PutPointer(AllCapabilities *block, uint16_t at, void *pointer) {
  std::memcpy(reinterpret_cast<uint8_t *>(block) + at, &pointer, sizeof pointer);
}

// Frees what the Ledger recorded, never the pointers in the block, so a caller's edits to those
// fields do not change what is released. The region release comes last because the Ledger itself
// lives in that region.
void FreeRegion(Ledger *ledger) {
  for (void *list : ledger->lists) CfgFree(list);
  CfgFree(ledger->bitmap);
  VirtualFree(ledger->block, 0, MEM_RELEASE);
}

Ledger *NewRegion() {
  // Requests a region whose last byte lies at or below kHighestBlockByte, so the address fits the
  // positive 32-bit answer.
  MEM_ADDRESS_REQUIREMENTS low{};
  low.HighestEndingAddress = reinterpret_cast<PVOID>(kHighestBlockByte);
  MEM_EXTENDED_PARAMETER parameter{};
  parameter.Type = MemExtendedParameterAddressRequirements;
  parameter.Pointer = &low;
  auto *region = static_cast<uint8_t *>(
      VirtualAlloc2(nullptr, nullptr, kRegionBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, &parameter, 1));
  // Checks the region's end again; a region that is missing or reaches past the limit is released
  // and reported as nullptr.
  if (!region || reinterpret_cast<uintptr_t>(region) + kRegionBytes - 1 > kHighestBlockByte) {
    if (region) VirtualFree(region, 0, MEM_RELEASE);
    return nullptr;
  }
  // The Ledger sits at kLedgerAt inside the same region; only block is set here, and the rest
  // stays zero from the committed pages.
  auto *ledger = reinterpret_cast<Ledger *>(region + kLedgerAt);
  ledger->block = reinterpret_cast<AllCapabilities *>(region);
  return ledger;
}

// Fetches one field → false when the block fails.
bool Fetch(ApiSession *session, Ledger *ledger, int &lists, const BlockField &field, int32_t &answer) {
  // answer hands the dispatch result back so the build can record the watermark, shift and creep
  // switches; lists is the next free Ledger slot.
  AllCapabilities *block = ledger->block;
  auto *at = reinterpret_cast<uint8_t *>(block) + field.at;
  switch (field.form) {
    case kNumber:
      // A number is a single dispatch with no buffer, and its result is stored at the row's
      // offset.
      answer = ApiDispatchCapability(session, field.code, nullptr);
      Put32(block, field.at, answer);
      return true;
    case kPair16:
      // The dispatch receives the field's address to fill; Put32 then writes its result at that
      // same offset.
      answer = ApiDispatchCapability(session, field.code, at);
      Put32(block, field.at, answer);
      return true;
    case kPair32:
      // A 32-bit pair is left as the dispatch wrote it; the result only reaches the build through
      // answer.
      answer = ApiDispatchCapability(session, field.code, at);
      return true;
    case kList:
      break;
  }
  // Stamp lists, which follow a nonzero watermark answer, must report at least one entry; any
  // other list may report zero.
  const int32_t least = field.condition == kAfterWatermark ? 1 : 0;
  // A first dispatch with no buffer returns the entry count to allocate.
  const int32_t count = ApiDispatchCapability(session, field.code, nullptr);
  // A count below the least fails the whole build, apart from the emulation case below, which
  // leaves the field zero and goes on. For example, a stamp list reporting 0 fails.
  if (count < least) {
    // A model without emulations reports it by last error 3; the field stays empty.
    return count < 0 && field.code == C::kEmulations &&
           CfgGetConstant(session->context, ConstantSlot::DriverType) == 1;
  }
  // An empty list allocates nothing and leaves both its count and pointer zero.
  if (count == 0) return true;
  // count is at least 1 here and element is a fixed record size; for example, 5 entries of 4 bytes
  // take 20 bytes.
  void *list = CfgAlloc(static_cast<size_t>(count) * field.element);
  if (!list) return false;
  // Recorded before the second dispatch so FreeRegion releases the list even if filling it fails.
  ledger->lists[lists++] = list;
  const int32_t filled = ApiDispatchCapability(session, field.code, list);
  // The block reports the filled count rather than the first count, and a fill of 0 or less fails
  // the build.
  if (filled < 1) return false;
  Put32(block, field.at, filled);
  PutPointer(block, field.pointerAt, list);
  return true;
}

}  // namespace

// Returns the block's address as int32_t, or 0. A null session or a failed region, bitmap or field
// frees whatever was made and sets MELVDRV_ERROR_RESOURCE.
int32_t ApiBuildAllCapabilities(ApiSession *session) {
  Ledger *ledger = session ? NewRegion() : nullptr;
  bool ok = ledger != nullptr;
  if (ok) {
    // A null buffer asks for the bitmap's byte size; the second call fills the allocated bitmap
    // and must return at least 1.
    const int32_t size = ApiSupportedStatusBitmap(nullptr);
    ledger->bitmap = static_cast<uint8_t *>(CfgAlloc(static_cast<size_t>(size)));
    ok = ledger->bitmap && ApiSupportedStatusBitmap(ledger->bitmap) >= 1;
    // Offset 0 of the block holds the bitmap pointer, so the caller can see which status codes
    // were supported.
    if (ok) PutPointer(ledger->block, 0, ledger->bitmap);
  }
  const int32_t version = ApiGetEffectiveVersion();
  // Byte size times 8 gives the number of status-code bits. For example, a 32-byte bitmap gives
  // 256, and rows whose status number is higher are skipped without testing a bit.
  const uint32_t statusCodes = static_cast<uint32_t>(ApiSupportedStatusBitmap(nullptr)) * 8;
  // Answers of kWatermark, kShiftMargin and kCreepMargin, kept for the rows that follow them in
  // kFields. A switch that is skipped leaves its dependent rows skipped too.
  int32_t watermark = 0, shiftMargin = 0, creepMargin = 0;
  int lists = 0, fetched = 0;
  for (const BlockField &field : kFields) {
    // A failed fetch stops the walk at once; ok is also false here when no region or bitmap was
    // made.
    if (!ok) break;
    if (version < field.version || CodeNumber(field.status) > statusCodes ||
        !ApiCodeSetHas(ledger->bitmap, CodeNumber(field.status))) continue;
    if ((field.condition == kAfterWatermark && watermark == 0) ||
        (field.condition == kAfterShiftMargin && shiftMargin == 0) ||
        (field.condition == kAfterCreepMargin && creepMargin == 0))
      continue;
    int32_t answer = 0;
    // Counts rows actually sent to Fetch, including one that fails.
    ++fetched;
    ok = Fetch(session, ledger, lists, field, answer);
    if (field.code == C::kWatermark) watermark = answer;
    if (field.code == C::kShiftMargin) shiftMargin = answer;
    if (field.code == C::kCreepMargin) creepMargin = answer;
  }
  gCodesFetched.store(fetched, std::memory_order_relaxed);
  if (!ok) {
    // The ledger is null on this path when no region was made; otherwise everything allocated so
    // far goes with the region.
    if (ledger) FreeRegion(ledger);
    ApiSetLastError(session, MELVDRV_ERROR_RESOURCE);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(gChainLock);
    // Pushed at the head only after a complete build, so a failed build never appears on the
    // chain.
    ledger->next = gChain;
    gChain = ledger;
  }
  // The region ends at or below 0x7FFFFFFF, so the cast keeps the whole address and the value is
  // positive and nonzero.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(ledger->block));
}

// Always returns 1. Only a pointer equal to a chained block's start is released, so a second call
// with the same pointer finds nothing.
int32_t ApiFreeAllCapabilities(void *block) {
  if (!block) return 1;
  Ledger *found = nullptr;
  {
    std::lock_guard<std::mutex> lock(gChainLock);
    // Walks the links by address so the match can be unlinked in place, the head included.
    for (Ledger **link = &gChain; *link; link = &(*link)->next) {
      if ((*link)->block == block) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  // Released after the lock is dropped; the ledger is already off the chain, so no other call can
  // reach it.
  if (found) FreeRegion(found);
  return 1;
}

// Reads the count stored by the most recent build, whether it succeeded or not.
int ApiCountCodesFetched() { return gCodesFetched.load(std::memory_order_relaxed); }

// Counts blocks built and not yet freed by walking the chain under the lock.
int ApiCountAllCapabilities() {
  std::lock_guard<std::mutex> lock(gChainLock);
  int n = 0;
  for (Ledger *l = gChain; l; l = l->next) ++n;
  return n;
}
