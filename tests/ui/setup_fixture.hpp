// What the set-up tests share: the printer fixture in melvui's build with
// the job-control stand-in, the identity and system of the platform
// settings, a connection to a print server, the driver data ini, and the
// reads of printer data, registry values, inis and the whole state root
// (to show that nothing changed).
#pragma once

#include <filesystem>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/data_folders.hpp"
#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/profile.h"
#include "plat/registry.h"
#include "printer_data_values.hpp"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/controls/ui_names.hpp"

namespace melv::test {

inline constexpr const char16_t *kConnection = u"\\\\srv\\Kestro C";

class SetupFixture : public PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    install_companion(driver_folder() + u"NRVJC64.DLL", StandIn::JobControl, CompanionMode::Working);
  }
  void TearDown() override {
    admin_.reset();
    PrinterFixture::TearDown();
  }

  // The identity and system of the platform settings (Windows 10 unless
  // given), the cached answers forgotten.
  void as_user(bool administrator, bool terminalServer = false, const std::string &version = "10.0") {
    use_platform_ini("[identity]\nuser_name = alice\nadministrator = " + std::string(administrator ? "1" : "0") +
                     "\n[system]\nversion = " + version + "\nproduct_type = " + (terminalServer ? "3" : "1") +
                     "\nterminal_server = " + (terminalServer ? "1" : "0") + "\n");
    install_companion(driver_folder() + u"nrvtsehl.dll", StandIn::NrvTsehl,
                      terminalServer ? CompanionMode::Working : CompanionMode::Missing);
  }
  void as_administrator() { as_user(true); }
  void as_standard_user() { as_user(false); }

  // The printer opened by its administrator (the spooler's switch on).
  HANDLE admin() {
    if (!admin_) admin_ = std::make_unique<AdministeredPrinter>(kFixturePrinter);
    return admin_->handle();
  }
  // A connection "\\srv\Kestro C" of the test driver.
  HANDLE connection() {
    if (!connection_) connection_ = add_printer(u"Kestro C", u"\\\\srv");
    return connection_;
  }

  // The driver's default settings file "office.nsb" (named by the driver
  // data ini's "DefaultNst") with one preset and one quality set.
  void write_default_settings() const {
    const std::string settings = "[Kestro A]\r\nNstVersion=322\r\n[us]\r\nNstVersion=322\r\n";
    ASSERT_TRUE(put_file((driver_folder() + u"fine.nsd").c_str(), settings));
    ASSERT_TRUE(put_file((driver_folder() + u"draft.nsq").c_str(), settings));
    ASSERT_TRUE(put_file((driver_folder() + u"office.nsb").c_str(),
                         settings + "NumDeficonfiles=1\r\nDeficonfiles1=fine.nsd\r\n"
                                    "NumDefqualityfiles=1\r\nDefqualityfiles1=draft.nsq\r\n"));
  }
  std::u16string driver_ini() const { return driver_folder() + u"melvdata.ini"; }
  void write_driver_ini(const std::string &text) const { ASSERT_TRUE(put_file(driver_ini().c_str(), text)); }

  std::string data_text(const char16_t *name) { return narrow(melv::test::data_text(admin(), name)); }
  uint32_t data_dword(const char16_t *name) {
    const auto bytes = data_value(admin(), name);
    uint32_t value = 0;
    if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
    return value;
  }
  static std::string hklm_text(const char16_t *key, const char16_t *name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return "";
    char16_t value[260] = {};
    DWORD size = sizeof value - 2, type = 0;
    const LONG read = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS ? narrow(value) : "";
  }

  // The shared data folder and per-printer ini of a printer, and the user's.
  static std::u16string shared_folder(HANDLE printer) {
    char16_t folder[260] = {};
    CfgGetSharedDataDirByHandle(folder, 260, printer);
    return folder;
  }
  std::u16string shared_folder() { return shared_folder(printer_); }
  static std::u16string printer_ini(HANDLE printer, int mode) {
    char16_t path[260] = {};
    UisBuildPrinterIniPathByHandle(path, 260, mode, printer, nullptr);
    return path;
  }
  std::u16string shared_ini() { return printer_ini(printer_, 0); }
  static std::string ini_value(const std::u16string &file, const char16_t *key,
                               const char16_t *section = kFixturePrinter) {
    char16_t value[300] = {};
    GetPrivateProfileStringW(section, key, u"<none>", value, 300, file.c_str());
    return narrow(value);
  }
  static void put_ini(const std::u16string &file, const char16_t *section, const char16_t *key, const char16_t *value) {
    WritePrivateProfileStringW(section, key, value, file.c_str());
  }

  // Every file of the state root with its bytes, but the mutexes' lock
  // files and the companions' and programs' logs, which record calls.
  static std::map<std::string, std::string> root_files() {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root(), error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      const std::string relative = std::filesystem::relative(it->path(), root()).string();
      if (relative.rfind("locks", 0) == 0 || relative.find("calls") != std::string::npos) continue;
      if (it->is_regular_file()) files[relative] = read_file(it->path());
    }
    return files;
  }

 private:
  std::unique_ptr<AdministeredPrinter> admin_;
  HANDLE connection_ = nullptr;
};

}  // namespace melv::test
