// Settings files: what an export writes under which section and header,
// what it never writes, and what an import takes, refuses and leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/alternate_keys.hpp"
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

// Adds to the shared settings-file fixture two helpers: a builder of hand-edited whole files, and
// the language number that an export's header carries.
class SettingsFiles : public melv::test::SettingsFileFixture {
 protected:
  // A whole settings file of the current settings in the printer section,
  // with its header values and the given "key=value" lines put in place of
  // those of their keys (added where the file has none); an empty value
  // takes the key's line out. An empty header value keeps the header's.
  std::u16string whole_file(const char16_t *name, const std::string &version, const std::string &machine,
                            const std::string &language, const std::vector<std::string> &lines) {
    const std::u16string path = file(name);
    EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
    std::string text = melv::test::get_file(path.c_str());
    // The header values go after the caller's lines, so they are applied last, and an empty header
    // value adds nothing: the line the export wrote stays.
    std::vector<std::string> all = lines;
    if (!version.empty()) all.push_back("NstVersion=" + version);
    if (!machine.empty()) all.push_back("NstMachine=" + machine);
    if (!language.empty()) all.push_back("NstLanguage=" + language);
    for (const std::string &line : all) {
      if (line.empty()) continue;
      // The key keeps its '=', so "dmCopies" never matches a longer key such as "dmCopiesX".
      const std::string key = line.substr(0, line.find('=') + 1);
      // Searching for a line end before the key matches only at the start of a line, never inside
      // a value or on the section's header line.
      const size_t at = text.find("\n" + key);
      // A line that is only "key=" (for example "NstVersion=") makes the text to put empty, so the
      // key's existing line is removed and no new line is added.
      const std::string put = line.size() == key.size() ? "" : line + "\r\n";
      if (at == std::string::npos) {
        // A key the file does not hold is appended at the file's end, after whatever section the
        // export wrote last.
        text += put;
      } else {
        // The replaced span runs from the line's first character through its own '\n', so the old
        // line end goes with it; the put text brings its own "\r\n".
        text.replace(at + 1, text.find('\n', at + 1) - at, put);
      }
    }
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    return path;
  }
  // The value the header's NstLanguage must hold: the context's language item as a decimal string.
  std::string language() { return std::to_string(get(item::kdmLanguageID)); }
};

