// Settings-file and preset records: paths that are no absolute path of a
// file, a file the import does not take, and names and comments read back
// in the system code page, "\n" as CR LF and cut on a character boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/ini_paths.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "file_helpers.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// The import a test allows: taken (transfer status 0) or refused (the
// status stays "nothing transferred"), counting its calls.
int gImports = 0;
bool gImportTakes = true;
int Import(HANDLE, const char16_t *, uint32_t, SettingsContext *context) {
  ++gImports;
  if (gImportTakes) CfgSetTransferStatus(context, 0);
  return gImportTakes ? 1 : 0;
}

class SettingsFiles : public StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    gImports = 0;
    gImportTakes = true;
    CoreHooks hooks = CfgGetHooks();
    hooks.importSettings = Import;
    CfgSetHooks(&hooks);
    CreateDirectoryW(u"C:\\settings", nullptr);
  }
  // A settings file with the name and comment in the printer's section.
  void file(const std::u16string &path, const std::string &name, const std::string &comment) {
    ASSERT_TRUE(put_file(path.c_str(), "[Kestro A]\r\nwdmPresetName=" + name + "\r\nwdmPresetComment=" + comment +
                                           "\r\n"));
  }
  static MelvStatusSettingsFile record(const char *path) {
    MelvStatusSettingsFile r{};
    r.dwVersion = 1;
    std::strcpy(r.szPath, path);
    return r;
  }
};

TEST_F(SettingsFiles, APathThatIsNoAbsolutePathOfAFileIsRefusedWithoutAnImport) {
  const uint32_t h = enable_at(16);
  const int imports = gImports;
  for (const char *path : {"settings\\a.nst", "C:\\settings\\missing.nst", ""}) {
    SCOPED_TRACE(path);
    MelvStatusSettingsFile r = record(path);
    EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), -1);
    EXPECT_EQ(last(h), 10);
    EXPECT_EQ(get(h, MELVDRV_STATUS_SETTINGS_FILE, &r, 1), -1);
    EXPECT_EQ(last(h), 10);
  }
  MelvStatusSettingsFile unended = record("");
  std::memset(unended.szPath, 'a', sizeof unended.szPath);
  EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &unended), -1);
  EXPECT_EQ(gImports, imports);
}

TEST_F(SettingsFiles, AFileTheImportRefusesLeavesTheSessionAsItWas) {
  const uint32_t h = enable_at(16);
  file(u"C:\\settings\\a.nst", "A", "");
  gImportTakes = false;
  const int imports = gImports;
  const std::vector<uint8_t> before = guarded(h);
  MelvStatusSettingsFile r = record("C:\\settings\\a.nst");
  EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), -1);
  EXPECT_EQ(last(h), 1001);
  EXPECT_EQ(guarded(h), before);
  gImportTakes = true;
  EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), 0);
  EXPECT_EQ(gImports, imports + 2);
}

TEST_F(SettingsFiles, AFileTheExportWroteIsTakenBackWithItsSettings) {
  CoreHooks hooks = CfgGetHooks();
  hooks.importSettings = nullptr;  // the settings files' own import
  CfgSetHooks(&hooks);
  const uint32_t h = enable_at(16);
  const std::u16string ini = CfgGetPrinterIniPath(context(h));
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  put(h, item::dmCopies, 5);
  put(h, item::kdmFuncSelectMargin, 1);
  ASSERT_EQ(PerExportSettings(printer_, u"C:\\settings\\five.nst", 0, context(h)), 1);
  put(h, item::dmCopies, 2);
  MelvStatusSettingsFile r = record("C:\\settings\\five.nst");
  ASSERT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), 0) << last(h);
  EXPECT_EQ(item(h, item::dmCopies), 5u);
  ASSERT_TRUE(put_file(u"C:\\settings\\junk.nst", "not a settings file"));
  r = record("C:\\settings\\junk.nst");
  EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), -1);
  EXPECT_EQ(last(h), 1001);
  EXPECT_EQ(item(h, item::dmCopies), 5u);
  put(h, item::dmCopies, 105);
  put(h, item::dmOrientation, 2);
  ASSERT_EQ(PerExportSettings(printer_, u"C:\\settings\\many.nst", 0, context(h)), 1);
  const std::string whole = get_file(u"C:\\settings\\many.nst");
  const size_t copies = whole.find("dmCopies=105");
  ASSERT_NE(copies, std::string::npos);
  // A file is taken with every key it holds whole: one saved before the
  // description gained an item lacks that key, and a file cut inside a
  // value leaves that item (and those after it) as they were.
  struct Case {
    const char *what;
    std::string text;
    uint32_t copies;  // dmCopies after the set
  };
  const size_t line_end = whole.find('\n', copies) + 1;
  const Case cases[] = {
      {"whole", whole, 105},
      {"the copies key missing", whole.substr(0, copies) + whole.substr(line_end), 2},
      {"cut inside dmCopies=105", whole.substr(0, copies + 11), 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(put_file(u"C:\\settings\\case.nst", c.text));
    put(h, item::dmCopies, 2);
    put(h, item::dmOrientation, 1);
    r = record("C:\\settings\\case.nst");
    EXPECT_EQ(set(h, MELVDRV_STATUS_SETTINGS_FILE, &r), 0) << last(h);
    EXPECT_EQ(item(h, item::dmCopies), c.copies);
    EXPECT_EQ(item(h, item::dmOrientation), 2u) << "a key before the fault is taken";
  }
}

