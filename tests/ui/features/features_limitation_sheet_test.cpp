// The usage limitation as an administrator sets it: the built melvui's
// printer properties, the advanced page's button to the LIMITATION dialog,
// the tray lock checked and confirmed, OK on the sheet; then what the
// modules did at the apply (the locks carried into the saved presets, the
// stamps' lock sets kept or removed) and what printer data holds; and a
// document sheet opened afterwards, whose tray choice stands locked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/user_lists.hpp"
#include "core/work/context_state.hpp"
#include "fixture/ui_driver_fixture.hpp"
#include "list_transfers.hpp"
#include "plat/commctrl.h"
#include "plat/controls.h"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/user_script.h"
#include "printer_data_values.hpp"
#include "printer_option_script.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

constexpr int kAdvancedTab = 2;  // the printer properties' third page
constexpr const char16_t *kNone = u"<none>";
constexpr const char16_t *kJobPassword = u"Pw4711";

HWND CurrentPage() {
  return reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
}

// The sheet's context, as its pages keep it.
SettingsContext *SheetContext() {
  HWND page = CurrentPage();
  return page ? reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
}

// The module events of the sheet's context, in order: the first module's
// event slot records each one before handing it on.
struct ModuleEvents {
  static inline std::vector<uint32_t> seen;
  static inline uint32_t (*handOn)(SettingsContext *, uint32_t, void *, void *) = nullptr;

  static uint32_t Record(SettingsContext *context, uint32_t event, void *argument, void *block) {
    seen.push_back(event);
    return handOn ? handOn(context, event, argument, block) : 0;
  }
  static bool Watch(SettingsContext *context) {
    FeatureModuleVector *modules = context->work->context.featureModules;
    if (!modules || modules->count < 1) return false;
    seen.clear();
    if (modules->records[0].event == Record) return true;  // watched already
    handOn = modules->records[0].event;
    modules->records[0].event = Record;
    return true;
  }
  // The events of the lock module's range, in order.
  static std::vector<uint32_t> Locks() {
    std::vector<uint32_t> out;
    for (uint32_t event : seen)
      if (event >= kEventApplySettingLocks && event <= kEventPackageQualitiesWritten) out.push_back(event);
    return out;
  }
};

// What the administrator's sheet held: where the printer's ini and the
// saved preset are, the stamps' lock-set sections, the tray in force.
struct SheetFacts {
  bool watched = false;
  std::u16string ini, listSection, fileSection, preset;
  std::vector<std::u16string> lockSets;
  uint64_t tray = 0;
  std::u16string presetTray;  // the saved preset's own tray, before the apply
};

std::u16string Read(const std::u16string &section, const char16_t *key, const std::u16string &file) {
  char16_t text[260] = {};
  CfgIniReadString(section.c_str(), key, kNone, text, 260, file.c_str());
  return text;
}

// A saved preset listed for the printer (its own tray other than the one in
// force), two stamps with a stale lock set each, so that the apply shows
// what it writes and what it removes.
void PrepareSheet(void *data) {
  auto &facts = *static_cast<SheetFacts *>(data);
  SettingsContext *context = SheetContext();
  ASSERT_NE(context, nullptr);
  facts.watched = ModuleEvents::Watch(context);
  facts.ini = CfgGetPrinterIniPath(context);
  facts.listSection = CfgGetPrinterSection(context);
  facts.fileSection = CfgGetPrinterName(context);
  facts.tray = CfgGetItemValue(context, item::dmDefaultSource);
  // A job password in force, which the locked defaults must not publish.
  CfgWriteItemText(context, CfgFindDescriptor(context, item::kdmJOBPassword), kJobPassword);
  facts.presetTray = facts.tray == 1 ? u"2" : u"1";
  const std::u16string folder = facts.ini.substr(0, facts.ini.rfind(u'\\') + 1);
  CreateDirectoryW(folder.c_str(), nullptr);  // as the set-up leaves it
  facts.preset = folder + u"limited.nst";
  DeleteFileW(facts.preset.c_str());
  const std::pair<const char16_t *, std::u16string> keys[] = {{u"NstVersion", u"322"},
                                                               {u"NstMachine", u"90"},
                                                               {u"NstLanguage", u"1"},
                                                               {u"wdmPresetName", u"Limited"},
                                                               {u"dmDefaultSource", facts.presetTray}};
  for (const auto &[key, value] : keys)
    ASSERT_TRUE(CfgIniWriteString(facts.fileSection.c_str(), key, value.c_str(), facts.preset.c_str()));
  ASSERT_TRUE(CfgIniWriteString(facts.listSection.c_str(), u"PresetList0", facts.preset.c_str(), facts.ini.c_str()));
  ASSERT_TRUE(CfgIniWriteString(facts.listSection.c_str(), u"Count", u"1", facts.ini.c_str()));
  CfgSetStampCount(context, 2);
  for (int n = 0; n < CfgGetStampCount(context); ++n) {
    char16_t section[128] = {};
    CfgFormatStampSection(section, n, 0, context);
    facts.lockSets.push_back(std::u16string(section) + u"Lock");
    ASSERT_TRUE(CfgIniWriteString(facts.lockSets.back().c_str(), u"stale", u"1", facts.ini.c_str()));
  }
  SendMessageW(GetActiveWindow(), PSM_SETCURSEL, kAdvancedTab, 0);
}

