// The file dialogs as a user works them, through the sub-dialog runner on
// the UI's own templates: NEW with a bare name, the names the buttons
// refuse, the bound on every path, DEL of a file a preset names in another
// spelling, several names against the preset list's room, the job-spool
// folder, the last folders and what the runner keeps or restores.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "core/user_lists.hpp"
#include "file_helpers.hpp"
#include "plat/files.h"
#include "ui64/dialogs/file_names.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/runner/file_dialog_results.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::EventRecorder;

// Page ids of the dialogs these tests run: settings open, the settings-files dialog whose NEW,
// READ and DEL buttons the tests press, overlay load, settings save and the spool-folder dialog.
constexpr PageId kSettingsOpen = PageId::MVX_FILEOPEN, kSettingsFiles = PageId::MVX_NSTOPENSAVE,
                 kOverlayLoad = PageId::MVX_NPOREFER, kSettingsSave = PageId::MVX_FILESAVE,
                 kSpoolFolder = PageId::MVX_IDD_DIALOG_CREATE_MIDFILES;
// Control id that every scripted typing step targets; each dialog here reads the typed name from
// it.
constexpr int kNameField = 1152;

class FileDialogRuns : public melv::test::UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    const UiHooks hooks = UiLibraryHooks();
    UiSetHooks(&hooks);
    // The dialogs save into C:\nst, so it has to exist before any case runs; a failed create stops
    // the test.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\nst", nullptr));
    // Every folder key starts at C:\nst, so a bare name such as report resolves to
    // C:\nst\report.nst, and a key the run writes back can be compared with that folder.
    for (const char16_t *key : {u"OpenFilePath", u"SaveFilePath", u"NstSavePath", u"NporefPath", u"RefFilePath"})
      put_printer_key(key, u"C:\\nst");
    // Drops the events from setup so outcome() sees only the run's own.
    EventRecorder::events().clear();
  }
  void TearDown() override {
    UiSetHooks(nullptr);
    UiReleasePageResources(ctx_);
    UiSettingsFixture::TearDown();
  }
  // Writes into the printer's section of its ini; a failed write stops the test so no case runs on
  // a stale key.
  void put_printer_key(const std::u16string &key, const std::u16string &value) {
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterName(ctx_), key.c_str(), value.c_str(), CfgGetPrinterIniPath(ctx_)));
  }
  std::u16string printer_key(const char16_t *key) {
    char16_t value[260] = {};
    CfgIniReadString(CfgGetPrinterName(ctx_), key, u"<none>", value, 260, CfgGetPrinterIniPath(ctx_));
    return value;
  }
  // Runs one page as a single sub-dialog with no parent window; the tests expect 1 when the work
  // is done and 0 when the run is cancelled or refused.
  int run(PageId page) { return UiRunSubDialog(ctx_, kSubDialogSingle, page, nullptr); }
  // Keeps only the confirmed and cancelled events, in order, so a finished run should leave
  // exactly one.
  std::vector<uint32_t> outcome() { return EventRecorder::only({kEventDialogConfirmed, kEventDialogCancelled}); }
  // A settings file the preset list could take.
  void make_preset_file(const std::u16string &path) {
    // Exports the current settings with the preset-set flag; a result other than 1 stops the test.
    ASSERT_EQ(PerExportSettings(ctx_->printer, path.c_str(), kFilePresetSet, ctx_), 1);
  }
};

