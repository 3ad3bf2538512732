// The font-family enumeration callback: the combo branch.
#include "ui64/features/font_family_enum.hpp"

#include "plat/controls.h"
#include "plat/window.h"

// Every path returns 1, so enumeration goes on through skipped families. The kTrueTypeFamilyList
// control is left untouched here; any other combo gets the face name, with its index as item data.
int CALLBACK PgEnumFontFamilyProc(const LOGFONTW *font, const TEXTMETRICW *, DWORD fontType, LPARAM request) {
  const auto *call = reinterpret_cast<const FontFamilyEnumRequest *>(request);
  if (!font || !call || !call->control || !call->control->window) return 1;
  if (!(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  if (call->control->id == kTrueTypeFamilyList) return 1;
  HWND combo = call->control->window;
  // CB_ADDSTRING returns a negative error code when it fails, so item data is set only for entries
  // that were actually added.
  const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), index);
  return 1;
}
