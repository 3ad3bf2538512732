// Fonts: the families fontconfig knows as EnumFontFamiliesW lists them,
// faces found by name, weight and slant, measuring that gives the same
// answer every time, and the texts a picture draws cut off.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cwctype>
#include <map>

#include "test_fonts.hpp"
#include "window_fixture.hpp"

namespace melv::test {
namespace {

// Collects what one EnumFontFamiliesW run reports, one entry per callback call; the callback reads
// and writes it through the LPARAM.
struct Listed {
  std::vector<std::u16string> families;
  // Keyed by face name, so a family reported twice keeps only the type from its last call.
  std::map<std::u16string, DWORD> types;
  std::vector<std::u16string> styles;
  int calls = 0;
  // The call count at which the callback answers 0. The count starts at 1 on the first call, so
  // the default of -1 never stops the enumeration.
  int stop_after = -1;
};

// Used as the enumeration callback. It records each call's face name, type and style name, checks
// that the metrics are consistent, and decides whether enumeration goes on.
int CALLBACK collect(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD type, LPARAM lp) {
  auto *listed = reinterpret_cast<Listed *>(lp);
  // Reads the font and metric pointers as their larger ENUMLOGFONTW and NEWTEXTMETRICW forms,
  // which is what gives access to elfStyle and ntmSizeEM.
  const auto *elf = reinterpret_cast<const ENUMLOGFONTW *>(lf);
  const auto *ntm = reinterpret_cast<const NEWTEXTMETRICW *>(tm);
  listed->families.emplace_back(lf->lfFaceName);
  listed->types[lf->lfFaceName] = type;
  listed->styles.emplace_back(elf->elfStyle);
  EXPECT_GT(ntm->ntmSizeEM, 0u);
  EXPECT_EQ(ntm->tmAscent + ntm->tmDescent, ntm->tmHeight);
  // Worked example: with stop_after 1, the first call raises calls to 1 and answers 0, so
  // EnumFontFamiliesW stops there and returns 0.
  return ++listed->calls == listed->stop_after ? 0 : 1;
}

// Builds a font by face name, height and weight. Any other field is left zero through
// value-initialisation.
HFONT font_of(const char16_t *face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies the terminator as well as the characters, so the face must fit in LF_FACESIZE, counting
  // its terminator.
  std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(WCHAR));
  return CreateFontIndirectW(&lf);
}

// Measures one line of text with the given font on a screen context.
SIZE extent(HFONT font, const char16_t *text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  // Puts the old object back before releasing the context, so the caller can still delete `font`.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

using FontsTest = WindowTest;

TEST_F(FontsTest, TheDesktopListsEveryInstalledFamilyOnceInOrder) {
  HDC desktop = GetDC(GetDesktopWindow());
  Listed listed;
  // A null family lists every family. The return value is the last answer of the callback, so 1
  // means it ran to the end.
  EXPECT_EQ(EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&listed)), 1);
  ASSERT_GT(listed.calls, 0);
  EXPECT_EQ(listed.types[u"DejaVu Sans"], static_cast<DWORD>(TRUETYPE_FONTTYPE));
  EXPECT_EQ(listed.types[u"DejaVu Sans Mono"], static_cast<DWORD>(TRUETYPE_FONTTYPE));
  std::vector<std::u16string> sorted = listed.families;
  // Orders names by comparing each character through towupper. The order the list arrives in must
  // equal this case-insensitive order.
  std::sort(sorted.begin(), sorted.end(), [](const std::u16string &a, const std::u16string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
      return std::towupper(x) < std::towupper(y);
    });
  });
  EXPECT_EQ(listed.families, sorted) << "sorted by name";
  // In a sorted list, equal names would sit side by side, so finding no equal neighbours means no
  // family came twice.
  EXPECT_EQ(std::adjacent_find(listed.families.begin(), listed.families.end()), listed.families.end())
      << "one call per family";
  // Families named with a leading '@' must not appear in the system list.
  for (const auto &f : listed.families) EXPECT_NE(f[0], u'@');

  Listed again;
  EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&again));
  EXPECT_EQ(again.families, listed.families) << "the same list every time";

  Listed stopped;
  stopped.stop_after = 1;
  // The callback answers 0 on its first call, and that answer becomes the return value.
  EXPECT_EQ(EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&stopped)), 0);
  EXPECT_EQ(stopped.calls, 1) << "a callback answering 0 stops the enumeration";

  Listed styles;
  // The family name is given in lower case, yet every call must report the name in its listed
  // case. This shows the lookup ignores case.
  EnumFontFamiliesW(desktop, u"dejavu sans", collect, reinterpret_cast<LPARAM>(&styles));
  EXPECT_GE(styles.calls, 2) << "the regular and bold files of fonts-dejavu-core";
  for (const auto &f : styles.families) EXPECT_EQ(f, u"DejaVu Sans");

  Listed none;
  EXPECT_EQ(EnumFontFamiliesW(desktop, u"No Such Family", collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_EQ(none.calls, 0);
  ReleaseDC(GetDesktopWindow(), desktop);
  // A null context gives 0 without any callback; the LPARAM of 0 is never used.
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, collect, 0), 0);
}

