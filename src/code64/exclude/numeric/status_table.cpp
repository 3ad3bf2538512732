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
using S = StatusCode;

// Carries a related-item list as one argument: a braced list such as {{dmPaperSize, dmPaperWidth}}
// fills the first slots and leaves the rest 0, {} leaves every slot 0, and a list longer than
// kStatusRelatedItems does not compile.
struct Items {
  uint16_t ids[kStatusRelatedItems];
};

// Builds a row marked served (the 1 after the code) with its record layout version, primary item
// and related items, and with every handler null until With fills them. The loop copies all
// kStatusRelatedItems ids, trailing zeros included, so the cover row gets its three ids and then
// zeros.
constexpr StatusCommand Row(StatusCode code, int32_t version, uint16_t primary, Items related) {
  StatusCommand row{code, 1, version, primary, nullptr, nullptr, nullptr, nullptr, {}};
  for (int i = 0; i < kStatusRelatedItems; ++i) row.related[i] = related.ids[i];
  return row;
}
// Set and verify have one function type, so only the position in the braces decides which is
// which: {StSetDuplex, StVerifySwitch, StGetDuplex} sets, then verifies, then gets.
struct Handlers {
  StatusSetHandler set;
  StatusSetHandler verify;
  StatusGetHandler get;
};
// Returns a copy with all three handlers replaced, none kept. Rows that skip With keep Row's null
// handlers: code 36, codes 258-261, and the unserved codes 37 and 44.
constexpr StatusCommand With(StatusCommand row, Handlers handlers) {
  row.set = handlers.set;
  row.verify = handlers.verify;
  row.get = handlers.get;
  return row;
}
// kSimpleH is the generic one-item trio; kGetOnlyH keeps only the generic get, used by code 75;
// kColorH serves colour adjustments such as brightness (40) and ICM intent (267); kFinisherH pairs
// the switch verifier with the finisher set and get for staple (20), punch (21) and fold (51).
constexpr Handlers kSimpleH{StSetSimple, StVerifySimple, StGetSimple};
constexpr Handlers kGetOnlyH{nullptr, nullptr, StGetSimple};
constexpr Handlers kColorH{StSetColor, StVerifyColor, StGetColor};
constexpr Handlers kFinisherH{StSetFinisher, StVerifySwitch, StGetFinisher};

// One item, primary and related.
constexpr StatusCommand Simple(StatusCode code, uint16_t id) { return Row(code, 1, id, {{id}}); }
// Not served: the codes hold their place in the table.
constexpr StatusCommand Unserved(StatusCode code) { return {code, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}}; }

