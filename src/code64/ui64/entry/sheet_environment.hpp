// The environment bytes the sheets and the merge without UI record in a
// context's device mode about their caller: system kind, call source,
// sheet kind, permission, the companions installed and the user-code flags.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// kdmCallSrc: an application's call, or the property sheet.
inline constexpr uint32_t kUiCallSrcApplication = 0;
inline constexpr uint32_t kUiCallSrcProperty = 1;

// kdmTSE and kdmAdmin.
void UiSetSessionFlags(SettingsContext *context, const DRIVER_INFO_3W *driverInfo);
// kdmOSKind: Windows 2000 or later, else NT 4.0.
void UiSetOSKind(SettingsContext *context);
// Call source and system kind of a document call: the property sheet on
// Windows 2000 before service pack 4; else the property sheet for the
// user's defaults (DM_USER_DEFAULT) unless a program other than the shell
// asks on service pack 4, an application otherwise.
void UiSetDocumentCallSource(SettingsContext *context, uint32_t mode);

// What the companion and user-code flags were before a merge, to be set
// again after it.
struct UiRememberedFlags {
  uint32_t jobBinder = 0;
  uint32_t preview = 0;
  uint32_t userCodeGet = 0;
};
// kdmJBInstalled and kdmSVInstalled from the companions, then the user-code
// provider flags → what was set.
UiRememberedFlags UiSetCompanionFlags(SettingsContext *context);
// The remembered flags again; kdmUserCodeGet and kdmUserCodeDLL both on
// when kdmUserCodeGet was on, both off otherwise.
void UiRestoreCompanionFlags(SettingsContext *context, const UiRememberedFlags &flags);

// Bidirectional state of the document sheet: whether the installed options
// are known from the printer, and whether bidirectional communication is on.
struct UiBidiState {
  int fromPrinter = 0;
  int bidiOn = 0;
  bool needsSavedSettings() const { return fromPrinter == 0 && bidiOn == 1; }
};
UiBidiState UiReadBidiState(SettingsContext *context);
// The printer's settings of the bidi ini imported, when the context is not
// a client's and the ini holds a non-zero "BidiFlag".
void UiImportBidiIniSettings(SettingsContext *context);
