// Colour status records: the colour values written into the item in use
// (its per-object variant while the adjust mode is on) and read with all
// their variants (codes 39-42, 46, 267, 269), and the colour balance (43).
#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"

namespace {

using namespace melv::item;

struct ColorRow {
  uint32_t code;
  uint16_t item;
  uint32_t capability;  // required present for set and get; 0 none
};
constexpr ColorRow kColors[] = {
    {39, kdmColorMode, 0},         {40, kdmBrightness, 0}, {41, kdmContrast, 0}, {42, kdmSaturation, 0},
    {46, kdmQualityFuncColorRevision, 0}, {267, kdmICMIntent, 278},  {269, kdmColorMatchingMode, 281},
};
constexpr uint32_t kColorModeAll = 255;
constexpr uint32_t kColorModesCapability = 61;
constexpr uint32_t kImageObject = 2;
constexpr uint32_t kFirstProfileMode = 200;

const ColorRow *Find(uint32_t code) {
  for (const ColorRow &row : kColors)
    if (row.code == code) return &row;
  return nullptr;
}

// 16-bit fields: the last ends the 32-byte record, so only two bytes move.
int16_t Value16(const void *record, uint32_t offset) {
  int16_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof value);
  return value;
}
void Put16(void *record, uint32_t offset, uint32_t value) {
  const auto v = static_cast<uint16_t>(value);
  std::memcpy(static_cast<uint8_t *>(record) + offset, &v, sizeof v);
}

// The item and its text, line and image variants.
void PutVariants(ApiSession *session, void *record, uint16_t id, uint32_t offset, uint32_t stride) {
  Put16(record, offset, ApiItem(session, id));
  const AdjustedItemRow *row = ApiFindAdjustedItem(id);
  for (uint32_t k = 0; k < 3; ++k)
    Put16(record, offset + stride * (k + 1), row && row->variants[k] ? ApiItem(session, row->variants[k]) : 0);
}

// The 16-bit values of a record as the item keeps them.
bool Same16(uint32_t item, int16_t value) { return (item & 0xFFFF) == static_cast<uint16_t>(value); }

}  // namespace

MELV_STATUS_SET(StSetColor) {
  (void)changed, (void)mode;
  const ColorRow *row = Find(code);
  if (!row || (row->capability && !ApiHasCapability(session, row->capability))) return kRefused;
  SettingsContext *context = session->context;
  const auto value = static_cast<uint32_t>(static_cast<int32_t>(Value16(record, 8)));
  if (code == 267 && !ApiItem(session, kdmColorMatching)) return kRefused;
  if (code == 269 && (ApiItem(session, kdmColorMatching) ||
                      value >= kFirstProfileMode + static_cast<uint32_t>(ApiGetProfileCount(context))))
    return kRefused;
  if (code == 39 && value == kColorModeAll) {
    if (!ApiCapabilityListHas(session, kColorModesCapability, value)) return kRefused;
    if (ApiItem(session, kdmAdjustMode) == 1 && ApiItem(session, kdmAdjustObject) != kImageObject) return kRefused;
  } else if (!ApiAllowed(session, row->item, value)) {
    return kRefused;
  }
  ApiPut(session, ApiMapAdjustedItem(context, row->item), value);
  return kTaken;
}

MELV_STATUS_SET(StVerifyColor) {
  (void)changed, (void)mode;
  const ColorRow *row = Find(code);
  return row && Same16(ApiItem(session, ApiMapAdjustedItem(session->context, row->item)), Value16(record, 8))
             ? kTaken
             : kRefused;
}

MELV_STATUS_GET(StGetColor) {
  const ColorRow *row = Find(code);
  if (!row || (row->capability && !ApiHasCapability(session, row->capability))) return kRefused;
  if (record) PutVariants(session, record, row->item, 8, 2);
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}

namespace {
constexpr uint16_t kBalance[3] = {kdmColorBalanceR, kdmColorBalanceG, kdmColorBalanceB};
}  // namespace

MELV_STATUS_SET(StSetColorBalance) {
  (void)code, (void)changed, (void)mode;
  for (uint32_t i = 0; i < 3; ++i)
    if (!ApiAllowed(session, kBalance[i], static_cast<uint32_t>(static_cast<int32_t>(Value16(record, 8 + 2 * i)))))
      return kRefused;
  for (uint32_t i = 0; i < 3; ++i)
    ApiPut(session, ApiMapAdjustedItem(session->context, kBalance[i]),
           static_cast<uint32_t>(static_cast<int32_t>(Value16(record, 8 + 2 * i))));
  return kTaken;
}

MELV_STATUS_SET(StVerifyColorBalance) {
  (void)code, (void)changed, (void)mode;
  for (uint32_t i = 0; i < 3; ++i)
    if (!Same16(ApiItem(session, ApiMapAdjustedItem(session->context, kBalance[i])), Value16(record, 8 + 2 * i)))
      return kRefused;
  return kTaken;
}

MELV_STATUS_GET(StGetColorBalance) {
  if (record) {
    // Red, green, blue; then the text, line and image variants of each.
    for (uint32_t i = 0; i < 3; ++i) {
      Put16(record, 8 + 2 * i, ApiItem(session, kBalance[i]));
      const AdjustedItemRow *row = ApiFindAdjustedItem(kBalance[i]);
      for (uint32_t k = 0; k < 3; ++k)
        Put16(record, 14 + 6 * k + 2 * i, row && row->variants[k] ? ApiItem(session, row->variants[k]) : 0);
    }
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
