// Two values the document start reads from the printer's section of the
// shared per-printer ini: the print method and the API-use flag. The
// section is the printer's client-side name for a connection to a remote
// printer (when that name is not empty), else its spooler name.
#pragma once

#include "plat/types.h"

// 1 when the print method's text begins with "5" or "7"; 0 otherwise and
// whenever the printer record, its name, the item's ini key or the ini
// path cannot be had.
int UiIniPrintTypeIs5Or7(HANDLE printer);
// The integer "APIUseFlag" of the printer's section; 0 when absent and
// whenever the printer record, its name or the ini path cannot be had.
int UiReadApiUseFlag(HANDLE printer);
