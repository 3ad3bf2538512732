/* Kernel-object handles.
 *
 * One typed table holds every object the layer hands out by handle (files,
 * mappings, find handles, tokens, mutexes, ...). A handle names its kind, so
 * a call given a handle of the wrong kind fails with ERROR_INVALID_HANDLE
 * instead of acting on the wrong object, and a closed handle is never taken
 * for a later one. */
#ifndef PLAT_HANDLES_H
#define PLAT_HANDLES_H

#include "plat/types.h"

/* Kinds of objects in the handle table. */
typedef enum PlatHandleKind {
  PLAT_HANDLE_ANY = 0,
  PLAT_HANDLE_FILE = 1,
  PLAT_HANDLE_MAPPING = 2,
  PLAT_HANDLE_FIND = 3, /* closed by FindClose, not CloseHandle */
  PLAT_HANDLE_TOKEN = 4,
  PLAT_HANDLE_MUTEX = 5,
  PLAT_HANDLE_EVENT = 6,
  PLAT_HANDLE_PROCESS = 7,
  PLAT_HANDLE_THREAD = 8,
  PLAT_HANDLE_REGKEY = 9,   /* closed by RegCloseKey */
  PLAT_HANDLE_PRINTER = 10, /* closed by ClosePrinter */
  /* Graphics-engine objects (libmelveng), each deleted by its own call. */
  PLAT_HANDLE_SURFACE = 11,       /* EngDeleteSurface */
  PLAT_HANDLE_PALETTE = 12,       /* EngDeletePalette */
  PLAT_HANDLE_ENGINE_DEVICE = 13, /* PlatEngDeleteDevice */
  PLAT_HANDLE_BITMAP = 14,        /* DeleteObject (plat/bitmap.h) */
  PLAT_HANDLE_COLOR = 15,         /* CloseColorProfile, DeleteColorTransform (plat/icm.h) */
  /* Window-system objects (libmelvwin, plat/window.h). */
  PLAT_HANDLE_WINDOW = 16,       /* DestroyWindow */
  PLAT_HANDLE_MENU = 17,         /* DestroyMenu */
  PLAT_HANDLE_BRUSH = 18,        /* DeleteObject */
  PLAT_HANDLE_FONT = 19,         /* DeleteObject */
  PLAT_HANDLE_STOCK_OBJECT = 20, /* never deleted: DeleteObject answers TRUE */
  PLAT_HANDLE_DC = 21,           /* EndPaint, ReleaseDC, DeleteDC */
  PLAT_HANDLE_PEN = 22,          /* DeleteObject (plat/gdi.h) */
  PLAT_HANDLE_GDI_PALETTE = 23,  /* DeleteObject (CreatePalette) */
  PLAT_HANDLE_ICON = 24,         /* DestroyIcon, DestroyCursor */
  PLAT_HANDLE_THEME = 25,        /* CloseThemeData (plat/uxtheme.h) */
  PLAT_HANDLE_PROPSHEETPAGE = 26, /* DestroyPropertySheetPage (plat/commctrl.h) */
  PLAT_HANDLE_SHEET_HOST = 27,   /* the property-sheet host's sheets (plat/compstui.h) */
  PLAT_HANDLE_KIND_COUNT = 32
} PlatHandleKind;

/* Releases the object when its handle is closed. */
typedef void (*PlatHandleDestroy)(void *object);

PLAT_EXTERN_C_BEGIN

PLATAPI BOOL WINAPI CloseHandle(HANDLE hObject);

/* The table itself, for the layer's own calls. PlatHandleCreate returns NULL
 * with ERROR_NOT_ENOUGH_MEMORY when the table cannot grow. */
PLATAPI HANDLE PlatHandleCreate(PlatHandleKind kind, void *object, PlatHandleDestroy destroy);
/* The object of a live handle of this kind (PLAT_HANDLE_ANY: of any kind),
 * else NULL with ERROR_INVALID_HANDLE. */
PLATAPI void *PlatHandleObject(HANDLE handle, PlatHandleKind kind);
PLATAPI PlatHandleKind PlatHandleKindOf(HANDLE handle);
/* Closes a handle of exactly this kind; FALSE with ERROR_INVALID_HANDLE
 * otherwise. */
PLATAPI BOOL PlatHandleClose(HANDLE handle, PlatHandleKind kind);
/* Live handles, for leak checks in tests. */
PLATAPI LONG PlatHandleCount(void);

PLAT_EXTERN_C_END

#endif
