// Status records of features with several fields: copy protection (code
// 55), header and footer (47), chapters (67) and the user macro (262).
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/chapters.hpp"
#include "core/description/availability.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/settings_queries.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// The record position that stands for repeat mode: set requires it whenever ApiAllowed refuses the
// position, and get reports it whenever repeat is on.
constexpr uint32_t kRepeatPosition = 64;
// Edge values: 0 none, 3 outline, 255 white background; any other value is refused.
constexpr uint32_t kEdgeNone = 0, kEdgeOutline = 3, kEdgeWhite = 255;

int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}
int32_t Size(StatusCode code, uint32_t version) { return static_cast<int32_t>(ApiStatusRecordSize(code, version)); }

// False when the range cannot be read. The value is compared as signed, so 0xFFFFFFFF counts as
// -1.
bool InRange(ApiSession *session, uint16_t id, uint32_t value) {
  int32_t minimum = 0, maximum = 0;
  return ApiItemRange(session->context, id, &minimum, &maximum) && static_cast<int32_t>(value) >= minimum &&
         static_cast<int32_t>(value) <= maximum;
}

// The record text is passed through ApiCopyNarrow into a buffer of the same size, putting it in
// the same form as the held text before strcmp.
bool TextEquals(ApiSession *session, uint16_t id, const char *text) {
  char held[1024] = {};
  ApiItemTextToField(session, id, held, sizeof held);
  char cut[1024] = {};
  ApiCopyNarrow(cut, sizeof cut, text);
  return std::strcmp(held, cut) == 0;
}

// A 4-byte buffer is enough to tell whether the first character is the terminator.
bool ItemTextEmpty(ApiSession *session, uint16_t id) {
  char held[4] = {};
  ApiItemTextToField(session, id, held, sizeof held);
  return held[0] == 0;
}

}  // namespace

// --- Copy protection ------------------------------------------------------------

MELV_STATUS_SET(StSetCopyProtect) {
  (void)changed, (void)mode;
  // Modes: 0 off (only for a code with a status switch), 1 guard without text, 2 pattern, 3 guard
  // with text.
  const auto *r = static_cast<const MelvStatusCopyProtect *>(record);
  const bool hasSwitch = ApiFindStatusSwitch(code) != nullptr;
  if (r->dwMode == 0 && hasSwitch) {
    ApiPut(session, kdmFuncSelectCopyProtect, 0);
    return kTaken;
  }
  if (!ApiTextEnds(r->szText, sizeof r->szText) || !ApiTextEnds(r->szFontName, sizeof r->szFontName))
    return kRefused;
  ApiPut(session, kdmFuncSelectCopyProtect, 1);
  if (r->dwMode == 1) {
    ApiPut(session, kdmCopyProtectFuncSelectCopyGuard, 1);
    ApiFieldToItemText(session, kdmCopyProtectChar, "");
    return kTaken;
  }
  if (r->dwMode != 2 && r->dwMode != 3) return kRefused;
  const bool pattern = r->dwMode == 2;
  // These checks apply only to the pattern mode; a tile mask of 0 means no mask and is not
  // checked.
  if (pattern && (!ApiAllowed(session, kdmCopyProtectColor, r->dwColor) ||
                  !ApiAllowed(session, kdmCopyProtectDensity, r->dwDensity) ||
                  (r->dwTileMask && !ApiAllowed(session, kdmCopyProtectTileMask, r->dwTileMask)) ||
                  r->dwSwitchPattern > 1))
    return kRefused;
  if (!r->szFontName[0]) return kRefused;
  if (!ApiIsFontInstalled(session->context, r->szFontName)) return Refuse(session, kErrFont);
  // A position that ApiAllowed refuses is read as a repeat request, which is valid only at
  // position 64 with a line pitch in range and a reverse of 0 or 1.
  const bool repeat = !ApiAllowed(session, kdmCopyProtectPosi, r->dwPosition);
  if (!InRange(session, kdmCopyProtectFontPoint, r->dwFontSize) ||
      !ApiAllowed(session, kdmCopyProtectFontStyle, r->dwFontStyle) ||
      (repeat && (r->dwPosition != kRepeatPosition || !InRange(session, kdmCopyProtectLinePitch, r->dwLinePitch) ||
                  r->dwReverse > 1)))
    return kRefused;
  // An angle is checked and stored only for repeat or position 0; in every other case it is stored
  // as 0.
  const bool angled = repeat || r->dwPosition == 0;
  if ((angled && !InRange(session, kdmCopyProtectAngle, r->dwAngle)) ||
      (r->dwEdge != kEdgeNone && r->dwEdge != kEdgeOutline && r->dwEdge != kEdgeWhite))
    return kRefused;
  // The guard item is 0 for pattern mode and 1 for mode 3.
  ApiPut(session, kdmCopyProtectFuncSelectCopyGuard, pattern ? 0 : 1);
  ApiFieldToItemText(session, kdmCopyProtectChar, r->szText);
  if (pattern) {
    ApiPut(session, kdmCopyProtectColor, r->dwColor);
    ApiPut(session, kdmCopyProtectDensity, r->dwDensity);
    // The mask switch follows whether a tile mask was given.
    ApiPut(session, kdmCopyProtectFuncSelectMaskPattern, r->dwTileMask ? 1 : 0);
    ApiPut(session, kdmCopyProtectTileMask, r->dwTileMask);
    ApiPut(session, kdmCopyProtectFuncSelectSwitchPattern, r->dwSwitchPattern);
  }
  ApiPut(session, kdmCopyProtectFuncSelectRepeat, repeat ? 1 : 0);
  if (repeat) {
    ApiPut(session, kdmCopyProtectFuncSelectReverse, r->dwReverse);
    ApiPut(session, kdmCopyProtectLinePitch, r->dwLinePitch);
  } else {
    ApiPut(session, kdmCopyProtectPosi, r->dwPosition);
  }
  ApiPut(session, kdmCopyProtectAngle, angled ? r->dwAngle : 0);
  ApiPut(session, kdmCopyProtectFuncSelectOutline, r->dwEdge == kEdgeOutline ? 1 : 0);
  ApiPut(session, kdmCopyProtectFuncSelectWhiteBackground, r->dwEdge == kEdgeWhite ? 1 : 0);
  ApiFieldToItemText(session, kdmCopyProtectFontName, r->szFontName);
  ApiPut(session, kdmCopyProtectFontPoint, r->dwFontSize);
  ApiPut(session, kdmCopyProtectFontStyle, r->dwFontStyle);
  return kTaken;
}

