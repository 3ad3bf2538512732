/* The toolbar UI component: an outside library that gives the
 * printer-properties sheet one more page. It registers for the plug-in
 * interface TOVANUI_PLUGINS ("TovanUI", plat/plugins.h: HKLM
 * "Software\NORVE\MelvPlugins\TovanUI\<id>" with "InstallPath", or
 * "MELVPLUG.ini" of the driver folder: "[TovanUI]" with "Count" and
 * "PluginID<n>", "[<id>]" with "InstallPath" relative to the driver folder)
 * under the id TOVANUI_PLUGIN_ID, the one the driver looks for, which a
 * printer also lists in its printer data ("PluginIDCount", "PluginID<n>").
 *
 * Exports, looked up by name:
 *   "TBUIGetInterface" (TBUI_INTERFACE, &table): 0 with the table is
 *     success (the job-control library's sense, not the UI-control
 *     plug-ins');
 *   "TBUIDisposeInterface" (table): once, before the library is freed.
 * Operations at byte offsets 0x08, 0x10 and 0x18 of the table:
 *   Create (&instance); Destroy (instance);
 *   CreatePage (&request, &page, instance): 0 with a page made by
 *     CreatePropertySheetPageW (plat/commctrl.h) from a template of the
 *     component's own, which the caller hands to the property-sheet host.
 *
 * The project's component, "TBUI64.dll" (platform/companions/toolbar/),
 * keeps a copy of the request and shows the printer's name and the
 * request's fields on its page. It checks its arguments (a request of
 * another size or without its fixed words 17 and 1, no printer name, an
 * instance it did not make: ERROR_INVALID_PARAMETER), records every call
 * it received (plat/testing.h's companion record) and honours the companion
 * faults: "companion.init" makes TBUIGetInterface refuse with that error,
 * failing mode makes every entry refuse, so no page is made. */
#ifndef PLAT_TOOLBAR_UI_H
#define PLAT_TOOLBAR_UI_H

#include <stddef.h>

#include "plat/plugins.h"
#include "plat/types.h"

#define TBUI_INTERFACE 256u

typedef struct _PSP *HPROPSHEETPAGE;

/* What the driver tells the component, 40 bytes. */
typedef struct ToolbarUiRequest {
  DWORD cbSize; /* 40 */
  DWORD dwReserved;
  LPCWSTR pPrinterName;
  DWORD dwPermitted;      /* 1: the user may change the printer */
  DWORD dwColor;          /* 1: a colour model */
  DWORD dwAuthentication; /* the printer's authentication mode */
  WORD wModel[3];         /* the model-flags row's words at 8, 10 and 12 */
  WORD wSeventeen;        /* 17 */
  WORD wOne;              /* 1 */
  WORD wPadding;
} ToolbarUiRequest;

typedef struct ToolbarUiOps {
  DWORD dwInterface; /* TBUI_INTERFACE */
  DWORD dwSize;      /* sizeof(ToolbarUiOps) */
  LONG(WINAPI *Create)(HANDLE *phInstance);
  LONG(WINAPI *Destroy)(HANDLE hInstance);
  LONG(WINAPI *CreatePage)(const ToolbarUiRequest *pRequest, HPROPSHEETPAGE *phPage, HANDLE hInstance);
} ToolbarUiOps;

PLAT_STATIC_ASSERT(sizeof(ToolbarUiRequest) == 40 && offsetof(ToolbarUiRequest, wModel) == 28 &&
                       offsetof(ToolbarUiRequest, wSeventeen) == 34,
                   "the toolbar request's layout");
PLAT_STATIC_ASSERT(offsetof(ToolbarUiOps, Create) == 0x08 && offsetof(ToolbarUiOps, Destroy) == 0x10 &&
                       offsetof(ToolbarUiOps, CreatePage) == 0x18,
                   "toolbar operations at their offsets");

typedef LONG(WINAPI *PFN_TBUIGetInterface)(DWORD dwInterface, ToolbarUiOps **ppOps);
typedef void(WINAPI *PFN_TBUIDisposeInterface)(ToolbarUiOps *pOps);

#endif
