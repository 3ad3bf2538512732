/* UI-control plug-ins: outside libraries registered for the plug-in
 * interface "UIControl" (HKLM "Software\NORVE\MelvPlugins\UIControl\<id>"
 * with "Name", "InstallPath", "ForceRAW", "PerPrinter", or "MELVPLUG.ini" of
 * the driver folder, as plat/output.h tells for filters) that may take over
 * the driver's copy-guard and watermark functions; the settings library asks
 * each one and hides what a plug-in takes over.
 *
 * Exports, looked up by name:
 *   "UICTRLGetInterface" (UICTRL_INTERFACE, &table): NON-ZERO with the
 *     table is success (the opposite sense of the job-control library);
 *   "UICTRLDisposeInterface" (table): once, before the library is freed.
 * Operations the driver calls, at byte offsets 0x10, 0x18 and 0x20:
 *   Open (printer handle, &instance): non-zero with an instance;
 *   Close (instance);
 *   Query (instance, capability, &value): non-zero with *pdwValue; a
 *     non-zero value means the plug-in takes that function over:
 *     UICTRL_CAP_COPY_GUARD (1), UICTRL_CAP_WATERMARK (2).
 *
 * The project's stand-in (tests/companions/uictrl.cpp) reads its answers
 * from an ini named after its file with the extension ".ini" ("...\x.dll"
 * reads "...\x.ini"), section [UIControl], keys "CopyGuard" and "WaterMark":
 * 1 takes the function over, 0 answers with value 0, "none" (the default)
 * does not answer (Query returns 0 with ERROR_NOT_SUPPORTED). It records
 * every call (platform/companions/support/companion.hpp) and honours the
 * companion faults of plat/testing.h: PLAT_FAULT_COMPANION_INIT makes
 * UICTRLGetInterface answer 0 with that last error; failing mode answers 0
 * everywhere. */
#ifndef PLAT_UICONTROL_H
#define PLAT_UICONTROL_H

#include <stddef.h>

#include "plat/types.h"

#define UICTRL_PLUGINS "UIControl"
#define UICTRL_INTERFACE 256u
#define UICTRL_CAP_COPY_GUARD 1u
#define UICTRL_CAP_WATERMARK 2u

typedef struct _UICTRLOPS {
  DWORD dwInterface; /* UICTRL_INTERFACE */
  DWORD dwSize;      /* sizeof(UICTRLOPS) */
  void *pReserved;
  BOOL(WINAPI *Open)(HANDLE hPrinter, HANDLE *phInstance);
  BOOL(WINAPI *Close)(HANDLE hInstance);
  BOOL(WINAPI *Query)(HANDLE hInstance, DWORD dwCapability, LPDWORD pdwValue);
} UICTRLOPS;
PLAT_STATIC_ASSERT(offsetof(UICTRLOPS, Open) == 0x10 && offsetof(UICTRLOPS, Close) == 0x18 &&
                       offsetof(UICTRLOPS, Query) == 0x20,
                   "UI-control operations at their offsets");

typedef BOOL(WINAPI *PFN_UICTRLGetInterface)(DWORD dwInterface, PVOID *ppInterface);
typedef void(WINAPI *PFN_UICTRLDisposeInterface)(PVOID pInterface);

#endif
