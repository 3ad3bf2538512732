// Settings files: what an export writes under which section and header,
// what it never writes, and what an import takes, refuses and leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_snapshot.hpp"
#include "list_transfers.hpp"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;
using melv::test::Number;

// Adds to the fixture a writer of printer-section files with a chosen header, so that each import
// case can change one header key and keep the rest.
class SettingsFiles : public melv::test::SettingsFileFixture {
 protected:
  // A file whose printer section holds the header and the given lines.
  std::u16string header_file(const char16_t *name, const std::string &version, const std::string &machine,
                             const std::string &language, const std::string &lines) {
    const std::u16string path = file(name);
    std::string text = "[" + printer() + "]\r\n";
    // An empty version, machine or language leaves that key out of the header entirely, which is
    // how the "no version" and "no language" cases are built; NstOSKind is always written, as 0.
    if (!version.empty()) text += "NstVersion=" + version + "\r\n";
    if (!machine.empty()) text += "NstMachine=" + machine + "\r\n";
    if (!language.empty()) text += "NstLanguage=" + language + "\r\n";
    text += "NstOSKind=0\r\n" + lines;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in a
    // function that returns a path.
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
  // The context's own language as a decimal string, the value a header must carry to be accepted.
  std::string language() { return std::to_string(get(item::kdmLanguageID)); }
};

TEST_F(SettingsFiles, AnExactExportLeadsWithTheHeaderUnderTheDriverNameAndEndsWithTheLockKeys) {
  set(item::kdmLock000InfoBitTray, 1);
  // Kept so the end of the test can check that an export leaves the context's font list as it was.
  const uint64_t fonts = get(item::kdmDeviceFont);
  ASSERT_NE(get(item::kdmDeviceFontNum), 0u);  // the description's fonts, read at the opening
  const std::u16string path = file(u"all.nst");
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), kFileExport, ctx_), 1);

  // A full export writes nothing under the printer's section; all of it goes under the driver
  // name.
  EXPECT_TRUE(lines(path, printer()).empty());
  const KeyLines section = lines(path, driver());
  ASSERT_GT(section.size(), 100u);
  // The first four keys, in this order, are the header: version 322 and machine 90, then the
  // context's language and OS kind.
  const KeyLines header(section.begin(), section.begin() + 4);
  EXPECT_EQ(header, (KeyLines{{"NstVersion", "322"},
                              {"NstMachine", "90"},
                              {"NstLanguage", language()},
                              {"NstOSKind", std::to_string(get(item::kdmOSKind))}}));
  // Every named item from kdmIniFileName through wdmLock15Info must be missing from the export,
  // except the ids above 914 and below wdmLock0Info, which this loop skips.
  for (uint32_t id = item::kdmIniFileName; id <= item::wdmLock15Info; ++id) {
    if (id > 914 && id < item::wdmLock0Info) continue;
    const std::string name = field(static_cast<uint16_t>(id));
    if (!name.empty()) {
      EXPECT_EQ(KeyValue(section, name), "<none>") << id;
    }
  }
  // The single keys follow the section the engine wrote.
  std::vector<std::string> tail;
  // Takes the last 20 keys; the size check above guarantees there are at least that many.
  for (size_t i = section.size() - 20; i < section.size(); ++i) tail.push_back(section[i].first);
  EXPECT_EQ(tail.front(), "kdmPrnFuncAuthenticationMode");
  EXPECT_EQ(tail[2], "kdmLockInfoLockInfo");
  EXPECT_EQ(tail.back(), "kdmLockDstResolutionBoth");
  // Setting the tray lock bit alone is enough to make kdmLockInfoLockInfo export as 1.
  EXPECT_EQ(KeyValue(section, "kdmLockInfoLockInfo"), "1");
  EXPECT_EQ(KeyValue(section, "kdmLock000InfoBitTray"), "1");

  char16_t list[260] = {};
  // A path whose first character is not zero means the data-folder path of the settings text file
  // was built within 260 characters.
  ASSERT_TRUE(CfgBuildDataDirPath(list, 260, kSettingsTextFile, ctx_)[0]);
  const KeyLines text = lines(list, "MELVPrnSection");
  // In that text file every item from kdmFontTableNum through kdmOptionFont is written as 0.
  for (uint16_t id = item::kdmFontTableNum; id <= item::kdmOptionFont; ++id) {
    EXPECT_EQ(KeyValue(text, field(id)), "0") << id;
  }
  EXPECT_EQ(KeyValue(text, "kdmLockInfoLockInfo"), "1");
  EXPECT_NE(KeyValue(text, "wdmPrintPostTray1Name"), "<none>");
  EXPECT_EQ(get(item::kdmDeviceFont), fonts);  // the context keeps its lists
}

