// User settings files and their lists: names of new files, quality
// entries, the lists seeded from the driver data ini, their repair and the
// split of combined default files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/printer_strings.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"
#include "plat/profile.h"
#include "ui64/services/settings/user_settings_files.hpp"

namespace {

using melv::test::narrow;
using melv::test::wide;
namespace item = melv::item;

// Item ids that write_stamp writes into every stamp section; it gives each a value.
constexpr uint16_t kStampIds[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                  947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};

// Works on the fixture's user ini ini_, the driver data ini driverIni_ and the data folder of
// context_.
class UserSettingsFiles : public melv::test::PrinterIniFixture {
 protected:
  void SetUp() override {
    PrinterIniFixture::SetUp();
    // With language 1, every list section ends in "us", e.g. "FreeSize0us".
    CfgSetItemValue(context_, item::kdmLanguageID, 1);  // section "us"
    driverIni_ = CfgGetDriverIniPath(context_);
    printer_name_ = CfgGetPrinterName(context_);
    char16_t folder[260];
    // The buffer is 260 characters, and a zero return fails setup before any test writes files.
    ASSERT_GT(CfgGetDataDir(folder, 260, context_), 0);
    dataDir_ = folder;
    // The data folder may not exist yet. The result is ignored because a folder that already
    // exists is fine.
    CreateDirectoryW(folder, nullptr);
  }

  // ASSERT_TRUE inside a void helper returns only from the helper; the test goes on, with the
  // failure recorded.
  static void put(const std::u16string &file, const std::u16string &section, const std::u16string &key,
                  const std::u16string &value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
        << narrow(file) << " " << narrow(section) << " " << narrow(key);
  }
  static std::string get(const std::u16string &file, const std::u16string &section, const std::u16string &key) {
    char16_t value[260] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 260, file.c_str());
    return narrow(value);
  }
  // The key name an item has in the settings ini files.
  std::u16string field(uint16_t id) { return CfgGetItemFieldName(context_, id); }

  // A stamp section with every item: kind 1 (text) or 2 (image), its text
  // and image names telling whose it is.
  void write_stamp(const std::u16string &file, int n, int kind, const std::u16string &owner) {
    // The section name is "Stamp" plus the number plus "us"; stamp 1 gives "Stamp1us".
    const std::u16string section = u"Stamp" + wide(std::to_string(n)) + u"us";
    std::u16string lines;
    // Every key defaults to "1". Kind and id take the given numbers, the text and image keys name
    // the owner, so a test can tell whose stamp survived, and the font is Arial.
    for (uint16_t id : kStampIds) {
      std::u16string value = u"1";
      if (id == item::kdmWmKind) value = wide(std::to_string(kind));
      if (id == item::kdmWmID) value = wide(std::to_string(n));
      if (id == item::wdmWmChar || id == item::wdmWmCharName) value = owner;
      if (id == item::wdmWmImage || id == item::wdmWmImageName) value = owner + u".bmp";
      if (id == item::wdmWmFontName) value = u"Arial";
      // Each key=value entry ends in its own NUL, as WritePrivateProfileSectionW expects.
      lines += field(id) + u"=" + value + u'\0';
    }
    // This extra NUL ends the list; without it the section writer would read past the last entry.
    lines += u'\0';
    ASSERT_TRUE(WritePrivateProfileSectionW(section.c_str(), lines.c_str(), file.c_str()));
  }
  // Length, tray and orientation are fixed; only the name and width vary, so the repair test can
  // break either one.
  void write_free_size(const std::u16string &file, int n, const std::u16string &name, const std::u16string &width) {
    const std::u16string section = u"FreeSize" + wide(std::to_string(n)) + u"us";
    put(file, section, field(item::wdmFreeSizeName), name);
    put(file, section, field(item::wdmFreeSizeWidth), width);
    put(file, section, field(item::wdmFreeSizeLength), u"2970");
    put(file, section, field(item::wdmFreeSizeTray), u"1");
    put(file, section, field(item::wdmFreeSizeOrient), u"1");
  }

  std::u16string driverIni_, printer_name_, dataDir_;
};

