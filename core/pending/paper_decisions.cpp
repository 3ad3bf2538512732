// Pending: paper decisions. Until that part lands the fit paper size is A4,
// the answer outside the Letter region while the setting-lock module
// claims the smaller fit size.
#include "core/pending.hpp"

uint32_t CfgGetFitPaperSize(SettingsContext *) { return 9; }