TEST_F(SettingsFiles, ListExportsWriteTheHeaderTheirFlagsAsk) {
  struct Case {
    uint32_t flags;
    // An empty key list means the exact section is not compared; only the header checks in the
    // else branch apply.
    std::vector<std::string> keys;  // the section exactly; empty: only the first checks below
  };
  // Free-size lists write only NstVersion before their five items, source free-size lists write no
  // header at all, and the stamp set writes NstVersion but not NstMachine.
  const Case cases[] = {
      {kFileFreeSize,
       {"NstVersion", "wdmFreeSizeName", "wdmFreeSizeWidth", "wdmFreeSizeLength", "wdmFreeSizeTray",
        "wdmFreeSizeOrient"}},
      {kFileSrcFreeSize,
       {"wdmSrcFreeSizeName", "wdmSrcFreeSizeWidth", "wdmSrcFreeSizeLength", "wdmSrcFreeSizeTray",
        "wdmSrcFreeSizeOrient"}},
      {kFileStampSet, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    // A separate file for each flag set keeps one case's output from mixing with another's.
    const std::u16string path = file(u"list" + Number(c.flags) + u".nst");
    ASSERT_EQ(PerExportSettings(admin(), path.c_str(), c.flags, ctx_), 1);
    // List exports write under the printer's section, unlike the full export above.
    const KeyLines section = lines(path, printer());
    std::vector<std::string> keys;
    for (const auto &line : section) keys.push_back(line.first);
    if (!c.keys.empty()) {
      EXPECT_EQ(keys, c.keys);
    } else {
      ASSERT_FALSE(keys.empty());
      EXPECT_EQ(keys.front(), "NstVersion");
      EXPECT_EQ(KeyValue(section, "NstMachine"), "<none>");
      EXPECT_NE(KeyValue(section, field(item::wdmWmLinePitch)), "<none>");  // joined the stamp set
    }
  }
}

TEST_F(SettingsFiles, NoExportWritesAPasswordWhateverItsFlags) {
  for (uint16_t id : {item::kdmUserCode, item::kdmJOBPassword, item::kdmStoredPassword}) {
    CfgFindDescriptor(ctx_, id)->state |= 0x4;  // preset-set members
  }
  set_text(item::kdmUserCode, u"CODE1");
  set_text(item::kdmJOBPassword, u"jobpw1");
  set_text(item::kdmStoredPassword, u"store1");
  // kFileExport and three other flag combinations; each of them must leave the passwords out.
  for (uint32_t flags : {kFileExport, 0x2004u, 0x20004u, 0x8002u}) {
    SCOPED_TRACE(flags);
    const std::u16string path = file(u"pw" + Number(flags) + u".nst");
    ASSERT_EQ(PerExportSettings(admin(), path.c_str(), flags, ctx_), 1);
    const std::string text = melv::test::get_file(path.c_str());
    EXPECT_NE(text.find("kdmUserCode=CODE1"), std::string::npos);  // an accounting code, no secret
    // The whole file text is searched, not one section, and neither the password values nor their
    // key names may appear.
    for (const char *secret : {"jobpw1", "store1", "kdmJOBPassword", "kdmStoredPassword"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
  }
}

TEST_F(SettingsFiles, ASectionGrowsAsItNeedsUpToTheLimitAndIsNeverWrittenCut) {
  // Long field names for every walked item make the section as long as a
  // case asks.
  ItemDescriptorTable *table = ctx_->items;
  // The original name pointers are saved so that each case can put them back.
  std::vector<const char16_t *> original(static_cast<size_t>(table->count));
  for (int i = 0; i < table->count; ++i) original[static_cast<size_t>(i)] = table->rows[i].side.fieldName;
  const struct {
    size_t nameLength;
    int result;
  } cases[] = {{40, 1}, {100, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nameLength);
    std::vector<std::u16string> names;
    // Reserving the full count means push_back never reallocates, so each c_str handed to a row
    // stays valid while the row points at it.
    names.reserve(static_cast<size_t>(table->count));
    for (int i = 0; i < table->count; ++i) {
      // Rows without a field name keep none, so only items that are written get longer.
      if (!original[static_cast<size_t>(i)]) continue;
      // Each name is nameLength 'x' characters followed by the row index, for example "xxx…x17",
      // so all the names stay distinct.
      names.push_back(std::u16string(c.nameLength, u'x') + Number(static_cast<uint64_t>(i)));
      table->rows[i].side.fieldName = names.back().c_str();
    }
    const std::u16string path = file(u"long.nst");
    // A section of another printer is already in the file, and a failed export must leave it byte
    // for byte.
    ASSERT_TRUE(melv::test::put_file(path.c_str(), "[Kestro A]\r\nkept=1\r\n"));
    EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileUnfiltered | kFileExport, ctx_), c.result);
    const KeyLines section = lines(path, printer());
    if (c.result) {
      EXPECT_GT(section.size(), 1u);
      // Past 32768 bytes, the section grew beyond that size without being cut short.
      EXPECT_GT(melv::test::get_file(path.c_str()).size(), 32768u);
    } else {
      EXPECT_EQ(melv::test::get_file(path.c_str()), "[Kestro A]\r\nkept=1\r\n");
    }
    // An export answers for its section, not only for its device keys.
    EXPECT_EQ(PerExportSettings(admin(), path.c_str(), kFileUnfiltered | kFileExport, ctx_), c.result);
    // The names are restored before `names` goes out of scope at the end of the case; otherwise
    // the rows would point at freed strings.
    for (int i = 0; i < table->count; ++i) table->rows[i].side.fieldName = original[static_cast<size_t>(i)];
  }
}

TEST_F(SettingsFiles, AValueWithALineBreakEndsThereAndStartsNoKeyOfItsOwn) {
  // The line break is embedded so that, written raw, it would start a key B with value 1.
  set_text(item::kdmUserCode, u"A\r\nB=1");
  const std::u16string path = file(u"break.nst");
  ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
  const KeyLines section = lines(path, printer());
  // The value is written only up to the break.
  EXPECT_EQ(KeyValue(section, "kdmUserCode"), "A");
  EXPECT_EQ(KeyValue(section, "B"), "<none>");
}

TEST_F(SettingsFiles, AnImportReadsTheDriverSectionWhenItHasAVersionElseThePrinters) {
  set(item::dmCopies, 7);
  const std::u16string underDriver = file(u"driver.nst");
  const std::u16string underPrinter = file(u"printer.nst");
  ASSERT_EQ(PerExportSettings(admin(), underDriver.c_str(), kFileExport, ctx_), 1);
  // The second file gets a printer section and, as the next check confirms, no driver section, so
  // importing it tests the fallback.
  ASSERT_EQ(PerTransferSettingsSections(admin(), underPrinter.c_str(), kFileExport, ctx_), 1);
  EXPECT_TRUE(lines(underPrinter, driver()).empty());
  for (const std::u16string &path : {underDriver, underPrinter}) {
    SCOPED_TRACE(Narrow(path));
    set(item::dmCopies, 1);
    PerImportSettings(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::dmCopies), 7u);
  }
}