// A configuration of the tests' own stands for other installed fonts until
// the system's comes back; a file that is not there changes nothing.
TEST_F(FontsTest, AFontConfigurationStandsForTheInstalledFamilies) {
  // A single desktop context serves both the listing made inside the configuration's scope and the
  // one made after it.
  HDC desktop = GetDC(GetDesktopWindow());
  const auto families = [desktop] {
    Listed listed;
    EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&listed));
    return listed;
  };
  {
    // The configuration applies only while `fonts` lives. After the closing brace, the listing is
    // compared with the system's again.
    TestFontConfiguration fonts;
    ASSERT_TRUE(fonts.loaded());
    const Listed listed = families();
    // Each name must be present exactly once and reported as TrueType under the tests'
    // configuration.
    for (const char16_t *name : {u"@DejaVu Sans Mono", u"Arial", u"DejaVu Sans"}) {
      ASSERT_EQ(listed.types.count(name), 1u) << narrow(name);
      EXPECT_EQ(listed.types.at(name), static_cast<DWORD>(TRUETYPE_FONTTYPE));
    }
    // These families are installed on the system but hidden while the configuration is loaded.
    EXPECT_EQ(listed.types.count(u"DejaVu Sans Mono") + listed.types.count(u"DejaVu Serif"), 0u);
    // '@' sorts before every letter, so the vertical family comes first.
    EXPECT_EQ(listed.families.front(), u"@DejaVu Sans Mono") << "sorted by name";
    // A face is found under the name the configuration gives it.
    HFONT arial = font_of(u"Arial", -16);
    HGDIOBJ old = SelectObject(desktop, arial);
    char16_t face[LF_FACESIZE] = {};
    GetTextFaceW(desktop, LF_FACESIZE, face);
    // The name requested and the name GetTextFaceW reports differ: the configuration maps "Arial"
    // onto a file whose family is DejaVu Serif.
    EXPECT_EQ(std::u16string(face), u"DejaVu Serif") << "the family inside the file";
    SelectObject(desktop, old);
    DeleteObject(arial);
    // A configuration that fails to load returns false and leaves the one already loaded in place,
    // as the next line checks.
    EXPECT_FALSE(PlatUseFontConfiguration("/no/such/fonts.conf"));
    EXPECT_EQ(families().families, listed.families);
  }
  // Listed after `fonts` has gone out of scope, to show the system families are back.
  const Listed system = families();
  EXPECT_EQ(system.types.count(u"Arial"), 0u);
  EXPECT_EQ(system.types.count(u"DejaVu Sans Mono"), 1u);
  ReleaseDC(GetDesktopWindow(), desktop);
}

