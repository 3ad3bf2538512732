// Functions of parts of the settings library that later work builds, which
// the parts built so far already call. Each is defined in core/pending/ by a
// plain stub with the least behaviour its part promises, one file per part.
// The work that builds a part deletes its file there, moves the declarations
// below into its own header and includes that header here until no caller
// needs this file. (No weak symbols: in a static archive an extracted weak
// stub can silently win over the real definition.)
#pragma once

#include <cstdint>

#include "core/description/computed_items.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/feed_decision.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/paper_lists.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/devmode_fields.hpp"
#include "core/devmode_merge.hpp"
#include "core/free_size_module.hpp"
#include "core/free_size_slot.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/persistence/user_code.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"

struct ControlDescriptor;
struct FeatureModule;
struct DescriptionNode;
struct DescriptionChoice;

// The device-option fetch with a caller state (pending/module_services.cpp),
// which module 10 answers event 17 with: nothing is fetched yet (0).
uint32_t PerFetchDeviceOptionsWithState(SettingsContext *context, void *state);

// Settings persistence (pending/persistence.cpp), each doing the least its
// contract promises until persistence exists:
// hands the job-control items of the code mask to the job-control library
// → 0 done, else its error (nothing to hand over yet: 0);
uint32_t PerWriteJobControlItems(SettingsContext *context, uint32_t codeMask);
// melvui's set-up writes of items under their alternate printer-data keys:
// the job-control items of a code mask and the user code, each → 1 when
// written; neither writes anything yet (0), so the user code's job-control
// write is skipped.
int PerWriteJobItemsToAlternateKeys(SettingsContext *context, uint32_t codeMask);
int PerWriteUserCodeToAlternateKey(SettingsContext *context);

// Plug-ins (pending/plugins.cpp): whether the printer's plug-in list holds
// the status-tool plug-in and whether its install path is found (0 yet);
// the UI-control plug-ins' answers in items 541 and 542 (0 yet, as without
// a plug-in).
int PerHasTovanPlugin(SettingsContext *context);
int PerFindTovanPluginPath(SettingsContext *context, char16_t *path);
void PerQueryUiControlPlugins(SettingsContext *context);

// The bidirectional-link flags and the bidi configuration ini
// (pending/bidi_ini.cpp). Until they land no printer has a section in that
// ini (no BidiFlag there, nothing to import: 0) and printer data's BidiFlag
// reads as not set (0).
int PerHasBidiFlagInIni(SettingsContext *context);
int PerGetBidiFlagFromIni(SettingsContext *context);
int PerLoadSettingsFromBidiIni(SettingsContext *context);
int PerIsBidiFlagSet(HANDLE printer);

// Plug-in lists of a plug-in interface (pending/plugins.cpp): a 12-byte
// head {count, entry pointers}; each entry 32 bytes {id, name, install path,
// ForceRAW, PerPrinter}, texts in the system code page. A string list has
// the same head with text pointers. The reader answers null (no plug-in is
// registered) until it lands; the two frees take null.
#pragma pack(push, 4)
struct PluginEntry {
  char *id;
  char *name;
  char *installPath;
  uint32_t forceRaw;
  uint32_t perPrinter;
};
struct PluginList {
  uint32_t count;
  PluginEntry **entries;
};
struct StringList {
  uint32_t count;
  char **texts;
};
#pragma pack(pop)
static_assert(sizeof(PluginEntry) == 32 && sizeof(PluginList) == 12 && sizeof(StringList) == 12);

// The list of the interface for a driver directory (no trailing backslash),
// or null when none is registered.
PluginList *PerReadPluginList(const char *interfaceName, const char *directory);
void PerFreePluginList(PluginList *list);
void PerFreeStringList(StringList *list);