TEST_F(FileDialogRuns, NewWithABareNameSavesItWithTheExtensionAndItsPackage) {
  make_preset_file(u"C:\\nst\\p0.nsr");
  // Count and PresetList0 give the preset list one entry, the p0.nsr file made above.
  put_printer_key(u"Count", u"1");
  put_printer_key(u"PresetList0", u"C:\\nst\\p0.nsr");
  // The custom sizes a package copies, as the printer's ini holds them.
  for (int n = 0; n < CfgGetFreeSizeCount(ctx_); ++n) ASSERT_TRUE(CfgSaveFreeSizeEntry(ctx_, n));
  // Copies are set to 7 here and checked after the run: writing a new file leaves the current
  // settings as they are.
  CfgSetItemOption(ctx_, item::dmCopies, 7);
  PlatUserTypeInto(kNameField, u"report");
  // There is no Cancel step in the script, so NEW alone has to end the run.
  PlatUserClick(ControlId::MVX_IDC_BUTTON_NEW, 0);
  EXPECT_EQ(run(kSettingsFiles), 1) << "the write's result";
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_TRUE(shown_texts().empty());
  EXPECT_TRUE(UiFileExists(u"C:\\nst\\report.nst"));
  EXPECT_TRUE(UiFileExists(u"C:\\nst\\report.lst")) << "the package's list file";
  EXPECT_EQ(outcome(), std::vector<uint32_t>{kEventDialogConfirmed});
  EXPECT_EQ(CfgGetItemOption(ctx_, item::dmCopies), 7u);
  EXPECT_EQ(printer_key(u"SaveFilePath"), u"C:\\nst");
  // The work path buffer holds the full path: the folder plus the name with .nst added, so report
  // becomes C:\nst\report.nst.
  const std::u16string returned = PgGetWorkPathBuffer(ctx_);
  EXPECT_EQ(returned, u"C:\\nst\\report.nst");
  EXPECT_EQ(PgGetLastFileDialogSlot(), 7);
}

TEST_F(FileDialogRuns, EveryKindRefusesABadOrTooLongNameWith10024AndStaysOpen) {
  // 300 characters, longer than any of these dialogs accepts, so each kind below runs into its
  // bound.
  const std::u16string longName(300, u'n');
  struct Case {
    const char *what;
    PageId page;
    std::u16string name;
    int button;
  };
  // Three pages and four buttons; every case expects message 10024 and a dialog that is still
  // open.
  const Case cases[] = {
      {"NEW, a name that is its extension", kSettingsFiles, u".nst", ControlId::MVX_IDC_BUTTON_NEW},
      {"NEW, a name that ends in a backslash", kSettingsFiles, u"folder\\", ControlId::MVX_IDC_BUTTON_NEW},
      {"NEW, too long", kSettingsFiles, longName, ControlId::MVX_IDC_BUTTON_NEW},
      {"READ, too long", kSettingsFiles, longName, ControlId::MVX_IDC_BUTTON_READ},
      {"OK of the settings dialog, too long", kSettingsFiles, longName, IDOK},
      {"settings save, too long", kSettingsSave, longName, IDOK},
      {"settings open, too long", kSettingsOpen, longName, IDOK},
      {"overlay, too long", kOverlayLoad, longName, IDOK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh script and an empty event list, so the checks see only that
    // case.
    PlatUserReset();
    EventRecorder::events().clear();
    PlatUserTypeInto(kNameField, c.name.c_str());
    PlatUserClick(c.button, 0);
    // This Cancel step only succeeds if the refusal left the dialog open, which zero failed steps
    // then confirms; it also ends the run with 0.
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(c.page), 0);
    EXPECT_EQ(PlatUserFailedSteps(), 0) << "open until Cancel";
    EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10024)});
    EXPECT_EQ(outcome(), std::vector<uint32_t>{kEventDialogCancelled});
  }
  // The case whose name is only the extension must not have written a file called .nst.
  EXPECT_FALSE(UiFileExists(u"C:\\nst\\.nst"));
}

TEST_F(FileDialogRuns, ReadAndDeleteOfAMissingFileSayWhichAndDoNothing) {
  struct Case {
    ControlId button;
    uint16_t message;
  };
  // READ of a missing file shows 10023 and DEL shows 10027; both leave the dialog open for the
  // Cancel step.
  for (const Case &c : {Case{ControlId::MVX_IDC_BUTTON_READ, 10023}, Case{ControlId::MVX_IDC_BUTTON_DEL, 10027}}) {
    PlatUserReset();
    PlatUserTypeInto(kNameField, u"missing.nst");
    PlatUserClick(c.button, 0);
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(kSettingsFiles), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(c.message)});
  }
}

