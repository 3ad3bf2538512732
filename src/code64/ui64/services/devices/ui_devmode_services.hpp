// melvui's device-mode services around its merge: the reset to defaults
// and the full reset (the settings library's refresh in the UI build), the
// environment bytes, the caller's output device mode with its collate
// fields, the copy between device modes of different sizes, the conversion
// of DrvConvertDevMode and the commit of a confirmed property sheet.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/driverui.h"

inline constexpr uint32_t kUiCallerUpdate = DM_UPDATE;
inline constexpr uint32_t kUiCallerCopy = DM_COPY;
inline constexpr uint32_t kHostSetResult = 9;   // the host's function telling it the sheet's result
inline constexpr uint32_t kCommitUpdateKindDevice = 3;
inline constexpr uint32_t kCommitUpdateKindDocument = 4;

// Every item from its node (locked items too), then the languages, the
// stamp fonts, charsets and the driver id.
void UisResetSettingsToDefaults(SettingsContext *context);
// The full reset: the settings library's private-state refresh, whose
// defaults, header and environment steps are the UI's in this build.
void UisResetToDefaultsFull(SettingsContext *context);
// The environment bytes of the private part, the companions tested.
void UisRefreshContextFlags(SettingsContext *context);

// The caller's output after a merge without UI → 1.
int UisFillOutputDevmode(SettingsContext *context);
// UisFillOutputDevmode, then the class-3 and class-1 items written.
int UisFillOutputAndSave(SettingsContext *context);
int UisRecomputeAndFillOutput(SettingsContext *context, int updateKind);
// The document settings written back: the name the exported interfaces use.
inline int UisWriteBackDocumentSettings(SettingsContext *context) { return UisFillOutputAndSave(context); }
// → 1 copied, 0 the conversion refused, -1 no output.
int UisCopyDevmodeToOutput(const uint8_t *current, const uint8_t *input, uint8_t *output, SettingsContext *context);
// DrvConvertDevMode's work → 1 converted, 0 failed (last error set), 2 not
// handled here (CDM_DRIVER_DEFAULT with room: the caller builds it).
int UisConvertDevmode(const char16_t *printerName, const uint8_t *input, uint8_t *output, uint32_t *size,
                      uint32_t mode);

// The apply path of a confirmed sheet → the result of its document or
// device steps. A device sheet whose printer handle may not administer
// the printer is refused before anything changes: 0 with
// ERROR_ACCESS_DENIED, the host told nothing.
int UisCommitSheet(SettingsContext *context);
// The device sheet's branch of the commit.
int UisSaveDeviceSheetSettings(SettingsContext *context);
