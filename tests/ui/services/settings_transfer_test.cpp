// The settings-file engine in melvui's build: which refusals the user is
// told of, what a stamp transfer carries, and the settings text after a
// save from the file dialog.
#include <gtest/gtest.h>

#include <string>

#include "core/item_ids.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_files.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_types.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "list_transfers.hpp"
#include "ui_settings_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;

constexpr UINT kWarningOk = 0x30;  // MB_ICONWARNING | MB_OK

// Tests the settings-file engine as melvui builds it, checking the settings read in, the messages
// shown and the files written.
class UiSettingsTransfer : public melv::test::UiSettingsFixture {
 protected:
  // A file whose printer section (or the driver's) holds a header of the
  // machine and dmCopies.
  std::u16string header_file(const char16_t *name, const std::string &machine, bool driverSection = false) {
    // The header carries the given NstMachine; the language is taken from the current settings so
    // that the machine alone can cause a refusal.
    const std::u16string path = file(name);
    const std::string language = std::to_string(get(item::kdmLanguageID));
    // 91 differs from the 90 this build writes into its own headers, as the save tests below
    // expect.
    std::string text = "[" + (driverSection ? driver() : printer()) + "]\r\nNstVersion=322\r\nNstMachine=" + machine +
                       "\r\nNstLanguage=" + language + "\r\nNstOSKind=0\r\ndmCopies=5\r\n";
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
};

TEST_F(UiSettingsTransfer, ARefusedHeaderIsShownOnceUnlessAQualityFileOrAnUnfilteredImport) {
  const struct {
    const char *name;
    CoreVariant variant;
    uint32_t flags;
    bool shown;
  } cases[] = {
      {"plain import", CoreVariant::Ui, 0, true},
      {"exact import", CoreVariant::Ui, kFileImport, true},
      {"quality file", CoreVariant::Ui, kFileQualitySet, false},
      {"unfiltered import", CoreVariant::Ui, kFileUnfiltered, false},
      {"preset import", CoreVariant::Ui, kFilePresetSet, true},
      {"plain import, graphics build", CoreVariant::Gr, 0, false},
      {"plain import, settings build", CoreVariant::Exc, 0, false},
  };
  // Each case runs twice, with the header under the printer's section and under the driver's.
  for (const bool driverSection : {false, true})
  for (const auto &c : cases) {
    const std::u16string path = header_file(u"other model.nst", "91", driverSection);
    SCOPED_TRACE(driverSection ? "under the driver name" : "under the printer name");
    SCOPED_TRACE(c.name);
    // Clears what the previous case recorded, so boxes() holds only this case's messages.
    PlatUserReset();
    CfgSetBuildVariant(c.variant);
    set(item::dmCopies, 1);
    // The import still returns 1, but the status tells of the refused header and dmCopies keeps 1
    // instead of the file's 5.
    EXPECT_EQ(PerImportSettings(admin(), path.c_str(), c.flags, ctx_), 1);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusHeaderRefused);
    EXPECT_EQ(get(item::dmCopies), 1u);  // nothing read
    const auto shown = boxes();
    // One box is shown only in the Ui build and only without the quality or unfiltered flag.
    ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
    if (!c.shown) continue;
    EXPECT_EQ(shown[0].type, kWarningOk);
    EXPECT_EQ(std::u16string(shown[0].caption), u"Kestro A");
    EXPECT_EQ(text_of(shown[0]),
              u"The settings file " + path + u" was not written for this printer and cannot be read.");
  }
}

TEST_F(UiSettingsTransfer, ALockRefusalShowsItsMessageWithStatusThree) {
  set(item::dmDefaultSource, 1);
  const std::u16string path = file(u"tray.nst");
  // Exporting with tray source 1 gives a file that conflicts with the lock once the source becomes
  // 7.
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), 0, ctx_), 1);
  set(item::kdmLock000InfoBitTray, 1);
  set(item::dmDefaultSource, 7);
  // Unlike a refused header, a lock refusal returns 0 and leaves dmDefaultSource at 7.
  EXPECT_EQ(PerImportSettings(admin(), path.c_str(), kFileImport, ctx_), 0);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusLocked);
  EXPECT_EQ(get(item::dmDefaultSource), 7u);
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text_of(shown[0]),
            u"The settings file " + path + u" does not agree with the settings the administrator has locked.");
  // An accepted file says nothing.
  PlatUserReset();
  set(item::dmDefaultSource, 1);
  EXPECT_EQ(PerImportSettings(admin(), path.c_str(), kFileImport, ctx_), 1);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(UiSettingsTransfer, AStampTransferCarriesTheStampItemsOnlyWhenAlreadyInTheStampSet) {
  ItemDescriptor *pitch = CfgFindDescriptor(ctx_, item::wdmWmLinePitch);
  ItemDescriptor *pattern = CfgFindDescriptor(ctx_, item::wdmWmSecretPattern);
  ASSERT_NE(pitch, nullptr);
  ASSERT_NE(pattern, nullptr);
  // Takes the line pitch out of the stamp set while the pattern gets bit 0x40 of its state; the
  // test expects only the pattern to be carried by a stamp export.
  pitch->state = static_cast<uint16_t>(pitch->state & ~kStateStampMask);
  pattern->state = static_cast<uint16_t>(pattern->state | 0x40);
  const struct {
    const char *name;
    uint32_t flags;
    bool pitch, pattern;
  } cases[] = {
      {"stamp export", kFileStampSet, false, true},
      {"exact export", 0, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = file(u"stamp" + melv::test::Number(c.flags) + u".nst");
    // Each case writes its own file named by its flags, so one case's output cannot satisfy the
    // other's check.
    ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport | c.flags, ctx_), 1);
    const KeyLines section = lines(path, printer());
    ASSERT_FALSE(section.empty());
    EXPECT_EQ(KeyValue(section, field(item::wdmWmLinePitch)) != "<none>", c.pitch);
    EXPECT_EQ(KeyValue(section, field(item::wdmWmSecretPattern)) != "<none>", c.pattern);
  }
  // The stamp set itself is as it was.
  EXPECT_EQ(pitch->state & kStateStampMask, 0);
}

