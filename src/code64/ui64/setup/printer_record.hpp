// A printer's level-2 record for one call: the caller's when given, else
// fetched from the spooler and freed with the object.
#pragma once

#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/spooler.h"

class UisPrinterRecord {
 public:
  UisPrinterRecord(HANDLE printer, const PRINTER_INFO_2W *given) : info_(given) {
    if (!info_ && printer) {
      owned_ = CfgGetPrinterInfo(printer, 2);
      info_ = static_cast<const PRINTER_INFO_2W *>(owned_);
    }
  }
  ~UisPrinterRecord() { CfgFree(owned_); }
  UisPrinterRecord(const UisPrinterRecord &) = delete;
  UisPrinterRecord &operator=(const UisPrinterRecord &) = delete;

  // Null when none was given and the spooler gave none.
  const PRINTER_INFO_2W *get() const { return info_; }

 private:
  const PRINTER_INFO_2W *info_ = nullptr;
  void *owned_ = nullptr;
};
