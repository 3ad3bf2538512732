// Colour status records: the colour values written into the item in use
// (its per-object variant while the adjust mode is on) and read with all
// their variants (codes 39-42, 46, 267, 269), and the colour balance (43).
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"

namespace {

using namespace melv::item;

using S = StatusCode;

// Maps a status code to the item its value is written to and read from, and to the capability that
// must be present; kNoCapability skips the capability check.
struct ColorRow {
  StatusCode code;
  uint16_t item;
  CapabilityCode capability;  // required present for set and get
};
// Find scans this table in order, so any code not listed here makes every colour handler refuse
// it.
constexpr ColorRow kColors[] = {
    {S::kColorMode, kdmColorMode, kNoCapability},
    {S::kBrightness, kdmBrightness, kNoCapability},
    {S::kContrast, kdmContrast, kNoCapability},
    {S::kSaturation, kdmSaturation, kNoCapability},
    {S::kColorRevision, kdmQualityFuncColorRevision, kNoCapability},
    {S::kIcmIntent, kdmICMIntent, CapabilityCode::kIcmIntents},
    {S::kColorMatchingMode, kdmColorMatchingMode, CapabilityCode::kColorMatchingModes},
};
// A colour mode value that skips ApiAllowed: it must appear in the colour-modes capability list
// and, while the adjust mode is 1, the adjust object must be kImageObject.
constexpr uint32_t kColorModeAll = 255;
constexpr uint32_t kImageObject = 2;
// Colour matching modes at or above 200 plus the profile count are refused; with 3 profiles, 203
// and up are refused, while 200 to 202 go on to ApiAllowed.
constexpr uint32_t kFirstProfileMode = 200;

// Returns null for a code with no row, which every caller turns into kRefused.
const ColorRow *Find(StatusCode code) {
  for (const ColorRow &row : kColors)
    if (row.code == code) return &row;
  return nullptr;
}
// A row with kNoCapability is always offered; any other row needs its capability present.
bool Offered(ApiSession *session, const ColorRow &row) {
  return row.capability == kNoCapability || ApiHasCapability(session, row.capability);
}

// The record's values: the item's (0), its variants' (1-3); code 43 red,
// green, blue (0-2), then each variant's three.
int16_t Value16(const void *record, uint32_t i) { return static_cast<const MelvStatusColor *>(record)->asValue[i]; }
// Keeps only the low 16 bits: a value of 70000 is stored as 4464.
void Put16(void *record, uint32_t i, uint32_t value) {
  static_cast<MelvStatusColor *>(record)->asValue[i] = static_cast<int16_t>(value);
}

// The item and its text, line and image variants.
void PutVariants(ApiSession *session, void *record, uint16_t id) {
  // Slot 0 holds the item itself, read without the adjusted-item mapping.
  Put16(record, 0, ApiItem(session, id));
  // Without an adjusted-item row, or for an empty variant id, slots 1 to 3 get 0.
  const AdjustedItemRow *row = ApiFindAdjustedItem(id);
  for (uint32_t k = 0; k < 3; ++k)
    Put16(record, k + 1, row && row->variants[k] ? ApiItem(session, row->variants[k]) : 0);
}

// The 16-bit values of a record as the item keeps them.
bool Same16(uint32_t item, int16_t value) { return (item & 0xFFFF) == static_cast<uint16_t>(value); }

}  // namespace

// Checks the row and capability first, then the code-specific rules, and writes only when every
// check passes; the value goes to whichever item ApiMapAdjustedItem picks.
MELV_STATUS_SET(StSetColor) {
  (void)changed, (void)mode;
  const ColorRow *row = Find(code);
  if (!row || !Offered(session, *row)) return kRefused;
  SettingsContext *context = session->context;
  // Sign-extends slot 0, so a record value of -5 reaches the checks as 0xFFFFFFFB.
  const auto value = static_cast<uint32_t>(static_cast<int32_t>(Value16(record, 0)));
  // ICM intent is refused while colour matching is off.
  if (code == S::kIcmIntent && !ApiItem(session, kdmColorMatching)) return kRefused;
  // Colour matching mode takes the opposite rule: it is refused while colour matching is on.
  if (code == S::kColorMatchingMode && (ApiItem(session, kdmColorMatching) ||
                                    value >= kFirstProfileMode + static_cast<uint32_t>(ApiGetProfileCount(context))))
    return kRefused;
  if (code == S::kColorMode && value == kColorModeAll) {
    if (!ApiCapabilityListHas(session, CapabilityCode::kColorModes, value)) return kRefused;
    if (ApiItem(session, kdmAdjustMode) == 1 && ApiItem(session, kdmAdjustObject) != kImageObject) return kRefused;
  } else if (!ApiAllowed(session, row->item, value)) {
    return kRefused;
  }
  ApiPut(session, ApiMapAdjustedItem(context, row->item), value);
  return kTaken;
}

// Compares only slot 0 with the low 16 bits of the mapped item, and runs no capability check.
MELV_STATUS_SET(StVerifyColor) {
  (void)changed, (void)mode;
  const ColorRow *row = Find(code);
  return row && Same16(ApiItem(session, ApiMapAdjustedItem(session->context, row->item)), Value16(record, 0))
             ? kTaken
             : kRefused;
}

// A null record asks only for the size, which is still refused when the row is missing or not
// offered.
MELV_STATUS_GET(StGetColor) {
  const ColorRow *row = Find(code);
  if (!row || !Offered(session, *row)) return kRefused;
  if (record) PutVariants(session, record, row->item);
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}

namespace {
constexpr uint16_t kBalance[3] = {kdmColorBalanceR, kdmColorBalanceG, kdmColorBalanceB};
}  // namespace

// All three components are checked before any is written, so one refused value leaves every
// balance item unchanged.
MELV_STATUS_SET(StSetColorBalance) {
  (void)code, (void)changed, (void)mode;
  for (uint32_t i = 0; i < 3; ++i)
    if (!ApiAllowed(session, kBalance[i], static_cast<uint32_t>(static_cast<int32_t>(Value16(record, i)))))
      return kRefused;
  for (uint32_t i = 0; i < 3; ++i)
    ApiPut(session, ApiMapAdjustedItem(session->context, kBalance[i]),
           static_cast<uint32_t>(static_cast<int32_t>(Value16(record, i))));
  return kTaken;
}

MELV_STATUS_SET(StVerifyColorBalance) {
  (void)code, (void)changed, (void)mode;
  for (uint32_t i = 0; i < 3; ++i)
    if (!Same16(ApiItem(session, ApiMapAdjustedItem(session->context, kBalance[i])), Value16(record, i)))
      return kRefused;
  return kTaken;
}

MELV_STATUS_GET(StGetColorBalance) {
  if (record) {
    // Red, green, blue; then the text, line and image variants of each.
    for (uint32_t i = 0; i < 3; ++i) {
      // Slots 0 to 2 hold red, green and blue themselves.
      Put16(record, i, ApiItem(session, kBalance[i]));
      const AdjustedItemRow *row = ApiFindAdjustedItem(kBalance[i]);
      // Variant k of component i lands in slot 3 + 3k + i: the line variant (k 1) of green (i 1)
      // goes to slot 7.
      for (uint32_t k = 0; k < 3; ++k)
        Put16(record, 3 + 3 * k + i, row && row->variants[k] ? ApiItem(session, row->variants[k]) : 0);
    }
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
