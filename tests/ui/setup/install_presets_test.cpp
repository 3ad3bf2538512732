// Install presets in the UI: the quality files a default settings file
// lists, the refresh that asks before presets are dropped, and the
// once-per-printer refresh at first use with its message and the
// printer-option dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "list_transfers.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/install/install_presets.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::Narrow;
using melv::test::Number;

// Button codes the scripted user answers with and the message box types the tests expect; only
// their names matter here.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr UINT kOkCancelExclamation = 0x31;
constexpr UINT kInformationOk = 0x40;

class InstallPresets : public melv::test::UiSettingsFixture {
 protected:
  // Hooks are cleared on both setup and teardown so a hook whose lambda reads a test's static
  // state never runs in another test.
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // list_ is the default settings file that the import and refresh calls read; list_value writes
    // its language section.
    list_ = file(u"install.ini");
    language_ = CfgGetLanguageSection(ctx_);
    UiSetHooks(nullptr);
  }
  void TearDown() override {
    UiSetHooks(nullptr);
    UiSettingsFixture::TearDown();
  }
  void put_key(const std::u16string &key, const std::u16string &value) {
    // Writes into the printer's section of the per-printer ini; a failed write stops the test.
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), key.c_str(), value.c_str(), CfgGetPrinterIniPath(ctx_)));
  }
  std::u16string key_value(const std::u16string &key) {
    char16_t value[260] = {};
    CfgIniReadString(CfgGetPrinterSection(ctx_), key.c_str(), u"<none>", value, 260, CfgGetPrinterIniPath(ctx_));
    return value;
  }
  // For paths {a, b} this writes PresetList0=a, PresetList0Name="Set 0", PresetList1=b,
  // PresetList1Name="Set 1", then Count=2.
  void entries(const std::vector<std::u16string> &paths) {
    for (size_t i = 0; i < paths.size(); ++i) {
      put_key(u"PresetList" + Number(i), paths[i]);
      put_key(u"PresetList" + Number(i) + u"Name", u"Set " + Number(i));
    }
    put_key(u"Count", Number(paths.size()));
  }
  std::vector<std::u16string> listed() {
    std::vector<std::u16string> paths;
    // Reads back as many entries as CfgGetPresetCount reports, so a dropped preset shortens the
    // result.
    for (int i = 0; i < CfgGetPresetCount(ctx_); ++i) paths.push_back(key_value(u"PresetList" + Number(i)));
    return paths;
  }
  void list_value(const std::u16string &key, const std::u16string &value) {
    WritePrivateProfileStringW(language_.c_str(), key.c_str(), value.c_str(), list_.c_str());
  }
  std::u16string settings_file(const std::u16string &name, const std::string &extra = "") {
    const std::u16string path = file(name);
    // NstLanguage is taken from the current kdmLanguageID so the file matches this printer's
    // language; extra lines go into the language section.
    const std::string text = "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=90\r\nNstLanguage=" +
                             std::to_string(get(item::kdmLanguageID)) + "\r\n[" + Narrow(language_) + "]\r\n" + extra;
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
  // Three presets: a user's file, a settings file that applies, and a
  // driver preset the default settings file names whose condition fails.
  std::vector<std::u16string> three_with_one_failing() {
    set(item::dmColor, 2);
    const std::u16string named = file(u"deliv.nsr");
    EXPECT_TRUE(melv::test::put_file(named.c_str(), "[condition]\r\nConditionOption0_0=IDS_COLOR_MONOCHROME\r\n"));
    list_value(u"NumDeficonfiles", u"1");
    list_value(u"Deficonfiles1", file(u"deliv.nsd"));
    // DefaultNst points the printer at list_, so the refresh reads the lists written just above.
    put_key(u"DefaultNst", list_);
    // mine.nsr is never written, yet the cases expect it kept; only the named driver preset is
    // dropped.
    const std::vector<std::u16string> three = {file(u"mine.nsr"), settings_file(u"good.nst"), named};
    entries(three);
    return three;
  }

  std::u16string list_;
  std::u16string language_;
};

// Asking shows one OK/Cancel box captioned with the printer name: Cancel answers 0 and keeps all
// three presets, OK answers 1 and drops the failing one; not asking shows nothing and drops it.
TEST_F(InstallPresets, DroppingPresetsIsAskedAndCancelChangesNothing) {
  const struct {
    const char *name;
    int ask;
    int answer;
    int result;
    size_t boxes, left;
  } cases[] = {
      {"asked, Cancel", 1, kIdCancel, 0, 1, 3},
      {"asked, OK", 1, kIdOk, 1, 1, 2},
      {"not asked", 0, kIdCancel, 1, 0, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // All three presets are rebuilt each case, since an earlier case may have dropped one.
    const auto three = three_with_one_failing();
    PlatUserReset();
    // Resets the recorded boxes and scripts the answer the next box returns.
    PlatUserAnswer(c.answer);
    EXPECT_EQ(UisRefreshInstallPresets(ctx_, c.ask), c.result);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(shown[0].type, kOkCancelExclamation);
      EXPECT_EQ(std::u16string(shown[0].caption), u"Kestro A");
    }
    const auto left = listed();
    ASSERT_EQ(left.size(), c.left);
    if (c.left == 2) {
      // The two that remain must be the first two, in their order.
      EXPECT_EQ(left, (std::vector<std::u16string>{three[0], three[1]}));
    }
  }
}

