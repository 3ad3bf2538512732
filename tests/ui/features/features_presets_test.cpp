// Feature module 1 on live pages: the preset list's entries in the printer
// ini (look-ups, duplicates, swaps, removal), the maintenance buttons'
// states, the save-preset dialog's checks, the change button's offer of
// the save buttons, the preset choices of the tab pages and the icon
// list's context menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "fresh_root.hpp"
#include "list_transfers.hpp"
#include "merge_helpers.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/user_script.h"
#include "subclass_page_fixture.hpp"
#include "ui64/changes/setting_changes.hpp"
#include "ui64/features/presets/preset_list.hpp"
#include "ui64/features/presets/preset_maintenance.hpp"
#include "ui64/features/presets/preset_module.hpp"
#include "ui64/features/presets/preset_pages.hpp"
#include "ui64/page/page_messages.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/controls/control_services.hpp"
#include "ui64/services/settings/ui_presets.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {
namespace features_presets_test {

// One entry for set_list: a name, and whether its file gets Readonly=1.
struct Entry {
  std::u16string name;
  bool readOnly = false;
};

// What the change button's sub-dialog saw.
struct SubDialogSeen {
  // Number of times the hook ran; the tests expect exactly one per press of the change button.
  int runs = 0;
  uint16_t kindMask = 0;
  uint16_t pageId = 0;
  // Updates pending when the sub-dialog opened, so a test can read which relabel bits the change
  // button requested.
  uint32_t pending = 0;
  // Optional step run as if inside the sub-dialog, to change the list or items before control
  // returns to the page.
  std::function<void(SettingsContext *)> inside;
};
// A single record shared by the hook and the tests. SetUp and several tests reset it, so run
// counts start from zero.
SubDialogSeen &Seen() {
  static SubDialogSeen seen;
  return seen;
}
// Stands in for the runSubDialog hook. It records its arguments and the pending updates, clears
// the sheet's applied field, then runs the optional step. It always returns IDCANCEL, so the tests
// see how the page handles a cancelled sub-dialog.
int RecordSubDialog(SettingsContext *context, uint16_t kindMask, PageId pageId, HWND) {
  SubDialogSeen &seen = Seen();
  ++seen.runs;
  seen.kindMask = kindMask;
  seen.pageId = pageId;
  seen.pending = CfgGetPendingUpdates(context);
  context->work->sheet.applied = 0;
  if (seen.inside) seen.inside(context);
  return IDCANCEL;
}

class PresetModuleTest : public SubclassPageFixture {
 protected:
  // Each test starts with module 1 wired to the UI callbacks, a fresh sub-dialog record, the
  // recording hook installed and an empty user script. TearDown removes the hook again.
  void SetUp() override {
    SubclassPageFixture::SetUp();
    UseUiModule();
    Seen() = SubDialogSeen{};
    UiHooks hooks{};
    hooks.runSubDialog = RecordSubDialog;
    UiSetHooks(&hooks);
    PlatUserReset();
  }
  void TearDown() override {
    UiSetHooks(nullptr);
    SubclassPageFixture::TearDown();
  }

  // The context's copy of module 1 takes melvui's callbacks, as melvui's
  // module table gives them (the recorder stands in front).
  void UseUiModule() {
    // The count includes the recorder at records[0], so the UI callbacks go into records[1].
    FeatureModuleVector *modules = ctx_->work->context.featureModules;
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(modules->count, kFeatureModuleCount + 1);
    modules->records[1].control = reinterpret_cast<void *>(PgPresetOnControl);
    modules->records[1].event = PgPresetOnEvent;
  }

