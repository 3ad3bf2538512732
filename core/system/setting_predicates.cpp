// Lock bits, input characters, charsets, the decimal comma and the driver id.
#include "core/setting_predicates.hpp"

#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Any nonzero item value counts as set; the result is always 0 or 1.
int IsSet(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id) != 0 ? 1 : 0; }

// Maps a GDI charset number to the code stored in charset items. Charsets 130 and 129 both give
// 13.
struct CharsetCode {
  uint32_t charset;
  uint32_t code;
};

// In order; the first match wins.
constexpr CharsetCode kCharsetCodes[] = {
    {128, 1}, {0, 2},   {238, 3},  {161, 4},  {204, 5},  {162, 6},  {186, 7},
    {134, 8}, {136, 9}, {177, 10}, {178, 11}, {222, 12}, {130, 13}, {129, 13},
};

// Backspace passes every input filter, so the user can always delete.
constexpr uint32_t kBackspace = 8;
// Language item values from 2 through 15 inclusive write decimals with a comma.
constexpr uint32_t kFirstDecimalCommaLanguage = 2;
constexpr uint32_t kLastDecimalCommaLanguage = 15;

}  // namespace

int CfgIsDefaultLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitDefault); }
int CfgIsTrayLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitTray); }
int CfgIsMediaLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitMedia); }
int CfgIsNupKindLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitNupKind); }
int CfgIsNupKindAllLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitNupKindAll); }
int CfgIsDuplexLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitDuplex); }
int CfgIsPrintTypeLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitPrintType); }
int CfgIsResolutionLocked(SettingsContext *context) { return IsSet(context, item::kdmLock000InfoBitResolution); }
int CfgIsColorLocked(SettingsContext *context) { return IsSet(context, item::kdmLock001InfoBitColor); }

int CfgHasAnyLockInfoBit(SettingsContext *context) {
  // Walks every id from the first lock bit to the last, so it relies on those ids being
  // contiguous. The first set bit answers 1.
  for (uint16_t id = item::kdmLock000InfoBitDefault; id <= item::kdmLock001InfoBit7; ++id) {
    if (IsSet(context, id)) return 1;
  }
  return 0;
}

int CfgIsAllowedInputChar(uint32_t character, int kind) {
  // Kinds other than name and text accept nothing.
  if (kind != kInputName && kind != kInputText) return 0;
  if (character == kBackspace) return 1;
  // Only printable ASCII passes: 'A' (65) is accepted, while 127 and control characters other than
  // backspace are not.
  if (character < 32 || character > 126) return 0;
  // Names also refuse the double quote and the colon, so ':' is refused for a name but accepted
  // for text.
  if (kind == kInputName && (character == '"' || character == ':')) return 0;
  return 1;
}

uint32_t CfgGetAcpCharsetCode() {
  CHARSETINFO info{};
  const UINT codePage = GetACP();
  // With TCI_SRCCODEPAGE, the code page itself is passed in the pointer argument.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<UINT_PTR>(codePage)), &info, TCI_SRCCODEPAGE))
    return 0;
  for (const CharsetCode &row : kCharsetCodes) {
    if (row.charset == info.ciCharset) return row.code;
  }
  return 0;
}

void CfgSetItemToAcpCharset(SettingsContext *context, uint16_t id) { CfgSetItemValue(context, id, CfgGetAcpCharsetCode()); }

void CfgSetAuthCharsets(SettingsContext *context, uint32_t flags) {
  // Bit 0 sets the user-name charset and bit 1 the password charset; flags 3 sets both.
  if (flags & 1) CfgSetItemToAcpCharset(context, item::kdmAuthUserNameCharSet);
  if (flags & 2) CfgSetItemToAcpCharset(context, item::kdmAuthPasswordCharSet);
}

int CfgUsesDecimalComma(SettingsContext *context) {
  const uint64_t language = CfgGetItemValue(context, item::kdmLanguageID);
  // Example: language 1 gives 0, 2 and 15 give 1, and 16 gives 0.
  return language >= kFirstDecimalCommaLanguage && language <= kLastDecimalCommaLanguage ? 1 : 0;
}

void CfgLoadDriverId(SettingsContext *context) {
  const char16_t *ini = CfgGetDriverIniPath(context);
  uint32_t id = 0;
  // The id is read only from an ini whose path has a drive letter and that has sections. Otherwise
  // 0 is stored, so an old id never survives.
  if (ini && ini[0] && ini[1] == u':' && CfgDriverIniHasSections(context, ini)) id = CfgIniReadInt(CfgGetDriverName(context), u"DriverID", 0, ini);
  CfgSetItemValue(context, item::kdmDriverID, id);
}
