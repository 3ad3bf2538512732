// The preset maintenance dialog as a user works it: the resource library's
// page run as a sub-dialog over a preset list of real settings files, the
// scripted user selecting, moving, deleting, renaming, importing through
// the open dialog and refreshing; what the per-printer ini, the files and
// the settings hold afterwards, and pictures of the filled dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/user_script.h"
#include "ui64/features/presets/preset_maintenance.hpp"
#include "ui64/features/presets/preset_module.hpp"
#include "feature_dialog_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr ControlId kDelete = ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_DELETE,
                    kRefresh = ControlId::MVX_IDC_MAINTENANCE_BUTTON_REFRESH,
                    kLoad = ControlId::MVX_IDC_MAINTENANCE_BUTTON_PRESET_LOAD,
                    kMoveBack = ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVEBACK,
                    kMoveNext = ControlId::MVX_IDC_MAINTENANCE_BUTTON_MOVENEXT,
                    kNameEdit = ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME,
                    kCommentEdit = ControlId::MVX_IDC_MAINTENANCE_EDIT_HELP,
                    kStatus = ControlId::MVX_IDC_MAINTENANCE_STATUS;
constexpr int kFileNameField = 1152;

std::u16string number(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// What the dialog shows at one moment.
struct Shown {
  int selected = -2;
  int entries = -1;
  std::vector<bool> enabled;  // back, next, delete, load
  std::u16string name;        // the name field
};
void ReadShown(void *data) {
  auto *shown = static_cast<Shown *>(data);
  HWND dialog = GetActiveWindow();
  shown->selected = static_cast<int>(SendDlgItemMessageW(dialog, ControlId::MVX_IDC_MAINTENANCE_ICONLIST, LB_GETCURSEL, 0, 0));
  shown->entries = static_cast<int>(SendDlgItemMessageW(dialog, ControlId::MVX_IDC_MAINTENANCE_ICONLIST, LB_GETCOUNT, 0, 0));
  for (int id : {kMoveBack, kMoveNext, kDelete, kLoad})
    shown->enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, id)) != 0);
  char16_t name[64] = {};
  GetDlgItemTextW(dialog, kNameEdit, name, 64);
  shown->name = name;
}

std::u16string window_text(int id) {
  char16_t text[2048] = {};
  GetDlgItemTextW(GetActiveWindow(), id, text, 2048);
  return text;
}

// A button's command sent as its press would, whatever its state shows.
void SendCommand(void *data) {
  const int id = *static_cast<const int *>(data);
  HWND dialog = GetActiveWindow();
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class MaintenanceDialog : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    // The recorder sits in front of the library's modules: the presets are
    // the second record.
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_TRUE(modules && modules->count > 1);
    modules->records[1].control = reinterpret_cast<void *>(PgPresetOnControl);
    modules->records[1].event = PgPresetOnEvent;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\nst", nullptr));
    set_list({u"Standard", u"Office", u"Draft", u"Photo"});
  }
  void TearDown() override {
    PgFreeDeviceOptionSnapshot(ctx_);
    FeatureDialogFixture::TearDown();
  }

  std::u16string key(int n, int kind) {
    char16_t text[kListKeyChars] = {};
    CfgFormatPresetKey(text, n, kind);
    return text;
  }
  std::u16string ini(const std::u16string &name) {
    char16_t value[1025] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), name.c_str(), u"<none>", value, 1025, CfgGetPrinterIniPath(ctx_));
    return value;
  }
  void put(const std::u16string &name, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), name.c_str(), value.c_str(), CfgGetPrinterIniPath(ctx_)));
  }
  void make_file(const std::u16string &path) {
    ASSERT_EQ(PerExportSettings(ctx_->printer, path.c_str(), kFilePresetSet, ctx_), 1);
  }
  // Entry n named names[n], its file C:\nst\p<n>.nst, comment "About <name>".
  void set_list(const std::vector<std::u16string> &names) {
    for (size_t n = 0; n < names.size(); ++n) {
      const std::u16string path = u"C:\\nst\\p" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) +
                                  (n >= 10 ? u"x" : u"") + u".nst";
      make_file(path);
      put(key(static_cast<int>(n), 0), path);
      put(key(static_cast<int>(n), 1), names[n]);
      put(key(static_cast<int>(n), 2), u"About " + names[n]);
    }
    put(u"Count", number(static_cast<int>(names.size())));
  }
  std::vector<std::u16string> names() {
    std::vector<std::u16string> out;
    for (int n = 0, count = CfgGetPresetCount(ctx_); n < count; ++n) out.push_back(ini(key(n, 1)));
    return out;
  }
  std::u16string item_text(uint16_t id) {
    char16_t text[1025] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, id), text);
    return text;
  }
  // The copies a slot's file holds.
  std::u16string copies_in(int slot) {
    char16_t value[16] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), u"dmCopies", u"", value, 16, ini(key(slot, 0)).c_str());
    return value;
  }
  int run() { return FeatureDialogFixture::run(PageId::MVX_IDD_MAINTENANCE); }
};