  // The list written afresh: entry n's file is presetN.nsd beside the ini,
  // marked read-only where asked.
  void set_list(const std::vector<Entry> &entries) {
    // Clearing first keeps entries from an earlier case out of the list. Each entry's comment is
    // "about " plus its name, which the swap test reads back.
    RulClearPresetList(ctx_);
    for (size_t n = 0; n < entries.size(); ++n) {
      const std::u16string path = file(u"preset" + Number(static_cast<int>(n)) + u".nsd");
      const std::string body = "[" + printer() + "]\r\n" + (entries[n].readOnly ? "Readonly=1\r\n" : "");
      ASSERT_TRUE(put_file(path.c_str(), body));
      RulAppendPresetListEntry(ctx_, path.c_str(), entries[n].name.c_str(), (u"about " + entries[n].name).c_str());
    }
  }
  std::u16string key(const std::u16string &name) {
    char16_t value[1025] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), name.c_str(), u"<none>", value, 1025, ini_.c_str());
    return value;
  }
  // The buffer starts as "x", so a read that writes nothing shows as "x". The check for kind 3
  // expecting "" therefore proves the reader writes an empty string.
  std::u16string entry_text(int position, int kind) {
    char16_t text[kPresetTextLength] = {u'x'};
    PgReadPresetEntryText(ctx_, 0, position, kind, text);
    return text;
  }
  uint32_t preset_option() { return CfgGetItemOption(ctx_, item::kdmPresetNo); }
  void set_preset_name(const char16_t *name) { set_text(item::wdmPresetName, name); }
  std::u16string preset_name() {
    char16_t text[64] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmPresetName), text);
    return text;
  }
  // Dispatches with no control, the way a message addressed to the page itself arrives.
  intptr_t page_message(uint32_t message, uintptr_t first = 0, intptr_t second = 0) {
    return UisDispatchControlEvent(ctx_, &page_, nullptr, message, first, second);
  }
  // Builds WM_COMMAND the way a control sends it: the id in the low word of wParam, the notify
  // code in the high word, and the control's window as lParam.
  intptr_t command(ControlDescriptor *control, uint16_t notify = 0) {
    return UisDispatchControlEvent(ctx_, &page_, control, WM_COMMAND, MAKEWPARAM(control->id, notify),
                                   reinterpret_cast<LPARAM>(control->window));
  }
  void use_page(uint16_t id) {
    page_.id = id;
    ctx_->pageId = id;
  }
  // The first WM_COMMAND waiting for the page window, its id; 0 for none.
  uint16_t posted_command() {
    // Removes every waiting WM_COMMAND, not just the first, so nothing left over reaches the next
    // check. Tests call it once before acting, to start with an empty queue.
    MSG message;
    uint16_t id = 0;
    while (PeekMessageW(&message, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (id == 0) id = LOWORD(message.wParam);
    return id;
  }
};

// Every entry built here is writable.
std::vector<Entry> Names(std::initializer_list<const char16_t *> names) {
  std::vector<Entry> entries;
  for (const char16_t *name : names) entries.push_back({name});
  return entries;
}

// A full list: "P0" to "P<count - 1>", writable.
std::vector<Entry> Numbered(int count) {
  // For example, Numbered(3) gives "P0", "P1", "P2".
  std::vector<Entry> entries;
  for (int n = 0; n < count; ++n) entries.push_back({u"P" + Number(static_cast<uint64_t>(n))});
  return entries;
}

// Each case gives a name, a preferred slot and the expected slot. The preferred slot wins when it
// holds the name (3 → 3). Otherwise the first match is taken: -1 and 2 both give 1 for "Office".
// An out-of-range 5 still finds "Default" at 0. The comparison is case-sensitive, and an empty
// name matches nothing.
TEST_F(PresetModuleTest, ANameIsFoundInTheListedSlotsOnly) {
  set_list(Names({u"Default", u"Office", u"Draft", u"Office"}));
  struct Case {
    const char16_t *name;
    int preferred, slot;
  };
  const Case cases[] = {
      {u"Office", 3, 3},  {u"Office", 1, 1},  {u"Office", -1, 1}, {u"Office", 2, 1},
      {u"office", -1, -1}, {u"Draft", 0, 2}, {u"Default", 5, 0},  {u"", -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " " +
                 std::to_string(c.preferred));
    EXPECT_EQ(PgFindPresetSlotByName(ctx_, c.name, c.preferred), c.slot);
  }
}

TEST_F(PresetModuleTest, TheDuplicateSearchAnswersTheLaterSlotOrTheEditedOne) {
  // The edit carries the maintenance name id on the page window, which is where
  // PgFindDuplicatePresetName reads the typed name.
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 50, 20, window_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(ControlId::MVX_IDC_MAINTENANCE_EDIT_PRESETNAME)), nullptr, nullptr);
  struct Case {
    std::vector<Entry> list;
    int slot;
    const char16_t *typed;
    int found;
  };
  // With slot -1, the stored names are compared with each other and the later slot of the first
  // repeated pair comes back: {Default, B, B, C, C} gives 2. With a slot given, the typed text
  // counts as that slot's name. For slots 1 and 2 a clash answers the edited slot. For slot 0 it
  // answers the other entry's slot (Office typed at 0 → 1). Slot 2's own name "Draft" is not a
  // clash.
  const Case cases[] = {
      {Names({u"Default", u"A", u"B", u"A"}), -1, u"", 3},
      {Names({u"A", u"B", u"A"}), -1, u"", 2},
      {Names({u"Default", u"B", u"B", u"C", u"C"}), -1, u"", 2},
      {Names({u"Default", u"A", u"B"}), -1, u"", -1},
      {Names({u"Default", u"Office", u"Draft"}), 2, u"Office", 2},
      {Names({u"Default", u"Office", u"Draft"}), 2, u"Draft", -1},
      {Names({u"Default", u"Office", u"Draft"}), 0, u"Office", 1},
      {Names({u"Default", u"Office", u"Draft"}), 1, u"Default", 1},
      {Names({u"Default", u"Office"}), 1, u"office", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " found " << c.found);
    set_list(c.list);
    SetWindowTextW(edit, c.typed);
    EXPECT_EQ(PgFindDuplicatePresetName(ctx_, window_, c.slot), c.found);
  }
}