// A code without a status switch fails every verify, and mode 0 passes without any check.
MELV_STATUS_SET(StVerifyCopyProtect) {
  (void)changed, (void)mode;
  const auto *r = static_cast<const MelvStatusCopyProtect *>(record);
  if (!ApiFindStatusSwitch(code)) return kRefused;
  if (r->dwMode == 0) return kTaken;
  if (!ApiItem(session, kdmFuncSelectCopyProtect)) return kRefused;
  const bool guard = ApiItem(session, kdmCopyProtectFuncSelectCopyGuard) != 0;
  // Mode 1 also requires the text to be empty, matching what set stored.
  if (r->dwMode == 1) return guard && ItemTextEmpty(session, kdmCopyProtectChar) ? kTaken : kRefused;
  // Mode 3 needs the guard on; mode 2 is not checked against the guard.
  if (r->dwMode == 3 && !guard) return kRefused;
  if (ItemTextEmpty(session, kdmCopyProtectChar)) return kRefused;
  const bool repeat = ApiItem(session, kdmCopyProtectFuncSelectRepeat) != 0;
  bool same = TextEquals(session, kdmCopyProtectChar, r->szText) &&
              TextEquals(session, kdmCopyProtectFontName, r->szFontName) &&
              ApiItem(session, kdmCopyProtectFontPoint) == r->dwFontSize &&
              ApiItem(session, kdmCopyProtectFontStyle) == r->dwFontStyle;
  if (r->dwMode == 2)
    same = same && ApiItem(session, kdmCopyProtectColor) == r->dwColor &&
           ApiItem(session, kdmCopyProtectDensity) == r->dwDensity;
  // Line pitch and reverse are compared only when the held settings are in repeat mode.
  if (repeat)
    same = same && ApiItem(session, kdmCopyProtectLinePitch) == r->dwLinePitch &&
           ApiItem(session, kdmCopyProtectFuncSelectReverse) == r->dwReverse;
  return same ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetCopyProtect) {
  if (!ApiHasCapability(session, CapabilityCode::kCopyProtect)) return kRefused;
  if (!record) return Size(code, version);
  auto *r = static_cast<MelvStatusCopyProtect *>(record);
  const bool guard = ApiItem(session, kdmCopyProtectFuncSelectCopyGuard) != 0;
  const bool text = !ItemTextEmpty(session, kdmCopyProtectChar);
  // Off gives 0. With the guard on, text gives 3 and no text gives 1. With the guard off, text
  // gives 2 and no text gives 0.
  r->dwMode = !ApiItem(session, kdmFuncSelectCopyProtect) ? 0 : guard ? (text ? 3 : 1) : (text ? 2 : 0);
  r->dwColor = ApiItem(session, kdmCopyProtectColor);
  r->dwDensity = ApiItem(session, kdmCopyProtectDensity);
  // Reports 0 while the mask switch is off, whatever the tile mask item holds.
  r->dwTileMask = ApiItem(session, kdmCopyProtectFuncSelectMaskPattern) ? ApiItem(session, kdmCopyProtectTileMask) : 0;
  r->dwSwitchPattern = ApiItem(session, kdmCopyProtectFuncSelectSwitchPattern);
  ApiItemTextToField(session, kdmCopyProtectChar, r->szText, sizeof r->szText);
  ApiItemTextToField(session, kdmCopyProtectFontName, r->szFontName, sizeof r->szFontName);
  r->dwFontSize = ApiItem(session, kdmCopyProtectFontPoint);
  r->dwFontStyle = ApiItem(session, kdmCopyProtectFontStyle);
  r->dwAngle = ApiItem(session, kdmCopyProtectAngle);
  r->dwPosition =
      ApiItem(session, kdmCopyProtectFuncSelectRepeat) ? kRepeatPosition : ApiItem(session, kdmCopyProtectPosi);
  r->dwLinePitch = ApiItem(session, kdmCopyProtectLinePitch);
  r->dwReverse = ApiItem(session, kdmCopyProtectFuncSelectReverse);
  // Outline wins when both edge switches are on.
  r->dwEdge = ApiItem(session, kdmCopyProtectFuncSelectOutline)           ? kEdgeOutline
              : ApiItem(session, kdmCopyProtectFuncSelectWhiteBackground) ? kEdgeWhite
                                                                         : kEdgeNone;
  return Size(code, version);
}

