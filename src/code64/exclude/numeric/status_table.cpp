// The status table: one record per status code (1-79, 257-269) with
// whether the table serves it, the newest layout of its value record, its
// primary item (the item whose rule state a set checks first: the code's
// on/off switch where it has one), the items it stands for and its set,
// verify and get handlers.
#include "core/item_ids.hpp"
#include "numeric/command_tables.hpp"
#include "status/status_handlers.hpp"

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
struct Handlers {
  StatusSetHandler set;
  StatusSetHandler verify;
  StatusGetHandler get;
};
constexpr StatusCommand With(StatusCommand row, Handlers handlers) {
  row.set = handlers.set;
  row.verify = handlers.verify;
  row.get = handlers.get;
  return row;
}
constexpr Handlers kSimpleH{StSetSimple, StVerifySimple, StGetSimple};
constexpr Handlers kGetOnlyH{nullptr, nullptr, StGetSimple};
constexpr Handlers kColorH{StSetColor, StVerifyColor, StGetColor};
constexpr Handlers kFinisherH{StSetFinisher, StVerifySwitch, StGetFinisher};

// One item, primary and related.
constexpr StatusCommand Simple(int32_t code, uint16_t id) { return Row(code, 1, id, {{id}}); }
// Codes 37 and 44: not served.
constexpr StatusCommand Unserved(int32_t code) { return {code, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}}; }