TEST_F(PresetModuleTest, ADuplicateIsPostedWithItsSlot) {
  set_list(Names({u"Default", u"A", u"A"}));
  // The call returns the slot and posts kUiDuplicatePresetName to the window with that slot in
  // wParam. Nothing is posted when the answer is -1.
  EXPECT_EQ(PgNotifyDuplicatePresetName(ctx_, window_, -1), 2);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, window_, kUiDuplicatePresetName, kUiDuplicatePresetName, PM_REMOVE));
  EXPECT_EQ(message.wParam, 2u);
  set_list(Names({u"Default", u"A"}));
  EXPECT_EQ(PgNotifyDuplicatePresetName(ctx_, window_, -1), -1);
  EXPECT_FALSE(PeekMessageW(&message, window_, kUiDuplicatePresetName, kUiDuplicatePresetName, PM_REMOVE));
}

TEST_F(PresetModuleTest, SwappingAndRenamingMoveAllThreeKeysOfAnEntry) {
  set_list(Names({u"Default", u"Office", u"Draft"}));
  const std::u16string office = key(u"PresetList1");
  const std::u16string draft = key(u"PresetList2");
  // Swaps slots 1 and 2. The file key moves along with the name and the comment, so PresetList1
  // now names Draft's file.
  PgSwapPresetEntries(ctx_, 0, 1, 2);
  EXPECT_EQ(key(u"PresetList1"), draft);
  EXPECT_EQ(key(u"PresetList2"), office);
  EXPECT_EQ(entry_text(1, kPresetEntryName), u"Draft");
  EXPECT_EQ(entry_text(1, kPresetEntryComment), u"about Draft");
  EXPECT_EQ(entry_text(2, kPresetEntryName), u"Office");
  // Rewriting slot 2 changes only its name and comment. PresetList2 keeps the file it held since
  // the swap.
  PgWritePresetEntry(ctx_, 0, 2, u"Letters", u"");
  EXPECT_EQ(entry_text(2, kPresetEntryName), u"Letters");
  EXPECT_EQ(entry_text(2, kPresetEntryComment), u"");
  EXPECT_EQ(key(u"PresetList2"), office) << "the file stays";
  EXPECT_EQ(entry_text(1, 3), u"") << "only names and comments are read";
}

// A removed entry leaves empty keys behind, its file on disk, and never
// counts as a name in a later search.
TEST_F(PresetModuleTest, RemovingTheLastEntryKeepsItsFileAndForgetsItsName) {
  // Slot 3 is removed first, then slot 2, leaving two entries. The PresetListN, PresetListNName
  // and PresetListNComment keys of the removed slots are emptied, not deleted.
  set_list(Names({u"Default", u"Office", u"Draft", u"Memo"}));
  const std::u16string memo = key(u"PresetList3");
  PgDeletePresetEntry(ctx_, 0, 3);
  PgDeletePresetEntry(ctx_, 0, 2);
  EXPECT_EQ(CfgGetPresetCount(ctx_), 2);
  for (const char16_t *name : {u"PresetList3", u"PresetList3Name", u"PresetList3Comment", u"PresetList2Name"})
    EXPECT_EQ(key(name), u"") << std::string(name, name + 15);
  EXPECT_NE(GetFileAttributesW(memo.c_str()), INVALID_FILE_ATTRIBUTES);
  // The two emptied names are equal, but they are not reported as a duplicate pair.
  EXPECT_EQ(PgFindDuplicatePresetName(ctx_, window_, -1), -1) << "two emptied slots";
  EXPECT_EQ(PgFindPresetSlotByName(ctx_, u"", -1), -1);
  EXPECT_EQ(PgFindPresetSlotByName(ctx_, u"Office", -1), 1);
}

