// The layout rule of layout.hpp.
#include "layout.hpp"

#include <algorithm>
#include <iterator>

namespace pagegen {

namespace {

constexpr int kMargin = 10;      // from the page's edge to the cells
constexpr int kTop = 12;         // the first cell, below the group box's top line
constexpr int kCellGap = 3;      // between cells of a column
constexpr int kColumnGap = 6;    // between columns
constexpr int kLabelWidth = 56;  // a label's share of its cell
// Between a label and its control: the room of the 20-pixel indicator the
// UI places left of a locked or rule-disabled control.
constexpr int kIndicatorRoom = 14;
constexpr int kSpinWidth = 10;
constexpr int kSpinGap = 1;  // dialog units round to pixels apart: keeps edit and spin from touching
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kComboDrop = 80;   // a combo box's template height: its list when dropped
constexpr int kMaxColumns = 4;

// How a control looks: its class and styles, its cell height, and where
// its caption goes.
enum class Caption { label, title, optional_title, none };
struct KindLook {
  int kind;
  const char *class_name;
  const char *styles;
  int height;
  Caption caption;
  bool combo = false;
};

constexpr const char *kOwnerList = "LBS_OWNERDRAWFIXED LBS_HASSTRINGS LBS_NOTIFY WS_BORDER WS_VSCROLL WS_TABSTOP";
constexpr const char *kStatic = "SS_LEFT SS_NOPREFIX";
constexpr const char *kEdit = "ES_AUTOHSCROLL WS_BORDER WS_TABSTOP";
constexpr const char *kSpin = "SBS_VERT";

// The control kinds of the UI's kind table and the one look of each.
constexpr KindLook kLooks[] = {
    {0x01, "STATIC", kStatic, 10, Caption::optional_title},
    {0x02, "STATIC", "SS_ETCHEDFRAME", 62, Caption::none},
    {0x03, "STATIC", "SS_ETCHEDFRAME", 30, Caption::none},
    {0x04, "BUTTON", "BS_GROUPBOX", 10, Caption::title},
    {0x05, "STATIC", kStatic, 10, Caption::optional_title},
    {0x06, "STATIC", kStatic, 10, Caption::optional_title},
    {0x15, "BUTTON", "BS_PUSHBUTTON WS_TABSTOP", 14, Caption::title},
    {0x18, "BUTTON", "BS_PUSHBUTTON WS_TABSTOP", 14, Caption::title},
    {0x16, "BUTTON", "BS_AUTOCHECKBOX WS_TABSTOP", 10, Caption::title},
    {0x29, "BUTTON", "BS_AUTORADIOBUTTON WS_TABSTOP", 10, Caption::title},
    {0x2a, "LISTBOX", "LBS_NOTIFY WS_BORDER WS_VSCROLL WS_TABSTOP", 40, Caption::label},
    {0x2b, "COMBOBOX", "CBS_DROPDOWNLIST WS_VSCROLL WS_TABSTOP", 14, Caption::label, true},
    {0x2c, "STATIC", kStatic, 10, Caption::optional_title},
    {0x2d, "STATIC", kStatic, 10, Caption::optional_title},
    {0x2e, "STATIC", kStatic, 10, Caption::optional_title},
    {0x2f, "LISTBOX", kOwnerList, 40, Caption::label},
    {0x30, "COMBOBOX", "CBS_DROPDOWNLIST CBS_OWNERDRAWFIXED CBS_HASSTRINGS WS_VSCROLL WS_TABSTOP", 34, Caption::label,
     true},
    {0x31, "LISTBOX", kOwnerList, 40, Caption::label},
    {0x32, "LISTBOX", kOwnerList, 80, Caption::none},
    {0x3d, "EDIT", kEdit, 12, Caption::label},
    {0x3e, "EDIT", kEdit, 12, Caption::label},
    {0x3f, "EDIT", kEdit, 12, Caption::label},
    {0x17, "SCROLLBAR", kSpin, 12, Caption::none},
    {0x40, "STATIC", kStatic, 10, Caption::optional_title},
    {0x41, "STATIC", kStatic, 10, Caption::optional_title},
    {0x51, "SCROLLBAR", kSpin, 12, Caption::none},
    {0x52, "SCROLLBAR", "SBS_HORZ WS_TABSTOP", 10, Caption::label},
    {0x53, "STATIC", kStatic, 10, Caption::optional_title},
    {0x54, "SCROLLBAR", "SBS_HORZ WS_TABSTOP", 10, Caption::label},
    {0x55, "\"msctls_trackbar32\"", "TBS_AUTOTICKS WS_TABSTOP", 16, Caption::label},
    {0x65, "STATIC", kStatic, 10, Caption::optional_title},
    {0x66, "STATIC", kStatic, 10, Caption::optional_title},
    {0x68, "\"SysTabControl32\"", "WS_TABSTOP", 14, Caption::none},
    {0x69, "\"SysTreeView32\"", "TVS_HASBUTTONS TVS_HASLINES TVS_LINESATROOT WS_BORDER WS_TABSTOP", 80, Caption::none},
};
constexpr KindLook kUnknownKind = {0, "STATIC", kStatic, 10, Caption::optional_title};

constexpr const char *kSummary = "ES_MULTILINE ES_READONLY ES_AUTOVSCROLL WS_VSCROLL WS_BORDER";

// Controls whose look differs from their kind's: the printer-option
// dialog's tray list is filled by the page's code as an owner-drawn report
// list view (rows in four columns under a header) although its kind is the
// list box's, and its option list shows every optional unit at once; the
// font substitution's family and device-font lists are owner-drawn list
// boxes although their kind is the combo's, and the chosen family's name is
// a text; the
// settings summaries are edits of many lines.
struct PageLook {
  int page;
  int control;
  KindLook look;
};
constexpr PageLook kPageLooks[] = {
    {1011, 2166,
     {0x2a, "\"SysListView32\"", "LVS_REPORT LVS_SINGLESEL LVS_SHOWSELALWAYS LVS_OWNERDRAWFIXED WS_BORDER WS_TABSTOP",
      76, Caption::none}},
    {1011, 2164, {0x2f, "LISTBOX", kOwnerList, 150, Caption::none}},
    // The font substitution's lists: one line per family, drawn by the page.
    {1009, 2385, {0x2b, "LISTBOX", kOwnerList, 120, Caption::label}},
    {1009, 2384, {0x2b, "LISTBOX", kOwnerList, 80, Caption::label}},
    {4004, 2385, {0x2b, "LISTBOX", kOwnerList, 120, Caption::label}},
    {4004, 2384, {0x2b, "LISTBOX", kOwnerList, 80, Caption::label}},
    // The chosen family's name beside them (the user's font page too).
    {1009, 2383, {0x2a, "STATIC", kStatic, 10, Caption::label}},
    {4004, 2291, {0x2a, "STATIC", kStatic, 10, Caption::label}},
    // The settings summaries: a read-only text of many lines.
    {1007, 2148, {0x3d, "EDIT", kSummary, 120, Caption::none}},
    {1020, 2248, {0x3d, "EDIT", kSummary, 160, Caption::none}},
    {4027, 3086, {0x3d, "EDIT", kSummary, 100, Caption::none}},
    {4032, 3164, {0x3d, "EDIT", kSummary, 160, Caption::none}},
};

const KindLook &look_of(int kind) {
  for (const KindLook &look : kLooks)
    if (look.kind == kind) return look;
  return kUnknownKind;
}

bool is_spin(int kind) { return kind == 0x17 || kind == 0x51; }
bool is_edit(int kind) { return kind == 0x3d || kind == 0x3e || kind == 0x3f; }

constexpr uint32_t kSheetKinds = 0x3;
constexpr uint32_t kModalKind = 0x4;
constexpr uint32_t kTabGroupKinds = 0xF0;
constexpr uint32_t kFileDialogKinds = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;
constexpr int kWaitDialog = 4006;

// A cell: its height and the items in it, placed at the cell's origin.
struct Cell {
  int height = 0;
  std::vector<TemplateItem> items;
};

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

class PageLayout {
 public:
  PageLayout(const PageRow &page, const std::vector<const ControlRow *> &controls, const StringTable &strings,
             Problems &problems)
      : page_(page), controls_(controls), strings_(strings), problems_(problems) {}

