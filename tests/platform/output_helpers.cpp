// The output library and a job for the output tests.
#include "output_helpers.hpp"

#include <cstdio>

#include "companions.hpp"
#include "fresh_root.hpp"
#include "spooler_helpers.hpp"

namespace melv::test {

std::u16string driver_file(std::u16string_view file) {
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  // A null server and environment ask for the local driver folder. On failure an empty string is
  // returned, so callers get an empty path.
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  return std::u16string(folder) + u"\\3\\" + std::u16string(file);
}

bool OutputLibrary::load() {
  const std::u16string path = driver_file(u"melvout.DLL");
  install_module(path, MELV_OUTPUT_LIBRARY);
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) return false;
  const auto bind = [&](auto &slot, const char *name) {
    // Casts to the slot's own pointer type, so one lambda serves every export.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module, name));
    return slot != nullptr;
  };
  // && stops at the first missing export, leaving later slots null. The module stays loaded and
  // the destructor frees it.
  return bind(start_doc, "DrvSplStartDoc") && bind(start_doc_ex, "DrvSplStartDocEx") &&
         bind(start_page, "DrvSplStartPage") && bind(write, "DrvSplWritePrinter") && bind(end_page, "DrvSplEndPage") &&
         bind(end_doc, "DrvSplEndDoc") && bind(close, "DrvSplClose");
}

OutputLibrary::~OutputLibrary() {
  if (module != nullptr) FreeLibrary(module);
}

bool OpenJob::start(const std::u16string &port_folder, const std::u16string &name) {
  TestPrinter test;
  test.name = name;
  test.port = port_folder;
  // If OpenPrinterW or StartDocPrinterW fails after opening, the destructor still closes printer.
  if (!add_test_printer(test) || !OpenPrinterW(name.c_str(), &printer, nullptr)) return false;
  port = host_path(port_folder);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Output"), nullptr, nullptr};
  id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  return id != 0;
}

std::filesystem::path OpenJob::job_file() const {
  char name[32];
  // Zero-pads the job id to five digits, so id 7 gives "00007.prn". Larger ids print in full.
  std::snprintf(name, sizeof name, "%05u.prn", static_cast<unsigned>(id));
  return port / name;
}

std::filesystem::path OpenJob::record_file() const {
  char name[32];
  std::snprintf(name, sizeof name, "%05u.job", static_cast<unsigned>(id));
  return port / name;
}

OpenJob::~OpenJob() {
  if (printer != nullptr) ClosePrinter(printer);
}

}  // namespace melv::test
