// The print-method test and the API-use flag on the per-printer ini.
#include "ui64/document/printer_ini_flags.hpp"

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/text.h"
#include "ui64/services/install/install_ini_text.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace {

constexpr const char16_t *kApiUseFlagKey = u"APIUseFlag";

// Where the printer's values lie: the shared per-printer ini and the
// printer's section in it.
struct PrinterIniPlace {
  char16_t path[kUisPathChars] = {};
  char16_t section[kUisPathChars] = {};
};

// Reads the printer's level-2 record and needs both a non-empty spooler name and a non-empty ini
// path from mode 0 before any section is set. The record is freed on every way out, whether the
// place was found or not.
bool FindPrinterIniPlace(HANDLE printer, PrinterIniPlace &place) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  bool found = info && info->pPrinterName && info->pPrinterName[0] &&
               CfgGetIniFileNameByMode(place.path, static_cast<int>(kUisPathChars), 0, printer) && place.path[0];
  if (found) {
    // Only a remote connection on Vista or later tries the normalised name; when that leaves the
    // section empty, the spooler name is used.
    if (CfgIsVistaOrLater() && CfgInfoIsRemoteConnection(info))
      UisCopyNormalizedPrinterName(printer, place.section, static_cast<int>(kUisPathChars), info);
    if (!place.section[0]) {
      // A name cut to the block would name another printer's section.
      found = lstrlenW(info->pPrinterName) < static_cast<int>(kUisPathChars);
      // The length test leaves room for the terminator, so this copy is never cut.
      if (found) lstrcpynW(place.section, info->pPrinterName, static_cast<int>(kUisPathChars));
    }
  }
  CfgFree(info);
  return found;
}

}  // namespace

int UiIniPrintTypeIs5Or7(HANDLE printer) {
  const ItemDescriptor *method = UisTemplateDescriptor(melv::item::kdmPrnMethod);
  if (!method || !method->key || !method->key[0]) return 0;
  PrinterIniPlace place;
  if (!FindPrinterIniPlace(printer, place)) return 0;
  char16_t value[kUisPathChars];
  // The default "" makes an absent value read as empty text, which gives 0. Only the first
  // character is tested: "5" and "57" both give 1, while "65" gives 0.
  UisReadIniText(place.section, method->key, u"", value, kUisPathChars, place.path);
  return value[0] == u'5' || value[0] == u'7' ? 1 : 0;
}

int UiReadApiUseFlag(HANDLE printer) {
  PrinterIniPlace place;
  if (!FindPrinterIniPlace(printer, place)) return 0;
  return static_cast<int>(CfgIniReadInt(place.section, kApiUseFlagKey, 0, place.path));
}
