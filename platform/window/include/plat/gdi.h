/* The graphics device interface on the client side (libmelvwin): device
 * contexts, drawing objects, text, bit-block transfers, palettes, paths,
 * icons and cursors, and printer device contexts.
 *
 * Device contexts (HDC, handles of the layer's table)
 *   - Window contexts (GetDC, BeginPaint, plat/window.h) draw where the
 *     window lies in the picture being taken (PlatWindowWritePicture), and
 *     nowhere otherwise: the calls succeed and change nothing.
 *   - Memory contexts (CreateCompatibleDC) draw into the bitmap selected
 *     into them; a new one holds a 1 x 1 monochrome bitmap, and a bitmap
 *     compatible with it (CreateCompatibleBitmap) is monochrome as on the
 *     platform. Other compatible bitmaps have 32 bits per pixel.
 *   - "DISPLAY" contexts (CreateDCW(L"DISPLAY", ...)) stand for the screen:
 *     1024 x 768 pixels at 96 dots per inch, 32 bits, or 8 bits with a
 *     system palette of 20 reserved colours when platform.ini says
 *     [display] palette = 1 (plat/display.h). A "DISPLAY" context and the
 *     screen's context (GetDC(NULL)) draw nowhere.
 *   - Printer contexts (CreateDCW with a printer of the stand-in spooler)
 *     open the printer's graphics driver through the driver host
 *     (plat/driver_host.h): ExtEscape reaches its DrvEscape, StartDocW,
 *     StartPage, EndPage and EndDoc its document calls. They take no
 *     drawing: drawing calls on them fail with ERROR_NOT_SUPPORTED.
 *   Coordinates are device pixels (the mapping mode is MM_TEXT). A
 *   context's clip is the window's visible area or the bitmap, narrowed by
 *   IntersectClipRect and ExcludeClipRect.
 *
 * Objects
 *   Pens, brushes, fonts, palettes and bitmaps are handles of the table;
 *   SelectObject answers the one of the same kind the context held, and
 *   GetObjectW and DeleteObject (plat/bitmap.h) take them all. A bitmap is
 *   selected into one memory context at a time and cannot be deleted while
 *   it is. Deleting a selected pen, brush or font leaves the context
 *   drawing with the stock object of its kind.
 *
 * Fonts
 *   CreateFontIndirectW keeps the LOGFONTW and finds the face through
 *   fontconfig (face name, weight, italics); the dialog faces ("MS Shell
 *   Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "Segoe UI", "System"
 *   and the empty name) are DejaVu Sans of fonts-dejavu-core, so dialogs
 *   look alike on every machine. lfHeight < 0 is the character height in
 *   pixels, > 0 the cell height, 0 the dialog font's; sizes are clamped to
 *   144 pixels. lfEscapement turns the text (tenths of a degree,
 *   anticlockwise). EnumFontFamiliesW lists the families fontconfig knows,
 *   sorted by name; TrueType and OpenType outline fonts are
 *   TRUETYPE_FONTTYPE. No rasteriser or font matcher is written here: text
 *   is cairo's, through FreeType.
 *
 * Raster operations
 *   BitBlt, StretchBlt and PatBlt take any of the 256 ternary raster
 *   operations over pattern (the selected brush), source and destination.
 *   Between colour and monochrome: a colour source becomes white where it
 *   equals its context's background colour, black elsewhere; a monochrome
 *   source becomes the destination's text colour where it is black and its
 *   background colour where it is white. StretchBlt takes the nearest pixel
 *   (a negative width or height mirrors).
 *
 * Errors: ERROR_INVALID_HANDLE for a handle that names no object of the
 * kind asked, ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY,
 * ERROR_NOT_SUPPORTED (drawing on a printer context). */
#ifndef PLAT_GDI_H
#define PLAT_GDI_H

#include "plat/bitmap.h"
#include "plat/logfont.h"
#include "plat/module.h"
#include "plat/types.h"

typedef struct HBRUSH__ *HBRUSH;
typedef struct HCURSOR__ *HCURSOR;
typedef struct HPEN__ *HPEN;
typedef struct HRGN__ *HRGN;
typedef DWORD COLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL

/* ---- Raster operations --------------------------------------------------- */
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

/* Also defined, token for token, by the graphics engine's headers
 * (plat/engine/), so either may come first. */
#define BLACKONWHITE 1u
#define WHITEONBLACK 2u
#define COLORONCOLOR 3u
#define HALFTONE 4u

#define R2_BLACK 1u
#define R2_NOTMERGEPEN 2u
#define R2_MASKNOTPEN 3u
#define R2_NOTCOPYPEN 4u
#define R2_MASKPENNOT 5u
#define R2_NOT 6u
#define R2_XORPEN 7u
#define R2_NOTMASKPEN 8u
#define R2_MASKPEN 9u
#define R2_NOTXORPEN 10u
#define R2_NOP 11u
#define R2_MERGENOTPEN 12u
#define R2_COPYPEN 13u
#define R2_MERGEPENNOT 14u
#define R2_MERGEPEN 15u
#define R2_WHITE 16u

