// Dialog and menu templates of resource sources, compiled into the
// platform's DLGTEMPLATEEX and menu template forms (plat/dialog.h).
//
//   dialog 4006                       a dialog (an id or a name)
//     position 10 10                  dialog units; default 0 0
//     size 200 80                     the client area in dialog units
//     style WS_POPUP WS_CAPTION DS_MODALFRAME   names (WS_, DS_) or numbers;
//                                     WS_EX_ names go to the extended style
//     font 8 "MS Shell Dlg"           adds DS_SETFONT
//     caption "Please wait"
//     help 100                        the dialog's help id
//     control STATIC 5005 "text" 10 10 180 40 SS_LEFT
//     control BUTTON 1 "OK" 70 60 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
//     control "MyClass" 7 "" 0 0 10 10          any registered class by name
//     control STATIC 8 @6001 0 0 20 20 SS_BITMAP  an ordinal title (@N)
//   end
//
// Controls take WS_CHILD and WS_VISIBLE besides the styles listed; the
// dialog takes WS_POPUP, WS_CAPTION, WS_SYSMENU and DS_MODALFRAME when it
// names no style. Classes are BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR or
// COMBOBOX (written as the platform's ordinals), or a quoted class name
// (the common controls' styles, TCS_, TVS_, TBS_ and LVS_, are known by
// name too).
//
//   menu 200
//     popup "&Preset"
//       item 101 "&Open"
//       item 102 "&Delete" GRAYED     GRAYED, DISABLED, CHECKED
//       separator
//     end
//   end
#include <cstring>
#include <memory>

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "resource_set.hpp"

