// A second process for the job-control tests: it loads "NRVJC64.DLL" from
// the driver folder of the state root named by MELVPLAT_ROOT, as a driver in
// another process does, and sets one value again and again.
//
//   jobcontrol_child PRINTER CODE PREFIX COUNT   CODE = PREFIX<n> for n < COUNT
//
// It stops itself (SIGSTOP) once the connection is open, before the first
// set, so that a test can let several of them go at one moment.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/spooler.h"

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: jobcontrol_child PRINTER CODE PREFIX COUNT\n");
    return 2;
  }
  const auto wide = [](const std::string &text) { return std::u16string(text.begin(), text.end()); };
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  // Every way out names its step, for a test that fails now and then.
  const auto failed = [](const char *step, unsigned long error) {
    std::fprintf(stderr, "%s failed: %lu\n", step, error);
    return 3;
  };
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return failed("the driver folder", GetLastError());
  HMODULE library = LoadLibraryW((std::u16string(folder) + u"\\3\\NRVJC64.DLL").c_str());
  if (library == nullptr) return failed("loading the library", GetLastError());
  auto get = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(library, "JCGetInterface"));
  PVOID table = nullptr;
  if (get == nullptr) return failed("JCGetInterface", GetLastError());
  if (const DWORD r = get(JC_INTERFACE_JOB_CONTROL, &table); r != 0) return failed("the interface", r);
  const auto &ops = *static_cast<const JOBCONTROLOPS *>(table);
  HANDLE connection = nullptr;
  if (const DWORD r = ops.Open(wide(argv[1]).c_str(), &connection); r != 0) return failed("Open", r);
  ::raise(SIGSTOP);
  const DWORD code = static_cast<DWORD>(std::atoi(argv[2]));
  for (int n = 0; n < std::atoi(argv[4]); ++n) {
    const std::u16string value = wide(argv[3] + std::to_string(n));
    const DWORD r = ops.SetValue(connection, code, JC_KIND_TEXT, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2));
    if (r != 0) {
      std::fprintf(stderr, "set %u failed: %u\n", static_cast<unsigned>(code), static_cast<unsigned>(r));
      return 1;
    }
  }
  if (const DWORD r = ops.Close(connection); r != 0) return failed("Close", r);
  FreeLibrary(library);
  return 0;
}