TEST_F(UiSettingsTransfer, TheSettingsTextOfASaveLeadsItsSectionWithTheHeader) {
  const struct {
    const char *name;
    uint32_t flags;
  } cases[] = {{"plain save", 0}, {"unfiltered save", kFileUnfiltered}, {"preset flags", kFilePresetSet}};
  char16_t text[MAX_PATH] = {};
  // A path whose first character is not zero means the data folder path of the settings text file
  // was built.
  ASSERT_NE(CfgBuildDataDirPath(text, MAX_PATH - 1, kSettingsTextFile, ctx_)[0], 0);
  const std::u16string path = text;
  const std::u16string own = ctx_->work->context.printerName;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(path.c_str());
    // The settings text is written to the data folder file whatever path is passed and with any of
    // these flags.
    EXPECT_EQ(UisWriteSettingsFileList(admin(), u"unused", c.flags, ctx_), 1);
    const KeyLines section = lines(path, Narrow(kNsdSectionName));
    ASSERT_GE(section.size(), 4u);
    // NstVersion must be the first line of the section, with the machine header right after.
    EXPECT_EQ(section[0], (std::pair<std::string, std::string>{"NstVersion", "322"}));
    EXPECT_EQ(KeyValue(section, "NstMachine"), "90");
    // Writing the text must not change the printer name held in the context.
    EXPECT_EQ(std::u16string(ctx_->work->context.printerName), own);
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(UiSettingsTransfer, ClosingTheSheetSavesTheDeviceSetUpIntoTheDefaultSettingsFileOnlyWhenOneIsNamed) {
  const std::u16string lang = CfgGetLanguageSection(ctx_);
  const std::u16string driverIni = CfgGetDriverIniPath(ctx_);
  // A bare name in DefaultNst resolves against the driver folder, while a full path is used as it
  // stands.
  const std::u16string inDriverFolder = driver_folder() + u"defaults.nst";
  const std::u16string elsewhere = file(u"elsewhere.nst");
  const struct {
    const char *name;
    std::u16string named;
    std::u16string written;  // empty: no file anywhere
  } cases[] = {
      {"nothing named", u"", u""},
      {"a name in the driver folder", u"defaults.nst", inDriverFolder},
      {"a full path", elsewhere, elsewhere},
  };
  set(item::kdmPrinterMemory, 256);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Both candidate files are removed so that only this case's save can create one.
    DeleteFileW(inDriverFolder.c_str());
    DeleteFileW(elsewhere.c_str());
    // DefaultNst is read from the language section of the driver ini; empty means no file is
    // written at all.
    ASSERT_TRUE(CfgIniWriteString(lang.c_str(), u"DefaultNst", c.named.c_str(), driverIni.c_str()));
    EXPECT_EQ(UisSaveDeviceSetupItems(ctx_), 1);
    for (const auto &path : {inDriverFolder, elsewhere}) {
      const bool expected = path == c.written;
      // get_file gives <missing> for an absent file, so exactly the expected file must exist.
      EXPECT_EQ(melv::test::get_file(path.c_str()) != "<missing>", expected) << Narrow(path);
      if (!expected) continue;
      const KeyLines section = lines(path, Narrow(lang));
      ASSERT_FALSE(section.empty());
      EXPECT_EQ(section[0], (std::pair<std::string, std::string>{"NstVersion", "322"}));
      EXPECT_EQ(KeyValue(section, "NstMachine"), "90");
      EXPECT_EQ(KeyValue(section, field(item::kdmPrinterMemory)), "256");
      EXPECT_EQ(KeyValue(section, field(item::kdmFontTableNum)), "0");
      // kdmLogCode is left out of the device setup while the printer memory, the font table number
      // and the post tray name are written.
      EXPECT_EQ(KeyValue(section, field(item::kdmLogCode)), "<none>");
      EXPECT_NE(KeyValue(section, field(item::wdmPrintPostTray1Name)), "<none>");
    }
  }
}

}  // namespace
