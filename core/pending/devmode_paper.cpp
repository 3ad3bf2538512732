// Pending: the resolution and paper items taken from a device mode. Until
// they land the items keep what they hold.
#include "core/pending.hpp"

void CfgSyncResolutionFromDstResolution(uint8_t *, SettingsContext *) {}
void CfgApplySourcePaperUnrotated(uint32_t, uint16_t, SettingsContext *, uint8_t *) {}
void CfgApplyOutputPaperUnrotated(uint32_t, uint16_t, SettingsContext *, uint8_t *) {}
