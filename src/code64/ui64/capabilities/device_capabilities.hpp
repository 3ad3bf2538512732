// DrvDeviceCapabilities: the capability queries applications send through
// the spooler. Fixed answers come from the model's driver constants, the
// installed options and locks from the printer's data and default device
// mode, and the lists (papers, bins, resolutions, loaded media) from a
// settings context opened for the query with the caller's device mode
// merged, parked afterwards so that the next query of the printer within
// 500 ms reuses it.
#pragma once

#include <cstdint>

#include "plat/devcaps.h"
#include "plat/spooler.h"

// The answer of an unsupported or failed query.
inline constexpr LONG kUiCapabilityFailed = -1;
// The highest index a query may carry (DC_NUP).
inline constexpr uint32_t kUiLastCapability = DC_NUP;

// The export's body: the index is iDevCap; the device name is not read.
// With a null output the list queries answer their counts only.
DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, void *output, DEVMODEW *devmode);

// A query answered through a settings context of the printer (the frame,
// the set-up check, the context of mode 0x1000000, the caller's device
// mode merged except for DC_TRUETYPE and DC_DATATYPE_PRODUCED, release kind
// 4) → its answer, -1 on any failure.
LONG UiQueryContextCapability(HANDLE printer, uint32_t index, void *output, const DEVMODEW *devmode);

// The printer's default device mode (PRINTER_INFO_2) into a zero-filled
// block of `size` bytes, copied only as far as the smaller of its own
// dmSize + dmDriverExtra and the block → 1, 0 without one.
int UiReadPrinterDevMode(HANDLE printer, uint8_t *block, uint32_t size);

// The answers read from the printer's data.
LONG UiQueryDuplexCapability(HANDLE printer);
LONG UiQueryColorDevice(HANDLE printer);
LONG UiQueryPagesPerMinute(HANDLE printer);
// The N-up values into `values` (32-bit each) when given → their number.
LONG UiQueryNupValues(HANDLE printer, uint32_t *values);
