// Pending: the device-option fetch with a caller state, which module 10
// answers event 17 with. Until it lands nothing is fetched (0).
#include "core/pending.hpp"

uint32_t PerFetchDeviceOptionsWithState(SettingsContext *, void *) { return 0; }
