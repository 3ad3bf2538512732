// The printer-data write test through "BidiFlag".
#include "core/persistence/bidi_flag.hpp"

#include "core/printer_data.hpp"

// Checks write access by reading "BidiFlag" and writing the same value back. A failed read answers
// 0 without trying a write.
int PerCanWritePrinterData(SettingsContext *context) {
  if (!context) return 0;
  uint32_t flag = 0;
  if (!PerGetPrinterData(context->printer, &flag, sizeof flag, kBidiFlagValue)) return 0;
  return PerSetPrinterDataBinary(context->printer, &flag, sizeof flag, kBidiFlagValue);
}
