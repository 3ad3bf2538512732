// The print-quality module's dialogs as the UI shows them, run by the
// sub-dialog runner from the resource library's templates: the colour
// profile file dialog refusing files that are no profile of this driver
// and re-filtering on a typed pattern, the add-profile dialog reaching it
// through its reference button, the modify-profile dialog changing the
// profile in force, the user quality dialog bound to the
// adjusted object's items, with pictures of the filled dialogs kept for
// review.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/color_matching.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/string_resources.hpp"
#include "feature_module_helpers.hpp"
#include "file_helpers.hpp"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/text.h"
#include "plat/user_script.h"
#include "ui64/entry/module_table.hpp"
#include "ui64/features/quality/quality_module.hpp"
#include "ui64/page/page_procedures.hpp"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/refresh/page_refresh.hpp"
#include "ui64/runner/file_dialog_request.hpp"
#include "ui64/runner/file_dialog_results.hpp"
#include "feature_dialog_fixture.hpp"
#include "png_picture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr PageId kFileRefer = PageId::MVX_FILEREFER, kAddProfile = PageId::MVX_IDD_CMMADDPROFILE,
                 kModifyProfile = PageId::MVX_IDD_CMMMODPROFILE, kUserQuality = PageId::MVX_IDD_DIALOG_USER_PQC,
                 kBalance = PageId::MVX_IDD_DIALOG_USER_BALANCE;
constexpr int kNameField = 1152, kFileTypeCombo = 1136;
constexpr ControlId kProfileName = ControlId::MVX_IDC_CMM_EDIT_NAME, kProfileFile = ControlId::MVX_IDC_CMM_EDIT_FILE;

// Builds a 64-byte colour-profile header of zero bytes and writes four-character fields at the ICC
// header offsets: 4 for the preferred module, 12 for the device class, 20 for the connection
// space, 36 for the "acsp" file signature and 48 for the maker. Only the space can change, so
// Profile("XYZ ") gives a file the dialog refuses.
std::string Profile(const char *space = "RGB ") {
  std::string bytes(64, '\0');
  // Every field is exactly four characters, so replace(at, 4, field) swaps them in place and the
  // string keeps its 64 bytes. A longer field would make the string grow.
  for (const auto &[at, field] : {std::pair<size_t, const char *>{4, "MELV"}, {12, "prtr"}, {20, space},
                                  {36, "acsp"}, {48, "KSTR"}})
    bytes.replace(at, 4, field);
  return bytes;
}

// A user-script step whose data is the file name. It writes the window active at that step, which
// is the dialog open then, as a picture under MELV_UI_PICTURE_OUTPUT. It creates the folder first,
// so a fresh output tree works.
void Picture(void *data) {
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + static_cast<const char *>(data);
  PlatWindowWritePicture(GetActiveWindow(), png.c_str());
}

// Holds the name and file edits of the add or modify dialog as read during a script step.
struct Texts {
  std::u16string name, file;
};
// Runs as a script step while a profile dialog is active. Both reads share one 300-unit buffer, so
// longer text is cut by GetDlgItemTextW, and the second read overwrites the first read's text only
// after it has been copied to name.
void ReadProfileTexts(void *data) {
  auto *texts = static_cast<Texts *>(data);
  char16_t text[300] = {};
  GetDlgItemTextW(GetActiveWindow(), kProfileName, text, 300);
  texts->name = text;
  GetDlgItemTextW(GetActiveWindow(), kProfileFile, text, 300);
  texts->file = text;
}

// The profile dialog's reference button clicked and each name typed into
// the file dialog and confirmed in turn (the last one taken).
void PickThroughReference(std::initializer_list<const char16_t *> typed) {
  // The click opens the file dialog. A refused name leaves it open with its message, so the next
  // name in the list is typed into the same dialog. The first accepted name closes it and puts its
  // full path into the profile dialog.
  PlatUserClick(ControlId::MVX_IDC_CMM_BUTTON_REFERENCE, 0);
  for (const char16_t *name : typed) {
    PlatUserTypeInto(kNameField, name);
    PlatUserClick(IDOK, 0);
  }
}

