// The printer's stored default device mode.
#include "core/persistence/printer_devmode.hpp"

#include <cstring>

#include "core/devmode.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "core/system_services.hpp"
#include "plat/spooler.h"

// Copies the spooler's stored device mode into context->buffer only when its spec version is
// nonzero and both its public and private sizes match this driver's. The result is
// CfgIsOwnPrivateSize on that copy, and 0 otherwise.
int PerLoadPrinterDevmode(SettingsContext *context) {
  if (!context || !context->buffer) return 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2));
  if (!info) return 0;
  int accepted = 0;
  const DEVMODEW *stored = info->pDevMode;
  if (stored && stored->dmSpecVersion != 0 && stored->dmSize == kPublicDevmodeSize &&
      stored->dmDriverExtra == kPrivateDevmodeSize) {
    std::memcpy(context->buffer, stored, kDevmodeSize);
    accepted = CfgIsOwnPrivateSize(context->buffer);
  }
  // The printer info is freed whether or not the device mode was taken.
  CfgFree(info);
  return accepted;
}
