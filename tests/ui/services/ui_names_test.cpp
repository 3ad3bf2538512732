// The UI's names and paths from a bare handle, a given record or a context,
// and its small state tests, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "administered_printer.hpp"
#include "core/description/node_queries.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/fault_names.h"
#include "plat/testing.h"
#include "ui64/context/ui_context.hpp"
#include "ui64/services/settings/ui_item_operations.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace {

namespace item = melv::item;

// Fixture that opens one settings context on the fixture's printer in mode 0 with kModeUi. Its
// tests read names and paths from the handle, from a given record, or from that context.
class UiNames : public melv::test::PrinterFixture {
 protected:
  // The platform ini is installed before the context opens. Its user name alice is the folder that
  // the mode 1 per-printer ini path later lands under (C:\Users\alice\_melv).
  void SetUp() override {
    PrinterFixture::SetUp();
    use_platform_ini("[identity]\nuser_name = alice\n");
    context_ = UiOpenContext(printer_, 0, kModeUi, nullptr, nullptr);
    // ASSERT in SetUp stops the test before any body runs with a null context.
    ASSERT_NE(context_, nullptr);
  }
  // Both spooler faults are cleared here as well as in the tests, so a test that fails between
  // setting and clearing one does not leave it on for the next test.
  void TearDown() override {
    PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
    PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, 0);
    // The context is destroyed before the fixture's own teardown, because it was opened on the
    // fixture's printer.
    if (context_) UiReleaseContextAs(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  // Writes an item's text through its descriptor; the ASSERT returns only from this helper, so a
  // missing id fails the test without aborting the caller.
  void set_text(uint16_t id, const char16_t *text) {
    ItemDescriptor *descriptor = CfgFindDescriptor(context_, id);
    ASSERT_NE(descriptor, nullptr);
    CfgWriteItemText(context_, descriptor, text);
  }
  // Null until SetUp opens it; TearDown releases it only when non-null.
  SettingsContext *context_ = nullptr;
};

// "Kestro A" is 8 characters, so it needs 9 slots with its terminator; a size of 8 leaves no room,
// and the buffer comes back empty rather than cut short.
TEST_F(UiNames, PrinterAndDriverNamesIntoCallerBuffers) {
  char16_t name[260] = u"unchanged";
  // The call returns the caller's own buffer, and a null buffer gives null.
  EXPECT_EQ(UisGetPrinterNameByHandle(printer_, name, 260), name);
  EXPECT_EQ(std::u16string(name), u"Kestro A");
  EXPECT_EQ(std::u16string(UisGetPrinterNameOf(printer_, name, 9)), u"Kestro A") << "8 characters fit in 9";
  EXPECT_EQ(std::u16string(UisGetPrinterNameOf(printer_, name, 8)), u"") << "no room for the terminator";
  EXPECT_EQ(UisGetPrinterNameByHandle(printer_, nullptr, 260), nullptr);

  char16_t driver[260] = {};
  // A non-empty driver name that differs from "JP" shows it was read from the printer's record and
  // not taken from the fallback.
  EXPECT_EQ(std::u16string(UisGetPrinterDriverName(printer_, driver, 260)).empty(), false);
  EXPECT_NE(std::u16string(driver), u"JP");

  // Without the printer's record: the name stays, the driver name falls back.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, ERROR_ACCESS_DENIED);
  // The size-8 call above left the buffer empty, so "unchanged" is put back. std::u16string::copy
  // writes no terminator, so it is set by hand on the next line.
  std::u16string kept = u"unchanged";
  kept.copy(name, kept.size());
  name[kept.size()] = 0;
  // When the record cannot be read, the by-handle name leaves the buffer as it was, while the
  // driver name falls back to "JP".
  EXPECT_EQ(std::u16string(UisGetPrinterNameByHandle(printer_, name, 260)), u"unchanged");
  EXPECT_EQ(std::u16string(UisGetPrinterDriverName(printer_, driver, 260)), u"JP");
  // The fault is cleared so that printer_info below can read the record.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);

  // printer_info returns the record's raw bytes; the PRINTER_INFO_2W header is copied out of them.
  const auto record = printer_info(printer_);
  PRINTER_INFO_2W info = *reinterpret_cast<const PRINTER_INFO_2W *>(record.data());
  name[0] = 0;
  UisCopyNormalizedPrinterName(printer_, name, 260, &info);
  EXPECT_EQ(std::u16string(name), u"Kestro A");
  // The '#' sentinel shows that a null record leaves the buffer untouched instead of clearing it.
  name[0] = u'#';
  UisCopyNormalizedPrinterName(printer_, name, 260, nullptr);
  EXPECT_EQ(name[0], u'#') << "nothing without a record";
}

// With no driver record given, every path is built on the context's driver folder: NRVINS.INI,
// melvdata.ini, and the folder itself with its trailing separator.
TEST_F(UiNames, PathsOfTheDriverFolderAndItsFiles) {
  const std::u16string folder = driver_folder();
  EXPECT_EQ(std::u16string(UisGetInstallIniPath(context_)), folder + u"NRVINS.INI");
  EXPECT_EQ(std::u16string(UisGetDriverIniPathFor(context_, nullptr)), folder + u"melvdata.ini");
  EXPECT_EQ(std::u16string(UisGetDriverDirectoryFor(context_, nullptr)), folder);

  // With a driver record, the directory is its driver path up to and including the last backslash,
  // and the driver ini is placed there.
  DRIVER_INFO_3W other{};
  other.pDriverPath = const_cast<LPWSTR>(u"D:\\drivers\\melvgr.dll");
  EXPECT_EQ(std::u16string(UisGetDriverDirectoryFor(context_, &other)), u"D:\\drivers\\");
  EXPECT_EQ(std::u16string(UisGetDriverIniPathFor(context_, &other)), u"D:\\drivers\\melvdata.ini");

  // A driver data ini named as a drive path is used as it stands.
  DriverConstant &slot = context_->constants->slot[static_cast<int>(ConstantSlot::DriverDataIniName)];
  const DriverConstant saved = slot;
  slot.pointer = u"D:\\x\\melvdata.ini";
  EXPECT_EQ(std::u16string(UisGetDriverIniPathFor(context_, &other)), u"D:\\x\\melvdata.ini");
  slot = saved;

  char16_t path[260] = {};
  // The file name is joined onto the driver folder. When the driver record cannot be read, the
  // fixed spool directory on the next lines is used instead.
  EXPECT_EQ(std::u16string(UisBuildDriverFilePath(printer_, path, u"NRVJC64.DLL")), folder + u"NRVJC64.DLL");
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER_DRIVER, ERROR_ACCESS_DENIED);
  EXPECT_EQ(std::u16string(UisBuildDriverFilePath(printer_, path, u"a.dll")),
            u"C:\\Windows\\system32\\spool\\drivers\\w32x86\\2\\a.dll");
}