// Row i holds code i + 1 for codes 1-79. Some items serve several codes:
// kdmPrnFuncAuthenticationMode is the primary of codes 54, 59 and 60, kdmUserID is code 26's item
// and a related item of code 10, and kdmExtOutput2ReverseCoverOutside relates to both 64 and 65.
// Codes 1, 36, 50, 56 and 63 have no primary item, though 56 still relates kdmPresetNo. Code 13
// borrows the cover verify and get handlers, and codes 54, 63 and 75 have no set handler.
constexpr StatusCommand kFirstPart[kStatusFirstPart] = {
    With(Row(S::kSettingsFile, 1, kNoItem, {}), {StSetSettingsFile, StVerifyAlways, StGetSettingsFile}),  // a settings file
    With(Simple(S::kDefaultSource, dmDefaultSource), kSimpleH),
    With(Simple(S::kMediaType, kdmMediaType), kSimpleH),
    With(Simple(S::kOutputTray, kdmOutputTrayID), kSimpleH),
    With(Simple(S::kColor, dmColor), kSimpleH),
    With(Simple(S::kOrientation, dmOrientation), kSimpleH),
    With(Row(S::kPaperSize, 2, dmPaperSize, {{dmPaperSize, dmPaperWidth, dmPaperLength, kdmPaperFreeSizeOrient}}), {StSetPaperSize, StVerifyPaperSize, StGetPaperSize}),
    With(Row(S::kOutputPaper, 3, kdmOutPaperSize, {{kdmOutPaperSize, kdmPrintFreeSizeWidth, kdmPrintFreeSizeLength, kdmPrintFreeSizeOrient}}), {StSetOutputPaper, StVerifyOutputPaper, StGetOutputPaper}),
    With(Simple(S::kCopies, dmCopies), kSimpleH),
    With(Row(S::kJobType, 3, kdmPrnMethod,
        {{kdmPrnMethod, kdmUserID, kdmJOBPassword, kdmStoredPassword, kdmOwnerName, kdmDocumentName, kdmMergeFileName,
          wdmOvlPath}}), {StSetJobType, StVerifyJobType, StGetJobType}),
    With(Row(S::kScale, 2, kdmFuncSelectScale, {{kdmFuncSelectScale, kdmScaleType, kdmScaleH, kdmScaleV, kdmScaleCentering}}), {StSetScale, StVerifyScale, StGetScale}),
    With(Row(S::kCover, 1, kdmFuncSelectCover, {{kdmFuncSelectCover, kdmCoverType, kdmCoverInputTray}}), {StSetCover, StVerifyCover, StGetCover}),
    With(Row(S::kMarkSheet, 1, kdmFuncSelectMark, {{kdmFuncSelectMark, kdmMarkPaperType, kdmMPInputTray}}), {StSetMarkSheet, StVerifyCover, StGetCover}),
    With(Row(S::kNup, 2, kdmFuncSelectNup, {{kdmFuncSelectNup, kdmNUPType, kdmNUPLine}}), {StSetNup, StVerifyNup, StGetNup}),
    With(Row(S::kDuplex, 1, kdmFuncSelectDuplex, {{kdmFuncSelectDuplex, kdmDuplexType, kdmMarginOdd, kdmMarginEven}}), {StSetDuplex, StVerifySwitch, StGetDuplex}),
    With(Row(S::kWatermark, 3, kdmWmKind, {{kdmWmKind}}), {StSetWatermark, StVerifyAlways, StGetWatermark}),
    With(Row(S::kWatermarkSelect, 1, kdmFuncSelectWaterMark, {{kdmFuncSelectWaterMark, kdmWmID}}), {StSetWatermarkSelect, StVerifyAlways, StGetWatermarkSelect}),
    With(Row(S::kMarginShift, 1, kdmFuncSelectMargin, {{kdmFuncSelectMargin, kdmShiftDir, kdmShiftMarginX, kdmShiftMarginY}}), {StSetMarginShift, StVerifySwitch, StGetMarginShift}),
    With(Row(S::kSort, 2, kdmFuncSelectSort, {{kdmFuncSelectSort, kdmSortType, kdmExtOutput2SeparationSheet, kdmSeparationSheetCycle}}), {StSetSort, StVerifySort, StGetSort}),
    With(Row(S::kStaple, 1, kdmFuncSelectStaple, {{kdmFuncSelectStaple, kdmStapleType}}), kFinisherH),
    With(Row(S::kPunch, 1, kdmFuncSelectPunch, {{kdmFuncSelectPunch, kdmPunchType}}), kFinisherH),
    With(Simple(S::kOutputDirection, kdmExtOutputDirection), kSimpleH),
    With(Simple(S::kOrderlyOutput, kdmExtOutputOrderly), kSimpleH),
    With(Simple(S::kWhitePaper, kdmExtOutputWhitePaper), kSimpleH),
    With(Simple(S::kEmulation, kdmEmulation), kSimpleH),
    With(Simple(S::kUserId, kdmUserID), {StSetUserId, StVerifyAlways, StGetUserId}),
    With(Simple(S::kPrintArea, kdmExtPrintArea), kSimpleH),
    With(Row(S::kRotation, 3, kdmExtOutputPaperRotation, {{kdmExtOutputPaperRotation, kdmRotationMode, kdmNupLayout, kdmBookLayout}}), {StSetRotation, StVerifyRotation, StGetRotation}),
    With(Simple(S::kJobBinder, kdmActionMarge), kSimpleH),
    With(Simple(S::kProofPrint, kdmActionProof), kSimpleH),
    With(Simple(S::kSecurePrint, kdmActionSecurity), kSimpleH),
    With(Simple(S::kStoredJob, kdmActionStored), kSimpleH),
    With(Simple(S::kOverlayJob, kdmActionOverlay), kSimpleH),
    With(Row(S::kResolution, 1, kdmDstResolutionW, {{kdmDstResolutionW, kdmDstResolutionBoth}}), {StSetResolution, StVerifyAlways, StGetResolution}),
    With(Row(S::kPlanes, 1, kdmPlaneUseCMYKCyan,
        {{kdmPlaneUseCMYKCyan, kdmPlaneUseCMYKMagenta, kdmPlaneUseCMYKYellow, kdmPlaneUseCMYKBlack}}), {StSetPlanes, StVerifyPlanes, StGetPlanes}),
    Row(S::kFunctionBit2, 1, kNoItem, {}),  // served without handlers
    Unserved(S::kReserved37),
    With(Simple(S::kAdjustMode, kdmAdjustMode), kSimpleH),
    With(Simple(S::kColorMode, kdmColorMode), kColorH),
    With(Simple(S::kBrightness, kdmBrightness), kColorH),
    With(Simple(S::kContrast, kdmContrast), kColorH),
    With(Simple(S::kSaturation, kdmSaturation), kColorH),
    With(Row(S::kColorBalance, 1, kdmColorBalanceR, {{kdmColorBalanceR, kdmColorBalanceG, kdmColorBalanceB}}), {StSetColorBalance, StVerifyColorBalance, StGetColorBalance}),
    Unserved(S::kReserved44),
    With(Simple(S::kA4Fit, kdmExtOutput2A4Fit), kSimpleH),
    With(Simple(S::kColorRevision, kdmQualityFuncColorRevision), kColorH),
    With(Row(S::kHeaderFooter, 2, kdmHFFuncSelectDate,
        {{kdmHFFuncSelectDate, kdmHFFuncSelectPage, kdmHFFuncSelectString, kdmHFFontName, kdmHFFontPoint,
          kdmHFFuncSelectOrder}}), {StSetHeaderFooter, StVerifyHeaderFooter, StGetHeaderFooter}),
    With(Simple(S::kEmfSpool, kdmExtOutputEMFSpool), kSimpleH),
    With(Simple(S::kImagePrint, kdmImagePrint), kSimpleH),
    With(Row(S::kCommand, 1, kNoItem, {}), {StSetCommand, StVerifyCommand, StGetCommand}),  // driver commands by sub-command
    With(Row(S::kFold, 1, kdmFuncSelectFold, {{kdmFuncSelectFold, kdmFoldType}}), kFinisherH),
    With(Simple(S::kJobComplete, kdmFunc2SelectJobComplete), kSimpleH),
    With(Simple(S::kJobError, kdmFunc2SelectJobErr), kSimpleH),
    With(Row(S::kAuthenticationMode, 1, kdmPrnFuncAuthenticationMode, {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode}}), {nullptr, nullptr, StGetAuthenticationMode}),
    With(Row(S::kCopyProtect, 1, kdmFuncSelectCopyProtect,
        {{kdmFuncSelectCopyProtect, kdmCopyProtectFuncSelectCopyGuard, kdmCopyProtectColor, kdmCopyProtectDensity,
          kdmCopyProtectTileMask, kdmCopyProtectChar, kdmCopyProtectFontName, kdmCopyProtectFontPoint}}), {StSetCopyProtect, StVerifyCopyProtect, StGetCopyProtect}),
    With(Row(S::kPreset, 2, kNoItem, {{kdmPresetNo}}), {StSetPreset, StVerifyPreset, StGetPreset}),
    With(Simple(S::kPreview, kdmPreviewPrint), kSimpleH),
    With(Row(S::kManualTrayOrientation, 1, kdmExtOutput2OrientationManualTray, {{kdmExtOutput2OrientationManualTray, kdmOrientationManualTray}}), {StSetManualTrayOrientation, StVerifyManualTrayOrientation, StGetManualTrayOrientation}),
    With(Row(S::kAuthentication, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationUserName,
          wdmAuthenticationPassword}}), {StSetAuthentication, StVerifyAlways, StGetAuthentication}),
    With(Row(S::kNetworkKey, 1, kdmPrnFuncAuthenticationMode,
        {{kdmPrnFuncAuthenticationMode, kdmPrnFuncAuthenticationSecureMode, wdmAuthenticationNetworkKey}}), {StSetNetworkKey, StVerifyNetworkKey, StGetAuthentication}),
    With(Simple(S::kLoadShare, kdmLoadShare), {StSetLoadShare, StVerifyLoadShare, StGetLoadShare}),
    With(Row(S::kIndexRotation, 1, kdmExtOutputIndexRotation, {{kdmExtOutputIndexRotation, kdmExtOutputShiftPrint}}), {StSetIndexRotation, StVerifyIndexRotation, StGetIndexRotation}),
    With(Row(S::kTray, 1, kNoItem, {}), {nullptr, nullptr, StGetTray}),  // tray information, read only
    With(Row(S::kBackCover, 1, kdmFuncSelectBack,
        {{kdmFuncSelectBack, kdmBackCoverType, kdmBackCoverInputTray, kdmExtOutput2ReverseCoverOutside}}), {StSetBackCover, StVerifyBackCover, StGetBackCover}),
    With(Row(S::kReverseCover, 1, kdmFuncSelectReverseCover,
        {{kdmFuncSelectReverseCover, kdmReverseCoverType, kdmReverseCoverInputTray, kdmExtOutput2ReverseCoverOutside}}), {StSetReverseCover, StVerifyReverseCover, StGetReverseCover}),
    With(Row(S::kCoverMedia, 1, kdmCoverMediaType,
        {{kdmCoverMediaType, kdmBackCoverMediaType, kdmMPInputMediaType, kdmChapterMediaType, kdmReverseCoverMediaType}}), {StSetCoverMedia, StVerifyAlways, StGetCoverMedia}),
    With(Row(S::kChapters, 2, kdmFuncSelectChapter,
        {{kdmFuncSelectChapter, wdmChapterNum, wdmChapterPage, wdmChapterKind, wdmChapterTray, wdmChapterPrint}}), {StSetChapters, StVerifyChapters, StGetChapters}),
    With(Row(S::kEdgeCorner, 1, kdmFunc2SelectEdgeCorner, {{kdmFunc2SelectEdgeCorner, kdmCornerPosi}}), {StSetCorner, StVerifyCorner, StGetCorner}),
    With(Simple(S::kMarginOverlap, kdmFuncSelectMarginOverlap), kSimpleH),
    With(Row(S::kCropMarks, 1, kdmFuncSelectCrops, {{kdmFuncSelectCrops, kdmFuncSelectCropsFirst}}), {StSetCrops, StVerifyCrops, StGetCrops}),
    With(Row(S::kCreepMargin, 1, kdmCreepMarginInside, {{kdmCreepMarginInside, kdmCreepMarginOutside}}), {StSetCreep, StVerifyCreep, StGetCreep}),
    With(Simple(S::kPaperFace, kdmExtOutput2PaperFace), kSimpleH),
    With(Simple(S::kPageSeparation, kdmFunc2SelectPageSeparation), kSimpleH),
    With(Simple(S::kNearStandard, kdmExtOutput2NearStandard), kSimpleH),
    With(Simple(S::kReduceFont, kdmPrnFuncReduceFont), kGetOnlyH),
    With(Simple(S::kJobPause, kdmActionPause), kSimpleH),
    With(Simple(S::kJobSave, kdmActionSave), kSimpleH),
    With(Simple(S::kJobPrintAndSave, kdmActionPrintAndSave), kSimpleH),
    With(Row(S::kFolding, 1, kdmFunc2SelectFolding,
        {{kdmFunc2SelectFolding, kdmFoldingType, kdmFoldingLongFanType, kdmFoldingCustomType, kdmFoldingProgramType,
          kdmFunc2SelectFoldingPunch, kdmFunc2SelectFoldingCorner}}), {StSetFolding, StVerifyFolding, StGetFolding}),
};

