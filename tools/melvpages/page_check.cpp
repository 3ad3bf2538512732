// The review of a drawn page (page_check.hpp).
#include "page_check.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/resource.h"
#include "plat/user_script.h"
#include "window_reading.hpp"

namespace melv::pages {

namespace {

// Findings the pages mean to show, each with why. A control of 0 stands for
// every control of the page; a label (string id) narrows a summary's rows
// to the lines it begins.
struct IntendedFinding {
  int page;
  int control;
  FindingKind kind;
  int label;
  const char *reason;
};

constexpr const char *kCommonDialogFills =
    "the common file dialog fills its file, folder, type and drive lists while it runs; the page alone shows them "
    "empty";
constexpr const char *kNumberByNature = "the value is a number by nature: no name or unit belongs to it";
constexpr const char *kNoChaptersYet =
    "the chapter lists hold the chapters saved for a document, and a printer starts without any: its chapter "
    "limits (\"ChapterMax\", \"ChapterTrayMax\" of its ini) are 0 until an installer writes them";
constexpr const char *kClearedWhenOpened =
    "the dialog clears this choice when it opens: the quality or density mode is chosen anew for the object kind "
    "being adjusted";
constexpr const char *kNoControls =
    "the model names this dialog but gives it no control, and no page or command opens it: its template holds "
    "only OK, Cancel and Help";

constexpr IntendedFinding kIntended[] = {
    {4001, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4001, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4001, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4001, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4002, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4002, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4002, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4002, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4003, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4003, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4003, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4003, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4007, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4007, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4007, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4007, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4008, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4008, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4008, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4008, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4009, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4009, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4009, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4009, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4015, 1120, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4015, 1121, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4015, 1136, FindingKind::kEmptyList, 0, kCommonDialogFills},
    {4015, 1137, FindingKind::kEmptyList, 0, kCommonDialogFills},
    // The version dialog's versions and the user code the user typed.
    {4027, 3086, FindingKind::kBareNumber, 13332, kNumberByNature},
    {4027, 3086, FindingKind::kBareNumber, 13333, kNumberByNature},
    {4027, 3086, FindingKind::kBareNumber, 13334, kNumberByNature},
    {4027, 3086, FindingKind::kBareNumber, 13335, kNumberByNature},
    {1042, 2813, FindingKind::kEmptyList, 0, kNoChaptersYet},
    {1044, 2800, FindingKind::kEmptyList, 0, kNoChaptersYet},
    {1021, 2632, FindingKind::kNoChoice, 0, kClearedWhenOpened},
    {4024, 3029, FindingKind::kNoChoice, 0, kClearedWhenOpened},
    // Dialogs the model names without giving them a control; nothing opens them.
    {1012, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1014, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1018, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1026, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1034, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1035, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1036, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {1040, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {4018, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {4026, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {4033, 0, FindingKind::kEmptyPage, 0, kNoControls},
    {4034, 0, FindingKind::kEmptyPage, 0, kNoControls},
    // Brightness and contrast are steps up or down from the middle, without a unit.
    {0, 0, FindingKind::kBareNumber, 1114, kNumberByNature},
    {0, 0, FindingKind::kBareNumber, 1115, kNumberByNature},
};

// Why the pages mean the finding when the table names it, else null;
// `line` is a summary's line (empty for other kinds), tested against the
// label of a row that has one.
const char *intended(HMODULE strings, int page, int control, FindingKind kind, const std::u16string &line = {}) {
  const IntendedFinding *row = std::find_if(std::begin(kIntended), std::end(kIntended), [&](const IntendedFinding &r) {
    if (r.kind != kind || (r.page != 0 && r.page != page) || (r.control != 0 && r.control != control)) return false;
    if (r.label == 0) return true;
    char16_t label[256] = {};
    const int length = LoadStringW(strings, static_cast<UINT>(r.label), label, 256);
    return length > 0 && line.compare(0, static_cast<size_t>(length), label) == 0;
  });
  return row == std::end(kIntended) ? nullptr : row->reason;
}

// The control of the page a window belongs to: itself or the ancestor that
// is a child of the page; null for the page and windows outside it.
HWND control_of(HWND page, HWND window) {
  for (HWND w = window; w != nullptr && w != page; w = GetParent(w))
    if (GetParent(w) == page) return w;
  return nullptr;
}

bool shown(HWND page, HWND window) {
  for (HWND w = window; w != nullptr && w != page; w = GetParent(w))
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

BOOL CALLBACK collect(HWND window, LPARAM data) {
  reinterpret_cast<std::vector<HWND> *>(data)->push_back(window);
  return TRUE;
}

// The page's own controls that are shown, in z-order.
std::vector<HWND> shown_controls(HWND page) {
  std::vector<HWND> all, out;
  EnumChildWindows(page, collect, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all)
    if (GetParent(w) == page && shown(page, w)) out.push_back(w);
  return out;
}

// A control that frames others: what lies wholly inside it is no overlap.
bool frames_others(HWND control) {
  const std::string kind = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  return (kind == "BUTTON" && (style & BS_TYPEMASK) == BS_GROUPBOX) || kind == "SysTabControl32";
}

RECT rect_in(HWND page, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

// A control collapsed to a pixel or less shows nothing to lie on.
bool shows_nothing(const RECT &r) { return r.right - r.left <= 1 && r.bottom - r.top <= 1; }

bool inside(const RECT &inner, const RECT &outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string named(HWND control) {
  const std::string text = TextOf(control);
  return std::to_string(GetDlgCtrlID(control)) + " " + ClassOf(control) + (text.empty() ? "" : " '" + text + "'");
}

// A page under review: its window, id, string library and findings.
struct Review {
  HWND page;
  int pageId;
  HMODULE strings;
  std::vector<HWND> controls;  // shown, in z-order
  std::vector<Finding> findings;

  // `meant`: the reason of a finding the caller already knows is intended.
  void add(FindingKind kind, int control, std::string what, const std::u16string &line = {},
           const char *meant = nullptr) {
    findings.push_back({kind, control, std::move(what), meant != nullptr ? meant : intended(strings, pageId, control, kind, line)});
  }
};

void empty_lists(Review &review) {
  for (HWND control : review.controls)
    if (EntriesOf(control, ClassOf(control)) == 0)
      review.add(FindingKind::kEmptyList, GetDlgCtrlID(control), "list " + named(control) + " has no entry");
}

void cut_texts(Review &review) {
  std::vector<std::string> said;
  for (LONG n = 0; n < PlatWindowCutTextCount(); ++n) {
    PlatCutText cut{};
    if (!PlatWindowCutText(n, &cut)) continue;
    HWND control = control_of(review.page, cut.window);
    const int id = control != nullptr ? GetDlgCtrlID(control) : 0;
    const std::string where = cut.window == control || control == nullptr
                                  ? ClassOf(cut.window)
                                  : ClassOf(control) + " (its " + ClassOf(cut.window) + ")";
    std::string what = std::to_string(id) + " " + where + ": '" + Narrow(cut.text) + "' cut: needs " +
                       std::to_string(cut.needed) + " px " + (cut.lines ? "down" : "across") + ", has " +
                       std::to_string(cut.room);
    if (std::find(said.begin(), said.end(), what) != said.end()) continue;  // drawn again
    said.push_back(what);
    review.add(FindingKind::kCutText, id, "text of " + what);
  }
}

// A list whose rows are taller than the room inside it shows no row whole
// (a picture of a layout cut at the bottom).
void cut_rows(Review &review) {
  for (HWND control : review.controls) {
    if (ClassOf(control) != "LISTBOX" || EntriesOf(control, "LISTBOX") <= 0) continue;
    const auto row = static_cast<LONG>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
    RECT client{};
    GetClientRect(control, &client);
    if (row > client.bottom)
      review.add(FindingKind::kCutText, GetDlgCtrlID(control),
                 "rows of list " + named(control) + " cut: a row needs " + std::to_string(row) + " px down, has " +
                     std::to_string(client.bottom));
  }
}

void overlaps(Review &review) {
  const std::vector<HWND> &controls = review.controls;
  for (size_t a = 0; a < controls.size(); ++a) {
    const RECT ra = rect_in(review.page, controls[a]);
    for (size_t b = a + 1; b < controls.size(); ++b) {
      const RECT rb = rect_in(review.page, controls[b]);
      RECT both{};
      if (shows_nothing(ra) || shows_nothing(rb) || !IntersectRect(&both, &ra, &rb)) continue;
      if ((frames_others(controls[a]) && inside(rb, ra)) || (frames_others(controls[b]) && inside(ra, rb))) continue;
      review.add(FindingKind::kOverlap, GetDlgCtrlID(controls[a]),
                 "controls " + named(controls[a]) + " and " + named(controls[b]) + " overlap by " +
                     std::to_string(both.right - both.left) + " x " + std::to_string(both.bottom - both.top) + " px",
                 {}, intended(review.strings, review.pageId, GetDlgCtrlID(controls[b]), FindingKind::kOverlap));
    }
  }
}

// A value of digits alone, with a sign or a decimal part at most: what a
// setting shows when its name or its unit is missing.
bool bare_number(const std::string &value) {
  size_t at = 0;
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) ++at;
  bool digits = false, point = false;
  for (; at < value.size(); ++at) {
    if (value[at] >= '0' && value[at] <= '9') {
      digits = true;
    } else if ((value[at] == '.' || value[at] == ',') && digits && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits && value.back() >= '0' && value.back() <= '9';
}

// The summaries are read-only texts of many lines, "label: value" each.
void summary_numbers(Review &review) {
  for (HWND control : review.controls) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (ClassOf(control) != "EDIT" || (style & (ES_MULTILINE | ES_READONLY)) != (ES_MULTILINE | ES_READONLY)) continue;
    const int id = GetDlgCtrlID(control);
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, u'\0');
    GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find(u'\n', at);
      if (end == std::u16string::npos) end = text.size();
      std::u16string line = text.substr(at, end - at);
      at = end + 1;
      while (!line.empty() && (line.back() == u'\r' || line.back() == u' ')) line.pop_back();
      const size_t colon = line.find(u": ");
      const std::string shown = Narrow(line.c_str());
      if (colon != std::u16string::npos && bare_number(Narrow(line.substr(colon + 2).c_str())))
        review.add(FindingKind::kBareNumber, id, "summary " + std::to_string(id) + " line '" + shown + "'", line);
    }
  }
}

// A label is the static text without an id just before its field; shown
// while the field is hidden, it names nothing.
void lone_labels(Review &review) {
  std::vector<HWND> all;
  EnumChildWindows(review.page, collect, reinterpret_cast<LPARAM>(&all));
  for (size_t n = 0; n + 1 < all.size(); ++n) {
    HWND label = all[n], field = all[n + 1];
    if (GetParent(label) != review.page || GetParent(field) != review.page) continue;
    if ((GetDlgCtrlID(label) & 0xFFFF) != 0xFFFF || ClassOf(label) != "STATIC" || TextOf(label).empty()) continue;
    if (shown(review.page, label) && !shown(review.page, field))
      review.add(FindingKind::kLoneLabel, GetDlgCtrlID(field),
                 "label '" + TextOf(label) + "' shown beside the hidden " + named(field));
  }
}

// A combo box is a choice: one that offers entries shows which is chosen.
void unchosen_combos(Review &review) {
  for (HWND control : review.controls) {
    if (ClassOf(control) != "COMBOBOX" || EntriesOf(control, "COMBOBOX") <= 0) continue;
    if (SendMessageW(control, CB_GETCURSEL, 0, 0) == CB_ERR)
      review.add(FindingKind::kNoChoice, GetDlgCtrlID(control),
                 "combo " + named(control) + " offers " + std::to_string(EntriesOf(control, "COMBOBOX")) +
                     " entries and shows none chosen");
  }
}

// The size a text takes in a control's own font.
SIZE text_size(HWND control, const std::u16string &text) {
  SIZE size{};
  HDC dc = GetDC(control);
  if (dc == nullptr) return size;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ was = font != nullptr ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (was != nullptr) SelectObject(dc, was);
  ReleaseDC(control, dc);
  return size;
}

// The width a static text's first line takes in its own font.
int text_width(HWND label) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(label)) + 1, u'\0');
  GetWindowTextW(label, text.data(), static_cast<int>(text.size()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  const size_t end = text.find_first_of(u"\r\n");
  if (end != std::u16string::npos) text.resize(end);
  return text_size(label, text).cx;
}

// What a combo box's field needs around its line of text: its frame and
// the room the entry keeps above and below.
constexpr LONG kComboFieldRoom = 10;

// A closed combo box shows one line: a field two lines tall or more reads
// as a box of text, not a choice (owner-drawn entries measured for
// pictures the combo does not draw).
void tall_combos(Review &review) {
  for (HWND control : review.controls) {
    if (ClassOf(control) != "COMBOBOX") continue;
    const LONG line = text_size(control, u"Ag").cy;
    const RECT r = rect_in(review.page, control);
    if (line > 0 && r.bottom - r.top >= 2 * line + kComboFieldRoom)
      review.add(FindingKind::kTallCombo, GetDlgCtrlID(control),
                 "combo " + named(control) + " is " + std::to_string(r.bottom - r.top) + " px tall for a line of " +
                     std::to_string(line) + " px");
  }
}

// Space a reader needs between a left-aligned text and the control after it.
constexpr LONG kTextGap = 3;

// A left-aligned static text whose words end less than a gap before the
// control to its right on the same line reads as one text with it
// ("Automatic (feed)A4").
void run_on_texts(Review &review) {
  for (HWND label : review.controls) {
    const LONG style = GetWindowLongW(label, GWL_STYLE);
    const LONG type = style & SS_TYPEMASK;
    if (ClassOf(label) != "STATIC" || (type != SS_LEFT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) ||
        TextOf(label).empty())
      continue;
    const RECT r = rect_in(review.page, label);
    const int width = text_width(label);
    const LONG wraps = type == SS_LEFT ? r.right - r.left : width;
    const LONG end = r.left + std::min<LONG>(width, wraps);
    HWND nearest = nullptr;
    RECT nearestRect{};
    for (HWND other : review.controls) {
      if (other == label || frames_others(other)) continue;
      const RECT o = rect_in(review.page, other);
      if (shows_nothing(o) || o.left < r.left + 1 || o.top >= r.bottom || o.bottom <= r.top) continue;
      if (nearest == nullptr || o.left < nearestRect.left) nearest = other, nearestRect = o;
    }
    if (nearest != nullptr && end + kTextGap > nearestRect.left)
      review.add(FindingKind::kRunOn, GetDlgCtrlID(label),
                 "text " + named(label) + " runs into " + named(nearest) + ": it ends at " + std::to_string(end) +
                     " px, the control begins at " + std::to_string(nearestRect.left));
  }
}

// A group box says which controls belong together: one that frames none is
// a strip of frame above what it was meant to hold. (The unnamed frame
// round a whole page holds nothing only on a page without controls, which
// the empty-page finding names.)
void empty_frames(Review &review) {
  for (HWND frame : review.controls) {
    if (ClassOf(frame) != "BUTTON" || !frames_others(frame) || (GetDlgCtrlID(frame) & 0xFFFF) == 0xFFFF) continue;
    const RECT outer = rect_in(review.page, frame);
    const bool holds = std::any_of(review.controls.begin(), review.controls.end(), [&](HWND other) {
      const RECT r = rect_in(review.page, other);
      return other != frame && !shows_nothing(r) && inside(r, outer);
    });
    if (!holds)
      review.add(FindingKind::kEmptyFrame, GetDlgCtrlID(frame),
                 "group box " + named(frame) + " frames no control: " + std::to_string(outer.right - outer.left) +
                     " x " + std::to_string(outer.bottom - outer.top) + " px");
  }
}

// A page whose only controls are the buttons that close it shows nothing
// to set.
void empty_page(Review &review) {
  for (HWND control : review.controls) {
    const int id = GetDlgCtrlID(control);
    if (id != IDOK && id != IDCANCEL && id != IDHELP && id != IDYES && id != IDNO) return;
  }
  review.add(FindingKind::kEmptyPage, 0, "page shows no control but its closing buttons");
}

}  // namespace

const char *KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kEmptyList: return "empty list";
    case FindingKind::kCutText: return "cut text";
    case FindingKind::kOverlap: return "overlap";
    case FindingKind::kBareNumber: return "bare number";
    case FindingKind::kLoneLabel: return "lone label";
    case FindingKind::kEmptyPage: return "empty page";
    case FindingKind::kNoChoice: return "no choice";
    case FindingKind::kRunOn: return "run-on text";
    case FindingKind::kTallCombo: return "tall combo";
    case FindingKind::kEmptyFrame: return "empty frame";
  }
  return "";
}

std::vector<Finding> CheckDrawnPage(HWND page, int pageId, HMODULE strings) {
  Review review{page, pageId, strings, shown_controls(page), {}};
  empty_lists(review);
  cut_texts(review);
  cut_rows(review);
  overlaps(review);
  summary_numbers(review);
  lone_labels(review);
  empty_page(review);
  unchosen_combos(review);
  tall_combos(review);
  run_on_texts(review);
  empty_frames(review);
  return review.findings;
}

}  // namespace melv::pages
