// One printer-data item read from the print server through the callback
// record of a remote-configuration sync, stored in the local printer data
// and taken into the item.
#include <cstring>

#include "core/model_database.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/remote_mgmt.hpp"
#include "item_persistence_detail.hpp"
#include "persistence_items.hpp"
#include "plat/text.h"

namespace {

constexpr const char16_t *kPrinterDriverDataKey = u"PrinterDriverData";

// The name as 8-bit text into one of the record's buffers → false when it
// does not fit.
bool ToAnsi(const char16_t *name, char *dst) {
  std::memset(dst, 0, kRemoteNameChars);
  const int written = WideCharToMultiByte(CP_ACP, 0, name, -1, dst, kRemoteNameChars, nullptr, nullptr);
  return written > 0 && dst[kRemoteNameChars - 1] == 0;
}

bool Terminated(const char *text) { return std::memchr(text, 0, kRemoteNameChars) != nullptr; }

}  // namespace

int PerReadPrinterDataFromServer(HANDLE printer, SettingsContext *context, ItemDescriptor *d, RemoteMgmtApi *api) {
  if (!context || !d || !api) return 0;
  if (!d->key || !d->key[0] || melv::persistence::IsPasswordItem(d->id)) return 1;
  if (!api->NVGetPrinterDataSize || !api->NVGetPrinterData || !Terminated(api->serverPrinterNameAnsi)) return 0;
  if (!ToAnsi(kPrinterDriverDataKey, api->keyName) || !ToAnsi(d->key, api->valueName)) return 0;
  const uint32_t expected = melv::persistence::StoredSize(d);
  DWORD size = 0;
  if (expected == 0 || api->NVGetPrinterDataSize(api->session, api->serverType, api->serverPrinterNameAnsi,
                                                  api->keyName, api->valueName, &size) != 0) {
    return 0;
  }
  // The server's value is taken only at the item's own size.
  if (size != expected) return 0;
  auto *value = static_cast<uint8_t *>(CfgAlloc(size));
  if (!value) return 0;
  int ok = api->NVGetPrinterData(api->session, api->serverType, api->serverPrinterNameAnsi, api->keyName,
                                 api->valueName, size, value) == 0;
  if (ok) ok = PerSetPrinterData(printer, value, size, melv::persistence::PrinterDataType(d), d->key);
  if (ok) ok = melv::persistence::TakeStoredValue(context, d, value);
  CfgFree(value);
  return ok;
}
