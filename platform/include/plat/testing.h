/* The test and tool interface: controls that let tests reach every branch of
 * the driver (a fresh state root, allocation failures, the manual clock,
 * named faults) and the stand-in spooler's administrator switch for tests
 * and melvspool. Exported like the rest of the layer, but no driver library
 * may call them: a test checks that none of the deliverables imports one. */
#ifndef PLAT_TESTING_H
#define PLAT_TESTING_H

#include "plat/fault_names.h"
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
/* Host file-system calls the layer made since the last reset: each open,
 * close, status query (stat and kin), folder listing opened, read, write,
 * rename, removal, folder creation, lock, mapping and the like, whatever
 * platform function made it. */
PLATAPI LONG PlatTestFileSystemCalls(void);
/* Whole files the layer put in place (an ini, a registry hive, a printer's
 * store and the like replaced or created by their writers) since the last
 * reset: a write that changes nothing is not one. */
PLATAPI LONG PlatTestFileReplacements(void);

/* Moves the manual clock forward (tick count, local and system time alike). */
PLATAPI void PlatTestAdvanceClock(DWORD milliseconds);

/* Named faults: a value of 0 clears the fault. The names are the layer's own,
 * declared in plat/fault_names.h (PLAT_FAULT_SPOOLER_GET_PRINTER,
 * PLAT_FAULT_MODULE_LOAD "<file name>", ...); each call that honours a fault
 * documents its name. */
PLATAPI void PlatTestSetFault(const char *name, LONG value);
PLATAPI LONG PlatTestFault(const char *name);

/* Makes the n-th call from now (1 = the next one) of a platform function fail
 * with the given last error, once. With a path, only calls on that platform
 * path count (compared as the layer compares paths); NULL counts every call.
 * n = 0 clears the rule of that function. The functions are the PLAT_CALL_*
 * names of plat/fault_names.h (PLAT_CALL_WRITE_PROFILE stands for both
 * profile writers). */
PLATAPI void PlatTestFailCall(const char *function, LONG n, LPCWSTR path, DWORD error);

/* For melvspool, which administers the stand-in spooler for the host's
 * owner, and for tests that set up printers: while on, this process's
 * spooler calls treat the identity as an administrator (the registry and
 * everything else keep the settings' identity). */
PLATAPI void PlatSpoolerActAsAdministrator(BOOL on);

/* Stand-in companion libraries (tests/companions/) call this in each export:
 * TRUE while named fault PLAT_FAULT_COMPANION_FAILING "<the module's file
 * name in lower case>" is set, when they answer as their contract's failure
 * says. */
PLATAPI BOOL PlatTestModuleFailing(HMODULE hModule);

/* Faults of the companion libraries (platform/companions/ and the stand-ins
 * of tests/companions/). <file> is the module's file name in lower case, as
 * in the module faults of plat/module.h. Each library's header tells what
 * its init entry is and how each fault shows.
 *   missing export: named fault PLAT_FAULT_MODULE_PROC "<file>!<export>"
 *                   (GetProcAddress);
 *   failing mode:   PLAT_FAULT_COMPANION_FAILING "<file>", every call fails;
 *   init refusing:  PLAT_FAULT_COMPANION_INIT "<file>" = E, the init entry
 *                   refuses with E as its result or last error;
 *   the N-th call:  PlatTestFailCall(PLAT_CALL_COMPANION "<file>", N, NULL, E)
 *                   fails the N-th call of any export or operation from now
 *                   with E; PLAT_CALL_COMPANION "<file>!<operation>" counts
 *                   one operation only;
 *   size answers:   PLAT_FAULT_COMPANION_SIZE "<file>" = D, every size a size
 *                   query reports is D bytes off (D < 0 short, D > 0
 *                   oversized); the fill call then behaves as for that size.
 * The value of the named fault lpFault (PLAT_FAULT_COMPANION_INIT or
 * PLAT_FAULT_COMPANION_SIZE) followed by the module's file name, 0 when
 * unset. */
PLATAPI LONG PlatTestCompanionFault(HMODULE hModule, const char *lpFault);
/* Counts one call of an export or operation of the module; TRUE when it must
 * fail: failing mode (*pdwError = 0, the library answers its contract's
 * failure) or the N-th call rule above (*pdwError = its error). */
PLATAPI BOOL PlatTestCompanionCallFails(HMODULE hModule, const char *lpOperation, DWORD *pdwError);

/* Marks the calling thread as running a spooler event (on) or not (off), as
 * the spooler runs a driver's printer events: only then do
 * RevertToPrinterSelf and ImpersonatePrinterClient (plat/spooler.h) work.
 * Either call drops an identity the thread had reverted to. */
PLATAPI void PlatTestSpoolerEvent(BOOL on);

/* Named fault PLAT_FAULT_FILE_COARSE_CTIME_MS: the layer reads files' change
 * times as if the host's file clock moved in ticks of that many milliseconds
 * (1 to 1000), as older kernels' does, so tests reach the cache's guard
 * against changes within one tick. */

/* Named fault PLAT_FAULT_FILE_SETTLED_AT_ONCE: the layer's cache of parsed
 * files (ini files, registry and spooler stores) trusts a file's stamp as
 * soon as it has read it, instead of after the file has been unchanged for
 * 10 ms; only for a single process that replaces each file it changes
 * outside the layer by a new file (a new inode), as the fuzz targets do. */

/* Named fault PLAT_FAULT_SETTINGS_HELD: the layer keeps the settings it has
 * read for the current state root instead of looking at platform.ini again
 * every 100 ms, so a test that counts file-system calls does not count that
 * look whenever a slow run passes the 100 ms. PlatTestReloadSettings still
 * makes it read the file anew. */

/* Named fault PLAT_FAULT_PROFILE_WRITE_CRASH, for child processes of crash
 * tests: a profile write kills its own process with SIGKILL after writing
 * half of the new file (value 1) or all of it but before putting it in place
 * (value 2). Named fault PLAT_FAULT_FILE_REPLACE_STOP: every whole-file
 * replacement of the layer (ini files, registry and spooler stores, copies)
 * stops its own process with SIGSTOP just before renaming its temporary into
 * place, so a test can look at a live writer's temporary.
 * PLAT_FAULT_FILE_WRITE_CRASH (plat/files.h) kills a WriteFile half-way.
 * Named fault PLAT_FAULT_LOCK_OPEN_STOP: a process about to take one of the
 * layer's cross-process locks (a whole-file write's, a named mutex's) that
 * finds the lock's file already there stops itself with SIGSTOP before it
 * opens that file, so a test can let the holder go in between. */

PLAT_EXTERN_C_END

#endif
