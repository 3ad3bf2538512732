// The spooler's answers a context open asks for more than once, asked once
// per open: while CfgCreateContext builds a context on a thread, the
// printer's driver record (levels 2 and 3) and its printer-data values come
// from what the open read first. Nothing outlives the open: the next one
// asks the spooler again, and a write of printer data during the open drops
// what was read.
#pragma once

#include <cstdint>

#include "core/printer_data.hpp"
#include "plat/types.h"

class CfgOpenScope {
 public:
  explicit CfgOpenScope(HANDLE printer);
  ~CfgOpenScope();
  CfgOpenScope(const CfgOpenScope &) = delete;
  CfgOpenScope &operator=(const CfgOpenScope &) = delete;

  HANDLE printer;
  CfgOpenScope *outer;  // an open under way around this one, or null
  void *driver;         // the level-3 driver record, null until read
  uint32_t driverBytes;
  PrinterDataValues values;
  bool valuesRead;
  int8_t driverIniSections;  // -1 not yet asked, else whether the driver's ini has any
};

// The printer's driver record (level 2 or 3; level 3 begins with level 2)
// from the open under way on this thread: a new block (CfgFree); null when
// no open is under way for the handle or the spooler refused (the caller
// then asks it itself).
void *CfgScopedDriverInfo(HANDLE printer, uint32_t level);
// The open's printer-data values of the handle, read at the first request;
// null when no open is under way for it.
const PrinterDataValues *CfgScopedPrinterData(HANDLE printer);
// A write of the printer's data: the open's values are read again.
void CfgForgetScopedPrinterData(HANDLE printer);
// The open's memo of whether the driver's ini has any section (-1 until
// asked); null when no open is under way for the handle. The driver's ini
// is installed with the driver and not written during an open.
int8_t *CfgScopedDriverIniSections(HANDLE printer);
