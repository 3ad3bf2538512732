/* The bridge from platform paths to the host, for the project's own tools and
 * tests (installing driver files, checking where a file landed). The driver
 * never calls it: inside the system every path stays platform-shaped. */
#ifndef PLAT_HOST_H
#define PLAT_HOST_H

#include "plat/types.h"

PLAT_EXTERN_C_BEGIN

/* The host path (UTF-8) that a platform path maps to, resolved as the file
 * functions resolve it; the path need not exist. Returns the length without
 * terminator, or the size needed with it when lpHostPath is too small; 0 with
 * the file functions' last error when the path is refused. */
PLATAPI DWORD PlatHostPath(LPCWSTR lpPlatformPath, char *lpHostPath, DWORD nSize);
/* The way back: the platform path of an existing host file or folder below
 * the state root's drives/ or unc/ folders, in characters like
 * PlatHostPath; 0 with ERROR_PATH_NOT_FOUND for one elsewhere (or one the
 * platform cannot name). */
PLATAPI DWORD PlatPlatformPath(const char *lpHostPath, LPWSTR lpPlatformPath, DWORD nSize);
/* The state root in use (UTF-8, not created), for the project's companion
 * libraries, which keep what lies outside the machine there: simulated
 * printers, the print server's side, the job-control key. Sizes as
 * PlatHostPath. */
PLATAPI DWORD PlatHostStateRoot(char *lpHostPath, DWORD nSize);

/* Removes from a folder (a platform path) the temporaries that the layer's
 * one-step writes of processes that no longer exist left there (an ini file
 * a killed set-up was writing): only those whose lock nobody holds. The
 * tools call it where a killed run of theirs may have written. */
PLATAPI void PlatRemoveAbandonedTemporaries(LPCWSTR lpFolder);

/* Checks that the state root can hold the machine: a folder this process can
 * write and no other user can (its group's and others' write bits clear),
 * made (with its parents) when missing. TRUE; or FALSE with last error
 * ERROR_DIRECTORY (not a folder), ERROR_ACCESS_DENIED (not writable, or
 * writable by others) or
 * ERROR_PATH_NOT_FOUND (cannot be made or reached) and, when lpWhy is given,
 * a message naming the root and the system's reason, cut to nSize - 1 bytes.
 * Tools call it before they work on the machine. */
PLATAPI BOOL PlatCheckStateRoot(char *lpWhy, DWORD nSize);

PLAT_EXTERN_C_END

#endif
