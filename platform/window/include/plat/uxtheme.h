/* Visual styles: the platform's "UxTheme.dll", a built-in module of the
 * loader (plat/module.h) whose functions libmelvwin also exports.
 *
 * Styles are on or off by platform.ini ([display] themes, plat/display.h).
 * With them on, OpenThemeData answers a theme for the first class of its
 * list the layer draws ("Tab", "Button", "TrackBar", "ListView",
 * "TreeView", "ScrollBar", "Window"), unless SetWindowTheme switched styles
 * off for that window (a single blank for both texts; NULL for both
 * switches them on again). The common controls of version 6
 * (plat/commctrl.h) draw with the styles when they are on; those of version
 * 5.82 never do.
 *
 * DrawThemeBackground draws the parts of "Tab" (TABP_TABITEM to TABP_BODY;
 * TABP_PANE is the tab control's display area, light with a grey frame)
 * and, for the other classes, a plain face with a frame, in any state.
 * Pages of a property sheet of version 6 with styles on take the pane's
 * colour as their background (EnableThemeDialogTexture). */
#ifndef PLAT_UXTHEME_H
#define PLAT_UXTHEME_H

#include "plat/gdi.h"
#include "plat/window.h"

typedef HANDLE HTHEME;

#define TABP_TABITEM 1
#define TABP_TABITEMLEFTEDGE 2
#define TABP_TABITEMRIGHTEDGE 3
#define TABP_TABITEMBOTHEDGES 4
#define TABP_TOPTABITEM 5
#define TABP_TOPTABITEMLEFTEDGE 6
#define TABP_TOPTABITEMRIGHTEDGE 7
#define TABP_TOPTABITEMBOTHEDGES 8
#define TABP_PANE 9
#define TABP_BODY 10

#define ETDT_DISABLE 0x00000001
#define ETDT_ENABLE 0x00000002
#define ETDT_USETABTEXTURE 0x00000004
#define ETDT_ENABLETAB (ETDT_ENABLE | ETDT_USETABTEXTURE)

#define WM_THEMECHANGED 0x031A

typedef HTHEME(WINAPI *PFN_OpenThemeData)(HWND, LPCWSTR);
typedef HRESULT(WINAPI *PFN_CloseThemeData)(HTHEME);
typedef HRESULT(WINAPI *PFN_DrawThemeBackground)(HTHEME, HDC, int, int, const RECT *, const RECT *);
typedef BOOL(WINAPI *PFN_IsThemeActive)(void);
typedef HRESULT(WINAPI *PFN_SetWindowTheme)(HWND, LPCWSTR, LPCWSTR);

PLAT_EXTERN_C_BEGIN

/* A theme of the window for the first class of the list the layer knows
 * (classes separated by ';', compared without regard to case); NULL with
 * ERROR_NOT_FOUND when styles are off, off for that window, or no class is
 * known, ERROR_INVALID_WINDOW_HANDLE for a window that is none. */
PLATAPI HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
PLATAPI HRESULT WINAPI CloseThemeData(HTHEME hTheme);
/* S_OK, E_HANDLE for no theme or device context, E_INVALIDARG for a part
 * the class does not have or no rectangle. */
PLATAPI HRESULT WINAPI DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT *pRect,
                                           const RECT *pClipRect);
PLATAPI BOOL WINAPI IsThemeActive(void);
PLATAPI BOOL WINAPI IsAppThemed(void);
/* Sends the window WM_THEMECHANGED. E_HANDLE for a window that is none. */
PLATAPI HRESULT WINAPI SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList);
PLATAPI HRESULT WINAPI EnableThemeDialogTexture(HWND hwnd, DWORD dwFlags);
PLATAPI BOOL WINAPI IsThemeDialogTextureEnabled(HWND hwnd);

PLAT_EXTERN_C_END

#endif
