// Drawing the pages of a context (page_pictures.hpp).
#include "page_pictures.hpp"

#include <cstring>
#include <new>

#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/text.h"
#include "plat/user_script.h"
#include "tool_convention.hpp"
#include "ui64/page/page_procedures.hpp"
#include "window_reading.hpp"

namespace melv::pages {

namespace {

// Page kinds drawn as a property-sheet page: the two sheets and the tab
// groups of sub-dialogs, unless the page is also a modal dialog.
constexpr uint16_t kSheetKinds = 0x3 | 0xF0;
// A page kind with this bit is made as a modeless dialog even when it also carries a sheet bit:
// kind 0x14 has sheet bit 0x10 and this bit, so show_page makes it with CreateDialogParamW.
constexpr uint16_t kModalKind = 0x4;

// Escapes the four characters that could end a text or a double-quoted attribute; every other
// byte, UTF-8 included, is copied as it is. Every attribute this file writes is in double quotes.
std::string html(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The EnumChildWindows callback: `data` is the page's controls vector, and one ShownControl is
// appended per window. It returns TRUE so the walk goes on through every descendant, including
// controls nested inside other children.
BOOL CALLBACK note_control(HWND control, LPARAM data) {
  auto *controls = reinterpret_cast<std::vector<ShownControl> *>(data);
  ShownControl shown;
  shown.id = GetDlgCtrlID(control);
  shown.kind = ClassOf(control);
  shown.visible = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;  // its own, dialogs are not shown
  shown.entries = EntriesOf(control, shown.kind);
  // Only lists and combos get a selection, and both spellings of each class name are accepted;
  // every other class keeps -1. A list or combo with nothing chosen also reads -1.
  if (shown.kind == "ListBox" || shown.kind == "LISTBOX")
    shown.selected = static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0));
  else if (shown.kind == "ComboBox" || shown.kind == "COMBOBOX")
    shown.selected = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
  // Read after the entry count, which ShownTextOf needs to decide whether to take a list's first
  // entry.
  shown.text = ShownTextOf(control, shown.kind, shown.entries);
  controls->push_back(shown);
  return TRUE;
}

// The window that shows the page: a one-page sheet (its caption the printer
// name) or the dialog itself; null when it cannot be made.
HWND show_page(SettingsContext *context, const PageDescriptor &page, PROPSHEETPAGEW &sheetPage, bool &asSheet) {
  // A sheet needs a sheet bit and no modal bit: kind 0x1 is a sheet, while kinds 0x4 and 0x0 are
  // dialogs.
  asSheet = (page.kind & kSheetKinds) && !(page.kind & kModalKind);
  // The dialog gets the PROPSHEETPAGEW itself as its init parameter, which is what a property
  // sheet hands a page. UiPageOuterProc therefore sees the same data either way.
  if (!asSheet)
    return CreateDialogParamW(sheetPage.hInstance, sheetPage.pszTemplate, nullptr, UiPageOuterProc,
                              reinterpret_cast<LPARAM>(&sheetPage));
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_MODELESS makes PropertySheetW return the frame's window at once instead of running its own
  // loop, and PSH_PROPSHEETPAGE makes ppsp point at page structures.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
  header.pszCaption = CfgGetPrinterName(context);
  header.nPages = 1;
  header.ppsp = &sheetPage;
  const INT_PTR made = PropertySheetW(&header);
  // With PSH_MODELESS the result is the frame window; zero or a negative value counts as failure.
  return made > 0 ? reinterpret_cast<HWND>(made) : nullptr;
}

}  // namespace