TEST_F(UserSettingsFiles, NewFileNamesSkipFilesInUse) {
  const auto user = [&](int n) {
    char name[16];
    std::snprintf(name, sizeof name, "\\user%04d.nst", n);
    return dataDir_ + wide(name);
  };
  // Numbers 0 to 2 and 4 are marked in use for this printer, so the first free number is 3.
  for (int n = 0; n < 3; ++n) put(user(n), printer_name_, u"NstMachine", u"1");
  put(user(4), printer_name_, u"NstMachine", u"1");
  char16_t name[kUserSettingsNameChars];
  ASSERT_EQ(UisAllocUserSettingsFileName(context_, name), 1);
  EXPECT_EQ(std::u16string(name), user(3));

  // With NstMachine 0 the file counts as free, so number 3 is handed out again.
  put(user(3), printer_name_, u"NstMachine", u"0");
  ASSERT_EQ(UisAllocUserSettingsFileName(context_, name), 1);
  EXPECT_EQ(std::u16string(name), user(3)) << "NstMachine 0 is a free file";
  // Number 3 is in use again; number 5 is marked only in another printer's section. Since 4 is
  // taken, 5 is the answer.
  put(user(3), u"Other Printer", u"NstMachine", u"1");
  put(user(3), printer_name_, u"NstMachine", u"1");
  put(user(5), u"Other Printer", u"NstMachine", u"1");
  ASSERT_EQ(UisAllocUserSettingsFileName(context_, name), 1);
  EXPECT_EQ(std::u16string(name), user(5)) << "only the printer's own section counts";
}

TEST_F(UserSettingsFiles, WhenEveryNameIsTakenNoneIsHandedOut) {
  // Written on the host directly: ten thousand files through the profile
  // writer would take long.
  const std::filesystem::path folder = melv::test::host_path(dataDir_);
  // The same section the profile writer would produce, written straight to the host files.
  const std::string content = "[" + narrow(printer_name_) + "]\r\nNstMachine=1\r\n";
  // All names user0000 to user9999 are taken.
  for (int n = 0; n < 10000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "user%04d.nst", n);
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  // Pre-filled so the test can see that failure empties the buffer.
  char16_t name[kUserSettingsNameChars] = u"stale";
  EXPECT_EQ(UisAllocUserSettingsFileName(context_, name), 0);
  EXPECT_EQ(std::u16string(name), u"") << "user9999.nst is in use";
  // Freeing the highest number makes it the answer, so the search reaches 9999.
  std::filesystem::remove(folder / "user9999.nst");
  ASSERT_EQ(UisAllocUserSettingsFileName(context_, name), 1);
  EXPECT_EQ(std::u16string(name), dataDir_ + u"\\user9999.nst");
}

TEST_F(UserSettingsFiles, QualityEntriesAndTheReadOnlyMark) {
  // A quality entry added without a name gets "NoName". The appended one keeps its own name, and
  // the count goes to 2.
  EXPECT_EQ(UisAddInstallQualityEntry(context_, u"C:\\q\\one.nsq", nullptr), 1);
  EXPECT_EQ(UisAppendQualityListEntry(context_, u"C:\\q\\two.nsq", u"Fine"), 1);
  EXPECT_EQ(get(ini_, printer_name_, u"QualityCount"), "2");
  EXPECT_EQ(get(ini_, printer_name_, u"QualityList0"), "C:\\q\\one.nsq");
  EXPECT_EQ(get(ini_, printer_name_, u"QualityList0Name"), "NoName");
  EXPECT_EQ(get(ini_, printer_name_, u"QualityList1Name"), "Fine");
  // The count is reset to 0; only the count is checked.
  UisClearQualityList(context_);
  EXPECT_EQ(get(ini_, printer_name_, u"QualityCount"), "0");
  char16_t key[64];
  // Index 12 with flag 1 gives "QualityList12Name", the name key of that entry.
  UisFormatQualityListKey(key, 12, 1);
  EXPECT_EQ(std::u16string(key), u"QualityList12Name");

  const std::u16string file = dataDir_ + u"\\mine.nst";
  // A file that does not exist counts as writable.
  EXPECT_EQ(UisIsSettingsFileWritable(context_, file.c_str()), 1) << "a missing file is no read-only file";
  // Readonly=1 in the printer's section blocks writing; Readonly=2 does not.
  put(file, printer_name_, u"Readonly", u"1");
  EXPECT_EQ(UisIsSettingsFileWritable(context_, file.c_str()), 0);
  put(file, printer_name_, u"Readonly", u"2");
  EXPECT_EQ(UisIsSettingsFileWritable(context_, file.c_str()), 1);
  put(file, u"us", u"qualityname", u"Draft");
  char16_t name[260];
  // The return is the name's length: "Draft" gives 5.
  EXPECT_EQ(UisReadQualityName(file.c_str(), u"us", name), 5u);
  EXPECT_EQ(std::u16string(name), u"Draft");
}