// The items of the user quality dialog's choices while it is open.
struct BoundItems {
  // The context whose page and control descriptors are searched while the dialog is open.
  SettingsContext *context;
  std::vector<uint16_t> items;
};
// Looks up the four choice controls of the user quality page and records each control's bound item
// id in that fixed order. It records 0 when a control is missing or has no item, so a missing
// binding shows as a mismatch rather than a crash.
void ReadBoundItems(void *data) {
  auto *bound = static_cast<BoundItems *>(data);
  PageDescriptor *page = CfgFindPage(bound->context, kUserQuality);
  for (ControlId id :
       {ControlId::MVX_IDC_USER_QUALITY_CHOICE_DITHERING, ControlId::MVX_IDC_USER_QUALITY_CHOICE_GLAYMODE,
        ControlId::MVX_IDC_ICM_CHOICE_INTENT, ControlId::MVX_IDC_USER_OTHERS_CHOICE_COLORREVISION}) {
    const ControlDescriptor *control = CfgFindControlById(bound->context, page, id);
    bound->items.push_back(control && control->item ? control->item->id : 0);
  }
}

// Installs the quality module's handlers and lays out two folders. C:\prof holds good.ncm with a
// good header and xyz.ncm with an XYZ space. C:\other holds a good xyz.ncm. RefFile2Path in the
// printer's ini is C:\prof, which the cases below show is the folder a bare typed name is resolved
// in.
class QualityPages : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    ASSERT_TRUE(UseUiModule(ctx_, RulQualityOnEvent, PgQualityOnCommand, PgQualityOnControl));
    // An ASSERT inside this loop ends SetUp at the first folder that cannot be made, so the test
    // body does not run on a half-built tree.
    for (const char16_t *folder : {u"C:\\prof", u"C:\\other"}) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    ASSERT_TRUE(put_file(u"C:\\prof\\good.ncm", Profile()));
    ASSERT_TRUE(put_file(u"C:\\prof\\xyz.ncm", Profile("XYZ ")));
    ASSERT_TRUE(put_file(u"C:\\other\\xyz.ncm", Profile()));
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterName(ctx_), u"RefFile2Path", u"C:\\prof", CfgGetPrinterIniPath(ctx_)));
  }
};

TEST_F(QualityPages, TheProfileDialogTakesOnlyAProfileOfThisDriver) {
  struct Case {
    const char *what;
    const char16_t *typed;
    bool taken;
    const char16_t *path;  // the chosen path when taken
  };
  // Traced through: "xyz.ncm" resolves to C:\prof\xyz.ncm, whose XYZ space is refused even though
  // C:\other has a good file of that name. "\other\xyz.ncm" has no drive and takes C: from the
  // shown folder, so it is accepted. The drive-qualified C:\prof\xyz.ncm is refused for its
  // header, and none.ncm is refused because it does not exist.
  const Case cases[] = {
      {"a name in the folder shown", u"good.ncm", true, u"C:\\prof\\good.ncm"},
      {"a name whose good namesake is elsewhere", u"xyz.ncm", false, nullptr},
      {"on the folder's drive", u"\\other\\xyz.ncm", true, u"C:\\other\\xyz.ncm"},
      {"with a drive", u"C:\\prof\\xyz.ncm", false, nullptr},
      {"missing", u"none.ncm", false, nullptr},
  };
  PageDescriptor *page = CfgFindPage(ctx_, kFileRefer);
  ASSERT_NE(page, nullptr);
  // The colour-profile flag makes OK run the header check on the chosen file. The flag is removed
  // again after the loop, so the page's kind is left as the test found it.
  page->kind = static_cast<uint16_t>(page->kind | kFileDialogColourProfile);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty script, so steps left from the previous case cannot run in
    // this one.
    PlatUserReset();
    PlatUserTypeInto(kNameField, c.typed);
    PlatUserClick(IDOK, 0);
    // A refused file leaves the dialog open with its message, so a Cancel step is needed to end
    // it, and run then returns 0. An accepted file closes the dialog with 1 before the Cancel step
    // would be reached.
    if (!c.taken) PlatUserClick(IDCANCEL, 0);
    EXPECT_EQ(run(kFileRefer), c.taken ? 1 : 0);
    EXPECT_EQ(PlatUserFailedSteps(), 0) << "open until Cancel";
    // shown_texts() collects the messages shown during the run. A refusal shows string 10077
    // exactly once, and an accepted file shows nothing.
    EXPECT_EQ(shown_texts(), c.taken ? std::vector<std::u16string>{} : std::vector<std::u16string>{string(10077)});
    if (c.taken) {
      // The accepted file's full path is left in the context's work path buffer. That buffer is
      // where the add dialog's file edit takes its text from.
      EXPECT_EQ(std::u16string(PgGetWorkPathBuffer(ctx_)), c.path);
    }
  }
  page->kind = static_cast<uint16_t>(page->kind & ~kFileDialogColourProfile);
}

