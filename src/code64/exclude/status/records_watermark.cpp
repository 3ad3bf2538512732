// The watermark-definition record (code 16): a text, image, overlay or
// pattern watermark checked against the model's lists and ranges and kept
// as stamp 256, the unnamed current watermark; the session's own settings
// stay as they were, and code 17 selects the stamp.
#include <cstddef>
#include <cstring>

#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// Kind 128 needs a taken version of at least 2, a high enough interface version and the driver's
// watermark flag.
enum WatermarkKind : uint32_t { kText = 1, kImage = 2, kOverlay = 3, kPattern = 128 };
// The set saves this stamp and the get loads it, both inside a pushed history.
constexpr int kCurrentStamp = 256;
// Positions 0 and 64 are the only ones at which a text angle other than 0 passes.
constexpr uint32_t kRepeatPosition = 64;
// The get copies at most this many characters plus the terminator into szImage.
constexpr uint32_t kImageChars = 262;

struct Rgb {
  uint8_t r, g, b;
};
// Colours 1-6 and their RGB; others write nothing.
constexpr Rgb kColors[7] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};

// Sets the session's last error before refusing, so the caller can read the reason.
int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}

// In the item's value list; an item the model gives no list does not
// restrict its value (the record's own ranges still hold).
bool Listed(uint16_t id, uint32_t value) {
  // For example, a position absent from a listed model's wdmWmPosi list is refused. An id with no
  // list accepts any value.
  const ValueListRow *list = CfgFindValueList(id);
  return !list || CfgIsValueInList(list, value);
}

// Writes the colour's RGB into three consecutive item ids starting at red; colour 4 writes 0, 255,
// 255. Colour 0 or above 6 leaves the three items unchanged.
void PutColor(ApiSession *session, uint32_t color, uint16_t red) {
  if (color < 1 || color > 6) return;
  ApiPut(session, red, kColors[color].r);
  ApiPut(session, static_cast<uint16_t>(red + 1), kColors[color].g);
  ApiPut(session, static_cast<uint16_t>(red + 2), kColors[color].b);
}

// Worked out once by the set and shared by Check and Write, so both decide the same cases.
struct Shape {
  uint32_t kind;
  bool textual;   // kind 1, or 128 with a text
  bool planes;    // version 3 of kinds 1 and 2 where capability 77 offers it
  bool order;     // version 3 with capability 78
  uint32_t version;
};

// Returns kTaken, a plain refusal, or a refusal that also sets kErrFont or kErrFile. The position
// is not tested for overlays or for patterns without text.
int32_t Check(ApiSession *session, const MelvStatusWatermark *r, const Shape &s) {
  SettingsContext *context = session->context;
  if (s.kind != kOverlay && (s.kind != kPattern || s.textual) && !Listed(wdmWmPosi, r->dwPosition)) return kRefused;
  if (r->dwOpaque > 1 || r->dwPage > 1) return kRefused;
  if (s.textual) {
    // A text watermark with two planes is tested with colour 0, the colour Write stores for it.
    const uint32_t color = s.kind == kText && s.planes ? 0 : r->dwColor;
    // A pattern with text accepts only colours 0, 4 and 5.
    const bool colorOk = s.kind == kText ? (color == 0 || Listed(wdmWmColor, color))
                                         : (color == 0 || color == 4 || color == 5);
    if (!Listed(wdmWmFontStyle, r->dwFontStyle) || !Listed(wdmWmEffect, r->dwEffect) || !colorOk ||
        r->dwDensity > 100 || r->dwFontSize < 6 || r->dwFontSize > 999 || r->dwAngle >= 360 ||
        (s.kind == kText && !r->szText[0]) || !r->szFontName[0])
      return kRefused;
    if (!ApiIsFontInstalled(context, r->szFontName)) return Refuse(session, kErrFont);
    if (r->dwPosition != 0 && r->dwPosition != kRepeatPosition && r->dwAngle != 0) return kRefused;
  }
  // An image watermark carries its scale in dwFontSize, between 30 and 999.
  if (s.kind == kImage && (r->dwFontSize < 30 || r->dwFontSize > 999)) return kRefused;
  if ((s.kind == kImage || s.kind == kOverlay) &&
      (!r->szImage[0] || !ApiIsUsableFile(context, static_cast<int>(s.kind), r->szImage)))
    return Refuse(session, kErrFile);
  // The pattern's szImage may hold at most 32 characters.
  if (s.kind == kPattern &&
      (std::strlen(r->szImage) > 32 || !Listed(wdmWmSecretPattern, r->dwSecretPattern)))
    return kRefused;
  if (s.kind == kPattern && s.textual &&
      (r->dwLinePitch >= 1000 || !Listed(wdmWmTextPattern, r->dwTextPattern) ||
       !Listed(wdmWmTilePattern, r->dwTilePattern) || !Listed(wdmWmTileColor, r->dwTileColor) ||
       r->dwTileDensity > 100 || !Listed(wdmWmTileMask, r->dwTileMask)))
    return kRefused;
  // The plane and order fields are only tested when the taken version and capabilities enable
  // them.
  if ((s.planes && r->dwTwoPlane > 1) || (s.order && r->dwOrder > 1)) return kRefused;
  return kTaken;
}