// Codes 257-269 at index code - 257, every one with layout version 1. Code 262 relates the four
// macro items with kdmUseUserMacro as primary, and codes 258-261 each hold one of them without
// handlers; three of these are the items ApiRestoreQualityData writes back by id.
constexpr StatusCommand kSecondPart[kStatusSecondLast - kStatusSecondFirst + 1] = {
    With(Simple(S::kAdjustObject, kdmAdjustObject), kSimpleH),
    Simple(S::kUseUserMacro, kdmUseUserMacro),  // 258-261: served by code 262's handlers
    Simple(S::kPrintMacro, kdmPrintMacro),
    Simple(S::kBalanceMacro, kdmBalanceMacro),
    Simple(S::kUserPrintMacro, kdmUserPrintMacro),
    With(Row(S::kUserMacro, 1, kdmUseUserMacro, {{kdmUseUserMacro, kdmPrintMacro, kdmBalanceMacro, kdmUserPrintMacro}}), {StSetUserMacro, StVerifyUserMacro, StGetUserMacro}),
    With(Simple(S::kEcoColor, kdmQualityFuncEcoColor), kSimpleH),
    With(Row(S::kTonerSave, 1, kdmFuncSelectTonerSave, {{kdmFuncSelectTonerSave, kdmTonerSave}}), {StSetTonerSave, StVerifyTonerSave, StGetTonerSave}),
    With(Simple(S::kColorMatching, kdmColorMatching), kSimpleH),
    With(Simple(S::kIcmType, kdmICMType), kSimpleH),
    With(Simple(S::kIcmIntent, kdmICMIntent), kColorH),
    With(Simple(S::kPrinterSide, kdmExtOutputprinterSide), kSimpleH),
    With(Simple(S::kColorMatchingMode, kdmColorMatchingMode), kColorH),
};