TEST_F(FileDialogRuns, DeletingAFileAPresetNamesInAnotherSpellingShowsItInUse) {
  make_preset_file(u"C:\\nst\\Used.nst");
  put_printer_key(u"Count", u"1");
  // The preset spells the same file in other cases and through a .. step, c:\NST\..\nst\USED.NST
  // for C:\nst\Used.nst, so the in-use check has to compare resolved paths rather than the text.
  put_printer_key(u"PresetList0", u"c:\\NST\\..\\nst\\USED.NST");
  // Typed without an extension; DEL looks for used.nst in C:\nst.
  PlatUserTypeInto(kNameField, u"used");
  PlatUserClick(ControlId::MVX_IDC_BUTTON_DEL, 0);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(kSettingsFiles), 0);
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(375)});
  EXPECT_TRUE(UiFileExists(u"C:\\nst\\Used.nst"));
  char16_t mark[8] = {};
  // Reads the MELV section's USED key of the file the refused delete left in place.
  CfgIniReadString(u"MELV", u"USED", u"", mark, 8, u"C:\\nst\\Used.nst");
  EXPECT_EQ(std::u16string(mark), u"0") << "the marks are reset";
}

TEST_F(FileDialogRuns, AReadOnlySettingsFileIsNeitherOverwrittenNorDeleted) {
  make_preset_file(u"C:\\nst\\kept.nst");
  // The Readonly key goes into the printer's section inside the settings file itself; no file
  // attribute is set.
  ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterName(ctx_), u"Readonly", u"1", u"C:\\nst\\kept.nst"));
  // NEW would overwrite the file and DEL would remove it; both must show 374 and leave it in
  // place.
  for (ControlId button : {ControlId::MVX_IDC_BUTTON_NEW, ControlId::MVX_IDC_BUTTON_DEL}) {
    PlatUserReset();
    PlatUserTypeInto(kNameField, u"kept");
    PlatUserClick(button, 0);
    PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(kSettingsFiles), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(374)}) << button;
  }
  EXPECT_TRUE(UiFileExists(u"C:\\nst\\kept.nst"));
}

TEST_F(FileDialogRuns, DeletingAnUnusedFileAsksAndTakesItsPackageToo) {
  make_preset_file(u"C:\\nst\\old.nst");
  // A preset whose file is gone: the in-use test makes no file of it.
  put_printer_key(u"Count", u"1");
  put_printer_key(u"PresetList0", u"C:\\nst\\gone.nst");
  // Typed with its extension this time, unlike the other DEL cases.
  PlatUserTypeInto(kNameField, u"old.nst");
  PlatUserClick(ControlId::MVX_IDC_BUTTON_DEL, 0);
  // OK answers the DEL question, message 10028; the run then ends with 1 without a Cancel step.
  PlatUserAnswer(IDOK);
  EXPECT_EQ(run(kSettingsFiles), 1);
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10028)});
  EXPECT_FALSE(UiFileExists(u"C:\\nst\\old.nst"));
  // The preset's missing file is still missing: checking whether old.nst is in use created
  // nothing.
  EXPECT_FALSE(UiFileExists(u"C:\\nst\\gone.nst"));
}

TEST_F(FileDialogRuns, SeveralNamesPassWhileThePresetListHasRoomForThem) {
  // Four settings files, so each of the typed names resolves to a file that exists.
  for (const char16_t *name : {u"C:\\nst\\a.nst", u"C:\\nst\\b.nst", u"C:\\nst\\c.nst", u"C:\\nst\\d.nst"})
    make_preset_file(name);
  struct Case {
    const char16_t *presets;
    int result;
    std::vector<uint16_t> messages;
  };
  // With Count 12 the four names are taken; with Count 13 they are refused with 10049 and the
  // dialog waits for Cancel.
  const Case cases[] = {{u"12", 1, {}}, {u"13", 0, {10049}}};
  for (const Case &c : cases) {
    PlatUserReset();
    put_printer_key(u"Count", c.presets);
    // Names are separated by spaces; one is given with its extension and three are bare.
    PlatUserTypeInto(kNameField, u"a b.nst c d");
    PlatUserClick(IDOK, 0);
    // Only the refused case needs a Cancel step to close the dialog.
    if (c.result == 0) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(kSettingsOpen), c.result);
    std::vector<std::u16string> expected;
    for (uint16_t id : c.messages) expected.push_back(string(id));
    EXPECT_EQ(shown_texts(), expected);
    if (c.result != 1) continue;
    const std::u16string returned = PgGetWorkPathBuffer(ctx_);
    // The buffer holds the folder first, then each name with .nst added, all separated by single
    // spaces.
    EXPECT_EQ(returned, u"C:\\nst a.nst b.nst c.nst d.nst");
    EXPECT_EQ(PgGetLastFileDialogSlot(), 7);
    EXPECT_EQ(printer_key(u"OpenFilePath"), u"C:\\nst");
  }
}

