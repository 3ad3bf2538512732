// The batch-install ini and settings-package lists through melvui's install
// steps, in a fresh root as the printer's administrator with no job-control
// library: the input is the printer's MELV.ini section, then (after the
// byte 0x01) a package list "Office.lst" ("@MELV@" in it names the shared
// "melv" folder), then (after another 0x01) the default settings file
// "Batch.nsb" of the driver folder. The section is applied whole with its
// default settings file; then the list's package is deleted. Checked: no "Set..." key survives the section, and the delete
// removes nothing but the list and files of a folder directly below the
// shared "melv" folder. Every file an input creates goes afterwards.
#include <stdio.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <set>
#include <string>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/path_macros.hpp"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"
#include "plat/files.h"
#include "plat/host.h"
#include "plat/profile.h"
#include "ui64/services/install/batch_install.hpp"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/settings/settings_packages.hpp"

namespace {

namespace fs = std::filesystem;
using melv::fuzz::HostFiles;

constexpr const char16_t *kSavedFile = u"D:\\Sets\\Office.nst";
constexpr const char16_t *kListFile = u"D:\\Sets\\Office.lst";

struct Setup {
  melv::fuzz::FuzzPrinter printer;
  std::u16string ini;
  std::u16string defaults;  // Batch.nsb of the driver folder
  fs::path melvHost;  // host folder of <shared>\melv
  std::string melv;   // its platform path, put for "@MELV@" in a list
  std::set<fs::path> original;
  std::vector<uint8_t> fresh;
};

fs::path Host(const std::u16string &path) {
  char host[4096] = {};
  if (!PlatHostPath(reinterpret_cast<LPCWSTR>(path.c_str()), host, sizeof host)) abort();
  return fs::path(host);
}

Setup Open() {
  Setup s;
  s.printer = melv::fuzz::OpenFuzzPrinter(true);
  std::ofstream(fs::path(s.printer.root) / "platform.ini") << "[files]\ndurable_writes = 0\n";
  PlatTestReloadSettings();
  SettingsContext *context = s.printer.context;
  UisCreateSharedDataFolderOf(context);
  char16_t path[kPathChars] = {};
  if (!UisBuildBatchInstallIniPath(path, kPathChars)) abort();
  s.ini = path;
  s.defaults = std::u16string(CfgGetDriverDirectory(context)) + u"Batch.nsb";
  char16_t shared[kPathChars] = {};
  if (!CfgGetSharedDataDir(shared, kPathChars, context)) abort();
  const std::u16string melv = std::u16string(shared) + u"\\melv";
  CreateDirectoryW(melv.c_str(), nullptr);
  // A package and files beside it that no list may take.
  const std::u16string package = melv + u"\\Office_20240305140709";
  CreateDirectoryW(package.c_str(), nullptr);
  CreateDirectoryW(u"D:\\Sets", nullptr);
  melv::test::put_file((package + u"\\N0000011.nsb").c_str(), "[x]\r\n");
  melv::test::put_file((package + u"\\N0000011.nsp").c_str(), "[x]\r\n");
  melv::test::put_file((melv + u"\\N0000021.nsb").c_str(), "[x]\r\n");
  melv::test::put_file(kSavedFile, "[x]\r\n");
  s.melvHost = Host(melv);
  for (const char16_t c : melv) s.melv += static_cast<char>(c);
  s.original = HostFiles(s.printer.root);
  s.fresh = s.printer.fresh;
  return s;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "batch install: %s\n", what);
  __builtin_trap();
}

// A removed file is the list or lies in a folder directly below melv.
bool MayGo(const Setup &s, const fs::path &path) {
  if (path == Host(kListFile)) return true;
  return path.parent_path().parent_path() == s.melvHost || path.parent_path() == s.melvHost;
}

std::string Value(const Setup &s, const char16_t *key) {
  char16_t text[300] = {};
  GetPrivateProfileStringW(u"Kestro A", key, u"\x01", text, 300, s.ini.c_str());
  std::string out;
  for (const char16_t *p = text; *p; ++p) out += static_cast<char>(*p);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup = Open();
  SettingsContext *context = setup.printer.context;
  std::memcpy(context->buffer, setup.fresh.data(), setup.fresh.size());

  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t cut = input.find('\x01');
  const std::string section = input.substr(0, cut);
  melv::test::put_file(setup.ini.c_str(), "[Kestro A]\r\n" + section);
  const size_t second = cut == std::string::npos ? cut : input.find('\x01', cut + 1);
  if (second != std::string::npos) melv::test::put_file(setup.defaults.c_str(), input.substr(second + 1));
  if (cut != std::string::npos) {
    std::string list = input.substr(cut + 1, second == std::string::npos ? second : second - cut - 1);
    for (size_t at = list.find("@MELV@"); at != std::string::npos; at = list.find("@MELV@", at + setup.melv.size()))
      list.replace(at, 6, setup.melv);
    melv::test::put_file(kListFile, list);
  }

  UisApplyBatchInstallIni(context);
  UisApplyBatchDefaultSettings(0, context, static_cast<int>(size & 1));
  for (const char16_t *key : {u"SetUserCode", u"SetUserID", u"SetOwnerID", u"SetAuthenticationNetworkKey",
                              u"SetAuthenticationSecureMode", u"SetAuthenticationUserName", u"SetAuthenticationMode"})
    Check(Value(setup, key) == "\x01", "a key read survived");

  const std::set<fs::path> before = HostFiles(setup.printer.root);
  UisDeletePackage(kSavedFile, context);
  for (const fs::path &path : before)
    if (!fs::exists(path)) Check(MayGo(setup, path), "a file outside a package folder was deleted");

  // Back to the root as opened: new files go, removed ones come back.
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    std::error_code ignored;
    if (!setup.original.count(*it)) fs::remove(*it, ignored);
  }
  for (const fs::path &path : setup.original) {
    if (fs::exists(path)) continue;
    if (path.extension().empty()) {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      std::ofstream(path) << "[x]\r\n";
    }
  }
  for (const fs::path &path : HostFiles(setup.printer.root)) {
    std::error_code ignored;
    if (!setup.original.count(path) && !fs::is_directory(path)) fs::remove(path, ignored);
  }
  return 0;
}
