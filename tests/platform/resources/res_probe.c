/* A library with resources for the resource tests: it reads its own strings
 * and its own version record through its module handle and file name, as
 * devdata does, also when a program opens it with plain dlopen. */
#include "plat/platform.h"

static HMODULE own;

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) own = hinstDLL;
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

PLATAPI HMODULE ResProbeModule(void) { return own; }

PLATAPI int ResProbeString(UINT id, LPWSTR buffer, int capacity) { return LoadStringW(own, id, buffer, capacity); }

/* The fixed file version of the library's own file; 0 or the error. */
PLATAPI DWORD ResProbeVersion(DWORD *ms, DWORD *ls) {
  WCHAR path[MAX_PATH];
  if (GetModuleFileNameW(own, path, MAX_PATH) == 0) return GetLastError();
  const DWORD size = GetFileVersionInfoSizeW(path, NULL);
  if (size == 0) return GetLastError();
  void *block = GlobalAlloc(GMEM_FIXED, size);
  if (block == NULL) return GetLastError();
  DWORD error = 0;
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT length = 0;
  if (!GetFileVersionInfoW(path, 0, size, block) || !VerQueryValueW(block, u"\\", (LPVOID *)&fixed, &length)) {
    error = GetLastError();
  } else {
    *ms = fixed->dwFileVersionMS;
    *ls = fixed->dwFileVersionLS;
  }
  GlobalFree(block);
  return error;
}