// --- Header and footer -------------------------------------------------------------

namespace {
// The on, position and form items of one part, with the byte offsets of the matching record
// fields, read and written through ApiField and ApiPutField.
struct HeaderPart {
  uint16_t on, position, form;
  uint32_t positionOffset, formOffset;
};
// Index 0 date, 1 page, 2 text, matching bits 0 to 2 of dwFlags.
constexpr HeaderPart kHeaderParts[3] = {
    {kdmHFFuncSelectDate, kdmHFDatePosi, kdmHFDateForm, offsetof(MelvStatusHeaderFooter, dwDatePosition),
     offsetof(MelvStatusHeaderFooter, dwDateForm)},
    {kdmHFFuncSelectPage, kdmHFPagePosi, kdmHFPageForm, offsetof(MelvStatusHeaderFooter, dwPagePosition),
     offsetof(MelvStatusHeaderFooter, dwPageForm)},
    {kdmHFFuncSelectString, kdmHFStrPosi, kdmHFStrForm, offsetof(MelvStatusHeaderFooter, dwTextPosition),
     offsetof(MelvStatusHeaderFooter, dwTextForm)},
};
// A text form of 2 needs a text that is not empty and stores it in kdmHFString.
constexpr uint32_t kTextFormWithText = 2;
}  // namespace

