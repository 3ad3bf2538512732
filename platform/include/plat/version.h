/* The system's version and folders, as the platform settings describe the
 * machine: [system] version (major.minor.build), product_type,
 * terminal_server and windows_folder (its system32 is the system folder). */
#ifndef PLAT_VERSION_H
#define PLAT_VERSION_H

#include "plat/types.h"

/* 276 bytes. */
typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

/* 284 bytes: the above and the service pack, suites and product type. */
typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x1
#define VER_NT_DOMAIN_CONTROLLER 0x2
#define VER_NT_SERVER 0x3

#define VER_SUITE_TERMINAL 0x0010
#define VER_SUITE_SINGLEUSERTS 0x0100

/* Type bits of VerifyVersionInfoW and VerSetConditionMask. */
#define VER_MINORVERSION 0x0000001u
#define VER_MAJORVERSION 0x0000002u
#define VER_BUILDNUMBER 0x0000004u
#define VER_PLATFORMID 0x0000008u
#define VER_SERVICEPACKMINOR 0x0000010u
#define VER_SERVICEPACKMAJOR 0x0000020u
#define VER_SUITENAME 0x0000040u
#define VER_PRODUCT_TYPE 0x0000080u

/* Conditions: the comparisons for numbers, AND and OR for the suite mask. */
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

PLAT_EXTERN_C_BEGIN

/* Fills either record, chosen by dwOSVersionInfoSize (276 or 284; any other
 * size fails with ERROR_INSUFFICIENT_BUFFER). The platform is
 * VER_PLATFORM_WIN32_NT with no service pack; the suite mask holds
 * VER_SUITE_TERMINAL exactly when [system] terminal_server is on. */
PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);

/* Sets the condition of each type bit named in dwTypeBitMask (3 bits per
 * type, the type's bit number times 3 up); a condition of 0 changes
 * nothing. */
PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD dwTypeBitMask, BYTE dwConditionMask);

/* TRUE when the system passes every test named by dwTypeMask against the
 * record (its dwOSVersionInfoSize must be 284). Major, minor and service
 * pack versions compare as one version, highest part first, under the
 * condition of the highest part named; the build, platform and product type
 * compare alone; the suite mask needs all (VER_AND) or any (VER_OR) of the
 * record's suites. FALSE with ERROR_OLD_WIN_VERSION when a test fails, with
 * ERROR_BAD_ARGUMENTS when the type mask is 0, a named type has no valid
 * condition, or the record is of another size. */
PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                       ULONGLONG dwlConditionMask);

/* Folder paths without a trailing backslash. The length without the
 * terminator, or the size needed with it when uSize is too small (the buffer
 * is then untouched). */
PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
/* The shared Windows folder; on this machine the Windows folder. */
PLATAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

PLAT_EXTERN_C_END

PLAT_STATIC_ASSERT(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284, "version records");

#endif
