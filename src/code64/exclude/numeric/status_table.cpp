// The status table: one record per status code (1-79, 257-269) with
// whether the table serves it, the newest layout of its value record, its
// primary item (the item whose rule state a set checks first: the code's
// on/off switch where it has one) and the items it stands for. The
// handlers come with the status interface; until then every row has none.
#include "core/item_ids.hpp"
#include "numeric/command_tables.hpp"

namespace {

using namespace melv::item;

struct Items {
  uint16_t ids[kStatusRelatedItems];
};

constexpr StatusCommand Row(int32_t code, int32_t version, uint16_t primary, Items related) {
  StatusCommand row{code, 1, version, primary, nullptr, nullptr, nullptr, nullptr, {}};
  for (int i = 0; i < kStatusRelatedItems; ++i) row.related[i] = related.ids[i];
  return row;
}
// One item, primary and related.
constexpr StatusCommand Simple(int32_t code, uint16_t id) { return Row(code, 1, id, {{id}}); }
// Codes 37 and 44: not served.
constexpr StatusCommand Unserved(int32_t code) { return {code, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}}; }

constexpr StatusCommand kFirstPart[kStatusFirstPart] = {
    Row(1, 1, 0, {}),  // a settings file
    Simple(2, dmDefaultSource),
    Simple(3, kdmMediaType),
    Simple(4, kdmOutputTrayID),
    Simple(5, dmColor),
    Simple(6, dmOrientation),
    Row(7, 2, dmPaperSize, {{dmPaperSize, dmPaperWidth, dmPaperLength, kdmPaperFreeSizeOrient}}),
    Row(8, 3, kdmOutPaperSize, {{kdmOutPaperSize, kdmPrintFreeSizeWidth, kdmPrintFreeSizeLength, kdmPrintFreeSizeOrient}}),
    Simple(9, dmCopies),
    Row(10, 3, kdmPrnMethod,
        {{kdmPrnMethod, kdmUserID, kdmJOBPassword, kdmStoredPassword, kdmOwnerName, kdmDocumentName, kdmMergeFileName,
          wdmOvlPath}}),
    Row(11, 2, kdmFuncSelectScale, {{kdmFuncSelectScale, kdmScaleType, kdmScaleH, kdmScaleV, kdmScaleCentering}}),
    Row(12, 1, kdmFuncSelectCover, {{kdmFuncSelectCover, kdmCoverType, kdmCoverInputTray}}),
    Row(13, 1, kdmFuncSelectMark, {{kdmFuncSelectMark, kdmMarkPaperType, kdmMPInputTray}}),
    Row(14, 2, kdmFuncSelectNup, {{kdmFuncSelectNup, kdmNUPType, kdmNUPLine}}),
    Row(15, 1, kdmFuncSelectDuplex, {{kdmFuncSelectDuplex, kdmDuplexType, kdmMarginOdd, kdmMarginEven}}),
    Row(16, 3, kdmWmKind, {{kdmWmKind}}),
    Row(17, 1, kdmFuncSelectWaterMark, {{kdmFuncSelectWaterMark, kdmWmID}}),
    Row(18, 1, kdmFuncSelectMargin, {{kdmFuncSelectMargin, kdmShiftDir, kdmShiftMarginX, kdmShiftMarginY}}),
    Row(19, 2, kdmFuncSelectSort, {{kdmFuncSelectSort, kdmSortType, kdmExtOutput2SeparationSheet, kdmSeparationSheetCycle}}),
    Row(20, 1, kdmFuncSelectStaple, {{kdmFuncSelectStaple, kdmStapleType}}),
    Row(21, 1, kdmFuncSelectPunch, {{kdmFuncSelectPunch, kdmPunchType}}),
    Simple(22, kdmExtOutputDirection),
    Simple(23, kdmExtOutputOrderly),
    Simple(24, kdmExtOutputWhitePaper),
    Simple(25, kdmEmulation),
    Simple(26, kdmUserID),
    Simple(27, kdmExtPrintArea),
    Row(28, 3, kdmExtOutputPaperRotation, {{kdmExtOutputPaperRotation, kdmRotationMode, kdmNupLayout, kdmBookLayout}}),
    Simple(29, kdmActionMarge),
    Simple(30, kdmActionProof),
    Simple(31, kdmActionSecurity),
    Simple(32, kdmActionStored),
    Simple(33, kdmActionOverlay),
    Row(34, 1, kdmDstResolutionW, {{kdmDstResolutionW, kdmDstResolutionBoth}}),
    Row(35, 1, kdmPlaneUseCMYKCyan,
        {{kdmPlaneUseCMYKCyan, kdmPlaneUseCMYKMagenta, kdmPlaneUseCMYKYellow, kdmPlaneUseCMYKBlack}}),
    Row(36, 1, 0, {}),  // served without handlers
    Unserved(37),
    Simple(38, kdmAdjustMode),
    Simple(39, kdmColorMode),
    Simple(40, kdmBrightness),
    Simple(41, kdmContrast),
    Simple(42, kdmSaturation),
    Row(43, 1, kdmColorBalanceR, {{kdmColorBalanceR, kdmColorBalanceG, kdmColorBalanceB}}),
    Unserved(44),
    Simple(45, kdmExtOutput2A4Fit),
    Simple(46, kdmQualityFuncColorRevision),
    Row(47, 2, kdmHFFuncSelectDate,
        {{kdmHFFuncSelectDate, kdmHFFuncSelectPage, kdmHFFuncSelectString, kdmHFFontName, kdmHFFontPoint,
          kdmHFFuncSelectOrder}}),
    Simple(48, kdmExtOutputEMFSpool),
    Simple(49, kdmImagePrint),
    Row(50, 1, 0, {}),  // driver commands by sub-command
    Row(51, 1, kdmFuncSelectFold, {{kdmFuncSelectFold, kdmFoldType}}),
    Simple(52, kdmFunc2SelectJobComplete),
    Simple(53, kdmFunc2SelectJobErr),
    Row(54, 1, kdmPrnFuncAuthenticationMode, {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode}}),
    Row(55, 1, kdmFuncSelectCopyProtect,
        {{kdmFuncSelectCopyProtect, kdmCopyProtectFuncSelectCopyGuard, kdmCopyProtectColor, kdmCopyProtectDensity,
          kdmCopyProtectTileMask, kdmCopyProtectChar, kdmCopyProtectFontName, kdmCopyProtectFontPoint}}),
    Row(56, 2, 0, {{kdmPresetNo}}),
    Simple(57, kdmPreviewPrint),
    Row(58, 1, kdmExtOutput2OrientationManualTray, {{kdmExtOutput2OrientationManualTray, kdmOrientationManualTray}}),
    Row(59, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationUserName,
          wdmAuthenticationPassword}}),
    Row(60, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationNetworkKey}}),
    Simple(61, kdmLoadShare),
    Row(62, 1, kdmExtOutputIndexRotation, {{kdmExtOutputIndexRotation, kdmExtOutputShiftPrint}}),
    Row(63, 1, 0, {}),  // tray information, read only
    Row(64, 1, kdmFuncSelectBack,
        {{kdmFuncSelectBack, kdmBackCoverType, kdmBackCoverInputTray, kdmExtOutput2ReverseCoverOutside}}),
    Row(65, 1, kdmFuncSelectReverseCover,
        {{kdmFuncSelectReverseCover, kdmReverseCoverType, kdmReverseCoverInputTray, kdmExtOutput2ReverseCoverOutside}}),
    Row(66, 1, kdmCoverMediaType,
        {{kdmCoverMediaType, kdmBackCoverMediaType, kdmMPInputMediaType, kdmChapterMediaType, kdmReverseCoverMediaType}}),
    Row(67, 2, kdmFuncSelectChapter,
        {{kdmFuncSelectChapter, wdmChapterNum, wdmChapterPage, wdmChapterKind, wdmChapterTray, wdmChapterPrint}}),
    Row(68, 1, kdmFunc2SelectEdgeCorner, {{kdmFunc2SelectEdgeCorner, kdmCornerPosi}}),
    Simple(69, kdmFuncSelectMarginOverlap),
    Row(70, 1, kdmFuncSelectCrops, {{kdmFuncSelectCrops, kdmFuncSelectCropsFirst}}),
    Row(71, 1, kdmCreepMarginInside, {{kdmCreepMarginInside, kdmCreepMarginOutside}}),
    Simple(72, kdmExtOutput2PaperFace),
    Simple(73, kdmFunc2SelectPageSeparation),
    Simple(74, kdmExtOutput2NearStandard),
    Simple(75, kdmPrnFuncReduceFont),
    Simple(76, kdmActionPause),
    Simple(77, kdmActionSave),
    Simple(78, kdmActionPrintAndSave),
    Row(79, 1, kdmFunc2SelectFolding,
        {{kdmFunc2SelectFolding, kdmFoldingType, kdmFoldingLongFanType, kdmFoldingCustomType, kdmFoldingProgramType,
          kdmFunc2SelectFoldingPunch, kdmFunc2SelectFoldingCorner}}),
};

