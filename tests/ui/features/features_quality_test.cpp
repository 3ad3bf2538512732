// Feature module 3 on the model's pages: the colour-profile header test and
// its judge-hook item, the user quality dialogs bound by object kind (the
// sample picture's balance items with them), the cleared mode choices, the
// profile list's add, offer and delete commands with the list's choice,
// the add dialog's emptied texts, the measure and focus requests, and the
// user quality sets of the print-quality page: choosing, switching on,
// drawing (which leaves the settings as they were) and saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/color_matching.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/control_extra.hpp"
#include "core/model_names.hpp"
#include "core/settings_queries.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "feature_module_helpers.hpp"
#include "file_helpers.hpp"
#include "hand_rules.hpp"
#include "list_transfers.hpp"
#include "memory_surface.hpp"
#include "png_picture.hpp"
#include "merge_helpers.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/text.h"
#include "ui64/controls/control_extra.hpp"
#include "ui64/features/quality/colour_profile_header.hpp"
#include "ui64/features/quality/quality_module.hpp"
#include "ui64/features/quality/quality_user_list.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/resources/page_runtime.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// A profile header with the fields the test reads, the rest zero.
std::string ProfileBytes(const char *cmm = "MELV", const char *deviceClass = "prtr", const char *space = "RGB ",
                         const char *signature = "acsp", const char *maker = "KSTR", size_t size = 128) {
  // Fields that do not fit in size are cut. With size 51 the maker loses its last byte, and with
  // 52 the header ends exactly after the maker (48 + 4).
  std::string bytes(size, '\0');
  // Copies four characters without a terminator and stops at the string's end, so a short size
  // truncates fields instead of writing past the buffer.
  const auto put = [&](size_t at, const char *field) {
    for (size_t i = 0; i < 4 && at + i < size; ++i) bytes[at + i] = field[i];
  };
  put(4, cmm);
  put(12, deviceClass);
  put(20, space);
  put(36, signature);
  put(48, maker);
  return bytes;
}

// Installs the quality module. It also keeps the language code, which profile sections and keys
// are named with, and makes a popup window as parent of the controls that tests create.
class QualityModule : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulQualityOnEvent, PgQualityOnCommand, PgQualityOnControl));
    language_ = CfgGetLanguageCode(ctx_);
    parent_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  }
  void TearDown() override {
    // The handles given to the model's controls are cleared before the parent is destroyed, which
    // destroys its children. This way no descriptor keeps a handle past the test. Page resources
    // are released before the base fixture ends the context.
    for (ControlDescriptor *control : windowed_) control->window = nullptr;
    DestroyWindow(parent_);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }

  PageDescriptor *page(PageId id) { return CfgFindPage(ctx_, id); }
  ControlDescriptor *control(PageId pageId, ControlId id) { return CfgFindControlById(ctx_, page(pageId), id); }
  // The model's control given a child window of the test's page window.
  ControlDescriptor *with_window(PageId pageId, ControlId id, const char16_t *windowClass, DWORD style = 0) {
    ControlDescriptor *found = control(pageId, id);
    if (!found) return nullptr;
    // The child's id is the control id, so WM_COMMAND and GetDlgItem find it by that id.
    found->window = CreateWindowExW(0, windowClass, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent_,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    // Recorded so that TearDown can clear the handle before the window goes.
    windowed_.push_back(found);
    return found;
  }
  // Returns 0 when the control is missing or unbound, so a missing binding fails the comparison
  // instead of crashing.
  uint16_t bound(PageId pageId, ControlId id) {
    const ControlDescriptor *found = control(pageId, id);
    return found && found->item ? found->item->id : 0;
  }
  // Sends a module command with no data and returns its result (1 when handled).
  uint32_t command(uint16_t code) { return PgQualityOnCommand(ctx_, code, nullptr); }
  // Sends a page-level message with no target control.
  intptr_t page_message(PageId pageId, uint32_t message, intptr_t second = 0) {
    return PgQualityOnControl(ctx_, page(pageId), nullptr, message, 0, second, nullptr);
  }
  intptr_t control_message(PageId pageId, ControlDescriptor *target, uint32_t message, uintptr_t first,
                           intptr_t second = 0) {
    return PgQualityOnControl(ctx_, page(pageId), target, message, first, second, nullptr);
  }

  // Profiles "P0".."P<n-1>" in the per-printer ini.
  std::u16string section(int n) { return u"ColorMatching" + Number(n) + language_; }
  // Each profile i gets its name under kdmColorMatchingMode and its path under wdmColorProfilePath
  // in its own section, and CmmCount goes into the language section. Sections from an earlier,
  // larger call stay in the file, because only CmmCount bounds them.
  void profiles(int n) {
    for (int i = 0; i < n; ++i) {
      CfgIniWriteString(section(i).c_str(), u"kdmColorMatchingMode", (u"P" + Number(i)).c_str(), ini_.c_str());
      CfgIniWriteString(section(i).c_str(), u"wdmColorProfilePath", (u"C:\\p" + Number(i) + u".ncm").c_str(),
                        ini_.c_str());
    }
    CfgIniWriteString(language_.c_str(), u"CmmCount", Number(n).c_str(), ini_.c_str());
  }
  std::u16string profile_name(int n) {
    char16_t value[300] = {};
    CfgIniReadString(section(n).c_str(), u"kdmColorMatchingMode", u"<none>", value, 300, ini_.c_str());
    return value;
  }
  // Fills the module's transfer buffers, cutting the text at kCmmTextChars, just as the profile
  // dialogs leave them.
  void transfer(const std::u16string &name, const std::u16string &path) {
    lstrcpynW(RulGetCmmProfileName(ctx_), name.c_str(), kCmmTextChars);
    lstrcpynW(RulGetCmmProfilePath(ctx_), path.c_str(), kCmmTextChars);
  }

  // Quality set k's file sets the brightness to k + 1 and names it.
  void quality_sets(int n) {
    for (int k = 0; k < n; ++k) {
      const std::u16string path = file(u"quality" + Number(k) + u".nsq");
      // Brightness k + 1 is exported as set k's file: set 0 holds 1 and set 2 holds 3. Loading a
      // set therefore shows which file was read.
      CfgSetItemValue(ctx_, item::kdmBrightness, static_cast<uint64_t>(k + 1));
      ASSERT_EQ(PerExportSettings(ctx_->printer, path.c_str(), kFileQualitySet, ctx_), 1);
      put_printer_key(u"QualityList" + Number(k), path);
      put_printer_key(u"QualityList" + Number(k) + u"Name", u"Set " + Number(k));
    }
    // QualityCount bounds the list, just as CmmCount does for profiles.
    put_printer_key(u"QualityCount", Number(n));
  }
  void put_printer_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), ini_.c_str()));
  }
  // A copy of the whole settings buffer, used to check that an operation left every byte as it
  // was.
  std::vector<uint8_t> settings() const { return {ctx_->buffer, ctx_->buffer + kSettingsBufferSize}; }

  std::u16string language_;
  HWND parent_ = nullptr;
  std::vector<ControlDescriptor *> windowed_;
};

