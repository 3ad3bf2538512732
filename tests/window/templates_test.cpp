// Dialog templates from outside: hostile bytes are refused without a crash
// and without leaving windows behind; melvres reports bad dialog and menu
// sources with file and line.
#include <filesystem>

#include "child_process.hpp"
#include "plat/handles.h"
#include "window_fixture.hpp"

namespace {

using melv::test::WindowTest;

// Builds a template in little-endian order: u16 writes the low byte first, u32 writes two u16
// halves with the low half first, text writes UTF-16 units with an optional zero terminator, and
// align pads with zeros to a multiple of 4. Every method returns *this so that calls chain;
// u32(0x00010002), for example, adds 02 00 01 00.
class Bytes {
 public:
  Bytes &u16(uint16_t v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  Bytes &u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
  Bytes &text(std::u16string_view t, bool terminated = true) {
    for (char16_t c : t) u16(c);
    return terminated ? u16(0) : *this;
  }
  Bytes &align() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
  std::vector<BYTE> b;
};

// A dialog of one item; each argument bends one field.
std::vector<BYTE> dialog(uint16_t count = 1, std::u16string_view item_class = u"", uint16_t ordinal = 0x82,
                         uint16_t signature = 0xFFFF, bool terminated_title = true) {
  Bytes t;
  // The signature comes after the leading 1. 0xFFFF is the one the good template uses, and the
  // test passes 0 to make the plain form. Two zero words and the style follow. DS_SETFONT makes
  // the font fields below part of the layout. The item count is the last field and may claim more
  // items than follow.
  t.u16(1).u16(signature).u32(0).u32(0).u32(WS_POPUP | WS_CAPTION | DS_SETFONT).u16(count);
  t.u16(0).u16(0).u16(100).u16(60);
  // No menu and no class (two zeros), then the title. Without its terminator the bytes end right
  // there.
  t.u16(0).u16(0).text(u"Hostile", terminated_title);
  if (!terminated_title) return t.b;
  // The point size is 8 and the weight 400. 0x0100 is written as the two bytes 00 01 before the
  // face name.
  t.u16(8).u16(400).u16(0x0100).text(u"MS Shell Dlg");
  // Items start on a 4-byte boundary. After two zero words and the style come the position 5,5,
  // the size 40 x 10 and the id 7, which the first test looks up with GetDlgItem.
  t.align().u32(0).u32(0).u32(WS_CHILD | WS_VISIBLE).u16(5).u16(5).u16(40).u16(10).u32(7);
  // An empty class name selects the ordinal form, 0xFFFF and then the ordinal: 0x82 is the good
  // case and 0x86 is the unknown one.
  if (item_class.empty()) t.u16(0xFFFF).u16(ordinal);
  else t.text(item_class);
  // The item's text, then a zero count of extra creation bytes.
  t.text(u"label").u16(0);
  return t.b;
}

// The class "Refuser" uses this procedure. Returning -1 from WM_CREATE makes the creation of the
// window fail, so a control of that class refuses to be made.
LRESULT CALLBACK refuses(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wp, lp);
}

using TemplatesTest = WindowTest;

TEST_F(TemplatesTest, AWellFormedTemplateMakesItsDialog) {
  const std::vector<BYTE> good = dialog();
  HWND dlg = PlatCreateDialogFromTemplate(nullptr, good.data(), good.size(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(melv::test::window_text(GetDlgItem(dlg, 7)), u"label");
  DestroyWindow(dlg);
}

TEST_F(TemplatesTest, HostileTemplatesAreRefusedAndLeaveNothingBehind) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = refuses;
  wc.lpszClassName = u"Refuser";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  GetStockObject(DEFAULT_GUI_FONT);  // stock objects live for the process: made before counting
  // The baseline is taken after the class and the stock font exist, so that only handles left by a
  // refused template change the count.
  const LONG handles = PlatHandleCount();
  struct Case {
    const char *what;
    std::vector<BYTE> bytes;
    DWORD error;
  } cases[] = {
      {"a count past the end", dialog(5), ERROR_RESOURCE_DATA_NOT_FOUND},
      {"a title without its terminator", dialog(1, u"", 0x82, 0xFFFF, false), ERROR_RESOURCE_DATA_NOT_FOUND},
      {"an unknown class name", dialog(1, u"NoSuchClass"), ERROR_INVALID_DATA},
      {"an unknown class ordinal", dialog(1, u"", 0x86), ERROR_INVALID_DATA},
      {"a plain template, not the extended one", dialog(1, u"", 0x82, 0), ERROR_INVALID_DATA},
      {"a control that refuses its creation", dialog(1, u"Refuser"), ERROR_INVALID_DATA},
  };
  for (const Case &c : cases) {
    // Cleared so that the error read next can only come from this call.
    SetLastError(0);
    EXPECT_EQ(PlatCreateDialogFromTemplate(nullptr, c.bytes.data(), c.bytes.size(), nullptr, nullptr, 0), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(PlatHandleCount(), handles) << c.what;
  }
  // Every cut of a good template falls short somewhere.
  const std::vector<BYTE> good = dialog();
  // Each proper prefix, from 0 bytes to size - 1, must fail as data not found, never as invalid
  // data.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_EQ(PlatCreateDialogFromTemplate(nullptr, good.data(), cut, nullptr, nullptr, 0), nullptr) << cut;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << cut;
  }
  EXPECT_EQ(PlatHandleCount(), handles);
  UnregisterClassW(u"Refuser", nullptr);
}

// A version word and a header size of zero come first. Then the popup "P", flagged MF_POPUP |
// MF_END, which has no id, and its one child "Five", flagged MF_END with id 5.
TEST_F(TemplatesTest, HostileMenusAreRefused) {
  Bytes ok;
  ok.u16(0).u16(0).u16(MF_POPUP | MF_END).text(u"P").u16(MF_END).u16(5).text(u"Five");
  HMENU menu = PlatLoadMenuTemplate(ok.b.data(), ok.b.size());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 5u);
  DestroyMenu(menu);
  for (size_t cut = 0; cut < ok.b.size(); ++cut)
    EXPECT_EQ(PlatLoadMenuTemplate(ok.b.data(), cut), nullptr) << cut;
  Bytes endless;  // popups nested without end
  endless.u16(0).u16(0);
  // None of the 40 popups carries MF_END and none is given children, so no level is ever closed
  // before the bytes run out.
  for (int i = 0; i < 40; ++i) endless.u16(MF_POPUP).text(u"x");
  EXPECT_EQ(PlatLoadMenuTemplate(endless.b.data(), endless.b.size()), nullptr);
}

// A compile's result: the exit code, what it wrote to stderr, and whether the image file exists
// afterwards.
struct Compiled {
  int code;
  std::string err;
  bool wrote;
};

// Writes the source to src/ui.mrc under the test root and runs melvres on it for language 0x0409,
// asking for out.bin as the image and out.c as the source.
Compiled compile(const std::string &source) {
  namespace fs = std::filesystem;
  melv::test::write_file("src/ui.mrc", source);
  const fs::path root = melv::test::root();
  const std::string image = (root / "out.bin").string();
  const melv::test::Finished run = melv::test::run_program(
      MELV_MELVRES, {"--language", "0x0409", "--image", image, "--source", (root / "out.c").string(),
                     (root / "src/ui.mrc").string()});
  return {run.code(), run.err, fs::exists(image)};
}

TEST_F(TemplatesTest, MelvresReportsBadDialogAndMenuSourcesWithTheirLines) {
  const std::string head = "dialog 1\n  size 10 10\n";
  struct Case {
    const char *what;
    std::string source;
    std::string expected;
  } cases[] = {
      {"an unknown style", head + "  style WS_POPUP WS_NOSUCH\nend\n", "3: unknown style 'WS_NOSUCH'"},
      {"an unknown class", head + "  control WIDGET 1 \"\" 0 0 1 1\nend\n", "3: unknown control class 'WIDGET'"},
      {"a short control line", head + "  control BUTTON 1 \"OK\" 0 0\nend\n", "3: expected: control CLASS ID"},
      {"no size", "dialog 2\n  caption \"x\"\nend\n", "3: dialog has no size"},
      {"no end", head + "  caption \"x\"\n", "3: dialog block opened at line 1 has no end"},
      {"a duplicate dialog", head + "end\n" + head + "end\n", "4: duplicate dialog name"},
      {"a menu item without id", "menu 5\n  item \"x\"\nend\n", "2: expected: item ID"},
      {"an empty menu", "menu 5\nend\n", "2: menu has no items"},
      {"a bad flag", "menu 5\n  item 3 \"x\" BOLD\nend\n", "2: unknown menu item flag 'BOLD'"},
  };
  // Each bad source must exit with 1, name the file and line in its error, and leave no image
  // behind.
  for (const Case &c : cases) {
    const Compiled r = compile(c.source);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find("ui.mrc:" + c.expected), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_FALSE(r.wrote) << c.what;
  }
  // A quoted class name, a trailing extended style and a hex number together still compile with
  // exit code 0.
  EXPECT_EQ(compile(head + "  control \"SysTabControl32\" 9 @12 0 0 5 5 WS_EX_CLIENTEDGE 0x4\nend\n").code, 0);
}

}  // namespace
