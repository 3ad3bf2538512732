// Pending: the device-option fetch, the default trays of a query, the bidi
// configuration ini and the job-control client's read. Until they land the
// printer is never asked, the ini holds nothing and nothing is read.
#include "core/pending.hpp"

int PerFetchDeviceOptions(SettingsContext *, void *, uint32_t) { return 0; }

void PerApplyDefaultTrays(SettingsContext *) {}

int PerGetBidiFlagFromIni(SettingsContext *) { return 0; }

int PerLoadSettingsFromBidiIni(SettingsContext *) { return 0; }

uint32_t PerReadJobControlItems(SettingsContext *, uint32_t) { return 0; }
