// Pending: what the device-option fetch needs of the settings files, custom
// media and preset files until they land: printer data counts as writable
// when "BidiFlag" reads and writes back, the custom-media slots reset to
// their empty form, and no batch-install settings file is named.
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_lookups.hpp"
#include "core/pending.hpp"
#include "core/persistence/printer_data.hpp"

int PerCanWritePrinterData(SettingsContext *context) {
  if (!context) return 0;
  // A missing flag reads as 0 everywhere, so writing 0 tells as much.
  uint32_t flag = 0;
  PerGetPrinterData(context->printer, &flag, sizeof flag, u"BidiFlag");
  return PerSetPrinterDataBinary(context->printer, &flag, sizeof flag, u"BidiFlag");
}

void PerResetCustomMedia(SettingsContext *context) {
  CfgSetItemValue(context, melv::item::wdmCustomMediaDataNum,
                  CfgGetItemValue(context, melv::item::wdmCustomMediaMaxNum));
  for (const CustomMediaRow *row = CfgGetCustomMediaTable(); row->number != 0; ++row) {
    CfgSetItemValue(context, row->quotItem, 1);
    CfgSetItemValue(context, row->nameItem, 0);
    CfgSetItemValue(context, row->charSetItem, 0);
  }
}

int PerGetBatchInstallSettingsFile(SettingsContext *) { return 0; }
