// Modules: loading libraries by platform name and by bare name, their
// exports, references and DllMain calls, file names, and modules outside the
// state root.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "modules/probe_faults.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/testing.h"

namespace {

using melv::test::install_module;

// Passed both to install_module and straight to dlopen, so it must name a library file that the
// host's dlopen can open as it stands.
constexpr const char *kProbe = MELV_MODULE_PROBE_1;

// The events probe 1's DllMain recorded: digits, 1 attach, 2 detach.
LONG probe_events() { return PlatTestFault(PROBE_FAULT_EVENTS "1"); }

// Gives null for an export the library lacks, and the tests call the result at once, so use it
// only for exports the probe surely has.
template <typename Fn>
Fn export_of(HMODULE module, const char *name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// GetModuleFileNameW returns the buffer size when it has to cut the name. So n equal to MAX_PATH
// yields an empty string, as does a failed call returning 0. The 31-character image name, for
// example, comes back whole.
std::u16string file_name_of(HMODULE module) {
  WCHAR buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
  return std::u16string(buffer, n < MAX_PATH ? n : 0);
}

// A failing call's result and error together.
struct Failure {
  bool failed;
  DWORD error;
  // The defaulted comparison checks both fields, so EXPECT_EQ on a Failure shows a wrong result
  // and a wrong error together.
  bool operator==(const Failure &) const = default;
};
// Clears the last error first, so a stale code cannot pass for this call's. A load that succeeds
// is freed at once, so no reference outlives the check.
Failure load_failure(const char16_t *name) {
  SetLastError(0);
  HMODULE module = LoadLibraryW(name);
  if (module != nullptr) FreeLibrary(module);
  return {module == nullptr, GetLastError()};
}

TEST(Modules, InstalledLibraryLoadsWithItsOwnExportsAndDllMainCalls) {
  // The lookup ignores case: the installed spelling is loaded through an upper-case path and is
  // reported back unchanged below.
  install_module(u"C:\\Windows\\system32\\probe.dll", kProbe);
  HMODULE module = LoadLibraryW(u"C:\\WINDOWS\\System32\\PROBE.DLL");
  ASSERT_NE(module, nullptr);
  // A single digit 1: DllMain ran one attach during the load.
  EXPECT_EQ(probe_events(), 1);
  EXPECT_EQ(export_of<HMODULE (*)()>(module, "ProbeModule")(), module);  // DllMain's handle is the load base
  // The handle the glue keeps and the one LoadLibraryW returns are the same.
  EXPECT_EQ(export_of<HMODULE (*)()>(module, "ProbeGlueModule")(), module);
  EXPECT_EQ(std::u16string(export_of<const WCHAR *(*)()>(module, "ProbeOwnName")()),
            u"C:\\Windows\\system32\\probe.dll");
  // Both DllMain's own lookup and this one report the spelling given to install_module, not the
  // one used to load it.
  EXPECT_EQ(file_name_of(module), u"C:\\Windows\\system32\\probe.dll");
  EXPECT_EQ(export_of<int (*)()>(module, "ProbeTag")(), 1);

  // A missing export, and one that only a dependency (the layer) has.
  for (const char *name : {"NoSuchExport", "GetLastError"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    // GetProcAddress looks only at the module's own exports, so a function the library imports
    // from the layer still fails with ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);  // no ordinals

  EXPECT_EQ(GetModuleHandleW(u"probe.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  // record multiplies the stored value by ten and adds the event, so an attach then a detach reads
  // 12.
  EXPECT_EQ(probe_events(), 12);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"probe.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Once the last reference is gone the old handle is stale: FreeLibrary calls it an invalid
  // handle, while GetModuleHandleW and GetProcAddress report the module as not found.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(module, "ProbeTag"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, EveryLoadHoldsAReferenceAndTheLastFreeDetaches) {
  install_module(u"C:\\Windows\\system32\\probe.dll", kProbe);
  HMODULE first = LoadLibraryW(u"C:\\Windows\\system32\\probe.dll");
  // A bare name without extension gets ".dll" appended and resolves to the copy already loaded, so
  // both calls share one module and one attach.
  HMODULE second = LoadLibraryW(u"probe");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(probe_events(), 1);  // mapped once, attached once
  EXPECT_TRUE(FreeLibrary(first));
  // The first free drops only one of two references: no detach, and the module still answers to
  // its full path in another case.
  EXPECT_EQ(probe_events(), 1);
  EXPECT_EQ(GetModuleHandleW(u"C:\\windows\\SYSTEM32\\probe.dll"), first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(probe_events(), 12);
}

TEST(Modules, RefusedAttachUnloadsAndFails) {
  install_module(u"C:\\Windows\\system32\\probe.dll", kProbe);
  // With this fault set to 1, DllMain returns FALSE from the attach.
  PlatTestSetFault(PROBE_FAULT_REFUSE "1", 1);
  EXPECT_EQ(load_failure(u"probe.dll"), (Failure{true, ERROR_DLL_INIT_FAILED}));
  EXPECT_EQ(probe_events(), 12);  // the platform's detach after a refused attach
  EXPECT_EQ(GetModuleHandleW(u"probe.dll"), nullptr);

  PlatTestSetFault(PROBE_FAULT_REFUSE "1", 0);
  HMODULE module = LoadLibraryW(u"probe.dll");
  ASSERT_NE(module, nullptr);
  // The fault keeps its value across loads, so the new attach appends to the earlier 12: 12 * 10 +
  // 1 = 121.
  EXPECT_EQ(probe_events(), 121);
  FreeLibrary(module);
}

TEST(Modules, FailedLoadsGiveThePlatformsErrors) {
  // A file that exists but is not a shared object, so the loader finds it and rejects its format.
  melv::test::write_file("drives/c/Windows/system32/text.dll", "not a shared object");
  install_module(u"C:\\Windows\\system32\\broken.dll", MELV_MODULE_BROKEN);
  install_module(u"C:\\Windows\\system32\\roomless.dll", MELV_MODULE_ROOMLESS);
  // Three characters of drive prefix, MAX_PATH letters and ".dll" make a name well over MAX_PATH.
  const std::u16string too_long = u"C:\\" + std::u16string(MAX_PATH, u'a') + u".dll";
  const struct {
    const char16_t *name;
    DWORD error;
  } cases[] = {
      {u"C:\\Windows\\system32\\absent.dll", ERROR_MOD_NOT_FOUND},
      {u"absent", ERROR_MOD_NOT_FOUND},
      {u"C:\\NoFolder\\probe.dll", ERROR_MOD_NOT_FOUND},
      {u"Q:\\probe.dll", ERROR_MOD_NOT_FOUND},
      {u"\\\\server\\share\\probe.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\Windows", ERROR_MOD_NOT_FOUND},  // a folder (looked for as Windows.dll)
      {u"C:\\bad|name.dll", ERROR_INVALID_NAME},
      {too_long.c_str(), ERROR_FILENAME_EXCED_RANGE},
      {u"", ERROR_INVALID_PARAMETER},
      {nullptr, ERROR_INVALID_PARAMETER},
      {u"text.dll", ERROR_BAD_EXE_FORMAT},
      {u"broken.dll", ERROR_PROC_NOT_FOUND},  // one of its own imports is missing
      {u"roomless.dll", ERROR_NOT_ENOUGH_MEMORY},  // no address space holds it
  };
  // The message guards the null case, since the list holds a null name.
  for (const auto &c : cases)
    EXPECT_EQ(load_failure(c.name), (Failure{true, c.error})) << (c.name ? melv::test::narrow(c.name) : "null");
}

TEST(Modules, BareNamesFollowTheSearchOrder) {
  // The image path sets the first folder searched. The path list starts with a missing folder and
  // a relative entry, which the search must pass over before C:\Tools.
  melv::test::write_platform_ini(
      "[process]\nimage_path = C:\\App\\host.exe\npath = C:\\Missing;relative;C:\\Tools\\\n");
  const std::vector<std::u16string> order = {
      u"C:\\App\\probe.dll",              // image folder
      u"C:\\Windows\\system32\\probe.dll",  // system folder
      u"C:\\Windows\\probe.dll",          // Windows folder
      u"C:\\Tools\\probe.dll",            // PATH, after entries that lead nowhere
  };
  for (const auto &place : order) install_module(place, kProbe);
  // Each round loads by bare name, expects the earliest place still present, then deletes that
  // copy so the next round must fall through to the following place.
  for (const auto &place : order) {
    HMODULE module = LoadLibraryW(u"PROBE");
    ASSERT_NE(module, nullptr) << melv::test::narrow(place);
    EXPECT_EQ(file_name_of(module), place);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(DeleteFileW(place.c_str()));
  }
  // With every copy deleted, the bare name matches nothing.
  EXPECT_EQ(load_failure(u"probe"), (Failure{true, ERROR_MOD_NOT_FOUND}));
}

TEST(Modules, ALoadedModuleAnswersItsBareNameFirst) {
  install_module(u"C:\\Tools\\probe.dll", kProbe);
  install_module(u"C:\\Windows\\system32\\probe.dll", kProbe);
  HMODULE tools = LoadLibraryW(u"C:\\Tools\\probe.dll");
  ASSERT_NE(tools, nullptr);
  // A loaded module with the same base name wins over the search order, although the system folder
  // would otherwise come before C:\Tools.
  HMODULE by_name = LoadLibraryW(u"probe.dll");
  EXPECT_EQ(by_name, tools);
  EXPECT_EQ(file_name_of(by_name), u"C:\\Tools\\probe.dll");
  FreeLibrary(by_name);
  FreeLibrary(tools);

  // A full path names that file only.
  HMODULE system = LoadLibraryW(u"C:\\Windows\\system32\\probe.dll");
  ASSERT_NE(system, nullptr);
  // Both references to the C:\Tools copy are freed, and a loaded module of the same base name
  // elsewhere does not answer to this full path.
  EXPECT_EQ(GetModuleHandleW(u"C:\\Tools\\probe.dll"), nullptr);
  FreeLibrary(system);
}

TEST(Modules, ExtensionsAndAnsiNames) {
  install_module(u"C:\\Windows\\system32\\noext", kProbe);
  HMODULE module = LoadLibraryW(u"noext.");  // a trailing dot: no ".dll" added
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(file_name_of(module), u"C:\\Windows\\system32\\noext");
  FreeLibrary(module);
  // Without the trailing dot ".dll" is appended, and no noext.dll exists.
  EXPECT_EQ(load_failure(u"noext"), (Failure{true, ERROR_MOD_NOT_FOUND}));

  // ANSI names are converted with the code page set here, so LoadLibraryA must reach the same
  // folder as the wide name installed below.
  melv::test::write_platform_ini("[system]\nansi_code_page = 932\n");
  const std::u16string folder = u"C:\\\u30c7\u30fc\u30bf\\probe.dll";  // "data" in katakana
  install_module(folder, kProbe);
  module = LoadLibraryA("C:\\\x83\x66\x81\x5b\x83\x5e\\probe.dll");  // the same, in Shift-JIS
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(file_name_of(module), folder);
  FreeLibrary(module);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 265 characters, over MAX_PATH; the ANSI call enforces the limit too.
  EXPECT_EQ(LoadLibraryA(std::string(MAX_PATH + 5, 'a').c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(Modules, LibrariesWithoutDllMainLoadToo) {
  // Installed in upper case and loaded in lower case; the reported name keeps the installed
  // spelling.
  install_module(u"C:\\Driver\\PLAINUS.DLL", MELV_MODULE_PLAIN);
  HMODULE module = LoadLibraryW(u"C:\\Driver\\plainus.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(file_name_of(module), u"C:\\Driver\\PLAINUS.DLL");
  EXPECT_EQ(export_of<int (*)()>(module, "PlainAnswer")(), 42);
  // A bare name without extension finds the loaded library by its base name.
  EXPECT_EQ(GetModuleHandleW(u"plainus"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"plainus"), nullptr);
}

TEST(Modules, TheImageIsTheSettingsImagePath) {
  std::u16string spooler = u"C:\\Windows\\system32\\spoolsv.exe";
  // With no image path in the settings, the image is reported as the spooler.
  EXPECT_EQ(file_name_of(nullptr), spooler);
  // Settings written during a test take effect for the very next calls.
  melv::test::write_platform_ini("[process]\nimage_path = C:\\Windows\\splwow64.exe\n");
  HMODULE image = GetModuleHandleW(nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(file_name_of(image), u"C:\\Windows\\splwow64.exe");
  EXPECT_EQ(file_name_of(nullptr), u"C:\\Windows\\splwow64.exe");
  EXPECT_EQ(GetModuleHandleW(u"SPLWOW64.EXE"), image);
  EXPECT_EQ(GetModuleHandleW(u"C:\\windows\\splwow64.exe"), image);
  // The image's own symbols are not offered through GetProcAddress.
  EXPECT_EQ(GetProcAddress(image, "main"), nullptr);
  EXPECT_TRUE(FreeLibrary(image));  // the image stays
  EXPECT_EQ(GetModuleHandleW(nullptr), image);
}

TEST(Modules, FileNameBufferSizes) {
  const std::u16string name = u"C:\\Windows\\system32\\spoolsv.exe";
  const auto size = static_cast<DWORD>(name.size());
  WCHAR buffer[MAX_PATH];
  SetLastError(0);
  // The name has 31 characters; a buffer of 32 holds it and its terminator, and the call returns
  // 31 with no error.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, size + 1), size);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(buffer), name);

  // A buffer of 31 gets 30 characters and a terminator, yet the call returns 31, the buffer size;
  // file_name_of relies on this to spot a cut name.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, size), size);  // one short: cut and terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buffer), name.substr(0, size - 1));

  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  int local = 0;
  // An address inside no module, here a stack variable, is not a module handle.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&local), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, LoadAndEntryFaultsOfTheTestControls) {
  install_module(u"C:\\Windows\\system32\\probe.dll", kProbe);
  // The load fault is keyed by the lower-case base name yet matches a load through a full path in
  // other case; its value becomes the load's error.
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "probe.dll", ERROR_ACCESS_DENIED);
  EXPECT_EQ(load_failure(u"C:\\Windows\\system32\\PROBE.dll"), (Failure{true, ERROR_ACCESS_DENIED}));
  // The fault stops the load before DllMain runs.
  EXPECT_EQ(probe_events(), 0);
  PlatTestSetFault(PLAT_FAULT_MODULE_LOAD "probe.dll", 0);

  // The export fault, keyed as module!export, hides only that one export; the others still
  // resolve.
  PlatTestSetFault(PLAT_FAULT_MODULE_PROC "probe.dll!ProbeTag", 1);
  HMODULE module = LoadLibraryW(u"probe");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "ProbeTag"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(module, "ProbeModule"), nullptr);
  FreeLibrary(module);
}

// A library outside the state root, opened with plain dlopen: its handle
// works with the module functions, and its reserved name reads its own file
// and nothing else, while it is loaded.
TEST(Modules, ModulesOutsideTheRootGetAReservedReadOnlyName) {
  // Bypasses LoadLibraryW entirely; the module-entry glue still runs DllMain on the attach.
  void *dl = dlopen(kProbe, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dl, nullptr) << dlerror();
  EXPECT_EQ(probe_events(), 1);
  auto probe_module = reinterpret_cast<HMODULE (*)()>(dlsym(dl, "ProbeModule"));
  ASSERT_NE(probe_module, nullptr);
  HMODULE module = probe_module();
  const std::u16string name = file_name_of(module);
  // The layer gives it a name under a reserved network folder whose last part is the library's own
  // file name.
  ASSERT_EQ(name.rfind(u"\\\\melvhost\\modules\\", 0), 0u) << melv::test::narrow(name);
  const std::u16string file = std::filesystem::path(kProbe).filename().u16string();
  EXPECT_EQ(name.substr(name.rfind(u'\\') + 1), file);
  EXPECT_LT(name.size(), static_cast<size_t>(MAX_PATH));

  HANDLE reading = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);
  char head[4] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(reading, head, 4, &got, nullptr));
  // Reading through the reserved name yields the library file itself, which starts with the ELF
  // magic.
  EXPECT_EQ(std::string(head, got), "\x7f" "ELF");
  CloseHandle(reading);
  SetLastError(0);
  EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Writing and deleting are both refused, so the name is read-only.
  EXPECT_FALSE(DeleteFileW(name.c_str()));
  const std::u16string folder = name.substr(0, name.rfind(u'\\'));
  // The reserved folder shows no other file and is not an entry of its own.
  EXPECT_EQ(GetFileAttributesW((folder + u"\\other.dll").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);

  // The module functions take it; only LoadLibraryW's own references can be freed.
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module, "ProbeModule")), reinterpret_cast<void *>(probe_module));
  EXPECT_EQ(GetModuleHandleW(file.c_str()), module);
  // dlopen's reference is not one of LoadLibraryW's, so FreeLibrary has nothing to release.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Loading by the reserved name adds a LoadLibraryW reference to the same module; freeing it
  // succeeds without a detach, since dlopen's hold remains.
  HMODULE again = LoadLibraryW(name.c_str());
  EXPECT_EQ(again, module);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(probe_events(), 1);

  dlclose(dl);
  // dlclose drops the last hold, DllMain detaches, and the reserved name stops resolving.
  EXPECT_EQ(probe_events(), 12);
  EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