// 79 rows for codes 1-79 plus 13 for 257-269; adding or dropping a row without changing the counts
// stops the build here.
static_assert(sizeof kFirstPart / sizeof kFirstPart[0] + sizeof kSecondPart / sizeof kSecondPart[0] == kStatusRecords,
              "92 status records");

// Evaluated at compile time, it fails on the first row whose code does not match its index; two
// swapped rows pass the count check but fail here, which keeps the direct indexing of
// ApiStatusRecord correct.
constexpr bool InCodeOrder() {
  for (uint32_t i = 0; i < kStatusFirstPart; ++i)
    if (CodeNumber(kFirstPart[i].code) != i + 1) return false;
  // Index i must hold code 257 + i: index 5 is code 262.
  for (uint32_t i = 0; i < sizeof kSecondPart / sizeof kSecondPart[0]; ++i)
    if (CodeNumber(kSecondPart[i].code) != kStatusSecondFirst + i) return false;
  return true;
}
static_assert(InCodeOrder(), "status rows in code order");

}  // namespace

// Each range is indexed with no search: code 7 gives kFirstPart[6], paper size; code 262 gives
// kSecondPart[5]; 0, 80-256 and codes above 269 give null. Unserved codes 37 and 44 still get a
// record with its served field 0, so a non-null answer does not mean the code is served.
const StatusCommand *ApiStatusRecord(uint32_t code) {
  // The code is unsigned, so a negative 32-bit value arrives as a huge number and gets null.
  if (code >= 1 && code <= kStatusFirstPart) return &kFirstPart[code - 1];
  if (code >= kStatusSecondFirst && code <= kStatusSecondLast) return &kSecondPart[code - kStatusSecondFirst];
  return nullptr;
}