  // The control's caption, quoted; empty quotes (and a problem unless the
  // caption is optional) when the string table lacks it.
  std::string caption(const ControlRow &c, bool optional) {
    if (const std::string *text = strings_.find(c.id)) return quoted(*text);
    if (!optional)
      problems_.add(c.file, c.line,
                    "control " + std::to_string(c.id) + " (" + c.name + ") on page " + std::to_string(page_.id) +
                        " has no caption: no string " + std::to_string(c.id));
    return "\"\"";
  }

  std::string text(int id) {
    if (const std::string *t = strings_.find(id)) return quoted(*t);
    problems_.add("pages.tsv", 0, "page " + std::to_string(page_.id) + " needs string " + std::to_string(id));
    return "\"\"";
  }

  // The cells of the page's controls, in row order.
  std::vector<Cell> cells() {
    std::vector<Cell> out;
    for (const ControlRow *c : controls_) {
      if (is_spin(c->kind) && partner_edit(*c) != nullptr) continue;  // rides with its edit
      out.push_back(cell(*c));
    }
    return out;
  }

  const ControlRow *partner_edit(const ControlRow &spin) const {
    for (const ControlRow *c : controls_)
      if (c->id == spin.link && is_edit(c->kind)) return c;
    return nullptr;
  }

  const ControlRow *spin_of(const ControlRow &edit) const {
    for (const ControlRow *c : controls_)
      if (is_spin(c->kind) && c->link == edit.id) return c;
    return nullptr;
  }

