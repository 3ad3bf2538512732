// Feature module 7 on the font page the resource library lays out, run as a
// sub-dialog and worked by the scripted user over the installed families
// (and over a font configuration of the tests' own): the substitution
// lines, a device font chosen for a family and chosen back, the default
// button, and the table stored from the lines. A picture of the filled page
// is kept for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/font_items.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/persistence/font_lists.hpp"
#include "feature_dialog_fixture.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "printer_option_script.hpp"
#include "test_fonts.hpp"
#include "ui64/features/fonts/font_family_enum.hpp"
#include "ui64/features/fonts/font_table_module.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/printer_data_records.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

struct Pair {
  std::u16string family, device;
  bool operator==(const Pair &) const = default;
};

std::u16string Line(const char16_t *family, const char16_t *device) {
  std::u16string line(kFontLineChars, u'\0');
  PgFormatFontTableLine(family, device, line.data());
  line.resize(std::char_traits<char16_t>::length(line.c_str()));
  return line;
}

std::vector<std::u16string> ListLines(HWND list) {
  std::vector<std::u16string> lines;
  for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    std::u16string text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.size() - 1);
    lines.push_back(text);
  }
  return lines;
}

// What the page showed when a step looked.
struct Seen {
  std::vector<std::u16string> families, devices;
  int family = -1, device = -1, deviceTop = -1;
  bool devicesEnabled = false;
  std::u16string name;
};

void Look(void *data) {
  auto *seen = static_cast<Seen *>(data);
  HWND families = OptionPageControl(ControlId::MVX_IDC_TTF_CHOICE_TTF);
  HWND devices = OptionPageControl(ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT);
  seen->families = ListLines(families);
  seen->devices = ListLines(devices);
  seen->family = static_cast<int>(SendMessageW(families, LB_GETCURSEL, 0, 0));
  seen->device = static_cast<int>(SendMessageW(devices, LB_GETCURSEL, 0, 0));
  seen->deviceTop = static_cast<int>(SendMessageW(devices, LB_GETTOPINDEX, 0, 0));
  seen->devicesEnabled = IsWindowEnabled(devices) != FALSE;
  char16_t name[64] = {};
  HWND shown = OptionPageControl(kFontTableFamilyName);
  GetWindowTextW(shown ? shown : OptionPageControl(kUserFontTableFamilyName), name, 64);
  seen->name = name;
}

// Every family the machine's font configuration lists as TrueType, without
// the vertical-writing ones.
int CALLBACK CountFamily(const LOGFONTW *font, const TEXTMETRICW *, DWORD type, LPARAM count) {
  if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != u'@') ++*reinterpret_cast<int *>(count);
  return 1;
}
int InstalledFamilies() {
  int count = 0;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesW(dc, nullptr, CountFamily, reinterpret_cast<LPARAM>(&count));
  ReleaseDC(nullptr, dc);
  return count;
}

class FontTablePage : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_GT(modules->count, 6);
    modules->records[6].control = reinterpret_cast<void *>(PgFontTableOnControl);
  }

  // The steps given so far run in the page, which OK ends.
  void run_and_confirm(PageId page = PageId::MVX_IDD_TTF) {
    then([] { PlatUserClick(IDOK, 0); });
    PlatUserCall(RunNextScriptStep, &script_);
    EXPECT_EQ(run(page), IDOK);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(script_.next, script_.steps.size());
    script_ = StepScript{};
  }
  void then(std::function<void()> step) { script_.steps.push_back(std::move(step)); }
  void look(Seen *seen) {
    then([seen] { PlatUserCall(Look, seen); });
  }
  void choose(int control, const std::u16string &text) {
    then([control, text] { PlatUserChooseText(control, text.c_str()); });
  }

  std::vector<Pair> table() {
    std::vector<Pair> pairs;
    const auto count = static_cast<uint32_t>(CfgGetItemValue(ctx_, item::kdmFontTableNum));
    const auto *records = static_cast<const FontPairRecord *>(CfgGetBufferPointerItem(ctx_->buffer, item::kdmFontTable));
    for (uint32_t n = 0; records && n < count; ++n) pairs.push_back({records[n].trueTypeName, records[n].deviceName});
    return pairs;
  }
  void set_printer_defaults(std::initializer_list<Pair> pairs) {
    std::vector<FontPairRecord> records(pairs.size());
    size_t n = 0;
    for (const Pair &p : pairs) {
      p.family.copy(records[n].trueTypeName, 31);
      p.device.copy(records[n].deviceName, 31);
      ++n;
    }
    ASSERT_EQ(UisWriteFontTables(ctx_->printer, records.data(), static_cast<uint32_t>(records.size()),
                                 kFontsDefaultsForm), 1);
  }

  StepScript script_;
};

