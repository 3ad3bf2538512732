// The layout rule of layout.hpp.
#include "layout.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "ui64/controls/owner_draw_sizes.hpp"

namespace pagegen {

namespace {

constexpr int kMargin = 10;      // from the page's edge to the cells
constexpr int kTop = 12;         // the first cell, below the group box's top line
constexpr int kCellGap = 3;      // between cells of a column
constexpr int kColumnGap = 6;    // between columns
constexpr int kMinLabelWidth = 40;  // a column of short labels
constexpr int kMaxLabelWidth = 90;  // longer labels break into lines
constexpr int kLabelGap = 2;        // after a label's text
constexpr int kLineHeight = 8;      // a line of the template's font
// Between a label and its control: the room of the 20-pixel indicator the
// UI places left of a locked or rule-disabled control.
constexpr int kIndicatorRoom = 14;
constexpr int kMinValueWidth = 60;   // a control beside a label
constexpr int kMaxValueWidth = 190;  // the widest a list's values make it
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
  int width = 0;  // a list the page fills (fonts, sizes, chapters, trays): its own width, 0 from its texts
};

constexpr const char *kOwnerList = "LBS_OWNERDRAWFIXED LBS_HASSTRINGS LBS_NOTIFY WS_BORDER WS_VSCROLL WS_TABSTOP";
constexpr const char *kStatic = "SS_LEFT SS_NOPREFIX";
constexpr const char *kEdit = "ES_AUTOHSCROLL WS_BORDER WS_TABSTOP";
constexpr const char *kSpin = "SBS_VERT";
constexpr const char *kCombo = "CBS_DROPDOWNLIST WS_VSCROLL WS_TABSTOP";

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
    {0x2b, "COMBOBOX", kCombo, 14, Caption::label, true},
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
// a text; the settings summaries are edits of many lines. The lists the
// pages fill with texts of their own get the width those texts take: the
// tray list four equal columns of a tray's name, paper and media; the
// family list two halves of a family's name (fonts-dejavu-core's and
// fonts-urw-base35's longest); the custom sizes a name with its size; the
// chapter lists five columns of fixed shares, the last a fifth of the row.
struct PageLook {
  int page;
  int control;
  KindLook look;
};
constexpr int kTrayListWidth = 280;
constexpr int kFamilyListWidth = 175;
constexpr int kHiddenFunctionListWidth = 120;  // "Verborgene Funktion 1.00" and its scroll bar
// A tray label: the tray's name, then its paper, picture and media, drawn
// while the page runs.
constexpr int kTrayLabelWidth = 170;
constexpr int kFamilyNameWidth = 100;
constexpr int kFamilyComboWidth = kFamilyNameWidth + 15;  // and the drop button
constexpr int kSizeListWidth = 150;
constexpr int kChapterListWidth = 215;
constexpr PageLook kPageLooks[] = {
    {1011, 2166,
     {0x2a, "\"SysListView32\"", "LVS_REPORT LVS_SINGLESEL LVS_SHOWSELALWAYS LVS_OWNERDRAWFIXED WS_BORDER WS_TABSTOP",
      76, Caption::none, false, kTrayListWidth}},
    {1011, 2164, {0x2f, "LISTBOX", kOwnerList, 150, Caption::none}},
    // The font substitution's lists: one line per family, drawn by the page.
    {1009, 2385, {0x2b, "LISTBOX", kOwnerList, 120, Caption::label, false, kFamilyListWidth}},
    {1009, 2384, {0x2b, "LISTBOX", kOwnerList, 80, Caption::label}},
    {4004, 2385, {0x2b, "LISTBOX", kOwnerList, 120, Caption::label, false, kFamilyListWidth}},
    {4004, 2384, {0x2b, "LISTBOX", kOwnerList, 80, Caption::label}},
    // The chosen family's name beside them (the user's font page too).
    {1009, 2383, {0x2a, "STATIC", kStatic, 10, Caption::label, false, kFamilyNameWidth}},
    {4004, 2291, {0x2a, "STATIC", kStatic, 10, Caption::label, false, kFamilyNameWidth}},
    // The font choices of the stamp, the header and footer and the copy
    // guard list the installed families.
    {1022, 2314, {0x2b, "COMBOBOX", kCombo, 14, Caption::label, true, kFamilyComboWidth}},
    {1024, 2647, {0x2b, "COMBOBOX", kCombo, 14, Caption::label, true, kFamilyComboWidth}},
    {4017, 2948, {0x2b, "COMBOBOX", kCombo, 14, Caption::label, true, kFamilyComboWidth}},
    {1017, 2364, {0x2f, "LISTBOX", kOwnerList, 40, Caption::label, false, kSizeListWidth}},
    {1044, 2800, {0x2f, "LISTBOX", kOwnerList, 40, Caption::label, false, kChapterListWidth}},
    {1042, 2813, {0x2f, "LISTBOX", kOwnerList, 40, Caption::label, false, kChapterListWidth}},
    // The hidden functions' names, filled while the dialog runs.
    {1065, 2817, {0x31, "LISTBOX", kOwnerList, 40, Caption::label, false, kHiddenFunctionListWidth}},
    // The tray labels beside the cover and chapter papers.
    {1030, 2462, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {1031, 2462, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {4014, 2462, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {4014, 2847, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {1043, 2754, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {1043, 2462, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {1044, 2772, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
    {1044, 2462, {0x01, "STATIC", kStatic, 10, Caption::optional_title, false, kTrayLabelWidth}},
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
bool is_mark(int kind) { return kind == 0x16 || kind == 0x29; }      // check box, radio button
bool is_button(int kind) { return kind == 0x15 || kind == 0x18; }
bool is_group(int kind) { return kind == 0x04; }
bool is_text(int kind) { return kind == 0x01; }  // a read-only text

constexpr uint32_t kSheetKinds = 0x3;
constexpr uint32_t kModalKind = 0x4;
constexpr uint32_t kTabGroupKinds = 0xF0;
constexpr uint32_t kFileDialogKinds = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000;
constexpr int kWaitDialog = 4006;

// Buttons a page's code moves beside the dialog's own (the margin dialog
// lines its default button up with OK, Cancel and Help): as wide as those.
struct NarrowButton {
  int page, control;
};
constexpr NarrowButton kNarrowButtons[] = {{1024, 2357}};

// An empty text the page's code reads only the top of (the margin dialog
// moves its buttons up to it): no width, so what moves there lies on
// nothing.
constexpr NarrowButton kAnchors[] = {{1024, 3199}};

// Controls the page's code moves or collapses when the page opens, which
// the template puts below the anchor, so that the dialog loses their room
// when the code shortens it to the anchor's foot: the margin dialog's
// default button, moved up to the anchor's row, and its edge, crop and creep
// controls, collapsed to a pixel there (which take a line of two units
// each and a unit between, which rounding to pixels keeps apart: room they
// never show in).
struct ControlRange {
  int page, first, last;
  bool collapsed;
};
constexpr ControlRange kBelowAnchor[] = {
    {1024, 2357, 2357, false}, {1024, 3181, 3195, true}, {1024, 3198, 3198, true}, {1024, 3209, 3209, true}};
constexpr int kCollapsedHeight = 2;

const ControlRange *below_anchor(int page, int control) {
  for (const ControlRange &r : kBelowAnchor)
    if (r.page == page && control >= r.first && control <= r.last) return &r;
  return nullptr;
}

// A control the page's code moves onto the top of a text (the margin
// dialog's unit button onto its header/footer form label) shares that
// text's cell at its right end, so the move leaves them side by side.
struct SharedRow {
  int page, text, button;
};
constexpr SharedRow kSharedRows[] = {{1024, 2664, 2505}};

// A group box frames the controls that follow it, up to the last named
// here (the printer options' button, the limitation's document defaults);
// they sit inset in its frame, below its title.
struct GroupFrame {
  int page, group, last;
};
constexpr GroupFrame kGroupFrames[] = {{1010, 2159, 2160}, {4031, 3155, 3156}};
constexpr int kFrameInset = 4;   // from the frame's sides to what it frames
constexpr int kFrameFoot = 5;    // below the last control framed

// What a cell needs before its column's widths are known.
struct Need {
  int label = 0;  // the label's width on one line (0: no label)
  int word = 0;   // its widest word
  int value = 0;  // beside a label: the control's least width
  int across = 0; // without a label: the cell's least width
};

// A cell: its height, the items in it at the cell's origin (their x and
// widths set once the column's widths are known), and what it needs.
struct Cell {
  int height = 0;
  std::vector<TemplateItem> items;
  Need need;
  bool labelled = false;
  bool spin = false;          // the last item is the edit's spin
  int shared_button = -1;     // index of a button sharing the row (kSharedRows)
  int fixed_width = 0;        // a narrow button's own width
  bool anchor = false;        // no width (kAnchors)
  bool tight = false;         // a unit's gap after it (a collapsed control's line)
  bool with_previous = false; // the text of the check box before it: stays in its column
  bool framed = false;        // inside the group box before it (kGroupFrames)
  bool closes_frame = false;  // the last control the group box frames
};

std::string quoted(const std::string &text) { return "\"" + text + "\""; }
std::string unquoted(const std::string &text) {
  return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
}

// A column's widths: its labels' share and its whole width.
struct ColumnWidths {
  int label = kMinLabelWidth;
  int width = kColumnWidth;
};

class PageLayout {
 public:
  PageLayout(const PageRow &page, const std::vector<const ControlRow *> &controls, const PageData &data,
             const StringTable &strings, const TextMeasure &measure, Problems &problems)
      : page_(page), controls_(controls), data_(data), strings_(strings), measure_(measure), problems_(problems) {}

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

  // The cells of the page's controls, in row order; the anchor and the
  // controls below it (kBelowAnchor) last.
  std::vector<Cell> cells() {
    std::vector<Cell> out, anchor, below;
    int previous_kind = 0;
    const GroupFrame *frame = nullptr;  // the group box whose controls follow
    for (const ControlRow *c : controls_) {
      if (is_spin(c->kind) && partner_edit(*c) != nullptr) continue;  // rides with its edit
      if (shared_text(*c) != nullptr) continue;                       // rides with its text
      Cell made = cell(*c);
      // A read-only text after a check box shows what the box speaks of.
      made.with_previous = is_text(c->kind) && previous_kind == 0x16;
      if (frame != nullptr) {
        // The first control framed stays in its group box's column.
        made.with_previous = made.with_previous || previous_kind == 0x04;
        made.framed = true;
        if (c->id == frame->last) {
          made.closes_frame = true;
          made.height += kFrameFoot;
          frame = nullptr;
        }
      }
      if (is_group(c->kind))
        for (const GroupFrame &f : kGroupFrames)
          if (f.page == page_.id && f.group == c->id) frame = &f;
      previous_kind = c->kind;
      if (const ControlRange *range = below_anchor(page_.id, c->id)) {
        if (range->collapsed) {
          made.height = kCollapsedHeight;
          made.tight = true;
          for (TemplateItem &item : made.items) item.y = 0, item.cy = kCollapsedHeight;
        }
        below.push_back(std::move(made));
      } else {
        (made.anchor ? anchor : out).push_back(std::move(made));
      }
    }
    out.insert(out.end(), anchor.begin(), anchor.end());
    out.insert(out.end(), below.begin(), below.end());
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

  const ControlRow *by_id(int id) const {
    for (const ControlRow *c : controls_)
      if (c->id == id) return c;
    return nullptr;
  }

  // The text whose row the button shares, if it does.
  const ControlRow *shared_text(const ControlRow &button) const {
    for (const SharedRow &row : kSharedRows)
      if (row.page == page_.id && row.button == button.id) return by_id(row.text);
    return nullptr;
  }

  const KindLook &look_on_page(const ControlRow &c) const {
    for (const PageLook &look : kPageLooks)
      if (look.page == page_.id && look.control == c.id) return look.look;
    return look_of(c.kind);
  }

  // The widest of the values the control's item can show, with the room
  // the control keeps around its text.
  int value_width(const ControlRow &c, const KindLook &look) const {
    if (look.width > 0) return look.width;
    int widest = 0;
    if (const auto found = data_.value_options.find(c.name); found != data_.value_options.end())
      for (int option : found->second)
        if (const std::string *text = strings_.find(option)) widest = std::max(widest, measure_.width(*text));
    if (widest == 0) return kMinValueWidth;
    const int decoration =
        measure_.units(look.combo ? kComboButtonPixels : std::string(look.class_name) == "LISTBOX" ? kListScrollPixels : 6);
    return std::clamp(widest + decoration, kMinValueWidth, kMaxValueWidth);
  }

  // `captioned`: the control's caption is the string of its id.
  Cell cell(const ControlRow &c, bool captioned = true) {
    const KindLook &look = look_on_page(c);
    Cell cell;
    cell.height = look.height;
    TemplateItem item{look.class_name, c.id, "\"\"", 0, 0, 0, look.height, look.styles};
    // An owner-drawn list shows at least one whole item, of the size the UI
    // measures its items (pictures of layouts and sides are taller than the
    // look's height).
    if (std::string_view(look.class_name) == "LISTBOX" &&
        std::string_view(look.styles).find("OWNERDRAW") != std::string_view::npos)
      if (const MeasureEntry *entry = UiFindMeasureEntry(static_cast<uint16_t>(c.id)); entry && entry->height > 0)
        item.cy = cell.height = std::max(look.height, measure_.rows(entry->height + kListBorderPixels));
    if (look.caption == Caption::label) {
      const std::string label = caption(c, false);
      cell.labelled = true;
      cell.need.label = measure_.width(unquoted(label)) + kLabelGap;
      cell.need.word = measure_.widest_word(unquoted(label)) + kLabelGap;
      cell.need.value = value_width(c, look);
      // A label longer than the widest share breaks into lines.
      const int lines = cell.need.label > kMaxLabelWidth
                            ? measure_.lines(unquoted(label), std::max(kMaxLabelWidth, cell.need.word) - kLabelGap)
                            : 1;
      cell.items.push_back(TemplateItem{"STATIC", kStaticId, label, 0, 2, 0, lines * kLineHeight + 1, kStatic});
      cell.height = std::max(cell.height, lines * kLineHeight + 3);
    } else {
      if (look.caption != Caption::none && captioned) item.title = caption(c, look.caption == Caption::optional_title);
      const std::string shown = unquoted(item.title);
      cell.need.across = look.width;
      if (is_mark(c.kind)) cell.need.across = measure_.units(kCheckBoxPixels) + measure_.width(shown);
      else if (is_button(c.kind)) cell.need.across = measure_.units(kPushButtonPixels) + measure_.width(shown);
      else if (is_group(c.kind)) cell.need.across = measure_.width(shown) + 10;
      else if (!shown.empty() && std::string(look.class_name) == "STATIC") {
        // A text breaks into the lines the narrowest column leaves it.
        const int lines = measure_.lines(shown, kColumnWidth);
        cell.height = std::max(cell.height, lines * kLineHeight + 2);
        item.cy = cell.height;
        cell.need.across = measure_.widest_word(shown);
      }
    }
    if (look.combo) item.cy = kComboDrop;
    const ControlRow *spin = is_edit(c.kind) ? spin_of(c) : nullptr;
    cell.items.push_back(item);
    if (spin) {
      const KindLook &spin_look = look_of(spin->kind);
      cell.items.push_back(TemplateItem{spin_look.class_name, spin->id, "\"\"", 0, 0, kSpinWidth, look.height,
                                        spin_look.styles});
      cell.spin = true;
    }
    for (const NarrowButton &narrow : kNarrowButtons)
      if (narrow.page == page_.id && narrow.control == c.id) cell.fixed_width = kButtonWidth;
    for (const NarrowButton &anchor : kAnchors) {
      if (anchor.page != page_.id || anchor.control != c.id) continue;
      // The page's code moves the buttons onto its top and shortens the
      // dialog and its group box by what lay between its foot and the
      // buttons: the box then ends the gap above the buttons (6) over the
      // anchor's foot, so the anchor is a line that far below the last
      // cell, clear of the box by the gap between cells.
      cell.anchor = true;
      cell.height = 6;
      cell.items.back().y = 5;
      cell.items.back().cy = 1;
    }
    for (const SharedRow &row : kSharedRows) {
      const ControlRow *button = row.page == page_.id && row.text == c.id ? by_id(row.button) : nullptr;
      if (button == nullptr) continue;
      const KindLook &button_look = look_of(button->kind);
      const std::string title = caption(*button, false);
      cell.shared_button = static_cast<int>(cell.items.size());
      cell.items.push_back(TemplateItem{button_look.class_name, button->id, title, 0, 0, kButtonWidth,
                                        button_look.height, button_look.styles});
      cell.height = std::max(cell.height, button_look.height);
      cell.need.across = std::max(cell.need.across, measure_.width(unquoted(item.title)) + 4 + kButtonWidth);
    }
    return cell;
  }

  const PageRow &page_;
  const std::vector<const ControlRow *> &controls_;
  const PageData &data_;
  const StringTable &strings_;
  const TextMeasure &measure_;
  Problems &problems_;
};

// Sets the x and widths of a cell's items for its column's widths.
void fit(Cell &cell, const ColumnWidths &column) {
  const int value_x = column.label + kIndicatorRoom;
  for (size_t i = 0; i < cell.items.size(); ++i) {
    TemplateItem &item = cell.items[i];
    const bool spin = cell.spin && i + 1 == cell.items.size();
    if (static_cast<int>(i) == cell.shared_button) {
      item.x = column.width - kButtonWidth;
    } else if (cell.labelled && i == 0) {
      item.cx = column.label - kLabelGap;
    } else if (spin) {
      item.x = column.width - kSpinWidth;
    } else {
      item.x = cell.labelled ? value_x : 0;
      item.cx = column.width - item.x;
      if (cell.fixed_width > 0) item.cx = cell.fixed_width;
      if (cell.anchor) item.cx = 0;
      if (cell.spin) item.cx -= kSpinWidth + kSpinGap;
      if (cell.shared_button >= 0) item.cx -= kButtonWidth + 4;
    }
  }
}

// How far down a cell moves the next.
int advance(const Cell &cell) { return cell.height + (cell.tight ? 1 : kCellGap); }

// The columns cells fall into when a column holds `height`: the index of
// the first cell of each.
std::vector<size_t> column_starts(const std::vector<Cell> &cells, int height) {
  std::vector<size_t> starts{0};
  int y = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (y > 0 && y + cells[i].height > height) {
      // A cell kept with the one before takes that one into the next column.
      const size_t at = cells[i].with_previous && i - 1 > starts.back() ? i - 1 : i;
      starts.push_back(at);
      y = 0;
      for (size_t moved = at; moved < i; ++moved) y += advance(cells[moved]);
    }
    y += advance(cells[i]);
  }
  return starts;
}

// The least column height that takes the cells in `columns` columns.
int fitting_height(const std::vector<Cell> &cells, int columns) {
  int height = 0;
  for (const Cell &c : cells) height = std::max(height, c.height);
  while (column_starts(cells, height).size() > static_cast<size_t>(columns)) height += 2;
  return height;
}

// The widths of each column of cells placed in columns of `height`.
std::vector<ColumnWidths> column_widths(const std::vector<Cell> &cells, int height) {
  const std::vector<size_t> starts = column_starts(cells, height);
  std::vector<ColumnWidths> out;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : cells.size();
    ColumnWidths column;
    int word = 0;
    for (size_t i = starts[n]; i < end; ++i) {
      if (!cells[i].labelled) continue;
      column.label = std::max(column.label, std::min(cells[i].need.label, kMaxLabelWidth));
      word = std::max(word, cells[i].need.word);
    }
    column.label = std::max(column.label, word);
    for (size_t i = starts[n]; i < end; ++i) {
      const Need &need = cells[i].need;
      const int spin = cells[i].spin ? kSpinWidth + kSpinGap : 0;
      column.width = std::max(column.width, cells[i].labelled ? column.label + kIndicatorRoom + need.value + spin
                                                               : need.across);
    }
    out.push_back(column);
  }
  return out;
}

int total_width(const std::vector<ColumnWidths> &columns) {
  int width = 0;
  for (const ColumnWidths &c : columns) width += c.width;
  return width + kColumnGap * static_cast<int>(columns.empty() ? 0 : columns.size() - 1);
}

// Places the cells in columns of `height` from (kMargin, kTop).
void place(std::vector<Cell> &cells, int height, DialogTemplate &t) {
  const std::vector<size_t> starts = column_starts(cells, height);
  const std::vector<ColumnWidths> widths = column_widths(cells, height);
  int x = kMargin;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : cells.size();
    int y = 0;
    size_t frame = t.items.size();  // the open group box's item, if any
    for (size_t i = starts[n]; i < end; ++i) {
      const bool framed = cells[i].framed;
      fit(cells[i], framed ? ColumnWidths{widths[n].label, widths[n].width - 2 * kFrameInset} : widths[n]);
      if (i + 1 < end && cells[i + 1].framed && !framed) frame = t.items.size();
      for (TemplateItem item : cells[i].items) {
        item.x += x + (framed ? kFrameInset : 0);
        item.y += kTop + y;
        t.items.push_back(item);
      }
      if (cells[i].closes_frame && frame < t.items.size()) t.items[frame].cy = kTop + y + cells[i].height - t.items[frame].y;
      y += advance(cells[i]);
    }
    x += widths[n].width + kColumnGap;
  }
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
  // The page's own controls with their captions; the button column is as
  // wide as its widest caption needs.
  std::vector<std::pair<Cell, bool>> own;
  const auto button_need = [&](const std::string &title) {
    return layout.measure_.units(kPushButtonPixels) + layout.measure_.width(unquoted(title));
  };
  int buttons = kButtonWidth;
  for (int id : {kStringOk, kStringCancel, kStringHelp}) buttons = std::max(buttons, button_need(layout.text(id)));
  for (const ControlRow *c : layout.controls_) {
    Cell cell = layout.cell(*c, false);
    for (const FileDialogCaption &f : kFileDialogCaptions)
      if (f.control == c->id) cell.items.back().title = layout.text(f.string);
    const bool button = is_button(c->kind);
    if (button) buttons = std::max(buttons, button_need(cell.items.back().title));
    own.emplace_back(std::move(cell), button);
  }
  t.cx = 208 + buttons + 6;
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
  add("BUTTON", 1, layout.text(kStringOk), 208, 6, buttons, kButtonHeight, "BS_DEFPUSHBUTTON WS_TABSTOP");
  add("BUTTON", 2, layout.text(kStringCancel), 208, 24, buttons, kButtonHeight, "BS_PUSHBUTTON WS_TABSTOP");
  add("BUTTON", 9, layout.text(kStringHelp), 208, 42, buttons, kButtonHeight, "BS_PUSHBUTTON WS_TABSTOP");
  int button_y = 64, row_y = 134;
  const ColumnWidths row{kColumnWidth / 2, t.cx - 12};
  for (auto &[cell, button] : own) {
    fit(cell, row);
    for (TemplateItem item : cell.items) {
      if (button) {
        item.x = 208, item.y = button_y, item.cx = buttons;
      } else {
        item.x += 6, item.y += row_y;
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

bool is_sheet(uint32_t kind) { return !(kind & kModalKind) && (kind & (kSheetKinds | kTabGroupKinds)); }

}  // namespace

std::vector<DialogTemplate> lay_out_pages(const PageData &data, const StringTable &strings,
                                          const TextMeasure &measure, Problems &problems) {
  std::vector<std::vector<const ControlRow *>> controls(data.pages.size());
  for (const ControlRow &c : data.controls) {
    bool found = false;
    for (size_t i = 0; i < data.pages.size() && !found; ++i)
      if (data.pages[i].id == c.page) controls[i].push_back(&c), found = true;
    if (!found) problems.add(c.file, c.line, "control " + std::to_string(c.id) + " names no page of pages.tsv");
  }
  // The sheet pages' common size: the fullest page's height in two
  // columns, the widest page's width.
  int sheet_height = kDialogHeight, sheet_width = 2 * kColumnWidth + kColumnGap;
  std::vector<std::vector<Cell>> cells(data.pages.size());
  for (size_t i = 0; i < data.pages.size(); ++i) {
    const uint32_t kind = data.pages[i].kind;
    if (data.pages[i].id == kWaitDialog || (kind & kFileDialogKinds)) continue;  // forms of their own
    PageLayout layout(data.pages[i], controls[i], data, strings, measure, problems);
    cells[i] = layout.cells();
    if (is_sheet(kind)) sheet_height = std::max(sheet_height, fitting_height(cells[i], 2));
  }
  for (size_t i = 0; i < data.pages.size(); ++i)
    if (is_sheet(data.pages[i].kind) && !cells[i].empty())
      sheet_width = std::max(sheet_width, total_width(column_widths(cells[i], sheet_height)));
  std::vector<DialogTemplate> out;
  for (size_t i = 0; i < data.pages.size(); ++i) {
    const PageRow &page = data.pages[i];
    PageLayout layout(page, controls[i], data, strings, measure, problems);
    DialogTemplate t;
    t.id = page.id;
    t.style = page_style(page.kind);
    t.caption = layout.text(kPageCaptionBase + page.id);
    if (page.id == kWaitDialog) {
      wait_dialog(layout, t);
    } else if (page.kind & kFileDialogKinds) {
      file_dialog(layout, t);
    } else {
      const bool sheet = is_sheet(page.kind);
      int height = sheet_height, width = sheet_width;
      if (!sheet) {
        int columns = 1;
        for (; columns < kMaxColumns; ++columns)
          if (fitting_height(cells[i], columns) <= kDialogHeight) break;
        height = fitting_height(cells[i], columns);
        width = total_width(column_widths(cells[i], height));
      }
      // A button the page's code moves into the row of OK, Cancel and Help
      // needs its room there too.
      const bool fourth = std::any_of(std::begin(kNarrowButtons), std::end(kNarrowButtons),
                                      [&](const NarrowButton &b) { return b.page == page.id; });
      t.cx = std::max(2 * kMargin + width, 2 * kMargin + (fourth ? 4 : 3) * kButtonWidth + (fourth ? 20 : 8));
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
