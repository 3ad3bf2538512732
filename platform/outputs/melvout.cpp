// "melvout.DLL", the project's own output library: the print stream of a
// document goes into the spooler job the caller opened, page by page, and
// ends as that job's file in the printer's port folder. plat/output.h tells
// its contract and its test faults.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "plat/errors.h"
#include "plat/module.h"
#include "plat/output.h"
#include "plat/spooler.h"
#include "plat/testing.h"

namespace {

// The state of one document.
struct Output {
  HANDLE printer;
  DWORD job;
  DWORD writes = 0;      // DrvSplWritePrinter calls so far
  bool spoiled = false;  // a write failed or was short: the job must not print
};

std::mutex live_lock;
std::set<Output *> &live() {
  static std::set<Output *> outputs;
  return outputs;
}

HMODULE own_module;

// Null with ERROR_INVALID_HANDLE unless `handle` is a live output.
Output *output_of(HANDLE handle) {
  std::lock_guard<std::mutex> guard(live_lock);
  const auto found = live().find(static_cast<Output *>(handle));
  if (found != live().end()) return *found;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool failing() { return PlatTestModuleFailing(own_module) != FALSE; }

// Whether the named fault picks this call, the `count`-th of its document.
bool picked(const char *fault, DWORD count) { return PlatTestFault(fault) == static_cast<LONG>(count); }

HANDLE no_output(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The status of a job of the printer, or false with the spooler's error.
bool job_status(HANDLE printer, DWORD job, DWORD &status) {
  DWORD needed = 0;
  if (GetJobW(printer, job, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::vector<BYTE> record(needed);
  if (!GetJobW(printer, job, 1, record.data(), needed, &needed)) return false;
  JOB_INFO_1W info;
  std::memcpy(&info, record.data(), sizeof info);
  status = info.Status;
  return true;
}

HANDLE start_doc(HANDLE hPrinter, DWORD JobId) {
  if (failing()) return no_output(ERROR_GEN_FAILURE);
  if (const LONG error = PlatTestFault(PLAT_FAULT_MELVOUT_START); error != 0) return no_output(static_cast<DWORD>(error));
  // The job must be open on that printer.
  DWORD status = 0;
  if (!job_status(hPrinter, JobId, status)) return nullptr;
  if ((status & JOB_STATUS_SPOOLING) == 0) return no_output(ERROR_INVALID_PARAMETER);
  auto *output = new Output{hPrinter, JobId};
  std::lock_guard<std::mutex> guard(live_lock);
  live().insert(output);
  return output;
}

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) own_module = hinstDLL;
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

PLATAPI HANDLE WINAPI DrvSplStartDocEx(HANDLE hPrinter, DWORD JobId) { return start_doc(hPrinter, JobId); }

PLATAPI HANDLE WINAPI DrvSplStartDoc(HANDLE hPrinter, DWORD JobId) { return start_doc(hPrinter, JobId); }

PLATAPI BOOL WINAPI DrvSplStartPage(HANDLE hOutput) {
  Output *output = output_of(hOutput);
  if (output == nullptr) return FALSE;
  if (failing()) return fail(ERROR_GEN_FAILURE);
  return StartPagePrinter(output->printer);
}

PLATAPI BOOL WINAPI DrvSplWritePrinter(HANDLE hOutput, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  Output *output = output_of(hOutput);
  if (output == nullptr) return FALSE;
  if (pBuf == nullptr && cbBuf > 0) return fail(ERROR_INVALID_PARAMETER);
  const DWORD call = ++output->writes;
  if (failing()) {
    output->spoiled = true;
    return fail(ERROR_GEN_FAILURE);
  }
  if (picked(PLAT_FAULT_MELVOUT_WRITE_FAIL, call)) {
    output->spoiled = true;
    return fail(ERROR_WRITE_FAULT);
  }
  const bool short_write = picked(PLAT_FAULT_MELVOUT_WRITE_SHORT, call);
  const DWORD count = short_write ? cbBuf / 2 : cbBuf;
  const BOOL written = WritePrinter(output->printer, pBuf, count, pcWritten);
  if (!written || *pcWritten != cbBuf) output->spoiled = true;
  return written;
}

PLATAPI BOOL WINAPI DrvSplEndPage(HANDLE hOutput) {
  Output *output = output_of(hOutput);
  if (output == nullptr) return FALSE;
  if (failing()) return fail(ERROR_GEN_FAILURE);
  if (const LONG error = PlatTestFault(PLAT_FAULT_MELVOUT_ENDPAGE); error != 0) return fail(static_cast<DWORD>(error));
  return EndPagePrinter(output->printer);
}

PLATAPI BOOL WINAPI DrvSplEndDoc(HANDLE hOutput) {
  Output *output = output_of(hOutput);
  if (output == nullptr) return FALSE;
  if (output->spoiled) {
    AbortPrinter(output->printer);
    return fail(ERROR_WRITE_FAULT);
  }
  if (failing()) return fail(ERROR_GEN_FAILURE);
  return EndDocPrinter(output->printer);
}

PLATAPI void WINAPI DrvSplClose(HANDLE hOutput) {
  std::lock_guard<std::mutex> guard(live_lock);
  if (live().erase(static_cast<Output *>(hOutput)) != 0) delete static_cast<Output *>(hOutput);
}

}  // extern "C"
