// Functions of parts of the settings library that later work builds, which
// the parts built so far already call. Each is defined in core/pending/ by a
// plain stub with the least behaviour its part promises, one file per part.
// The work that builds a part deletes its file there, moves the declarations
// below into its own header and includes that header here until no caller
// needs this file. (No weak symbols: in a static archive an extracted weak
// stub can silently win over the real definition.)
#pragma once

#include <cstdint>

#include "core/description/description_cache.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/free_size_slot.hpp"
#include "core/paper_decisions.hpp"
#include "core/persistence/printer_data.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"

struct ControlDescriptor;
struct FeatureModule;
struct DescriptionNode;
struct DescriptionChoice;

// Paper lists and tray matching (pending/paper_lists.cpp): 1 when the
// effective paper orientation is landscape (computed item 819).
int RulIsEffectiveLandscape(SettingsContext *context);

// The custom-size slots of the user lists (pending/free_size_slots.cpp):
// slot 0-11, null for any other; every slot empty until the lists exist.
const FreeSizeSlot *CfgGetFreeSizeSlot(SettingsContext *context, int slot);

// Custom paper size module (pending/free_size_module.cpp): 1 and the limits
// in 1200-dpi dots of a custom width or length control on the custom-size
// pages, 0 for any other control (outputs untouched).
int RulGetFreeSizeControlLimits(SettingsContext *context, const ControlDescriptor *control, int32_t *maximum,
                                int32_t *minimum);
// The limits in 1200-dpi dots of a (tray, orientation) pair for the length
// (length non-zero) or the width → 1; until the module lands every pair has
// the model's widest limits for the display unit.
int RulGetFreeSizeLimits(SettingsContext *context, int16_t tray, int16_t orientation, int32_t *maximum,
                         int32_t *minimum, int length);

// Providers of the values that computed items (723-914) and the feature
// modules' judge-hook items (1260-1419) enter conditions with
// (pending/computed_items.cpp): 0 for every item until they land. The
// evaluator reaches them through CoreHooks.
uint32_t RulComputeItemValue(SettingsContext *context, uint16_t id);
uint32_t RulJudgeHookValue(SettingsContext *context, uint16_t id);

// Settings-buffer construction (pending/settings_buffer.cpp): a new
// zero-filled buffer with the driver's device-mode header, the private
// header and the area bases; null when memory fails. The full construction
// from the printer's device mode and the defaults comes with the device-mode
// part.
uint8_t *CfgCreateSettingsBuffer(SettingsContext *context, int openKind);

// The settings engine's feature modules (pending/feature_module_table.cpp):
// the table of ten in fixed order; empty (count 0) until the modules exist.
const FeatureModule *RulGetFeatureModules(int *count);

// Settings persistence (pending/persistence.cpp), each doing the least its
// contract promises until persistence exists:
// reads the printer's stored settings into the current buffer → 1 (reads
// nothing yet);
int PerRefreshPrinterSettings(SettingsContext *context);
// hands the job-control items of the code mask to the job-control library
// → 0 done, else its error (nothing to hand over yet: 0);
uint32_t PerWriteJobControlItems(SettingsContext *context, uint32_t codeMask);
// melvui's set-up writes of items under their alternate printer-data keys:
// the job-control items of a code mask and the user code, each → 1 when
// written; neither writes anything yet (0), so the user code's job-control
// write is skipped;
int PerWriteJobItemsToAlternateKeys(SettingsContext *context, uint32_t codeMask);
int PerWriteUserCodeToAlternateKey(SettingsContext *context);
// writes the items of a storage area by their persistence class (mode 2:
// area items switched to the per-printer ini under their field names) → 1
// (writes nothing yet);
int PerWriteItemsByClass(HANDLE printer, SettingsContext *context, int area, int mode);
// printer data "LockDefaultData" into or from the default buffer → 1, or 0
// (absent: 0, buffer untouched).
int PerReadLockDefaultData(HANDLE printer, SettingsContext *context);
int PerWriteLockDefaultData(HANDLE printer, SettingsContext *context);

// Chapters, covers and inserted sheets (pending/chapters.cpp): entry n of
// the context's chapter list, or none when n < 0, n >= wdmChapterNum or
// there is no list; no context has a chapter list until the chapter module
// exists, so every entry is none.
struct ChapterEntry {
  uint16_t page;  // 0 ends the list
  int16_t tray;   // a wdmChapterTray value
  uint8_t kind;   // a wdmChapterKind value; 3 a page range
  uint8_t print;  // a wdmChapterPrint value
  char16_t pageRange[16];  // "first-last" for kind 3, else empty
};
ChapterEntry *RulGetChapterEntry(SettingsContext *context, int n);
