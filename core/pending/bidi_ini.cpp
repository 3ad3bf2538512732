// Pending: the bidirectional-link flags of printer data and the bidi
// configuration ini. Until they land the ini holds no printer's section and
// printer data's flag reads as not set, so no parked settings are imported
// and bidirectional communication is off.
#include "core/pending.hpp"

int PerHasBidiFlagInIni(SettingsContext *) { return 0; }

int PerGetBidiFlagFromIni(SettingsContext *) { return 0; }

int PerLoadSettingsFromBidiIni(SettingsContext *) { return 0; }

int PerIsBidiFlagSet(HANDLE) { return 0; }
