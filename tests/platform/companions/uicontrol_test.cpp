// UI-control plug-ins asked as the settings library asks them: registered
// for "UIControl", loaded by their install path, opened on the printer and
// asked capabilities 1 and 2; one takes the copy guard over, one does not
// answer it, and each records the calls it received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion_helpers.hpp"
#include "companions.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/uicontrol.h"
#include "spooler_helpers.hpp"

namespace {

using melv::test::export_of;

// A plug-in installed, registered, and its answers in its ini.
void install_plugin(const std::u16string &id, const std::u16string &path, const std::string &ini_name,
                    const std::string &answers) {
  // Registers UI-control plug-ins and asks them in a fixed order. Each plug-in gets a registry
  // subkey under UIControl holding InstallPath, and its answers come from an ini beside the
  // library. registered_plugins enumerates those subkeys into paths. ask loads each path and, in
  // order, gets the interface table, opens an instance on the fixture's printer, queries
  // capabilities 1 then 2, closes and disposes. companion_calls returns each plug-in's record of
  // those calls for comparison line by line.
  melv::test::install_companion(path, melv::test::StandIn::UiControl, melv::test::CompanionMode::Working);
  // drives/c/Plugins is where C:\Plugins lies, and the answers must sit in a [UIControl] section.
  melv::test::write_file("drives/c/Plugins/" + ini_name, "[UIControl]\n" + answers);
  HKEY key = nullptr;
  const std::u16string subkey = u"Software\\NORVE\\MelvPlugins\\UIControl\\" + id;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  // The byte count covers the terminating null at two bytes per unit: "C:\Plugins\guard.dll" has
  // 20 characters, giving 42 bytes.
  RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * 2));
  RegCloseKey(key);
}

// What one plug-in answered, asked in the driver's order.
struct Asked {
  bool bound = false;
  bool opened = false;
  bool copy_guard = false;  // answered non-zero with a non-zero value
  bool watermark = false;
};

// Each flag stays false from the first failing step onwards. bound needs both exports and a
// non-null table, and the queries run only on an opened instance. dispose follows every successful
// get, and the module is freed on every path after it loaded.
Asked ask(const std::u16string &path, HANDLE printer) {
  Asked a;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return a;
  auto get = export_of<PFN_UICTRLGetInterface>(module, "UICTRLGetInterface");
  auto dispose = export_of<PFN_UICTRLDisposeInterface>(module, "UICTRLDisposeInterface");
  PVOID table = nullptr;
  if (get != nullptr && dispose != nullptr && get(UICTRL_INTERFACE, &table) != FALSE && table != nullptr) {
    a.bound = true;
    const auto *ops = static_cast<const UICTRLOPS *>(table);
    HANDLE instance = nullptr;
    a.opened = ops->Open(printer, &instance) != FALSE && instance != nullptr;
    if (a.opened) {
      DWORD value = 0;
      a.copy_guard = ops->Query(instance, UICTRL_CAP_COPY_GUARD, &value) != FALSE && value != 0;
      // Reset so a plug-in that fails capability 2 without writing cannot carry over its answer to
      // capability 1.
      value = 0;
      a.watermark = ops->Query(instance, UICTRL_CAP_WATERMARK, &value) != FALSE && value != 0;
      ops->Close(instance);
    }
    dispose(table);
  }
  FreeLibrary(module);
  return a;
}

// The install paths registered for "UIControl", in the registry's order.
std::vector<std::u16string> registered_plugins() {
  std::vector<std::u16string> paths;
  HKEY list = nullptr;
  // If the UIControl key does not exist, the list is empty.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\NORVE\\MelvPlugins\\UIControl", 0, KEY_READ, &list) != 0) return paths;
  WCHAR id[256];
  for (DWORD i = 0;; ++i) {
    // Reset each round because RegEnumKeyExW overwrites it with the length of the name it
    // returned.
    DWORD length = 256;
    if (RegEnumKeyExW(list, i, id, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
    HKEY entry = nullptr;
    // A subkey that cannot be opened is skipped rather than ending the enumeration.
    if (RegOpenKeyExW(list, id, 0, KEY_READ, &entry) != 0) continue;
    WCHAR path[260] = {};
    // Two bytes are held back so the zeroed buffer still ends in a null even if the stored value
    // lacks one.
    DWORD size = sizeof path - 2;
    if (RegQueryValueExW(entry, u"InstallPath", nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &size) == 0)
      paths.emplace_back(path);
    RegCloseKey(entry);
  }
  RegCloseKey(list);
  return paths;
}

class UiControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melv::test::write_platform_ini("[identity]\nadministrator = 1\n");
    // The fixture opens "Kestro A", the printer add_test_printer creates from a default
    // TestPrinter.
    ASSERT_TRUE(melv::test::add_test_printer({}));
    ASSERT_TRUE(OpenPrinterW(u"Kestro A", &printer_, nullptr));
  }
  void TearDown() override { ClosePrinter(printer_); }
  HANDLE printer_ = nullptr;
};

