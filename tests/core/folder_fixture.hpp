// The printer fixture with the system settings of a test kept across
// identity switches, and the writes the folder and path tests set up as an
// administrator: registry values under HKEY_LOCAL_MACHINE, printer data,
// folders and files.
#pragma once

#include <string>

#include "administered_printer.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/files.h"
#include "plat/registry.h"
#include "plat/spooler.h"

namespace melv::test {

class FolderFixture : public PrinterFixture {
 protected:
  // [identity] and [system] lines of the test (the user is "ann").
  void use_system(const std::string &lines) {
    system_ = lines;
    use_platform_ini(identity(false) + system_);
  }

  // A value under HKEY_LOCAL_MACHINE, written as an administrator.
  void set_hklm(const char16_t *key, const char16_t *name, DWORD type, const void *data, DWORD size) {
    use_platform_ini(identity(true) + system_);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(handle, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(handle);
    use_platform_ini(identity(false) + system_);
  }
  void set_hklm_text(const char16_t *key, const char16_t *name, const std::u16string &text) {
    set_hklm(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }

  // Printer data of the key "PrinterDriverData", written through a handle
  // with every right.
  static void set_printer_text(const char16_t *printer, const char16_t *name, const std::u16string &text) {
    EXPECT_TRUE(melv::test::set_printer_text(printer, name, text));
  }

  static void make_folder(const char16_t *path) { CreateDirectoryW(path, nullptr); }

  SettingsContext *open(uint32_t mode = kModeUi, HANDLE printer = nullptr) {
    HANDLE h = printer ? printer : printer_;
    return CfgCreateContextWithInfo(h, h, nullptr, 4, mode, 0, nullptr);
  }

 private:
  static std::string identity(bool administrator) {
    return std::string("[identity]\nuser_name = ann\nadministrator = ") + (administrator ? "1" : "0") + "\n";
  }
  std::string system_;
};

}  // namespace melv::test