// Mode 1 puts the ini under the user's profile folder whether or not a record is passed, while
// modes 0 and 2 put it under C:\_melv.
TEST_F(UiNames, ThePerPrinterIniByHandle) {
  const auto record = printer_info(printer_);
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(record.data());
  struct Case {
    int mode;
    const PRINTER_INFO_2W *info;
    const char16_t *path;
  };
  const Case cases[] = {
      {1, nullptr, u"C:\\Users\\alice\\_melv\\melvsets.ini"},
      {1, info, u"C:\\Users\\alice\\_melv\\melvsets.ini"},
      {0, nullptr, u"C:\\_melv\\melvsets.ini"},
      {2, info, u"C:\\_melv\\melvsets.ini"},
  };
  for (const Case &c : cases) {
    char16_t path[260] = {};
    // A return of 1 means the path was written.
    EXPECT_EQ(UisBuildPrinterIniPathByHandle(path, 260, c.mode, printer_, c.info), 1) << c.mode;
    EXPECT_EQ(std::u16string(path), c.path) << c.mode;
  }
  // C:\_melv\melvsets.ini is 21 characters and does not fit in 12, so the call returns 0 and
  // writes a terminator at the start instead of a partial path.
  char16_t small[12] = u"x";
  EXPECT_EQ(UisBuildPrinterIniPathByHandle(small, 12, 0, printer_, nullptr), 0);
  EXPECT_EQ(small[0], 0);
}

// The help path is the resource library path with its last three characters, the extension,
// replaced by hlp. The size check keeps substr and the indexing below in range.
TEST_F(UiNames, HelpAndPictureLibraryPaths) {
  const std::u16string resource = CfgGetResourceDllPath(context_);
  ASSERT_GT(resource.size(), 8u);
  std::u16string help = resource.substr(0, resource.size() - 3) + u"hlp";
  EXPECT_EQ(std::u16string(UisGetHelpFilePath(context_)), help) << "no \"HelpFileName\"";

  // The picture library is the UI resource name from the driver folder with the 4th, 2nd and 1st
  // characters before the 4-character ".dll" ending replaced by C, X and X.
  std::u16string pictures = driver_folder() + RulGetUiResDllName(context_);
  const size_t n = pictures.size();
  pictures[n - 8] = u'C';
  pictures[n - 6] = u'X';
  pictures[n - 5] = u'X';
  EXPECT_EQ(std::u16string(UisGetPictureLibraryPath(context_)), pictures);

  // Once the printer data names a help file, the help path is that name in the driver folder, and
  // the context's language code comes from its FR part, lower-cased.
  ASSERT_TRUE(melv::test::set_printer_text(melv::test::kFixturePrinter, u"HelpFileName", u"melvhlpFR.chm"));
  EXPECT_EQ(std::u16string(UisGetHelpFilePath(context_)), driver_folder() + u"melvhlpFR.chm");
  EXPECT_EQ(std::u16string(UisGetContextLanguageCode(context_)), u"fr") << "opened in mode 0: printer data";
}

