// Printer, connection, driver and model names of a context, the driver
// data ini and the UI resource library's path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/context.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/printer_strings.hpp"
#include "folder_fixture.hpp"
#include "plat/profile.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

using PrinterStrings = melv::test::FolderFixture;

// The printer section and section name come back as the very pointer of the printer name, so they
// are one buffer inside the context rather than copies of it.
TEST_F(PrinterStrings, NamesComeFromTheGivenRecordTheCopyOrTheSpooler) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::u16string(CfgGetPrinterName(context)), melv::test::kFixturePrinter);
  EXPECT_EQ(CfgGetPrinterSection(context), CfgGetPrinterName(context));
  EXPECT_EQ(CfgGetPrinterSectionName(context), CfgGetPrinterName(context));
  EXPECT_EQ(std::u16string(CfgGetPrinterNamePlain(context)), melv::test::kFixturePrinter);
  EXPECT_EQ(std::u16string(CfgGetDriverName(context)), melv::test::kTestDriver);
  // Once filled, a name is kept; an empty one is filled from a given record.
  context->work->context.printerName[0] = 0;
  // With the context's printer name emptied, CfgGetPrinterNameFrom copies pPrinterName of the
  // given record into it, and the plain CfgGetPrinterName then answers that same text.
  PRINTER_INFO_2W given{};
  given.pPrinterName = const_cast<char16_t *>(u"Given");
  EXPECT_EQ(std::u16string(CfgGetPrinterNameFrom(context, &given)), u"Given");
  EXPECT_EQ(std::u16string(CfgGetPrinterName(context)), u"Given");
  // The context is destroyed and opened again so that the driver name case starts from names
  // filled by the spooler.
  CfgDestroyContext(context, kReleaseDestroy);
  // Without any answer the driver name is the model's fallback.
  context = open();
  ASSERT_NE(context, nullptr);
  // Emptying the driver name forces a new lookup; the injected access-denied fault makes the
  // spooler's GetPrinter fail, so the lookup gets no answer and the model's fallback is used.
  context->work->context.driverName[0] = 0;
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, ERROR_ACCESS_DENIED);
  EXPECT_EQ(std::u16string(CfgGetDriverName(context)), u"JP");
  // The fault is set back to 0 before anything else opens a printer, since it would otherwise fail
  // every later spooler query in this fixture.
  PlatTestSetFault(PLAT_FAULT_SPOOLER_GET_PRINTER, 0);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(PrinterStrings, AClientSideRenderingConnectionIsNamedAfterItsServer) {
  HANDLE remote = add_printer(u"Kestro B", u"\\\\srv");
  ASSERT_NE(remote, nullptr);
  PRINTER_INFO_2W csr{};
  csr.pServerName = const_cast<char16_t *>(u"\\\\srv");
  csr.pPrinterName = const_cast<char16_t *>(u"\\\\CSR|srv\\Kestro B");
  char16_t name[kConnectionNameChars] = {};
  // The "\\CSR|srv\" prefix of the record's printer name is replaced by pServerName, so "\\srv"
  // plus "\" plus "Kestro B" gives "\\srv\Kestro B"; the builder returns the buffer it filled.
  EXPECT_EQ(CfgBuildCsrConnectionName(remote, name, kConnectionNameChars, &csr), name);
  EXPECT_EQ(std::u16string(name), u"\\\\srv\\Kestro B");
  // Too small a buffer, no server name in the record, or an older system.
  char16_t small[12] = {};
  // "\\srv\Kestro B" needs 14 characters plus a terminator, 15 in all, so a 12-character buffer is
  // left empty instead of holding part of it.
  CfgBuildCsrConnectionName(remote, small, 12, &csr);
  EXPECT_EQ(small[0], 0);
  // The Into variant, when the rebuilt name does not fit, takes the record's raw name cut to 11
  // characters and a terminator.
  EXPECT_EQ(std::u16string(CfgGetPrinterConnectionNameInto(remote, small, 12, &csr)), u"\\\\CSR|srv\\K");
  PRINTER_INFO_2W local = csr;
  // Without a server name in the record, no rebuilt name is made and the record's printer name is
  // copied as it stands.
  local.pServerName = nullptr;
  char16_t plain[kConnectionNameChars] = {};
  EXPECT_EQ(std::u16string(CfgGetPrinterConnectionNameInto(remote, plain, kConnectionNameChars, &local)),
            u"\\\\CSR|srv\\Kestro B");
  // Without a record there is nothing to copy, and the call answers null.
  EXPECT_EQ(CfgGetPrinterConnectionNameInto(remote, plain, kConnectionNameChars, nullptr), nullptr);
  // With the system version set to 5.1.2600 the builder writes nothing, so the cleared buffer
  // stays empty.
  use_system("[system]\nversion = 5.1.2600\n");
  name[0] = 0;
  CfgBuildCsrConnectionName(remote, name, kConnectionNameChars, &csr);
  EXPECT_EQ(name[0], 0);
  // A context of a local printer answers its plain name; of a connection
  // its rebuilt name, kept in the work area.
  use_system("");
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::u16string(CfgGetPrinterConnectionName(context)), melv::test::kFixturePrinter);
  CfgDestroyContext(context, kReleaseDestroy);
  // A context created with the CSR record answers the rebuilt connection name, kept in
  // work->paths.connectionName; the returned pointer is that buffer itself.
  context = CfgCreateContextWithInfo(remote, remote, nullptr, 4, kModeUi, 0, &csr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::u16string(CfgGetPrinterConnectionName(context)), u"\\\\srv\\Kestro B");
  EXPECT_EQ(CfgGetPrinterConnectionName(context), context->work->paths.connectionName);
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(PrinterStrings, TheModelNameLivesInTheDriverDataIni) {
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  const std::u16string ini = driver_folder() + u"melvdata.ini";
  EXPECT_EQ(std::u16string(CfgGetDriverIniPath(context)), ini);
  // Before anything is written to the ini the model name is null, not an empty string.
  EXPECT_EQ(CfgReadModelName(context), nullptr);
  // The model name is read from the section named after the driver, under the key "Models".
  ASSERT_TRUE(WritePrivateProfileStringW(melv::test::kTestDriver, u"Models", u"Kestro 9000 with a very long model name",
                                         ini.c_str()));
  // The read is cut to 32 characters: "Kestro 9000 with a very long mod" is exactly 32.
  EXPECT_EQ(std::u16string(CfgReadModelName(context)), u"Kestro 9000 with a very long mod");  // 32 characters
  // A path set in the DriverDataIniName constant slot is answered as given, without the driver
  // folder in front.
  context->constants->slot[static_cast<int>(ConstantSlot::DriverDataIniName)].pointer = u"E:\\data\\melvdata.ini";
  EXPECT_EQ(std::u16string(CfgGetDriverIniPath(context)), u"E:\\data\\melvdata.ini");
  CfgDestroyContext(context, kReleaseDestroy);
}