TEST_F(SettingsFiles, AnExactExportLeadsWithTheHeaderUnderTheDriverNameAndEndsWithTheLockKeys) {
  set(item::kdmLock000InfoBitTray, 1);
  // Taken before the export so that the last check can show the export left the context's
  // device-font list unchanged.
  const uint64_t fonts = get(item::kdmDeviceFont);
  ASSERT_NE(get(item::kdmDeviceFontNum), 0u);  // the description's fonts, read at the opening
  const std::u16string path = file(u"all.nst");
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), kFileExport, ctx_), 1);

  // An exact export writes only the driver-named section; nothing appears under the printer's
  // name.
  EXPECT_TRUE(lines(path, printer()).empty());
  const KeyLines section = lines(path, driver());
  ASSERT_GT(section.size(), 100u);
  // The first four lines of the section are the header, in this order.
  const KeyLines header(section.begin(), section.begin() + 4);
  EXPECT_EQ(header, (KeyLines{{"NstVersion", "322"},
                              {"NstMachine", "90"},
                              {"NstLanguage", language()},
                              {"NstOSKind", std::to_string(get(item::kdmOSKind))}}));
  // Walks each item id from kdmIniFileName through wdmLock15Info, except ids above 914 and below
  // wdmLock0Info, and expects no key for any item that has a field name.
  for (uint32_t id = item::kdmIniFileName; id <= item::wdmLock15Info; ++id) {
    if (id > 914 && id < item::wdmLock0Info) continue;
    const std::string name = field(static_cast<uint16_t>(id));
    if (!name.empty()) {
      EXPECT_EQ(KeyValue(section, name), "<none>") << id;
    }
  }
  // The single keys follow the section the engine wrote.
  std::vector<std::string> tail;
  // The section holds more than 100 lines, so subtracting 20 from its size cannot wrap around.
  for (size_t i = section.size() - 20; i < section.size(); ++i) tail.push_back(section[i].first);
  EXPECT_EQ(tail.front(), "kdmPrnFuncAuthenticationMode");
  EXPECT_EQ(tail[2], "kdmLockInfoLockInfo");
  EXPECT_EQ(tail.back(), "kdmLockDstResolutionBoth");
  // The lock-info key is written as 1 because the tray lock bit was set before the export.
  EXPECT_EQ(KeyValue(section, "kdmLockInfoLockInfo"), "1");
  EXPECT_EQ(KeyValue(section, "kdmLock000InfoBitTray"), "1");

  // The export also writes the text file in the data directory; its MELVPrnSection section is read
  // back here.
  char16_t list[260] = {};
  ASSERT_TRUE(CfgBuildDataDirPath(list, 260, kSettingsTextFile, ctx_)[0]);
  const KeyLines text = lines(list, "MELVPrnSection");
  // Every item from the font-table count through the option font appears in the text file with the
  // value 0.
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
    std::vector<std::string> keys;  // the section exactly; empty: only the first checks below
  };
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
    // Each flag value gets its own file name, so one case's output never mixes with another's.
    const std::u16string path = file(u"list" + Number(c.flags) + u".nst");
    ASSERT_EQ(PerExportSettings(admin(), path.c_str(), c.flags, ctx_), 1);
    const KeyLines section = lines(path, printer());
    std::vector<std::string> keys;
    for (const auto &line : section) keys.push_back(line.first);
    // In the free-size case the first key is NstVersion, while the source free-size section has no
    // header key at all.
    if (!c.keys.empty()) {
      EXPECT_EQ(keys, c.keys);
    } else {
      // The stamp set writes a version but no machine key, and it carries the stamp line pitch.
      ASSERT_FALSE(keys.empty());
      EXPECT_EQ(keys.front(), "NstVersion");
      EXPECT_EQ(KeyValue(section, "NstMachine"), "<none>");
      EXPECT_NE(KeyValue(section, field(item::wdmWmLinePitch)), "<none>");  // joined the stamp set
    }
  }
}