// Every part is validated before any item is written, so a refusal leaves the settings unchanged.
MELV_STATUS_SET(StSetHeaderFooter) {
  (void)changed, (void)mode;
  uint32_t taken = 0;
  // The accepted record version decides whether dwOrder is used: only from version 2, and only
  // with the order capability.
  if (!ApiTakeRecordVersion(code, RecordVersion(record), &taken)) return kRefused;
  if (ApiMarginShiftRefuses(session, false)) return kRefused;
  auto *r = static_cast<MelvStatusHeaderFooter *>(record);
  if (!ApiTextEnds(r->szFontName, sizeof r->szFontName) || !ApiTextEnds(r->szText, sizeof r->szText)) return kRefused;
  // The flags are cut to three bits in the caller's own record: 0x0D becomes 5, date and text.
  r->dwFlags &= 7;
  const bool order = taken >= 2 && ApiHasCapability(session, CapabilityCode::kHeaderFooterOrder);
  for (int i = 0; i < 3; ++i) {
    if (!(r->dwFlags & (1u << i))) continue;
    const uint32_t position = ApiField(r, kHeaderParts[i].positionOffset);
    const uint32_t form = ApiField(r, kHeaderParts[i].formOffset);
    if (!ApiAllowed(session, kHeaderParts[i].position, position) || !ApiAllowed(session, kHeaderParts[i].form, form))
      return kRefused;
    if (i == 2 && form == kTextFormWithText && !r->szText[0]) return kRefused;
  }
  // The font, size and order are checked only when at least one part is on.
  if (r->dwFlags) {
    if (!r->szFontName[0]) return kRefused;
    if (!ApiIsFontInstalled(session->context, r->szFontName)) return Refuse(session, kErrFont);
    if (!ApiAllowed(session, kdmHFFontPoint, r->dwFontSize)) return kRefused;
    if (order && !ApiAllowed(session, kdmHFFuncSelectOrder, r->dwOrder)) return kRefused;
  }
  // A part that is off has its switch set to 0 and keeps its old position and form.
  for (int i = 0; i < 3; ++i) {
    const bool on = (r->dwFlags >> i) & 1;
    ApiPut(session, kHeaderParts[i].on, on);
    if (!on) continue;
    ApiPut(session, kHeaderParts[i].position, ApiField(r, kHeaderParts[i].positionOffset));
    ApiPut(session, kHeaderParts[i].form, ApiField(r, kHeaderParts[i].formOffset));
    if (i == 2 && r->dwTextForm == kTextFormWithText) ApiFieldToItemText(session, kdmHFString, r->szText);
  }
  // The margin switch is turned on only when some part is on; with every part off it is left
  // unchanged.
  if (r->dwFlags) {
    ApiPut(session, kdmFuncSelectMargin, 1);
    ApiFieldToItemText(session, kdmHFFontName, r->szFontName);
    ApiPut(session, kdmHFFontPoint, r->dwFontSize);
    if (order) ApiPut(session, kdmHFFuncSelectOrder, r->dwOrder);
  }
  return kTaken;
}

MELV_STATUS_SET(StVerifyHeaderFooter) {
  (void)changed, (void)mode;
  uint32_t taken = 0;
  // The result is ignored: an unknown version leaves taken at 0, so the order is not compared.
  ApiTakeRecordVersion(code, RecordVersion(record), &taken);
  const auto *r = static_cast<const MelvStatusHeaderFooter *>(record);
  for (int i = 0; i < 3; ++i) {
    const uint32_t on = (r->dwFlags >> i) & 1;
    if (ApiItem(session, kHeaderParts[i].on) != on) return kRefused;
    if (!on) continue;
    if (ApiItem(session, kHeaderParts[i].position) != ApiField(r, kHeaderParts[i].positionOffset) ||
        ApiItem(session, kHeaderParts[i].form) != ApiField(r, kHeaderParts[i].formOffset))
      return kRefused;
    if (i == 2 && r->dwTextForm == kTextFormWithText && !TextEquals(session, kdmHFString, r->szText))
      return kRefused;
  }
  // With every part off, the font is not compared.
  if (!(r->dwFlags & 7)) return kTaken;
  if (!TextEquals(session, kdmHFFontName, r->szFontName) || ApiItem(session, kdmHFFontPoint) != r->dwFontSize)
    return kRefused;
  return taken < 2 || !ApiHasCapability(session, CapabilityCode::kHeaderFooterOrder) ||
                 ApiItem(session, kdmHFFuncSelectOrder) == r->dwOrder
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetHeaderFooter) {
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  // An unknown version sets kErrVersion, even for a size query.
  if (!row) return Refuse(session, kErrVersion);
  if (!record) return static_cast<int32_t>(row->size);
  auto *r = static_cast<MelvStatusHeaderFooter *>(record);
  r->dwFlags = 0;
  for (int i = 0; i < 3; ++i) {
    // Each part's switch becomes its bit: only date and text on gives 5.
    r->dwFlags |= (ApiItem(session, kHeaderParts[i].on) & 1) << i;
    ApiPutField(r, kHeaderParts[i].positionOffset, ApiItem(session, kHeaderParts[i].position));
    ApiPutField(r, kHeaderParts[i].formOffset, ApiItem(session, kHeaderParts[i].form));
  }
  ApiItemTextToField(session, kdmHFString, r->szText, sizeof r->szText);
  ApiItemTextToField(session, kdmHFFontName, r->szFontName, sizeof r->szFontName);
  r->dwFontSize = ApiItem(session, kdmHFFontPoint);
  // dwOrder is written only for version 2 and up, and reads 0 without the order capability.
  if (taken >= 2)
    r->dwOrder =
        ApiHasCapability(session, CapabilityCode::kHeaderFooterOrder) ? ApiItem(session, kdmHFFuncSelectOrder) : 0;
  return static_cast<int32_t>(row->size);
}