// For each row of the page table: make the window, let it lay out, note its controls, draw and
// write its picture, optionally check it, then destroy it. The resource library is loaded once for
// all pages.
std::vector<DrawnPage> DrawPages(SettingsContext *context, const std::string &folder, bool check) {
  std::vector<DrawnPage> drawn;
  // A null context or page table gives an empty result and writes nothing.
  if (context == nullptr || context->pages == nullptr) return drawn;
  HMODULE library = CfgLoadResourceLibrary(context);
  for (int16_t n = 0; n < context->pages->count; ++n) {
    const PageDescriptor &page = context->pages->rows[n];
    DrawnPage out;
    out.id = page.id;
    // A page without a name still gets a file, for example "120-.png".
    out.name = page.name != nullptr ? page.name : "";
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.hInstance = library;
    sheetPage.pszTemplate = MAKEINTRESOURCEW(page.id);
    sheetPage.pfnDlgProc = UiPageOuterProc;
    // The page procedure finds the settings context through this.
    sheetPage.lParam = reinterpret_cast<LPARAM>(context);
    bool asSheet = false;
    // Cleared so the error read on failure comes from making this page and not from an earlier
    // call.
    SetLastError(0);
    HWND window = library != nullptr ? show_page(context, page, sheetPage, asSheet) : nullptr;
    if (window == nullptr) {
      out.problem = library == nullptr ? "no UI resource library" : "the page's template is missing or refused";
      // A page that failed for lack of memory ends the loop after it is recorded. Any other
      // failure only skips to the next page.
      out.ran_out = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
      drawn.push_back(out);
      if (out.ran_out) break;
      continue;
    }
    // The page lays its controls out from a message it posts itself.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    HWND shown = window;
    // In a sheet the controls live in the inner page, not in the frame. If no inner page comes
    // back, the frame is read instead.
    if (asSheet) shown = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
    out.caption = TextOf(shown != nullptr ? shown : window);
    EnumChildWindows(shown != nullptr ? shown : window, note_control, reinterpret_cast<LPARAM>(&out.controls));
    // For example page 120 named "Layout" becomes "120-Layout.png".
    const std::string file = std::to_string(page.id) + "-" + out.name + ".png";
    // The picture's bytes, gathered through the platform's C frames: memory
    // that runs out there stops the picture rather than passing through.
    struct Gathered {
      std::string png;
      bool ran_out = false;
    } gathered;
    // A captureless lambda, so it converts to the plain function pointer the C drawing call takes.
    // The ran_out flag tells a memory failure apart from any other refusal.
    const auto gather = [](void *to, const BYTE *bytes, DWORD count) -> BOOL {
      auto *into = static_cast<Gathered *>(to);
      try {
        into->png.append(reinterpret_cast<const char *>(bytes), count);
      } catch (const std::bad_alloc &) {
        into->ran_out = true;
        return FALSE;
      }
      return TRUE;
    };
    const std::string path = folder + "/" + file;
    const std::string &png = gathered.png;
    SetLastError(0);
    // The whole frame is drawn, so a sheet's picture includes its caption and tab.
    if (!PlatWindowDrawPicture(window, gather, &gathered)) {
      out.problem = "cannot draw " + file;
      out.ran_out = gathered.ran_out || GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    } else if ((out.write_error = melv::tool::write_whole_file(path, png)) != 0) {
      out.problem = "cannot write " + path + ": " + std::strerror(out.write_error);
    } else {
      // A picture counts as drawn only once it has been written. IndexPage and the check both test
      // that this is non-empty.
      out.file = file;
    }
    // The check reads the inner page, the same window whose controls were noted.
    if (check && !out.file.empty()) out.findings = CheckDrawnPage(shown != nullptr ? shown : window, page.id, library);
    // Destroyed only after every read from it is done; its child windows go with it.
    DestroyWindow(window);
    drawn.push_back(out);
    // Pushed before breaking, so the page that failed is the last one returned.
    if (out.ran_out || out.write_error != 0) break;
  }
  return drawn;
}

// The heading counts every page passed in, including those not drawn.
std::string IndexPage(const std::string &printer, const std::string &language, const std::vector<DrawnPage> &pages) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html(printer) +
                    ": dialog pages</title>\n<style>body{font-family:sans-serif} td{vertical-align:top;padding:6px}"
                    " img{border:1px solid #ccc}</style></head><body>\n<h1>" +
                    html(printer) + ": " + std::to_string(pages.size()) + " dialog pages (" + html(language) +
                    ")</h1>\n<table>\n";
  for (const DrawnPage &page : pages) {
    out += "<tr><td>" + std::to_string(page.id) + "<br>" + html(page.name) + "<br>" + html(page.caption) + "</td><td>";
    // The image source is the bare file name, so it resolves beside the index page.
    out += page.file.empty() ? "not drawn: " + html(page.problem) : "<img src=\"" + html(page.file) + "\" alt=\"\">";
    out += "</td></tr>\n";
  }
  out += "</table></body></html>\n";
  return out;
}

std::string LanguagesPage(const std::string &printer, const std::vector<std::string> &languages) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html(printer) +
                    ": dialog pages</title></head><body>\n<h1>" + html(printer) + ": dialog pages</h1>\n<ul>\n";
  for (const std::string &language : languages)
    out += "<li><a href=\"" + html(language) + "/index.html\">" + html(language) + "</a></li>\n";
  out += "</ul></body></html>\n";
  return out;
}

std::string ControlsTable(const std::vector<DrawnPage> &pages) {
  // The header starts with '#', and the columns after it are tab-separated.
  std::string out = "# page\tcontrol\tclass\tvisible\tentries\tselected\ttext\n";
  for (const DrawnPage &page : pages)
    for (const ShownControl &control : page.controls)
      out += std::to_string(page.id) + "\t" + std::to_string(control.id) + "\t" + control.kind + "\t" +
             (control.visible ? "1\t" : "0\t") + std::to_string(control.entries) + "\t" +
             std::to_string(control.selected) + "\t" + control.text + "\n";
  return out;
}

}  // namespace melv::pages