// The line keeps the family column 31 characters wide, whatever the name.
TEST(FontTableLines, TheDevicePartStartsAtCharacter34) {
  const std::u16string exact(31, u'F'), longer(40, u'L');
  const struct {
    const char *what;
    std::u16string family, device, column;
  } cases[] = {
      {"a short family is padded", u"Arial", u"CG Times", u"Arial" + std::u16string(27, u' ')},
      {"a 31-character family", exact, u"Courier", exact + u" "},
      {"a longer family is cut", longer, u"Univers", std::u16string(31, u'L') + u" "},
      {"no device font", u"Arial", u"", u"Arial" + std::u16string(27, u' ')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string line = Line(c.family.c_str(), c.device.c_str());
    EXPECT_EQ(line.substr(31, 3), u" > ");
    EXPECT_EQ(PgFontLineDevicePart(line), c.device);
    EXPECT_EQ(PgFontLineFamilyColumn(line), c.column);
  }
}

// On the machine's fonts every TrueType family is listed with device font
// 0; the page opens on the first line with no device font chosen.
TEST_F(FontTablePage, EveryInstalledFamilyShowsDeviceFontZero) {
  PerClearFontTableItems(ctx_);
  ASSERT_GT(UisGetDeviceFontCount(ctx_), 1);
  ASSERT_EQ(std::u16string(UisGetDeviceFontName(ctx_, 0)), u"Courier");
  Seen seen;
  look(&seen);
  run_and_confirm();
  EXPECT_EQ(static_cast<int>(seen.families.size()), InstalledFamilies());
  for (const std::u16string &line : seen.families) EXPECT_EQ(PgFontLineDevicePart(line), u"Courier") << narrow(line);
  ASSERT_FALSE(seen.families.empty());
  EXPECT_EQ(seen.family, 0);
  EXPECT_EQ(seen.name, PgFontLineFamilyColumn(seen.families[0]));
  EXPECT_EQ(seen.device, -1);
  EXPECT_EQ(static_cast<int>(seen.devices.size()), UisGetDeviceFontCount(ctx_));
  EXPECT_EQ(seen.devices[0], u"Courier");
}

// A device font chosen for a family stores one record with both names and
// marks the line; device font 0 chosen back removes the record, leaving an
// empty table rather than the printer's default one.
TEST_F(FontTablePage, ChoosingADeviceFontStoresTheFamilyAndDeviceFontZeroRemovesIt) {
  TestFontConfiguration fonts;
  ASSERT_TRUE(fonts.loaded());
  set_printer_defaults({{u"Arial", u"Univers"}});
  PerClearFontTableItems(ctx_);
  const std::u16string sans = Line(u"DejaVu Sans", u"Courier");
  Seen opened, chosen, back;
  look(&opened);
  choose(ControlId::MVX_IDC_TTF_CHOICE_TTF, sans);
  choose(ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT, u"CG Times");
  look(&chosen);
  then([] { PlatUserCall(KeepDialogPicture, const_cast<char *>("font_table_dialog.png")); });
  run_and_confirm();

  for (const std::u16string &line : opened.families) EXPECT_NE(line[0], u'@') << narrow(line);
  EXPECT_NE(std::find(opened.families.begin(), opened.families.end(), sans), opened.families.end());
  EXPECT_EQ(std::find(opened.families.begin(), opened.families.end(), Line(u"DejaVu Sans Mono", u"Courier")),
            opened.families.end());
  EXPECT_EQ(table(), (std::vector<Pair>{{u"DejaVu Sans", u"CG Times"}}));
  ASSERT_GE(chosen.family, 0);
  EXPECT_EQ(chosen.families[static_cast<size_t>(chosen.family)], Line(u"DejaVu Sans", u"CG Times"));
  EXPECT_EQ(chosen.devices[static_cast<size_t>(chosen.device)], u"CG Times");
  EXPECT_EQ(chosen.name, PgFontLineFamilyColumn(sans));

  // Opened again: the family shows its device font, which choosing the
  // family selects in the device list; device font 0 takes it back.
  const std::u16string substituted = Line(u"DejaVu Sans", u"CG Times");
  choose(ControlId::MVX_IDC_TTF_CHOICE_TTF, substituted);
  look(&back);
  choose(ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT, u"Courier");
  run_and_confirm();
  ASSERT_GE(back.device, 0);
  EXPECT_EQ(back.devices[static_cast<size_t>(back.device)], u"CG Times");
  EXPECT_TRUE(table().empty());
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFontTableNum), 0u);
}

