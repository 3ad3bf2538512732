// Paper status records: the paper size (code 7) with its custom sizes, the
// output paper (8), the resolution (34) and the colour planes (35).
#include <cstring>
#include <utility>

#include "core/description/availability.hpp"
#include "core/description/paper_geometry.hpp"
#include "core/description/resolution_table.hpp"
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_rules.hpp"
#include "core/paper_decisions.hpp"
#include "core/setting_predicates.hpp"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"
#include "plat/spooler.h"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// Paper value that sends set, verify and get through the custom-size fields.
constexpr uint32_t kCustomPaper = 256;
// Output value for which StSetOutputPaper skips the rule check and StGetOutputPaper reports the
// input paper's dimensions.
constexpr uint32_t kOutputSameAsPaper = 1024;
// Output value that uses the print free-size width, length and orientation items.
constexpr uint32_t kOutputCustom = 448;
// Papers from this value through kLastUserPaper, inclusive, report their dimensions from the wdm
// free-size items.
constexpr uint32_t kFirstUserPaper = 384;
constexpr uint32_t kLastUserPaper = 393;
constexpr uint32_t kDevmodeLengthMax = 32760;  // longer sizes do not fit the device mode's fields
// Alert message matched against the requested paper when any lock bit is set.
constexpr uint16_t kLockedPaperMessage = 10205;

SettingsContext *Context(ApiSession *session) { return session->context; }


// Width and length within the custom-size range the capabilities answer:
// 16-bit pairs below interface version 16, 32-bit pairs from 16.
bool InCustomSizeRange(ApiSession *session, uint32_t width, uint32_t length) {
  // A zero side is never in range, whatever the capabilities answer.
  if (width == 0 || length == 0) return false;
  uint32_t minW, minL, maxW, maxL;
  if (ApiGetEffectiveVersion() < MELVDRV_VERSION_WIDE_CUSTOM_SIZES) {
    const auto maximum = static_cast<uint32_t>(ApiAskCapability(session, CapabilityCode::kCustomSizeMax));
    const auto minimum = static_cast<uint32_t>(ApiAskCapability(session, CapabilityCode::kCustomSizeMin));
    // Width is in the low 16 bits and length in the high 16; e.g. 0x0BB80834 gives width 2100 and
    // length 3000.
    maxW = maximum & 0xFFFF, maxL = maximum >> 16, minW = minimum & 0xFFFF, minL = minimum >> 16;
  } else {
    int32_t maximum[2] = {}, minimum[2] = {};
    // Both 32-bit queries must return exactly 1, or the size is treated as out of range.
    if (ApiGetCaps(session->handle, CodeNumber(CapabilityCode::kCustomSizeMax32), maximum) != 1 ||
        ApiGetCaps(session->handle, CodeNumber(CapabilityCode::kCustomSizeMin32), minimum) != 1)
      return false;
    maxW = static_cast<uint32_t>(maximum[0]), maxL = static_cast<uint32_t>(maximum[1]);
    minW = static_cast<uint32_t>(minimum[0]), minL = static_cast<uint32_t>(minimum[1]);
  }
  // Bounds are inclusive on all four sides.
  return width >= minW && width <= maxW && length >= minL && length <= maxL;
}

// The paper re-derived from the device mode; false when the rules call the
// combination unprintable.
bool PaperPrintable(ApiSession *session) { return ApiPaperFitsComputedItem(Context(session)) == 0; }

// Holds the six items that PutCustomSize may change, so a failed printability check can put all of
// them back.
struct PaperState {
  uint32_t size, width, length, fields, freeWidth, freeLength;
};
PaperState SavePaper(ApiSession *session) {
  return {ApiItem(session, dmPaperSize),           ApiItem(session, dmPaperWidth),
          ApiItem(session, dmPaperLength),         ApiItem(session, dmFields),
          ApiItem(session, kdmPaperFreeSizeWidth), ApiItem(session, kdmPaperFreeSizeLength)};
}
void RestorePaper(ApiSession *session, const PaperState &s) {
  ApiPut(session, dmPaperSize, s.size);
  ApiPut(session, dmPaperWidth, s.width);
  ApiPut(session, dmPaperLength, s.length);
  ApiPut(session, dmFields, s.fields);
  ApiPut(session, kdmPaperFreeSizeWidth, s.freeWidth);
  ApiPut(session, kdmPaperFreeSizeLength, s.freeLength);
}