TEST_F(FileDialogRuns, AFileThatIsNoSettingsFileKeepsTheOpenDialogOpen) {
  // A file with the settings extension whose content is not a settings file.
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\junk.nst", "not settings"));
  PlatUserTypeInto(kNameField, u"junk");
  PlatUserClick(IDOK, 0);
  PlatUserClick(IDCANCEL, 0);
  // OK is refused and the dialog stays open, so the Cancel step ends the run with 0 and nothing is
  // confirmed.
  EXPECT_EQ(run(kSettingsOpen), 0);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(outcome(), std::vector<uint32_t>{kEventDialogCancelled});
}

TEST_F(FileDialogRuns, TheSettingsSaveDialogCorrectsAnExtensionWhenTheUserAgrees) {
  PlatUserTypeInto(kNameField, u"notes.txt");
  PlatUserClick(IDOK, 0);
  // OK answers message 10025, the question about replacing .txt with the settings extension.
  PlatUserAnswer(IDOK);
  EXPECT_EQ(run(kSettingsSave), 1);
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10025)});
  EXPECT_TRUE(UiFileExists(u"C:\\nst\\notes.nst"));
  // Only the corrected name is written; no .txt file appears.
  EXPECT_FALSE(UiFileExists(u"C:\\nst\\notes.txt"));
  EXPECT_EQ(printer_key(u"NstSavePath"), u"C:\\nst");
}

TEST_F(FileDialogRuns, EachKindChecksTheFileItIsGiven) {
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\plain.npo", "overlay"));
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\plain.txt", "text"));
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\fake.bmp", "no picture"));
  // As much of a bitmap as the picture check reads: its info header's size.
  const std::string bitmap = std::string("BM") + std::string(12, '\0') + "\x28" + std::string(3, '\0');
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\pic.bmp", bitmap));
  constexpr PageId kPicture = PageId::MVX_FILEREFER, kOverlaySave = PageId::MVX_NPOSAVE;
  // The overlay to save opens in the folder of the overlay named last.
  CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, item::wdmOvlPath), u"C:\\nst\\last.npo");
  struct Case {
    const char *what;
    PageId page;
    const char16_t *name;
    std::vector<int> answers;  // to the questions, in order
    int result;
    std::vector<uint16_t> messages;
  };
  // Picture and overlay-load cases refuse with 10043 or 10024 and stay open; overlay-save cases
  // ask a question, and the scripted answer decides the result: 10060 answered Cancel, 10026
  // answered OK.
  const Case cases[] = {
      {"a picture that is no bitmap", kPicture, u"fake.bmp", {}, 0, {10043}},
      {"a picture", kPicture, u"pic", {}, 1, {}},
      {"an overlay that is not there", kOverlayLoad, u"gone.npo", {}, 0, {10043}},
      {"an overlay of another extension", kOverlayLoad, u"plain.txt", {}, 0, {10024}},
      {"an overlay to load", kOverlayLoad, u"plain", {}, 1, {}},
      {"an overlay to save, extension refused", kOverlaySave, u"new.txt", {IDCANCEL}, 0, {10060}},
      {"an overlay to save over one", kOverlaySave, u"plain.npo", {IDOK}, 1, {10026}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlatUserReset();
    PlatUserTypeInto(kNameField, c.name);
    PlatUserClick(IDOK, 0);
    // Answers are queued after the OK click, in the order the boxes appear.
    for (int answer : c.answers) PlatUserAnswer(answer);
    if (c.result == 0) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(c.page), c.result);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    std::vector<std::u16string> expected;
    for (uint16_t id : c.messages) expected.push_back(string(id));
    EXPECT_EQ(shown_texts(), expected);
  }
  // The chosen picture and the chosen overlay went to the file item that
  // both dialogs' file controls show: the overlay loaded last.
  ControlDescriptor *file = CfgFindControlById(ctx_, nullptr, ControlId::MVX_IDC_STAMP_IMAGE_EDIT_FILE);
  ASSERT_NE(file, nullptr);
  char16_t text[1025] = {};
  // The control holds only a name index, so the item is looked up through it.
  CfgReadItemText(ctx_, CfgFindDescriptorByNameIndex(ctx_, file->nameIndex), text);
  EXPECT_EQ(std::u16string(text), u"C:\\nst\\plain.npo");
  EXPECT_EQ(printer_key(u"RefFilePath"), u"C:\\nst");
}