constexpr StatusCommand kFirstPart[kStatusFirstPart] = {
    With(Row(1, 1, 0, {}), {StSetSettingsFile, StVerifyAlways, StGetSettingsFile}),  // a settings file
    With(Simple(2, dmDefaultSource), kSimpleH),
    With(Simple(3, kdmMediaType), kSimpleH),
    With(Simple(4, kdmOutputTrayID), kSimpleH),
    With(Simple(5, dmColor), kSimpleH),
    With(Simple(6, dmOrientation), kSimpleH),
    With(Row(7, 2, dmPaperSize, {{dmPaperSize, dmPaperWidth, dmPaperLength, kdmPaperFreeSizeOrient}}), {StSetPaperSize, StVerifyPaperSize, StGetPaperSize}),
    With(Row(8, 3, kdmOutPaperSize, {{kdmOutPaperSize, kdmPrintFreeSizeWidth, kdmPrintFreeSizeLength, kdmPrintFreeSizeOrient}}), {StSetOutputPaper, StVerifyOutputPaper, StGetOutputPaper}),
    With(Simple(9, dmCopies), kSimpleH),
    With(Row(10, 3, kdmPrnMethod,
        {{kdmPrnMethod, kdmUserID, kdmJOBPassword, kdmStoredPassword, kdmOwnerName, kdmDocumentName, kdmMergeFileName,
          wdmOvlPath}}), {StSetJobType, StVerifyJobType, StGetJobType}),
    With(Row(11, 2, kdmFuncSelectScale, {{kdmFuncSelectScale, kdmScaleType, kdmScaleH, kdmScaleV, kdmScaleCentering}}), {StSetScale, StVerifyScale, StGetScale}),
    With(Row(12, 1, kdmFuncSelectCover, {{kdmFuncSelectCover, kdmCoverType, kdmCoverInputTray}}), {StSetCover, StVerifyCover, StGetCover}),
    With(Row(13, 1, kdmFuncSelectMark, {{kdmFuncSelectMark, kdmMarkPaperType, kdmMPInputTray}}), {StSetMarkSheet, StVerifyCover, StGetCover}),
    With(Row(14, 2, kdmFuncSelectNup, {{kdmFuncSelectNup, kdmNUPType, kdmNUPLine}}), {StSetNup, StVerifyNup, StGetNup}),
    With(Row(15, 1, kdmFuncSelectDuplex, {{kdmFuncSelectDuplex, kdmDuplexType, kdmMarginOdd, kdmMarginEven}}), {StSetDuplex, StVerifySwitch, StGetDuplex}),
    With(Row(16, 3, kdmWmKind, {{kdmWmKind}}), {StSetWatermark, StVerifyAlways, StGetWatermark}),
    With(Row(17, 1, kdmFuncSelectWaterMark, {{kdmFuncSelectWaterMark, kdmWmID}}), {StSetWatermarkSelect, StVerifyAlways, StGetWatermarkSelect}),
    With(Row(18, 1, kdmFuncSelectMargin, {{kdmFuncSelectMargin, kdmShiftDir, kdmShiftMarginX, kdmShiftMarginY}}), {StSetMarginShift, StVerifySwitch, StGetMarginShift}),
    With(Row(19, 2, kdmFuncSelectSort, {{kdmFuncSelectSort, kdmSortType, kdmExtOutput2SeparationSheet, kdmSeparationSheetCycle}}), {StSetSort, StVerifySort, StGetSort}),
    With(Row(20, 1, kdmFuncSelectStaple, {{kdmFuncSelectStaple, kdmStapleType}}), kFinisherH),
    With(Row(21, 1, kdmFuncSelectPunch, {{kdmFuncSelectPunch, kdmPunchType}}), kFinisherH),
    With(Simple(22, kdmExtOutputDirection), kSimpleH),
    With(Simple(23, kdmExtOutputOrderly), kSimpleH),
    With(Simple(24, kdmExtOutputWhitePaper), kSimpleH),
    With(Simple(25, kdmEmulation), kSimpleH),
    With(Simple(26, kdmUserID), {StSetUserId, StVerifyAlways, StGetUserId}),
    With(Simple(27, kdmExtPrintArea), kSimpleH),
    With(Row(28, 3, kdmExtOutputPaperRotation, {{kdmExtOutputPaperRotation, kdmRotationMode, kdmNupLayout, kdmBookLayout}}), {StSetRotation, StVerifyRotation, StGetRotation}),
    With(Simple(29, kdmActionMarge), kSimpleH),
    With(Simple(30, kdmActionProof), kSimpleH),
    With(Simple(31, kdmActionSecurity), kSimpleH),
    With(Simple(32, kdmActionStored), kSimpleH),
    With(Simple(33, kdmActionOverlay), kSimpleH),
    With(Row(34, 1, kdmDstResolutionW, {{kdmDstResolutionW, kdmDstResolutionBoth}}), {StSetResolution, StVerifyAlways, StGetResolution}),
    With(Row(35, 1, kdmPlaneUseCMYKCyan,
        {{kdmPlaneUseCMYKCyan, kdmPlaneUseCMYKMagenta, kdmPlaneUseCMYKYellow, kdmPlaneUseCMYKBlack}}), {StSetPlanes, StVerifyPlanes, StGetPlanes}),
    Row(36, 1, 0, {}),  // served without handlers
    Unserved(37),
    With(Simple(38, kdmAdjustMode), kSimpleH),
    With(Simple(39, kdmColorMode), kColorH),
    With(Simple(40, kdmBrightness), kColorH),
    With(Simple(41, kdmContrast), kColorH),
    With(Simple(42, kdmSaturation), kColorH),
    With(Row(43, 1, kdmColorBalanceR, {{kdmColorBalanceR, kdmColorBalanceG, kdmColorBalanceB}}), {StSetColorBalance, StVerifyColorBalance, StGetColorBalance}),
    Unserved(44),
    With(Simple(45, kdmExtOutput2A4Fit), kSimpleH),
    With(Simple(46, kdmQualityFuncColorRevision), kColorH),
    With(Row(47, 2, kdmHFFuncSelectDate,
        {{kdmHFFuncSelectDate, kdmHFFuncSelectPage, kdmHFFuncSelectString, kdmHFFontName, kdmHFFontPoint,
          kdmHFFuncSelectOrder}}), {StSetHeaderFooter, StVerifyHeaderFooter, StGetHeaderFooter}),
    With(Simple(48, kdmExtOutputEMFSpool), kSimpleH),
    With(Simple(49, kdmImagePrint), kSimpleH),
    With(Row(50, 1, 0, {}), {StSetCommand, StVerifyCommand, StGetCommand}),  // driver commands by sub-command
    With(Row(51, 1, kdmFuncSelectFold, {{kdmFuncSelectFold, kdmFoldType}}), kFinisherH),
    With(Simple(52, kdmFunc2SelectJobComplete), kSimpleH),
    With(Simple(53, kdmFunc2SelectJobErr), kSimpleH),
    With(Row(54, 1, kdmPrnFuncAuthenticationMode, {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode}}), {nullptr, nullptr, StGetAuthenticationMode}),
    With(Row(55, 1, kdmFuncSelectCopyProtect,
        {{kdmFuncSelectCopyProtect, kdmCopyProtectFuncSelectCopyGuard, kdmCopyProtectColor, kdmCopyProtectDensity,
          kdmCopyProtectTileMask, kdmCopyProtectChar, kdmCopyProtectFontName, kdmCopyProtectFontPoint}}), {StSetCopyProtect, StVerifyCopyProtect, StGetCopyProtect}),
    With(Row(56, 2, 0, {{kdmPresetNo}}), {StSetPreset, StVerifyPreset, StGetPreset}),
    With(Simple(57, kdmPreviewPrint), kSimpleH),
    With(Row(58, 1, kdmExtOutput2OrientationManualTray, {{kdmExtOutput2OrientationManualTray, kdmOrientationManualTray}}), {StSetManualTrayOrientation, StVerifyManualTrayOrientation, StGetManualTrayOrientation}),
    With(Row(59, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationUserName,
          wdmAuthenticationPassword}}), {StSetAuthentication, StVerifyAlways, StGetAuthentication}),
    With(Row(60, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationNetworkKey}}), {StSetNetworkKey, StVerifyNetworkKey, StGetAuthentication}),
    With(Simple(61, kdmLoadShare), {StSetLoadShare, StVerifyLoadShare, StGetLoadShare}),
    With(Row(62, 1, kdmExtOutputIndexRotation, {{kdmExtOutputIndexRotation, kdmExtOutputShiftPrint}}), {StSetIndexRotation, StVerifyIndexRotation, StGetIndexRotation}),
    With(Row(63, 1, 0, {}), {nullptr, nullptr, StGetTray}),  // tray information, read only
    With(Row(64, 1, kdmFuncSelectBack,
        {{kdmFuncSelectBack, kdmBackCoverType, kdmBackCoverInputTray, kdmExtOutput2ReverseCoverOutside}}), {StSetBackCover, StVerifyBackCover, StGetBackCover}),
    With(Row(65, 1, kdmFuncSelectReverseCover,
        {{kdmFuncSelectReverseCover, kdmReverseCoverType, kdmReverseCoverInputTray, kdmExtOutput2ReverseCoverOutside}}), {StSetReverseCover, StVerifyReverseCover, StGetReverseCover}),
    With(Row(66, 1, kdmCoverMediaType,
        {{kdmCoverMediaType, kdmBackCoverMediaType, kdmMPInputMediaType, kdmChapterMediaType, kdmReverseCoverMediaType}}), {StSetCoverMedia, StVerifyAlways, StGetCoverMedia}),
    With(Row(67, 2, kdmFuncSelectChapter,
        {{kdmFuncSelectChapter, wdmChapterNum, wdmChapterPage, wdmChapterKind, wdmChapterTray, wdmChapterPrint}}), {StSetChapters, StVerifyChapters, StGetChapters}),
    With(Row(68, 1, kdmFunc2SelectEdgeCorner, {{kdmFunc2SelectEdgeCorner, kdmCornerPosi}}), {StSetCorner, StVerifyCorner, StGetCorner}),
    With(Simple(69, kdmFuncSelectMarginOverlap), kSimpleH),
    With(Row(70, 1, kdmFuncSelectCrops, {{kdmFuncSelectCrops, kdmFuncSelectCropsFirst}}), {StSetCrops, StVerifyCrops, StGetCrops}),
    With(Row(71, 1, kdmCreepMarginInside, {{kdmCreepMarginInside, kdmCreepMarginOutside}}), {StSetCreep, StVerifyCreep, StGetCreep}),
    With(Simple(72, kdmExtOutput2PaperFace), kSimpleH),
    With(Simple(73, kdmFunc2SelectPageSeparation), kSimpleH),
    With(Simple(74, kdmExtOutput2NearStandard), kSimpleH),
    With(Simple(75, kdmPrnFuncReduceFont), kGetOnlyH),
    With(Simple(76, kdmActionPause), kSimpleH),
    With(Simple(77, kdmActionSave), kSimpleH),
    With(Simple(78, kdmActionPrintAndSave), kSimpleH),
    With(Row(79, 1, kdmFunc2SelectFolding,
        {{kdmFunc2SelectFolding, kdmFoldingType, kdmFoldingLongFanType, kdmFoldingCustomType, kdmFoldingProgramType,
          kdmFunc2SelectFoldingPunch, kdmFunc2SelectFoldingCorner}}), {StSetFolding, StVerifyFolding, StGetFolding}),
};

