/* The per-process environment of platform variables.
 *
 * It starts from the platform settings (PATH is a ';'-separated list of
 * platform paths) and is kept in UTF-16 inside the layer: the host process's
 * own environment is never read or changed through it. Names compare without
 * regard to case. */
#ifndef PLAT_ENVIRONMENT_H
#define PLAT_ENVIRONMENT_H

#include "plat/types.h"

PLAT_EXTERN_C_BEGIN

/* The length without terminator when it fits, else the size needed with the
 * terminator; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set. */
PLATAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
/* A NULL value removes the variable. */
PLATAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);

PLAT_EXTERN_C_END

#endif