TEST_F(SettingsFiles, TheCommentReadsBackWithCrLfAndANameIsCutOnACharacterBoundary) {
  const uint32_t h = enable_at(16);
  file(u"C:\\settings\\a.nst", "Office", "a\\nb");
  MelvStatusSettingsFile r = record("C:\\settings\\a.nst");
  ASSERT_EQ(get(h, MELVDRV_STATUS_SETTINGS_FILE, &r, 1), 824);
  EXPECT_STREQ(r.szName, "Office");
  EXPECT_STREQ(r.szComment, "a\r\nb");
  // 36 double-byte characters of code page 932 need 72 bytes: the name
  // keeps the 18 that fit whole in 37 bytes with the end.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  std::string name;
  for (int i = 0; i < 36; ++i) name += "\x82\xA0";  // U+3042 in code page 932
  file(u"C:\\settings\\b.nst", name, "");
  r = record("C:\\settings\\b.nst");
  std::memset(r.szName, 0x5A, sizeof r.szName);
  ASSERT_EQ(get(h, MELVDRV_STATUS_SETTINGS_FILE, &r, 1), 824);
  EXPECT_EQ(std::strlen(r.szName), 36u);
  EXPECT_EQ(static_cast<uint8_t>(r.szName[34]), 0x82);  // the last whole character
  EXPECT_EQ(static_cast<uint8_t>(r.szName[35]), 0xA0);
}

TEST_F(SettingsFiles, PresetNumberZeroIsTheCurrentPresetFromInterface14AndNoneReadsEmpty) {
  const struct {
    int32_t version;
    int32_t number;
    uint32_t held;  // option of kdmPresetNo
    int32_t result;
    const char *name;
    const char *comment;
  } cases[] = {
      {13, 0, 1, -1, "", ""},      {16, 0, 255, 824, "", ""},  // none: empty texts
      {16, 0, 254, 824, "", ""},   {16, 0, 1, 824, "Two", "x\r\ny"},
      {16, 2, 255, 824, "Two", "x\r\ny"}, {16, 3, 255, -1, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.number << " " << c.held);
    const uint32_t h = enable_at(c.version);
    const std::u16string ini = CfgGetPrinterIniPath(context(h));
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    ASSERT_TRUE(put_file(ini.c_str(), "[Kestro A]\r\nCount=2\r\nPresetList0Name=One\r\nPresetList1Name=Two\r\n"
                                      "PresetList1Comment=x\\ny\r\n"));
    CfgSetItemOption(context(h), item::kdmPresetNo, c.held);
    MelvStatusSettingsFile r{};
    r.dwVersion = 2;
    r.lPresetNumber = c.number;
    std::strcpy(r.szName, "stale");
    EXPECT_EQ(get(h, MELVDRV_STATUS_PRESET, &r, 2), c.result);
    if (c.result == -1) {
      EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
    } else {
      EXPECT_STREQ(r.szName, c.name);
      EXPECT_STREQ(r.szComment, c.comment);
    }
    disable(h);
  }
}

}  // namespace
}  // namespace melv::test
