// An output library that only counts the bytes of the stream, installed as a
// printer's "melvout.DLL" by the main job's benchmark: the driver's time
// without the spooler's file.
#include <atomic>

#include "plat/module.h"
#include "plat/output.h"

namespace {

std::atomic<unsigned long long> g_bytes{0};
int g_handle;

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
PLAT_MODULE_ENTRY(DllMain)

PLATAPI HANDLE WINAPI DrvSplStartDocEx(HANDLE, DWORD) { return &g_handle; }
PLATAPI HANDLE WINAPI DrvSplStartDoc(HANDLE, DWORD) { return &g_handle; }
PLATAPI BOOL WINAPI DrvSplStartPage(HANDLE) { return TRUE; }
PLATAPI BOOL WINAPI DrvSplWritePrinter(HANDLE, LPVOID, DWORD cbBuf, LPDWORD pcWritten) {
  g_bytes += cbBuf;
  *pcWritten = cbBuf;
  return TRUE;
}
PLATAPI BOOL WINAPI DrvSplEndPage(HANDLE) { return TRUE; }
PLATAPI BOOL WINAPI DrvSplEndDoc(HANDLE) { return TRUE; }
PLATAPI void WINAPI DrvSplClose(HANDLE) {}
// For the benchmark: the bytes counted so far.
PLATAPI unsigned long long WINAPI CountingOutputBytes() { return g_bytes; }
}