// Presets saved and removed again, as a user tries settings out: a new
// entry takes the first free user file, so the file of a removed entry that
// no other entry names is taken again, and the folder holds no more user
// files than there are entries.
TEST_F(PresetModuleTest, TheUserFileOfARemovedEntryIsTakenAgain) {
  // Each round takes a free user file name, appends it as slot 1, saves the settings through slot
  // 1's key and removes the entry again. The set must end with one name, and the folder with one
  // user file, after 20 rounds.
  set_list(Names({u"Default"}));
  std::set<std::u16string> taken;
  constexpr int kTries = 20;
  for (int n = 0; n < kTries; ++n) {
    char16_t file[kUserSettingsNameChars] = {};
    ASSERT_EQ(UisAllocUserSettingsFileName(ctx_, file), 1);
    RulAppendPresetListEntry(ctx_, file, u"Trying", u"");
    char16_t slot[kListKeyChars] = {};
    CfgFormatPresetKey(slot, 1, 0);
    // CfgFormatPresetKey(slot, 1, 0) gives the key of slot 1, the entry just appended after
    // "Default".
    ASSERT_EQ(UisSavePresetToFile(ctx_, slot), 1);
    PgDeletePresetEntry(ctx_, 0, 1);
    taken.insert(file);
  }
  EXPECT_EQ(taken.size(), 1u);
  const std::u16string first = *taken.begin();
  // The folder is the part of the driver's path before its last backslash, mapped by host_path to
  // a folder that std::filesystem can list.
  const std::filesystem::path folder = host_path(first.substr(0, first.rfind(u'\\')));
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    files += entry.path().filename().string().starts_with("user") ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// Removing an entry leaves the file it names as it was, settings and all,
// wherever the user keeps it; only a user file the driver made in its own
// folder for a new preset gives up the printer's section (the test above).
TEST_F(PresetModuleTest, RemovingAnEntryLeavesTheFileItNamesAsItWas) {
  // The name allocated here is the one case whose file loses its settings. Its folder builds the
  // cases that sit beside it under other names.
  char16_t own[kUserSettingsNameChars] = {};
  ASSERT_EQ(UisAllocUserSettingsFileName(ctx_, own), 1);
  const std::u16string folder = std::u16string(own).substr(0, std::u16string(own).rfind(u'\\'));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Mine", nullptr));
  struct Case {
    const char *what;
    std::u16string file;
    bool kept;
  };
  const Case cases[] = {
      {"a file of the user's, loaded", u"C:\\Mine\\office.nst", true},
      {"a user file's name in the user's folder", u"C:\\Mine\\user0000.nst", true},
      {"another name in the driver's folder", folder + u"\\office.nst", true},
      {"a longer number in the driver's folder", folder + u"\\user00000.nst", true},
      {"the driver's own user file", own, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_list(Names({u"Default"}));
    RulAppendPresetListEntry(ctx_, c.file.c_str(), u"Mine", u"");
    // Three copies are set, so the saved file visibly holds dmCopies=3 before the entry is
    // removed. The cases then compare the file with that content.
    CfgSetItemValue(ctx_, item::dmCopies, 3);
    char16_t slot[kListKeyChars] = {};
    CfgFormatPresetKey(slot, 1, 0);
    ASSERT_EQ(UisSavePresetToFile(ctx_, slot), 1);
    const std::string before = get_file(c.file.c_str());
    ASSERT_NE(before.find("dmCopies=3"), std::string::npos) << before;
    PgDeletePresetEntry(ctx_, 0, 1);
    EXPECT_EQ(CfgGetPresetCount(ctx_), 1);
    if (c.kept) {
      EXPECT_EQ(get_file(c.file.c_str()), before);
    } else {
      EXPECT_EQ(get_file(c.file.c_str()).find("dmCopies"), std::string::npos) << "taken again by the next preset";
    }
  }
}

TEST_F(PresetModuleTest, TheMaintenanceButtonsFollowTheSelectedSlot) {
  // Each case lists a button, the selected slot, the number of entries and whether the button
  // should end up disabled. 2143 is usable only at 2 of 3, 2144 only at 1 of 3, 2140 only at 1 of
  // 2. 2142 is usable with 15 entries but not 16, and 2705 at slot 0 but not -1.
  use_page(PageId::MVX_IDD_MAINTENANCE);
  struct Case {
    uint16_t button;
    int selected, count;
    bool disabled;
  };
  const Case cases[] = {
      {2143, 2, 3, false}, {2143, 1, 3, true},  {2143, 3, 3, true},  {2143, 0, 3, true},
      {2144, 1, 3, false}, {2144, 2, 3, true},  {2144, 0, 3, true},  {2140, 1, 2, false},
      {2140, 0, 2, true},  {2140, 2, 2, true},  {2142, 0, 15, false}, {2142, 0, 16, true},
      {2705, 0, 1, false}, {2705, -1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.button << " selected " << c.selected << " of " << c.count);
    set_list(Numbered(c.count));
    // The selection goes in as a byte, so -1 is stored as 255.
    CfgSetItemValue(ctx_, kMaintenanceListItem, static_cast<uint8_t>(static_cast<int8_t>(c.selected)));
    ControlDescriptor button{};
    button.id = c.button;
    // The state starts opposite to the expected result: bit 0x4 set when the button should end up
    // disabled, clear otherwise. The handler therefore has to write the bit in both directions.
    button.state = c.disabled ? 0 : 0x4;
    // The event carries the control, the page and an answer word. The answer becomes 1 when a
    // module handles the control.
    uint64_t event[3] = {reinterpret_cast<uintptr_t>(&button), reinterpret_cast<uintptr_t>(&page_), 0};
    CfgBroadcastModuleEvent(ctx_, kEventControlState, event);
    EXPECT_EQ(event[2], 1u);
    EXPECT_EQ((button.state & kControlDisableMask) >> 2, c.disabled ? 1 : 0);
  }
  ControlDescriptor other{};
  other.id = 2145;
  uint64_t event[3] = {reinterpret_cast<uintptr_t>(&other), reinterpret_cast<uintptr_t>(&page_), 0};
  CfgBroadcastModuleEvent(ctx_, kEventControlState, event);
  EXPECT_EQ(event[2], 0u) << "the name edit is left to its node";
}

class SavePresetDialogTest : public PresetModuleTest {
 protected:
  // Every test here runs on the save-preset page, with the name edit added as a control.
  void SetUp() override {
    PresetModuleTest::SetUp();
    use_page(PageId::MVX_IDD_DIALOG_SAVE_PRESET);
    name_ = add(0x3d, ControlId::MVX_IDC_SAVE_PRESET_EDIT_PRESETNAME, u"EDIT", {10, 10, 200, 30});
  }
  // OK pressed with the name typed → the callback's answer.
  intptr_t ok(const char16_t *typed) {
    // The handler's answer decides the dialog: 1 keeps it open (the tests' "stays"), 0 lets the
    // page engine go on and save.
    SetWindowTextW(name_->window, typed);
    return page_message(WM_COMMAND, IDOK);
  }
  ControlDescriptor *name_ = nullptr;
};

// The name typed is checked against the list before the page engine saves
// it: the slot chosen ends up in item 37, a refusal keeps the dialog open.
TEST_F(SavePresetDialogTest, TheNameDecidesTheSlotOrIsRefused) {
  // The case labels tie each refusal string to its cause. With 120 (slot 1) in force, renaming is
  // accepted in place. A new name under 118 is refused only when all 16 entries are taken, and
  // allowed with 16 while 121 is in force. A listed writable name brings up the question: Yes
  // moves the option to that slot (120), No keeps the dialog open.
  const std::vector<Entry> full = Numbered(16);
  struct Case {
    const char *what;
    std::vector<Entry> list;
    uint32_t inForce;
    const char16_t *typed;
    int answer;  // of the question, 0 for none
    uint16_t message;
    intptr_t stays;
    uint32_t option;
  };
  const std::vector<Entry> two{{u"Default", true}, {u"Office"}};
  const std::vector<Entry> readOnly{{u"Default", true}, {u"Office", true}};
  const Case cases[] = {
      {"another preset's name", two, 120, u"Default", 0, 10052, 1, 120},
      {"the preset in force renamed", two, 120, u"Renamed", 0, 0, 0, 120},
      {"a new name", two, 118, u"New", 0, 0, 0, 118},
      {"a new name, sixteen entries", full, 118, u"New", 0, 10049, 1, 118},
      {"sixteen entries, a preset in force", full, 121, u"New", 0, 0, 0, 121},
      {"a read-only slot", readOnly, 118, u"Office", 0, 10024, 1, 118},
      {"the default slot", two, 118, u"Default", 0, 10024, 1, 118},
      {"replace, yes", two, 118, u"Office", IDYES, 10032, 0, 120},
      {"replace, no", two, 118, u"Office", IDNO, 10032, 1, 118},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_list(c.list);
    CfgSetItemOption(ctx_, item::kdmPresetNo, c.inForce);
    // Resetting drops any answer a previous case left unused. The answer is queued before OK, so
    // the question finds it.
    PlatUserReset();
    if (c.answer) PlatUserAnswer(c.answer);
    // Focus is moved away first, so the check for a refused name proves the handler put focus on
    // the name edit.
    SetFocus(window_);
    EXPECT_EQ(ok(c.typed), c.stays);
    // The typed name is written in every case, including refused ones.
    EXPECT_EQ(preset_name(), c.typed) << "the typed name reaches the preset's name";
    EXPECT_EQ(preset_option(), c.option);
    const std::vector<std::u16string> shown = shown_texts();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], shown_string(c.message));
      EXPECT_EQ(boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
      // Every box shown here is a warning titled with the printer's name.
      EXPECT_EQ(std::u16string(boxes()[0].caption), std::u16string(CfgGetPrinterName(ctx_)));
    } else {
      EXPECT_TRUE(shown.empty());
    }
    if (c.stays) {
      EXPECT_EQ(GetFocus(), name_->window);
    }
  }
}

