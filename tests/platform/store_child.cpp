// A second process for the cross-process registry and printer-data tests.
// It works in the state root named by MELVPLAT_ROOT (whose settings make it
// an administrator) and reports progress as one byte per step on standard
// output; reads print the value's text.
//
//   store_child regset SUBKEY NAME TEXT       HKLM\SUBKEY NAME = TEXT (REG_SZ)
//   store_child regget SUBKEY NAME            prints the value
//   store_child dataset PRINTER NAME TEXT     printer data NAME = TEXT (REG_SZ)
//   store_child dataget PRINTER NAME          prints the value
//   store_child many PRINTER PREFIX COUNT     PREFIX<n> = <n> for n < COUNT
//   store_child churn PRINTER NAME LENGTH     rewrites NAME with LENGTH copies of one digit, forever
//   store_child crash FAULT MODE ARGS...      sets the named fault, then runs ARGS
//   store_child job PRINTER BYTES             starts a job, writes BYTES x's as a page it ends and as one it does
//                                             not, reports its id, then waits to be killed
//   store_child ended PRINTER BYTES MODE      starts a job (collected by this process with MODE "collect",
//                                             else not), writes BYTES x's as a page, ends it, reports its id,
//                                             then waits to be killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {

std::u16string wide(const char *text) {
  std::u16string out;
  for (const char *p = text; *p != 0; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

std::string narrow(const std::u16string &text) {
  std::string out;
  for (const char16_t c : text) out += static_cast<char>(c);
  return out;
}

void progress() {
  const char dot = '.';
  if (::write(1, &dot, 1) != 1) std::exit(3);
}

int fail(const char *what, long code) {
  std::fprintf(stderr, "%s failed: %ld\n", what, code);
  return 1;
}

HANDLE open_printer(const char *name) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(wide(name).c_str(), &h, &defaults) ? h : nullptr;
}

DWORD set_text(HANDLE printer, const std::u16string &name, const std::u16string &text) {
  return SetPrinterDataW(printer, name.c_str(), REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * 2));
}

int run(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "crash" && argc > 4) {
    PlatTestSetFault(argv[2], std::atoi(argv[3]));
    return run(argc - 3, argv + 3);
  }
  if ((command == "regset" && argc == 5) || (command == "regget" && argc == 4)) {
    HKEY key = nullptr;
    const LONG opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(argv[2]).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, &key, nullptr);
    if (opened != ERROR_SUCCESS) return fail("RegCreateKeyExW", opened);
    if (command == "regset") {
      const std::u16string text = wide(argv[4]);
      const LONG r = RegSetValueExW(key, wide(argv[3]).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * 2));
      return r == ERROR_SUCCESS ? 0 : fail("RegSetValueExW", r);
    }
    WCHAR buffer[512] = {};
    DWORD size = sizeof buffer - 2;
    const LONG r = RegQueryValueExW(key, wide(argv[3]).c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    if (r != ERROR_SUCCESS) return fail("RegQueryValueExW", r);
    std::printf("%s", narrow(buffer).c_str());
    return 0;
  }
  HANDLE printer = argc > 2 ? open_printer(argv[2]) : nullptr;
  if (argc > 2 && printer == nullptr) return fail("OpenPrinterW", static_cast<long>(GetLastError()));
  if (command == "dataset" && argc == 5) {
    const DWORD r = set_text(printer, wide(argv[3]), wide(argv[4]));
    return r == ERROR_SUCCESS ? 0 : fail("SetPrinterDataW", r);
  }
  if (command == "dataget" && argc == 4) {
    WCHAR buffer[512] = {};
    DWORD needed = 0;
    const DWORD r = GetPrinterDataW(printer, wide(argv[3]).c_str(), nullptr, reinterpret_cast<LPBYTE>(buffer),
                                    sizeof buffer - 2, &needed);
    if (r != ERROR_SUCCESS) return fail("GetPrinterDataW", r);
    std::printf("%s", narrow(buffer).c_str());
    return 0;
  }
  if (command == "many" && argc == 5) {
    for (int i = 0; i < std::atoi(argv[4]); ++i) {
      const std::u16string n = wide(std::to_string(i).c_str());
      const DWORD r = set_text(printer, wide(argv[3]) + n, n);
      if (r != ERROR_SUCCESS) return fail("SetPrinterDataW", r);
    }
    return 0;
  }
  if (command == "job" && argc == 4) {
    DOC_INFO_1W doc{};
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (id == 0) return fail("StartDocPrinterW", static_cast<long>(GetLastError()));
    std::string bytes(static_cast<size_t>(std::atoi(argv[3])), 'x');
    DWORD written = 0;
    for (int page = 0; page < 2; ++page)
      if (!WritePrinter(printer, bytes.data(), static_cast<DWORD>(bytes.size()), &written))
        return fail("WritePrinter", static_cast<long>(GetLastError()));
      else if (page == 0 && !EndPagePrinter(printer))
        return fail("EndPagePrinter", static_cast<long>(GetLastError()));
    std::printf("%lu;", static_cast<unsigned long>(id));
    std::fflush(stdout);
    for (;;) ::pause();
  }
  if (command == "ended" && argc == 5) {
    DOC_INFO_1W doc{};
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (id == 0) return fail("StartDocPrinterW", static_cast<long>(GetLastError()));
    if (std::strcmp(argv[4], "collect") == 0 && !PlatSpoolerCollectJob(printer, id, TRUE))
      return fail("PlatSpoolerCollectJob", static_cast<long>(GetLastError()));
    std::string bytes(static_cast<size_t>(std::atoi(argv[3])), 'x');
    DWORD written = 0;
    if (!WritePrinter(printer, bytes.data(), static_cast<DWORD>(bytes.size()), &written) || !EndPagePrinter(printer) ||
        !EndDocPrinter(printer))
      return fail("the job", static_cast<long>(GetLastError()));
    std::printf("%lu;", static_cast<unsigned long>(id));
    std::fflush(stdout);
    for (;;) ::pause();
  }
  if (command == "jobs" && argc == 4) {
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
      DOC_INFO_1W doc{};
      if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        return fail("StartDocPrinterW", static_cast<long>(GetLastError()));
      DWORD written = 0;
      if (!WritePrinter(printer, const_cast<char *>("page"), 4, &written) || !EndDocPrinter(printer))
        return fail("the job", static_cast<long>(GetLastError()));
    }
    return 0;
  }
  if (command == "churn" && argc == 5) {
    const size_t length = static_cast<size_t>(std::atoi(argv[4]));
    for (unsigned generation = 0;; ++generation) {
      const DWORD r = set_text(printer, wide(argv[3]), std::u16string(length, static_cast<char16_t>(u'0' + generation % 10)));
      if (r != ERROR_SUCCESS) return fail("SetPrinterDataW", r);
      progress();
    }
  }
  std::fprintf(stderr, "store_child: bad arguments\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) { return run(argc, argv); }