TEST_F(QualityModule, TheHeaderTestComparesEachFieldAndRefusesShortOrMissingFiles) {
  struct Case {
    const char *what;
    std::string bytes;
    int passes;
  };
  // The default size is 128. Size 52 is the header cut right after the maker field and still
  // passes, while 51 cuts the maker's last byte and fails.
  const Case cases[] = {
      {"the driver's own printer profile", ProfileBytes(), 1},
      {"exactly the header's bytes", ProfileBytes("MELV", "prtr", "RGB ", "acsp", "KSTR", 52), 1},
      {"another module's profile", ProfileBytes("ADBE"), 0},
      {"a monitor profile", ProfileBytes("MELV", "mntr"), 0},
      {"an XYZ connection space", ProfileBytes("MELV", "prtr", "XYZ "), 0},
      {"RGB without its blank", ProfileBytes("MELV", "prtr", "RGBX"), 0},
      {"no ICC file signature", ProfileBytes("MELV", "prtr", "RGB ", "acsq"), 0},
      {"another maker's", ProfileBytes("MELV", "prtr", "RGB ", "acsp", "KSTX"), 0},
      {"cut in the maker field", ProfileBytes("MELV", "prtr", "RGB ", "acsp", "KSTR", 51), 0},
      {"empty", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(put_file(u"C:\\profile.ncm", c.bytes));
    EXPECT_EQ(PgCheckColorProfileHeader(u"C:\\profile.ncm"), c.passes);
  }
  // A missing file and a null path both give 0 instead of failing.
  EXPECT_EQ(PgCheckColorProfileHeader(u"C:\\missing.ncm"), 0);
  EXPECT_EQ(PgCheckColorProfileHeader(nullptr), 0);
}

TEST_F(QualityModule, TheLongestPathIsOpenedAndALongerOneFailsSafely) {
  // C:\ + 120 + \ + 120 + \ = 245 bytes; a name of 14 gives the longest
  // path a file can have (259 and its terminator).
  const std::u16string folder = u"C:\\" + std::u16string(120, u'a') + u"\\" + std::u16string(120, u'b') + u"\\";
  // The parent directory is created first, because each CreateDirectoryW call makes only one
  // level.
  ASSERT_TRUE(CreateDirectoryW(folder.substr(0, 123).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::u16string fits = folder + u"0123456789.ncm";
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_TRUE(put_file(fits.c_str(), ProfileBytes()));
  EXPECT_EQ(PgCheckColorProfileHeader(fits.c_str()), 1);
  for (size_t length : {260u, 261u, 1025u, 5000u}) {
    // folder is 245 units long, so for a length of 260 the name is 15 'c's. No such files exist,
    // and each longer path, up to 5000 units, must just give 0.
    const std::u16string longer = folder + std::u16string(length - folder.size(), u'c');
    EXPECT_EQ(PgCheckColorProfileHeader(longer.c_str()), 0) << length;
  }
}

TEST_F(QualityModule, ThePathItemPassesItsJudgeHookOnlyWithAGoodProfile) {
  ASSERT_TRUE(put_file(u"C:\\good.ncm", ProfileBytes()));
  ASSERT_TRUE(put_file(u"C:\\xyz.ncm", ProfileBytes("MELV", "prtr", "XYZ ")));
  const struct {
    const char16_t *path;
    uint32_t judged;
  } cases[] = {{u"C:\\good.ncm", 1}, {u"C:\\xyz.ncm", 0}, {u"C:\\missing.ncm", 0}, {u"", 0}};
  for (const auto &c : cases) {
    // The hook judges the path currently in the transfer buffer. An empty path gives 0, just as a
    // missing file does.
    transfer(u"Proof", c.path);
    EXPECT_EQ(PgJudgeHookValue(ctx_, item::wdmJudgeHookUcf22), c.judged) << Narrow(c.path);
  }
  // The other hook items stay the settings library's: the full list.
  profiles(16);
  // With sixteen profiles stored, the Ucf21 hook still gives 1.
  EXPECT_EQ(PgJudgeHookValue(ctx_, item::wdmJudgeHookUcf21), 1u);
}

TEST_F(QualityModule, TheUserQualityDialogsBindTheAdjustedObjectsItems) {
  UiMarkItemRefreshFlags(ctx_);
  // The sample control on the balance page keeps a list of dependent items in its control extra,
  // and binding fills that list along with the dialogs.
  const ControlDescriptor *sample =
      control(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SAMPLE);
  ASSERT_NE(sample, nullptr);
  struct Case {
    const char *what;
    uint64_t mode, object, type;
    // dithering, colour mode, intent and revision (1021), brightness bar
    // and edit (1038), the profile choice (4010)
    std::vector<uint16_t> items;
    std::vector<uint16_t> sampleItems;
  };
  // In mode 1 each object has its own items, with ids stepping down by one from images to lines to
  // text. Type 0 takes intent 132, the same id that mode 0 uses. Mode 0 binds one set whatever the
  // object is.
  const Case cases[] = {
      {"images, type 1", 1, 2, 1, {969, 966, 960, 1075, 972, 972, 963}, {972, 975, 978, 981, 984, 987}},
      {"lines, type 2", 1, 1, 2, {968, 965, 959, 1059, 971, 971, 962}, {971, 974, 977, 980, 983, 986}},
      {"text, type 0: the common intent", 1, 0, 0, {967, 964, 132, 1043, 970, 970, 961},
       {970, 973, 976, 979, 982, 985}},
      {"one setting for the page", 0, 2, 1, {137, 134, 132, 163, 138, 138, 133}, {138, 139, 140, 141, 142, 143}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CfgSetItemValue(ctx_, item::kdmAdjustMode, c.mode);
    CfgSetItemValue(ctx_, item::kdmAdjustObject, c.object);
    CfgSetItemValue(ctx_, item::kdmICMType, c.type);
    // The change marks are cleared so that the check at the end of the loop shows the
    // initialisation marked each bound item as changed.
    CfgClearChangeMarks(ctx_);
    // The module binds the items on WM_INITDIALOG but leaves the message unclaimed (0), so default
    // processing still runs.
    EXPECT_EQ(page_message(PageId::MVX_IDD_DIALOG_USER_PQC, WM_INITDIALOG), 0) << "not claimed";
    const std::vector<uint16_t> items{
        bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_DITHERING),
        bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_GLAYMODE),
        bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_ICM_CHOICE_INTENT),
        bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_OTHERS_CHOICE_COLORREVISION),
        bound(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS),
        bound(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS),
        bound(PageId::MVX_IDD_DIALOG_USER_ICMMODE, ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE)};
    EXPECT_EQ(items, c.items);
    const auto *list = UiGetControlExtra<ExtraDependentItems>(sample);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(list->items, list->items + 6), c.sampleItems);
    for (uint16_t id : c.items) EXPECT_EQ(CfgFindDescriptor(ctx_, id)->state & kStateChangeMask, 1) << id;
  }
  // An adjustment mode of neither kind binds nothing.
  CfgSetItemValue(ctx_, item::kdmAdjustMode, 2);
  CfgSetItemValue(ctx_, item::kdmAdjustObject, 2);
  page_message(PageId::MVX_IDD_DIALOG_USER_PQC, WM_INITDIALOG);
  EXPECT_EQ(bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_DITHERING), 137);
  // Command 109 follows the object (here the image's), the intent the type.
  CfgSetItemValue(ctx_, item::kdmAdjustMode, 1);
  CfgSetItemValue(ctx_, item::kdmICMType, 2);
  EXPECT_EQ(command(kCommandShowAdjustedQuality), 1u);
  // 987 is the last of the image set's sample items in the cases above, so the command bound the
  // balance page for object 2.
  EXPECT_EQ(bound(PageId::MVX_IDD_DIALOG_USER_BALANCE, ControlId::MVX_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEB), 987);
  EXPECT_EQ(bound(PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_ICM_CHOICE_INTENT), 960);
}