// Writes the kind first, then only the fields its shape uses. Start and end page are always 1.
void Write(ApiSession *session, const MelvStatusWatermark *r, const Shape &s) {
  ApiPut(session, kdmWmKind, s.kind);
  if (s.textual) ApiPut(session, wdmWmUnit, 0);
  if (s.kind == kText || s.kind == kImage || s.textual) ApiPut(session, wdmWmPosi, r->dwPosition);
  ApiPut(session, wdmWmOpaque, r->dwOpaque);
  ApiPut(session, wdmWmPage, r->dwPage);
  ApiPut(session, wdmWmStartPage, 1);
  ApiPut(session, wdmWmEndPage, 1);
  if (s.textual) {
    const uint32_t color = s.kind == kText && s.planes ? 0 : r->dwColor;
    ApiPut(session, wdmWmFontStyle, r->dwFontStyle);
    ApiPut(session, wdmWmEffect, r->dwEffect);
    ApiPut(session, wdmWmColor, color);
    PutColor(session, color, wdmWmColorR);
    ApiPut(session, wdmWmDensity, r->dwDensity);
    ApiPut(session, wdmWmFontPoint, r->dwFontSize);
    ApiPut(session, wdmWmAngle, r->dwAngle);
    ApiFieldToItemText(session, wdmWmChar, r->szText);
    ApiFieldToItemText(session, wdmWmFontName, r->szFontName);
  }
  if (s.kind == kImage) ApiPut(session, wdmWmFontScale, r->dwFontSize);
  if (s.kind == kImage || s.kind == kOverlay || s.kind == kPattern) ApiFieldToItemText(session, wdmWmImage, r->szImage);
  if (s.kind == kPattern && s.textual) {
    ApiPut(session, wdmWmLinePitch, r->dwLinePitch);
    ApiPut(session, wdmWmTextPattern, r->dwTextPattern);
    ApiPut(session, wdmWmTilePattern, r->dwTilePattern);
    ApiPut(session, wdmWmTileColor, r->dwTileColor);
    PutColor(session, r->dwTileColor, wdmWmTileColorR);
    ApiPut(session, wdmWmTileDensity, r->dwTileDensity);
    ApiPut(session, wdmWmTileMask, r->dwTileMask);
    // Bit 0 of dwFlags becomes tile rotation 2; the get maps 2 back to 1.
    ApiPut(session, wdmWmTileRotate, (r->dwFlags & 1) ? 2 : 0);
  }
  if (s.kind == kPattern) {
    ApiPut(session, wdmWmSecretPattern, r->dwSecretPattern);
    // A pattern writes szText whether or not it counts as textual.
    ApiFieldToItemText(session, wdmWmChar, r->szText);
  }
  if (s.planes) ApiPut(session, wdmWMPrinterStamp2PlanePrint, r->dwTwoPlane);
  if (s.order) ApiPut(session, wdmWMFuncSelectOrder, r->dwOrder);
}

}  // namespace

