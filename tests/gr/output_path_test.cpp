// The driver directory, the process's PATH, the output library's path,
// paths in the Windows folder and text in the device's byte codes.
#include <gtest/gtest.h>

#include <string>

#include "companions.hpp"
#include "file_helpers.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/output_path.hpp"
#include "gr_fixture.hpp"
#include "plat/environment.h"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {

std::u16string PathVariable() {
  char16_t buffer[16384] = {};
  const DWORD n = GetEnvironmentVariableW(u"PATH", reinterpret_cast<LPWSTR>(buffer), 16384);
  return n < 16384 ? std::u16string(buffer, n) : std::u16string(u"<too long>");
}

void SetPathVariable(const std::u16string &value) {
  // ASSERT_TRUE is a fatal assertion, so a failed set returns from this helper only, and the
  // calling test goes on with PATH unchanged.
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", reinterpret_cast<LPCWSTR>(value.c_str())));
}

size_t Occurrences(const std::u16string &text, const std::u16string &part) {
  size_t count = 0;
  // The search restarts one unit past each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class OutputPath : public GrPrinterFixture {
 protected:
  // The driver directory without its backslash.
  std::u16string directory() const {
    const std::u16string folder = driver_folder();
    // driver_folder ends in a backslash, so dropping the last character gives the bare directory
    // that PATH elements are compared with.
    return folder.substr(0, folder.size() - 1);
  }
  // GrGetOutputLibraryPath on a record of the printer.
  std::u16string path_of(HANDLE printer, int withFileName, int *result = nullptr) {
    LocalPdev device(nullptr, printer);
    device->outputLibraryName = u"melvout.DLL";
    char16_t path[kGrPathChars];
    // With the buffer pre-filled with '#', an empty result can only come from the function writing
    // a terminator at the start itself.
    std::fill(std::begin(path), std::end(path), u'#');
    // withFileName 0 asks for the directory alone, and 1 asks for the directory, a backslash and
    // outputLibraryName; the return is 1 on success and 0 on failure.
    const int r = GrGetOutputLibraryPath(device.get(), printer, path, withFileName);
    if (result != nullptr) *result = r;
    return path;
  }
};

TEST_F(OutputPath, TheDriverDirectoryAndTheOutputLibraryInIt) {
  int result = 0;
  EXPECT_EQ(path_of(printer_, 0, &result), directory());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(path_of(printer_, 1, &result), directory() + u"\\melvout.DLL");
  EXPECT_EQ(result, 1);
}

TEST_F(OutputPath, PathGainsTheDirectoryUnlessAnElementNamesIt) {
  const std::u16string dir = directory();
  std::u16string upper = dir;
  // Only ASCII letters are raised, which is enough to show that an element matching the directory
  // in another case counts as present.
  for (char16_t &c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // "C:\" is 3 characters and the x's are 4087, so the value is 4090 characters long and still
  // gains the directory.
  const std::u16string long_path = u"C:\\" + std::u16string(4090 - 3, u'x');
  struct Case {
    const char *name;
    std::u16string before;
    std::u16string after;
  };
  const Case cases[] = {
      {"a plain PATH", u"C:\\Windows", u"C:\\Windows;" + dir},
      {"already there", u"C:\\Windows;" + dir + u";C:\\Tools", u"C:\\Windows;" + dir + u";C:\\Tools"},
      {"there in other letters", upper + u";C:\\Windows", upper + u";C:\\Windows"},
      {"only as the prefix of an element", dir + u"\\old;C:\\Windows", dir + u"\\old;C:\\Windows;" + dir},
      {"only inside an element", u"D:" + dir.substr(2) + u"x", u"D:" + dir.substr(2) + u"x;" + dir},
      {"4090 characters", long_path, long_path + u";" + dir},
      {"empty", u"", dir},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetPathVariable(c.before);
    // Only the PATH side effect is checked here, so the returned path is ignored.
    path_of(printer_, 0);
    EXPECT_EQ(PathVariable(), c.after);
  }
  // Passing null removes PATH, and the call below then creates it holding just the directory, with
  // no leading separator.
  SetEnvironmentVariableW(u"PATH", nullptr);
  path_of(printer_, 0);
  EXPECT_EQ(PathVariable(), dir) << "a process without PATH";
}

TEST_F(OutputPath, TwoDevicesAddTheDirectoryOnce) {
  SetPathVariable(u"C:\\Windows\\system32");
  GrDevice first = enable(nullptr);
  // The second device finds its directory already in PATH, so the count below stays at one.
  GrDevice second = enable(nullptr);
  ASSERT_TRUE(first) << first.error;
  ASSERT_TRUE(second) << second.error;
  EXPECT_EQ(PathVariable(), u"C:\\Windows\\system32;" + directory());
  EXPECT_EQ(Occurrences(PathVariable(), directory()), 1u);
}

// A driver path the buffers cannot hold whole gives no output path at all,
// never a cut one.
TEST_F(OutputPath, ADriverPathOver240CharactersGivesNone) {
  // This 150-character subfolder is created on disk, so each driver file below can be written into
  // it.
  const std::u16string folder = driver_folder() + std::u16string(150, u'd');
  ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()), nullptr));
  const std::u16string data = driver_folder() + u"melv.mdd";
  for (size_t length : {size_t{240}, size_t{241}}) {
    SCOPED_TRACE(length);
    // The file's length makes the whole path exactly `length` characters: folder, one backslash
    // and the rest in f's, so a 200-character folder gives 39 f's for 240.
    const std::u16string file = folder + u"\\" + std::u16string(length - folder.size() - 1, u'f');
    ASSERT_TRUE(put_file(file.c_str(), "driver"));
    // The name ends in the last digit of the length, '0' or '1', so the two runs install distinct
    // drivers and printers.
    const std::u16string name = u"Deep driver " + std::u16string(1, static_cast<char16_t>(u'0' + length % 10));
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
    info.pDriverPath = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(file.c_str()));
    info.pDataFile = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(data.c_str()));
    info.pConfigFile = info.pDataFile;
    const std::u16string printer_name = name + u" printer";
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(printer_name.c_str()));
    printer.pPortName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"nul:"));
    printer.pDriverName = info.pName;
    PlatSpoolerActAsAdministrator(TRUE);
    const BOOL installed = AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
    // The printer is added only if the driver installed, and the assertion below shows the error
    // of whichever step failed.
    HANDLE added = installed ? AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer)) : nullptr;
    PlatSpoolerActAsAdministrator(FALSE);
    ASSERT_NE(added, nullptr) << GetLastError();
    // PATH is reset before each query, so the 241 case can show it was not touched.
    SetPathVariable(u"C:\\Windows");
    int result = -1;
    const std::u16string got = path_of(added, 1, &result);
    if (length == 241) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(got, u"");
      EXPECT_EQ(PathVariable(), u"C:\\Windows") << "no directory, no PATH change";
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(got, folder + u"\\melvout.DLL");
    }
    ClosePrinter(added);
  }
}

