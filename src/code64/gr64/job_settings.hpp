// The job's settings at document start and the cover and chapter page
// overrides that the device-mode block of page 1 leaves out.
#pragma once

#include <cstdint>

#include "core/work/merge_state.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "plat/types.h"

struct SettingsContext;

// Rebuilds the job's settings → 1 (a step that fails leaves the settings
// as the earlier ones made them): the job strings (items 202-208 and 231
// while they fit, and 232) kept, pending updates 0x20000, the stored items,
// the bidi ini's parked settings while its BidiFlag is set, the device
// mode (null: none) merged under the flags, the page overrides, the bidi
// setting, the kept strings put back, job control, item 561 set to 1.
int GrRebuildJobSettings(SettingsContext *context, const uint8_t *devmode, MergeFlags mergeFlags, HANDLE printer,
                         DWORD jobId);

// What the rebuilt settings settle for the whole job (the writers' copy).
JobSettings GrReadJobSettings(SettingsContext *context);

// The job-control client: the job's fields from the job-control library
// → 1 when it ran.
int GrRunJobControl(SettingsContext *context, HANDLE printer, DWORD jobId);

// The cover and chapter slots: whether items 46, 55 and 87 were saved
// before a cover or chapter sheet changed them; restoring writes them back
// when saved; applying puts the sheet's values in again.
int GrIsCoverSaved(SettingsContext *context);
int GrIsChapterSaved(SettingsContext *context);
void GrSetCoverSaved(SettingsContext *context, int value);
void GrSetChapterSaved(SettingsContext *context, int value);
void GrRestoreCoverItems(SettingsContext *context);
void GrRestoreChapterItems(SettingsContext *context);
void GrApplyCoverOverride(SettingsContext *context);
void GrApplyChapterOverride(SettingsContext *context);
// With save non-zero, keeps items 46, 55 and 87 in the slot and marks it
// saved; with 0, clears the mark. Nothing without a context or work area.
void GrSaveCoverItems(SettingsContext *context, int save);
void GrSaveChapterItems(SettingsContext *context, int save);
// Collation from the device mode's dmFields and dmCollate, the cover and
// chapter overrides kdmFrontFunc asks for, then module event 37.
void GrApplyPageOverrides(SettingsContext *context);
