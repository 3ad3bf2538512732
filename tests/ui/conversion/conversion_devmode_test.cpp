// DrvConvertDevMode of the built melvui on the driver set: the sizes and
// errors of the conversion proper, the driver default that runs a new
// printer's set-up, and the conversion that brings an older driver's
// settings along (stamped with its install type on a terminal server).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture/ui_driver_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/profile.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "ui64/conversion/conversion_steps.hpp"
#include "ui64/setup/install_stamps.hpp"
#include "ui64/setup/setup_check.hpp"

namespace {

using melv::test::Bytes;
using melv::test::devmode_with_copies;
// The private part starts right after the 220-byte public header, where "MELV" is found. The
// private version lies 137 bytes into it, at byte 357.
constexpr size_t kPrivateVersionAt = 220 + 137;
// Every CDM_CONVERT output must carry this version, whatever version came in.
constexpr uint32_t kDriverPrivateVersion = 322;
// Install stamps are written on a terminal server only.
constexpr const char *kTerminalServer = "[system]\nversion = 5.1.2600\nproduct_type = 1\nterminal_server = 1\n";

// Reads a little-endian WORD at a byte offset. The bytes 0xDC 0x00, for example, give 220.
uint16_t Word(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void PutWord(Bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xff);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The top byte is widened to uint32_t before the 24-bit shift. Without that, a byte of 0x80 or
// more would overflow int.
uint32_t Dword(const Bytes &b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
// Writes the value little-endian, lowest byte first, matching Dword.
void PutDword(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

using melv::test::empty_devmode_output;

class ConvertDevMode : public melv::test::UiDriverFixture {
 protected:
  void SetUp() override {
    UiDriverFixture::SetUp();
    convert_ = melv::test::UiExport<PFN_DrvConvertDevMode>(module_, "DrvConvertDevMode");
    ASSERT_NE(convert_, nullptr);
  }
  // Null input or output Bytes are passed as null device mode pointers. The printer name defaults
  // to the fixture's printer.
  BOOL convert(const Bytes *input, Bytes *output, LONG *needed, DWORD mode,
               const char16_t *printer = melv::test::kUiPrinter) {
    return convert_(const_cast<LPWSTR>(printer),
                    input ? reinterpret_cast<PDEVMODEW>(const_cast<uint8_t *>(input->data())) : nullptr,
                    output ? reinterpret_cast<PDEVMODEW>(output->data()) : nullptr, needed, mode);
  }
  // The shared per-printer ini and a value of the printer's section in it
  // ("<missing>" when absent).
  std::u16string printer_ini(HANDLE printer = nullptr) {
    char16_t path[260] = {};
    EXPECT_EQ(UisGetStampIniPath(printer ? printer : printer_, kStampShared, nullptr, path), 1);
    return path;
  }
  // The ini file existing is the test's sign that a set-up has run.
  bool printer_ini_exists() { return GetFileAttributesW(printer_ini().c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Looks up the printer's set-up section, then reads the key from the shared ini. It returns
  // "<missing>" when the key is absent.
  std::string stamp(const char16_t *key, HANDLE printer = nullptr) {
    char16_t section[260] = {};
    EXPECT_EQ(UisGetSetupSection(printer ? printer : printer_, nullptr, section), 1);
    char16_t value[64] = {};
    GetPrivateProfileStringW(section, key, u"<missing>", value, 64, printer_ini(printer).c_str());
    return melv::test::narrow(value);
  }
  // The driver default (which sets the printer up) with another private
  // version.
  Bytes devmode_of_version(uint32_t version) {
    // The CDM_DRIVER_DEFAULT call runs the printer's set-up and creates its ini. Only after that
    // is the private version overwritten.
    Bytes devmode = empty_devmode_output();
    LONG needed = static_cast<LONG>(devmode.size());
    EXPECT_TRUE(convert(nullptr, &devmode, &needed, CDM_DRIVER_DEFAULT));
    PutDword(devmode, kPrivateVersionAt, version);
    return devmode;
  }

  PFN_DrvConvertDevMode convert_ = nullptr;
};

// An open-printer fault is armed before the small-buffer call. The probe open that follows still
// hits ERROR_BAD_NETPATH, so the size answer opened no printer. A negative needed also gets 1236,
// a null needed gives ERROR_INVALID_PARAMETER, and the unknown mode 0x40 creates no ini.
TEST_F(ConvertDevMode, SizesAndErrorsOfTheConversionProper) {
  // A small buffer is told the size before any printer is opened: the
  // next open still meets the fault set up for it.
  PlatTestFailCall(PLAT_CALL_OPEN_PRINTER, 1, nullptr, ERROR_BAD_NETPATH);
  Bytes small(100);
  LONG needed = 100;
  EXPECT_FALSE(convert(nullptr, &small, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 1236);
  HANDLE probe = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(melv::test::kUiPrinter), &probe, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  // A count of 0 disarms the fault so later opens succeed.
  PlatTestFailCall(PLAT_CALL_OPEN_PRINTER, 0, nullptr, 0);

  needed = -5;
  EXPECT_FALSE(convert(nullptr, &small, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(needed, 1236);
  // Last error is cleared first, so the error checked next must come from this call.
  SetLastError(0);
  EXPECT_FALSE(convert(nullptr, &small, nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A mode the driver does not know converts nothing.
  Bytes out = empty_devmode_output();
  needed = static_cast<LONG>(out.size());
  EXPECT_FALSE(convert(nullptr, &out, &needed, 0x40));
  EXPECT_FALSE(printer_ini_exists());
}

// CDM_CONVERT351 writes the 188-byte older header, with spec version 0x320 and driver version
// 0x350. The full 1016-byte private part follows right after it. The first four private bytes at
// 188 must equal the input's at 220.
TEST_F(ConvertDevMode, TheOldFormatGetsItsHeaderAndTheWholePrivatePart) {
  const Bytes input = devmode_with_copies(printer_devmode(), 3, DMORIENT_LANDSCAPE);
  Bytes out(188 + 1016, 0xEE);
  LONG needed = static_cast<LONG>(out.size());
  ASSERT_TRUE(convert(&input, &out, &needed, CDM_CONVERT351));
  EXPECT_EQ(needed, 188 + 1016);
  EXPECT_EQ(Word(out, offsetof(DEVMODEW, dmSpecVersion)), 0x320);
  EXPECT_EQ(Word(out, offsetof(DEVMODEW, dmSize)), 188);
  EXPECT_EQ(Word(out, offsetof(DEVMODEW, dmDriverVersion)), 0x350);
  EXPECT_EQ(Word(out, offsetof(DEVMODEW, dmDriverExtra)), 1016);
  EXPECT_EQ(melv::test::devmode_copies(out), 3);
  EXPECT_EQ(std::memcmp(out.data() + 188, input.data() + 220, 4), 0) << "the private part follows the short header";
}

// The input starts as all zeros with the copies set, and then gets the public and private sizes. A
// printer without an ini converts it and still has no ini afterwards.
TEST_F(ConvertDevMode, APrinterWithoutStoredSettingsIsConvertedWithoutSetUp) {
  ASSERT_FALSE(printer_ini_exists());
  const Bytes input = devmode_with_copies(Bytes(melv::test::kUiDevmodeBytes, 0), 2, DMORIENT_PORTRAIT);
  Bytes in = input;
  PutWord(in, offsetof(DEVMODEW, dmSize), 220);
  PutWord(in, offsetof(DEVMODEW, dmDriverExtra), 1016);
  Bytes out = empty_devmode_output();
  LONG needed = static_cast<LONG>(out.size());
  EXPECT_TRUE(convert(&in, &out, &needed, CDM_CONVERT));
  EXPECT_EQ(melv::test::devmode_copies(out), 2);
  EXPECT_FALSE(printer_ini_exists()) << "no set-up ran";
}

// Each case runs devmode_of_version, which sets the printer up before converting. Version 321 and
// 322 stamp install type "2", and 222 stamps "1". The output always carries version 322.
TEST_F(ConvertDevMode, TheInstallTypeFollowsThePrivateVersion) {
  use_platform_ini(kTerminalServer);
  const struct {
    const char *name;
    uint32_t version;
    const char *installType;
  } cases[] = {
      {"an older minor converts and reloads", kDriverPrivateVersion - 1, "2"},
      {"the current version is kept", kDriverPrivateVersion, "2"},
      {"an older major is set up anew", 222, "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = devmode_with_copies(devmode_of_version(c.version), 4, DMORIENT_PORTRAIT);
    ASSERT_TRUE(printer_ini_exists());
    Bytes out = empty_devmode_output();
    LONG needed = static_cast<LONG>(out.size());
    EXPECT_TRUE(convert(&input, &out, &needed, CDM_CONVERT));
    EXPECT_EQ(stamp(kDrvInstTypeKey), c.installType);
    EXPECT_EQ(std::memcmp(out.data() + 220, "MELV", 4), 0);
    EXPECT_EQ(Dword(out, kPrivateVersionAt), kDriverPrivateVersion) << "the output is this driver's";
  }
}

TEST_F(ConvertDevMode, TheDriverDefaultSetsANewPrinterUpAndStampsItsFirstInstall) {
  use_platform_ini(kTerminalServer);
  Bytes out = empty_devmode_output();
  LONG needed = static_cast<LONG>(out.size());
  ASSERT_TRUE(convert(nullptr, &out, &needed, CDM_DRIVER_DEFAULT));
  // 1236 is 220 public bytes plus 1016 private bytes.
  EXPECT_EQ(needed, 1236);
  EXPECT_EQ(std::memcmp(out.data() + 220, "MELV", 4), 0);
  EXPECT_EQ(Word(out, offsetof(DEVMODEW, dmSize)), 220);
  EXPECT_EQ(stamp(kDrvInstTypeKey), "1");
  EXPECT_NE(stamp(kDrvFirstInstTimeKey), "<missing>");

  // Once set up with a stored device mode, the default comes from it
  // without another set-up.
  Bytes again = empty_devmode_output();
  // needed still holds 1236 from the first call.
  EXPECT_TRUE(convert(nullptr, &again, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(std::memcmp(again.data() + 220, "MELV", 4), 0);
}

// Printers of this machine that render for a server's printer: the one
// whose name holds "\\Client" has its driver default stamped without the
// first install time, the other with it.
TEST_F(ConvertDevMode, TheDriverDefaultOfAClientNamedPrinterLeavesTheFirstInstallTimeOut) {
  // Each name is added as its own printer, and the handle AddPrinterW returns is used for the
  // stamp lookups before it is closed.
  use_platform_ini(kTerminalServer);
  const struct {
    const char16_t *name;
    bool firstInstallTime;
  } cases[] = {{u"\\\\CSR|\\\\PS1\\Kestro C", true}, {u"\\\\CSR|\\\\Client\\Kestro C", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(melv::test::narrow(c.name));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(c.name);
    info.pDriverName = const_cast<LPWSTR>(u"Kestro MELV Driver");
    info.pPortName = const_cast<LPWSTR>(u"nul:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr) << GetLastError();
    Bytes out = empty_devmode_output();
    LONG needed = static_cast<LONG>(out.size());
    EXPECT_TRUE(convert(nullptr, &out, &needed, CDM_DRIVER_DEFAULT, c.name));
    EXPECT_EQ(stamp(kDrvInstTypeKey, added), "1");
    EXPECT_EQ(stamp(kDrvFirstInstTimeKey, added) != "<missing>", c.firstInstallTime);
    ClosePrinter(added);
  }
}

// Per the table, a null or plain name gives kStampSharedFirst, and so does "Client" without a
// backslash or "\client" in lowercase. "\Client", even with more text after it, gives
// kStampShared. A plain name with server type 17 also gives kStampShared.
TEST(ConvertDevModeNames, OnlyANameWithAClientPartIsStampedWithoutTheFirstInstallTime) {
  const struct {
    const char16_t *name;
    uint8_t serverType;
    int mode;
  } cases[] = {
      {u"Kestro A", 0, kStampSharedFirst},
      {u"Kestro A\\Client", 0, kStampShared},
      {u"Kestro\\Client B", 18, kStampShared},
      {u"Kestro Client", 0, kStampSharedFirst},
      {u"Kestro\\client", 0, kStampSharedFirst},
      {u"Kestro A", 17, kStampShared},
      {nullptr, 0, kStampSharedFirst},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(UiDriverDefaultStampMode(c.name, c.serverType), c.mode)
        << (c.name ? melv::test::narrow(c.name) : "null") << " type " << int{c.serverType};
  }
}

}  // namespace