/* ---- Objects ------------------------------------------------------------- */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth; /* x: the width; y is not used */
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

typedef struct tagLOGBRUSH {
  UINT lbStyle; /* BS_SOLID or BS_NULL */
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion; /* 0x300 */
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

/* ---- Device capabilities -------------------------------------------------- */
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

#define DT_PLOTTER 0u
#define DT_RASDISPLAY 1u
#define DT_RASPRINTER 2u

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

/* ---- Text ---------------------------------------------------------------- */
#define TRANSPARENT 1
#define OPAQUE 2

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

/* tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch). */
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

/* EnumFontFamiliesW font types. */
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define LF_FULLFACESIZE 64

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

/* What EnumFontFamiliesW hands its callback for an outline font. */
typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;

typedef struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;

/* Called with an ENUMLOGFONTW and a NEWTEXTMETRICW; 0 stops. */
typedef int(CALLBACK *FONTENUMPROCW)(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM);

typedef struct _ABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;

/* ---- Paths ---------------------------------------------------------------- */
#define ALTERNATE 1
#define WINDING 2

/* ---- Bitmaps ----------------------------------------------------------------- */
#define CBM_INIT 0x04L

/* ---- Icons and cursors ------------------------------------------------------- */
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_HELP MAKEINTRESOURCEW(32651)

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008

#define LR_DEFAULTCOLOR 0x00000000
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

/* ---- Printing -------------------------------------------------------------- */
typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

#define SP_ERROR (-1)
#define QUERYESCSUPPORT 8

PLAT_EXTERN_C_BEGIN

/* ---- Device contexts ---------------------------------------------------- */

/* L"DISPLAY" (driver or device) makes a display context; another device
 * name is a printer of the spooler (the driver name is not read), opened
 * with pdm as DEVMODEW (NULL: the printer's own). NULL with the spooler's or
 * the driver host's error (ERROR_INVALID_PRINTER_NAME for a printer that
 * is not there). */
PLATAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void *pdm);
/* A memory context like hdc (NULL: the screen), holding a 1 x 1
 * monochrome bitmap. */
PLATAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
/* Deletes a context of CreateDCW or CreateCompatibleDC (window contexts go
 * back through ReleaseDC or EndPaint); a printer's open document ends as
 * aborted. */
PLATAPI BOOL WINAPI DeleteDC(HDC hdc);
PLATAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
/* Saves the context's objects, colours, modes, position and clip; RestoreDC
 * with a negative level counts back from the last save. */
PLATAPI int WINAPI SaveDC(HDC hdc);
PLATAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);

/* ---- Objects ------------------------------------------------------------- */
PLATAPI HGDIOBJ WINAPI GetStockObject(int i);
/* Selects a pen, brush, font or bitmap (memory contexts only: one of a
 * matching depth; a bitmap selected elsewhere is refused); the previous
 * object of that kind, or NULL with ERROR_INVALID_HANDLE. */
PLATAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush);
/* Width 0 draws one pixel wide; PS_DASH, PS_DOT and their mixes only at
 * that width (wider styled pens draw solid, as on the platform). */
PLATAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
PLATAPI HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen);
PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf);

/* ---- Palettes ------------------------------------------------------------ */
/* palVersion 0x300, 1 to 256 entries. */
PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal);
PLATAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
/* On a palette display: the entries of the selected palette mapped into the
 * system palette; 0 elsewhere. */
PLATAPI UINT WINAPI RealizePalette(HDC hdc);
PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
/* The colour the context would draw for `color`: itself on a true-colour
 * context; on a palette display the nearest of the 20 reserved colours and
 * the realised palette's; black or white on a monochrome bitmap. */
PLATAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

/* ---- Attributes ---------------------------------------------------------- */
PLATAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
PLATAPI COLORREF WINAPI GetTextColor(HDC hdc);
PLATAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
PLATAPI COLORREF WINAPI GetBkColor(HDC hdc);
PLATAPI int WINAPI SetBkMode(HDC hdc, int mode);
PLATAPI int WINAPI GetBkMode(HDC hdc);
PLATAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
PLATAPI UINT WINAPI GetTextAlign(HDC hdc);
PLATAPI int WINAPI SetROP2(HDC hdc, int rop2);
PLATAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
PLATAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);

/* ---- Clipping ------------------------------------------------------------ */
/* SIMPLEREGION, COMPLEXREGION, NULLREGION or ERROR. */
#ifndef ERROR
#define ERROR 0
#endif
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
PLATAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
PLATAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
PLATAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);

/* ---- Lines, shapes and paths --------------------------------------------- */
PLATAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
/* From the current position to (x, y), the last pixel left out. */
PLATAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
PLATAPI BOOL WINAPI Polyline(HDC hdc, const POINT *apt, int cpt);
PLATAPI BOOL WINAPI Polygon(HDC hdc, const POINT *apt, int cpt);
/* Outlined with the pen and filled with the brush, right and bottom
 * edges left out. */
PLATAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
PLATAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
/* CLR_INVALID outside the clip or where nothing is drawn. */
PLATAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
/* Between BeginPath and EndPath the lines, shapes and texts drawn make a
 * path instead; StrokePath, FillPath and StrokeAndFillPath draw and end it. */