// A custom size written: the shorter side is the width (the caller's
// record follows), sizes over the device mode's range leave its fields 0.
bool PutCustomSize(ApiSession *session, void *record, uint32_t recordVersion) {
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t width = r->width, length = r->length;
  // e.g. width 3000 and length 2100 become 2100 and 3000, both here and in the record.
  if (length < width) {
    std::swap(width, length);
    r->width = width;
    r->length = length;
  }
  // Saved before the first put so that the printability failure below can restore every item.
  const PaperState before = SavePaper(session);
  ApiPut(session, dmPaperSize, kCustomPaper);
  // e.g. a length of 40000 exceeds 32760, so the device-mode width and length are stored as 0 and
  // the over flag is set to 1. The two branches set and clear opposite bits in the field mask.
  const bool over = width > kDevmodeLengthMax || length > kDevmodeLengthMax;
  ApiPut(session, kdmFuncSelectFreeShortOver, over ? 1 : 0);
  if (over) {
    ApiPut(session, dmPaperWidth, 0);
    ApiPut(session, dmPaperLength, 0);
    ApiSetFieldMask(session, kFieldPaperSize, kFieldPaperLength | kFieldPaperWidth);
  } else {
    // Not over means both sides are at most 32760, so the mask does not change them.
    ApiPut(session, dmPaperWidth, width & 0xFFFF);
    ApiPut(session, dmPaperLength, length & 0xFFFF);
    ApiSetFieldMask(session, kFieldPaperLength | kFieldPaperWidth, kFieldPaperSize);
  }
  // The free-size items always get the real size in dots, including when the device-mode fields
  // were left at 0.
  ApiPut(session, kdmPaperFreeSizeWidth, ApiDots(session, kdmPaperFreeSizeWidth, width));
  ApiPut(session, kdmPaperFreeSizeLength, ApiDots(session, kdmPaperFreeSizeLength, length));
  // Printability is judged after all puts. On failure every saved item returns and kErrCombination
  // is set.
  if (!PaperPrintable(session)) {
    RestorePaper(session, before);
    ApiSetLastError(session, kErrCombination);
    return false;
  }
  // The orientation is stored only after the size passed, so it never needs restoring.
  if (recordVersion >= 2) ApiPut(session, kdmPaperFreeSizeOrient, r->orientation);
  return true;
}

}  // namespace

MELV_STATUS_SET(StSetPaperSize) {
  (void)changed, (void)mode;
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  const uint32_t paper = r->paper;
  SettingsContext *context = Context(session);
  if (!ApiAllowed(session, dmPaperSize, paper)) return kRefused;
  // With lock bits set, a paper matching the locked-paper alert is refused.
  if (CfgHasAnyLockInfoBit(context) && ApiAlertMatches(context, dmPaperSize, kLockedPaperMessage, paper, 1))
    return kRefused;
  if (paper == kCustomPaper) {
    // The range and orientation checks run before PutCustomSize writes anything.
    if (!InCustomSizeRange(session, r->width, r->length)) return kRefused;
    if (taken >= 2 && !ApiAllowed(session, kdmPaperFreeSizeOrient, r->orientation)) return kRefused;
    if (!PutCustomSize(session, record, taken)) return kRefused;
  } else {
    ApiPut(session, dmPaperSize, paper);
    // A standard paper sets the field mask the opposite way from the custom branch.
    ApiSetFieldMask(session, kFieldPaperSize, kFieldPaperLength | kFieldPaperWidth);
  }
  // The paper follow-up runs after both standard and custom papers.
  ApiApplyPaperFollowUp(context, kPaperUpdateChanged);
  return kTaken;
}