TEST_F(QualityModule, TheModeAndDensityChoicesAreLeftWithoutASelection) {
  struct Case {
    PageId page;
    ControlId control;
    uint16_t command;
    uint32_t message;  // the page-level message that clears it, 0 for none
  };
  for (const Case &c :
       {Case{PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_CHOICE_MODE, kCommandClearQualityMode, 0},
        Case{PageId::MVX_IDD_DIALOG_DENSITY, ControlId::MVX_IDC_DENSITY_CHOICE_TYPE_DENSITY, kCommandClearDensityType,
             WM_INITDIALOG}}) {
    SCOPED_TRACE(c.control);
    ControlDescriptor *choice = with_window(c.page, c.control, u"COMBOBOX", CBS_DROPDOWNLIST);
    ASSERT_NE(choice, nullptr);
    for (const char16_t *text : {u"one", u"two"})
      SendMessageW(choice->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Round 0 clears the selection by command. A second round runs only when the page has a
    // clearing message, which only the density page has here.
    for (int round = 0; round < (c.message ? 2 : 1); ++round) {
      // A selection is set before each clearing, so a clearing that did nothing would leave index
      // 1 and fail.
      SendMessageW(choice->window, CB_SETCURSEL, 1, 0);
      if (round == 0) {
        EXPECT_EQ(command(c.command), 1u);
      } else {
        page_message(c.page, c.message);
      }
      // CB_ERR means no entry is selected.
      EXPECT_EQ(SendMessageW(choice->window, CB_GETCURSEL, 0, 0), CB_ERR);
    }
  }
}

TEST_F(QualityModule, ASeventeenthProfileIsRefusedWithItsMessage) {
  struct Case {
    int count;
    const char16_t *max;
    int after;
    bool refused;
  };
  // Fifteen profiles take a sixteenth. At sixteen, the add is refused with string 10079 and the
  // count stays. The third case writes CmmMax "4", which makes four profiles already the limit.
  for (const Case &c : {Case{15, nullptr, 16, false}, Case{16, nullptr, 16, true}, Case{4, u"4", 4, true}}) {
    SCOPED_TRACE(c.count);
    PlatUserReset();
    profiles(c.count);
    CfgIniWriteString(language_.c_str(), u"CmmMax", c.max, ini_.c_str());
    transfer(u"Proof", u"C:\\proof.ncm");
    EXPECT_EQ(command(kCommandAddCmmProfile), 1u);
    EXPECT_EQ(RulGetCmmCount(ctx_), c.after);
    EXPECT_EQ(shown_texts(), c.refused ? std::vector<std::u16string>{string(10079)} : std::vector<std::u16string>{});
    if (!c.refused) {
      // An accepted profile is written at the next index, which is the old count.
      EXPECT_EQ(profile_name(c.count), u"Proof");
    }
  }
}

TEST_F(QualityModule, TheProfileListsChoiceFollowsAddAndDelete) {
  ControlDescriptor *list = with_window(PageId::MVX_IDD_DIALOG_USER_ICMMODE,
                                        ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE, u"COMBOBOX", CBS_DROPDOWNLIST);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->item, nullptr);
  // The list's first entry is a choice of the node (option 7), then P0-P3.
  // A profile is the one the entry picked stands for, else the item's.
  for (uint32_t data : {7u, 565u, 566u, 567u, 568u}) {
    const auto index = SendMessageW(list->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    SendMessageW(list->window, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
  }
  struct Case {
    const char *what;
    uint16_t command;
    uint64_t selected;  // the list item's value before
    int entry;          // the entry picked in the list, -1 none
    int count;          // after
    uint64_t chosen;    // the list item's value after
    std::u16string second, third;
  };
  // The selected values are 200 + the profile's index. Deleting P3 (203), the last, falls back to
  // option 7. Deleting P1 (201) keeps 201, now naming the shifted P2. With option 7 and no pick,
  // nothing is deleted. Picking entry 2 (566, P1) deletes P1, so index 2 becomes P3. Picking entry
  // 3 (567, P2) modifies P2 to "Proof". An offered add makes five profiles and chooses 204, the
  // new last.
  const Case cases[] = {
      {"deleting the selected last selects the first entry", kCommandDeleteCmmProfile, 203, -1, 3, 7, u"P2", u"<none>"},
      {"deleting one in the middle keeps the position", kCommandDeleteCmmProfile, 201, -1, 3, 201, u"P3", u"<none>"},
      {"deleting with nothing of the list selected", kCommandDeleteCmmProfile, 7, -1, 4, 7, u"P2", u"P3"},
      {"deleting the profile of the entry picked", kCommandDeleteCmmProfile, 7, 2, 3, 7, u"P3", u"<none>"},
      {"modifying the profile of the entry picked", kCommandModifyCmmProfile, 7, 3, 4, 7, u"Proof", u"P3"},
      {"an offered add selects the new last", kCommandOfferAddCmmProfile, 201, -1, 5, 204, u"P2", u"P3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    profiles(4);
    transfer(u"Proof", u"C:\\proof.ncm");
    // WPARAM -1 removes any selection, which is the "no entry picked" case.
    SendMessageW(list->window, CB_SETCURSEL, static_cast<WPARAM>(c.entry), 0);
    CfgWriteItemValue(ctx_, list->item, c.selected);
    EXPECT_EQ(command(c.command), 1u);
    EXPECT_EQ(RulGetCmmCount(ctx_), c.count);
    EXPECT_EQ(CfgReadItemValue(ctx_, list->item), c.chosen);
    EXPECT_EQ(profile_name(2), c.second);
    if (c.count > 3) {
      EXPECT_EQ(profile_name(3), c.third);
    }
  }
}

TEST_F(QualityModule, TheProfileChoiceListsAllowedChoicesAndTheListsProfilesByName) {
  profiles(2);
  ControlDescriptor *list = with_window(PageId::MVX_IDD_DIALOG_USER_ICMMODE,
                                        ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE, u"COMBOBOX", CBS_DROPDOWNLIST);
  ASSERT_NE(list, nullptr);
  // Choice 6 and profile 0 are excluded while the type is 1; profile 2 is
  // past the list, which ends the walk before choice 8.
  const Equals holds{item::kdmICMType, 1};
  CfgSetItemValue(ctx_, item::kdmICMType, 1);
  HandListNode choices;
  // The node offers options 6, 7, 565, 566, 567 and 8, under the condition that the ICM type
  // equals 1, with 6 and 565 passed as the third argument.
  list->node = choices.build({6, 7, 565, 566, 567, 8}, holds.link(), {6, 565});
  CfgClearChangeMarks(ctx_);
  // The recorder is emptied so that only the events of this initialisation are counted.
  EventRecorder::events().clear();
  EXPECT_EQ(control_message(PageId::MVX_IDD_DIALOG_USER_ICMMODE, list, WM_INITDIALOG, 0), 1);
  std::vector<std::pair<std::u16string, LRESULT>> entries;
  for (LRESULT i = 0, n = SendMessageW(list->window, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char16_t text[128] = {};
    SendMessageW(list->window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text, SendMessageW(list->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  }
  // Only option 7, P0 (565) and P1 (566) are listed. Option 6 is left out, option 567 is past the
  // two stored profiles, and option 8 after it is not reached.
  const std::vector<std::pair<std::u16string, LRESULT>> expected{{string(7), 7}, {u"P0", 565}, {u"P1", 566}};
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(EventRecorder::only({kEventFixColorMatchingChoices}).size(), 1u);
  // Filling the list marks the list's item as changed.
  EXPECT_EQ(list->item->state & kStateChangeMask, 1);

  // A pick loads the profile the entry stands for; another choice none.
  const struct {
    int entry;
    const char16_t *name, *path;
  } picks[] = {{2, u"P1", u"C:\\p1.ncm"}, {0, u"", u""}};
  for (const auto &pick : picks) {
    // The buffers are filled with other text first, so the check shows that the pick overwrote
    // them.
    transfer(u"typed", u"C:\\typed.ncm");
    SendMessageW(list->window, CB_SETCURSEL, static_cast<WPARAM>(pick.entry), 0);
    EXPECT_EQ(control_message(PageId::MVX_IDD_DIALOG_USER_ICMMODE, list, WM_COMMAND,
                              MAKEWPARAM(ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE, CBN_SELCHANGE),
                              reinterpret_cast<intptr_t>(list->window)),
              1);
    EXPECT_EQ(std::u16string(RulGetCmmProfileName(ctx_)), pick.name) << pick.entry;
    EXPECT_EQ(std::u16string(RulGetCmmProfilePath(ctx_)), pick.path) << pick.entry;
  }
}

// The add and the modify dialog alike.
TEST_F(QualityModule, TheProfileDialogsStartWithEmptyTextsOnceAsked) {
  for (PageId page : {PageId::MVX_IDD_CMMADDPROFILE, PageId::MVX_IDD_CMMMODPROFILE}) {
    SCOPED_TRACE(page);
    transfer(u"Proof", u"C:\\proof.ncm");
    // With no update requested, a paint leaves the buffers untouched.
    page_message(page, WM_PAINT);
    EXPECT_EQ(std::u16string(RulGetCmmProfileName(ctx_)), u"Proof") << "not asked";
    // With update bit 0x10000000 pending, the paint empties both buffers, returns 0 and clears the
    // bit. A later paint without a new request would not empty them again.
    CfgRequestUpdate(ctx_, 0x10000000);
    EXPECT_EQ(page_message(page, WM_PAINT), 0);
    EXPECT_EQ(std::u16string(RulGetCmmProfileName(ctx_)), u"");
    EXPECT_EQ(std::u16string(RulGetCmmProfilePath(ctx_)), u"");
    EXPECT_EQ(CfgGetPendingUpdates(ctx_) & 0x10000000, 0u);
  }
}

TEST_F(QualityModule, TheUserSetListIsMeasuredTwiceAsHighAndNameFieldsTakeTheFocus) {
  struct Case {
    UINT id;
    UINT height;
    intptr_t claimed;
  };
  // Only the user-type list is claimed, and its height is doubled from 16 to 32. Id 2135 is not
  // claimed and keeps 16. The calls pass no context or page, because the list is measured before
  // the page has one.
  for (const Case &c : {Case{ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, 32, 1}, Case{2135, 16, 0}}) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = c.id;
    measure.itemHeight = 16;
    EXPECT_EQ(PgQualityOnControl(nullptr, nullptr, nullptr, WM_MEASUREITEM, 0, reinterpret_cast<intptr_t>(&measure),
                                 nullptr),
              c.claimed);
    EXPECT_EQ(measure.itemHeight, c.height);
  }
  for (const auto &[pageId, edit] :
       {std::pair<PageId, ControlId>{PageId::MVX_IDD_DIALOG_USER_PQC, ControlId::MVX_IDC_USER_QUALITY_EDIT_NAME},
        {PageId::MVX_IDD_DIALOG_SAVE_USER, ControlId::MVX_IDC_SAVE_USER_EDIT_NAME}}) {
    HWND window = CreateWindowExW(0, u"STATIC", u"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND field = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(edit)), nullptr, nullptr);
    // The module finds the edit through the page's window, so the window is set before the message
    // is sent and unset before it is destroyed.
    UiSetPageWindow(page(pageId), window);
    // Message 32775, sent to the page, puts the focus on the page's name edit and is claimed with
    // 1.
    EXPECT_EQ(page_message(pageId, 32775), 1);
    EXPECT_EQ(GetFocus(), field) << pageId;
    UiSetPageWindow(page(pageId), nullptr);
    DestroyWindow(window);
  }
}

class UserQualitySets : public QualityModule {
 protected:
  void SetUp() override {
    QualityModule::SetUp();
    // Three sets are made, with brightness 1 to 3 in set 0 to set 2 (see quality_sets).
    quality_sets(3);
    list_ = with_window(PageId::MVX_IDD_PRINTQUALITY, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, u"LISTBOX",
                        LBS_OWNERDRAWFIXED | LBS_NOTIFY);
    check_ = with_window(PageId::MVX_IDD_PRINTQUALITY, ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER, u"BUTTON",
                         BS_AUTOCHECKBOX);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(check_, nullptr);
    // The model leaves the box unbound; the page's box shows kdmUseUserMacro.
    check_->item = CfgFindDescriptor(ctx_, item::kdmUseUserMacro);
    list_->item = CfgFindDescriptor(ctx_, item::kdmUserPrintMacro);
    // Entry n's data is kUserQualityFirstOption + n, the option a drawn entry and a pick are told
    // apart by.
    for (uint32_t n = 0; n < 3; ++n) {
      SendMessageW(list_->window, LB_ADDSTRING, 0, 0);
      SendMessageW(list_->window, LB_SETITEMDATA, n, kUserQualityFirstOption + n);
    }
    // Brightness is reset to 0 so that loading any set shows as 1, 2 or 3.
    CfgSetItemValue(ctx_, item::kdmBrightness, 0);
  }
  // Sends a WM_COMMAND notification to the print-quality page as if it came from the target
  // control's window.
  intptr_t list_command(ControlDescriptor *target, uint16_t code) {
    return control_message(PageId::MVX_IDD_PRINTQUALITY, target, WM_COMMAND, MAKEWPARAM(target->id, code),
                           reinterpret_cast<intptr_t>(target->window));
  }
  ControlDescriptor *list_ = nullptr;
  ControlDescriptor *check_ = nullptr;
};

TEST_F(UserQualitySets, DrawingAnEntryShowsTheSetsNameAndLeavesTheSettings) {
  // The set name is written before the snapshot, so a draw that overwrote it would show up in the
  // comparison.
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmUserSetName), u"mine");
  const std::vector<uint8_t> before = settings();
  constexpr int kWidth = 200, kHeight = 32;
  struct Case {
    UINT entry;
    UINT state;
    int background;
  };
  for (const Case &c : {Case{1, ODS_SELECTED, COLOR_HIGHLIGHT}, Case{2, 0, COLOR_WINDOW}}) {
    // The surface starts in RGB(1, 2, 3), so any pixel the drawing leaves alone keeps that colour.
    MemorySurface surface(kWidth, kHeight, RGB(1, 2, 3));
    DRAWITEMSTRUCT entry{};
    entry.CtlType = ODT_LISTBOX;
    entry.CtlID = ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE;
    entry.itemID = c.entry;
    entry.itemData = kUserQualityFirstOption + c.entry;
    entry.itemAction = ODA_DRAWENTIRE;
    entry.itemState = c.state;
    entry.hDC = surface.dc();
    entry.rcItem = {0, 0, kWidth, kHeight};
    EXPECT_EQ(control_message(PageId::MVX_IDD_PRINTQUALITY, list_, WM_DRAWITEM,
                              ControlId::MVX_IDC_PRINTQUALITY_CHOICE_USER_TYPE, reinterpret_cast<intptr_t>(&entry)),
              1);
    EXPECT_EQ(settings(), before) << c.entry;
    const COLORREF back = GetSysColor(c.background);
    // A pixel near the top right corner must be the background: the highlight colour for a
    // selected entry and the window colour otherwise.
    EXPECT_EQ(GetPixel(surface.dc(), kWidth - 2, 1), back);
    bool text = false;
    // The scan starts at x = 32 + 10 = 42. The square picture box is about as wide as the row is
    // high, so any pixel here differing from the background is the set's name.
    for (int x = kHeight + 10; x < kWidth - 4; ++x)
      for (int y = 0; y < kHeight; ++y) text = text || GetPixel(surface.dc(), x, y) != back;
    EXPECT_TRUE(text) << "the name right of the picture box";
  }
}

TEST_F(UserQualitySets, ChoosingOrSwitchingOnASetAppliesIt) {
  // Selecting row 2 and notifying the module applies set 2: brightness 3 and the name "Set 2".
  SendMessageW(list_->window, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(list_command(list_, LBN_SELCHANGE), 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), 3u);
  std::u16string name(64, u'\0');
  CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmUserSetName), name.data());
  EXPECT_EQ(name.c_str(), std::u16string(u"Set 2"));

  // The box switched on applies the selected set; a state equal to the
  // item's is not the module's.
  SendMessageW(list_->window, LB_SETCURSEL, 1, 0);
  CfgSetItemValue(ctx_, item::kdmUseUserMacro, 0);
  SendMessageW(check_->window, BM_SETCHECK, BST_UNCHECKED, 0);
  // The box is unchecked while the item is already 0, so the states match and the click is left
  // unclaimed (0), with brightness still 3.
  EXPECT_EQ(list_command(check_, BN_CLICKED), 0);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), 3u);
  SendMessageW(check_->window, BM_SETCHECK, BST_CHECKED, 0);
  // Checking the box while the item is 0 applies the selected row, set 1, so brightness becomes 2.
  EXPECT_EQ(list_command(check_, BN_CLICKED), 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), 2u);
}