TEST_F(SettingsFiles, APrinterNameWithBracketsHasItsSectionWithCommas) {
  ASSERT_NE(add_printer(u"A[1]"), nullptr);
  melv::test::AdministeredPrinter other(u"A[1]");
  SettingsContext *context = CfgOpenContext(other.handle(), other.handle(), nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  CfgSetItemValue(context, item::dmCopies, 4);
  const std::u16string path = file(u"bracket.nst");
  ASSERT_EQ(PerTransferSettingsSections(other.handle(), path.c_str(), kFileExport, context), 1);
  // Each bracket of the printer name becomes a comma: "A[1]" is written as the section "[A,1,]".
  EXPECT_NE(melv::test::get_file(path.c_str()).find("[A,1,]\r\n"), std::string::npos);
  CfgSetItemValue(context, item::dmCopies, 1);
  PerTransferSettingsSections(other.handle(), path.c_str(), kFileImport, context);
  EXPECT_EQ(CfgGetTransferStatus(context), kTransferStatusDone);
  // The import found the same comma section again and restored 4.
  EXPECT_EQ(CfgGetItemValue(context, item::dmCopies), 4u);
  // The context opened for the second printer is released here; the fixture's own context is not
  // touched.
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(SettingsFiles, TheHeaderDecidesWhetherAFileIsRead) {
  // One more than the context's language, so it is sure to differ.
  const std::string other = std::to_string(get(item::kdmLanguageID) + 1);
  const struct {
    const char *name;
    std::string version, machine, language;
    bool read;
  } cases[] = {
      {"same version", "322", "90", language(), true},
      {"older minor", "321", "90", language(), true},
      {"newer major", "422", "90", language(), false},
      {"older major", "222", "90", language(), false},
      {"other machine", "322", "91", language(), false},
      {"other language", "322", "90", other, false},
      {"no language", "322", "90", "", false},
      {"no version", "", "90", language(), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = header_file(u"header.nst", c.version, c.machine, c.language, "dmCopies=5\r\n");
    set(item::dmCopies, 1);
    const int result = PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), c.read ? kTransferStatusDone : kTransferStatusHeaderRefused);
    if (!c.read) {
      // A refused header still returns 1; the refusal shows only in the transfer status.
      EXPECT_EQ(result, 1);
    }
    // dmCopies becomes 5, the file's value, only when the header was accepted.
    EXPECT_EQ(get(item::dmCopies), c.read ? 5u : 1u);
  }
}

TEST_F(SettingsFiles, AnOlderMinorVersionIsConvertedBeforeItsItemsAreRead) {
  // The description converts to 322 by switching the booklet off.
  const struct {
    const char *lines;
    uint64_t booklet;
  } cases[] = {{"kdmFuncSelectBooklet=1\r\n", 1}, {"", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines);
    set(item::kdmFuncSelectBooklet, 1);
    set(item::wdmConvertVersion, 0);
    const std::u16string path = header_file(u"old.nst", "321", "90", language(), c.lines);
    PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::wdmConvertVersion), 322u);
    EXPECT_EQ(get(item::kdmFuncSelectBooklet), c.booklet);
  }
}

