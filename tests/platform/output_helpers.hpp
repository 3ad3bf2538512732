// The project's output library and sample filter installed in the driver
// folder of a test printer, and a job open on it.
#pragma once

#include <filesystem>
#include <string>

#include "plat/module.h"
#include "plat/output.h"
#include "plat/spooler.h"

namespace melv::test {

// "<driver folder>\3\<file>" as a platform path.
std::u16string driver_file(std::u16string_view file);

// The output library's exports, loaded by platform name.
struct OutputLibrary {
  HMODULE module = nullptr;
  PFN_DrvSplStartDoc start_doc = nullptr;
  PFN_DrvSplStartDoc start_doc_ex = nullptr;
  PFN_DrvSplStartPage start_page = nullptr;
  PFN_DrvSplWritePrinter write = nullptr;
  PFN_DrvSplEndPage end_page = nullptr;
  PFN_DrvSplEndDoc end_doc = nullptr;
  PFN_DrvSplClose close = nullptr;

  // Installs the project's melvout.DLL into the driver folder and loads it
  // from there; false when a step fails.
  bool load();
  ~OutputLibrary();
};

// A printer whose port is `port` (a platform folder), opened with a job
// started; the job file's host path once it is written.
struct OpenJob {
  HANDLE printer = nullptr;
  DWORD id = 0;
  std::filesystem::path port;

  bool start(const std::u16string &port_folder, const std::u16string &name = u"Kestro A");
  std::filesystem::path job_file() const;
  std::filesystem::path record_file() const;
  ~OpenJob();
};

}  // namespace melv::test