TEST_F(UserQualitySets, TheSetInForceIsSelectedLoadedAndSaved) {
  struct Case {
    uint64_t use, value;
    int selection;
    uint64_t brightness;
  };
  // For these three sets the row is the macro value minus 32. Use 1 with 33 selects row 1 and
  // loads its brightness 2. Use 0 with 34 selects row 2 but loads nothing. 31 and 40 name no row,
  // so nothing is selected or loaded.
  const Case cases[] = {{1, 33, 1, 2}, {0, 34, 2, 0}, {1, 31, -1, 0}, {1, 40, -1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    CfgSetItemValue(ctx_, item::kdmBrightness, 0);
    CfgSetItemValue(ctx_, item::kdmUseUserMacro, c.use);
    CfgSetItemValue(ctx_, item::kdmUserPrintMacro, c.value);
    EXPECT_EQ(command(kCommandSelectUserQualitySet), 1u);
    EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), c.selection);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), c.brightness);
  }
  // Loading the set in force takes its name with it; without a set in
  // force nothing is loaded.
  for (const uint64_t use : {0u, 1u}) {
    CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmUserSetName), u"mine");
    CfgSetItemValue(ctx_, item::kdmUseUserMacro, use);
    CfgSetItemValue(ctx_, item::kdmUserPrintMacro, 34);
    EXPECT_EQ(command(kCommandLoadUserQualitySet), 1u);
    std::u16string name(64, u'\0');
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmUserSetName), name.data());
    EXPECT_EQ(name.c_str(), std::u16string(use ? u"Set 2" : u"mine")) << use;
  }
  // Saved into set 1's file while that set is in force, never otherwise.
  CfgSetItemValue(ctx_, item::kdmUserPrintMacro, 33);
  CfgSetItemValue(ctx_, item::kdmBrightness, 9);
  CfgSetItemValue(ctx_, item::kdmUseUserMacro, 0);
  EXPECT_EQ(command(kCommandSaveUserQualitySet), 1u);
  // Set 1's file still gives 2 after the save with use 0, which shows that save wrote nothing.
  CfgApplyQualityEntry(ctx_, 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), 2u);
  CfgSetItemValue(ctx_, item::kdmBrightness, 9);
  CfgSetItemValue(ctx_, item::kdmUseUserMacro, 1);
  EXPECT_EQ(command(kCommandSaveUserQualitySet), 1u);
  CfgSetItemValue(ctx_, item::kdmBrightness, 0);
  // With use 1 the save wrote brightness 9 into set 1's file, and loading it brings 9 back.
  CfgApplyQualityEntry(ctx_, 1);
  EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), 9u);
}