TEST_F(QualityPages, APatternOrAnotherFileTypeFiltersTheListInstead) {
  PageDescriptor *page = CfgFindPage(ctx_, kFileRefer);
  page->kind = static_cast<uint16_t>(page->kind | kFileDialogColourProfile);
  std::u16string field;
  // A name with a wildcard is taken as a filter, not as a file. OK neither closes the dialog nor
  // shows the refusal, which is why Cancel ends the run with 0.
  PlatUserTypeInto(kNameField, u"*.ncm");
  PlatUserClick(IDOK, 0);
  // Picking the second file type rewrites the name field with that type's pattern, replacing the
  // typed "*.ncm". The next step reads the field back to check this.
  PlatUserChooseIndex(kFileTypeCombo, 1);
  PlatUserCall(
      [](void *data) {
        char16_t text[64] = {};
        GetDlgItemTextW(GetActiveWindow(), kNameField, text, 64);
        *static_cast<std::u16string *>(data) = text;
      },
      &field);
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(kFileRefer), 0);
  page->kind = static_cast<uint16_t>(page->kind & ~kFileDialogColourProfile);
  EXPECT_EQ(PlatUserFailedSteps(), 0) << "the dialog stayed open";
  EXPECT_TRUE(shown_texts().empty());
  EXPECT_EQ(field, u"*.*");
}

// The add dialog keeps the typed name while its reference button fetches a file.
TEST_F(QualityPages, TheAddDialogsReferenceButtonPicksAProfileFile) {
  Texts texts;
  PlatUserTypeInto(kProfileName, u"Proof");
  // "xyz.ncm" is refused with one message and "good.ncm" is accepted. The accepted file's full
  // path ends up in the add dialog's file edit.
  PickThroughReference({u"xyz.ncm", u"good.ncm"});
  PlatUserCall(ReadProfileTexts, &texts);
  PlatUserCall(Picture, const_cast<char *>("colour_profile_add_dialog.png"));
  PlatUserClick(IDCANCEL, 0);
  // The result is not checked, because the run ends with Cancel and only the texts read while the
  // dialog was open matter.
  run(kAddProfile);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(shown_texts(), std::vector<std::u16string>{string(10077)}) << "the refused file only";
  EXPECT_EQ(texts.name, u"Proof");
  EXPECT_EQ(texts.file, u"C:\\prof\\good.ncm");
  // The add dialog sets the colour-profile flag on the file dialog only for the reference.
  // Afterwards the page's kind is 0x400 again, so later plain uses of that dialog do not check
  // headers.
  EXPECT_EQ(CfgFindPage(ctx_, kFileRefer)->kind, 0x400) << "the picture dialog's own kind again";
}