// The move buttons' states follow the selection, and a move never takes an
// entry to or from position 0, even when its command comes regardless.
TEST_F(MaintenanceDialog, MovesSwapNeighboursButNeverTouchTheDefaultEntry) {
  struct Case {
    int select;
    int button;
    std::vector<bool> enabled;  // back, next, delete, load
    std::vector<std::u16string> order;
    int selected;
  } const cases[] = {
      {2, kMoveBack, {true, true, true, true}, {u"Standard", u"Draft", u"Office", u"Photo"}, 1},
      {1, kMoveNext, {false, true, true, true}, {u"Standard", u"Draft", u"Office", u"Photo"}, 2},
      {1, kMoveBack, {false, true, true, true}, {u"Standard", u"Office", u"Draft", u"Photo"}, 1},
      {3, kMoveNext, {true, false, true, true}, {u"Standard", u"Office", u"Draft", u"Photo"}, 3},
      {0, kMoveNext, {false, false, false, true}, {u"Standard", u"Office", u"Draft", u"Photo"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.select << " button " << c.button);
    PlatUserReset();
    set_list({u"Standard", u"Office", u"Draft", u"Photo"});
    Shown before, after;
    PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, c.select);
    PlatUserCall(ReadShown, &before);
    PlatUserCall(SendCommand, const_cast<int *>(&c.button));
    PlatUserCall(ReadShown, &after);
    PlatUserClick(IDCANCEL, 0);
    run();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(before.enabled, c.enabled);
    EXPECT_EQ(names(), c.order);
    EXPECT_EQ(after.selected, c.selected);
    EXPECT_EQ(after.name, c.order[static_cast<size_t>(c.selected)]);
    // The comment travels with its entry.
    EXPECT_EQ(ini(key(c.selected, 2)), u"About " + c.order[static_cast<size_t>(c.selected)]);
  }
}

TEST_F(MaintenanceDialog, DeleteAsksThenRemovesTheEntryAndKeepsItsFile) {
  struct Case {
    int select;
    int answer;
    std::vector<std::u16string> order;
    int selected;
  } const cases[] = {
      {3, IDOK, {u"Standard", u"Office", u"Draft"}, 2},       // the last: the new last is selected
      {1, IDOK, {u"Standard", u"Draft", u"Photo"}, 1},        // any other: the same position
      {2, IDCANCEL, {u"Standard", u"Office", u"Draft", u"Photo"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.select);
    PlatUserReset();
    set_list({u"Standard", u"Office", u"Draft", u"Photo"});
    Shown after;
    PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, c.select);
    PlatUserClick(kDelete, 0);
    PlatUserAnswer(c.answer);
    PlatUserCall(ReadShown, &after);
    PlatUserClick(IDCANCEL, 0);
    run();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10067)});
    EXPECT_EQ(names(), c.order);
    EXPECT_EQ(after.selected, c.selected);
    EXPECT_EQ(after.name, c.order[static_cast<size_t>(c.selected)]);
    EXPECT_EQ(after.entries, static_cast<int>(c.order.size()));
    for (const char16_t *file : {u"C:\\nst\\p1.nst", u"C:\\nst\\p3.nst"})
      EXPECT_NE(GetFileAttributesW(file), INVALID_FILE_ATTRIBUTES) << "files stay on disk";
  }
  // The default entry offers no delete, and a delete sent anyway does nothing.
  PlatUserReset();
  const int button = kDelete;
  PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, 0);
  PlatUserCall(SendCommand, const_cast<int *>(&button));
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{});
  EXPECT_EQ(CfgGetPresetCount(ctx_), 4);
}