TEST_F(InstallPresets, NothingToDropAsksNothing) {
  const std::u16string good = settings_file(u"good.nst");
  list_value(u"NumDeficonfiles", u"1");
  list_value(u"Deficonfiles1", file(u"deliv.nsd"));
  put_key(u"DefaultNst", list_);
  entries({good});
  // Asked with 1, yet with no failing preset no box appears and the list is unchanged.
  EXPECT_EQ(UisRefreshPresetList(ctx_, 1), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(listed(), (std::vector<std::u16string>{good}));
}

// The first-use refresh by kind, terminal server, earlier package install
// and the printer-option dialog's answer.
TEST_F(InstallPresets, TheFirstUseRefreshRunsOnceAndOnlyWhereItMayAsk) {
  struct Case {
    const char *name;
    int kind;
    bool terminalServer;
    const char16_t *packInstalled;
    int dialog;  // the printer-option dialog's end code
    size_t boxes;
    int dialogs;
    bool done;
  };
  // For example, the confirmed document sheet shows one information box and the option dialog and
  // marks done; unconfirmed, the dialog ends with 0 and the list keeps all three; "printer
  // applied" completes silently even on a terminal server.
  const Case cases[] = {
      {"document sheet, confirmed", kFirstUseDocumentSheet, false, u"0", 1, 1, 1, true},
      {"document sheet, not confirmed", kFirstUseDocumentSheet, false, u"0", 0, 1, 1, false},
      {"document sheet, terminal server", kFirstUseDocumentSheet, true, u"0", 1, 0, 0, false},
      {"document sheet after a package install", kFirstUseDocumentSheet, false, u"1", 1, 0, 0, true},
      {"printer applied", kFirstUsePrinterApplied, true, u"0", 0, 0, 0, true},
      {"printer sheet", kFirstUsePrinterSheet, false, u"0", 0, 1, 0, true},
      {"printer sheet, terminal server", kFirstUsePrinterSheet, true, u"0", 0, 0, 0, false},
      {"printer sheet after a package install", kFirstUsePrinterSheet, false, u"1", 0, 0, 0, false},
  };
  // Static so the captureless hook lambda can read and update them without capturing.
  static int dialogAnswer = 0;
  static int dialogsRun = 0;
  static uint16_t pageRun = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    use_platform_ini(std::string("[system]\nversion = 5.1.2600\nterminal_server = ") + (c.terminalServer ? "1" : "0") +
                     "\n");
    // On a terminal server the per-printer ini is the user's.
    const std::u16string ini = CfgGetPrinterIniPath(ctx_);
    // Creates each parent folder of the per-printer ini, searching from index 3 to skip "X:\": for
    // "C:\a\b\p.ini" it makes C:\a and C:\a\b.
    for (size_t at = ini.find(u'\\', 3); at != std::u16string::npos; at = ini.find(u'\\', at + 1)) {
      CreateDirectoryW(ini.substr(0, at).c_str(), nullptr);
    }
    three_with_one_failing();
    // Each case starts with its own PackInstallDone value and PresetRefresh unset in both the ini
    // and the printer data.
    put_key(u"PackInstallDone", c.packInstalled);
    put_key(u"PresetRefresh", u"0");
    DeletePrinterDataW(admin(), const_cast<LPWSTR>(u"PresetRefresh"));
    set(item::kdmBiDirect, 0);
    set(item::kdmNoPermission, 0);
    dialogAnswer = c.dialog;
    dialogsRun = 0;
    UiHooks hooks{};
    hooks.runSubDialog = [](SettingsContext *, uint16_t, PageId page, HWND) {
      ++dialogsRun;
      pageRun = page;
      return dialogAnswer;
    };
    UiSetHooks(&hooks);
    PlatUserReset();
    // The call answers 1 in every case, including those where nothing runs.
    EXPECT_EQ(UisRunFirstUsePresetRefresh(ctx_, c.kind), 1);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(shown[0].type, kInformationOk);
    }
    EXPECT_EQ(dialogsRun, c.dialogs);
    if (c.dialogs) {
      EXPECT_EQ(pageRun, PageId::MVX_IDD_DIALOG_OPTION);
    }
    EXPECT_EQ(key_value(u"PresetRefresh"), c.done ? u"1" : u"0");
    // When done, printer data holds four bytes, 1,0,0,0; otherwise nothing is stored.
    EXPECT_EQ(stored(u"PresetRefresh"), c.done ? (std::vector<uint8_t>{1, 0, 0, 0}) : std::vector<uint8_t>{});
    EXPECT_EQ(listed().size(), c.done ? 2u : 3u);
    // A second run after it was done shows nothing and changes nothing.
    if (!c.done) continue;
    PlatUserReset();
    dialogsRun = 0;
    // Three entries are written again; keeping three shows the second run dropped nothing.
    entries({file(u"mine.nsr"), file(u"good.nst"), file(u"deliv.nsr")});
    EXPECT_EQ(UisRunFirstUsePresetRefresh(ctx_, c.kind), 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_EQ(listed().size(), 3u);
  }
}

