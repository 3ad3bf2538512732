/* "UserEnv.dll", a system module built into the layer (plat/module.h).
 *
 * The driver reaches it only by name: LoadLibraryW(L"UserEnv.dll"), then
 * GetProcAddress for "GetUserProfileDirectoryW", cast to the type below. No
 * file is needed and the layer exports no function of that name itself, so
 * every caller goes through the load, the entry look-up and the call, the
 * three steps its fallbacks are written for.
 *
 * GetUserProfileDirectoryW (hToken, lpProfileDir, lpcchSize)
 *   The profile folder of the token's user, "<system drive>\Users\<user>"
 *   (the user the token was made for: [identity] user_name of the settings
 *   when the token was opened). *lpcchSize is in characters, the terminator
 *   included, both ways. Errors: ERROR_INVALID_PARAMETER for a NULL size,
 *   ERROR_INVALID_HANDLE for a handle that is not a token, ERROR_ACCESS_DENIED
 *   for a token handle without TOKEN_QUERY, ERROR_INSUFFICIENT_BUFFER (with
 *   the size needed) for a NULL or too small buffer.
 *
 * Test controls: named faults PLAT_FAULT_MODULE_LOAD "userenv.dll" (the
 * library is missing) and PLAT_FAULT_MODULE_PROC
 * "userenv.dll!GetUserProfileDirectoryW" (the entry is missing), see
 * plat/module.h; PLAT_FAULT_USERENV_PROFILE_DIRECTORY: the call fails with
 * the fault's value as its error. */
#ifndef PLAT_USERENV_H
#define PLAT_USERENV_H

#include "plat/types.h"

typedef BOOL(WINAPI *PFN_GET_USER_PROFILE_DIRECTORY_W)(HANDLE hToken, LPWSTR lpProfileDir, LPDWORD lpcchSize);

#endif