TEST_F(UiNames, LanguagesOfTheHelpFiles) {
  // With no language in the help file name, the index is 1 and the code is "us", as in the first
  // table row.
  EXPECT_EQ(UisGetHelpFileLanguageIndex(context_), 1u) << "the test driver's help file names no language";
  EXPECT_EQ(std::u16string(UisGetPrinterDataHelpLanguageCode(printer_)), u"us") << "no printer data";

  // Each case passes its own driver record to a mode 1 context. A null or empty help file gives
  // 1/"us", "GM" gives 4/"gm", and the lower-case "jp" still gives 0/"jp".
  DRIVER_INFO_3W driver{};
  driver.pDriverPath = const_cast<LPWSTR>(u"C:\\d\\melvgr.dll");
  struct Case {
    const char16_t *help;
    uint32_t index;
    const char16_t *code;
  };
  const Case cases[] = {
      {nullptr, 1, u"us"},
      {u"", 1, u"us"},
      {u"C:\\d\\melvhlpGM.hlp", 4, u"gm"},
      {u"C:\\d\\melvhlpjp.chm", 0, u"jp"},
  };
  for (const Case &c : cases) {
    driver.pHelpFile = const_cast<LPWSTR>(c.help);
    // A separate context is opened and destroyed per case, leaving the fixture's context_ as it
    // was.
    SettingsContext *opened = UiOpenContext(printer_, 1, kModeUi, nullptr, &driver);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(UisGetHelpFileLanguageIndex(opened), c.index);
    EXPECT_EQ(std::u16string(UisGetHelpFileLanguageCode(opened)), c.code);
    EXPECT_EQ(std::u16string(UisGetContextLanguageCode(opened)), c.code) << "opened in mode 1: the driver's file";
    UiReleaseContextAs(opened, kReleaseDestroy);
  }
}

// which selects the entries being asked about: 1 the user name, 2 the password, 4 the network key.
// The mask keeps the asked bits whose text is non-empty. Per these rows, the key counts only in
// secure mode, and a mode of 0 gives 0 whatever is filled.
TEST_F(UiNames, TheAuthenticationEntryMask) {
  struct Case {
    const char *name;
    int mode, secure;
    const char16_t *user, *password, *key;
    uint32_t which, mask;
  };
  const Case cases[] = {
      {"only a user name, asked for the password", 1, 0, u"bob", u"", u"", 2, 0},
      {"only a user name, asked for it", 1, 0, u"bob", u"", u"", 1, 1},
      {"all asked, user and password", 1, 0, u"bob", u"pw", u"", 7, 3},
      {"network key without secure mode", 1, 0, u"", u"", u"k1", 4, 0},
      {"network key in secure mode", 1, 1, u"", u"", u"k1", 4, 4},
      {"authentication off", 0, 1, u"bob", u"pw", u"k1", 7, 0},
  };
  for (const Case &c : cases) {
    // Every case writes all five inputs, so nothing carries over from the previous row.
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationMode, static_cast<uint64_t>(c.mode));
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationSecureMode, static_cast<uint64_t>(c.secure));
    set_text(item::wdmAuthenticationUserName, c.user);
    set_text(item::wdmAuthenticationPassword, c.password);
    set_text(item::wdmAuthenticationNetworkKey, c.key);
    EXPECT_EQ(UisGetAuthenticationEntryMask(context_, c.which), c.mask) << c.name;
  }
  // Setting the lock info item to 1 makes UisIsLockInfoOn report 1.
  CfgSetItemValue(context_, item::kdmLockInfoLockInfo, 1);
  EXPECT_EQ(UisIsLockInfoOn(context_), 1u);
}

// Only explorer.exe directly in the configured Windows folder counts, in any letter case. Another
// drive, system32, or a longer file name does not.
TEST_F(UiNames, TheShellIsTheWindowsFoldersExplorer) {
  struct Case {
    const char *image;
    int shell;
  };
  const Case cases[] = {
      {"C:\\Windows\\EXPLORER.EXE", 1},
      {"c:\\windows\\explorer.exe", 1},
      {"D:\\tools\\explorer.exe", 0},
      {"C:\\Windows\\system32\\explorer.exe", 0},
      {"C:\\Windows\\explorer.exe.bak", 0},
  };
  for (const Case &c : cases) {
    // Each case rewrites the platform ini with both the Windows folder and the process image path.
    use_platform_ini(std::string("[system]\nwindows_folder = C:\\Windows\n[process]\nimage_path = ") + c.image + "\n");
    EXPECT_EQ(UisIsHostExplorer(), c.shell) << c.image;
  }
}

}  // namespace
