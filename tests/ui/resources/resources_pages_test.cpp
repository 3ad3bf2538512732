// The UI resource libraries against the model's pages, in both languages:
// every control row of a page has its window in the page's template, no two
// windows of a page overlap (group boxes, which frame others, aside), none
// reaches into the 3-pixel margin of the client area, and every string id
// the pages and the UI's code name resolves, the buttons' caption words too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/resource.h"
#include "ui64/services/controls/control_services.hpp"
#include "ui_settings_fixture.hpp"

namespace {

using melv::test::install_module;

struct Library {
  const char *language;
  const char *built;
  const char16_t *installed;
};
void PrintTo(const Library &library, std::ostream *out) { *out << library.language; }
const Library kLibraries[] = {{"us", MELV_UI_RESOURCES_US, u"C:\\pages\\MELVUIUS.DLL"},
                              {"gm", MELV_UI_RESOURCES_GM, u"C:\\pages\\MELVUIGM.DLL"}};

constexpr int kMargin = 3;
constexpr int kPageCaptionBase = 30000;

INT_PTR CALLBACK template_only(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct Placed {
  int id;
  RECT rect;  // in the page's client coordinates
};

BOOL CALLBACK collect(HWND child, LPARAM list) {
  HWND page = GetParent(child);
  char16_t name[32] = {};
  GetClassNameW(child, name, 32);
  const bool group_box =
      std::u16string(name) == u"BUTTON" && (GetWindowLongW(child, GWL_STYLE) & 0xF) == BS_GROUPBOX;
  if (group_box || !(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) return TRUE;
  Placed placed{GetDlgCtrlID(child), {}};
  GetWindowRect(child, &placed.rect);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&placed.rect), 2);
  reinterpret_cast<std::vector<std::pair<HWND, Placed>> *>(list)->push_back({page, placed});
  return TRUE;
}

// The direct children of the page that the layout places.
std::vector<Placed> placed_children(HWND page) {
  std::vector<std::pair<HWND, Placed>> all;
  EnumChildWindows(page, collect, reinterpret_cast<LPARAM>(&all));
  std::vector<Placed> out;
  for (const auto &[parent, placed] : all)
    if (parent == page) out.push_back(placed);
  return out;
}

std::string text(const RECT &r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The ids of the list file: one id or FIRST-LAST a line, '#' notes.
std::vector<int> listed_string_ids() {
  std::ifstream in(MELV_UI_STRING_LIST);
  std::vector<int> ids;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string range;
    if (!(words >> range)) continue;
    const size_t dash = range.find('-');
    const int first = std::stoi(range.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
    for (int id = first; id <= last; ++id) ids.push_back(id);
  }
  return ids;
}

class PageTemplates : public melv::test::UiSettingsFixture, public ::testing::WithParamInterface<Library> {
 protected:
  HMODULE library() {
    install_module(GetParam().installed, GetParam().built);
    return LoadLibraryW(GetParam().installed);
  }
};

TEST_P(PageTemplates, EveryControlRowHasItsWindowAndNoneOverlapsOrLeavesTheMargin) {
  HMODULE module = library();
  ASSERT_NE(module, nullptr);
  ASSERT_NE(ctx_->pages, nullptr);
  ASSERT_EQ(ctx_->pages->count, 79);
  // The sheets register the common controls some pages hold (the
  // printer-option page's tray list is a list view).
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&classes));
  // Sheet pages are child dialogs: a top-level window holds them.
  HWND host = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  for (int16_t n = 0; n < ctx_->pages->count; ++n) {
    const PageDescriptor &page = ctx_->pages->rows[n];
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(page.id), host, template_only, 0);
    ASSERT_NE(dialog, nullptr) << "page " << page.id;
    for (int16_t c = 0; c < page.controlCount; ++c)
      EXPECT_NE(GetDlgItem(dialog, page.controls[c].id), nullptr) << "page " << page.id << " control " << page.controls[c].id;
    RECT client{};
    GetClientRect(dialog, &client);
    InflateRect(&client, -kMargin, -kMargin);
    const std::vector<Placed> placed = placed_children(dialog);
    EXPECT_GE(placed.size(), static_cast<size_t>(page.controlCount)) << "page " << page.id;
    for (size_t i = 0; i < placed.size(); ++i) {
      const RECT &r = placed[i].rect;
      EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
          << "page " << page.id << ": control " << placed[i].id << " at " << text(r) << " leaves " << text(client);
      for (size_t j = i + 1; j < placed.size(); ++j) {
        RECT both{};
        EXPECT_FALSE(IntersectRect(&both, &r, &placed[j].rect))
            << "page " << page.id << ": control " << placed[i].id << " at " << text(r) << " overlaps control "
            << placed[j].id << " at " << text(placed[j].rect);
      }
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(host);
}

TEST_P(PageTemplates, EveryStringThePagesAndTheCodeNameResolves) {
  HMODULE module = library();
  ASSERT_NE(module, nullptr);
  std::vector<int> ids = listed_string_ids();
  ASSERT_GT(ids.size(), 100u);
  for (int16_t n = 0; n < ctx_->pages->count; ++n) {
    const PageDescriptor &page = ctx_->pages->rows[n];
    ids.push_back(kPageCaptionBase + page.id);
    for (int16_t c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor &control = page.controls[c];
      for (int id : {int{control.help}, int{control.hint}, int{control.note}, int{control.lockMessage}})
        if (id != 0) ids.push_back(id);
    }
  }
  // The caption words the buttons draw by their control id.
  for (uint32_t control = 1; control < 0xffff; ++control) {
    const uint16_t caption = UisFindButtonCaption(static_cast<uint16_t>(control));
    if (caption != 0 && caption != kEmptyCaption) ids.push_back(caption);
  }
  for (int id : ids) {
    char16_t buffer[8] = {};
    EXPECT_GT(LoadStringW(module, static_cast<UINT>(id), buffer, 8), 0) << GetParam().language << " string " << id;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PageTemplates, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library> &param) { return std::string(param.param.language); });

}  // namespace