// --- Chapters ------------------------------------------------------------------------

namespace {
constexpr uint32_t kPageMax = 30000;
// The RulCheckValueOnNode verdict that refuses the side with kErrCombination.
constexpr uint32_t kVerdictExcluded = 4;

uint32_t ChapterCount(ApiSession *session) { return ApiItem(session, wdmChapterNum); }

// Clearing the loaded flag makes CfgEnsureChapterData read the chapters again; without a work area
// it only ensures the data.
void ReloadChapters(ApiSession *session) {
  SettingsContext *context = session->context;
  if (context->work) context->work->chapters.loaded = 0;
  CfgEnsureChapterData(context);
}

// Kinds 0, 1 and 3 are allowed, and kind 3 (a range) needs the page-separation version. Kind 0
// needs an allowed tray and a side of 0 to 2, and side 2 needs duplex on.
int32_t AddChapter(ApiSession *session, const MelvStatusChapter *r, uint32_t taken) {
  SettingsContext *context = session->context;
  const bool range = r->dwKind == 3;
  if (r->dwStartPage < 1 || r->dwStartPage > kPageMax || (r->dwKind != 0 && r->dwKind != 1 && !range) ||
      (range && ApiGetEffectiveVersion() < MELVDRV_VERSION_PAGE_SEPARATION))
    return kRefused;
  if (r->dwKind == 0) {
    if (!ApiAllowed(session, wdmChapterTray, r->dwTray) || r->dwSide > 2 ||
        (r->dwSide == 2 && !ApiItem(session, kdmFuncSelectDuplex)))
      return kRefused;
    // The tray is written before the side check, so the rule sees the new tray; it stays written
    // even when the check refuses.
    ApiPut(session, wdmChapterTray, r->dwTray);
    if (RulCheckValueOnNode(nullptr, wdmChapterPrint, r->dwSide, context) == kVerdictExcluded)
      return Refuse(session, kErrCombination);
  }
  // The end page is checked only from record version 2, where it must lie between the start page
  // and 30000.
  if (range && (!ApiAllowed(session, wdmChapterTray, r->dwTray) ||
                (taken >= 2 && (r->dwEndPage < r->dwStartPage || r->dwEndPage > kPageMax))))
    return kRefused;
  ApiPut(session, kdmFuncSelectChapter, r->dwOn);
  ApiPut(session, wdmChapterKind, r->dwKind);
  char page[16] = {};
  // The start page is stored as decimal text: 12 becomes "12".
  std::snprintf(page, sizeof page, "%u", r->dwStartPage);
  ApiFieldToItemText(session, wdmChapterPage, page);
  if (r->dwKind == 0 || range) ApiPut(session, wdmChapterTray, r->dwTray);
  if (r->dwKind == 0) ApiPut(session, wdmChapterPrint, r->dwSide);
  ApiChapterArgs args{};
  args.firstPage = static_cast<int32_t>(r->dwStartPage);
  // lastPage is 0 except for a range given in a version-2 record.
  args.lastPage = range && taken >= 2 ? static_cast<int32_t>(r->dwEndPage) : 0;
  // The chapter operations answer 0 done, 1 refused.
  if (!ApiChapterProfileOp(context, kOpChapterAdd, &args) || args.result != 0) return Refuse(session, kErrCombination);
  return kTaken;
}
}  // namespace

