// The layout rule of the generated dialog templates: every page of the
// model becomes one template (id = page id) whose controls cannot overlap
// and whose texts all have their room.
//
// Each control row of a page gets a cell of its own, stacked in columns
// with a gap between cells; a cell holds a label and the control, or the
// control alone across the column (check boxes, buttons, pictures, lists
// without a label), and a spin bar rides in the cell of the edit it is
// linked to. Cells fill a column top to bottom, then the next; nothing is
// placed by coordinates from the data, so two controls never share a
// rectangle and all stay inside the margins.
//
// Widths come from the texts, measured as the window layer draws them
// (text_measure.hpp), so each language's templates fit their own texts:
// - a column's labels share the width of its widest label, up to
//   kMaxLabelWidth (never less than its widest word); a longer label breaks
//   into lines and its cell grows to hold them;
// - a labelled control is as wide as the widest value it can show (the
//   strings of its item's option lists, page_data.hpp) or its look's own
//   width (lists the pages fill: fonts, sizes, chapters, trays), at least
//   kMinValueWidth; all labelled controls of a column share that width;
// - a check box, radio button or button is as wide as its caption, a
//   text breaks into as many lines as the column's width leaves it;
// - an owner-drawn list is tall enough for one whole row of the size the
//   UI's owner-draw table gives its items;
// - a column is at least kColumnWidth wide, and as wide as its widest cell.
//
// - Property-sheet pages (kind 0x1, 0x2) and the pages of a sub-dialog's tab
//   sheet (0x10-0x80 without 0x4) share one size: two columns, as tall as
//   the fullest of them needs and as wide as the widest.
// - Modal dialogs take the fewest columns (up to four) that keep them under
//   kDialogHeight, and OK, Cancel and Help below their controls.
// - File dialogs (0x100-0x2000, 0x8000) keep the old form's controls (1088-
//   1091, 1120, 1121, 1136, 1137, 1152) at the places the common dialog
//   gives them; their own controls go into the button column (as wide as
//   its widest caption) and a row below.
// - The wait dialog (4006) is its text control alone.
//
// Texts: a template's caption is string kPageCaptionBase + page id; a
// control's caption is the string whose id is the control id (labels, check
// boxes, buttons); a missing one is reported. OK, Cancel, Help and the file
// dialogs' labels and own buttons take the strings DecorationString names.
#pragma once

#include <string>
#include <vector>

#include "page_data.hpp"
#include "text_measure.hpp"

namespace pagegen {

// One control of a template, written as the resource compiler reads it.
struct TemplateItem {
  std::string class_name;  // BUTTON, STATIC, ... or a quoted class name
  int id = 0;
  std::string title;  // as written in a source: "\"text\"" or "@N"
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string styles;
};

struct DialogTemplate {
  int id = 0;
  int cx = 0, cy = 0;
  std::string style;
  std::string caption;  // quoted
  std::vector<TemplateItem> items;
};

// The string ids of the texts the layout adds.
enum DecorationString : int {
  kStringOk = 3900,
  kStringCancel = 3901,
  kStringHelp = 3902,
  kStringFileName = 3903,
  kStringFolders = 3904,
  kStringFileTypes = 3905,
  kStringDrives = 3906,
  kStringNew = 3907,
  kStringRead = 3908,
  kStringDelete = 3909,
  kStringDefaultFolder = 3910,
  kStringAllPrinters = 3911,
  kStringYes = 3912,
  kStringNo = 3913,
};

// Page captions keep clear of the string ids the pages' code names.
inline constexpr int kPageCaptionBase = 30000;
inline constexpr int kColumnWidth = 130;
inline constexpr int kDialogHeight = 190;
inline constexpr int kStaticId = 65535;

// Every page's template, in page order, its texts measured by `measure`;
// problems (a control without its caption, a page without its caption) go
// to `problems`.
std::vector<DialogTemplate> lay_out_pages(const PageData &data, const StringTable &strings,
                                          const TextMeasure &measure, Problems &problems);

}  // namespace pagegen
