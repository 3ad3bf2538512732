// The font-family enumeration callback: a substitution line per family
// for the family list of the font pages, the family name for a combo.
#include "ui64/features/fonts/font_family_enum.hpp"

#include "core/dialog_ids.hpp"
#include "plat/controls.h"
#include "plat/window.h"
#include "ui64/features/fonts/font_table_module.hpp"
#include "ui64/services/controls/control_services.hpp"

int CALLBACK PgEnumFontFamilyProc(const LOGFONTW *font, const TEXTMETRICW *, DWORD fontType, LPARAM request) {
  const auto *call = reinterpret_cast<const FontFamilyEnumRequest *>(request);
  if (!font || !call || !call->control || !call->control->window) return 1;
  if (!(fontType & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  if (call->control->id == ControlId::MVX_IDC_TTF_CHOICE_TTF) {
    if (!call->line) return 1;
    PgFormatFontTableLine(font->lfFaceName, UisGetSubstituteFont(call->context, font->lfFaceName), call->line);
    SendMessageW(call->control->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(call->line));
    return 1;
  }
  HWND combo = call->control->window;
  const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), index);
  return 1;
}
