// Per-user settings on a terminal server: each user works on an own copy
// of the per-printer ini in the user's data folder. The install-state check
// compares the install stamps of the two copies; the user's files are
// deployed, refreshed after a new install or an administrator's change,
// given the batch-install settings, and two kinds of stale entries
// (pointing into the shared data folder, or left below "LocalLow") are
// corrected once.
//
// Both copies are user-writable: stamps compare as text on their first 14
// characters, list values are read into 260 characters and section copies
// stop at 61,440 characters.
#pragma once

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// Answers of the install-state check.
enum UisUserInstallState : int {
  kUserStateCurrent = 0,       // nothing to do
  kUserStateMissing = 1,       // deploy, then refresh with type 1
  kUserStateReStamped = 2,     // refresh with type 2
  kUserStateAdminChanged = 3,  // refresh with type 3
};
// Types of the per-user refresh.
inline constexpr int kUserRefreshNew = 1;
inline constexpr int kUserRefreshReStamped = 2;
inline constexpr int kUserRefreshAdminChange = 3;
// Answers of the terminal-server correction check and the correction.
inline constexpr int kTsCorrectionDone = 0;
inline constexpr int kTsCorrectionFailed = 1;
inline constexpr int kTsCorrectionNeeded = 2;
inline constexpr int kTsCorrectionIncomplete = 3;
// Longest section the batch copy takes over.
inline constexpr unsigned kUserSectionCopyChars = 61440;

// → 1 with *state 0-3; 0 (state 0) when an ini path cannot be built.
int UisGetUserInstallState(HANDLE printer, int *state, const PRINTER_INFO_2W *info);
int UisCompareInstallStamps(HANDLE printer, int *state, const PRINTER_INFO_2W *info);

// Creates the user's data folder and copies the ".nsd" / ".nsq" companions
// of the shared ini's presets and quality sets into it → 1; 0 when a path
// cannot be built.
int UisDeployUserSettingFiles(HANDLE printer);
// Type 1 a new deployment, 2 a re-stamped shared copy, 3 an administrator's
// change → 1; 0 when no context opens or the stamp fails.
int UisRefreshUserSettings(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
int UisInstallUserFiles(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
// The shared printer section's "DefaultNst" / "BatchInstNst" and its
// presets and quality sets into the user's copy → 0 done or nothing to do;
// 1 when an ini path cannot be built or memory runs out.
int UisCopyBatchSettingsToUser(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
int UisCopyBatchSettingsFiles(HANDLE printer, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);
// The set-up check's step: the refresh, then (when it answered 1) the batch
// copy, whose failure makes the answer 0 → 1 or 0.
int UisRefreshUserAndCopyBatch(HANDLE printer, int type, const PRINTER_INFO_2W *info, const DRIVER_INFO_3W *driver);

// kTsCorrection* answers: the check (0 done or not needed, 1 failure, 2
// needed, 3 no user copy or no preset count) and the correction (0 done, 1
// failure, 3 incomplete).
int UisCheckTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W *info);
int UisCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W *info);

// User data left below the known folder "LocalLow" moved into the user's
// copy once (Windows Vista or later) → 1; 0 when memory runs out.
int UisCorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W *info);
