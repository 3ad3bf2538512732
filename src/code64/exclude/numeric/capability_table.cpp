// The capability table: one record per code, its item and the handler
// that answers it. Handlers of one form share a function and read the
// record's item (capability_dispatch.hpp names them).
#include "core/item_ids.hpp"
#include "numeric/capability_dispatch.hpp"

namespace {

using namespace melv::item;
using namespace capability;
using C = CapabilityCode;

// Every Row sets both of the record's middle constants to 1 and leaves its last member empty.
// Unsupported differs only by 0 in the first constant, kNoItem and a null handler.
constexpr CapabilityCommand Row(CapabilityCode code, uint16_t item, CapabilityHandler handler) {
  return {code, 1, 1, item, handler, {}};
}
// No handler: never supported.
constexpr CapabilityCommand Unsupported(CapabilityCode code) { return {code, 0, 1, kNoItem, nullptr, {}}; }

// Row i answers code i+1. Shared handlers such as AllowedValues, Active, Offered and RangeMaxUnits
// read the row's item, so codes that use them differ only by item. Handlers such as Resolutions
// and StampPlanes ignore the item, and their rows name kNoItem. Reserved codes keep their place
// with an Unsupported row, so later rows stay in step.
constexpr CapabilityCommand kFirstPart[kCapabilityFirstPart] = {
    Row(C::kAlways, kNoItem, Always),
    Row(C::kDefaultSources, dmDefaultSource, AllowedValues),
    Row(C::kDefaultSourceNames, dmDefaultSource, BinNames),
    Row(C::kMediaTypes, kdmMediaType, AllowedValues),
    Row(C::kMediaTypeNames, kdmMediaType, MediaTypeNames),
    Row(C::kOutputTrays, kdmOutputTrayID, OutputTrays),
    Row(C::kOutputTrayNames, kdmOutputTrayID, OutputTrayNames),
    Row(C::kColor, dmColor, Color),
    Row(C::kLandscape, kNoItem, Landscape),
    Row(C::kPapers, dmPaperSize, Papers),
    Row(C::kPaperNames, dmPaperSize, PaperNames),
    Row(C::kPaperExtents, dmPaperSize, PaperExtents),
    Row(C::kCustomSizeMax, kNoItem, CustomSizeMax16),
    Row(C::kCustomSizeMin, kNoItem, CustomSizeMin16),
    Row(C::kOutputPapers, kdmOutPaperSize, AllowedValues),
    Row(C::kOutputPaperNames, kdmOutPaperSize, OutputPaperNames),
    Row(C::kMaxCopies, dmCopies, MaxCopies),
    Row(C::kPrintMethods, kdmPrnMethod, PrintMethods),
    Row(C::kScaleTypes, kdmScaleType, ScaleTypes),
    Row(C::kScaleMax, kNoItem, ScaleMax),
    Row(C::kScaleMin, kNoItem, ScaleMin),
    Row(C::kCover, kdmFuncSelectCover, Cover),
    Row(C::kMarkSheet, kdmFuncSelectMark, MarkSheet),
    Row(C::kNup, kNoItem, Always),
    Row(C::kDuplex, kNoItem, Duplex),
    Row(C::kMarginOddMax, kdmMarginOdd, RangeMaxUnits),
    Row(C::kMarginOddMin, kdmMarginOdd, RangeMinUnits),
    Row(C::kMarginEvenMax, kdmMarginEven, RangeMaxUnits),
    Row(C::kMarginEvenMin, kdmMarginEven, RangeMinUnits),
    Row(C::kWatermarkKinds, kNoItem, WatermarkKinds),
    Row(C::kWatermark, kdmFuncSelectWaterMark, Offered),
    Row(C::kStampIds, kNoItem, StampIds),
    Row(C::kStampTexts, kNoItem, StampTexts),
    Row(C::kShiftMargin, kNoItem, ShiftMargin),
    Row(C::kShiftXMax, kdmShiftMarginX, RangeMaxUnits),
    Row(C::kShiftXMin, kdmShiftMarginX, RangeMinUnits),
    Row(C::kShiftYMax, kdmShiftMarginY, RangeMaxUnits),
    Row(C::kShiftYMin, kdmShiftMarginY, RangeMinUnits),
    Row(C::kSortTypes, kdmSortType, AllowedValues),
    Row(C::kStapleTypes, kdmStapleType, AllowedValues),
    Row(C::kPunchTypes, kdmPunchType, AllowedValues),
    Row(C::kOutputDirection, kdmExtOutputDirection, Active),
    Row(C::kOrderlyOutput, kdmExtOutputOrderly, Offered),
    Row(C::kWhitePaper, kdmExtOutputWhitePaper, Active),
    Row(C::kEmulations, kdmEmulation, Emulations),
    Row(C::kUserId, kdmUserID, Active),
    Row(C::kPrintAreas, kdmExtPrintArea, EnabledValues),
    Row(C::kPaperRotation, kdmExtOutputPaperRotation, Active),
    Row(C::kJobBinder, kNoItem, JobBinder),
    Row(C::kHardDisk, kdmOutputOptionTypeHDD, HardDisk),
    Row(C::kHardDisk2, kdmOutputOptionTypeHDD, HardDisk),
    Row(C::kStoredJobs, kdmActionStored, Offered),
    Row(C::kOverlayJobs, kdmActionOverlay, Offered),
    Row(C::kResolutions, kNoItem, Resolutions),
    Row(C::kColorPlanes, kdmPlaneUseCMYKCyan, Active),
    Row(C::kMarkPaperTypes, kdmMarkPaperType, MarkPaperTypes),
    Row(C::kFunctionBit2, kNoItem, ApiFlagBit),
    Unsupported(C::kReserved58),
    Unsupported(C::kReserved59),
    Row(C::kAdjustMode, kdmAdjustMode, Active),
    Row(C::kColorModes, kdmColorMode, ColorModes),
    Row(C::kBrightness, kdmBrightness, Active),
    Row(C::kContrast, kdmContrast, Active),
    Row(C::kSaturation, kdmSaturation, Active),
    Row(C::kColorBalance, kdmColorBalanceR, Active),
    Row(C::kStapleTypesEnabled, kdmStapleType, EnabledWhenAllowed),
    Row(C::kPunchTypesEnabled, kdmPunchType, EnabledWhenAllowed),
    Unsupported(C::kReserved68),
    Row(C::kA4Fit, kdmExtOutput2A4Fit, Active),
    Row(C::kColorRevision, kdmQualityFuncColorRevision, Active),
    Row(C::kHeaderFooter, kdmHFFuncSelectDate, Active),
    Row(C::kEmfSpool, kdmExtOutputEMFSpool, Active),
    Row(C::kImagePrint, kdmImagePrint, Active),
    Row(C::kVersion10, kNoItem, VersionAtLeast),
    Row(C::kFoldTypes, kdmFuncSelectFold, FoldTypes),
    Row(C::kSeparationCycleMax, kdmSeparationSheetCycle, SeparationCycle),
    Row(C::kStampPlanes, kNoItem, StampPlanes),
    Row(C::kWatermarkOrder, wdmWMFuncSelectOrder, Offered),
    Row(C::kHeaderFooterOrder, kdmHFFuncSelectOrder, Offered),
    Row(C::kJobComplete, kdmFunc2SelectJobComplete, OfferedFree),
    Row(C::kJobError, kdmFunc2SelectJobErr, OfferedFree),
    Row(C::kAuthentication, kdmPrnFuncAuthenticationMode, Authentication),
    Row(C::kJobPasswordLength, kdmJOBPassword, TextLimit),
    Row(C::kCopyProtect, kdmFuncSelectCopyProtect, Offered),
    Row(C::kPresets, kNoItem, Presets),
    Row(C::kPresetNames, kNoItem, PresetNames),
    Row(C::kPreview, kdmPreviewPrint, Offered),
    Row(C::kManualTrayOrientation, kdmExtOutput2OrientationManualTray, Offered),
    Row(C::kAuthenticationMode, kdmPrnFuncAuthenticationMode, AuthenticationMode),
    Row(C::kUserNameLength, wdmAuthenticationUserName, TextLimit),
    Row(C::kPasswordLength, wdmAuthenticationPassword, TextLimit),
    Row(C::kAuthenticationKinds, kdmPrnFuncAuthenticationMode, AuthenticationKinds),
    Row(C::kLoadShares, kdmLoadShare, LoadShares),
    Row(C::kIndexRotation, kdmExtOutputIndexRotation, Offered),
    Row(C::kVersion13, kNoItem, VersionAtLeast),
    Row(C::kBackCover, kdmFuncSelectBack, Offered),
    Row(C::kReverseCover, kdmFuncSelectReverseCover, Offered),
    Row(C::kCoverMedia, kNoItem, CoverMedia),
    Row(C::kChapters, kdmFuncSelectChapter, Offered),
    Row(C::kChapterMax, wdmChapterMax, ChapterMax),
    Row(C::kNupLayout, kdmNupLayout, Offered),
    Row(C::kBookLayout, kdmBookLayout, Offered),
    Row(C::kDuplexTypesOn, kdmDuplexType, DuplexTypesOn),
    Row(C::kDuplexTypes, kdmDuplexType, DuplexTypes),
    Row(C::kNupKinds, kdmNUPType, NupKinds),
    Row(C::kNupTypesAll, kdmNUPType, NupTypesAll),
    Row(C::kColors, dmColor, Colors),
    Row(C::kEdgeCorner, kdmFunc2SelectEdgeCorner, Offered),
    Row(C::kCornerPositions, kdmCornerPosi, CornerPositions),
    Row(C::kMarginOverlap, kdmFuncSelectMarginOverlap, MarginOverlap),
    Row(C::kCropMarks, kdmFuncSelectCrops, Offered),
    Row(C::kCreepMargin, kdmCreepMarginInside, Offered),
    Row(C::kCreepInsideMax, kdmCreepMarginInside, RangeMaxUnits),
    Row(C::kCreepInsideMin, kdmCreepMarginInside, RangeMinUnits),
    Row(C::kCreepOutsideMax, kdmCreepMarginOutside, RangeMaxUnits),
    Row(C::kCreepOutsideMin, kdmCreepMarginOutside, RangeMinUnits),
    Row(C::kPaperFace, kdmExtOutput2PaperFace, Offered),
    Row(C::kPageSeparation, kNoItem, ApiFlagBit),
    Row(C::kNearStandard, kdmExtOutput2NearStandard, Offered),
    Row(C::kReduceFont, kdmPrnFuncReduceFont, Offered),
    Row(C::kJobPause, kdmActionPause, Offered),
    Row(C::kJobSave, kdmActionSave, Offered),
    Row(C::kJobPrintAndSave, kdmActionPrintAndSave, Offered),
    Row(C::kCustomSizeMax32, kNoItem, CustomSizeMax32),
    Row(C::kCustomSizeMin32, kNoItem, CustomSizeMin32),
    Row(C::kFolding, kdmFunc2SelectFolding, Folding),
    Row(C::kMediaTypeLongNames, kdmMediaType, MediaTypeLongNames),
};

// Row i answers code kCapabilitySecondFirst plus i. The array's size comes from the range, so the
// initializers must cover every code in it.
constexpr CapabilityCommand kSecondPart[kCapabilitySecondLast - kCapabilitySecondFirst + 1] = {
    Row(C::kAdjustObject, kdmAdjustObject, Active),
    Row(C::kBrightnessMax, kdmBrightness, RangeMaxWord),
    Row(C::kBrightnessMin, kdmBrightness, RangeMinWord),
    Row(C::kContrastMax, kdmContrast, RangeMaxWord),
    Row(C::kContrastMin, kdmContrast, RangeMinWord),
    Row(C::kSaturationMax, kdmSaturation, RangeMaxWord),
    Row(C::kSaturationMin, kdmSaturation, RangeMinWord),
    Row(C::kColorBalanceMax, kdmColorBalanceR, RangeMaxWord),
    Row(C::kColorBalanceMin, kdmColorBalanceR, RangeMinWord),
    Row(C::kPrintMacros, kdmPrintMacro, EnabledValues),
    Row(C::kPrintMacroNames, kdmPrintMacro, MacroNames),
    Row(C::kBalanceMacros, kdmBalanceMacro, EnabledValues),
    Row(C::kBalanceMacroNames, kdmBalanceMacro, MacroNames),
    Row(C::kUserMacro, kdmUseUserMacro, Active),
    Row(C::kUserMacros, kdmUserPrintMacro, UserMacros),
    Row(C::kUserMacroNames, kdmUserPrintMacro, UserMacroNames),
    Row(C::kEcoColor, kdmQualityFuncEcoColor, Active),
    Row(C::kTonerSavePage, kdmFuncSelectTonerSave, TonerSavePage),
    Row(C::kTonerSaveValues, kdmTonerSave, TonerSaveValues),
    Row(C::kColorMatching, kdmColorMatching, ColorMatching),
    Row(C::kIcmTypes, kdmICMType, WhenColorMatching),
    Row(C::kIcmIntents, kdmICMIntent, WhenColorMatching),
    Row(C::kIcmIntentNames, kdmICMIntent, IcmIntentNames),
    Row(C::kPrinterSide, kdmExtOutputprinterSide, Active),
    Row(C::kColorMatchingModes, kdmColorMatchingMode, ColorMatchingModes),
    Row(C::kColorMatchingModeNames, kdmColorMatchingMode, ColorMatchingModeNames),
};

// A single code outside both ranges, found by exact match in ApiCapabilityRecord.
constexpr CapabilityCommand kMachineColorRow = Row(C::kMachineColor, kdmMachineTypeColor, MachineColor);

// The tables are in code order: the row of code c is c's own.
constexpr bool InCodeOrder() {
  // Compares each row's code with the code its position stands for, in both tables.
  for (uint32_t i = 0; i < kCapabilityFirstPart; ++i)
    if (CodeNumber(kFirstPart[i].code) != i + 1) return false;
  for (uint32_t i = 0; i < sizeof kSecondPart / sizeof kSecondPart[0]; ++i)
    if (CodeNumber(kSecondPart[i].code) != kCapabilitySecondFirst + i) return false;
  return true;
}
// A row added, dropped or moved would shift every later lookup onto the wrong handler. This check
// makes that a compile error instead.
static_assert(InCodeOrder(), "capability rows in code order");

}  // namespace

// Maps a code to its row by offset. Code 1 gives kFirstPart[0], the kAlways row, and
// kCapabilitySecondFirst+1 gives the kBrightnessMax row. Code 0, codes between or beyond the
// ranges, and anything but kCapabilityMachineColor give nullptr. Reserved codes give a row whose
// handler is null rather than nullptr.
const CapabilityCommand *ApiCapabilityRecord(uint32_t code) {
  if (code >= 1 && code <= kCapabilityFirstPart) return &kFirstPart[code - 1];
  if (code >= kCapabilitySecondFirst && code <= kCapabilitySecondLast) return &kSecondPart[code - kCapabilitySecondFirst];
  return code == kCapabilityMachineColor ? &kMachineColorRow : nullptr;
}