MELV_STATUS_SET(StVerifyPaperSize) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<PaperRecord *>(record);
  const uint32_t paper = r->paper;
  if (ApiItem(session, dmPaperSize) != paper) return kRefused;
  if (paper != kCustomPaper) return kTaken;
  const uint32_t width = r->width, length = r->length;
  // Device-mode sides are compared only when the over flag is off, because an over size leaves
  // them 0.
  if (!ApiItem(session, kdmFuncSelectFreeShortOver) &&
      (ApiItem(session, dmPaperWidth) != width || ApiItem(session, dmPaperLength) != length))
    return kRefused;
  // The free-size items are compared in dots, so the record's units are converted the same way as
  // on set.
  if (ApiItem(session, kdmPaperFreeSizeWidth) != ApiDots(session, kdmPaperFreeSizeWidth, width) ||
      ApiItem(session, kdmPaperFreeSizeLength) != ApiDots(session, kdmPaperFreeSizeLength, length))
    return kRefused;
  uint32_t taken = 0;
  // The version matters only for orientation, so it is read late; if taken stays 0, orientation is
  // not compared.
  ApiTakeRecordVersion(code, r->version, &taken);
  return taken < 2 || ApiItem(session, kdmPaperFreeSizeOrient) == r->orientation ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetPaperSize) {
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  if (!row) {
    ApiSetLastError(session, kErrVersion);
    return kRefused;
  }
  if (!record) return static_cast<int32_t>(row->size);
  const uint32_t paper = ApiItem(session, dmPaperSize);
  uint32_t width = ApiItem(session, dmPaperWidth), length = ApiItem(session, dmPaperLength), orient = 0;
  const bool userSize = paper >= kFirstUserPaper && paper <= kLastUserPaper;
  // With the over flag set, the sides come from free-size items in units rather than from the
  // device-mode fields.
  if (ApiItem(session, kdmFuncSelectFreeShortOver)) {
    if (paper == kCustomPaper)
      width = ApiUnits(session, kdmPaperFreeSizeWidth), length = ApiUnits(session, kdmPaperFreeSizeLength);
    else if (userSize)
      width = ApiUnits(session, wdmFreeSizeWidth), length = ApiUnits(session, wdmFreeSizeLength);
  }
  // Orientation is read from taken 2, from the custom or user free-size item, and is 0 for other
  // papers.
  if (taken >= 2)
    orient = paper == kCustomPaper ? ApiItem(session, kdmPaperFreeSizeOrient)
             : userSize            ? ApiItem(session, wdmSrcFreeSizeOrient)
                                   : 0;
  r->paper = paper;
  r->width = width;
  r->length = length;
  r->orientation = orient;
  return static_cast<int32_t>(row->size);
}

MELV_STATUS_SET(StSetOutputPaper) {
  (void)changed, (void)mode;
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t taken = 0;
  if (!ApiTakeRecordVersion(code, r->version, &taken)) return kRefused;
  SettingsContext *context = Context(session);
  const uint32_t output = r->paper;
  if (!ApiAllowed(session, kdmOutPaperSize, output)) return kRefused;
  // Any output other than same-as-paper needs rule verdict 1.
  if (output != kOutputSameAsPaper && RulCheckValueOnNode(nullptr, kdmOutPaperSize, output, context) != 1)
    return kRefused;
  const bool custom = output == kOutputCustom;
  const uint32_t widthDots = ApiDots(session, kdmPrintFreeSizeWidth, r->width);
  const uint32_t lengthDots = ApiDots(session, kdmPrintFreeSizeLength, r->length);
  if (custom) {
    // A custom output needs taken 2 or more, and both dot sizes must get rule verdict 1.
    if (taken < 2 || RulCheckValueOnNode(nullptr, kdmPrintFreeSizeWidth, widthDots, context) != 1 ||
        RulCheckValueOnNode(nullptr, kdmPrintFreeSizeLength, lengthDots, context) != 1)
      return kRefused;
    if (taken >= 3 && !ApiAllowed(session, kdmPrintFreeSizeOrient, r->orientation)) return kRefused;
  }
  // Keeps the three items that the custom path puts before its printability check; orientation is
  // put only after that check.
  const uint32_t before[3] = {ApiItem(session, kdmOutPaperSize), ApiItem(session, kdmPrintFreeSizeWidth),
                              ApiItem(session, kdmPrintFreeSizeLength)};
  ApiPut(session, kdmOutPaperSize, output);
  if (custom) {
    ApiPut(session, kdmPrintFreeSizeWidth, widthDots);
    ApiPut(session, kdmPrintFreeSizeLength, lengthDots);
    // On failure all three items are restored and kErrCombination is set.
    if (!PaperPrintable(session)) {
      ApiPut(session, kdmOutPaperSize, before[0]);
      ApiPut(session, kdmPrintFreeSizeWidth, before[1]);
      ApiPut(session, kdmPrintFreeSizeLength, before[2]);
      ApiSetLastError(session, kErrCombination);
      return kRefused;
    }
    if (taken >= 3) ApiPut(session, kdmPrintFreeSizeOrient, r->orientation);
  }
  ApiApplyPaperFollowUp(context, kPaperUpdateChanged);
  return kTaken;
}

