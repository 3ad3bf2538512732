// The window layer's headers agree between C and C++.
#include "window_fixture.hpp"

#include "plat/toolbar_ui.h"

extern "C" {
// Each of these C functions takes an index into the same table order used below, so the C
// compiler's view of a record can be compared row by row with the C++ one.
size_t win_c11_record_size(int which);
size_t win_c11_offset(int which);
int win_c11_page_of(HINSTANCE instance, LPCWSTR template_name);
COLORREF win_c11_colour(void);
}

namespace melv::test {
namespace {

TEST(WindowHeaders, CAndCppSeeTheSameRecords) {
  // {C++ size, the size drivers built for 64-bit code expect}
  const size_t sizes[][2] = {
      {sizeof(PROPSHEETPAGEW), 96},       {sizeof(PROPSHEETHEADERW), 72}, {sizeof(OPENFILENAMEW), 152},
      {sizeof(PROPSHEETUI_INFO), 48},     {sizeof(PROPSHEETUI_INFO_HEADER), 40},
      {sizeof(TVINSERTSTRUCTW), 96},      {sizeof(LVITEMW), 88},          {sizeof(NMLISTVIEW), 64},
      {sizeof(TCITEMW), 40},              {sizeof(TEXTMETRICW), 60},      {sizeof(LOGBRUSH), 16},
      {sizeof(DOCINFOW), 40},             {sizeof(ToolbarUiRequest), 40}, {sizeof(ToolbarUiOps), 32},
      {sizeof(PSHNOTIFY), 32},            {sizeof(INITCOMMONCONTROLSEX), 8},
  };
  // Each row is checked twice. The C side must match the C++ sizeof, and the C++ sizeof must match
  // the expected 64-bit size, so a failure shows which side drifted. The streamed index names the
  // row.
  for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
    EXPECT_EQ(win_c11_record_size(i), sizes[i][0]) << i;
    EXPECT_EQ(sizes[i][0], sizes[i][1]) << i;
  }
  const size_t offsets[][2] = {
      {offsetof(PROPSHEETPAGEW, lParam), 48},        {offsetof(PROPSHEETHEADERW, ppsp), 56},
      {offsetof(OPENFILENAMEW, lpstrFile), 48},      {offsetof(OPENFILENAMEW, lCustData), 112},
      {offsetof(PROPSHEETUI_INFO, lParamInit), 24},  {offsetof(TVINSERTSTRUCTW, item), 16},
      {offsetof(NMLISTVIEW, uNewState), 32},         {offsetof(PROPSHEETUI_INFO_HEADER, hIcon), 32},
  };
  // Offsets are checked the same way, so a field that moved shows up even where the record's total
  // size still agrees.
  for (int i = 0; i < static_cast<int>(std::size(offsets)); ++i) {
    EXPECT_EQ(win_c11_offset(i), offsets[i][0]) << i;
    EXPECT_EQ(offsets[i][0], offsets[i][1]) << i;
  }
  // The C side also builds its colour with RGB, so the macro's byte packing must agree between the
  // two languages.
  EXPECT_EQ(win_c11_colour(), RGB(1, 2, 3));
}

class WindowHeadersTest : public WindowTest {};

TEST_F(WindowHeadersTest, CCodeMakesAPageThroughTheUnionsNames) {
  // Template 300 exists in the dialog module and gives 1. Template 399 does not exist and gives 0;
  // the property-sheet tests use 399 as their missing template too.
  EXPECT_EQ(win_c11_page_of(dialogs(), MAKEINTRESOURCEW(300)), 1);
  EXPECT_EQ(win_c11_page_of(dialogs(), MAKEINTRESOURCEW(399)), 0);
}

}  // namespace
}  // namespace melv::test