// The default button brings the printer's table back and the lines with it.
TEST_F(FontTablePage, TheDefaultButtonRestoresThePrintersTable) {
  TestFontConfiguration fonts;
  ASSERT_TRUE(fonts.loaded());
  set_printer_defaults({{u"Arial", u"Univers"}});
  PerClearFontTableItems(ctx_);
  Seen restored;
  choose(ControlId::MVX_IDC_TTF_CHOICE_TTF, Line(u"DejaVu Sans", u"Courier"));
  choose(ControlId::MVX_IDC_TTF_CHOICE_DEVICEFONT, u"Line Printer");
  then([] { PlatUserClick(ControlId::MVX_IDC_TTF_BUTTON_DEFAULT, 0); });
  look(&restored);
  run_and_confirm();
  EXPECT_EQ(table(), (std::vector<Pair>{{u"Arial", u"Univers"}}));
  const auto has = [&](const std::u16string &line) {
    return std::find(restored.families.begin(), restored.families.end(), line) != restored.families.end();
  };
  EXPECT_TRUE(has(Line(u"Arial", u"Univers")));
  EXPECT_TRUE(has(Line(u"DejaVu Sans", u"Courier")));
}

// The user's font page shows the table without letting it change: the
// device list is disabled, and choosing a family selects its device font
// and scrolls it to the top of that list.
TEST_F(FontTablePage, TheUsersPageScrollsTheDisabledDeviceListToTheFamilysFont) {
  TestFontConfiguration fonts;
  ASSERT_TRUE(fonts.loaded());
  FontPairRecord *records = static_cast<FontPairRecord *>(CfgAlloc(sizeof(FontPairRecord)));
  ASSERT_NE(records, nullptr);
  std::u16string(u"DejaVu Sans").copy(records->trueTypeName, 31);
  std::u16string(u"Kestro Gothic").copy(records->deviceName, 31);
  ASSERT_EQ(UisReplaceFontTable(ctx_, 1, records), 1);
  Seen seen;
  choose(ControlId::MVX_IDC_TTF_CHOICE_TTF, Line(u"DejaVu Sans", u"Kestro Gothic"));
  look(&seen);
  run_and_confirm(PageId::MVX_IDD_DIALOG_USER_TTF);
  EXPECT_FALSE(seen.devicesEnabled);
  ASSERT_GE(seen.device, 0);
  EXPECT_EQ(seen.devices[static_cast<size_t>(seen.device)], u"Kestro Gothic");
  EXPECT_EQ(seen.deviceTop, seen.device);
  EXPECT_EQ(seen.name, PgFontLineFamilyColumn(Line(u"DejaVu Sans", u"")));
  EXPECT_EQ(table(), (std::vector<Pair>{{u"DejaVu Sans", u"Kestro Gothic"}}));
}

// The table from a list's lines: only lines off device font 0, in list
// order, the family without its padding; a family filling its column keeps
// all 31 characters.
TEST_F(FontTablePage, TheStoredTableHoldsTheLinesOffDeviceFontZero) {
  const std::u16string full(31, u'W');
  const struct {
    const char *what;
    std::vector<std::u16string> lines;
    std::vector<Pair> stored;
  } cases[] = {
      {"no substitution", {Line(u"Arial", u"Courier"), Line(u"Times", u"Courier")}, {}},
      {"two in list order",
       {Line(u"Zeta", u"Univers"), Line(u"Arial", u"Courier"), Line(u"Alpha", u"CG Times")},
       {{u"Zeta", u"Univers"}, {u"Alpha", u"CG Times"}}},
      {"a full family column", {Line(full.c_str(), u"Letter Gothic")}, {{full, u"Letter Gothic"}}},
  };
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::u16string &line : c.lines) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    EXPECT_EQ(PgSaveFontTable(ctx_, list), 1);
    EXPECT_EQ(table(), c.stored);
  }
  DestroyWindow(list);
}

}  // namespace
}  // namespace melv::test