// The user quality dialogs as the button runs them: accepted or not, with
// the save dialog's type naming set 2 and the settings the user made.
struct QualityDialogRun {
  // Static, because the hook is a plain function pointer: the accepted outcome comes in through
  // this field.
  static inline int accepted = 0;
  // The pages run through the hook go out through this list, so the test can check which dialog
  // the button ran.
  static inline std::vector<uint16_t> pages;
  static int Run(SettingsContext *context, uint16_t, PageId pageId, HWND) {
    pages.push_back(pageId);
    // Option 6139 is the save dialog's type value that names set 2. An accepted run must therefore
    // store the settings as set 2.
    CfgSetItemOption(context, item::wdmUserSetType, 6139);
    CfgSetItemValue(context, item::kdmBrightness, 7);
    context->work->sheet.applied = static_cast<uint8_t>(accepted);
    // As the dialog's end releases the rule dialog's mark.
    context->work->pages.ruleDialogOpen = 0;
    // The return value follows the accepted flag, so the same hook serves both cases.
    return accepted ? IDOK : IDCANCEL;
  }
};

TEST_F(UserQualitySets, TheButtonSavesTheAcceptedDialogsAsTheSetTheyName) {
  ControlDescriptor *button =
      with_window(PageId::MVX_IDD_PRINTQUALITY, ControlId::MVX_IDC_PRINTQUALITY_BUTTON_USER, u"BUTTON");
  ASSERT_NE(button, nullptr);
  // The button's node is looked up by its name index and must exist for the click to reach the
  // hook.
  button->node = CfgFindUiNode(ctx_, static_cast<uint16_t>(button->nameIndex));
  ASSERT_NE(button->node, nullptr);
  // The library's hooks are copied and only runSubDialog is replaced. The hooks are reset with
  // nullptr at the end.
  UiHooks hooks = UiLibraryHooks();
  hooks.runSubDialog = QualityDialogRun::Run;
  UiSetHooks(&hooks);
  SendMessageW(list_->window, LB_SETCURSEL, 0, 0);
  for (const int accepted : {0, 1}) {
    SCOPED_TRACE(accepted);
    QualityDialogRun::accepted = accepted;
    QualityDialogRun::pages.clear();
    // Macro 32 is set 0. An accepted run moves it to 34 (set 2), and a cancelled run leaves 32.
    CfgSetItemValue(ctx_, item::kdmUserPrintMacro, 32);
    EXPECT_EQ(list_command(button, BN_CLICKED), 1);
    EXPECT_EQ(QualityDialogRun::pages, std::vector<uint16_t>{1021});
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmUserPrintMacro), accepted ? 34u : 32u) << "set 2 chosen";
    CfgSetItemValue(ctx_, item::kdmBrightness, 0);
    // Set 2's file holds 7 after an accepted run. After a cancel it keeps its exported 3.
    CfgApplyQualityEntry(ctx_, 2);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmBrightness), accepted ? 7u : 3u) << "set 2's file";
  }
  UiSetHooks(nullptr);
}