TEST_F(SettingsFiles, APathWithoutDriveLetterOrAMissingFileIsRefusedAndNothingIsCreated) {
  set(item::dmCopies, 3);
  // A path without a drive letter is refused by both import and export with 0.
  EXPECT_EQ(PerImportSettings(admin(), u"settings.nst", kFileImport, ctx_), 0);
  EXPECT_EQ(PerExportSettings(admin(), u"settings.nst", kFileExport, ctx_), 0);
  const std::u16string missing = file(u"missing.nst");
  EXPECT_EQ(PerImportSettings(admin(), missing.c_str(), kFileImport, ctx_), 0);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusUnreadable);
  // "<missing>" is what get_file gives when no file exists, so a failed import created none.
  EXPECT_EQ(melv::test::get_file(missing.c_str()), "<missing>");
  EXPECT_EQ(get(item::dmCopies), 3u);
}

TEST_F(SettingsFiles, ALockedTrayRefusesAnExactImportOfAnotherTrayButNotAnUnfilteredOne) {
  set(item::dmDefaultSource, 1);
  const std::u16string path = file(u"tray.nst");
  // The export records tray 1.
  ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
  set(item::kdmLock000InfoBitTray, 1);
  set(item::dmDefaultSource, 7);
  set(item::dmCopies, 2);
  // The whole import is refused, and dmCopies keeps 2 as well as the tray keeping 7.
  EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_), 0);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusLocked);
  EXPECT_EQ(get(item::dmDefaultSource), 7u);
  EXPECT_EQ(get(item::dmCopies), 2u);
  // The unfiltered import skips the lock check and takes tray 1 from the file.
  PerTransferSettingsSections(admin(), path.c_str(), kFileUnfiltered | kFileImport, ctx_);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  EXPECT_EQ(get(item::dmDefaultSource), 1u);
  // The same tray passes the check.
  set(item::dmCopies, 2);
  // Now the tray matches the file's, so the exact import goes through and dmCopies changes from 2
  // to the exported value.
  PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  EXPECT_NE(get(item::dmCopies), 2u);
}

