// Property sheets inside the window layer: the page objects
// (propsheet_pages.cpp) that the sheet (propsheet.cpp) shows.
#pragma once

#include <vector>

#include "controls_common.hpp"

namespace melvwin {

// What an HPROPSHEETPAGE holds: the caller's record as it gave it (at least
// a whole PROPSHEETPAGEW, zero past what it gave), handed to the page's
// dialog with WM_INITDIALOG, and the dialog once made.
struct SheetPage {
  std::vector<BYTE> bytes;
  HWND dialog = nullptr;
  PROPSHEETPAGEW *record() { return reinterpret_cast<PROPSHEETPAGEW *>(bytes.data()); }
};

SheetPage *page_of(HPROPSHEETPAGE page);
// The page's template bytes; false when they cannot be found.
bool page_template(SheetPage &page, const BYTE **data, size_t *size);
// Its tab's title and the size of its client area; false when its template
// cannot be read.
bool describe_page(SheetPage &page, std::u16string &title, SIZE &size);
// Makes the page's dialog in the sheet over `area` (once; hidden), after
// its PSPCB_CREATE callback agreed; null when it cannot be made.
HWND make_page_dialog(SheetPage &page, HWND sheet, const RECT &area);

}  // namespace melvwin