// Leaving the name or comment field saves the selected preset under the
// text, except for the default entry, and an empty name is refused.
TEST_F(MaintenanceDialog, LeavingTheNameFieldSavesTheEntryButNeverTheDefaultOne) {
  struct Case {
    int select;
    int field;
    std::u16string text;
    std::u16string name;     // stored afterwards
    std::u16string comment;  // stored afterwards
    std::vector<uint16_t> messages;
    std::u16string retyped;  // after the refusal
  } const cases[] = {
      {2, kNameEdit, u"Renamed", u"Renamed", u"About Draft", {}, u""},
      {1, kCommentEdit, u"For letters", u"Office", u"For letters", {}, u""},
      {0, kNameEdit, u"Mine", u"Standard", u"About Standard", {}, u""},
      {2, kNameEdit, u"", u"Sketch", u"About Draft", {10031}, u"Sketch"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.select);
    PlatUserReset();
    set_list({u"Standard", u"Office", u"Draft", u"Photo"});
    PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, c.select);
    // What the saved file must carry: set after the selection loaded the
    // entry.
    PlatUserCall([](void *data) { CfgSetItemValue(static_cast<SettingsContext *>(data), item::dmCopies, 7); },
                 ctx_);
    PlatUserTypeInto(c.field, c.text.c_str());
    if (c.text.empty()) PlatUserKey(VK_DELETE, 0);
    PlatUserFocus(c.field == kNameEdit ? kCommentEdit : kNameEdit);
    // The refusal keeps the focus in the field until a name is there.
    if (!c.retyped.empty()) PlatUserTypeInto(kNameEdit, c.retyped.c_str());
    PlatUserClick(IDCANCEL, 0);
    run();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(ini(key(c.select, 1)), c.name);
    EXPECT_EQ(ini(key(c.select, 2)), c.comment);
    std::vector<std::u16string> expected;
    for (uint16_t id : c.messages) expected.push_back(string(id));
    EXPECT_EQ(shown_texts(), expected);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(copies_in(n), n == c.select && n > 0 ? u"7" : u"1") << n;
  }
}

// The open dialog returns one or several names; each file is appended in
// order, under its preset name or its file name without the last extension.
TEST_F(MaintenanceDialog, LoadAppendsTheChosenFilesInTheirOrder) {
  make_file(u"C:\\nst\\a.b.x");
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"wdmPresetName", u"", u"C:\\nst\\a.b.x"));
  make_file(u"C:\\nst\\named.nst");
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"wdmPresetName", u"Night", u"C:\\nst\\named.nst"));
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"wdmPresetComment", u"Dark", u"C:\\nst\\named.nst"));
  struct Case {
    std::u16string typed;
    std::vector<std::u16string> added;
    std::vector<std::u16string> files;
  } const cases[] = {
      {u"C:\\nst\\a.b.x", {u"a.b"}, {u"C:\\nst\\a.b.x"}},
      {u"named.nst a.b.x", {u"Night", u"a.b"}, {u"C:\\nst\\named.nst", u"C:\\nst\\a.b.x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << testing::PrintToString(std::string(c.typed.begin(), c.typed.end())));
    PlatUserReset();
    set_list({u"Standard", u"Office"});
    put(u"OpenFilePath", u"C:\\nst");
    Shown after;
    PlatUserClick(kLoad, 0);
    PlatUserTypeInto(kFileNameField, c.typed.c_str());
    PlatUserClick(IDOK, 0);
    PlatUserCall(ReadShown, &after);
    PlatUserCall(KeepDialogPicture, const_cast<char *>("maintenance_dialog_loaded.png"));
    PlatUserClick(IDCANCEL, 0);
    run();
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    std::vector<std::u16string> expected{u"Standard", u"Office"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(names(), expected);
    for (size_t n = 0; n < c.files.size(); ++n) EXPECT_EQ(ini(key(static_cast<int>(2 + n), 0)), c.files[n]);
    EXPECT_EQ(after.selected, static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(after.entries, static_cast<int>(expected.size()));
  }
  EXPECT_EQ(ini(key(2, 2)), u"Dark");
}

// What a file holds at one moment of the script.
struct FileBytes {
  const char16_t *path;
  std::string bytes;
};
void ReadFileBytes(void *data) {
  auto *file = static_cast<FileBytes *>(data);
  file->bytes = get_file(file->path);
}

// A settings file the user keeps elsewhere, loaded into the list and
// removed from it again: it holds what it held, its settings too.
TEST_F(MaintenanceDialog, DeletingALoadedFileKeepsItsSettings) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Mine", nullptr));
  make_file(u"C:\\Mine\\saved.nst");
  put(u"OpenFilePath", u"C:\\Mine");
  FileBytes loaded{u"C:\\Mine\\saved.nst", {}};
  PlatUserClick(kLoad, 0);
  PlatUserTypeInto(kFileNameField, u"saved.nst");
  PlatUserClick(IDOK, 0);
  PlatUserCall(ReadFileBytes, &loaded);
  PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, 4);
  PlatUserClick(kDelete, 0);
  PlatUserAnswer(IDOK);
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Standard", u"Office", u"Draft", u"Photo"}));
  ASSERT_NE(loaded.bytes.find("NstMachine="), std::string::npos) << "the printer's settings: " << loaded.bytes;
  EXPECT_EQ(get_file(loaded.path), loaded.bytes) << "the file as it was loaded";
}

TEST_F(MaintenanceDialog, ImportsStopAtSixteenEntriesAndSaySoOnce) {
  std::vector<std::u16string> fifteen;
  for (int n = 0; n < 15; ++n) fifteen.push_back(u"P" + number(n));
  set_list(fifteen);
  for (const char16_t *file : {u"C:\\nst\\x.nst", u"C:\\nst\\y.nst", u"C:\\nst\\z.nst"}) make_file(file);
  Shown full;
  PlatUserCall(
      [](void *data) {
        auto *context = static_cast<SettingsContext *>(data);
        PgImportPresetFiles(context, CfgFindPage(context, PageId::MVX_IDD_MAINTENANCE), 0, u"C:\\nst x.nst y.nst z.nst", 7);
      },
      ctx_);
  PlatUserCall(ReadShown, &full);
  // With 16 entries load is offered no more, and a press sent anyway opens
  // no dialog.
  const int button = kLoad;
  PlatUserCall(SendCommand, const_cast<int *>(&button));
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(CfgGetPresetCount(ctx_), 16);
  EXPECT_EQ(ini(key(15, 1)), u"x");
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10049)});
  EXPECT_EQ(full.entries, 16);
  EXPECT_FALSE(full.enabled[3]);
}

