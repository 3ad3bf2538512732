// The device-mode and first-run ini checks of a sheet's context.
#include "ui64/entry/sheet_checks.hpp"

#include <cstddef>

#include "core/buffer_fields.hpp"
#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "core/font_items.hpp"
#include "core/ini_files.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_strings.hpp"
#include "plat/files.h"
#include "ui64/services/install/first_run_ini.hpp"
#include "ui64/services/install/install_ini_text.hpp"

namespace {

constexpr int32_t kInstDoneMissing = -1;
constexpr uint32_t kInstDoneLanguage = 1;  // the installer chose the display language
constexpr uint32_t kInstDoneDefaults = 0;  // the installer prepared the first-run values

// The private state is refreshed first, then the cached font items are dropped, and only then are
// the printer's stored settings read back in.
void Rebuild(SettingsContext *context) {
  CfgRefreshPrivateState(context);
  PerFreeFontItems(context);
  PerRefreshPrinterSettings(context);
}

// Reads a 16-bit little-endian field byte by byte from the raw buffer; for example, bytes 0xDC
// 0x00 give 220.
uint32_t Field16(const uint8_t *devmode, size_t offset) {
  return static_cast<uint32_t>(devmode[offset] | devmode[offset + 1] << 8);
}

}  // namespace

void UiCheckDevmode(SettingsContext *context) {
  if (!context || !context->buffer) return;
  const uint8_t *devmode = context->buffer;
  // The device mode's real length is the public part plus the driver-extra part; any total other
  // than the driver's full size forces a rebuild, whatever the contents.
  const uint32_t size = Field16(devmode, offsetof(DEVMODEW, dmSize)) + Field16(devmode, offsetof(DEVMODEW, dmDriverExtra));
  if (size != CfgGetDevmodeSize()) {
    Rebuild(context);
  } else if (CfgIsOwnPrivateDevmode(devmode)) {
    return;
  } else if (CfgIsOwnPrivateFamily(devmode) && CfgCheckPrivateVersion(devmode) == 1) {
    CfgUpgradePrivateDevmode(devmode, context);
  } else {
    Rebuild(context);
  }
}

void UiCheckFirstRunIni(SettingsContext *context) {
  if (!context) return;
  char16_t *path = static_cast<char16_t *>(CfgAlloc(kUisPathChars * sizeof(char16_t)));
  if (!path) return;
  const char16_t *section = CfgGetPrinterName(context);
  // Nothing is read unless the path was built and is non-empty, a printer name exists to serve as
  // the section, and the file is present.
  if (CfgBuildDataDirPath(path, kUisPathChars, kFirstRunIniName, context) && path[0] && section &&
      GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    const uint32_t done = CfgIniReadInt(section, u"MelvInstDone", kInstDoneMissing, path) & 0xff;
    if (done == kInstDoneLanguage) {
      // The display language is read from the printer's section, masked to its low byte, and
      // defaults to 0 when the key is missing.
      CfgSetItemValue(context, melv::item::kdmLanguageID, CfgIniReadInt(section, u"DispLang", 0, path) & 0xff);
    } else if (done == kInstDoneDefaults) {
      UisApplyFirstRunDefaults(context);
    }
  }
  CfgFree(path);
}