TEST_F(OutputPath, AFailingDriverQueryGivesNone) {
  // The injected access-denied failure makes the driver query fail inside GrGetOutputLibraryPath.
  PlatTestSetFault("spooler.GetPrinterDriver", ERROR_ACCESS_DENIED);
  int result = -1;
  EXPECT_EQ(path_of(printer_, 1, &result), u"");
  EXPECT_EQ(result, 0);
}

TEST_F(OutputPath, AMissingOutputLibraryNameGivesNone) {
  LocalPdev device(nullptr, printer_);
  // Only path[0] is non-zero here, so the check below shows that the failing call zeroes it.
  char16_t path[kGrPathChars] = u"#";
  EXPECT_EQ(GrGetOutputLibraryPath(device.get(), printer_, path, 1), 0);
  EXPECT_EQ(path[0], 0);
  // With no name, only the file-name form fails, and the directory form still answers 1.
  EXPECT_EQ(GrGetOutputLibraryPath(device.get(), printer_, path, 0), 1) << "the directory needs no name";
}

TEST_F(OutputPath, PathsInTheWindowsFolder) {
  use_platform_ini("[system]\nwindows_folder = C:\\Windows\n");
  char16_t buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // "C:\Windows\splwow64.exe" is 23 characters, or 24 with the terminator, so a capacity of 24 is
  // the smallest that succeeds.
  ASSERT_EQ(GrBuildWindowsPath(buffer, 24, u"splwow64.exe"), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\splwow64.exe");
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(GrBuildWindowsPath(buffer, 23, u"splwow64.exe"), 0) << "24 characters with the terminator";
  EXPECT_EQ(buffer[0], 0);
  // On failure only the first unit is zeroed, and the rest of the buffer keeps its '#'.
  EXPECT_EQ(buffer[1], u'#');
}

TEST_F(OutputPath, TextInTheDevicesByteCodes) {
  // With code page 932, ASCII, U+0080 and half-width katakana take one byte each, kanji take two,
  // and unmappable text becomes '?'.
  use_platform_ini("[system]\nansi_code_page = 932\n");
  struct Case {
    const char *name;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"A", u"A", "\x41"},
      {"U+0080", u"\u0080", "\x80"},
      {"a half-width katakana", u"\uFF75", "\xB5"},
      {"a kanji", u"\u660E", "\x96\xBE"},
      {"mixed", u"A\u660E\u0080z", "A\x96\xBE\x80z"},
      {"a character outside the code page", u"\u00E9", "?"},
      {"nothing", u"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[16];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // The length is passed in bytes, two per UTF-16 unit.
    const uint32_t n = GrUnicodeToDeviceCodes(out, c.text.c_str(), GrWideStrLen(c.text.c_str()) * 2, kDeviceCodesMode);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), n), c.bytes);
    // The byte after the returned count still holds the 0xEE fill, so nothing was written past the
    // converted text.
    EXPECT_EQ(out[n], 0xEE) << "no terminator";
  }
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Three bytes hold one whole unit, 'A', and the odd byte of 'B' is dropped, so one byte comes
  // back.
  EXPECT_EQ(GrUnicodeToDeviceCodes(out, u"AB", 3, kDeviceCodesMode), 1u) << "an odd last byte is no unit";
  EXPECT_EQ(GrUnicodeToDeviceCodes(out, u"AB", 4, 0), 0u) << "the driver's one mode only";
  // GrWideStrLen counts UTF-16 units up to the terminator, and a null pointer gives 0.
  EXPECT_EQ(GrWideStrLen(u"\u660EAB"), 3u);
  EXPECT_EQ(GrWideStrLen(nullptr), 0u);
}

}  // namespace
}  // namespace melv::test