TEST_F(UiControlTest, OnePluginTakesTheCopyGuardTheOtherOnlyTheWatermark) {
  install_plugin(u"com.example.guard", u"C:\\Plugins\\guard.dll", "guard.ini", "CopyGuard = 1\n");
  install_plugin(u"com.example.mark", u"C:\\Plugins\\mark.dll", "mark.ini", "CopyGuard = 0\nWaterMark = 1\n");
  const auto paths = registered_plugins();
  // paths keeps the registry's enumeration order, which this test expects to put guard before
  // mark.
  ASSERT_EQ(paths.size(), 2u);
  const Asked guard = ask(paths[0], printer_);
  const Asked mark = ask(paths[1], printer_);
  EXPECT_TRUE(guard.bound && guard.opened && mark.bound && mark.opened);
  EXPECT_TRUE(guard.copy_guard);
  EXPECT_FALSE(guard.watermark);  // it does not answer capability 2
  EXPECT_FALSE(mark.copy_guard);  // it answers capability 1 with 0
  EXPECT_TRUE(mark.watermark);

  // Each line is one call as the plug-in recorded it. guard refuses capability 2 with error 50,
  // and mark answers capability 1 with value 0.
  const std::vector<std::string> guard_calls = {
      "UICTRLGetInterface 256 -> 1", "Open -> 1", "Query 1 value 1 -> 1", "Query 2 -> 0 error 50", "Close -> 1",
      "UICTRLDisposeInterface -> 1",
  };
  const std::vector<std::string> mark_calls = {
      "UICTRLGetInterface 256 -> 1", "Open -> 1", "Query 1 value 0 -> 1", "Query 2 value 1 -> 1", "Close -> 1",
      "UICTRLDisposeInterface -> 1",
  };
  EXPECT_EQ(melv::test::companion_calls("guard.dll"), guard_calls);
  EXPECT_EQ(melv::test::companion_calls("mark.dll"), mark_calls);
}

TEST_F(UiControlTest, APluginChecksWhatItIsGiven) {
  install_plugin(u"com.example.guard", u"C:\\Plugins\\guard.dll", "guard.ini", "CopyGuard = 1\n");
  HMODULE module = LoadLibraryW(u"C:\\Plugins\\guard.dll");
  ASSERT_NE(module, nullptr);
  auto get = export_of<PFN_UICTRLGetInterface>(module, "UICTRLGetInterface");
  PVOID table = nullptr;
  // An interface number other than UICTRL_INTERFACE fails with ERROR_INVALID_PARAMETER, and a null
  // table pointer fails too.
  EXPECT_FALSE(get(255, &table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(get(UICTRL_INTERFACE, nullptr));
  ASSERT_TRUE(get(UICTRL_INTERFACE, &table));
  const auto *ops = static_cast<const UICTRLOPS *>(table);
  HANDLE instance = nullptr;
  // A handle that is not an open printer is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(ops->Open(reinterpret_cast<HANDLE>(0x1234), &instance));  // no printer handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ops->Open(printer_, nullptr));
  ASSERT_TRUE(ops->Open(printer_, &instance));
  DWORD value = 0;
  EXPECT_FALSE(ops->Query(instance, UICTRL_CAP_COPY_GUARD, nullptr));
  EXPECT_FALSE(ops->Query(instance, 3, &value));  // no such capability
  EXPECT_TRUE(ops->Close(instance));
  // Once closed, an instance can be closed no further and queried no more.
  EXPECT_FALSE(ops->Close(instance));
  EXPECT_FALSE(ops->Query(instance, UICTRL_CAP_COPY_GUARD, &value));
  auto dispose = export_of<PFN_UICTRLDisposeInterface>(module, "UICTRLDisposeInterface");
  dispose(table);
  // The second dispose is recorded as returning 0 with error 87, the last line of the call record.
  dispose(table);  // once only
  const auto calls = melv::test::companion_calls("guard.dll");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "UICTRLDisposeInterface -> 0 error 87");
  FreeLibrary(module);
}

}  // namespace
