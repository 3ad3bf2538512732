// Fonts: the families fontconfig knows as EnumFontFamiliesW lists them,
// faces found by name, weight and slant, and measuring that gives the same
// answer every time.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>

#include "test_fonts.hpp"
#include "window_fixture.hpp"

namespace melv::test {
namespace {

struct Listed {
  std::vector<std::u16string> families;
  std::map<std::u16string, DWORD> types;
  std::vector<std::u16string> styles;
  int calls = 0;
  int stop_after = -1;
};

int CALLBACK collect(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD type, LPARAM lp) {
  auto *listed = reinterpret_cast<Listed *>(lp);
  const auto *elf = reinterpret_cast<const ENUMLOGFONTW *>(lf);
  const auto *ntm = reinterpret_cast<const NEWTEXTMETRICW *>(tm);
  listed->families.emplace_back(lf->lfFaceName);
  listed->types[lf->lfFaceName] = type;
  listed->styles.emplace_back(elf->elfStyle);
  EXPECT_GT(ntm->ntmSizeEM, 0u);
  EXPECT_EQ(ntm->tmAscent + ntm->tmDescent, ntm->tmHeight);
  return ++listed->calls == listed->stop_after ? 0 : 1;
}

HFONT font_of(const char16_t *face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(WCHAR));
  return CreateFontIndirectW(&lf);
}

SIZE extent(HFONT font, const char16_t *text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

using FontsTest = WindowTest;

TEST_F(FontsTest, TheDesktopListsEveryInstalledFamilyOnceInOrder) {
  HDC desktop = GetDC(GetDesktopWindow());
  Listed listed;
  EXPECT_EQ(EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&listed)), 1);
  ASSERT_GT(listed.calls, 0);
  EXPECT_EQ(listed.types[u"DejaVu Sans"], static_cast<DWORD>(TRUETYPE_FONTTYPE));
  EXPECT_EQ(listed.types[u"DejaVu Sans Mono"], static_cast<DWORD>(TRUETYPE_FONTTYPE));
  std::vector<std::u16string> sorted = listed.families;
  std::sort(sorted.begin(), sorted.end(), [](const std::u16string &a, const std::u16string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
      return std::towupper(x) < std::towupper(y);
    });
  });
  EXPECT_EQ(listed.families, sorted) << "sorted by name";
  EXPECT_EQ(std::adjacent_find(listed.families.begin(), listed.families.end()), listed.families.end())
      << "one call per family";
  for (const auto &f : listed.families) EXPECT_NE(f[0], u'@');

  Listed again;
  EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&again));
  EXPECT_EQ(again.families, listed.families) << "the same list every time";

  Listed stopped;
  stopped.stop_after = 1;
  EXPECT_EQ(EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&stopped)), 0);
  EXPECT_EQ(stopped.calls, 1) << "a callback answering 0 stops the enumeration";

  Listed styles;
  EnumFontFamiliesW(desktop, u"dejavu sans", collect, reinterpret_cast<LPARAM>(&styles));
  EXPECT_GE(styles.calls, 2) << "the regular and bold files of fonts-dejavu-core";
  for (const auto &f : styles.families) EXPECT_EQ(f, u"DejaVu Sans");

  Listed none;
  EXPECT_EQ(EnumFontFamiliesW(desktop, u"No Such Family", collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_EQ(none.calls, 0);
  ReleaseDC(GetDesktopWindow(), desktop);
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, collect, 0), 0);
}

// A configuration of the tests' own stands for other installed fonts until
// the system's comes back; a file that is not there changes nothing.
TEST_F(FontsTest, AFontConfigurationStandsForTheInstalledFamilies) {
  HDC desktop = GetDC(GetDesktopWindow());
  const auto families = [desktop] {
    Listed listed;
    EnumFontFamiliesW(desktop, nullptr, collect, reinterpret_cast<LPARAM>(&listed));
    return listed;
  };
  {
    TestFontConfiguration fonts;
    ASSERT_TRUE(fonts.loaded());
    const Listed listed = families();
    for (const char16_t *name : {u"@DejaVu Sans Mono", u"Arial", u"DejaVu Sans"}) {
      ASSERT_EQ(listed.types.count(name), 1u) << narrow(name);
      EXPECT_EQ(listed.types.at(name), static_cast<DWORD>(TRUETYPE_FONTTYPE));
    }
    EXPECT_EQ(listed.types.count(u"DejaVu Sans Mono") + listed.types.count(u"DejaVu Serif"), 0u);
    EXPECT_EQ(listed.families.front(), u"@DejaVu Sans Mono") << "sorted by name";
    // A face is found under the name the configuration gives it.
    HFONT arial = font_of(u"Arial", -16);
    HGDIOBJ old = SelectObject(desktop, arial);
    char16_t face[LF_FACESIZE] = {};
    GetTextFaceW(desktop, LF_FACESIZE, face);
    EXPECT_EQ(std::u16string(face), u"DejaVu Serif") << "the family inside the file";
    SelectObject(desktop, old);
    DeleteObject(arial);
    EXPECT_FALSE(PlatUseFontConfiguration("/no/such/fonts.conf"));
    EXPECT_EQ(families().families, listed.families);
  }
  const Listed system = families();
  EXPECT_EQ(system.types.count(u"Arial"), 0u);
  EXPECT_EQ(system.types.count(u"DejaVu Sans Mono"), 1u);
  ReleaseDC(GetDesktopWindow(), desktop);
}

TEST_F(FontsTest, MeasuringGivesTheSameAnswerEveryRun) {
  HFONT a = font_of(u"DejaVu Sans", -16), b = font_of(u"DejaVu Sans", -16);
  const SIZE first = extent(a, u"Kestro MELV 1200"), second = extent(b, u"Kestro MELV 1200");
  EXPECT_EQ(first.cx, second.cx);
  EXPECT_EQ(first.cy, second.cy);
  EXPECT_GT(first.cx, 0);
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
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_GT(tm.tmInternalLeading, 0);
  WCHAR face[LF_FACESIZE] = {};
  EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans");

  // A + B + C of a character is its advance.
  SelectObject(dc, a);
  ABC abc[3]{};
  ASSERT_TRUE(GetCharABCWidthsW(dc, u'A', u'C', abc));
  for (int i = 0; i < 3; ++i) {
    const char16_t c[2] = {static_cast<char16_t>(u'A' + i), 0};
    SIZE one{};
    GetTextExtentPoint32W(dc, c, 1, &one);
    EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, one.cx) << static_cast<char>('A' + i);
    EXPECT_GT(abc[i].abcB, 0u);
  }
  ABC space{};
  ASSERT_TRUE(GetCharABCWidthsW(dc, u' ', u' ', &space));
  EXPECT_EQ(space.abcB, 0u) << "a blank has no ink";
  EXPECT_FALSE(GetCharABCWidthsW(dc, u'C', u'A', abc));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  ReleaseDC(nullptr, dc);
  for (HFONT f : {a, b, bigger, bold, mono, cell}) DeleteObject(f);
}

}  // namespace
}  // namespace melv::test
