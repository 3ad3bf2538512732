/* The registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
 *
 * Each hive is one file of the layer's own line-based text store under the
 * state root: registry/machine.hive for HKEY_LOCAL_MACHINE and one file in
 * registry/users/ per user name of the settings for HKEY_CURRENT_USER. A
 * write replaces its hive file in one step (a temporary file renamed over
 * it) under a cross-process lock, so a crash never loses the hive; every call
 * sees what another process wrote before it. Key and value names compare
 * without regard to case and keep the spelling they were created with.
 *
 * Access: a key handle holds the rights it was opened with, and each call
 * checks the one it needs (KEY_QUERY_VALUE to read values, KEY_SET_VALUE to
 * set or delete them, KEY_ENUMERATE_SUB_KEYS to list subkeys,
 * KEY_CREATE_SUB_KEY on the parent to create a key, DELETE on a key to delete
 * it). Under HKEY_LOCAL_MACHINE a standard user (the settings' administrator
 * flag off) is granted read rights only: opening or creating a key there with
 * any write right fails with ERROR_ACCESS_DENIED. HKEY_CURRENT_USER is the
 * user's own. KEY_WOW64_32KEY and KEY_WOW64_64KEY are accepted and ignored:
 * there is one view.
 *
 * Results are the platform's: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a
 * missing key or value, ERROR_MORE_DATA with the needed size when a buffer is
 * too small, ERROR_NO_MORE_ITEMS past the end of an enumeration,
 * ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE for an unknown handle (also
 * HKEY_CLASSES_ROOT and HKEY_USERS, which the layer does not keep),
 * ERROR_KEY_DELETED on a handle whose key another call deleted, ERROR_BADDB
 * when a hive file cannot be read as a hive (it is then left as it is). The
 * functions return their result and leave the thread's last error alone. */
#ifndef PLAT_REGISTRY_H
#define PLAT_REGISTRY_H

#include "plat/errors.h"
#include "plat/types.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define ERROR_BADDB 1009L
#define ERROR_KEY_DELETED 1018L

PLAT_EXTERN_C_BEGIN

/* A NULL or empty subkey opens a new handle to hKey's own key. */
PLATAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult);
/* Creates the key and its missing parents; lpClass and lpSecurityAttributes
 * are ignored, and a volatile key is kept like any other. */
PLATAPI LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired,
                                       const SECURITY_ATTRIBUTES *lpSecurityAttributes, PHKEY phkResult,
                                       LPDWORD lpdwDisposition);
/* Closing a predefined key succeeds and does nothing. */
PLATAPI LSTATUS WINAPI RegCloseKey(HKEY hKey);
/* A NULL or empty value name is the key's default value. With lpData NULL
 * only the size is reported; with a buffer too small ERROR_MORE_DATA and the
 * needed size in *lpcbData. The stored bytes come back as they were set. */
PLATAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData);
/* Values hold at most 1 MiB (ERROR_INVALID_PARAMETER above that). */
PLATAPI LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE *lpData, DWORD cbData);
PLATAPI LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
/* Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some); an
 * empty subkey names hKey's own key. */
PLATAPI LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
/* Subkeys in order of their names without regard to case. *lpcchName holds
 * the buffer's size in characters with the terminator and receives the
 * name's length without it; a buffer too small gives ERROR_MORE_DATA and
 * leaves it unchanged. lpClass receives an empty class. */
PLATAPI LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime);
/* Values in the order they were first set; name sizes as RegEnumKeyExW,
 * data as RegQueryValueExW. */
PLATAPI LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                     LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
/* Counts and longest lengths (names in characters without the terminator,
 * data in bytes); keys have no class and no security descriptor here. */
PLATAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                        LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

PLAT_EXTERN_C_END

#endif