TEST_F(UserQualitySets, TheFilledListIsKeptForReview) {
  // Rows are made 32 high, as the page measures them, so the highlighted band can be located.
  SendMessageW(list_->window, LB_SETITEMHEIGHT, 0, 32);
  SendMessageW(list_->window, LB_SETCURSEL, 1, 0);
  const DrawingPage drawing(parent_, ctx_, page(PageId::MVX_IDD_PRINTQUALITY), PgQualityOnControl);
  // The snapshot is taken after the page is set up, so only the painting done for the picture is
  // compared.
  const std::vector<uint8_t> before = settings();
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/quality_user_sets.png";
  EXPECT_TRUE(PlatWindowWritePicture(parent_, png.c_str()));
  EXPECT_EQ(settings(), before);
  // The picture is the page, and the chosen set's row, 32 pixels high, is
  // the one drawn in the selection colour.
  const PngPicture picture(png);
  ASSERT_TRUE(picture.read());
  RECT page{};
  GetWindowRect(parent_, &page);
  EXPECT_EQ(picture.width(), page.right - page.left);
  EXPECT_EQ(picture.height(), page.bottom - page.top);
  RECT list{};
  GetWindowRect(list_->window, &list);
  const auto [first, last] = picture.rows_with(GetSysColor(COLOR_HIGHLIGHT));
  // The highlighted band starts one 32-pixel row below the list's top, which is row 1, the
  // selected set. The band is exactly one row high.
  EXPECT_EQ(first, list.top - page.top + 32) << "the second row";
  EXPECT_EQ(last - first + 1, 32);
  EXPECT_GT(picture.count(GetSysColor(COLOR_HIGHLIGHTTEXT), RECT{0, first, picture.width(), last + 1}), 0)
      << "the set's name on it";
}

}  // namespace
}  // namespace melv::test
