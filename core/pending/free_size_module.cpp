// Pending: the custom paper size module. Until it lands no control is a
// custom width or length control.
#include "core/pending.hpp"

int RulGetFreeSizeControlLimits(SettingsContext *, const ControlDescriptor *, int32_t *, int32_t *) { return 0; }
