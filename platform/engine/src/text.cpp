// Text objects of the engine: fonts, strings and EngTextOut.
#include "plat/engine/text.h"

#include "plat/errors.h"

extern "C" {

PLATAPI IFIMETRICS *APIENTRY FONTOBJ_pifi(FONTOBJ *) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PLATAPI XFORMOBJ *APIENTRY FONTOBJ_pxoGetXform(FONTOBJ *) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PLATAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ *, ULONG, ULONG, HGLYPH *, PVOID *) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

PLATAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ *) {}

PLATAPI BOOL APIENTRY STROBJ_bEnum(STROBJ *, ULONG *pc, PGLYPHPOS *ppgpos) {
  if (pc != nullptr) *pc = 0;
  if (ppgpos != nullptr) *ppgpos = nullptr;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

PLATAPI BOOL APIENTRY EngTextOut(SURFOBJ *, STROBJ *, FONTOBJ *, CLIPOBJ *, RECTL *, RECTL *, BRUSHOBJ *, BRUSHOBJ *,
                                 POINTL *, MIX) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

PLATAPI FONTOBJ *PlatEngCreateFont(LPCSTR, const BYTE *, ULONG, ULONG, const XFORML *, FLONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PLATAPI VOID PlatEngDeleteFont(FONTOBJ *) {}

PLATAPI HGLYPH PlatEngGlyphOfChar(FONTOBJ *, WCHAR) { return 0; }

PLATAPI STROBJ *PlatEngCreateString(FONTOBJ *, ULONG, const WCHAR *, const POINTL *, FLONG, ULONG, const RECTL *) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PLATAPI VOID PlatEngDeleteString(STROBJ *) {}

}  // extern "C"
