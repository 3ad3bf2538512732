// The frame every export of the built melvui runs on a printer handle, as
// its clean-up shows: a printer whose directory-service name cannot be read
// gets clean-up type 4 after the call (the client-side-rendering values of
// the user's job-code keys go), a published one neither type 4 nor, with
// its plain name, type 5 (its own job-code values stay); a printer with a
// client-side-rendering name ("\\CSR|", any case) gets type 5 (its own
// values go, nothing else).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/ui_driver_fixture.hpp"
#include "plat/registry.h"
#include "plat/testing.h"

namespace {

using melv::test::Bytes;

constexpr const char16_t *kJobCodeKey = u"SOFTWARE\\NORVE\\JOBCODE\\JCBillingCode";
constexpr const char16_t *kCsrValue = u"\\\\CSR|Old printer";

class EntryFrame : public melv::test::UiDriverFixture {
 protected:
  static void put_value(const char16_t *name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kJobCodeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one);
    RegCloseKey(key);
  }
  // A printer of the fixture's driver and port under another name.
  HANDLE add_printer_named(const std::u16string &name) {
    std::vector<BYTE> block(8192);
    DWORD needed = 0;
    if (!GetPrinterW(printer_, 2, block.data(), static_cast<DWORD>(block.size()), &needed)) return nullptr;
    PRINTER_INFO_2W info = *reinterpret_cast<const PRINTER_INFO_2W *>(block.data());
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pShareName = nullptr;
    info.pDevMode = nullptr;
    PlatSpoolerActAsAdministrator(TRUE);
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    PlatSpoolerActAsAdministrator(FALSE);
    if (added) ClosePrinter(added);
    HANDLE opened = nullptr;
    return OpenPrinterW(name.c_str(), &opened, nullptr) ? opened : nullptr;
  }
  static bool has_value(const char16_t *name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJobCodeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
};

TEST_F(EntryFrame, OnlyAPrinterWhoseDirectoryNameCannotBeReadGetsTheEveryCallCleanUp) {
  const struct {
    const char *name;
    bool published;
    bool csrValueStays;
  } cases[] = {{"published", true, true}, {"not published", false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    put_value(kCsrValue);
    put_value(melv::test::kUiPrinter);
    if (c.published) {
      const std::u16string name = melv::test::kUiPrinter;
      ASSERT_EQ(SetPrinterDataExW(printer_, u"DsSpooler", u"printerName", REG_SZ,
                                  reinterpret_cast<const BYTE *>(name.c_str()),
                                  static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
                static_cast<DWORD>(ERROR_SUCCESS));
    } else {
      DeletePrinterDataExW(printer_, u"DsSpooler", u"printerName");
    }
    Bytes output(melv::test::kUiDevmodeBytes);
    EXPECT_EQ(document_properties(&output, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(has_value(kCsrValue), c.csrValueStays);
    EXPECT_TRUE(has_value(melv::test::kUiPrinter));  // type 5 is for "\\CSR|" names only
  }
}

TEST_F(EntryFrame, APrinterWithAClientSideRenderingNameLosesItsOwnJobCodeValuesAfterTheCall) {
  for (const std::u16string name : {u"\\\\CSR|Kestro A", u"\\\\csr|\\\\srv\\Kestro A"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    HANDLE csr = add_printer_named(name);
    ASSERT_NE(csr, nullptr) << GetLastError();
    put_value(name.c_str());
    put_value(kCsrValue);
    put_value(melv::test::kUiPrinter);
    Bytes output(melv::test::kUiDevmodeBytes);
    EXPECT_EQ(document_properties(&output, nullptr, DM_OUT_BUFFER, csr), IDOK);
    EXPECT_FALSE(has_value(name.c_str()));
    EXPECT_TRUE(has_value(kCsrValue));  // the prefix sweep is type 4's
    EXPECT_TRUE(has_value(melv::test::kUiPrinter));
    ClosePrinter(csr);
  }
}

}  // namespace