TEST_F(PrinterStrings, TheResourceLibraryCarriesTheLanguageOfTheSettings) {
  SettingsContext *context = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
  ASSERT_NE(context, nullptr);
  // The model's description names "MELVUIUS.DLL"; the settings' language is 0.
  CfgSetItemValue(context, melv::item::kdmLanguageID, 0);
  // Language 0 replaces the last two letters before the extension, so "MELVUIUS.DLL" becomes
  // "MELVUIjp.DLL" in the driver folder.
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), driver_folder() + u"MELVUIjp.DLL");
  auto description = std::make_unique<CompiledDescription>();
  CompiledDescription *shared = context->description;
  context->description = description.get();
  // A description without uiResDllName yields an empty path.
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), u"");  // no name in the description
  description->uiResDllName = const_cast<char16_t *>(u"melvresUS.dll");
  CfgSetItemValue(context, melv::item::kdmLanguageID, 0);
  // The language suffix is written in lower case, as "jp" for 0 and "us" for 1, whatever the case
  // of the name in the description.
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), driver_folder() + u"melvresjp.dll");
  // The Japanese check answers 1 only while the path was built for language 0; with language 1, or
  // no path at all, it answers 0.
  EXPECT_EQ(CfgIsJapaneseResourceDll(context), 1);
  CfgSetItemValue(context, melv::item::kdmLanguageID, 1);
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), driver_folder() + u"melvresus.dll");
  EXPECT_EQ(CfgIsJapaneseResourceDll(context), 0);
  // A name without an extension is joined as it is; one too long gives
  // nothing.
  description->uiResDllName = const_cast<char16_t *>(u"melvres");
  // Without an extension there is no suffix to replace, and the name is joined to the folder
  // unchanged.
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), driver_folder() + u"melvres");
  // 250 letters and ".dll" are too long to join to the driver folder, so both the resource path
  // and CfgBuildDriverFilePath give an empty string.
  const std::u16string longName = std::u16string(250, u'r') + u".dll";
  description->uiResDllName = const_cast<char16_t *>(longName.c_str());
  EXPECT_EQ(std::u16string(CfgGetResourceDllPath(context)), u"");
  EXPECT_EQ(CfgIsJapaneseResourceDll(context), 0);
  EXPECT_EQ(std::u16string(CfgBuildDriverFilePath(context, u"melv.mdd")), driver_folder() + u"melv.mdd");
  EXPECT_EQ(std::u16string(CfgBuildDriverFilePath(context, longName.c_str())), u"");
  // The context's own description is put back before it is destroyed; the hand-made one belongs to
  // the unique_ptr.
  context->description = shared;
  CfgDestroyContext(context, kReleaseDestroy);
}

}  // namespace
