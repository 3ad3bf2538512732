// The item ranges the persistence code treats apart, by the model's names.
#pragma once

#include <cstdint>

#include "core/item_ids.hpp"

namespace melv::persistence {

inline constexpr uint16_t kDeviceItemsFirst = item::kdmServerLogCode;
inline constexpr uint16_t kDeviceItemsLast = item::kdmLockDstResolutionBoth;
inline constexpr uint16_t kLogItemsLast = item::kdmLogCode;
inline constexpr uint16_t kFontListsFirst = item::kdmFontTableNum;
inline constexpr uint16_t kFontListsLast = item::kdmOptionFont;
inline constexpr uint16_t kLockBitsFirst = item::kdmLock000InfoBitDefault;
inline constexpr uint16_t kPostTraysFirst = item::wdmPrintPostTray1Name;
inline constexpr uint16_t kCustomMediaFirst = item::wdmCustomMediaDataNum;
inline constexpr uint16_t kCustomMediaLast = item::wdmMedia16NameCharSet;
inline constexpr uint16_t kSpecialFirst = item::wdmSpecial1;
inline constexpr int kSpecialCount = 16;

// Passwords, network keys and the authentication user name (which the
// job-control library keeps sealed beside them): never written where others
// read them.
inline constexpr uint16_t kPasswordItems[] = {
    item::kdmJOBPassword,           item::kdmStoredPassword,           item::kdmSavePrintPassword,
    item::kdmPrintAndSavePassword,  item::wdmAuthenticationUserName,   item::wdmAuthenticationPassword,
    item::wdmAuthenticationNetworkKey, item::wdmChkAuthenticationPassword, item::wdmChkAuthenticationNetworkKey,
};

inline bool IsPasswordItem(uint16_t id) {
  for (uint16_t candidate : kPasswordItems) {
    if (candidate == id) return true;
  }
  return false;
}

}  // namespace melv::persistence