// The modify dialog opens on the profile in force, takes a new name and,
// through its reference button, a new file; the modify command stores both
// as that profile and leaves the others.
TEST_F(QualityPages, TheModifyDialogChangesTheNameAndFileOfTheProfileInForce) {
  const std::pair<const char16_t *, const char16_t *> stored[] = {{u"Office", u"C:\\prof\\office.ncm"},
                                                                  {u"Proof", u"C:\\prof\\proof.ncm"}};
  // The count comes first. Then, for each index, the name and path are put in the transfer buffers
  // and RulStoreCmmProfileChoice writes them out as profile n.
  RulSetCmmCount(ctx_, 2);
  for (int n = 0; n < 2; ++n) {
    lstrcpynW(RulGetCmmProfileName(ctx_), stored[n].first, kCmmTextChars);
    lstrcpynW(RulGetCmmProfilePath(ctx_), stored[n].second, kCmmTextChars);
    RulStoreCmmProfileChoice(ctx_, n);
  }
  // Adjust mode 0 together with matching mode kCmmFirstProfileValue + 1 puts profile 1 ("Proof")
  // in force. Loading profile 1 fills the buffers the modify dialog opens on.
  CfgSetItemValue(ctx_, item::kdmAdjustMode, 0);
  CfgSetItemValue(ctx_, item::kdmColorMatchingMode, kCmmFirstProfileValue + 1);
  RulLoadCmmProfileToControls(ctx_, 1);
  Texts shown, edited;
  PlatUserCall(ReadProfileTexts, &shown);
  PlatUserTypeInto(kProfileName, u"Proof 2");
  PickThroughReference({u"good.ncm"});
  PlatUserCall(ReadProfileTexts, &edited);
  PlatUserCall(Picture, const_cast<char *>("colour_profile_modify_dialog.png"));
  PlatUserClick(IDOK, 0);
  // OK closes the modify dialog with IDOK. The dialog itself only edits the transfer buffers, so
  // nothing is stored yet.
  EXPECT_EQ(run(kModifyProfile), IDOK);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(shown.name, u"Proof");
  EXPECT_EQ(shown.file, u"C:\\prof\\proof.ncm");
  EXPECT_EQ(edited.name, u"Proof 2");
  EXPECT_EQ(edited.file, u"C:\\prof\\good.ncm");
  EXPECT_TRUE(shown_texts().empty());

  // The modify command writes the edited buffers into the profile in force, which is index 1 as
  // the matching mode says, and returns 1. Profile 0 keeps its name and path.
  EXPECT_EQ(PgQualityOnCommand(ctx_, kCommandModifyCmmProfile, nullptr), 1u);
  const std::pair<std::u16string, std::u16string> after[] = {{u"Office", u"C:\\prof\\office.ncm"},
                                                             {u"Proof 2", u"C:\\prof\\good.ncm"}};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    // Each profile is loaded back into the transfer buffers so that the stored name and path can
    // be read.
    RulLoadCmmProfileToControls(ctx_, n);
    EXPECT_EQ(std::u16string(RulGetCmmProfileName(ctx_)), after[n].first);
    EXPECT_EQ(std::u16string(RulGetCmmProfilePath(ctx_)), after[n].second);
  }
}

TEST_F(QualityPages, TheUserQualityDialogOpensOnTheAdjustedObjectsItems) {
  // Mode 1 adjusts by object. Object 2 with ICM type 1 is the "images, type 1" case of the module
  // test, so the same first four item ids are expected here.
  CfgSetItemValue(ctx_, item::kdmAdjustMode, 1);
  CfgSetItemValue(ctx_, item::kdmAdjustObject, 2);
  CfgSetItemValue(ctx_, item::kdmICMType, 1);
  BoundItems bound{ctx_, {}};
  // The bindings are read while the dialog is open, after its initialisation has bound the
  // controls.
  PlatUserCall(ReadBoundItems, &bound);
  PlatUserCall(Picture, const_cast<char *>("quality_user_dialog.png"));
  PlatUserClick(IDCANCEL, 0);
  run(kUserQuality);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(bound.items, (std::vector<uint16_t>{969, 966, 960, 1075}));
}