void PressSheetOk(void *) { SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_OK, 0); }
void PressSheetCancel(void *) { SendMessageW(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

// Puts a check box of the dialog in front into the state asked for, as a
// person clicks it only when it shows otherwise.
void SetBox(int id, bool checked) {
  const bool shown = SendMessageW(OptionPageControl(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (shown != checked) PlatUserClick(id, 0);
}

class LimitationSheet : public UiDriverFixture {
 protected:
  // The administrator's run: the advanced page's button, the tray lock on
  // and the defaults' lock as asked, the confirmation answered OK, OK on
  // the dialog and on the sheet. Only the printer's first sheet asks about
  // its presets first.
  SheetFacts limit(bool lockDefaults, bool firstUse, bool confirmed = true) {
    SheetFacts facts;
    lockDefaults_ = lockDefaults;
    confirmed_ = confirmed;
    StepScript script;
    script.steps = {
        [&facts] { PrepareSheet(&facts); },
        [] {
          KeepPicture(const_cast<char *>("limitation_advanced_page.png"));
          PlatUserClick(ControlId::MVX_IDC_ADVANCED_BUTTON_LIMITATION, 0);
        },
        [] {
          SetBox(ControlId::MVX_IDC_LIMITATION_CHOICE_SOURCETRAY, true);
          SetBox(ControlId::MVX_IDC_LIMITATION_CHOICE_DOCUMENT_DEFAULT, lockDefaults_);
        },
        [] {
          KeepPicture(const_cast<char *>("limitation_dialog_from_sheet.png"));
          PlatUserClick(IDOK, 0);
          PlatUserAnswer(confirmed_ ? IDOK : IDCANCEL);  // "apply the limitation settings?"
          if (!confirmed_) PlatUserClick(IDCANCEL, 0);    // refused: the dialog is left
        },
        [] { PressSheetOk(nullptr); },
    };
    if (firstUse) PlatUserAnswer(IDOK);  // the first use's preset message
    PlatUserCall(RunNextScriptStep, &script);
    EXPECT_TRUE(ui_.printerProperties(nullptr, printer_));
    EXPECT_EQ(PlatUserFailedSteps(), 0);
    EXPECT_EQ(script.next, script.steps.size());
    EXPECT_TRUE(facts.watched);
    return facts;
  }
  static inline bool lockDefaults_ = false;
  static inline bool confirmed_ = true;
};

// The apply raises 60, then 59, then 61 with the defaults locked or 62
// without: the saved preset takes the locked tray (its own kept beside it),
// the stamps' lock sets are written or removed, and printer data holds the
// locked tray and, with the defaults locked, their image. A limitation
// left unconfirmed changes nothing at the sheet's OK.
TEST_F(LimitationSheet, TheSheetsOkCarriesTheLocksIntoPresetsStampsAndPrinterData) {
  const struct {
    const char *name;
    bool lockDefaults;
    uint32_t last;
  } cases[] = {{"defaults locked", true, kEventDefaultLockStored}, {"defaults free", false, kEventDefaultLockOff}};
  bool firstUse = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlatUserReset();
    DeletePrinterDataW(printer_, u"LockDefaultData");
    DeletePrinterDataW(printer_, u"LockTrayData");
    const SheetFacts facts = limit(c.lockDefaults, firstUse);
    firstUse = false;
    EXPECT_EQ(ModuleEvents::Locks(),
              (std::vector<uint32_t>{kEventApplyResolutionLocks, kEventApplySettingLocks, c.last}));

    EXPECT_EQ(Read(facts.fileSection, u"dmDefaultSource", facts.preset), Number(facts.tray));
    EXPECT_EQ(Read(facts.fileSection, u"dmDefaultSourceLock", facts.preset), facts.presetTray);
    ASSERT_EQ(facts.lockSets.size(), 2u);
    for (const std::u16string &section : facts.lockSets) {
      // A written lock set is the stamp's settings, not the stale key.
      EXPECT_EQ(Read(section, u"stale", facts.ini), kNone);
      char16_t keys[4096] = {};
      const DWORD length = GetPrivateProfileSectionW(section.c_str(), keys, 4096, facts.ini.c_str());
      EXPECT_EQ(length > 0, c.lockDefaults);
    }

    EXPECT_EQ(data_number(printer_, u"LockTrayData"), static_cast<uint32_t>(facts.tray));
    EXPECT_EQ(data_value(printer_, u"LockDefaultData").has_value(), c.lockDefaults);
    // Every user reads the locked defaults: no password goes into them.
    EXPECT_EQ(data_value(printer_, u"LockDefaultData").value_or("").find("Pw4711"), std::string::npos);
    // The lock bits reach the printer, where a document sheet reads them.
    EXPECT_NE(data_number(printer_, u"kdmLock000InfoBit").value_or(0), 0u);
  }
}

TEST_F(LimitationSheet, ALimitationLeftUnconfirmedChangesNothingAtTheSheetsOk) {
  const SheetFacts facts = limit(true, true, false);
  EXPECT_EQ(PlatUserMessageBoxCount(), 2) << "the first use's message and the refused confirmation";
  EXPECT_EQ(ModuleEvents::Locks(), std::vector<uint32_t>{});
  EXPECT_EQ(Read(facts.fileSection, u"dmDefaultSourceLock", facts.preset), kNone);
  for (const std::u16string &section : facts.lockSets) EXPECT_EQ(Read(section, u"stale", facts.ini), u"1");
  EXPECT_FALSE(data_value(printer_, u"LockTrayData"));
  EXPECT_FALSE(data_value(printer_, u"LockDefaultData"));
  EXPECT_EQ(data_number(printer_, u"kdmLock000InfoBit").value_or(0), 0u);
}

// What the document sheet's first page showed of the locked tray choice.
struct SeenTray {
  bool shown = false;
  bool indicator = false;
  RECT choice{}, beside{};
};

// The tray choice's indicator: the page's child that stands for the
// choice (the same control record) without being its window.
HWND IndicatorOf(HWND page, HWND choice) {
  const LONG_PTR record = GetWindowLongPtrW(choice, GWLP_USERDATA);
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != choice && record != 0 && GetWindowLongPtrW(child, GWLP_USERDATA) == record) return child;
  return nullptr;
}

void LookAtTheTray(void *data) {
  auto &seen = *static_cast<SeenTray *>(data);
  HWND page = CurrentPage();
  HWND choice = GetDlgItem(page, ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY);
  seen.shown = choice && IsWindowVisible(choice);
  HWND indicator = choice ? IndicatorOf(page, choice) : nullptr;
  seen.indicator = indicator != nullptr;
  if (!indicator) return;
  GetWindowRect(choice, &seen.choice);
  GetWindowRect(indicator, &seen.beside);
  KeepPicture(const_cast<char *>("limitation_locked_tray.png"));
  // A person clicks the indicator to learn why.
  SendMessageW(indicator, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(indicator, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(LimitationSheet, ADocumentSheetOpenedAfterwardsShowsTheTrayLockedAndSaysWhy) {
  limit(false, true);
  PlatUserReset();
  SeenTray seen;
  PlatUserCall(LookAtTheTray, &seen);
  PlatUserCall(PressSheetCancel, nullptr);
  const Bytes input = printer_devmode();
  Bytes output(kUiDevmodeBytes, 0);
  EXPECT_EQ(document_properties(&output, &input, DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  EXPECT_EQ(PlatUserFailedSteps(), 0);
  EXPECT_TRUE(seen.shown);
  ASSERT_TRUE(seen.indicator);
  EXPECT_EQ(seen.beside.right, seen.choice.left) << "left of the choice";
  ASSERT_EQ(PlatUserMessageBoxCount(), 1);
  PlatMessageBoxRecord box{};
  ASSERT_TRUE(PlatUserMessageBox(0, &box));
  EXPECT_EQ(std::u16string(box.text), u"This setting is locked.");
  EXPECT_EQ(std::u16string(box.caption), u"Kestro A");
  EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

}  // namespace
}  // namespace melv::test
