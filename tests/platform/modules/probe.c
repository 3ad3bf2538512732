/* A library for the module tests. Its DllMain appends each call to the named
 * fault PROBE_FAULT_EVENTS "<tag>" as a decimal digit (1 attach, 2 detach),
 * so the order stays readable after the library is gone; PROBE_FAULT_REFUSE
 * "<tag>" makes it refuse the attach. Built twice, with tags 1 and 2, so that two libraries
 * that both export DllMain can be loaded side by side. */
#include "plat/platform.h"
#include "plat/testing.h"
#include "probe_faults.h"

#define PROBE_TEXT2(x) #x
#define PROBE_TEXT(x) PROBE_TEXT2(x)
#define PROBE_EVENTS PROBE_FAULT_EVENTS PROBE_TEXT(PROBE_TAG)
#define PROBE_REFUSE PROBE_FAULT_REFUSE PROBE_TEXT(PROBE_TAG)

static HMODULE received;
static WCHAR own_name[MAX_PATH];

static void record(LONG event) { PlatTestSetFault(PROBE_EVENTS, PlatTestFault(PROBE_EVENTS) * 10 + event); }

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) {
    received = hinstDLL;
    if (GetModuleFileNameW(hinstDLL, own_name, MAX_PATH) == 0) own_name[0] = 0;
    record(1);
    return PlatTestFault(PROBE_REFUSE) == 0;
  }
  if (fdwReason == DLL_PROCESS_DETACH) record(2);
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

/* The handle DllMain received. */
PLATAPI HMODULE ProbeModule(void) { return received; }
/* The handle the glue keeps for the library. */
PLATAPI HMODULE ProbeGlueModule(void) { return PlatOwnModule(); }
/* The file name DllMain found for itself. */
PLATAPI const WCHAR *ProbeOwnName(void) { return own_name; }
PLATAPI int ProbeTag(void) { return PROBE_TAG; }