// The balance dialog's numeric edits show their items' numbers, negative
// ones too, and store what is typed as a number (the edits of saturation
// and the colour balance once showed their item's byte as text).
struct BalanceTexts {
  // The context searched for the balance page and its edits.
  SettingsContext *context;
  std::vector<std::u16string> texts;
};
// Reads the text of the six numeric edits in a fixed order. The found control is used directly, so
// each of the six must exist on the balance page and have a window while the dialog is open.
void ReadBalanceTexts(void *data) {
  auto *read = static_cast<BalanceTexts *>(data);
  PageDescriptor *page = CfgFindPage(read->context, PageId::MVX_IDD_DIALOG_USER_BALANCE);
  for (ControlId id :
       {ControlId::MVX_IDC_USER_QUALITY_EDIT_BRIGHTNESS, ControlId::MVX_IDC_USER_QUALITY_EDIT_CONTRAST,
        ControlId::MVX_IDC_USER_QUALITY_EDIT_SATURATION, ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCER,
        ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEG, ControlId::MVX_IDC_USER_QUALITY_EDIT_COLORBALANCEB}) {
    char16_t text[32] = {};
    GetWindowTextW(CfgFindControlById(read->context, page, id)->window, text, 32);
    read->texts.push_back(text);
  }
}

TEST_F(QualityPages, TheBalanceDialogShowsAndStoresNumbers) {
  const std::pair<uint16_t, int> values[] = {{item::kdmBrightness, -5},     {item::kdmContrast, 3},
                                             {item::kdmSaturation, 12},     {item::kdmColorBalanceR, -3},
                                             {item::kdmColorBalanceG, 50},  {item::kdmColorBalanceB, -50}};
  // Negative values are stored as their sign-extended 64-bit pattern, for example -5 as all ones
  // but the low bits. The edits must show them as negative numbers.
  for (const auto &[id, value] : values) CfgSetItemValue(ctx_, id, static_cast<uint64_t>(static_cast<int64_t>(value)));
  BalanceTexts shown{ctx_, {}};
  PlatUserCall(ReadBalanceTexts, &shown);
  PlatUserCall(Picture, const_cast<char *>("quality_balance_dialog.png"));
  // Three edits get new text. By the values checked below, "7" ends up as saturation, "20" as red
  // balance and "-1" as blue balance 1. Green, which is not typed into, keeps 50.
  PlatUserTypeInto(2269, u"7");
  PlatUserTypeInto(2272, u"20");
  PlatUserTypeInto(2276, u"-1");
  PlatUserClick(IDOK, 0);
  run(kBalance);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(shown.texts, (std::vector<std::u16string>{u"-5", u"3", u"12", u"-3", u"50", u"-50"}));
  // Reading back through int8_t makes a stored signed byte compare as a small signed number, so a
  // negative result would show as negative.
  const auto stored = [&](uint16_t id) { return static_cast<int8_t>(CfgGetItemValue(ctx_, id)); };
  EXPECT_EQ(stored(item::kdmSaturation), 7);
  EXPECT_EQ(stored(item::kdmColorBalanceR), 20);
  EXPECT_EQ(stored(item::kdmColorBalanceG), 50);
  EXPECT_EQ(stored(item::kdmColorBalanceB), 1) << "a minus is not typed: the bar goes below 0";
}