TEST_F(UserSettingsFiles, SeedingRunsUnlessTheVersionHasTheDriversHundreds) {
  // The driver ini offers one custom size, one stamp, version 322, and an empty value for the Font
  // key. It has no value for the ...Model key, which the test later expects empty in the target.
  put(driverIni_, u"us", u"FreeSizeCount", u"1");
  put(driverIni_, u"us", u"StampCount", u"1");
  put(driverIni_, u"us", u"NstVersion", u"322");
  put(driverIni_, u"us", u"bIsBIDISupportForMELV", u"1");
  put(driverIni_, u"us", u"bIsBIDISupportForMELVFont", u"");
  write_free_size(driverIni_, 0, u"Driver size", u"2100");
  put(driverIni_, u"FreeSize0us", u"NstVersion", u"322");
  write_stamp(driverIni_, 0, 1, u"driver");

  struct Case {
    const char *name;
    const char16_t *version;  // null: no key; "-": no target file
    bool seeded;
  };
  // Versions compare by their hundreds. 310 shares 3 with the driver's 322, so nothing is seeded,
  // while 299 (2) is seeded. A missing key and a missing file are seeded too.
  const Case cases[] = {
      {"same hundreds", u"310", false},
      {"older hundreds", u"299", true},
      {"no version", nullptr, true},
      {"no file", u"-", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the target file.
    DeleteFileW(ini_.c_str());
    // The no-version case needs the file to exist without NstVersion, so an unrelated key is
    // written.
    if (!c.version) put(ini_, u"us", u"Other", u"x");
    if (c.version && std::u16string(c.version) != u"-") put(ini_, u"us", u"NstVersion", c.version);
    // The call returns 1 whether or not it seeds.
    EXPECT_EQ(UisCopyDefaultUserLists(ini_.c_str(), driverIni_.c_str(), context_), 1);
    EXPECT_EQ(get(ini_, u"us", u"FreeSizeCount"), c.seeded ? "1" : "<none>");
    EXPECT_EQ(get(ini_, u"FreeSize0us", field(item::wdmFreeSizeName)), c.seeded ? "Driver size" : "<none>");
    EXPECT_EQ(get(ini_, u"FreeSize0us", u"NstVersion"), c.seeded ? "322" : "<none>");
    EXPECT_EQ(get(ini_, u"Stamp0us", field(item::wdmWmCharName)), c.seeded ? "driver" : "<none>");
    // Empty driver values are copied as empty keys, and the ...Model key the driver ini lacks is
    // written empty too.
    EXPECT_EQ(get(ini_, u"us", u"bIsBIDISupportForMELVFont"), c.seeded ? "" : "<none>") << "empty values too";
    EXPECT_EQ(get(ini_, u"us", u"bIsBIDISupportForMELVModel"), c.seeded ? "" : "<none>") << "missing ones empty";
    // Seeding also brings the driver's version over, so the next call finds the same hundreds and
    // skips.
    if (c.seeded) {
      EXPECT_EQ(get(ini_, u"us", u"NstVersion"), "322");
    }
  }
}

TEST_F(UserSettingsFiles, RepairMendsBrokenCustomSizes) {
  // The driver offers ten sizes, D0 to D9, each 2100 wide.
  put(driverIni_, u"us", u"FreeSizeCount", u"10");
  for (int n = 0; n < 10; ++n) write_free_size(driverIni_, n, u"D" + wide(std::to_string(n)), u"2100");
  struct Case {
    const char *name;
    const char16_t *userName, *userWidth;
    bool broken;
  };
  // An empty name leaves the list alone; an empty width makes it broken.
  const Case cases[] = {
      {"empty name", u"", u"1500", false},
      {"empty width", u"Mine", u"", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(ini_.c_str());
    // The user list has ten sizes named U, 1500 wide, except entry 3, which gets the case's
    // values. No count key is written.
    for (int n = 0; n < 10; ++n) write_free_size(ini_, n, n == 3 ? c.userName : u"U", n == 3 ? c.userWidth : u"1500");
    EXPECT_EQ(UisRepairUserLists(context_), 1);
    // A broken list is replaced whole. Entry 0 also becomes D0, and FreeSizeCount=10 is written;
    // an intact list keeps its entries and gets no count key.
    EXPECT_EQ(get(ini_, u"FreeSize3us", field(item::wdmFreeSizeWidth)), c.broken ? "2100" : "1500");
    EXPECT_EQ(get(ini_, u"FreeSize0us", field(item::wdmFreeSizeName)), c.broken ? "D0" : "U");
    EXPECT_EQ(get(ini_, u"us", u"FreeSizeCount"), c.broken ? "10" : "<none>");
  }
}

TEST_F(UserSettingsFiles, RepairMendsBrokenStampsKeepingTheUsersValues) {
  // The driver offers five stamps, owned drv0 to drv4.
  put(driverIni_, u"us", u"StampCount", u"5");
  for (int n = 0; n < 5; ++n) write_stamp(driverIni_, n, 1, u"drv" + wide(std::to_string(n)));
  struct Case {
    const char *name;
    int kind;
    uint16_t emptied;
    bool broken;
  };
  // Text stamps (kind 1) break only without text, and image stamps (kind 2) only without an image
  // name. An empty font breaks a stamp, checked here on a text stamp.
  const Case cases[] = {
      {"text stamp without image", 1, item::wdmWmImage, false},
      {"text stamp without text", 1, item::wdmWmChar, true},
      {"image stamp without text", 2, item::wdmWmCharName, false},
      {"image stamp without image name", 2, item::wdmWmImageName, true},
      {"stamp without font", 1, item::wdmWmFontName, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(ini_.c_str());
    put(ini_, u"us", u"StampCount", u"2");
    write_stamp(ini_, 0, 1, u"mine0");
    write_stamp(ini_, 1, c.kind, u"mine1");
    // The case's key of stamp 1 is emptied; the key is kept.
    put(ini_, u"Stamp1us", field(c.emptied), u"");
    EXPECT_EQ(UisRepairUserLists(context_), 1);
    // A repair raises the count to the driver's 5; an intact list keeps 2.
    EXPECT_EQ(get(ini_, u"us", u"StampCount"), c.broken ? "5" : "2");
    EXPECT_EQ(get(ini_, u"Stamp0us", field(item::wdmWmCharName)), "mine0");
    if (c.broken) {
      // The driver's stamps 2 and 4 fill the new places.
      EXPECT_EQ(get(ini_, u"Stamp4us", field(item::wdmWmCharName)), "drv4");
      EXPECT_EQ(get(ini_, u"Stamp2us", field(item::wdmWmCharName)), "drv2");
      // Stamp 1's emptied font is filled from the driver's stamp 1, while its non-empty keys keep
      // the user's values.
      EXPECT_EQ(get(ini_, u"Stamp1us", field(item::wdmWmFontName)), "Arial") << "an empty value is the driver's";
      EXPECT_EQ(get(ini_, u"Stamp1us", field(item::wdmWmImage)), "mine1.bmp") << "the user's own keys stay";
    } else {
      EXPECT_EQ(get(ini_, u"Stamp2us", field(item::wdmWmCharName)), "<none>");
    }
  }
}

TEST_F(UserSettingsFiles, CombinedDefaultFilesAreSplitIntoTheirTargets) {
  const std::u16string folder = driver_folder();
  const std::u16string defaults = folder + u"defaults.nst";
  const std::u16string combined = folder + u"presets.nsd";
  const std::u16string quality = folder + u"quality.nsq";
  // DefaultNst names the defaults file relative to the driver folder.
  put(driverIni_, u"us", u"DefaultNst", u"defaults.nst");
  // Entry 0 names the combined file, and entries 1 to NumDeficonfiles name the targets. Entry 2 is
  // absent; entry 1 is a name without an extension.
  put(defaults, u"us", u"Deficonfiles0", u"presets.nsd");
  put(defaults, u"us", u"NumDeficonfiles", u"3");
  put(defaults, u"us", u"Deficonfiles1", u"%sysdir%noextension");
  put(defaults, u"us", u"Deficonfiles3", u"%sysdir%N1A2B3C2.nsd");
  // The quality list works the same way: entry 0 is the combined file and entry 1 its target.
  put(defaults, u"us", u"Defqualityfiles0", u"quality.nsq");
  put(defaults, u"us", u"NumDefqualityfiles", u"1");
  put(defaults, u"us", u"Defqualityfiles1", u"%sysdir%Q1.nsq");
  // A combined file holds one section per target, named by section kind plus the target's file
  // name. "usOther.nsd" matches no listed target.
  put(combined, u"conditionN1A2B3C2.nsd", u"c", u"1");
  put(combined, u"disableN1A2B3C2.nsd", u"d", u"2");
  put(combined, u"usN1A2B3C2.nsd", u"e", u"3");
  put(combined, u"usOther.nsd", u"f", u"4");
  put(combined, u"conditionnoextension", u"g", u"5");
  put(quality, u"usQ1.nsq", u"qualityname", u"Fine");
  put(quality, u"conditionQ1.nsq", u"h", u"6");

  EXPECT_EQ(UisUnpackDefaultPresetFiles(context_), 1);
  char16_t system[260];
  ASSERT_GT(CfgGetSystemDir(system, 260, context_), 0);
  // %sysdir% stands for the system folder, so the target lands there.
  const std::u16string target = std::u16string(system) + u"\\N1A2B3C2.nsd";
  // Each prefixed section of the combined file becomes the plain section of its target. Keys of an
  // unlisted target stay out.
  EXPECT_EQ(get(target, u"condition", u"c"), "1");
  EXPECT_EQ(get(target, u"disable", u"d"), "2");
  EXPECT_EQ(get(target, u"us", u"e"), "3");
  EXPECT_EQ(get(target, u"us", u"f"), "<none>");
  // The target without an extension is not created, even though the combined file has a section
  // for it.
  EXPECT_EQ(GetFileAttributesW((std::u16string(system) + u"\\noextension").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::u16string qualityTarget = std::u16string(system) + u"\\Q1.nsq";
  EXPECT_EQ(get(qualityTarget, u"us", u"qualityname"), "Fine");
  EXPECT_EQ(get(qualityTarget, u"condition", u"h"), "<none>") << "quality files get their language section only";
}

TEST_F(UserSettingsFiles, DefaultCustomSizesAndTheBatchMark) {
  const std::u16string defaults = driver_folder() + u"defaults.nst";
  put(driverIni_, u"us", u"DefaultNst", u"defaults.nst");
  // The count of sizes to copy comes from the driver ini.
  put(driverIni_, u"us", u"FreeSizeCount", u"2");
  write_free_size(defaults, 0, u"Default A", u"1000");
  // Default size 1 has an empty name and a width of 1234.
  put(defaults, u"FreeSize1us", field(item::wdmFreeSizeName), u"");
  put(defaults, u"FreeSize1us", field(item::wdmFreeSizeWidth), u"1234");
  // The user's size 1, named "Keep" and 999 wide, shows which values the copy overwrites.
  write_free_size(ini_, 1, u"Keep", u"999");
  EXPECT_EQ(UisCopyDefaultFreeSizes(ini_.c_str(), driverIni_.c_str(), context_, nullptr, 1), 1);
  EXPECT_EQ(get(ini_, u"FreeSize0us", field(item::wdmFreeSizeName)), "Default A");
  // The empty default name leaves "Keep", while the non-empty width replaces 999.
  EXPECT_EQ(get(ini_, u"FreeSize1us", field(item::wdmFreeSizeName)), "Keep") << "empty values are not copied";
  EXPECT_EQ(get(ini_, u"FreeSize1us", field(item::wdmFreeSizeWidth)), "1234");
  // This call also leaves BatchInstallDone=1 in the driver ini.
  EXPECT_EQ(get(driverIni_, u"BatchInstallDone", u"BatchInstallDone"), "1");

  put(driverIni_, u"PrinterInformation", u"NORVEINFO", u"kestro");
  EXPECT_EQ(UisCopyPrinterInformation(nullptr, ini_.c_str(), driverIni_.c_str()), 1);
  EXPECT_EQ(get(ini_, u"PrinterInformation", u"NORVEINFO"), "kestro");
  // The driver ini has no NstVersion in its "us" section here, so the target gets an empty value,
  // not a missing key.
  EXPECT_EQ(UisCopyNstVersion(ini_.c_str(), driverIni_.c_str(), context_), 1);
  EXPECT_EQ(get(ini_, u"us", u"NstVersion"), "") << "written even when empty";
}

TEST_F(UserSettingsFiles, DriverFolderPaths) {
  struct Case {
    const char16_t *path;
    std::u16string expected;
  };
  // A path with a drive stays as it is. Bare names, including ones with a subfolder, get the
  // driver folder in front.
  const Case cases[] = {
      {u"D:\\x\\a.nst", u"D:\\x\\a.nst"},
      {u"a.nst", driver_folder() + u"a.nst"},
      {u"sub\\a.nst", driver_folder() + u"sub\\a.nst"},
  };
  for (const Case &c : cases) {
    char16_t path[260];
    // Copies the terminating NUL too, since the function edits the buffer in place.
    std::char_traits<char16_t>::copy(path, c.path, std::char_traits<char16_t>::length(c.path) + 1);
    UisResolveDriverDirPath(path, 260, context_);
    EXPECT_EQ(std::u16string(path), c.expected);
  }
  // With room for only 8 characters, the prefixed path cannot fit, and the buffer is left
  // unchanged.
  char16_t tight[8] = u"a.nst";
  UisResolveDriverDirPath(tight, 8, context_);
  EXPECT_EQ(std::u16string(tight), u"a.nst") << "a path that would not fit stays";
}

}  // namespace

namespace {

// Uses the plain printer fixture because every case opens its own context in its own mode.
class UserSettingsFolder : public melv::test::PrinterFixture {};

TEST_F(UserSettingsFolder, OnATerminalServerNewFilesGoToTheUsersFolderUnlessTheSetUpAsks) {
  struct Case {
    const char *system;
    uint32_t mode;
    bool perUser;
  };
  // Only a terminal server without kModeSkipUserFolders uses the per-user folder.
  const Case cases[] = {
      {"terminal_server = 1\n", kModeUi, true},
      {"terminal_server = 1\n", kModeUi | kModeSkipUserFolders, false},
      {"terminal_server = 0\n", kModeUi, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.system << c.mode);
    // Replaces the platform's system section with the case's terminal-server flag.
    use_platform_ini(std::string("[system]\nversion = 5.1.2600\n") + c.system);
    SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, c.mode);
    ASSERT_NE(context, nullptr);
    char16_t expected[260], name[kUserSettingsNameChars];
    // The expected folder is the user's data folder of the printer handle on a terminal server;
    // otherwise it is the context's data folder.
    ASSERT_GT(c.perUser ? CfgGetUserDataDirByHandle(expected, 260, printer_) : CfgGetDataDir(expected, 260, context),
              0);
    ASSERT_EQ(UisAllocUserSettingsFileName(context, name), 1);
    // The chosen folder has no user files yet, so the first name is user0000.nst.
    EXPECT_EQ(std::u16string(name), std::u16string(expected) + u"\\user0000.nst");
    // Destroyed in each pass, so no context outlives its platform ini.
    CfgDestroyContext(context, kReleaseDestroy);
  }
}

}  // namespace
