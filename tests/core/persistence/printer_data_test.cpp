// Registry and printer-data services: typed printer data with the access
// rights of the handle, read-only registry values for a standard user, the
// companion tests and the help file's name and language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/printer_data.hpp"
#include "folder_fixture.hpp"

namespace {

using PrinterData = melv::test::FolderFixture;

TEST_F(PrinterData, ValuesAreSetThroughAnAdministeringHandleAndReadThroughAnyOther) {
  use_system("");
  // The four distinct bytes make any reordering of the stored value show up in the comparison
  // below.
  const uint32_t word = 0x01020304;
  EXPECT_EQ(PerSetPrinterDataBinary(printer_, &word, 4, u"Word"), 0);  // a standard user's handle
  {
    // The administering handle lives only in this scope, so the reads below go through the
    // fixture's handle after it has closed. This shows that the values outlive the handle that
    // wrote them.
    const melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
    ASSERT_NE(admin.handle(), nullptr);
    EXPECT_EQ(PerSetPrinterDataBinary(admin.handle(), &word, 4, u"Word"), 1);
    EXPECT_EQ(PerSetPrinterData(admin.handle(), &word, 4, REG_DWORD, u"Dword"), 1);
    // A null data pointer is refused even on an administering handle.
    EXPECT_EQ(PerSetPrinterData(admin.handle(), nullptr, 4, REG_DWORD, u"Null"), 0);
  }
  uint32_t read = 0;
  EXPECT_EQ(PerGetPrinterData(printer_, &read, 4, u"Word"), 1);
  EXPECT_EQ(read, word);
  DWORD type = 0;
  DWORD needed = 0;
  // GetPrinterDataW returns ERROR_SUCCESS (0) here, and its type output shows that
  // PerSetPrinterData stored the REG_DWORD type it was given.
  ASSERT_EQ(GetPrinterDataW(printer_, u"Dword", &type, reinterpret_cast<BYTE *>(&read), 4, &needed), 0u);
  EXPECT_EQ(type, REG_DWORD);
  uint16_t small = 0;
  // A 2-byte buffer cannot take the 4-byte value, so the read gives 0.
  EXPECT_EQ(PerGetPrinterData(printer_, &small, 2, u"Word"), 0);
  EXPECT_EQ(PerGetPrinterData(printer_, &read, 4, u"Missing"), 0);
  EXPECT_EQ(PerGetPrinterData(printer_, nullptr, 4, u"Word"), 0);
  EXPECT_EQ(PerGetPrinterData(nullptr, &read, 4, u"Word"), 0);
}

TEST_F(PrinterData, RegistryValuesAreReadWithReadRightsOnly) {
  use_system("");
  char16_t text[32] = u"unchanged";
  // Before the fixture writes the value, the read gives 0.
  EXPECT_EQ(PerReadDriverRegValue(u"_MELVDirectory", text, sizeof text), 0);
  set_hklm_text(kDriverRegistryKey, u"_MELVDirectory", u"E:\\melv");
  EXPECT_EQ(PerReadDriverRegValue(u"_MELVDirectory", text, sizeof text), 1);  // as a standard user
  EXPECT_EQ(std::u16string(text), u"E:\\melv");
  // Four bytes hold only two char16_t, fewer than "E:\melv" needs.
  EXPECT_EQ(PerReadHklmValue(kDriverRegistryKey, u"_MELVDirectory", text, 4), 0);  // too small
  EXPECT_EQ(PerReadHklmValue(u"SOFTWARE\\NORVE\\Absent", u"_MELVDirectory", text, sizeof text), 0);
}

TEST_F(PrinterData, CompanionsAreInstalledWhileTheirValueIsNonZero) {
  use_system("");
  // With no registry values set, each companion reports 0.
  EXPECT_EQ(PerIsCompanionInstalled(kCompanionJobBinder, nullptr), 0);
  EXPECT_EQ(PerIsCompanionInstalled(kCompanionPreview, nullptr), 0);
  const uint32_t three = 3;
  const uint32_t zero = 0;
  set_hklm(kJobBinderKey, u"INSTALL_COUNT", REG_DWORD, &three, 4);
  // Each companion has its own key and value name, and a value of 0 counts as not installed.
  set_hklm(kPreviewKey, u"VERSION", REG_DWORD, &zero, 4);
  EXPECT_EQ(PerIsCompanionInstalled(kCompanionJobBinder, nullptr), 1);
  EXPECT_EQ(PerIsCompanionInstalled(kCompanionPreview, nullptr), 0);
  set_hklm(kPreviewKey, u"VERSION", REG_DWORD, &three, 4);
  EXPECT_EQ(PerIsCompanionInstalled(kCompanionPreview, nullptr), 1);
  // Kinds other than the two companions give 0 even though both values are now non-zero.
  for (uint32_t kind : {0u, 1u, 3u, 4u, 16u}) EXPECT_EQ(PerIsCompanionInstalled(kind, nullptr), 0) << kind;
}

TEST_F(PrinterData, TheHelpFileNamesTheLanguageOfTheUi) {
  use_system("");
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  char16_t name[64] = u"unchanged";
  // With no HelpFileName set, the call gives 0 and leaves the buffer untouched. The language falls
  // back to index 1, whose code is "us".
  EXPECT_EQ(PerGetHelpFileName(name, sizeof name, context), 0);
  EXPECT_EQ(std::u16string(name), u"unchanged");
  EXPECT_EQ(PerGetHelpFileName(nullptr, sizeof name, context), 0);
  EXPECT_EQ(PerGetHelpFileName(name, 0, context), 0);
  EXPECT_EQ(CfgGetHelpFileLanguage(context), 1u);
  EXPECT_EQ(std::u16string(CfgGetHelpFileLanguageCode(context)), u"us");
  set_printer_text(melv::test::kFixturePrinter, u"HelpFileName", u"C:\\drv\\melvuiGM.chm");
  // The name "melvuiGM.chm" carries the code "GM". The index lookup ignores case (see the
  // Languages test), so it gives index 4 and the code "gm".
  EXPECT_EQ(PerGetHelpFileName(name, sizeof name, context), 1);
  EXPECT_EQ(std::u16string(name), u"C:\\drv\\melvuiGM.chm");
  EXPECT_EQ(CfgGetHelpFileLanguage(context), 4u);
  EXPECT_EQ(std::u16string(CfgGetHelpFileLanguageCode(context)), u"gm");
  EXPECT_EQ(std::u16string(CfgGetHelpFileLanguageText(context)), u"gm");
  // Reading the help file language also stores its code in the work context's uiLanguage.
  EXPECT_EQ(std::u16string(context->work->context.uiLanguage), u"gm");
  // A buffer too small for the value is left as it was.
  char16_t small[4] = u"abc";
  // Four char16_t cannot hold the path, so the call gives 0.
  EXPECT_EQ(PerGetHelpFileName(small, sizeof small, context), 0);
  EXPECT_EQ(std::u16string(small), u"abc");
  CfgDestroyContext(context, kReleaseDestroy);
  // A context opened afterwards keeps the code from the start.
  context = open();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::u16string(context->work->context.uiLanguage), u"gm");
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST(Languages, IndexesCodesAndIdsComeFromTheLanguageTable) {
  // An unknown code and a null code both give index 1, the same default as an out-of-range index
  // giving "us".
  EXPECT_EQ(CfgLanguageIndexFromCode(u"GM"), 4u);
  EXPECT_EQ(CfgLanguageIndexFromCode(u"zz"), 1u);
  EXPECT_EQ(CfgLanguageIndexFromCode(nullptr), 1u);
  EXPECT_EQ(std::u16string(CfgLanguageCodeOfIndex(18)), u"kr");
  EXPECT_EQ(std::u16string(CfgLanguageCodeOfIndex(99)), u"us");
  EXPECT_EQ(CfgIsLanguageIndexKnown(15), 1);
  EXPECT_EQ(CfgIsLanguageIndexKnown(19), 0);
  uint32_t sub = 0;
  // Index 18 gives id 18 with sub 1, and index 16 gives id 4 with sub 2. An unknown index returns
  // 0 and does not write sub.
  EXPECT_EQ(CfgGetLangIdByIndex(18, &sub), 18u);
  EXPECT_EQ(sub, 1u);
  EXPECT_EQ(CfgGetLangIdByIndex(16, &sub), 4u);
  EXPECT_EQ(sub, 2u);
  sub = 7;
  EXPECT_EQ(CfgGetLangIdByIndex(99, &sub), 0u);
  EXPECT_EQ(sub, 7u);
  // A name ending in "jp" gives 0, which matches kdmLanguageID 0 giving "jp" in the last test.
  EXPECT_EQ(CfgLanguageFromFileName(u"C:\\x\\melvuijp.chm", nullptr), 0u);
  // No code follows "melvui", so the result is the default 1, as with a null name.
  EXPECT_EQ(CfgLanguageFromFileName(u"C:\\x.y\\melvui", nullptr), 1u);
  EXPECT_EQ(CfgLanguageFromFileName(nullptr, nullptr), 1u);
}

TEST_F(PrinterData, TheLanguageTextFollowsKdmLanguageID) {
  // This test opens its context straight from the printer handle, without use_system.
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  // kdmLanguageID 6 maps to "fr". CfgGetLanguageCode and CfgGetLanguageSectionDirect read it
  // without changing uiLanguage.
  CfgSetItemValue(context, melv::item::kdmLanguageID, 6);
  EXPECT_EQ(std::u16string(CfgGetLanguageCode(context)), u"fr");
  EXPECT_EQ(std::u16string(CfgGetLanguageSectionDirect(context)), u"fr");
  EXPECT_EQ(std::u16string(context->work->context.uiLanguage), u"us");  // not copied yet
  // Only CfgGetLanguageSection copies the code into uiLanguage, and it returns that buffer itself.
  const char16_t *section = CfgGetLanguageSection(context);
  EXPECT_EQ(section, context->work->context.uiLanguage);
  EXPECT_EQ(std::u16string(section), u"fr");
  CfgSetItemValue(context, melv::item::kdmLanguageID, 0);
  EXPECT_EQ(std::u16string(CfgGetUserSection(context)), u"jp");
  EXPECT_EQ(std::u16string(CfgGetLanguageCodeText(context)), u"jp");
  CfgDestroyContext(context, kReleaseDestroy);
}

}  // namespace