// The colour-matching dialog's profile combo, on the model's own node:
// the driver's four modes, then the profiles the list holds by name; a
// chosen profile is held as 200 + its index and loaded for the dialog.
struct ProfileChoice {
  // The context whose matching-mode item and profile buffers are read.
  SettingsContext *context;
  // The combo's entry texts, in list order.
  std::vector<std::u16string> texts;
  // The item data of each entry, in the same order as the texts.
  std::vector<uint32_t> options;
  // The matching-mode item's value after the pick.
  uint64_t chosen = 0;
  // The profile name loaded into the transfer buffer by the pick.
  std::u16string loaded;
};
// Reads every entry of combo 2256 in the open dialog, with its text (up to 64 units) and its item
// data.
void ReadProfileEntries(void *data) {
  auto *read = static_cast<ProfileChoice *>(data);
  HWND combo = GetDlgItem(GetActiveWindow(), 2256);
  for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char16_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    read->texts.push_back(text);
    read->options.push_back(static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  }
}
// Runs after the pick. A null name buffer is recorded as an empty string, so the check fails
// instead of the test crashing.
void ReadProfileChosen(void *data) {
  auto *read = static_cast<ProfileChoice *>(data);
  read->chosen = CfgGetItemValue(read->context, item::kdmColorMatchingMode);
  const char16_t *name = RulGetCmmProfileName(read->context);
  read->loaded = name ? name : u"";
}

