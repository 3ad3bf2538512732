/* Synchronisation: mutexes (named ones shared across processes), waits,
 * critical sections, and the calling thread and process.
 *
 * A mutex belongs to the thread that took it and is recursive for that
 * thread: every successful wait needs one ReleaseMutex. A thread that ends
 * while it owns a mutex abandons it: the next wait that gets it answers
 * WAIT_ABANDONED, and it is owned all the same.
 *
 * Named mutexes are shared by every process of the machine (the state root):
 * each name has a lock file under $ROOT/locks/mutexes/, which a process opens
 * once and shares between all its handles of that name, so two libraries of
 * one process that each create the mutex share one object and one hold. A
 * process that ends, however it ends, releases what it held; the next waiter
 * in any process gets WAIT_ABANDONED. Names are case-sensitive; a leading
 * "Global\" or "Local\" is dropped (the machine has one session), so
 * "Global\X", "Local\X" and "X" are one mutex. Another backslash in a name
 * fails with ERROR_PATH_NOT_FOUND; names of MAX_PATH characters or more with
 * ERROR_FILENAME_EXCED_RANGE.
 *
 * Access: the processes of every user of the settings (all run as the state
 * root's owner on the host) may open and take a named mutex, whatever
 * descriptor its creator gave (a given descriptor must still be valid). The
 * lock file is created without following links and is never removed or
 * truncated; it and its folder are the state root owner's alone (0700 and
 * 0600 whatever the umask), so no other user of the host can open it, let
 * alone hold the mutex against the owner. A lock folder or file of anyone
 * else, or anything but a regular file in a lock file's place, fails with
 * ERROR_ACCESS_DENIED.
 *
 * A forked child re-opens the lock files of its named mutexes, so it never
 * shares its parent's hold (a mutex its parent held is held by another
 * process for the child); the files are closed on exec.
 *
 * Waits use the real clock, also under the manual clock of the settings. */
#ifndef PLAT_SYNC_H
#define PLAT_SYNC_H

#include "plat/handles.h"
#include "plat/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
/* WAIT_TIMEOUT (258) is in plat/errors.h. */

#define SYNCHRONIZE 0x00100000u /* as in plat/files.h */
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u

PLAT_EXTERN_C_BEGIN

/* ---- The calling thread and process ----------------------------------- */

/* Pseudo handles that stand for the caller; they need no closing. */
PLATAPI HANDLE WINAPI GetCurrentProcess(void);
PLATAPI HANDLE WINAPI GetCurrentThread(void);
PLATAPI DWORD WINAPI GetCurrentProcessId(void);
PLATAPI DWORD WINAPI GetCurrentThreadId(void);

/* ---- Mutexes and waits ------------------------------------------------ */

/* A new mutex, or a handle to the named one that exists already (then last
 * error ERROR_ALREADY_EXISTS and bInitialOwner is ignored). A mutex exists
 * while a handle of any process is open on it. With bInitialOwner the
 * calling thread owns a mutex it created. lpName NULL or empty: a mutex of
 * this process only. Other errors: ERROR_INVALID_SECURITY_DESCR for an
 * invalid descriptor; the host's error when the lock file cannot be opened
 * (ERROR_ACCESS_DENIED where the folder is not ours and the file is not
 * there yet). */
PLATAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
/* A handle to an existing named mutex: ERROR_FILE_NOT_FOUND when no
 * process has it open, ERROR_INVALID_PARAMETER for no name. Waits need
 * SYNCHRONIZE in dwDesiredAccess (ERROR_ACCESS_DENIED otherwise). */
PLATAPI HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
/* FALSE with ERROR_NOT_OWNER when the calling thread does not own it. */
PLATAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);

/* WAIT_OBJECT_0 or WAIT_ABANDONED when the object was taken, WAIT_TIMEOUT
 * when dwMilliseconds passed first (0: just a try), WAIT_FAILED with the
 * last error otherwise (ERROR_INVALID_HANDLE for a handle that cannot be
 * waited on; mutexes, processes and threads (plat/process.h) can be). */
PLATAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

/* ---- Critical sections ------------------------------------------------ */

/* Recursive locks of one process, kept in the caller's record; the fields
 * are the layer's own and stay opaque to callers. */
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

/* Spins up to dwSpinCount times on a taken section before it sleeps.
 * Named fault PLAT_FAULT_SYNC_CRITICAL_SECTION: the call fails with
 * ERROR_NOT_ENOUGH_MEMORY, as older systems could under low memory, so
 * callers' fallbacks can be tested. */
PLATAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
/* The previous spin count. */
PLATAPI DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
/* A thread that does not own the section leaves it untouched. */
PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(CRITICAL_SECTION) == 40, "critical section record");

#endif
