// The capability table: one record per code, its item and the handler
// that answers it. Handlers of one form share a function and read the
// record's item (capability_dispatch.hpp names them).
#include "core/item_ids.hpp"
#include "numeric/capability_dispatch.hpp"

namespace {

using namespace melv::item;
using namespace capability;

constexpr CapabilityCommand Row(uint32_t code, uint16_t item, CapabilityHandler handler) {
  return {code, 1, 1, item, handler, {}};
}
// Codes 58, 59 and 68: no handler, never supported.
constexpr CapabilityCommand Unsupported(uint32_t code) { return {code, 0, 1, 0, nullptr, {}}; }

constexpr CapabilityCommand kFirstPart[kCapabilityFirstPart] = {
    Row(1, 0, Always),
    Row(2, dmDefaultSource, AllowedValues),
    Row(3, dmDefaultSource, BinNames),
    Row(4, kdmMediaType, AllowedValues),
    Row(5, kdmMediaType, MediaTypeNames),
    Row(6, kdmOutputTrayID, OutputTrays),
    Row(7, kdmOutputTrayID, OutputTrayNames),
    Row(8, dmColor, Color),
    Row(9, 0, Landscape),
    Row(10, dmPaperSize, Papers),
    Row(11, dmPaperSize, PaperNames),
    Row(12, dmPaperSize, PaperExtents),
    Row(13, 0, CustomSizeMax16),
    Row(14, 0, CustomSizeMin16),
    Row(15, kdmOutPaperSize, AllowedValues),
    Row(16, kdmOutPaperSize, OutputPaperNames),
    Row(17, dmCopies, MaxCopies),
    Row(18, kdmPrnMethod, PrintMethods),
    Row(19, kdmScaleType, ScaleTypes),
    Row(20, 0, ScaleMax),
    Row(21, 0, ScaleMin),
    Row(22, kdmFuncSelectCover, Cover),
    Row(23, kdmFuncSelectMark, MarkSheet),
    Row(24, 0, Always),
    Row(25, 0, Duplex),
    Row(26, kdmMarginOdd, RangeMaxUnits),
    Row(27, kdmMarginOdd, RangeMinUnits),
    Row(28, kdmMarginEven, RangeMaxUnits),
    Row(29, kdmMarginEven, RangeMinUnits),
    Row(30, 0, WatermarkKinds),
    Row(31, kdmFuncSelectWaterMark, Offered),
    Row(32, 0, StampIds),
    Row(33, 0, StampTexts),
    Row(34, 0, ShiftMargin),
    Row(35, kdmShiftMarginX, RangeMaxUnits),
    Row(36, kdmShiftMarginX, RangeMinUnits),
    Row(37, kdmShiftMarginY, RangeMaxUnits),
    Row(38, kdmShiftMarginY, RangeMinUnits),
    Row(39, kdmSortType, AllowedValues),
    Row(40, kdmStapleType, AllowedValues),
    Row(41, kdmPunchType, AllowedValues),
    Row(42, kdmExtOutputDirection, Active),
    Row(43, kdmExtOutputOrderly, Offered),
    Row(44, kdmExtOutputWhitePaper, Active),
    Row(45, kdmEmulation, Emulations),
    Row(46, kdmUserID, Active),
    Row(47, kdmExtPrintArea, EnabledValues),
    Row(48, kdmExtOutputPaperRotation, Active),
    Row(49, 0, JobBinder),
    Row(50, kdmOutputOptionTypeHDD, HardDisk),
    Row(51, kdmOutputOptionTypeHDD, HardDisk),
    Row(52, kdmActionStored, Offered),
    Row(53, kdmActionOverlay, Offered),
    Row(54, 0, Resolutions),
    Row(55, kdmPlaneUseCMYKCyan, Active),
    Row(56, kdmMarkPaperType, MarkPaperTypes),
    Row(57, 0, ApiFlagBit),
    Unsupported(58),
    Unsupported(59),
    Row(60, kdmAdjustMode, Active),
    Row(61, kdmColorMode, ColorModes),
    Row(62, kdmBrightness, Active),
    Row(63, kdmContrast, Active),
    Row(64, kdmSaturation, Active),
    Row(65, kdmColorBalanceR, Active),
    Row(66, kdmStapleType, EnabledWhenAllowed),
    Row(67, kdmPunchType, EnabledWhenAllowed),
    Unsupported(68),
    Row(69, kdmExtOutput2A4Fit, Active),
    Row(70, kdmQualityFuncColorRevision, Active),
    Row(71, kdmHFFuncSelectDate, Active),
    Row(72, kdmExtOutputEMFSpool, Active),
    Row(73, kdmImagePrint, Active),
    Row(74, 0, VersionAtLeast),
    Row(75, kdmFuncSelectFold, FoldTypes),
    Row(76, kdmSeparationSheetCycle, SeparationCycle),
    Row(77, 0, StampPlanes),
    Row(78, wdmWMFuncSelectOrder, Offered),
    Row(79, kdmHFFuncSelectOrder, Offered),
    Row(80, kdmFunc2SelectJobComplete, OfferedFree),
    Row(81, kdmFunc2SelectJobErr, OfferedFree),
    Row(82, kdmPrnFuncAuthenticationMode, Authentication),
    Row(83, kdmJOBPassword, TextLimit),
    Row(84, kdmFuncSelectCopyProtect, Offered),
    Row(85, 0, Presets),
    Row(86, 0, PresetNames),
    Row(87, kdmPreviewPrint, Offered),
    Row(88, kdmExtOutput2OrientationManualTray, Offered),
    Row(89, kdmPrnFuncAuthenticationMode, AuthenticationMode),
    Row(90, wdmAuthenticationUserName, TextLimit),
    Row(91, wdmAuthenticationPassword, TextLimit),
    Row(92, kdmPrnFuncAuthenticationMode, AuthenticationKinds),
    Row(93, kdmLoadShare, LoadShares),
    Row(94, kdmExtOutputIndexRotation, Offered),
    Row(95, 0, VersionAtLeast),
    Row(96, kdmFuncSelectBack, Offered),
    Row(97, kdmFuncSelectReverseCover, Offered),
    Row(98, 0, CoverMedia),
    Row(99, kdmFuncSelectChapter, Offered),
    Row(100, wdmChapterMax, ChapterMax),
    Row(101, kdmNupLayout, Offered),
    Row(102, kdmBookLayout, Offered),
    Row(103, kdmDuplexType, DuplexTypesOn),
    Row(104, kdmDuplexType, DuplexTypes),
    Row(105, kdmNUPType, NupKinds),
    Row(106, kdmNUPType, NupTypesAll),
    Row(107, dmColor, Colors),
    Row(108, kdmFunc2SelectEdgeCorner, Offered),
    Row(109, kdmCornerPosi, CornerPositions),
    Row(110, kdmFuncSelectMarginOverlap, MarginOverlap),
    Row(111, kdmFuncSelectCrops, Offered),
    Row(112, kdmCreepMarginInside, Offered),
    Row(113, kdmCreepMarginInside, RangeMaxUnits),
    Row(114, kdmCreepMarginInside, RangeMinUnits),
    Row(115, kdmCreepMarginOutside, RangeMaxUnits),
    Row(116, kdmCreepMarginOutside, RangeMinUnits),
    Row(117, kdmExtOutput2PaperFace, Offered),
    Row(118, 0, ApiFlagBit),
    Row(119, kdmExtOutput2NearStandard, Offered),
    Row(120, kdmPrnFuncReduceFont, Offered),
    Row(121, kdmActionPause, Offered),
    Row(122, kdmActionSave, Offered),
    Row(123, kdmActionPrintAndSave, Offered),
    Row(124, 0, CustomSizeMax32),
    Row(125, 0, CustomSizeMin32),
    Row(126, kdmFunc2SelectFolding, Folding),
    Row(127, kdmMediaType, MediaTypeLongNames),
};

constexpr CapabilityCommand kSecondPart[kCapabilitySecondLast - kCapabilitySecondFirst + 1] = {
    Row(257, kdmAdjustObject, Active),
    Row(258, kdmBrightness, RangeMaxWord),
    Row(259, kdmBrightness, RangeMinWord),
    Row(260, kdmContrast, RangeMaxWord),
    Row(261, kdmContrast, RangeMinWord),
    Row(262, kdmSaturation, RangeMaxWord),
    Row(263, kdmSaturation, RangeMinWord),
    Row(264, kdmColorBalanceR, RangeMaxWord),
    Row(265, kdmColorBalanceR, RangeMinWord),
    Row(266, kdmPrintMacro, EnabledValues),
    Row(267, kdmPrintMacro, MacroNames),
    Row(268, kdmBalanceMacro, EnabledValues),
    Row(269, kdmBalanceMacro, MacroNames),
    Row(270, kdmUseUserMacro, Active),
    Row(271, kdmUserPrintMacro, UserMacros),
    Row(272, kdmUserPrintMacro, UserMacroNames),
    Row(273, kdmQualityFuncEcoColor, Active),
    Row(274, kdmFuncSelectTonerSave, TonerSavePage),
    Row(275, kdmTonerSave, TonerSaveValues),
    Row(276, kdmColorMatching, ColorMatching),
    Row(277, kdmICMType, WhenColorMatching),
    Row(278, kdmICMIntent, WhenColorMatching),
    Row(279, kdmICMIntent, IcmIntentNames),
    Row(280, kdmExtOutputprinterSide, Active),
    Row(281, kdmColorMatchingMode, ColorMatchingModes),
    Row(282, kdmColorMatchingMode, ColorMatchingModeNames),
};

constexpr CapabilityCommand kMachineColorRow = Row(kCapabilityMachineColor, kdmMachineTypeColor, MachineColor);

// The tables are in code order: the row of code c is c's own.
constexpr bool InCodeOrder() {
  for (uint32_t i = 0; i < kCapabilityFirstPart; ++i)
    if (kFirstPart[i].code != i + 1) return false;
  for (uint32_t i = 0; i < sizeof kSecondPart / sizeof kSecondPart[0]; ++i)
    if (kSecondPart[i].code != kCapabilitySecondFirst + i) return false;
  return true;
}
static_assert(InCodeOrder(), "capability rows in code order");

}  // namespace

const CapabilityCommand *ApiCapabilityRecord(uint32_t code) {
  if (code >= 1 && code <= kCapabilityFirstPart) return &kFirstPart[code - 1];
  if (code >= kCapabilitySecondFirst && code <= kCapabilitySecondLast) return &kSecondPart[code - kCapabilitySecondFirst];
  return code == kCapabilityMachineColor ? &kMachineColorRow : nullptr;
}