constexpr StatusCommand kSecondPart[kStatusSecondLast - kStatusSecondFirst + 1] = {
    With(Simple(257, kdmAdjustObject), kSimpleH),
    Simple(258, kdmUseUserMacro),  // 258-261: served by code 262's handlers
    Simple(259, kdmPrintMacro),
    Simple(260, kdmBalanceMacro),
    Simple(261, kdmUserPrintMacro),
    With(Row(262, 1, kdmUseUserMacro, {{kdmUseUserMacro, kdmPrintMacro, kdmBalanceMacro, kdmUserPrintMacro}}), {StSetUserMacro, StVerifyUserMacro, StGetUserMacro}),
    With(Simple(263, kdmQualityFuncEcoColor), kSimpleH),
    With(Row(264, 1, kdmFuncSelectTonerSave, {{kdmFuncSelectTonerSave, kdmTonerSave}}), {StSetTonerSave, StVerifyTonerSave, StGetTonerSave}),
    With(Simple(265, kdmColorMatching), kSimpleH),
    With(Simple(266, kdmICMType), kSimpleH),
    With(Simple(267, kdmICMIntent), kColorH),
    With(Simple(268, kdmExtOutputprinterSide), kSimpleH),
    With(Simple(269, kdmColorMatchingMode), kColorH),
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