  // `captioned`: the control's caption is the string of its id.
  const KindLook &look_on_page(const ControlRow &c) const {
    for (const PageLook &look : kPageLooks)
      if (look.page == page_.id && look.control == c.id) return look.look;
    return look_of(c.kind);
  }

  Cell cell(const ControlRow &c, bool captioned = true) {
    const KindLook &look = look_on_page(c);
    Cell cell;
    cell.height = look.height;
    TemplateItem item{look.class_name, c.id, "\"\"", 0, 0, kColumnWidth, look.height, look.styles};
    if (look.caption == Caption::label) {
      cell.items.push_back(TemplateItem{"STATIC", kStaticId, caption(c, false), 0, 2, kLabelWidth - 2, 9, kStatic});
      item.x = kLabelWidth + kIndicatorRoom;
      item.cx = kColumnWidth - kLabelWidth - kIndicatorRoom;
    } else if (look.caption != Caption::none && captioned) {
      item.title = caption(c, look.caption == Caption::optional_title);
    }
    if (look.combo) item.cy = kComboDrop;
    const ControlRow *spin = is_edit(c.kind) ? spin_of(c) : nullptr;
    if (spin) item.cx -= kSpinWidth + kSpinGap;
    cell.items.push_back(item);
    if (spin) {
      const KindLook &spin_look = look_of(spin->kind);
      cell.items.push_back(TemplateItem{spin_look.class_name, spin->id, "\"\"", item.x + item.cx + kSpinGap, 0, kSpinWidth,
                                        look.height, spin_look.styles});
    }
    return cell;
  }