TEST_F(QualityPages, TheColourMatchingDialogListsTheModesAndTheStoredProfiles) {
  const char16_t *names[] = {u"Office", u"Proof"};
  RulSetCmmCount(ctx_, 2);
  for (int n = 0; n < 2; ++n) {
    ASSERT_NE(RulGetCmmProfileName(ctx_), nullptr);
    // Copies the name together with its terminator (length + 1), so no old text is left after it
    // in the buffer. The buffer is assumed to hold at least that many units.
    std::char_traits<char16_t>::copy(RulGetCmmProfileName(ctx_), names[n], std::char_traits<char16_t>::length(names[n]) + 1);
    RulStoreCmmProfileChoice(ctx_, n);
  }
  CfgSetItemValue(ctx_, item::kdmAdjustMode, 0);
  // A matching mode of 0 means no profile is chosen when the dialog opens.
  CfgSetItemValue(ctx_, item::kdmColorMatchingMode, 0);
  ProfileChoice read{ctx_, {}, {}, 0, {}};
  PlatUserCall(ReadProfileEntries, &read);
  PlatUserChooseText(2256, u"Proof");
  PlatUserCall(ReadProfileChosen, &read);
  PlatUserCall(Picture, const_cast<char *>("colour_matching_profiles.png"));
  PlatUserClick(IDCANCEL, 0);
  EXPECT_EQ(run(PageId::MVX_IDD_DIALOG_USER_ICMMODE), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_EQ(read.texts, (std::vector<std::u16string>{string(7190), string(7191), string(7192), string(7193),
                                                     u"Office", u"Proof"}));
  // The four mode entries carry the ids of their texts as data. The two profiles carry 565 and
  // 566, the option numbers the module test gives P0 and P1.
  EXPECT_EQ(read.options, (std::vector<uint32_t>{7190, 7191, 7192, 7193, 565, 566}));
  // "Proof" is stored profile 1, so choosing it holds 200 + 1 in the matching mode.
  EXPECT_EQ(read.chosen, 201u);
  EXPECT_EQ(read.loaded, u"Proof");
}

// The module's other dialogs as they open, kept for review.
TEST_F(QualityPages, TheOtherDialogsOpenAndAreKeptForReview) {
  const struct {
    PageId page;
    const char *picture;
  } dialogs[] = {{PageId::MVX_IDD_DIALOG_SAVE_USER, "quality_save_dialog.png"},
                 {PageId::MVX_IDD_DIALOG_USER_ICMMODE, "colour_matching_dialog.png"},
                 {PageId::MVX_IDD_DIALOG_DENSITY, "quality_density_dialog.png"}};
  for (const auto &d : dialogs) {
    SCOPED_TRACE(d.page);
    PlatUserReset();
    PlatUserCall(Picture, const_cast<char *>(d.picture));
    PlatUserClick(IDCANCEL, 0);
    // Any picture left from an earlier run is removed, so the checks below can only read the one
    // this run writes.
    const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/" + d.picture;
    std::filesystem::remove(png);
    EXPECT_EQ(run(d.page), IDCANCEL);
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    // The dialog was drawn: mostly its face, with its texts on it.
    const PngPicture picture(png);
    ASSERT_TRUE(picture.read());
    const int all = picture.width() * picture.height();
    // A drawn dialog has more than a third of its pixels in the button-face colour and at least
    // one in the button-text colour. A window that was never painted fails both checks.
    EXPECT_GT(picture.count(GetSysColor(COLOR_BTNFACE), picture.whole()), all / 3);
    EXPECT_GT(picture.count(GetSysColor(COLOR_BTNTEXT), picture.whole()), 0);
  }
}

// The print-quality page in the document sheet: the eight user quality
// sets listed, each drawn with the name its file holds, in rows twice a
// line high (the module measures the list before the page has a context).
TEST_F(QualityPages, ThePrintQualityPageListsTheUserQualitySetsByName) {
  // Writes the keys QualityList0Name to QualityList7Name ("Set A" to "Set H") in the printer's
  // section. k stays below 8, so each key takes a single digit.
  for (int k = 0; k < 8; ++k) {
    const std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + k));
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), (key + u"Name").c_str(),
                                  (u"Set " + std::u16string(1, static_cast<char16_t>(u'A' + k))).c_str(),
                                  CfgGetPrinterIniPath(ctx_)));
  }
  // The use item is switched on with macro value 33, which the page shows as row 1 in the
  // selection check below.
  CfgSetItemValue(ctx_, item::kdmUseUserMacro, 1);
  CfgSetItemValue(ctx_, item::kdmUserPrintMacro, 33);
  // The context's page id is set to the same template id that the dialog is created from.
  ctx_->pageId = 1006;
  const CoreHooks saved = CfgGetHooks();
  CoreHooks installed = saved;
  // The page finds the quality module through this hook, and the list is measured while the dialog
  // is being created. The hook is therefore installed only around CreateDialogParamW, and the copy
  // keeps every other hook unchanged.
  installed.getFeatureModules = UiGetFeatureModules;
  CfgSetHooks(&installed);
  HWND dialog = CreateDialogParamW(CfgLoadResourceLibrary(ctx_), MAKEINTRESOURCEW(1006), parent_, UiPageDialogProc,
                                   reinterpret_cast<LPARAM>(ctx_));
  CfgSetHooks(&saved);
  ASSERT_NE(dialog, nullptr);
  PlatUserRun();  // the posted layout step
  HWND list = GetDlgItem(dialog, 2134);
  ASSERT_NE(list, nullptr);
  // A plain owner-draw list box that the module never measures gives the default item height,
  // which is the base of the twice-as-high check.
  HWND unclaimed = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 50, 50, parent_, nullptr,
                                   nullptr, nullptr);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 2 * SendMessageW(unclaimed, LB_GETITEMHEIGHT, 0, 0));
  DestroyWindow(unclaimed);
  std::vector<uint32_t> entries;
  for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i)
    entries.push_back(static_cast<uint32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the set in force";
  // The page's check box shows the use item set to 1 above.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 2133), BST_CHECKED);
  std::filesystem::create_directories(MELV_UI_PICTURE_OUTPUT);
  const std::string png = std::string(MELV_UI_PICTURE_OUTPUT) + "/quality_page_user_sets.png";
  EXPECT_TRUE(PlatWindowWritePicture(dialog, png.c_str()));
  DestroyWindow(dialog);
  // There are eight entries, one per written set, with data running consecutively from 135.
  EXPECT_EQ(entries, (std::vector<uint32_t>{135, 136, 137, 138, 139, 140, 141, 142}));
}

}  // namespace
}  // namespace melv::test
