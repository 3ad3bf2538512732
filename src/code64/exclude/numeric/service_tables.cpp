// The constant tables of the numeric interface's services: the display
// names of options, the per-object variants of the colour items and the
// load-sharing entries with their process-wide offered flags.
#include <atomic>

#include "core/item_ids.hpp"
#include "numeric/services.hpp"

namespace {

using namespace melv::item;

constexpr AdjustedItemRow Row(uint16_t id, uint16_t text, uint16_t line, uint16_t image) {
  return {id, {text, line, image}};
}

// Option id → string id of its display name (option names whose own string
// is not the name a caller should see).
constexpr DisplayNameRow kDisplayNames[] = {
    {2284, 261}, {2285, 262}, {2286, 263}, {2431, 1012}, {2435, 1013}, {2436, 1014}, {2447, 1018}, {2448, 1019},
    {2747, 1130}, {2746, 1131}, {2745, 1132}, {2856, 1143}, {2857, 1144}, {2122, 60401}, {2126, 60402},
    {2127, 60403}, {2128, 60404}, {2481, 491}, {2565, 60405}, {2883, 13014}, {2131, 60407}, {2132, 60405},
    {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468}, {3087, 13469},
    {3088, 13470}, {2669, 92}, {2670, 13471}, {2671, 13472}, {2672, 92}, {2673, 13471}, {2674, 13473},
    {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477}, {3055, 13478},
    {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {3217, 13644}, {3218, 13645},
    {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649}, {3224, 13650}, {3226, 13651}, {3228, 13652},
};

// Colour items and their variants for text, line and image objects. The
// last six rows serve other controls of the same items in the UI; here the
// first row of an item wins.
constexpr AdjustedItemRow kAdjustedItems[] = {
    Row(kdmDitherType, wdmDitherTypeText, wdmDitherTypeLine, wdmDitherTypeImage),
    Row(kdmColorMatchingMode, wdmColorMatchingText, wdmColorMatchingLine, wdmColorMatchingImage),
    Row(kdmColorMode, wdmColorModeText, wdmColorModeLine, wdmColorModeImage),
    Row(kdmICMIntent, wdmICMIntentText, wdmICMIntentLine, wdmICMIntentImage),
    Row(kdmQualityFuncColorRevision, wdmQualityFuncTextColorRevision, wdmQualityFuncLineColorRevision,
        wdmQualityFuncImageColorRevision),
    Row(kdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage),
    Row(kdmContrast, wdmContrastText, wdmContrastLine, wdmContrastImage),
    Row(kdmSaturation, wdmSaturationText, wdmSaturationLine, wdmSaturationImage),
    Row(kdmColorBalanceR, wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage),
    Row(kdmColorBalanceG, wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage),
    Row(kdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage),
    Row(kdmBrightness, wdmBrightnessText, wdmBrightnessLine, wdmBrightnessImage),
    Row(kdmContrast, wdmContrastText, wdmContrastLine, wdmContrastImage),
    Row(kdmSaturation, wdmSaturationText, wdmSaturationLine, wdmSaturationImage),
    Row(kdmColorBalanceR, wdmColorBalanceRText, wdmColorBalanceRLine, wdmColorBalanceRImage),
    Row(kdmColorBalanceG, wdmColorBalanceGText, wdmColorBalanceGLine, wdmColorBalanceGImage),
    Row(kdmColorBalanceB, wdmColorBalanceBText, wdmColorBalanceBLine, wdmColorBalanceBImage),
};

std::atomic<uint32_t> gLoadShareFlags{0};

}  // namespace

const LoadShareEntry kLoadShareTable[kLoadShareEntries] = {
    {0, 0, 2669}, {0, 16, 2672}, {1, 1, 2670}, {1, 17, 2673}, {2, 2, 2671}, {3, 18, 2674},
};

uint16_t ApiFindDisplayNameString(uint16_t option) {
  for (const DisplayNameRow &row : kDisplayNames)
    if (row.option == option) return row.stringId;
  return 0;
}

const AdjustedItemRow *ApiFindAdjustedItem(uint16_t id) {
  for (const AdjustedItemRow &row : kAdjustedItems)
    if (row.item == id) return &row;
  return nullptr;
}

bool ApiIsLoadShareOffered(int entry) {
  if (entry < 0 || entry >= kLoadShareEntries) return false;
  return (gLoadShareFlags.load(std::memory_order_acquire) >> entry & 1u) != 0;
}

void ApiMarkLoadShareOffered(int entry) {
  if (entry >= 0 && entry < kLoadShareEntries) gLoadShareFlags.fetch_or(1u << entry, std::memory_order_acq_rel);
}

void ApiResetLoadShareFlags() { gLoadShareFlags.store(0, std::memory_order_release); }