  const PageRow &page_;
  const std::vector<const ControlRow *> &controls_;
  const StringTable &strings_;
  Problems &problems_;
};

// The least column height that takes the cells in `columns` columns.
int fitting_height(const std::vector<Cell> &cells, int columns) {
  int height = 0;
  for (const Cell &c : cells) height = std::max(height, c.height);
  for (;; height += 2) {
    int column = 0, y = 0;
    for (const Cell &c : cells) {
      if (y > 0 && y + c.height > height) ++column, y = 0;
      y += c.height + kCellGap;
    }
    if (column < columns) return height;
  }
}

// Places the cells in columns of `height` from (kMargin, kTop).
void place(const std::vector<Cell> &cells, int height, DialogTemplate &t) {
  int column = 0, y = 0;
  for (const Cell &c : cells) {
    if (y > 0 && y + c.height > height) ++column, y = 0;
    const int x = kMargin + column * (kColumnWidth + kColumnGap);
    for (TemplateItem item : c.items) {
      item.x += x;
      item.y += kTop + y;
      t.items.push_back(item);
    }
    y += c.height + kCellGap;
  }
}

int columns_used(const std::vector<Cell> &cells, int height) {
  int column = 0, y = 0;
  for (const Cell &c : cells) {
    if (y > 0 && y + c.height > height) ++column, y = 0;
    y += c.height + kCellGap;
  }
  return cells.empty() ? 1 : column + 1;
}

std::string page_style(uint32_t kind) {
  if (kind & (kSheetKinds | kTabGroupKinds) && !(kind & kModalKind)) return "WS_CHILD WS_CAPTION DS_CONTROL DS_3DLOOK";
  return "WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_3DLOOK DS_CONTEXTHELP";
}

// A dialog that asks a question ends with Yes or No (end codes 6 and 7)
// instead of OK or Cancel: the user code's confirmation.
constexpr int kQuestionPages[] = {1028};

void add_buttons(PageLayout &layout, DialogTemplate &t, int y) {
  const bool question =
      std::find(std::begin(kQuestionPages), std::end(kQuestionPages), t.id) != std::end(kQuestionPages);
  const int ids[] = {question ? 6 : 1, question ? 7 : 2, 9};
  const int texts[] = {question ? kStringYes : kStringOk, question ? kStringNo : kStringCancel, kStringHelp};
  int x = t.cx - kMargin - 3 * kButtonWidth - 2 * 4;
  for (int i = 0; i < 3; ++i, x += kButtonWidth + 4)
    t.items.push_back(TemplateItem{"BUTTON", ids[i], layout.text(texts[i]), x, y, kButtonWidth, kButtonHeight,
                                   i == 0 ? "BS_DEFPUSHBUTTON WS_TABSTOP" : "BS_PUSHBUTTON WS_TABSTOP"});
}

// The file dialogs run under the common dialog's hook, not the page engine,
// so their own controls take their texts from this table rather than from
// the strings of their ids.
struct FileDialogCaption {
  int control;
  int string;
};
constexpr FileDialogCaption kFileDialogCaptions[] = {
    {5001, kStringNew}, {5002, kStringRead}, {5003, kStringDelete}, {2887, kStringDefaultFolder},
    {2897, kStringAllPrinters}};

// The old form's controls, where the common dialog places them; the page's
// own buttons follow OK, Cancel and Help in the button column, its other
// controls take a row each below.
void file_dialog(PageLayout &layout, DialogTemplate &t) {
  t.cx = 264;
  auto add = [&](const char *cls, int id, std::string title, int x, int y, int cx, int cy, const char *styles) {
    t.items.push_back(TemplateItem{cls, id, std::move(title), x, y, cx, cy, styles});
  };
  add("STATIC", 1090, layout.text(kStringFileName), 6, 6, 90, 9, "SS_LEFT");
  add("EDIT", 1152, "\"\"", 6, 16, 90, 12, kEdit);
  add("LISTBOX", 1120, "\"\"", 6, 32, 90, 68, "LBS_SORT LBS_NOTIFY LBS_HASSTRINGS WS_VSCROLL WS_BORDER WS_TABSTOP");
  add("STATIC", kStaticId, layout.text(kStringFolders), 110, 6, 92, 9, "SS_LEFT");
  add("STATIC", 1088, "\"\"", 110, 16, 92, 9, kStatic);
  add("LISTBOX", 1121, "\"\"", 110, 32, 92, 68, kOwnerList);
  add("STATIC", 1089, layout.text(kStringFileTypes), 6, 104, 90, 9, "SS_LEFT");
  add("COMBOBOX", 1136, "\"\"", 6, 114, 90, kComboDrop, "CBS_DROPDOWNLIST WS_VSCROLL WS_TABSTOP");
  add("STATIC", 1091, layout.text(kStringDrives), 110, 104, 92, 9, "SS_LEFT");
  add("COMBOBOX", 1137, "\"\"", 110, 114, 92, kComboDrop,
      "CBS_DROPDOWNLIST CBS_OWNERDRAWFIXED CBS_HASSTRINGS WS_VSCROLL WS_TABSTOP");
  add("BUTTON", 1, layout.text(kStringOk), 208, 6, kButtonWidth, kButtonHeight, "BS_DEFPUSHBUTTON WS_TABSTOP");
  add("BUTTON", 2, layout.text(kStringCancel), 208, 24, kButtonWidth, kButtonHeight, "BS_PUSHBUTTON WS_TABSTOP");
  add("BUTTON", 9, layout.text(kStringHelp), 208, 42, kButtonWidth, kButtonHeight, "BS_PUSHBUTTON WS_TABSTOP");
  int button_y = 64, row_y = 134;
  for (const ControlRow *c : layout.controls_) {
    Cell cell = layout.cell(*c, false);
    for (const FileDialogCaption &f : kFileDialogCaptions)
      if (f.control == c->id) cell.items.back().title = layout.text(f.string);
    const bool button = c->kind == 0x15 || c->kind == 0x18;
    for (TemplateItem item : cell.items) {
      if (button) {
        item.x = 208, item.y = button_y, item.cx = kButtonWidth;
      } else {
        item.x += 6, item.y += row_y;
        if (cell.items.size() == 1) item.cx = 252;
      }
      t.items.push_back(item);
    }
    if (button) button_y += kButtonHeight + 4;
    else row_y += cell.height + kCellGap;
  }
  t.cy = std::max({row_y, button_y, 134}) + 4;
}

void wait_dialog(PageLayout &layout, DialogTemplate &t) {
  t.style = "WS_POPUP WS_CAPTION DS_MODALFRAME DS_3DLOOK DS_CENTER";
  t.cx = 200;
  t.cy = 48;
  for (const ControlRow *c : layout.controls_)
    t.items.push_back(TemplateItem{"STATIC", c->id, "\"\"", kMargin, kMargin, t.cx - 2 * kMargin, 28, kStatic});
}

}  // namespace

std::vector<DialogTemplate> lay_out_pages(const PageData &data, const StringTable &strings, Problems &problems) {
  std::vector<std::vector<const ControlRow *>> controls(data.pages.size());
  for (const ControlRow &c : data.controls) {
    bool found = false;
    for (size_t i = 0; i < data.pages.size() && !found; ++i)
      if (data.pages[i].id == c.page) controls[i].push_back(&c), found = true;
    if (!found) problems.add(c.file, c.line, "control " + std::to_string(c.id) + " names no page of pages.tsv");
  }
  // The sheet pages' common height: the fullest page's in two columns.
  int sheet_height = kDialogHeight;
  std::vector<std::vector<Cell>> cells(data.pages.size());
  for (size_t i = 0; i < data.pages.size(); ++i) {
    const uint32_t kind = data.pages[i].kind;
    if (data.pages[i].id == kWaitDialog || (kind & kFileDialogKinds)) continue;  // forms of their own
    PageLayout layout(data.pages[i], controls[i], strings, problems);
    cells[i] = layout.cells();
    if (!(kind & kModalKind) && (kind & (kSheetKinds | kTabGroupKinds)))
      sheet_height = std::max(sheet_height, fitting_height(cells[i], 2));
  }
  std::vector<DialogTemplate> out;
  for (size_t i = 0; i < data.pages.size(); ++i) {
    const PageRow &page = data.pages[i];
    PageLayout layout(page, controls[i], strings, problems);
    DialogTemplate t;
    t.id = page.id;
    t.style = page_style(page.kind);
    t.caption = layout.text(kPageCaptionBase + page.id);
    if (page.id == kWaitDialog) {
      wait_dialog(layout, t);
    } else if (page.kind & kFileDialogKinds) {
      file_dialog(layout, t);
    } else {
      const bool sheet = !(page.kind & kModalKind) && (page.kind & (kSheetKinds | kTabGroupKinds));
      int columns = 2, height = sheet_height;
      if (!sheet) {
        for (columns = 1; columns < kMaxColumns; ++columns)
          if (fitting_height(cells[i], columns) <= kDialogHeight) break;
        height = fitting_height(cells[i], columns);
        columns = columns_used(cells[i], height);
      }
      t.cx = std::max(2 * kMargin + columns * kColumnWidth + (columns - 1) * kColumnGap,
                      2 * kMargin + 3 * kButtonWidth + 8);
      const int bottom = kTop + height + 2;
      t.items.push_back(TemplateItem{"BUTTON", kStaticId, "\"\"", 4, 2, t.cx - 8, bottom - 2, "BS_GROUPBOX"});
      place(cells[i], height, t);
      if (sheet) {
        t.cy = bottom + 6;
      } else {
        add_buttons(layout, t, bottom + 6);
        t.cy = bottom + 6 + kButtonHeight + 7;
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace pagegen