// The authentication user name is as secret as the passwords: the
// job-control library seals it, and no export shows it.
TEST_F(SettingsFiles, NoExportWritesAPasswordWhateverItsFlags) {
  for (uint16_t id : {item::kdmUserCode, item::kdmJOBPassword, item::kdmStoredPassword, item::wdmAuthenticationUserName}) {
    CfgFindDescriptor(ctx_, id)->state |= 0x4;  // preset-set members
  }
  set_text(item::kdmUserCode, u"CODE1");
  set_text(item::kdmJOBPassword, u"jobpw1");
  set_text(item::kdmStoredPassword, u"store1");
  set_text(item::wdmAuthenticationUserName, u"authname1");
  // Each flag set exports to its own file; every export must succeed and leave out the secrets.
  for (uint32_t flags : {kFileExport, 0x2004u, 0x20004u, 0x8002u, kFileStampSet, kFileLanguageExport}) {
    SCOPED_TRACE(flags);
    const std::u16string path = file(u"pw" + Number(flags) + u".nst");
    ASSERT_EQ(PerExportSettings(admin(), path.c_str(), flags, ctx_), 1);
    const std::string text = melv::test::get_file(path.c_str());
    // The stamp-set export does not write kdmUserCode, so this check applies to the other exports
    // only.
    if (flags != kFileStampSet) {
      EXPECT_NE(text.find("kdmUserCode=CODE1"), std::string::npos);  // no secret
    }
    // Both the secret values and the key names of the secret items must be absent, so not even an
    // empty line for them is written.
    for (const char *secret : {"jobpw1", "store1", "authname1", "kdmJOBPassword", "kdmStoredPassword",
                               "wdmAuthenticationUserName"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
  }
  // Nor does the text file beside the settings files, nor printer data.
  EXPECT_EQ(PerWriteSettingsText(ctx_, kFileExport), 1);
  char16_t list[260] = {};
  ASSERT_NE(CfgBuildDataDirPath(list, 259, kSettingsTextFile, ctx_)[0], 0);
  EXPECT_EQ(melv::test::get_file(list).find("authname1"), std::string::npos);
  // Writing the job items to the alternate keys must not store the authentication user name
  // either.
  EXPECT_EQ(PerWriteJobItemsToAlternateKeys(ctx_, 0x3fff), 1);
  EXPECT_TRUE(stored(u"wdmAuthenticationUserName").empty());
}

TEST_F(SettingsFiles, ASectionGrowsAsItNeedsUpToTheLimitAndIsNeverWrittenCut) {
  // Long field names for every walked item make the section as long as a
  // case asks.
  ItemDescriptorTable *table = ctx_->items;
  // The real field names are kept so that each case can put them back at its end.
  std::vector<const char16_t *> original(static_cast<size_t>(table->count));
  for (int i = 0; i < table->count; ++i) original[static_cast<size_t>(i)] = table->rows[i].side.fieldName;
  const struct {
    size_t nameLength;
    int result;
  } cases[] = {{40, 1}, {100, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nameLength);
    std::vector<std::u16string> names;
    // Rows hold raw c_str() pointers into these strings, so the vector must never reallocate while
    // they are in use; reserving the table's count keeps every pointer valid.
    names.reserve(static_cast<size_t>(table->count));
    for (int i = 0; i < table->count; ++i) {
      // A row without a field name stays without one; its item is not walked.
      if (!original[static_cast<size_t>(i)]) continue;
      names.push_back(std::u16string(c.nameLength, u'x') + Number(static_cast<uint64_t>(i)));
      table->rows[i].side.fieldName = names.back().c_str();
    }
    const std::u16string path = file(u"long.nst");
    // An unrelated section written in advance must survive either outcome.
    ASSERT_TRUE(melv::test::put_file(path.c_str(), "[Kestro A]\r\nkept=1\r\n"));
    EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileUnfiltered | kFileExport, ctx_), c.result);
    const KeyLines section = lines(path, printer());
    if (c.result) {
      EXPECT_GT(section.size(), 1u);
      EXPECT_GT(melv::test::get_file(path.c_str()).size(), 32768u);
    } else {
      // A failed transfer leaves the file byte for byte as it was: no cut section is written.
      EXPECT_EQ(melv::test::get_file(path.c_str()), "[Kestro A]\r\nkept=1\r\n");
    }
    // An export answers for its section, not only for its device keys.
    EXPECT_EQ(PerExportSettings(admin(), path.c_str(), kFileUnfiltered | kFileExport, ctx_), c.result);
    // The names vector is destroyed at the end of the iteration, so the rows must point back at
    // the real names before that happens.
    for (int i = 0; i < table->count; ++i) table->rows[i].side.fieldName = original[static_cast<size_t>(i)];
  }
}

TEST_F(SettingsFiles, AValueWithALineBreakEndsThereAndStartsNoKeyOfItsOwn) {
  // The value holds a CRLF followed by text that looks like a key line.
  set_text(item::kdmUserCode, u"A\r\nB=1");
  const std::u16string path = file(u"break.nst");
  ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
  const KeyLines section = lines(path, printer());
  // The value written stops at the line break, and "B=1" is not read back as a key of its own.
  EXPECT_EQ(KeyValue(section, "kdmUserCode"), "A");
  EXPECT_EQ(KeyValue(section, "B"), "<none>");
}

TEST_F(SettingsFiles, AnImportReadsTheDriverSectionWhenItHasAVersionElseThePrinters) {
  set(item::dmCopies, 7);
  const std::u16string underDriver = file(u"driver.nst");
  const std::u16string underPrinter = file(u"printer.nst");
  ASSERT_EQ(PerExportSettings(admin(), underDriver.c_str(), kFileExport, ctx_), 1);
  std::string text = melv::test::get_file(underDriver.c_str());
  // The exact export starts the file with the driver-named header.
  ASSERT_EQ(text.rfind("[" + driver() + "]", 0), 0u);
  // Replaces "[" + driver + "]", whose length is the driver name's length plus 2; a driver "X"
  // gives 3 characters.
  text.replace(0, driver().size() + 2, "[" + printer() + "]");
  ASSERT_TRUE(melv::test::put_file(underPrinter.c_str(), text));
  EXPECT_TRUE(lines(underPrinter, driver()).empty());
  for (const std::u16string &path : {underDriver, underPrinter}) {
    SCOPED_TRACE(Narrow(path));
    set(item::dmCopies, 1);
    // Both files give back 7 copies: the printer-named section is read when no driver section is
    // present.
    PerImportSettings(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::dmCopies), 7u);
  }
}

