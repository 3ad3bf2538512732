/* Controls that let tests reach every branch of the driver: a fresh state
 * root, allocation failures, the manual clock and named faults. Exported like
 * the rest of the layer; nothing in the driver calls them. */
#ifndef PLAT_TESTING_H
#define PLAT_TESTING_H

#include "plat/types.h"

PLAT_EXTERN_C_BEGIN

/* Points the layer at another state root (NULL: back to MELVPLAT_ROOT or the
 * default) and drops every cached fact read from the old one. */
PLATAPI void PlatTestSetRoot(const char *root);
/* The state root in use, as a UTF-8 path. */
PLATAPI const char *PlatTestRoot(void);
/* Clears allocation failures and counts, the clock offset, named faults, the
 * environment, the settings cache and the calling thread's spooler event. */
PLATAPI void PlatTestReset(void);
/* Makes the next call read platform.ini again. The layer looks for changes of
 * the file no more than every 100 ms, so a test that has just written it says
 * so (melv::test::write_platform_ini does). */
PLATAPI void PlatTestReloadSettings(void);

/* Fails the n-th counted allocation from now on (1 = the next one); with
 * all_after, that one and every later one. n = 0 stops failing. */
PLATAPI void PlatTestFailAllocation(LONG n, BOOL all_after);
/* Counted allocations (every successful or failed call of the layer's
 * allocators) since the last reset. */
PLATAPI LONG PlatTestAllocationCount(void);
/* Blocks of the layer's allocators that are not yet freed. */
PLATAPI LONG PlatTestLiveBlocks(void);

/* Moves the manual clock forward (tick count, local and system time alike). */
PLATAPI void PlatTestAdvanceClock(DWORD milliseconds);

/* Named faults: a value of 0 clears the fault. The names are the layer's own
 * ("spooler.GetPrinter", "module.load:<file name>", ...); each call that honours a
 * fault documents its name. */
PLATAPI void PlatTestSetFault(const char *name, LONG value);
PLATAPI LONG PlatTestFault(const char *name);

/* Makes the n-th call from now (1 = the next one) of a platform function fail
 * with the given last error, once. With a path, only calls on that platform
 * path count (compared as the layer compares paths); NULL counts every call.
 * n = 0 clears the rule of that function. Functions that honour it say so:
 * "CreateFileW", "WriteFile", "MoveFileExW" and "WritePrivateProfile" (both
 * profile writers). */
PLATAPI void PlatTestFailCall(const char *function, LONG n, LPCWSTR path, DWORD error);

/* Stand-in companion libraries (tests/companions/) call this in each export:
 * TRUE while named fault "companion.failing:<the module's file name in lower
 * case>" is set, when they answer as their contract's failure says. */
PLATAPI BOOL PlatTestModuleFailing(HMODULE hModule);

/* Marks the calling thread as running a spooler event (on) or not (off), as
 * the spooler runs a driver's printer events: only then do
 * RevertToPrinterSelf and ImpersonatePrinterClient (plat/spooler.h) work.
 * Either call drops an identity the thread had reverted to. */
PLATAPI void PlatTestSpoolerEvent(BOOL on);

/* Named fault "file.coarse_ctime_ms": the layer reads files' change times as
 * if the host's file clock moved in ticks of that many milliseconds (1 to
 * 1000), as older kernels' does, so tests reach the cache's guard against
 * changes within one tick. */

/* Named fault "file.settled_at_once": the layer's cache of parsed files (ini
 * files, registry and spooler stores) trusts a file's stamp as soon as it has
 * read it, instead of after the file has been unchanged for 10 ms; only for
 * a single process that replaces each file it changes outside the layer by a
 * new file (a new inode), as the fuzz targets do. */

/* Named fault "profile.write.crash", for child processes of crash tests: a
 * profile write kills its own process with SIGKILL after writing half of the
 * new file (value 1) or all of it but before putting it in place (value 2).
 * Named fault "file.replace.stop": every whole-file replacement of the layer
 * (ini files, registry and spooler stores, copies) stops its own process
 * with SIGSTOP just before renaming its temporary into place, so a test can
 * look at a live writer's temporary. "file.write.crash" (plat/files.h) kills
 * a WriteFile half-way. */

PLAT_EXTERN_C_END

#endif
