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
#include "core/persistence/printer_data.hpp"
#include "core/persistence/user_code.hpp"
#include "core/public_defaults.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"

struct ControlDescriptor;
struct FeatureModule;
struct DescriptionNode;
struct DescriptionChoice;


// Settings persistence (pending/persistence.cpp), each doing the least its
// contract promises until persistence exists:
// melvui's set-up writes of items under their alternate printer-data keys:
// the job-control items of a code mask and the user code, each → 1 when
// written; neither writes anything yet (0), so the user code's job-control
// write is skipped;
int PerWriteJobItemsToAlternateKeys(SettingsContext *context, uint32_t codeMask);
int PerWriteUserCodeToAlternateKey(SettingsContext *context);
// printer data "LockDefaultData" into or from the default buffer → 1, or 0
// (absent: 0, buffer untouched).
int PerReadLockDefaultData(HANDLE printer, SettingsContext *context);
int PerWriteLockDefaultData(HANDLE printer, SettingsContext *context);

// Settings files (pending/settings_files.cpp): the item set of the flags
// read from or written into the section PrinterNameText of a settings file
// → the transfer's result; nothing is transferred yet (0). The lists reach
// them through CoreHooks::importSettings and exportSettings.
int PerImportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);
int PerExportSettings(HANDLE printer, const char16_t *path, uint32_t flags, SettingsContext *context);

// Lock data (pending/lock_data.cpp): the values of printer data that guard
// the locked items → 1 when applied; nothing is applied yet, so a printer
// with an active lock answers 0 (a value missing).
int PerApplyLockData(HANDLE printer, SettingsContext *context);

// What the device-option fetch needs of the settings files, custom media
// and preset files (pending/device_services.cpp): 1 when printer data
// "BidiFlag" writes back (a missing one as 0); the custom-media slots reset
// (wdmCustomMediaDataNum := the capacity, every slot base type 1, empty
// name, character set 0); 0: no batch-install settings file is named.
int PerCanWritePrinterData(SettingsContext *context);
void PerResetCustomMedia(SettingsContext *context);
int PerGetBatchInstallSettingsFile(SettingsContext *context);