TEST_F(SettingsFiles, APrinterNameWithBracketsHasItsSectionWithCommas) {
  ASSERT_NE(add_printer(u"A[1]"), nullptr);
  melv::test::AdministeredPrinter other(u"A[1]");
  // A context of its own is opened on the second printer's handle and destroyed at the test's end.
  SettingsContext *context = CfgOpenContext(other.handle(), other.handle(), nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  CfgSetItemValue(context, item::dmCopies, 4);
  const std::u16string path = file(u"bracket.nst");
  ASSERT_EQ(PerTransferSettingsSections(other.handle(), path.c_str(), kFileExport, context), 1);
  // Brackets in the printer name become commas in the section header, so "A[1]" is written as
  // "[A,1,]".
  EXPECT_NE(melv::test::get_file(path.c_str()).find("[A,1,]\r\n"), std::string::npos);
  CfgSetItemValue(context, item::dmCopies, 1);
  PerTransferSettingsSections(other.handle(), path.c_str(), kFileImport, context);
  EXPECT_EQ(CfgGetTransferStatus(context), kTransferStatusDone);
  EXPECT_EQ(CfgGetItemValue(context, item::dmCopies), 4u);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(SettingsFiles, TheHeaderDecidesWhetherAFileIsRead) {
  // A language number that differs from the context's by one.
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
    // When the version or language is empty, the extra "NstVersion=" or "NstLanguage=" line
    // removes that key; without it, whole_file would keep the export's value.
    const std::u16string path = whole_file(u"header.nst", c.version, c.machine, c.language,
                                           {"dmCopies=5", c.version.empty() ? "NstVersion=" : "",
                                            c.language.empty() ? "NstLanguage=" : ""});
    set(item::dmCopies, 1);
    const int result = PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), c.read ? kTransferStatusDone : kTransferStatusHeaderRefused);
    // A refused header still makes the call return 1; only the status and the untouched copies
    // show the refusal.
    if (!c.read) {
      EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(get(item::dmCopies), c.read ? 5u : 1u);
  }
}

TEST_F(SettingsFiles, AnOlderMinorVersionIsConvertedBeforeItsItemsAreRead) {
  // The description converts to 322 by switching the booklet off.
  // A file of an older version lacks the keys of later items.
  const struct {
    const char *line;
    uint64_t booklet;
  } cases[] = {{"kdmFuncSelectBooklet=1", 1}, {"kdmFuncSelectBooklet=", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    set(item::kdmFuncSelectBooklet, 1);
    set(item::wdmConvertVersion, 0);
    // Removing wdmConvertVersion makes the file one of version 321 that lacks a later item's key.
    const std::u16string path = whole_file(u"old.nst", "321", "90", language(), {c.line, "wdmConvertVersion="});
    PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::wdmConvertVersion), 322u);
    EXPECT_EQ(get(item::kdmFuncSelectBooklet), c.booklet);
  }
}

TEST_F(SettingsFiles, APathWithoutDriveLetterOrAMissingFileIsRefusedAndNothingIsCreated) {
  set(item::dmCopies, 3);
  // A path without a drive letter is refused by both the import and the export.
  EXPECT_EQ(PerImportSettings(admin(), u"settings.nst", kFileImport, ctx_), 0);
  EXPECT_EQ(PerExportSettings(admin(), u"settings.nst", kFileExport, ctx_), 0);
  const std::u16string missing = file(u"missing.nst");
  EXPECT_EQ(PerImportSettings(admin(), missing.c_str(), kFileImport, ctx_), 0);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusUnreadable);
  // The helper answers "<missing>" when no file exists, so the failed import has not created one.
  EXPECT_EQ(melv::test::get_file(missing.c_str()), "<missing>");
  EXPECT_EQ(get(item::dmCopies), 3u);
}