TEST_F(SettingsFiles, AnExactImportLeavesOutTheItemsItMayNotRead) {
  // Each id is written with value 1 in the file; none of them may change.
  const uint16_t ids[] = {item::dmDriverVersion,          item::kdmJOBPassword, item::kdmSupportFunc2SelectJobComplete,
                          item::wdmAuthenticationPassword, item::wdmLock0Info,   item::kdmPrnFuncTakeOver};
  std::string keys;
  std::vector<uint64_t> before;
  for (uint16_t id : ids) {
    keys += field(id) + "=1\r\n";
    // Only the first byte of each item's storage is read, before and after the import.
    before.push_back(*reinterpret_cast<const uint8_t *>(CfgGetItemAddress(ctx_, CfgFindDescriptor(ctx_, id))));
  }
  const std::u16string path = header_file(u"out.nst", "322", "90", language(), keys);
  PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
  ASSERT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  for (size_t i = 0; i < std::size(ids); ++i) {
    const uint8_t now = *reinterpret_cast<const uint8_t *>(CfgGetItemAddress(ctx_, CfgFindDescriptor(ctx_, ids[i])));
    EXPECT_EQ(now, before[i]) << ids[i];
  }
}

TEST_F(SettingsFiles, NoImportTakesTheSizesOfTheDeviceMode) {
  const std::u16string path = header_file(u"sizes.nst", "322", "90", language(),
                                          "dmSpecVersion=1\r\ndmDriverVersion=2\r\ndmSize=4\r\ndmDriverExtra=9\r\n"
                                          "dmCopies=6\r\n");
  // An unfiltered import, a driver-name import and a plain import all hold to the same rule.
  for (uint32_t flags : {kFileUnfiltered | kFileImport, kFileDriverName | kFileImport, kFileImport}) {
    SCOPED_TRACE(flags);
    set(item::dmCopies, 1);
    PerTransferSettingsSections(admin(), path.c_str(), flags, ctx_);
    // The two sizes keep the context's own values, whatever the file says.
    EXPECT_EQ(get(item::dmSize), kPublicDevmodeSize);
    EXPECT_EQ(get(item::dmDriverExtra), kPrivateDevmodeSize);
    EXPECT_NE(get(item::dmSpecVersion), 1u);
    // A 6 shows the file was read, so the sizes above were left out on purpose rather than missed.
    EXPECT_EQ(get(item::dmCopies), 6u);
  }
}

TEST_F(SettingsFiles, ATransferUnderAModulesSayLeavesTheItemOut) {
  // Answers every event; for kEventTransferItem, record[0] carries the item's descriptor as an
  // integer, and setting record[1] to 1 for dmCopies leaves that item out.
  melv::test::EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event != kEventTransferItem) return 0;
    const auto *row = reinterpret_cast<const ItemDescriptor *>(static_cast<uintptr_t>(record[0]));
    if (row->id == item::dmCopies) record[1] = 1;
    return 0;
  };
  set(item::dmCopies, 6);
  const std::u16string path = file(u"veto.nst");
  ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
  EXPECT_EQ(KeyValue(lines(path, printer()), "dmCopies"), "<none>");
  // The veto covers only that item; other items such as dmOrientation are still written.
  EXPECT_NE(KeyValue(lines(path, printer()), "dmOrientation"), "<none>");
}

}  // namespace
