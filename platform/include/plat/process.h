/* Processes: programs started by platform name.
 *
 * A platform program is a host executable (ELF, with its execute bit)
 * stored under its platform name, for example C:\drv\setup.exe, which is
 * $MELVPLAT_ROOT/drives/c/drv/setup.exe on the host. CreateProcessW starts
 * it as a host process in the same state root (MELVPLAT_ROOT is set for
 * it) with the host folder of the platform current folder as its working
 * folder. Its argv[0] is the program's platform path in UTF-8, followed by
 * the command line's words after its first (which names the program) split
 * at blanks (double quotes group). No window exists,
 * so the show state is only recorded (PlatTestStartedProcess); creation
 * flags other than 0 are accepted and ignored, and the environment is the
 * caller's with MELVPLAT_ROOT set. */
#ifndef PLAT_PROCESS_H
#define PLAT_PROCESS_H

#include "plat/handles.h"
#include "plat/security.h"
#include "plat/types.h"

#define STARTF_USESHOWWINDOW 0x00000001u
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWDEFAULT 10
#define STILL_ACTIVE 259u

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

PLAT_EXTERN_C_BEGIN

/* Starts lpApplicationName (a platform path; when NULL, the first word of
 * lpCommandLine) with lpCurrentDirectory as its current folder (NULL: the
 * folder of the program). TRUE with a process and a thread handle, both
 * waitable and closed by CloseHandle. Errors: ERROR_INVALID_PARAMETER for
 * no program, no start-up record or no result record; the path errors of
 * plat/files.h; ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing
 * program; ERROR_DIRECTORY for a current folder that does not exist;
 * ERROR_BAD_EXE_FORMAT for a file that is no host executable (a library
 * included); ERROR_ACCESS_DENIED when the host refuses to run it. */
PLATAPI BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                   LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                   DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                   LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
/* STILL_ACTIVE while the process runs, else its exit status (a process
 * ended by a signal: 0xC0000000 | the signal). FALSE with
 * ERROR_INVALID_HANDLE for a handle that is no process or thread. */
PLATAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

/* For tests: what the n-th CreateProcessW of this process since the last
 * PlatTestReset started (0 = the first): program path, current folder (each
 * cut to nSize - 1 characters) and the show state (SW_SHOWDEFAULT when the
 * start-up record did not ask for one). FALSE when there is no such start. */
PLATAPI BOOL PlatTestStartedProcess(LONG n, LPWSTR lpProgram, DWORD nProgram, LPWSTR lpFolder, DWORD nFolder,
                                    LPWORD lpShowWindow);

PLAT_EXTERN_C_END

#endif