MELV_STATUS_SET(StVerifyOutputPaper) {
  (void)changed, (void)mode;
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t taken = 0;
  ApiTakeRecordVersion(code, r->version, &taken);
  const uint32_t output = r->paper;
  if (ApiItem(session, kdmOutPaperSize) != output) return kRefused;
  // Non-custom outputs, or records below taken 2, pass once the output value matches.
  if (output != kOutputCustom || taken < 2) return kTaken;
  // Sides are compared in units against the record.
  if (ApiUnits(session, kdmPrintFreeSizeWidth) != r->width ||
      ApiUnits(session, kdmPrintFreeSizeLength) != r->length)
    return kRefused;
  return taken < 3 || ApiItem(session, kdmPrintFreeSizeOrient) == r->orientation ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetOutputPaper) {
  auto *r = static_cast<PaperRecord *>(record);
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  const uint32_t output = ApiItem(session, kdmOutPaperSize);
  // A taken 1 record cannot describe a custom output, so that case is refused with kErrVersion,
  // even for a size query.
  if (!row || (taken == 1 && output == kOutputCustom)) {
    ApiSetLastError(session, kErrVersion);
    return kRefused;
  }
  if (!record) return static_cast<int32_t>(row->size);
  r->paper = output;
  // Orientation is cleared before the early return for taken 1.
  r->orientation = 0;
  if (taken == 1) return static_cast<int32_t>(row->size);
  uint32_t width = 0, length = 0, orient = 0;
  const uint32_t paper = ApiItem(session, dmPaperSize);
  // Same-as-paper reports the input paper's sides, using the free-size items under the over flag,
  // as StGetPaperSize does.
  if (output == kOutputSameAsPaper) {
    width = ApiItem(session, dmPaperWidth), length = ApiItem(session, dmPaperLength);
    if (ApiItem(session, kdmFuncSelectFreeShortOver)) {
      if (paper == kCustomPaper)
        width = ApiUnits(session, kdmPaperFreeSizeWidth), length = ApiUnits(session, kdmPaperFreeSizeLength);
      else if (paper >= kFirstUserPaper && paper <= kLastUserPaper)
        width = ApiUnits(session, wdmFreeSizeWidth), length = ApiUnits(session, wdmFreeSizeLength);
    }
  } else if (output == kOutputCustom) {
    width = ApiUnits(session, kdmPrintFreeSizeWidth), length = ApiUnits(session, kdmPrintFreeSizeLength);
    orient = ApiItem(session, kdmPrintFreeSizeOrient);
  } else if (RulIsUserPaperSize(static_cast<int32_t>(output))) {
    width = ApiUnits(session, wdmFreeSizeWidth), length = ApiUnits(session, wdmFreeSizeLength);
    orient = ApiItem(session, wdmFreeSizeOrient);
  } else {
    // Any other output takes its dimensions from the rules for kdmOutPaperSize.
    SIZE size{};
    RulGetPaperDimensions(Context(session), &size, kdmOutPaperSize);
    width = static_cast<uint32_t>(size.cx), length = static_cast<uint32_t>(size.cy);
  }
  r->width = width;
  r->length = length;
  // Orientation is written only from taken 3.
  if (taken >= 3) r->orientation = orient;
  return static_cast<int32_t>(row->size);
}