PLATAPI BOOL WINAPI BeginPath(HDC hdc);
PLATAPI BOOL WINAPI EndPath(HDC hdc);
PLATAPI BOOL WINAPI AbortPath(HDC hdc);
PLATAPI BOOL WINAPI CloseFigure(HDC hdc);
PLATAPI BOOL WINAPI StrokePath(HDC hdc);
PLATAPI BOOL WINAPI FillPath(HDC hdc);
PLATAPI BOOL WINAPI StrokeAndFillPath(HDC hdc);
PLATAPI int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
PLATAPI int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
PLATAPI BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc);
/* A dotted rectangle combined with what is there by XOR: drawing it twice
 * takes it away. */
PLATAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc);

/* ---- Text ---------------------------------------------------------------- */
PLATAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
/* ETO_OPAQUE fills lprect with the background colour, ETO_CLIPPED clips to
 * it; lpDx (may be NULL) gives each character's advance. */
PLATAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString, UINT c,
                                const INT *lpDx);
/* Text in the selected font: left, centred or right, single-line or broken
 * at words and line breaks, DT_CALCRECT measures only. Answers the height. */
PLATAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
PLATAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
/* For each character of first..last: the space before its ink (A), the
 * ink's width (B) and the space after (C), A + B + C being its advance. */
PLATAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
PLATAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
/* With no family: one call per family (its regular style); with a family,
 * one per style of it. The callback gets an ENUMLOGFONTW and a
 * NEWTEXTMETRICW at the family's em height; the answer is its last one, or
 * 1 when none was made (also for a family that is not there). */
PLATAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
/* Not of the platform: the fonts come from the fontconfig configuration in
 * the file from now on (its fonts, aliases and scan-time edits), as if the
 * system had those fonts installed; NULL goes back to the system's. Fonts
 * already created keep their faces until they are matched again. FALSE
 * when the file cannot be loaded (the fonts in use stay). */
PLATAPI BOOL PlatUseFontConfiguration(const char *fonts_conf);

/* ---- Bitmaps and transfers ----------------------------------------------- */
PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
/* A bitmap of 1 bit per pixel (cPlanes 1, cBitsPerPel 1) or 32, from rows
 * padded to 2 bytes (lpBits may be NULL). */
PLATAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits);
/* A device bitmap (32 bits, or 1 for a monochrome context) of the DIB's
 * size; with CBM_INIT the DIB's bits drawn into it. */
PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                                      const BITMAPINFO *pbmi, UINT iUsage);
/* A bitmap in the DIB's own format whose bits (*ppvBits) the caller reads
 * and writes; hSection must be NULL. */
PLATAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits, HANDLE hSection,
                                       DWORD offset);
PLATAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq);
PLATAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq);
PLATAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
PLATAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, DWORD rop);
PLATAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
/* A DIB drawn stretched into the context; the lines drawn, or 0. */
PLATAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                 int SrcWidth, int SrcHeight, const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage,
                                 DWORD rop);

/* ---- Icons and cursors --------------------------------------------------- */
/* From a module's RT_GROUP_ICON (the entry nearest 32 x 32, then the
 * deepest) or, with a NULL instance, the system's IDI_* icons (drawn by the
 * layer). Icons loaded so are shared: DestroyIcon leaves them. NULL with
 * the finder's error or ERROR_INVALID_DATA for an image it cannot read. */
PLATAPI HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
/* The same from RT_GROUP_CURSOR, or IDC_* with a NULL instance. */
PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
/* IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR of a module, the entry nearest
 * cx x cy (0: the system size with LR_DEFAULTSIZE, else the image's). Not
 * shared unless LR_SHARED. */
PLATAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
PLATAPI BOOL WINAPI DestroyIcon(HICON hIcon);
PLATAPI BOOL WINAPI DestroyCursor(HCURSOR hCursor);
/* Draws the icon at its size or cx x cy (0 with DI_DEFAULTSIZE: the system
 * size); DI_IMAGE and DI_MASK draw one part opaquely, DI_NORMAL both. */
PLATAPI BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                               UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
PLATAPI BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
/* The thread's cursor. */
PLATAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
PLATAPI HCURSOR WINAPI GetCursor(void);
/* The layer's own: an icon's or cursor's size and hot spot. */
PLATAPI BOOL PlatIconInfo(HICON hIcon, SIZE *size, POINT *hotspot, BOOL *is_cursor);

/* ---- Printer contexts ------------------------------------------------------ */
/* The graphics driver's DrvEscape with the buffers as given (QUERYESCSUPPORT
 * too); its answer, or 0 with ERROR_NOT_SUPPORTED on another context, -1
 * for bad sizes. */
PLATAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
/* A document: the spooler's job id, or SP_ERROR. */
PLATAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi);
PLATAPI int WINAPI EndDoc(HDC hdc);
PLATAPI int WINAPI AbortDoc(HDC hdc);
PLATAPI int WINAPI StartPage(HDC hdc);
PLATAPI int WINAPI EndPage(HDC hdc);

PLAT_EXTERN_C_END

#endif
