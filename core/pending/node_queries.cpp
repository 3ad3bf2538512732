// Pending: the UI node queries. Until they land no control is bound to a
// node with a numeric range.
#include "core/pending.hpp"

int RulGetControlNodeRange(SettingsContext *, const ControlDescriptor *, int32_t *, int32_t *) { return 0; }
