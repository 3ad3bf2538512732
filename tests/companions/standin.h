/* What every stand-in companion shares: a DllMain that keeps the module
 * handle, and the test's "failing" mode (PlatTestModuleFailing: named fault
 * PLAT_FAULT_COMPANION_FAILING "<file name in lower case>", which
 * melv::test::install_companion sets). A stand-in answers its contract's
 * failure in every export while that mode is on. */
#ifndef MELV_STANDIN_H
#define MELV_STANDIN_H

#include "plat/platform.h"
#include "plat/testing.h"
#include "standin_faults.h"

static HMODULE standin_module;

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) standin_module = hinstDLL;
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

static inline BOOL standin_failing(void) { return PlatTestModuleFailing(standin_module); }

/* A value a test chose through a named fault, else the default. */
static inline DWORD standin_answer(const char *fault, DWORD fallback) {
  const LONG value = PlatTestFault(fault);
  return value != 0 ? (DWORD)value : fallback;
}

#endif