TEST_F(SettingsFiles, ALockedTrayRefusesAnExactImportOfAnotherTrayButNotAnUnfilteredOne) {
  set(item::dmDefaultSource, 1);
  const std::u16string path = file(u"tray.nst");
  // The file holds tray 1; the tray lock and tray 7 are set only after it is written.
  ASSERT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileExport, ctx_), 1);
  set(item::kdmLock000InfoBitTray, 1);
  set(item::dmDefaultSource, 7);
  set(item::dmCopies, 2);
  // The refused exact import returns 0 and changes no item, not even the copies.
  EXPECT_EQ(PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_), 0);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusLocked);
  EXPECT_EQ(get(item::dmDefaultSource), 7u);
  EXPECT_EQ(get(item::dmCopies), 2u);
  // An unfiltered import takes the file's tray despite the lock.
  PerTransferSettingsSections(admin(), path.c_str(), kFileUnfiltered | kFileImport, ctx_);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  EXPECT_EQ(get(item::dmDefaultSource), 1u);
  // The same tray passes the check.
  set(item::dmCopies, 2);
  PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  EXPECT_NE(get(item::dmCopies), 2u);
}

TEST_F(SettingsFiles, AnExactImportLeavesOutTheItemsItMayNotRead) {
  const uint16_t ids[] = {item::dmDriverVersion,          item::kdmJOBPassword, item::kdmSupportFunc2SelectJobComplete,
                          item::wdmAuthenticationPassword, item::wdmLock0Info,   item::kdmPrnFuncTakeOver};
  std::vector<std::string> keys;
  std::vector<uint64_t> before;
  for (uint16_t id : ids) {
    keys.push_back(field(id) + "=1");
    // Only the first byte at each item's address is kept and compared.
    before.push_back(*reinterpret_cast<const uint8_t *>(CfgGetItemAddress(ctx_, CfgFindDescriptor(ctx_, id))));
  }
  // Empty header values keep the export's header, so the file passes the header check and the
  // import runs.
  const std::u16string path = whole_file(u"out.nst", "", "", "", keys);
  PerTransferSettingsSections(admin(), path.c_str(), kFileImport, ctx_);
  ASSERT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  for (size_t i = 0; i < std::size(ids); ++i) {
    const uint8_t now = *reinterpret_cast<const uint8_t *>(CfgGetItemAddress(ctx_, CfgFindDescriptor(ctx_, ids[i])));
    EXPECT_EQ(now, before[i]) << ids[i];
  }
}

TEST_F(SettingsFiles, NoImportTakesTheSizesOfTheDeviceMode) {
  const std::u16string path = whole_file(u"sizes.nst", "", "", "",
                                         {"dmSpecVersion=1", "dmDriverVersion=2", "dmSize=4", "dmDriverExtra=9",
                                          "dmCopies=6"});
  // No flag combination, unfiltered, driver-name or plain, may take the sizes.
  for (uint32_t flags : {kFileUnfiltered | kFileImport, kFileDriverName | kFileImport, kFileImport}) {
    SCOPED_TRACE(flags);
    set(item::dmCopies, 1);
    PerTransferSettingsSections(admin(), path.c_str(), flags, ctx_);
    // The sizes stay at the fixed public and private sizes, whatever the file holds.
    EXPECT_EQ(get(item::dmSize), kPublicDevmodeSize);
    EXPECT_EQ(get(item::dmDriverExtra), kPrivateDevmodeSize);
    EXPECT_NE(get(item::dmSpecVersion), 1u);
    // The copies are taken, which shows the file was read and only the sizes were left out.
    EXPECT_EQ(get(item::dmCopies), 6u);
  }
}

TEST_F(SettingsFiles, ATransferUnderAModulesSayLeavesTheItemOut) {
  // For each item-transfer event, record[0] holds the item's descriptor row address; setting
  // record[1] to 1 for dmCopies makes the transfer leave that item out.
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
  // Another item is still written, so only the vetoed item is left out.
  EXPECT_NE(KeyValue(lines(path, printer()), "dmOrientation"), "<none>");
}

}  // namespace
