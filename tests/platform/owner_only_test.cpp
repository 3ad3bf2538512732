// Whatever the umask, nothing the layer makes under its state root is open
// to the host's other users: folders 0700, files 0600 (0400 read-only).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "spooler_helpers.hpp"

namespace {
namespace owner_only_test {

// Every kind of thing the layer writes: folders and files of a drive, an
// ini, a copy, a read-only file, a security record, registry hives, the
// spooler's printers, drivers, printer data and jobs, and the lock files of
// a named mutex and of ini writes.
void write_everything() {
  ASSERT_TRUE(melv::test::add_test_printer({}));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer, &all));
  const DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer, u"v", REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), 0u);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"job"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer, const_cast<char *>("data"), 4, &written));
  ASSERT_TRUE(EndDocPrinter(printer));
  ClosePrinter(printer);

  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, u"Software\\NORVE\\MelvDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\deeper", nullptr));
  ASSERT_TRUE(melv::test::put_file(u"C:\\data\\deeper\\file.txt", "text"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\data\\settings.ini"));
  ASSERT_TRUE(CopyFileW(u"C:\\data\\deeper\\file.txt", u"C:\\data\\copy.txt", FALSE));
  HANDLE read_only = CreateFileW(u"C:\\data\\read-only.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(read_only, INVALID_HANDLE_VALUE);
  CloseHandle(read_only);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\copy.txt", FILE_ATTRIBUTE_HIDDEN));

  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\Everything");
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST(OwnerOnly, UnderUmaskZeroNothingUnderTheRootIsOpenToOthers) {
  melv::test::write_platform_ini("[identity]\nadministrator = 1\n");  // the test's own file
  const mode_t old = ::umask(0);
  write_everything();
  ::umask(old);
  size_t looked_at = 0;
  struct stat st {};
  for (const auto &entry : std::filesystem::recursive_directory_iterator(melv::test::root())) {
    if (entry.path().filename() == "platform.ini") continue;
    ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
    if (S_ISLNK(st.st_mode)) continue;
    ++looked_at;
    EXPECT_EQ(st.st_mode & 077, 0u) << std::filesystem::relative(entry.path(), melv::test::root()) << " "
                                     << std::oct << (st.st_mode & 07777);
  }
  EXPECT_GT(looked_at, 20u);
}

}  // namespace owner_only_test
}  // namespace