MELV_STATUS_SET(StSetResolution) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  SettingsContext *context = Context(session);
  // -1 is a failure; a non-zero state stores the code in one combined item, and 0 stores the table
  // row's x value.
  const int state = CfgGetResolutionNodeState(context);
  // Only the low 16 bits of the record value are used as the resolution code.
  const uint32_t value = r->value & 0xFFFF;
  if (state == -1) {
    ApiSetLastError(session, kErrResource);
    return kRefused;
  }
  if (state != 0) {
    if (!ApiAllowed(session, kdmDstResolutionBoth, value)) return kRefused;
    ApiPut(session, kdmDstResolutionBoth, value);
    // Resolution actions run only in the combined-item branch.
    ApiRunResolutionActions(context);
  } else {
    const ResolutionRow *row = RulFindResolution(value);
    if (!row) {
      ApiSetLastError(session, kErrResource);
      return kRefused;
    }
    if (!ApiAllowed(session, kdmDstResolutionW, row->x)) return kRefused;
    ApiPut(session, kdmDstResolutionW, row->x);
  }
  // The sync runs after either branch stores its value.
  CfgSyncResolutionFromDstResolution(context->buffer, context);
  return kTaken;
}

MELV_STATUS_GET(StGetResolution) {
  auto *r = static_cast<ValueRecord *>(record);
  SettingsContext *context = Context(session);
  const int state = CfgGetResolutionNodeState(context);
  if (state == -1) {
    ApiSetLastError(session, kErrResource);
    return kRefused;
  }
  uint32_t value = 0;
  if (state != 0) {
    value = ApiItem(session, kdmDstResolutionBoth);
  } else {
    const uint32_t x = ApiItem(session, kdmDstResolutionW);
    // The stored x is used for both axes; a code of 0 means no match and refuses without setting
    // an error.
    value = RulFindResolutionCodeByXY(x, x);
    if (value == 0) return kRefused;
  }
  // The value is computed even for a size query, so a missing match also fails a size request.
  if (record) r->value = value;
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}

namespace {
// Plane items in record order: cyan, magenta, yellow, black.
constexpr uint16_t kPlanes[4] = {kdmPlaneUseCMYKCyan, kdmPlaneUseCMYKMagenta, kdmPlaneUseCMYKYellow,
                                 kdmPlaneUseCMYKBlack};
}  // namespace

MELV_STATUS_SET(StSetPlanes) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<PlanesRecord *>(record);
  bool any = false;
  // Every plane is checked before any is stored, so one refusal changes nothing.
  for (int i = 0; i < 4; ++i) {
    const uint32_t value = r->planes[i];
    any = any || value != 0;
    if (!ApiAllowed(session, kPlanes[i], value)) return kRefused;
  }
  // A record with all four planes at 0 is refused.
  if (!any) return kRefused;
  for (int i = 0; i < 4; ++i) ApiPut(session, kPlanes[i], r->planes[i]);
  return kTaken;
}

MELV_STATUS_SET(StVerifyPlanes) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<PlanesRecord *>(record);
  // All four planes must match exactly.
  for (int i = 0; i < 4; ++i)
    if (ApiItem(session, kPlanes[i]) != r->planes[i]) return kRefused;
  return kTaken;
}

MELV_STATUS_GET(StGetPlanes) {
  auto *r = static_cast<PlanesRecord *>(record);
  if (record)
    for (int i = 0; i < 4; ++i) r->planes[i] = ApiItem(session, kPlanes[i]);
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