TEST_F(FileDialogRuns, ReadTakesTheFilesSettingsAndKeepsThem) {
  CfgSetItemOption(ctx_, item::dmCopies, 5);
  // Exported with copies 5 and flag 0, then copies set to 2, so only READ can bring back the 5.
  ASSERT_EQ(PerExportSettings(ctx_->printer, u"C:\\nst\\five.nst", 0, ctx_), 1);
  CfgSetItemOption(ctx_, item::dmCopies, 2);
  PlatUserTypeInto(kNameField, u"five");
  PlatUserClick(ControlId::MVX_IDC_BUTTON_READ, 0);
  // READ alone ends the run with 1; no Cancel step is scripted.
  EXPECT_EQ(run(kSettingsFiles), 1);
  EXPECT_TRUE(shown_texts().empty());
  EXPECT_EQ(CfgGetItemOption(ctx_, item::dmCopies), 5u);
  EXPECT_EQ(outcome(), std::vector<uint32_t>{kEventDialogConfirmed});
}

TEST_F(FileDialogRuns, AColourProfileRunOfThePictureDialogTakesAProfileAndItsOwnFolderKey) {
  constexpr PageId kPicture = PageId::MVX_FILEREFER;
  // A printer profile of this driver: its module, class, space, signature and maker.
  std::string profile(52, '\0');
  for (const auto &[at, field] : {std::pair<size_t, const char *>{4, "MELV"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"},
                                  {48, "KSTR"}})
    profile.replace(at, 4, field);
  ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\screen.icm", profile));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\prof", nullptr));
  // The two folder keys point at different folders, so the checks can tell which one the run
  // writes.
  put_printer_key(u"RefFile2Path", u"C:\\prof");
  put_printer_key(u"RefFilePath", u"C:\\pictures");
  PageDescriptor *page = CfgFindPage(ctx_, kPicture);
  // The kind flag turns this run of the picture dialog into a colour-profile run; it is cleared
  // right after the run so the page descriptor is left as it was found.
  page->kind = static_cast<uint16_t>(page->kind | kFileDialogColourProfile);
  PlatUserTypeInto(kNameField, u"C:\\nst\\screen.icm");
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(kPicture), 1);
  page->kind = static_cast<uint16_t>(page->kind & ~kFileDialogColourProfile);
  EXPECT_TRUE(shown_texts().empty()) << "no picture check";
  EXPECT_EQ(std::u16string(PgGetWorkPathBuffer(ctx_)), u"C:\\nst\\screen.icm");
  EXPECT_EQ(printer_key(u"RefFile2Path"), u"C:\\nst");
  EXPECT_EQ(printer_key(u"RefFilePath"), u"C:\\pictures") << "the picture's own key untouched";
}

