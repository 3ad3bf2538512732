/* The logical font record shared by the graphics engine (plat/engine/) and
 * the window layer (plat/window.h). */
#ifndef PLAT_LOGFONT_H
#define PLAT_LOGFONT_H

#include "plat/types.h"

#define LF_FACESIZE 32

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

PLAT_STATIC_ASSERT(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes");

#endif
