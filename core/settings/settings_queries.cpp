// Locale defaults, the print-notification capability, the area-3 save and
// small queries on items and description nodes.
#include "core/settings_queries.hpp"

#include <cstdint>

#include "core/data_folders.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/paper_decisions.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "plat/locale.h"
#include "plat/module.h"
#include "plat/text.h"
#include "core/wide_text.hpp"

namespace {

// The library is loaded by full path from the system directory.
constexpr const char16_t *kNotificationLibrary = u"NVPNInf.dll";
constexpr uint16_t kFirstCustomFunc = melv::item::wdmCustomFunc0;
constexpr uint16_t kLastCustomFunc = melv::item::wdmCustomFunc31;

using CapabilityEntry = DWORD (*)(const char *printerName, DWORD *flags);
using ValueEntry = DWORD (*)(DWORD *flags);

// Asks the notification library; false when the library, an entry or the
// capability call fails (the items are left for the caller to clear).
bool AskNotificationLibrary(SettingsContext *context, uint32_t flags, char16_t *path) {
  // The path is the caller's buffer of kPathChars characters.
  if (!CfgGetSystemDir(path, kPathChars, context)) return false;
  // This builds "<system dir>\NVPNInf.dll" in place.
  if (!melv::core::JoinText(path, kPathChars, {path, u"\\", kNotificationLibrary})) return false;
  HMODULE library = LoadLibraryW(path);
  if (!library) return false;
  auto capability = reinterpret_cast<CapabilityEntry>(GetProcAddress(library, "NVGetPrintNotificationCapability"));
  auto value = reinterpret_cast<ValueEntry>(GetProcAddress(library, "NVGetPrintNotificationValue"));
  bool asked = false;
  if (capability && value) {
    // The name starts zero-filled, so a printer without a name is passed as an empty ANSI string.
    char name[kPathChars + 1] = {};
    const char16_t *printer = CfgGetPrinterName(context);
    if (printer && printer[0]) WideCharToMultiByte(CP_ACP, 0, printer, -1, name, kPathChars, nullptr, nullptr);
    DWORD supported = 0;
    // Zero means success. Bit 0 is job complete and bit 1 is job error, so supported = 2 gives
    // complete 0 and error 1.
    if (capability(name, &supported) == 0) {
      asked = true;
      CfgSetItemValue(context, melv::item::kdmSupportFunc2SelectJobComplete, supported & 1);
      CfgSetItemValue(context, melv::item::kdmSupportFunc2SelectJobErr, (supported >> 1) & 1);
      DWORD on = 0;
      // Bit 0 of flags skips reading the current values, leaving the selection items as they were.
      if (!(flags & 1) && value(&on) == 0) {
        CfgSetItemValue(context, melv::item::kdmFunc2SelectJobComplete, on & 1);
        CfgSetItemValue(context, melv::item::kdmFunc2SelectJobErr, (on >> 1) & 1);
      }
    }
  }
  // The library is freed whether or not the calls succeeded.
  FreeLibrary(library);
  return asked;
}

}  // namespace

uint16_t CfgGetUserCountryCode(SettingsContext *) {
  char16_t country[7] = {};
  // A failed locale query gives country 0.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 7) <= 0) return 0;
  // Only the first digit counts: "52" is 5 and "44" is 0.
  switch (country[0]) {
    case u'1': return 1;
    case u'2': return 2;
    case u'5': return 5;
    default: return 0;
  }
}

void CfgInitLocaleDefaults(SettingsContext *context) {
  if (!context || !context->work) return;
  LocaleState &locale = context->work->locale;
  const uint16_t country = CfgGetUserCountryCode(context);
  // Countries 1, 2 and 5 get inch units and Letter; every other country gets A4 and is stored as
  // 0.
  const bool inch = country == 1 || country == 2 || country == 5;
  locale.country = inch ? country : 0;
  locale.inchUnits = inch ? 1 : 0;
  locale.defaultPaper = static_cast<uint16_t>(inch ? kPaperLetter : kPaperA4);
  CfgSetItemValue(context, melv::item::kdmLocaleID, locale.country);
}

void CfgLoadPrintNotificationFlags(SettingsContext *context, uint32_t flags) {
  if (!context) return;
  auto *path = static_cast<char16_t *>(CfgAlloc(kPathChars * sizeof(char16_t)));
  // On failure only the support items are cleared; the selection items stay as they are.
  if (!path || !AskNotificationLibrary(context, flags, path)) {
    CfgSetItemValue(context, melv::item::kdmSupportFunc2SelectJobComplete, 0);
    CfgSetItemValue(context, melv::item::kdmSupportFunc2SelectJobErr, 0);
  }
  CfgFree(path);
}

void *CfgGetPointerItemSlot(uint8_t *buffer, uint16_t id) {
  if (!buffer) return nullptr;
  // The slots start at the first 8-byte-aligned address at or after buffer+1580: an address ending
  // in 4 moves up by 4.
  const auto start = reinterpret_cast<uintptr_t>(buffer) + 1580;
  uint8_t *first = buffer + 1580 + ((8 - start % 8) % 8);
  switch (id) {
    // The font items sit 8 bytes apart after the first slot; any other id gets the first slot.
    case melv::item::kdmDeviceFont: return first + 8;
    case melv::item::kdmOptionFont: return first + 16;
    case melv::item::kdmInstOptionFont: return first + 24;
    default: return first;
  }
}

DescriptionNode *CfgFindUiNode(SettingsContext *context, uint16_t id) { return RulFindNodeById(context, id); }

DescriptionChoice *CfgNextNodeChoice(const DescriptionNode *node, const DescriptionChoice *choice) {
  if (!node || !choice) return nullptr;
  // Only nodes whose kind has a low byte of 1 or 2 chain their choices; others end after the first
  // choice.
  const uint32_t low = node->kind & 0xFF;
  return low == 1 || low == 2 ? choice->next : nullptr;
}

// The first argument is ignored, and the store's result is returned.
uint64_t CfgStoreFetchedOption(int, uint16_t id, uint64_t value, SettingsContext *context) {
  return CfgSetItemValue(context, id, value);
}

int CfgIsCollateSupported(SettingsContext *context) {
  uint32_t count = 0;
  // The first call only asks for the count; no values, or a failed call, means no collate.
  if (ApiGetCommandAllowedValues(context, melv::item::kdmSortType, 0, nullptr, &count) != 1 || count == 0) return 0;
  auto *values = static_cast<uint32_t *>(CfgAlloc(count * sizeof(uint32_t)));
  if (!values) return 0;
  uint32_t fetched = count;
  int answer = 0;
  // The command may offer fewer values by the second call; only what was
  // copied counts.
  if (ApiGetCommandAllowedValues(context, melv::item::kdmSortType, count, values, &fetched) == 0 && fetched > 0 &&
      fetched <= count) {
    // Collate is supported unless the only value offered is 0: {0} gives 0, and {0,1} or {1} gives
    // 1.
    answer = fetched != 1 || values[0] != 0 ? 1 : 0;
  }
  CfgFree(values);
  return answer;
}

uint32_t CfgGetCustomFuncBit(SettingsContext *context, uint32_t id) {
  const auto item = static_cast<uint16_t>(id);
  // The id is cut to 16 bits before the range check; anything outside the custom function items
  // gives 0.
  if (item < kFirstCustomFunc || item > kLastCustomFunc) return 0;
  return static_cast<uint32_t>(CfgGetItemValue(context, item));
}

int CfgHasBuildFeature15() { return CfgIsBuildFeatureOn(15); }
