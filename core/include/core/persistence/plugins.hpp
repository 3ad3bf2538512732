// Plug-in lists: the companion components registered for a plug-in
// interface in the registry or in "MELVPLUG.ini" of the driver folder
// (plat/plugins.h), the plug-in ids a printer names in its printer data,
// the toolbar UI component ("TovanUI") and the UI-control plug-ins that may
// take over the copy-guard and watermark functions.
//
// Texts of the lists are 8-bit in the system code page. Registrations are
// outside data: keys are opened for reading only (a standard user reads
// them too), an id or text too long is not taken, a plug-in that cannot be
// loaded or bound is skipped, and the ini's "Count" is taken at most
// kMostPluginIds.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// A plug-in: its id, name and install path (null when missing or too long
// in the registry; from the ini a missing text is empty), "ForceRAW" and
// "PerPrinter".
struct PluginEntry {
  char *id;
  char *name;
  char *installPath;
  uint32_t forceRaw;
  uint32_t perPrinter;
};
static_assert(sizeof(PluginEntry) == 32, "a plug-in entry is 32 bytes");

#pragma pack(push, 4)
// A counted list of entries (or of texts), each a block of its own.
struct PluginList {
  uint32_t count;
  PluginEntry **entries;
};
struct StringList {
  uint32_t count;
  char **texts;
};
#pragma pack(pop)
static_assert(sizeof(PluginList) == 12, "a list head is 12 bytes");

inline constexpr uint32_t kMostPluginIds = 256;
inline constexpr uint32_t kPluginTextLimit = 250;  // characters of an id or text taken

// The plug-ins of an interface: the registry's first, then the ini's not
// registered already (ids compared without case), or null when there are
// none or memory fails. driverDir has no trailing backslash.
PluginList *PerReadPluginList(const char *interfaceName, const char *driverDir);
void PerFreePluginList(PluginList *list);
void PerFreeStringList(StringList *list);

// Printer data "PluginIDCount" and "PluginID<index>" (UTF-16, a buffer of
// 130 characters) → 1 when read.
int PerGetPluginIdCount(HANDLE printer, uint32_t *count);
int PerGetPluginId(HANDLE printer, uint32_t index, char16_t *buffer);

// 1 when one of the printer's plug-in ids is the toolbar component's
// (exact comparison; the walk stops at the first id that cannot be read).
int PerHasTovanPlugin(SettingsContext *context);
// 1 when the "TovanUI" list's first entry with the toolbar component's id
// (any case) has an install path; the path into path (kPathChars) when
// given.
int PerFindTovanPluginPath(SettingsContext *context, char16_t *path);
// Asks each "UIControl" plug-in with an install path whether it takes over
// the copy guard (1) and the watermark (2): kdmFunc2SelectUICtrlCopyGuard
// and kdmFunc2SelectUICtrlWaterMark get the answers (0 without one), and
// kdmFuncSelectCopyProtect and kdmFuncSelectWaterMark are cleared for what
// was taken over.
void PerQueryUiControlPlugins(SettingsContext *context);