TEST_F(FileDialogRuns, AFailedSaveIsShownOnlyByTheSettingsSaveDialog) {
  struct Case {
    const char *what;
    PageId page;
    int button;
    size_t boxes;  // the overwrite question, then the system's text of the failure
  };
  const Case cases[] = {{"settings save", kSettingsSave, IDOK, 2},
                        {"NEW", kSettingsFiles, ControlId::MVX_IDC_BUTTON_NEW, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlatUserReset();
    // A fresh read-only file for each case, so the save first asks to overwrite (10026) and then
    // fails on the write.
    ASSERT_TRUE(melv::test::put_file(u"C:\\nst\\locked.nst", "[x]\r\n"));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\nst\\locked.nst", FILE_ATTRIBUTE_READONLY));
    PlatUserTypeInto(kNameField, u"locked");
    PlatUserClick(c.button, 0);
    // OK answers the overwrite question; the failed write then ends the run with 0.
    PlatUserAnswer(IDOK);
    EXPECT_EQ(run(c.page), 0) << "the write's result";
    const auto shown = shown_texts();
    ASSERT_EQ(shown.size(), c.boxes);
    EXPECT_EQ(shown[0], string(10026));
    if (c.boxes > 1) {
      // The failure text comes from the system, so the test only checks that it is not empty.
      EXPECT_FALSE(shown[1].empty());
    }
    // The attribute is cleared first because Windows will not delete a read-only file; the next
    // case writes the same path again.
    SetFileAttributesW(u"C:\\nst\\locked.nst", FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(u"C:\\nst\\locked.nst");
  }
}

// Adds access to the SpoolDirectory printer data that the spool-folder dialog stores.
class SpoolFolderDialog : public FileDialogRuns {
 protected:
  // Lowers ASCII letters only, so a stored folder matches whatever case the dialog wrote it in.
  static std::u16string lower(std::u16string text) {
    for (char16_t &c : text)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
  }
  std::u16string spool_value() {
    char16_t value[300] = {};
    // The size is passed in bytes: 300 char16_t make 600.
    PerGetPrinterData(ctx_->printer, value, sizeof value, u"SpoolDirectory");
    return value;
  }
};

TEST_F(SpoolFolderDialog, OkWithEveryFileStoresTheCurrentFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr));
  // 18 bytes is C:\spool's eight characters plus the terminator, at two bytes each.
  ASSERT_EQ(PerSetPrinterData(ctx_->printer, u"C:\\spool", 18, REG_SZ, u"SpoolDirectory"), 1);
  // *.* names no single file, so OK stores the folder the dialog is showing.
  PlatUserTypeInto(kNameField, u"*.*");
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(kSpoolFolder), 0) << "the dialog closes as cancelled";
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(lower(spool_value()), u"c:\\spool");
}

TEST_F(SpoolFolderDialog, ForAllPrintersTheFolderGoesToTheDriversKey) {
  use_platform_ini("[identity]\nadministrator = 1\n");  // the key is the machine's
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr));
  ASSERT_EQ(PerSetPrinterData(ctx_->printer, u"C:\\spool", 18, REG_SZ, u"SpoolDirectory"), 1);
  // Control 2897 is clicked before OK; the folder is then read back from the driver's key, not
  // from the printer data.
  PlatUserClick(2897, 0);
  PlatUserTypeInto(kNameField, u"*.*");
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(kSpoolFolder), 0);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  char16_t value[300] = {};
  ASSERT_EQ(PerReadDriverRegValue(u"SpoolDirectory", value, sizeof value), 1);
  EXPECT_EQ(lower(value), u"c:\\spool");
  EXPECT_EQ(CfgGetItemOption(ctx_, item::wdmSpoolDirectoryAll), 0u) << "the dialog ends cancelled";
}

TEST_F(SpoolFolderDialog, TheDefaultFolderIsStoredAsAnEmptyValue) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr));
  ASSERT_EQ(PerSetPrinterData(ctx_->printer, u"C:\\spool", 18, REG_SZ, u"SpoolDirectory"), 1);
  // Control 2887 is clicked and the name left empty; the stored SpoolDirectory then reads back
  // empty rather than C:\spool.
  PlatUserClick(2887, 0);
  PlatUserTypeInto(kNameField, u"");
  PlatUserClick(IDOK, 0);
  EXPECT_EQ(run(kSpoolFolder), 0);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(spool_value(), u"");
}

}  // namespace