MELV_STATUS_SET(StSetChapters) {
  (void)changed, (void)mode;
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, RecordVersion(record), &taken)) return kRefused;
  const auto *r = static_cast<const MelvStatusChapter *>(record);
  if (r->dwOn > 1) return kRefused;
  // Reloading first makes the count reflect the stored chapters.
  ReloadChapters(session);
  const uint32_t n = ChapterCount(session);
  SettingsContext *context = session->context;
  ApiChapterArgs args{};
  switch (r->dwOperation) {
    case 0:
      // Turning chapters on with none defined stores 0 instead of 1.
      ApiPut(session, kdmFuncSelectChapter, r->dwOn == 1 && n == 0 ? 0 : r->dwOn);
      return kTaken;
    case 1:
      ApiPut(session, kdmFuncSelectChapter, 1);
      return AddChapter(session, r, taken);
    case 2:
      if (r->dwNumber < 1 || r->dwNumber > n) return kRefused;
      ApiPut(session, kdmFuncSelectChapter, 1);
      // Chapter numbers are 1-based: number 3 deletes index 2.
      args.index = static_cast<int32_t>(r->dwNumber - 1);
      if (!ApiChapterProfileOp(context, kOpChapterDelete, &args) || args.result != 0)
        return Refuse(session, kErrResource);
      // Deleting the only chapter turns the switch off.
      if (n == 1) ApiPut(session, kdmFuncSelectChapter, 0);
      return kTaken;
    case 3:
      ApiPut(session, kdmFuncSelectChapter, 1);
      if (!ApiChapterProfileOp(context, kOpChapterClear, &args) || args.result != 0)
        return Refuse(session, kErrResource);
      ApiPut(session, kdmFuncSelectChapter, 0);
      return kTaken;
    default:
      return kRefused;
  }
}

// Each operation checks only the state it leaves behind; an unknown operation verifies as taken.
MELV_STATUS_SET(StVerifyChapters) {
  (void)code, (void)changed, (void)mode;
  const auto *r = static_cast<const MelvStatusChapter *>(record);
  const uint32_t n = ChapterCount(session);
  const uint32_t on = ApiItem(session, kdmFuncSelectChapter);
  switch (r->dwOperation) {
    case 0:
      return on == (n == 0 ? 0u : r->dwOn) ? kTaken : kRefused;
    case 1:
      return n > 0 && on == r->dwOn && ApiItem(session, wdmChapterKind) == r->dwKind ? kTaken : kRefused;
    case 2:
      // After a delete, the state passes if chapters remain or the switch is off.
      return n > 0 || on == 0 ? kTaken : kRefused;
    case 3:
      return n == 0 && on == 0 ? kTaken : kRefused;
    default:
      return kTaken;
  }
}

MELV_STATUS_GET(StGetChapters) {
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return Refuse(session, kErrVersion);
  if (!record) return static_cast<int32_t>(row->size);
  auto *r = static_cast<MelvStatusChapter *>(record);
  ReloadChapters(session);
  const uint32_t n = ChapterCount(session);
  // A dwNumber of 0 asks only for the switch and the count; a number above the count is refused.
  if (r->dwNumber > n) return Refuse(session, kErrRefused);
  SettingsContext *context = session->context;
  CfgBroadcastEvent11(context);
  CfgSaveArea3ToIni(context);
  r->dwOn = ApiItem(session, kdmFuncSelectChapter);
  r->dwCount = n;
  if (r->dwNumber >= 1) {
    ApiChapterArgs args{};
    args.index = static_cast<int32_t>(r->dwNumber - 1);
    // The read's result is not checked. values holds the start page, kind, tray and side, and
    // result holds the end page for version 2.
    ApiChapterProfileOp(context, kOpChapterRead, &args);
    r->dwStartPage = args.values[0];
    r->dwKind = args.values[1];
    r->dwTray = args.values[2];
    r->dwSide = args.values[3];
    if (taken >= 2) r->dwEndPage = static_cast<uint32_t>(args.result);
  }
  return static_cast<int32_t>(row->size);
}