namespace melvres {

namespace {

// Resource type ordinals stored in each finished BlobResource; the duplicate check at a block's
// end compares blobs by them, so a menu and a dialog may share a name.
constexpr uint16_t kMenuType = 4;
constexpr uint16_t kDialogType = 5;

// One style name as written in a source: the constant's value, and whether it belongs in the
// extended style word instead of the style word.
struct StyleName {
  const char *name;
  uint32_t value;
  bool extended;
};

// The macro turns the constant's own identifier into the table key, so the key for WS_POPUP is
// exactly "WS_POPUP". A source word matches after it is upper-cased.
#define STYLE(x) {#x, static_cast<uint32_t>(x), false}
#define EXSTYLE(x) {#x, static_cast<uint32_t>(x), true}
// styles() searches this table in order and stops at the first match. A style missing from it can
// still be written as a number.
constexpr StyleName kStyles[] = {
    STYLE(WS_OVERLAPPED), STYLE(WS_POPUP), STYLE(WS_CHILD), STYLE(WS_VISIBLE), STYLE(WS_DISABLED),
    STYLE(WS_CLIPSIBLINGS), STYLE(WS_CLIPCHILDREN), STYLE(WS_CAPTION), STYLE(WS_BORDER), STYLE(WS_DLGFRAME),
    STYLE(WS_VSCROLL), STYLE(WS_HSCROLL), STYLE(WS_SYSMENU), STYLE(WS_THICKFRAME), STYLE(WS_GROUP),
    STYLE(WS_TABSTOP), STYLE(DS_ABSALIGN), STYLE(DS_SYSMODAL), STYLE(DS_LOCALEDIT), STYLE(DS_SETFONT),
    STYLE(DS_MODALFRAME), STYLE(DS_NOIDLEMSG), STYLE(DS_SETFOREGROUND), STYLE(DS_3DLOOK), STYLE(DS_FIXEDSYS),
    STYLE(DS_NOFAILCREATE), STYLE(DS_CONTROL), STYLE(DS_CENTER), STYLE(DS_CENTERMOUSE), STYLE(DS_CONTEXTHELP),
    STYLE(DS_SHELLFONT), STYLE(BS_PUSHBUTTON), STYLE(BS_DEFPUSHBUTTON), STYLE(BS_CHECKBOX), STYLE(BS_AUTOCHECKBOX),
    STYLE(BS_RADIOBUTTON), STYLE(BS_3STATE), STYLE(BS_AUTO3STATE), STYLE(BS_GROUPBOX), STYLE(BS_AUTORADIOBUTTON),
    STYLE(BS_OWNERDRAW), STYLE(BS_LEFTTEXT), STYLE(BS_ICON), STYLE(BS_BITMAP), STYLE(BS_LEFT), STYLE(BS_RIGHT),
    STYLE(BS_CENTER), STYLE(BS_TOP), STYLE(BS_BOTTOM), STYLE(BS_VCENTER), STYLE(BS_PUSHLIKE), STYLE(BS_MULTILINE),
    STYLE(BS_NOTIFY), STYLE(BS_FLAT), STYLE(SS_LEFT), STYLE(SS_CENTER), STYLE(SS_RIGHT), STYLE(SS_ICON),
    STYLE(SS_BLACKRECT), STYLE(SS_GRAYRECT), STYLE(SS_WHITERECT), STYLE(SS_BLACKFRAME), STYLE(SS_GRAYFRAME),
    STYLE(SS_WHITEFRAME), STYLE(SS_SIMPLE), STYLE(SS_LEFTNOWORDWRAP), STYLE(SS_OWNERDRAW), STYLE(SS_BITMAP),
    STYLE(SS_ETCHEDHORZ), STYLE(SS_ETCHEDVERT), STYLE(SS_ETCHEDFRAME), STYLE(SS_NOPREFIX), STYLE(SS_NOTIFY),
    STYLE(SS_CENTERIMAGE), STYLE(SS_SUNKEN), STYLE(SS_ENDELLIPSIS), STYLE(ES_LEFT), STYLE(ES_CENTER),
    STYLE(ES_RIGHT), STYLE(ES_MULTILINE), STYLE(ES_UPPERCASE), STYLE(ES_LOWERCASE), STYLE(ES_PASSWORD),
    STYLE(ES_AUTOVSCROLL), STYLE(ES_AUTOHSCROLL), STYLE(ES_NOHIDESEL), STYLE(ES_READONLY), STYLE(ES_WANTRETURN),
    STYLE(ES_NUMBER), STYLE(LBS_NOTIFY), STYLE(LBS_SORT), STYLE(LBS_NOREDRAW), STYLE(LBS_MULTIPLESEL),
    STYLE(LBS_OWNERDRAWFIXED), STYLE(LBS_OWNERDRAWVARIABLE), STYLE(LBS_HASSTRINGS), STYLE(LBS_USETABSTOPS),
    STYLE(LBS_NOINTEGRALHEIGHT), STYLE(LBS_MULTICOLUMN), STYLE(LBS_WANTKEYBOARDINPUT), STYLE(LBS_EXTENDEDSEL),
    STYLE(LBS_DISABLENOSCROLL), STYLE(LBS_NOSEL), STYLE(LBS_STANDARD), STYLE(CBS_SIMPLE), STYLE(CBS_DROPDOWN),
    STYLE(CBS_DROPDOWNLIST), STYLE(CBS_OWNERDRAWFIXED), STYLE(CBS_OWNERDRAWVARIABLE), STYLE(CBS_AUTOHSCROLL),
    STYLE(CBS_SORT), STYLE(CBS_HASSTRINGS), STYLE(CBS_NOINTEGRALHEIGHT), STYLE(CBS_DISABLENOSCROLL),
    STYLE(SBS_HORZ), STYLE(SBS_VERT), STYLE(TCS_BUTTONS), STYLE(TCS_FOCUSNEVER), STYLE(TVS_HASBUTTONS),
    STYLE(TVS_HASLINES), STYLE(TVS_LINESATROOT), STYLE(TVS_SHOWSELALWAYS), STYLE(TBS_AUTOTICKS), STYLE(TBS_VERT),
    STYLE(TBS_NOTICKS), STYLE(LVS_REPORT), STYLE(LVS_SINGLESEL), STYLE(LVS_SHOWSELALWAYS), STYLE(LVS_OWNERDRAWFIXED),
    STYLE(LVS_NOCOLUMNHEADER), EXSTYLE(WS_EX_DLGMODALFRAME), EXSTYLE(WS_EX_NOPARENTNOTIFY),
    EXSTYLE(WS_EX_TOPMOST), EXSTYLE(WS_EX_TRANSPARENT), EXSTYLE(WS_EX_TOOLWINDOW), EXSTYLE(WS_EX_WINDOWEDGE),
    EXSTYLE(WS_EX_CLIENTEDGE), EXSTYLE(WS_EX_CONTEXTHELP), EXSTYLE(WS_EX_RIGHT), EXSTYLE(WS_EX_CONTROLPARENT),
    EXSTYLE(WS_EX_STATICEDGE), EXSTYLE(WS_EX_APPWINDOW), EXSTYLE(WS_EX_NOACTIVATE),
};
#undef STYLE
#undef EXSTYLE

// A predefined control class written as an ordinal rather than as text in the control's class
// field.
struct ClassOrdinal {
  const char *name;
  uint16_t ordinal;
};
constexpr ClassOrdinal kClasses[] = {{"BUTTON", 0x80},    {"EDIT", 0x81},      {"STATIC", 0x82},
                                     {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// Only ASCII a to z change, so "Button" becomes "BUTTON". Other bytes pass through unchanged,
// which makes the name comparisons case-insensitive for ASCII only.
std::string upper_ascii(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// A field written into a template: an ordinal or a text.
struct NameField {
  // When set, Writer::name writes 0xFFFF and then id. Otherwise it writes text followed by a zero
  // terminator.
  bool ordinal = false;
  uint16_t id = 0;
  std::u16string text;
};

// One control line, kept until the dialog's end writes the template.
struct Control {
  NameField class_name;
  uint32_t id = 0;
  NameField title;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  // Listed styles are OR-ed onto this starting value. A control therefore has no way to drop
  // WS_CHILD or WS_VISIBLE.
  uint32_t style = WS_CHILD | WS_VISIBLE;
  uint32_t ex_style = 0;
};

// flags holds MF_ bits. id is written only for a plain item and items only for a popup. A
// separator is a default item: flags 0, id 0 and no text.
struct MenuItem {
  uint16_t flags = 0;
  uint16_t id = 0;
  std::u16string text;
  std::vector<MenuItem> items;  // a popup's
};

// Appends little-endian values to bytes, which holds the whole template from offset 0.
class Writer {
 public:
  // Low byte first, so 0x1234 becomes the bytes 34 12.
  void u16(uint16_t v) { bytes.push_back(static_cast<uint8_t>(v)), bytes.push_back(static_cast<uint8_t>(v >> 8)); }
  // The low half goes first, so the whole value is little-endian: 0x00010002 becomes 02 00 01 00.
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Writes each UTF-16 unit and then a zero unit. An empty text becomes a single zero word.
  void text(const std::u16string &t) {
    for (char16_t c : t) u16(c);
    u16(0);
  }
  // A field that is absent is one zero word, and an ordinal is two words. Text is written as
  // text() writes it.
  void name(const NameField &n, bool present) {
    if (!present) return u16(0);
    if (n.ordinal) {
      u16(0xFFFF);
      return u16(n.id);
    }
    text(n.text);
  }
  // Pads with zero bytes to a multiple of four counted from the start of the template. This works
  // because the template begins at offset 0 of bytes.
  void align4() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  std::vector<uint8_t> bytes;
};

// Writes the items of one menu level in order, and each popup's children right after the popup's
// own text.
void write_menu_items(Writer &w, const std::vector<MenuItem> &items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem &item = items[i];
    // MF_END marks only the last item of each level and is never stored back into the item. With
    // three items, only the third carries it.
    const auto flags = static_cast<uint16_t>(item.flags | (i + 1 == items.size() ? MF_END : 0));
    w.u16(flags);
    if (!(item.flags & MF_POPUP)) w.u16(item.id);
    w.text(item.text);
    if (item.flags & MF_POPUP) write_menu_items(w, item.items);
  }
}

}  // namespace

// State of the one block that is open, from its dialog or menu line to its end. It is heap-owned
// through block_ and freed at end, in finish or in the destructor.
struct TemplateReader::Block {
  bool is_menu = false;
  BlobResource resource;
  // Dialog
  NameField caption;
  bool has_caption = false;
  bool has_style = false;
  uint32_t style = 0, ex_style = 0, help = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  bool has_size = false;
  bool has_font = false;
  uint16_t points = 0;
  std::u16string face;
  std::vector<Control> controls;
  // Menu: the open popups, innermost last.
  std::vector<MenuItem> menu_root;
  // Pointers to the item lists of open popups, with menu_root first. They stay valid because
  // statements only push into the innermost list, and an outer list grows again only after end has
  // popped its popup.
  std::vector<std::vector<MenuItem> *> open;
};

TemplateReader::TemplateReader(ResourceSet &set, Diagnostics &diagnostics) : set_(set), diag_(diagnostics) {}

// Frees a block that is still open if finish never ran.
TemplateReader::~TemplateReader() { delete block_; }

// While a block is open, every statement belongs to this reader, whatever its keyword. Otherwise
// only an unquoted leading dialog or menu opens one.
bool TemplateReader::takes(const std::vector<Token> &tokens) const {
  if (block_ != nullptr) return true;
  return !tokens.empty() && !tokens[0].quoted && (tokens[0].word == "dialog" || tokens[0].word == "menu");
}

namespace {

// An optional leading '-' is removed and the rest is limited to 0x7FFF. The range is therefore
// -32767 to 32767, and -32768 is refused. A quoted token is refused.
bool number16(const Token &t, int16_t &out) {
  if (t.quoted) return false;
  const bool negative = !t.word.empty() && t.word[0] == '-';
  uint32_t v = 0;
  if (!parse_number(negative ? t.word.substr(1) : t.word, 0x7FFF, v)) return false;
  out = static_cast<int16_t>(negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v));
  return true;
}

// Styles from a list of names and numbers; false with the bad word.
bool styles(const std::vector<Token> &t, size_t from, uint32_t &style, uint32_t &ex_style, std::string &bad) {
  // A number is tried before the names, and it always goes into style, never into ex_style. At the
  // first bad word the bits already OR-ed in stay in the outputs.
  for (size_t i = from; i < t.size(); ++i) {
    if (t[i].quoted) {
      bad = "a quoted text";
      return false;
    }
    uint32_t v = 0;
    if (parse_number(t[i].word, 0xFFFFFFFFu, v)) {
      style |= v;
      continue;
    }
    bool found = false;
    for (const StyleName &s : kStyles)
      if (upper_ascii(t[i].word) == s.name) {
        (s.extended ? ex_style : style) |= s.value;
        found = true;
        break;
      }
    if (!found) {
      bad = t[i].word;
      return false;
    }
  }
  return true;
}

}  // namespace

void TemplateReader::statement(const Place &at, uint16_t language, const std::vector<Token> &t) {
  auto error = [&](const std::string &m) { diag_.error(at, m); };
  // A quoted first token gives an empty keyword, which no branch below accepts.
  const std::string keyword = t[0].quoted ? std::string() : t[0].word;
  if (block_ == nullptr) {
    if (t.size() != 2 || t[1].quoted) return error("expected: " + keyword + " NAME");
    block_ = new Block;
    block_->is_menu = keyword == "menu";
    block_->resource.type = block_->is_menu ? kMenuType : kDialogType;
    block_->resource.language = language;
    block_->resource.place = at;
    // The block opens even with a bad name, so its body and end are consumed here instead of being
    // reported as foreign statements.
    if (!parse_name(t[1].word, block_->resource.name)) error("bad resource name '" + t[1].word + "'");
    // menu_root becomes the first open list. Dialogs push it too but never use it.
    block_->open.push_back(&block_->menu_root);
    return;
  }
  Block &b = *block_;
  if (keyword == "end") {
    if (t.size() != 1) return error("expected: end");
    // In a menu, end first closes the innermost popup. Only the end that matches the menu line
    // itself finishes the block.
    if (b.is_menu && b.open.size() > 1) {
      b.open.pop_back();
      return;
    }
    // The unique_ptr frees the block on every return below, including the errors. Clearing block_
    // lets the next statement open a new block.
    std::unique_ptr<Block> done(block_);
    block_ = nullptr;
    if (b.is_menu) {
      if (b.menu_root.empty()) return error("menu has no items");
      Writer w;
      // A menu template begins with a header of two zero words.
      w.u16(0);
      w.u16(0);
      write_menu_items(w, b.menu_root);
      b.resource.bytes = w.bytes;
    } else {
      if (!b.has_size) return error("dialog has no size");
      Writer w;
      // The default style applies only when no style statement appeared; an exstyle line does not
      // count. DS_SETFONT is added whenever a font was given, even on top of an explicit style.
      const uint32_t style = (b.has_style ? b.style : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) |
                             (b.has_font ? DS_SETFONT : 0u);
      // A DLGTEMPLATEEX begins with version 1 and the signature 0xFFFF.
      w.u16(1);
      w.u16(0xFFFF);
      w.u32(b.help);
      w.u32(b.ex_style);
      w.u32(style);
      // Cannot wrap, because a control line is refused once 65535 controls are held.
      w.u16(static_cast<uint16_t>(b.controls.size()));
      // Negative coordinates are written as their 16-bit two's complement, so -1 becomes FF FF.
      for (int16_t v : {b.x, b.y, b.cx, b.cy}) w.u16(static_cast<uint16_t>(v));
      w.name(NameField{}, false);  // no menu
      w.name(NameField{}, false);  // the dialog class
      // The caption is always written as text. Without a caption line it is a single zero word.
      w.text(b.caption.text);
      if (b.has_font) {
        w.u16(b.points);
        // After the point size come the weight, a zero italic byte and the charset byte, then the
        // face as text.
        w.u16(FW_NORMAL);
        w.bytes.push_back(0);
        w.bytes.push_back(1);  // DEFAULT_CHARSET
        w.text(b.face);
      }
      for (const Control &c : b.controls) {
        // Each DLGITEMTEMPLATEEX starts on a four-byte boundary. Its first double word, the help
        // id, is always 0.
        w.align4();
        w.u32(0);
        w.u32(c.ex_style);
        w.u32(c.style);
        for (int16_t v : {c.x, c.y, c.cx, c.cy}) w.u16(static_cast<uint16_t>(v));
        w.u32(c.id);
        w.name(c.class_name, true);
        w.name(c.title, true);
        // The item's extra-data size is always zero.
        w.u16(0);
      }
      b.resource.bytes = w.bytes;
    }
    // Text names are compared upper-cased, so "Main" and "MAIN" collide. Ids are compared by
    // number, and a text name never collides with an id. A duplicate is reported at the new
    // block's place and is not added.
    for (const BlobResource &other : set_.blobs)
      if (other.type == b.resource.type && other.language == b.resource.language &&
          other.name.is_text == b.resource.name.is_text &&
          (other.name.is_text ? upper(other.name.text) == upper(b.resource.name.text) : other.name.id == b.resource.name.id))
        return diag_.error(b.resource.place, std::string("duplicate ") + (b.is_menu ? "menu" : "dialog") + " name (first at " +
                                                 other.place.file + ":" + std::to_string(other.place.line) + ")");
    set_.blobs.push_back(b.resource);
    return;
  }
  if (b.is_menu) {
    // Items and separators go into the innermost open popup, or into the top level when none is
    // open.
    std::vector<MenuItem> &into = *b.open.back();
    MenuItem item;
    if (keyword == "separator") {
      if (t.size() != 1) return error("expected: separator");
      into.push_back(item);
      return;
    }
    size_t flags_from = 0;
    if (keyword == "popup") {
      if (t.size() < 2 || !t[1].quoted) return error("expected: popup \"text\" [GRAYED|DISABLED|CHECKED]");
      item.flags = MF_POPUP;
      item.text = t[1].text;
      flags_from = 2;
    } else if (keyword == "item") {
      uint32_t id = 0;
      // The ID must lie between 1 and 65535, and 0 is refused.
      if (t.size() < 3 || t[1].quoted || !t[2].quoted || !parse_number(t[1].word, 0xFFFF, id) || id == 0)
        return error("expected: item ID \"text\" [GRAYED|DISABLED|CHECKED] with ID 1 to 65535");
      item.id = static_cast<uint16_t>(id);
      item.text = t[2].text;
      flags_from = 3;
    } else {
      return error("unknown menu statement '" + keyword + "'");
    }
    for (size_t i = flags_from; i < t.size(); ++i) {
      // Flags are matched case-insensitively. A quoted flag becomes empty and falls through to the
      // error.
      const std::string f = t[i].quoted ? std::string() : upper_ascii(t[i].word);
      if (f == "GRAYED") item.flags |= MF_GRAYED;
      else if (f == "DISABLED") item.flags |= MF_DISABLED;
      else if (f == "CHECKED") item.flags |= MF_CHECKED;
      else return error("unknown menu item flag '" + t[i].word + "'");
    }
    into.push_back(std::move(item));
    // A popup's own list becomes the innermost open one, so the lines that follow fill it until
    // its end.
    if (into.back().flags & MF_POPUP) b.open.push_back(&into.back().items);
    return;
  }
  std::string bad;
  if (keyword == "position" || keyword == "size") {
    int16_t a = 0, c = 0;
    if (t.size() != 3 || !number16(t[1], a) || !number16(t[2], c))
      return error("expected: " + keyword + " X Y, numbers from -32767 to 32767");
    if (keyword == "position") {
      b.x = a;
      b.y = c;
    } else {
      // Only a size must not be negative; a position may be.
      if (a < 0 || c < 0) return error("a size is not negative");
      b.cx = a;
      b.cy = c;
      b.has_size = true;
    }
  } else if (keyword == "style" || keyword == "exstyle") {
    uint32_t style = 0, ex = 0;
    if (t.size() < 2 || !styles(t, 1, style, ex, bad)) return error("unknown style '" + bad + "'");
    if (keyword == "exstyle") {
      // An exstyle line puts every bit into the extended word, numbers included. "exstyle 0x200"
      // therefore sets extended bit 0x200.
      b.ex_style |= style | ex;
    } else {
      // Style lines accumulate: two lines OR together rather than the second replacing the first.
      b.style |= style;
      b.ex_style |= ex;
      b.has_style = true;
    }
  } else if (keyword == "font") {
    uint32_t points = 0;
    // The point size must lie between 1 and 72.
    if (t.size() != 3 || t[1].quoted || !t[2].quoted || !parse_number(t[1].word, 72, points) || points == 0)
      return error("expected: font POINTS \"face\" with POINTS 1 to 72");
    b.has_font = true;
    b.points = static_cast<uint16_t>(points);
    b.face = t[2].text;
  } else if (keyword == "caption") {
    if (t.size() != 2 || !t[1].quoted) return error("expected: caption \"text\"");
    b.caption.text = t[1].text;
  } else if (keyword == "help") {
    if (t.size() != 2 || !parse_number(t[1].word, 0xFFFFFFFFu, b.help)) return error("expected: help NUMBER");
  } else if (keyword == "control") {
    Control c;
    // Eight tokens are the minimum; any after the seventh operand are the control's styles.
    if (t.size() < 8) return error("expected: control CLASS ID \"text\" X Y CX CY [STYLE...]");
    if (t[1].quoted) {
      if (t[1].text.empty()) return error("a class name is not empty");
      c.class_name.text = t[1].text;
    } else {
      bool known = false;
      // The class names in the table are distinct, so at most one entry matches even without a
      // break.
      for (const ClassOrdinal &k : kClasses)
        if (upper_ascii(t[1].word) == k.name) {
          c.class_name.ordinal = true;
          c.class_name.id = k.ordinal;
          known = true;
        }
      if (!known) return error("unknown control class '" + t[1].word + "' (quote a registered class's name)");
    }
    if (t[2].quoted || !parse_number(t[2].word, 0xFFFF, c.id)) return error("control id '" + t[2].word + "' is not a number up to 65535");
    if (t[3].quoted) {
      c.title.text = t[3].text;
    } else {
      uint32_t ordinal = 0;
      // "@6001" gives the ordinal title 6001. A lone "@" is refused by the length test.
      if (t[3].word.size() < 2 || t[3].word[0] != '@' || !parse_number(t[3].word.substr(1), 0xFFFF, ordinal))
        return error("control text '" + t[3].word + "' is neither \"text\" nor @NUMBER");
      c.title.ordinal = true;
      c.title.id = static_cast<uint16_t>(ordinal);
    }
    // Unlike a dialog's size, a control's width and height are not checked for sign.
    if (!number16(t[4], c.x) || !number16(t[5], c.y) || !number16(t[6], c.cx) || !number16(t[7], c.cy))
      return error("control position and size are numbers from -32767 to 32767");
    if (!styles(t, 8, c.style, c.ex_style, bad)) return error("unknown style '" + bad + "'");
    // Keeps the control count within the 16-bit field the template stores it in.
    if (b.controls.size() >= 0xFFFF) return error("a dialog holds at most 65535 controls");
    b.controls.push_back(std::move(c));
  } else {
    error("unknown dialog statement '" + keyword + "'");
  }
}

// At the end of the input, a block that is still open is reported, discarded and never added to
// the set.
void TemplateReader::finish(const Place &at) {
  if (block_ == nullptr) return;
  diag_.error(at, std::string(block_->is_menu ? "menu" : "dialog") + " block opened at line " +
                      std::to_string(block_->resource.place.line) + " has no end");
  delete block_;
  block_ = nullptr;
}

}  // namespace melvres