constexpr StatusCommand kSecondPart[kStatusSecondLast - kStatusSecondFirst + 1] = {
    Simple(257, kdmAdjustObject),
    Simple(258, kdmUseUserMacro),  // 258-261: served by code 262's handlers
    Simple(259, kdmPrintMacro),
    Simple(260, kdmBalanceMacro),
    Simple(261, kdmUserPrintMacro),
    Row(262, 1, kdmUseUserMacro, {{kdmUseUserMacro, kdmPrintMacro, kdmBalanceMacro, kdmUserPrintMacro}}),
    Simple(263, kdmQualityFuncEcoColor),
    Row(264, 1, kdmFuncSelectTonerSave, {{kdmFuncSelectTonerSave, kdmTonerSave}}),
    Simple(265, kdmColorMatching),
    Simple(266, kdmICMType),
    Simple(267, kdmICMIntent),
    Simple(268, kdmExtOutputprinterSide),
    Simple(269, kdmColorMatchingMode),
};

static_assert(sizeof kFirstPart / sizeof kFirstPart[0] + sizeof kSecondPart / sizeof kSecondPart[0] == kStatusRecords,
              "92 status records");

constexpr bool InCodeOrder() {
  for (uint32_t i = 0; i < kStatusFirstPart; ++i)
    if (kFirstPart[i].code != static_cast<int32_t>(i + 1)) return false;
  for (uint32_t i = 0; i < sizeof kSecondPart / sizeof kSecondPart[0]; ++i)
    if (kSecondPart[i].code != static_cast<int32_t>(kStatusSecondFirst + i)) return false;
  return true;
}
static_assert(InCodeOrder(), "status rows in code order");

}  // namespace

const StatusCommand *ApiStatusRecord(uint32_t code) {
  if (code >= 1 && code <= kStatusFirstPart) return &kFirstPart[code - 1];
  if (code >= kStatusSecondFirst && code <= kStatusSecondLast) return &kSecondPart[code - kStatusSecondFirst];
  return nullptr;
}