TEST_F(FontsTest, MeasuringGivesTheSameAnswerEveryRun) {
  // Two separately created but identical fonts must measure identically.
  HFONT a = font_of(u"DejaVu Sans", -16), b = font_of(u"DejaVu Sans", -16);
  const SIZE first = extent(a, u"Kestro MELV 1200"), second = extent(b, u"Kestro MELV 1200");
  EXPECT_EQ(first.cx, second.cx);
  EXPECT_EQ(first.cy, second.cy);
  EXPECT_GT(first.cx, 0);
  // An empty string has length 0 and therefore no width.
  EXPECT_EQ(extent(a, u"").cx, 0);
  HFONT bigger = font_of(u"DejaVu Sans", -32), bold = font_of(u"DejaVu Sans", -16, FW_BOLD);
  EXPECT_GT(extent(bigger, u"Kestro").cx, extent(a, u"Kestro").cx);
  EXPECT_GT(extent(bold, u"Kestro").cx, extent(a, u"Kestro").cx) << "bold is the bold face";
  HFONT mono = font_of(u"DejaVu Sans Mono", -16);
  EXPECT_EQ(extent(mono, u"iiii").cx, extent(mono, u"MMMM").cx);
  EXPECT_LT(extent(a, u"iiii").cx, extent(a, u"MMMM").cx);

  // A positive height is the cell, a negative one the character height.
  HFONT cell = font_of(u"DejaVu Sans", 20);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, cell);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  // A positive height of 20 asks for a cell height of 20, so tmHeight may differ from 20 by at
  // most one pixel of rounding.
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  // The cell includes internal leading. This is the difference from the negative heights used
  // above, which give character height only.
  EXPECT_GT(tm.tmInternalLeading, 0);
  WCHAR face[LF_FACESIZE] = {};
  EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans");

  // A + B + C of a character is its advance.
  SelectObject(dc, a);
  ABC abc[3]{};
  // Fills abc[0..2] for 'A', 'B' and 'C'. The buffer must hold one ABC per character of the range.
  ASSERT_TRUE(GetCharABCWidthsW(dc, u'A', u'C', abc));
  for (int i = 0; i < 3; ++i) {
    const char16_t c[2] = {static_cast<char16_t>(u'A' + i), 0};
    SIZE one{};
    GetTextExtentPoint32W(dc, c, 1, &one);
    // abcB is unsigned, so it is cast to int before being added to the A and C parts, which may be
    // negative.
    EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, one.cx) << static_cast<char>('A' + i);
    EXPECT_GT(abc[i].abcB, 0u);
  }
  ABC space{};
  ASSERT_TRUE(GetCharABCWidthsW(dc, u' ', u' ', &space));
  EXPECT_EQ(space.abcB, 0u) << "a blank has no ink";
  // A range whose last character comes before its first fails.
  EXPECT_FALSE(GetCharABCWidthsW(dc, u'C', u'A', abc));
  // Selects a stock font so none of the fonts made here is still selected when they are deleted
  // below.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  ReleaseDC(nullptr, dc);
  for (HFONT f : {a, b, bigger, bold, mono, cell}) DeleteObject(f);
}