TEST_F(InstallPresets, QualityFilesJoinTheListWithTheirNames) {
  const std::u16string first = settings_file(u"fine.nsq", "qualityname=Fine\r\n");
  const std::u16string second = settings_file(u"draft.nsq");
  // The printer starts with QualityCount 5, yet each case expects the count to equal only the
  // files imported.
  put_key(u"QualityCount", u"5");
  const struct {
    const char *name;
    std::u16string count;
    int result;
    std::vector<std::u16string> names;
  } cases[] = {
      {"no count", u"", 1, {}},
      {"count 0", u"0", 1, {}},
      {"two files and a gap, one without a name", u"3", 1, {u"Fine", u""}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Deleting the list clears NumDefqualityfiles left by the previous case.
    DeleteFileW(list_.c_str());
    if (!c.count.empty()) list_value(u"NumDefqualityfiles", c.count);
    list_value(u"Defqualityfiles1", first);
    // Entries 1 and 3 leave slot 2 empty: with count 3 the gap is skipped, giving "Fine" and ""
    // for draft.nsq, which has no qualityname; with no count or 0, nothing is added, though the
    // call still answers 1.
    list_value(u"Defqualityfiles3", second);
    EXPECT_EQ(UisImportQualityFiles(list_.c_str(), language_.c_str(), kQualityAdd, ctx_), c.result);
    ASSERT_EQ(CfgGetQualityCount(ctx_), static_cast<int>(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(key_value(u"QualityList" + Number(i) + u"Name"), c.names[i]);
    }
  }
}

// Under bit 2 the answer is the copy from the driver folder of the last
// file, except that a missing target answers 1.
TEST_F(InstallPresets, CopyingQualityFilesAnswersTheLastCopyUnlessItsTargetIsMissing) {
  // The list names a file under src; the copy source is the driver directory's file of the same
  // name, and the target is the path CfgBuildNsrPath builds for it.
  const std::u16string sources = file(u"src");
  CreateDirectoryW(sources.c_str(), nullptr);
  const std::u16string source = sources + u"\\fine.nsq";
  const std::u16string delivered = std::u16string(CfgGetDriverDirectory(ctx_)) + u"\\fine.nsq";
  char16_t target[260] = {};
  ASSERT_TRUE(CfgBuildNsrPath(target, source.c_str(), 260, ctx_));
  const std::string section = "[" + printer() + "]\r\nNstVersion=322\r\nNstMachine=90\r\n";
  const struct {
    const char *name;
    bool inDriverFolder, targetExists;
    uint32_t flags;
    int result;
    bool doneMark;
  } cases[] = {
      {"delivered, no target", true, false, kQualityRefreshFiles, 1, false},
      {"not delivered, no target", false, false, kQualityRefreshFiles, 1, false},
      {"not delivered, a target", false, true, kQualityRefreshFiles, 0, false},
      {"not delivered, a target, install", false, true, kQualityRefreshFiles | kQualityInstall, 0, false},
      {"delivered, a target, install", true, true, kQualityRefreshFiles | kQualityInstall, 1, true},
      {"no copies", false, true, kQualityAdd, 1, false},
  };
  // The cases show a missing target answering 1 under kQualityRefreshFiles, an existing target
  // answering 1 only when the driver folder has the file and kQualityInstall is set, and
  // kQualityAdd copying nothing.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(list_.c_str());
    DeleteFileW(source.c_str());
    DeleteFileW(delivered.c_str());
    // All four files are removed so each case sets up only what its row says.
    DeleteFileW(target);
    list_value(u"NumDefqualityfiles", u"1");
    list_value(u"Defqualityfiles1", source);
    if (c.inDriverFolder) {
      ASSERT_TRUE(melv::test::put_file(delivered.c_str(), section + "qualityname=Fine\r\n"));
    }
    if (c.targetExists) {
      ASSERT_TRUE(melv::test::put_file(target, "[old]\r\n"));
    }
    EXPECT_EQ(UisImportQualityFiles(list_.c_str(), language_.c_str(), c.flags, ctx_), c.result);
    char16_t mark[8] = {};
    // The done mark is read from the list's language section, with an empty default when it was
    // never written.
    GetPrivateProfileStringW(language_.c_str(), u"DrvInstQualityDone", u"", mark, 8, list_.c_str());
    EXPECT_EQ(std::u16string(mark), c.doneMark ? u"1" : u"");
  }
}

}  // namespace