// A refresh finds two entries of one name: the later is selected and said
// to be a duplicate; the device options it fetched wait for the opener.
TEST_F(MaintenanceDialog, RefreshSelectsTheLaterOfTwoEqualNames) {
  set_list({u"Standard", u"Office", u"Draft", u"Office"});
  Shown after;
  PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, 1);
  PlatUserClick(kRefresh, 0);
  PlatUserCall(ReadShown, &after);
  std::u16string shownName;
  PlatUserCall([](void *data) { *static_cast<std::u16string *>(data) = window_text(kNameEdit); }, &shownName);
  // The dialog does not close while the names are equal.
  PlatUserClick(IDCANCEL, 0);
  PlatUserTypeInto(kNameEdit, u"Office 2");
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(after.selected, 3);
  EXPECT_EQ(shownName, u"Office");
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>(2, string(10052)));
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Standard", u"Office", u"Draft", u"Office 2"}));
}

TEST_F(MaintenanceDialog, TheSnapshotPutsTheDeviceOptionsBackOnceAndIsFreedByTheNextDialog) {
  PlatUserClick(kRefresh, 0);
  PlatUserClick(IDCANCEL, 0);
  run();
  const DeviceOptionPair *pairs = ctx_->work->presetMaintenance.deviceOptions;
  ASSERT_NE(pairs, nullptr);
  std::vector<DeviceOptionPair> kept;
  for (const DeviceOptionPair *pair = pairs; pair->descriptorIndex != 0 || pair->option != 0; ++pair) {
    const ItemDescriptor &descriptor = ctx_->items->rows[pair->descriptorIndex];
    EXPECT_TRUE(descriptor.id > 10011 || (descriptor.id >= 1495 && descriptor.id <= 1543)) << descriptor.id;
    kept.push_back(*pair);
  }
  ASSERT_FALSE(kept.empty());
  // The dialog's Cancel took the settings back; the opener writes the
  // fetched options into them.
  ItemDescriptor *first = &ctx_->items->rows[kept[0].descriptorIndex];
  CfgWriteItemOption(ctx_, first, 0);
  EXPECT_EQ(PgApplyDeviceOptionSnapshot(ctx_), 1);
  EXPECT_EQ(CfgReadItemOption(ctx_, first), kept[0].option);
  EXPECT_EQ(ctx_->work->presetMaintenance.deviceOptions, nullptr);
  EXPECT_EQ(PgApplyDeviceOptionSnapshot(ctx_), 0);
  // A snapshot nobody applied is dropped when the dialog opens again.
  PlatUserReset();
  PlatUserClick(kRefresh, 0);
  PlatUserClick(IDCANCEL, 0);
  run();
  ASSERT_NE(ctx_->work->presetMaintenance.deviceOptions, nullptr);
  PlatUserReset();
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(ctx_->work->presetMaintenance.deviceOptions, nullptr);
}

// The status field sums up the selected entry's settings, whichever entry
// the user picks.
TEST_F(MaintenanceDialog, TheStatusSumsUpTheSelectedEntry) {
  const uint64_t source = CfgGetItemValue(ctx_, item::dmDefaultSource);
  CfgSetItemValue(ctx_, item::dmDefaultSource, source == 4 ? 3 : 4);
  ASSERT_TRUE(DeleteFileW(u"C:\\nst\\p2.nst"));
  make_file(u"C:\\nst\\p2.nst");
  CfgSetItemValue(ctx_, item::dmDefaultSource, source);
  std::u16string first, second;
  const auto read = [](void *data) { *static_cast<std::u16string *>(data) = window_text(kStatus); };
  PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, 1);
  PlatUserCall(read, &first);
  PlatUserChooseIndex(ControlId::MVX_IDC_MAINTENANCE_ICONLIST, 2);
  PlatUserCall(read, &second);
  PlatUserCall(KeepDialogPicture, const_cast<char *>("maintenance_dialog_status.png"));
  PlatUserClick(IDCANCEL, 0);
  run();
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace melv::test