// The set checks the record, then writes it into a pushed copy of the settings, saves that copy as
// stamp 256 and pops. The session's own items end as they began whether or not the save works.
MELV_STATUS_SET(StSetWatermark) {
  (void)changed, (void)mode;
  uint32_t taken = 0;
  // The taken version decides which fields apply: 2 or more allows patterns, and 3 or more allows
  // planes and order.
  if (!ApiTakeRecordVersion(code, RecordVersion(record), &taken)) return kRefused;
  const auto *r = static_cast<const MelvStatusWatermark *>(record);
  // Every text field must end inside its field before it is read.
  if (!ApiTextEnds(r->szText, sizeof r->szText) || !ApiTextEnds(r->szFontName, sizeof r->szFontName) ||
      !ApiTextEnds(r->szImage, sizeof r->szImage))
    return kRefused;
  Shape s{r->dwKind, false, false, false, taken};
  if (!Listed(kdmWmKind, s.kind)) return kRefused;
  if (s.kind == kPattern &&
      (ApiGetEffectiveVersion() < MELVDRV_VERSION_PATTERN_WATERMARK || taken < 2 || !ApiHasApiFlag(session->context, kApiFlagWatermark128)))
    return kRefused;
  // This catches a kind that the model's list accepts but the code has no writer for.
  if (s.kind != kText && s.kind != kImage && s.kind != kOverlay && s.kind != kPattern) return kRefused;
  s.textual = s.kind == kText || (s.kind == kPattern && r->szText[0]);
  if (taken >= 3 && (s.kind == kText || s.kind == kImage))
    s.planes = ApiCapabilityListHas(session, CapabilityCode::kStampPlanes, s.kind);
  s.order = taken >= 3 && (s.kind == kText || s.kind == kImage) && ApiAskCapability(session, CapabilityCode::kWatermarkOrder) != 0;
  SettingsContext *context = session->context;
  const int32_t checked = Check(session, r, s);
  if (checked != kTaken) return checked;
  CfgPushHistory(context);  // into the history's own buffers: it cannot fail
  // The current watermark's texts start empty for every kind.
  ApiFieldToItemText(session, wdmWmChar, "");
  ApiFieldToItemText(session, wdmWmImage, "");
  Write(session, r, s);
  const bool saved = CfgSaveStamp(context, kCurrentStamp) != 0;
  CfgPopHistory(context, 1);
  return saved ? kTaken : Refuse(session, kErrResource);
}

// The get reads stamp 256 into a pushed history, copies the items out and pops, so the session's
// items are unchanged.
MELV_STATUS_GET(StGetWatermark) {
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) return Refuse(session, kErrVersion);
  // A null record gets the size before the stamp is looked for.
  if (!record) return static_cast<int32_t>(row->size);
  SettingsContext *context = session->context;
  if (!ApiHasStamp256(context)) return Refuse(session, kErrNoStamp);
  CfgPushHistory(context);  // into the history's own buffers: it cannot fail
  ApiFieldToItemText(session, wdmWmChar, "");
  ApiFieldToItemText(session, wdmWmImage, "");
  CfgLoadStamp(context, kCurrentStamp);
  auto *r = static_cast<MelvStatusWatermark *>(record);
  const uint32_t kind = ApiItem(session, kdmWmKind);
  int32_t result = static_cast<int32_t>(row->size);
  // A pattern stamp cannot be described by a version-1 record, so the get refuses with
  // kErrVersion.
  if (kind == kPattern && taken < 2) {
    result = Refuse(session, kErrVersion);
  } else {
    r->dwKind = kind;
    r->dwPosition = ApiItem(session, wdmWmPosi);
    r->dwOpaque = ApiItem(session, wdmWmOpaque);
    r->dwPage = ApiItem(session, wdmWmPage);
    r->dwFontStyle = ApiItem(session, wdmWmFontStyle);
    r->dwEffect = ApiItem(session, wdmWmEffect);
    r->dwColor = ApiItem(session, wdmWmColor);
    r->dwDensity = ApiItem(session, wdmWmDensity);
    // An image reports its scale in the font-size field, as the set took it.
    r->dwFontSize = ApiItem(session, kind == kImage ? wdmWmFontScale : wdmWmFontPoint);
    r->dwAngle = ApiItem(session, wdmWmAngle);
    ApiItemTextToField(session, wdmWmChar, r->szText, sizeof r->szText);
    ApiItemTextToField(session, wdmWmFontName, r->szFontName, sizeof r->szFontName);
    ApiItemTextToField(session, wdmWmImage, r->szImage, kImageChars + 1);
    // Pattern fields are filled for version 2 and up, and the plane and order fields for version 3
    // and up.
    if (taken >= 2) {
      r->dwLinePitch = ApiItem(session, wdmWmLinePitch);
      r->dwTextPattern = ApiItem(session, wdmWmTextPattern);
      r->dwTilePattern = ApiItem(session, wdmWmTilePattern);
      r->dwTileColor = ApiItem(session, wdmWmTileColor);
      r->dwTileDensity = ApiItem(session, wdmWmTileDensity);
      r->dwTileMask = ApiItem(session, wdmWmTileMask);
      r->dwFlags = ApiItem(session, wdmWmTileRotate) == 2 ? 1 : 0;
      r->dwSecretPattern = ApiItem(session, wdmWmSecretPattern);
      r->adwReserved404[0] = r->adwReserved404[1] = 0;
    }
    if (taken >= 3) {
      r->dwTwoPlane = ApiItem(session, wdmWMPrinterStamp2PlanePrint);
      r->dwOrder = ApiItem(session, wdmWMFuncSelectOrder);
    }
  }
  // The pop runs on both branches, including the refusal.
  CfgPopHistory(context, 1);
  return result;
}