TEST_F(SavePresetDialogTest, TheProposalPrefixesTheNameOfAListedPreset) {
  set_list(Names({u"Default", u"Office"}));
  struct Case {
    const char16_t *loaded;
    std::u16string shown;
  };
  // "Office" is listed, so the proposal is string 564 followed by "Office". "Unsaved" is not
  // listed and is shown as it stands.
  const Case cases[] = {{u"Office", shown_string(564) + u"Office"}, {u"Unsaved", u"Unsaved"}};
  for (const Case &c : cases) {
    set_preset_name(c.loaded);
    CfgSetItemOption(ctx_, item::kdmPresetNo, 118);
    page_message(WM_INITDIALOG);
    char16_t text[128] = {};
    GetWindowTextW(name_->window, text, 128);
    EXPECT_EQ(std::u16string(text), c.shown);
  }
}

TEST_F(SavePresetDialogTest, ASaveAsNewUnderWayStartsFromNoPreset) {
  set_list(Names({u"Default", u"Office"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 120);
  CfgRequestUpdate(ctx_, kUiSaveAsNewUnderWay);
  // WM_PAINT is where the page reacts to the pending flag: the option drops to 118 and the flag is
  // cleared.
  page_message(WM_PAINT);
  EXPECT_EQ(preset_option(), 118u);
  EXPECT_FALSE(CfgGetPendingUpdates(ctx_) & kUiSaveAsNewUnderWay);
}

class PresetPageTest : public PresetModuleTest {
 protected:
  // Puts the icon list, the maintenance button and the change button on the preset page.
  void SetUp() override {
    PresetModuleTest::SetUp();
    use_page(PageId::MVX_IDD_PRESET);
    list_ = add(0x32, ControlId::MVX_IDC_PRESET_ICONLIST, u"LISTBOX", {10, 10, 200, 150}, LBS_OWNERDRAWFIXED | LBS_NOTIFY);
    maintenance_ = add(0x15, ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE, u"BUTTON", {210, 10, 300, 30});
    change_ = add(0x15, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE, u"BUTTON", {210, 40, 300, 60});
  }
  ControlDescriptor *list_ = nullptr;
  ControlDescriptor *maintenance_ = nullptr;
  ControlDescriptor *change_ = nullptr;
};

// The save buttons the tab pages offer: overwrite (bit 30) while the file
// in force is writable, a new preset (bit 31) while a slot is free or none
// can be overwritten.
TEST_F(PresetPageTest, TheChangeButtonOffersTheSaveButtonsTheSlotAllows) {
  const std::vector<Entry> full = Numbered(16);
  struct Case {
    const char *what;
    std::vector<Entry> list;
    uint32_t inForce;
    uint32_t offered;
  };
  // The bits come from the recorded pending updates, so they show what the press requested before
  // the sub-dialog ran. Overwrite needs a writable file in force (120 here); save-as-new needs a
  // free slot or nothing to overwrite.
  const Case cases[] = {
      {"writable, room left", {{u"Default", true}, {u"Office"}}, 120, kUiRelabelSaveAsNew | kUiRelabelOverwrite},
      {"writable, sixteen", full, 120, kUiRelabelOverwrite},
      {"read-only", {{u"Default", true}, {u"Office", true}}, 120, kUiRelabelSaveAsNew},
      {"no preset in force", {{u"Default"}, {u"Office"}}, 118, kUiRelabelSaveAsNew},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_list(c.list);
    CfgSetItemOption(ctx_, item::kdmPresetNo, c.inForce);
    // Clearing the two bits before each case means the recorded bits come from this press only.
    CfgClearPendingUpdates(ctx_, kUiRelabelSaveAsNew | kUiRelabelOverwrite);
    Seen() = SubDialogSeen{};
    // The command reports 1 even though the sub-dialog returned IDCANCEL.
    EXPECT_EQ(command(change_), 1);
    EXPECT_EQ(Seen().runs, 1);
    EXPECT_EQ(Seen().kindMask, 0x10);
    EXPECT_EQ(Seen().pageId, 1003);
    EXPECT_EQ(Seen().pending & (kUiRelabelSaveAsNew | kUiRelabelOverwrite), c.offered);
  }
}

TEST_F(PresetPageTest, APresetSavedInTheSubDialogBecomesTheOneInForce) {
  set_list(Names({u"Default", u"Office"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 118);
  // The step appends "Fresh" as slot 2. After return the option is 119 + 2 = 121 and the name is
  // "Fresh", as in the choice test, where slot 1 carries 120.
  Seen().inside = [this](SettingsContext *context) {
    const std::u16string path = file(u"new.nsd");
    ASSERT_TRUE(put_file(path.c_str(), "[" + printer() + "]\r\n"));
    RulAppendPresetListEntry(context, path.c_str(), u"Fresh", u"");
  };
  command(change_);
  EXPECT_EQ(preset_option(), 121u);
  EXPECT_EQ(preset_name(), u"Fresh");
}

// A stamp deleted while the sub-dialog was open is switched off on return.
TEST_F(PresetPageTest, CancellingTheSubDialogSwitchesOffAStampNoLongerListed) {
  set_list(Names({u"Default"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 119);
  // A stamp id equal to the stamp count is the one the first case switches on.
  const int stamps = CfgGetStampCount(ctx_);
  struct Case {
    uint64_t on, stamp, kind;
    uint64_t onAfter, stampAfter;
  };
  // The first case turns the stamp on with that id and gets both values back as 0. The second
  // starts off and stays off.
  const Case cases[] = {
      {1, static_cast<uint64_t>(stamps), 1, 0, 0},
      {0, 0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    // The lambda keeps a reference to c, which is only used while this iteration's command runs.
    Seen().inside = [&c](SettingsContext *context) {
      CfgSetItemValue(context, item::kdmFuncSelectWaterMark, c.on);
      CfgSetItemValue(context, item::kdmWmID, c.stamp);
      CfgSetItemValue(context, item::kdmWmKind, c.kind);
    };
    command(change_);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmFuncSelectWaterMark), c.onAfter);
    EXPECT_EQ(CfgGetItemValue(ctx_, item::kdmWmID), c.stampAfter);
  }
}

TEST_F(PresetPageTest, TheContextMenuOffersOnlyWhatTheButtonsAllow) {
  set_list(Names({u"Default", u"Office"}));
  struct Case {
    bool maintenanceEnabled, changeEnabled;
    UINT chosen;
    uint16_t posted;
  };
  const Case cases[] = {
      {true, true, 20003, 20003},
      {true, true, 20002, 20002},
      {false, true, 20003, 0},
      {true, false, 20002, 0},
  };
  // The right click returns 0 and opens the menu, and the scripted user picks an item. 20003 posts
  // only while the maintenance button is enabled, 20002 only while the change button is; otherwise
  // nothing is posted.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chosen);
    EnableWindow(maintenance_->window, c.maintenanceEnabled);
    EnableWindow(change_->window, c.changeEnabled);
    // Empties the queue so only this case's post is read.
    posted_command();
    PlatUserReset();
    PlatUserChooseMenu(c.chosen);
    EXPECT_EQ(UisDispatchControlEvent(ctx_, &page_, list_, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(posted_command(), c.posted);
  }
  // The menu's commands press the buttons.
  const struct {
    uint16_t menu, button;
  } presses[] = {{20002, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE}, {20003, ControlId::MVX_IDC_PRESET_BUTTON_MAINTENANCE}};
  for (const auto &press : presses) {
    posted_command();
    // The menu ids reach the page as commands and come back as posted presses of the matching
    // buttons.
    EXPECT_EQ(page_message(WM_COMMAND, press.menu), 0);
    EXPECT_EQ(posted_command(), press.button);
  }
}

TEST_F(PresetPageTest, ADoubleClickChangesOnlyWhileTheChangeButtonIsUsable) {
  const struct {
    bool enabled, shown;
    uint16_t posted;
  } cases[] = {{true, true, ControlId::MVX_IDC_PRESET_BUTTON_CHANGE}, {false, true, 0}, {true, false, 0}};
  for (const auto &c : cases) {
    EnableWindow(change_->window, c.enabled);
    ShowWindow(change_->window, c.shown ? SW_SHOW : SW_HIDE);
    posted_command();
    EXPECT_EQ(UisDispatchControlEvent(ctx_, &page_, list_, WM_LBUTTONDBLCLK, 0, 0), 0);
    EXPECT_EQ(posted_command(), c.posted);
  }
}

class PresetChoiceTest : public PresetModuleTest {
 protected:
  void SetUp() override {
    PresetModuleTest::SetUp();
    // Page 1002 with its name edit, id 2388. The choice box is added later by each test, after the
    // list is written.
    use_page(1002);
    name_ = add(0x3d, 2388, u"EDIT", {10, 40, 200, 60});
  }
  ControlDescriptor *attach_choice() {
    // Added after set_list, so the box is filled from the list as it stands when the control is
    // added.
    return add(0x2b, 2036, u"COMBOBOX", {10, 10, 200, 200}, CBS_DROPDOWNLIST);
  }
  std::vector<std::u16string> entries(ControlDescriptor *choice) {
    std::vector<std::u16string> out;
    // Reads every string of the combo box in order.
    for (LRESULT i = 0, n = SendMessageW(choice->window, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char16_t text[64] = {};
      SendMessageW(choice->window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  ControlDescriptor *name_ = nullptr;
};

TEST_F(PresetChoiceTest, TheChoiceListsTheStoredNamesAndSelectsThePresetInForce) {
  set_list(Names({u"Default", u"Office", u"Draft"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 121);
  ControlDescriptor *choice = attach_choice();
  EXPECT_EQ(entries(choice), (std::vector<std::u16string>{u"Default", u"Office", u"Draft"}));
  // Option 121 selects index 2. Each entry's item data is its option, so index 1 holds 120 (119 +
  // slot).
  EXPECT_EQ(SendMessageW(choice->window, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(choice->window, CB_GETITEMDATA, 1, 0), 120);
}

TEST_F(PresetChoiceTest, ChoosingAnotherPresetLoadsIt) {
  set_list(Names({u"Default", u"Office", u"Draft"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 119);
  ControlDescriptor *choice = attach_choice();
  // Selecting index 2 loads slot 2: option 121, name "Draft".
  SendMessageW(choice->window, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(command(choice, CBN_SELCHANGE), 1);
  EXPECT_EQ(preset_option(), 121u);
  EXPECT_EQ(preset_name(), u"Draft");
  // The preset in force chosen again loads nothing.
  set_preset_name(u"edited");
  // With 121 already in force the same selection loads nothing, so the edited name stays.
  EXPECT_EQ(command(choice, CBN_SELCHANGE), 1);
  EXPECT_EQ(preset_name(), u"edited");
  // Another control's command is not the choice's.
  EXPECT_EQ(UisDispatchControlEvent(ctx_, &page_, choice, WM_COMMAND, MAKEWPARAM(9999, 0), 0), 0);
}

// The maintenance dialog opens on the preset in force; on return the slot
// it left selected is loaded, slot 0 when that entry is gone.
TEST_F(PresetChoiceTest, TheMaintenanceButtonReturnsToAListedSlot) {
  set_list(Names({u"Default", u"Office", u"Draft"}));
  // The sub-dialog hook leaves the list item as the button set it, so the value read afterwards is
  // the one the dialog opened on.
  ControlDescriptor *button = add(0x15, 2037, u"BUTTON", {10, 70, 100, 90});
  struct Case {
    uint32_t inForce;
    uint32_t listOption, option;
    const char16_t *name;
  };
  // 121 is listed and loads "Draft". 123 would be slot 4 of a three-entry list, so slot 0 (119,
  // "Default") is loaded. 118 stays 118, with the name emptied.
  const Case cases[] = {
      {121, 121, 121, u"Draft"},
      {123, 123, 119, u"Default"},
      {118, 118, 118, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inForce);
    CfgSetItemOption(ctx_, item::kdmPresetNo, c.inForce);
    set_preset_name(u"before");
    EXPECT_EQ(command(button), 1);
    EXPECT_EQ(CfgGetItemOption(ctx_, kMaintenanceListItem), c.listOption);
    EXPECT_EQ(preset_option(), c.option);
    EXPECT_EQ(preset_name(), c.name);
  }
}

TEST_F(PresetPageTest, TheDefaultButtonLoadsTheFirstPresetAndLetsTheButtonGoOn) {
  set_list(Names({u"Default", u"Office"}));
  CfgSetItemOption(ctx_, item::kdmPresetNo, 120);
  set_preset_name(u"Office");
  ControlDescriptor *button = add(0x15, 2034, u"BUTTON", {210, 70, 300, 90});
  // The handler answers 0 after loading slot 0: option 119, name "Default".
  EXPECT_EQ(UisDispatchControlEvent(ctx_, &page_, button, WM_COMMAND, 2034, 0), 0);
  EXPECT_EQ(preset_option(), 119u);
  EXPECT_EQ(preset_name(), u"Default");
}

TEST_F(PresetChoiceTest, ARefusedSaveFocusesThePagesNameField) {
  SetFocus(window_);
  // On page 1002 the refusal is handled (1) and focus goes to name field 2388.
  EXPECT_EQ(page_message(kUiChangeRefused), 1);
  EXPECT_EQ(GetFocus(), name_->window);
  use_page(1042);  // its name field is not on this page
  EXPECT_EQ(page_message(kUiChangeRefused), 0);
}

}  // namespace features_presets_test
}  // namespace
}  // namespace melv::test