// Controls of a window drawn into a picture, each with the text it shows;
// the picture names the texts that do not fit, measured as drawn.
TEST_F(FontsTest, APictureNamesTheTextsItDrawsCutOff) {
  // One control to draw, and whether the test expects the picture to report its text as cut off
  // (`cut`) and, if so, as cut over several lines (`lines`).
  struct Case {
    const char *what;
    const char16_t *kind;
    DWORD style;
    int width, height;     // a width of 0 or less: the text's own width and that many pixels more
    const char16_t *text;  // the window text, or the entries of a list or combo separated by '|'
    bool cut, lines;
  };
  const Case cases[] = {
      {"a label with room", u"STATIC", SS_LEFT, 200, 16, u"Paper size", false, false},
      {"a label wider than its place", u"STATIC", SS_LEFTNOWORDWRAP, 40, 16, u"Same as paper size", true, false},
      {"a wrapped label with one line of room", u"STATIC", SS_LEFT, 70, 16, u"Pages per sheet", true, true},
      {"a wrapped label with room for its lines", u"STATIC", SS_LEFT, 70, 60, u"Pages per sheet", false, false},
      {"a word wider than its wrapped label", u"STATIC", SS_LEFT, 30, 60, u"Skalierung", true, false},
      {"blanks after the text", u"STATIC", SS_LEFTNOWORDWRAP, 40, 16, u"Tray          ", false, false},
      {"a check box's text beside its box", u"BUTTON", BS_AUTOCHECKBOX, 60, 16, u"Two-sided printing", true, false},
      {"a push button's caption", u"BUTTON", BS_PUSHBUTTON, 40, 24, u"Maintenance...", true, false},
      {"a push button's caption over its raised edge", u"BUTTON", BS_PUSHBUTTON, -1, 24, u"Standardordner", true,
       false},
      {"a push button's caption inside its edge", u"BUTTON", BS_PUSHBUTTON, -8, 24, u"Standardordner", false, false},
      {"a combo's chosen entry", u"COMBOBOX", CBS_DROPDOWNLIST, 80, 100, u"Same as paper size", true, false},
      {"a combo whose entry fits", u"COMBOBOX", CBS_DROPDOWNLIST, 160, 100, u"A4", false, false},
      {"a list's rows below its bottom, which scroll", u"LISTBOX", WS_VSCROLL, 120, 30,
       u"one|two|three|four|five|six", false, false},
      {"a summary's lines below its bottom, which scroll", u"EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 160, 30,
       u"Paper size: A4\r\nCopies: 2\r\nScale: 100 %\r\nStaple: Off", false, false},
  };
  // The parent is tall enough, at 800 pixels, to stack every case's control without overlap.
  HWND parent = plain_window(DefWindowProcW, WS_POPUP | WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  SetWindowPos(parent, nullptr, 0, 0, 400, 800, SWP_NOZORDER);
  std::vector<HWND> made;
  int y = 0;
  for (const Case &c : cases) {
    // List boxes and combos take their text as entries, not as window text.
    const bool list = std::u16string(c.kind) == u"LISTBOX" || std::u16string(c.kind) == u"COMBOBOX";
    int width = c.width;
    if (width <= 0) {
      HDC dc = GetDC(parent);
      HGDIOBJ before = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SIZE size{};
      GetTextExtentPoint32W(dc, c.text, static_cast<int>(std::u16string(c.text).size()), &size);
      SelectObject(dc, before);
      ReleaseDC(parent, dc);
      // Worked example: "Standardordner" with width -1 becomes its measured width plus one pixel;
      // with -8 it becomes plus eight. The test expects the first to be cut and the second not.
      width = size.cx - c.width;
    }
    HWND control = CreateWindowExW(0, c.kind, list ? u"" : c.text, WS_CHILD | WS_VISIBLE | c.style, 0, y, width,
                                   c.height, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr) << c.what;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (list) {
      const std::u16string entries = c.text;
      const bool combo = std::u16string(c.kind) == u"COMBOBOX";
      // Splits on '|'. The last entry is taken when find returns npos. Worked example, "one|two":
      // at 0 gives "one" and moves to 4; then "two" with end 7 moves to 8, which ends the loop.
      for (size_t at = 0; at <= entries.size();) {
        size_t end = entries.find(u'|', at);
        if (end == std::u16string::npos) end = entries.size();
        const std::u16string entry = entries.substr(at, end - at);
        SendMessageW(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        at = end + 1;
      }
      // Selects the first entry, so a combo shows it as its chosen text.
      SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, 0, 0);
    }
    made.push_back(control);
    RECT r{};
    GetWindowRect(control, &r);
    // Stacks the next control 4 pixels below the actual height of this one. The real height is
    // used because a combo's window size may differ from c.height.
    y += r.bottom - r.top + 4;
  }
  std::filesystem::create_directories(MELV_PICTURES);
  // Writing the picture is what produces the cut-text records read below.
  ASSERT_TRUE(PlatWindowWritePicture(parent, (std::string(MELV_PICTURES) + "/cut_texts.png").c_str()));
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].what);
    int cuts = 0;
    PlatCutText cut{};
    // Scans every record and keeps those for this case's control. A control may have more than one
    // record, and each must need more room than it had.
    for (LONG i = 0; i < PlatWindowCutTextCount(); ++i) {
      ASSERT_TRUE(PlatWindowCutText(i, &cut));
      if (cut.window != made[n]) continue;
      ++cuts;
      EXPECT_EQ(cut.lines != FALSE, cases[n].lines);
      EXPECT_GT(cut.needed, cut.room);
    }
    // A case counts as cut if at least one record belongs to its control.
    EXPECT_EQ(cuts > 0, cases[n].cut);
  }
  PlatCutText none{};
  // The count itself, -1 and a null output are each refused.
  EXPECT_FALSE(PlatWindowCutText(PlatWindowCutTextCount(), &none));
  EXPECT_FALSE(PlatWindowCutText(-1, &none));
  EXPECT_FALSE(PlatWindowCutText(0, nullptr));
}

}  // namespace
}  // namespace melv::test
