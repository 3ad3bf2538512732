// The bidi configuration ini "nrvbdcfg.ini" of the shared data folder: one
// section per printer (the printer name with '[' and ']' made ','), where a
// query run by a user who may not write printer data parks its results
// until a context of a user who may promotes them, and the flags that say
// where a printer's option set came from ("BidiFlag", "BidiFunc",
// "BidiExFlag").
//
// The file is writable by every user of the machine: its import takes the
// device items of a query only, never the lock-information items
// 10386-10434, so no user can set or lift an administrator's locks through
// it; nothing else than device items is written there.
//
// A path that does not fit makes every operation a no-op that succeeds.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

struct RemoteMgmtApi;

inline constexpr const char16_t *kBidiIniName = u"nrvbdcfg.ini";
// The transfer flags of the settings parked there: the device items.
inline constexpr uint32_t kTransferDeviceData = 0x100;

// The file's path into dst (kPathChars); empty when it does not fit.
char16_t *PerGetBidiIniPath(SettingsContext *context, char16_t *dst);

// "BidiFlag" present (read with the default 7) / non-zero.
int PerHasBidiFlagInIni(SettingsContext *context);
int PerGetBidiFlagFromIni(SettingsContext *context);
// Parks the context's device items with "BidiFlag" 1, "BidiFunc" and
// "BidiExFlag" 1 → the export's result.
int PerSaveSettingsToBidiIni(SettingsContext *context);
// Imports the parked device items and kdmBidiFunc → the import's result.
int PerLoadSettingsFromBidiIni(SettingsContext *context);
int PerLoadSettingsFromBidiIniAt(const char16_t *iniPath, SettingsContext *context);
void PerReadBidiFuncFromIni(SettingsContext *context);
void PerReadBidiFuncFromIniAt(const char16_t *iniPath, SettingsContext *context);
// Deletes the printer's section → 1.
int PerDeleteBidiIniSection(SettingsContext *context);
int PerWriteBidiFlagToIni(SettingsContext *context, int flag);
int PerWriteBidiExFlag(SettingsContext *context, int flag);
int PerWriteBidiFuncToIni(SettingsContext *context, uint32_t value);
// Applies a print server's copy of its bidi ini (the section of the
// server's printer name in the block): without a "BidiFlag" there the
// local section is deleted; else the server's settings are imported, parked
// locally and printer data and the per-printer ini get "PresetRefresh" 1
// → 1.
int PerApplyServerBidiIni(const char16_t *copyPath, const RemoteMgmtApi *api, SettingsContext *context);
// The refresh's last steps: unless the context is on the client side or
// the section holds no non-zero "BidiFlag", the parked settings come in,
// and when printer data may be written they are stored there (device items,
// also when unchanged, with "BidiFlag" 1 and "BidiFunc", so the option set
// still counts as the printer's) and the section is deleted → 1.
int PerPromoteBidiIniSettings(SettingsContext *context);
