/* Resources of a module: string tables, bitmaps, icons, cursors, dialogs,
 * menus, version records and raw data compiled into the module by melvres.
 *
 * Where they live
 *   A module's compiled resources are one resource image (plat/resource_image.h)
 *   held in an allocated ELF note section, ".note.melvrsrc", of the shared
 *   object they belong to. A loaded module finds it through its load base
 *   (the HMODULE) and the program headers mapped there, so nothing of the
 *   module runs to find them; GetFileVersionInfoW reads the same note from
 *   the file without loading it. A resource-only library is a shared object
 *   that holds the note and no code at all. CMake adds resources with
 *   melv_add_resources(TARGET LANG FILE...) and builds a resource-only
 *   library with melv_resource_library(NAME LANG FILE...)
 *   (cmake/Resources.cmake).
 *
 * Finding a resource
 *   Types and names are integer ids (MAKEINTRESOURCEW) or texts; texts match
 *   without regard to case, and a text "#123" names the id 123.
 *   FindResourceExW looks for exactly the language asked. When the asked
 *   language's primary part is LANG_NEUTRAL (0x0000, 0x0400 user default,
 *   0x0800 system default) it tries, in order, the user default language of
 *   the settings, language 0, then the first language the module holds for
 *   that type and name. FindResourceW and LoadStringW ask for language 0.
 *   A NULL module is the program itself.
 *
 * Errors: ERROR_RESOURCE_DATA_NOT_FOUND (1812) for a module without
 * resources (also a built-in system module, or a handle that names no loaded
 * object), ERROR_RESOURCE_TYPE_NOT_FOUND (1813), ERROR_RESOURCE_NAME_NOT_FOUND
 * (1814), ERROR_RESOURCE_LANG_NOT_FOUND (1815) for an exact language that is
 * absent.
 *
 * Resource data is read-only and stays valid while the module is loaded;
 * nothing needs freeing. */
#ifndef PLAT_RESOURCE_H
#define PLAT_RESOURCE_H

#include "plat/module.h"
#include "plat/types.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

PLAT_EXTERN_C_BEGIN

/* The resource of that type and name in language 0 (see above), or NULL. */
PLATAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
/* The same in a language, with the fallbacks above for a neutral one. */
PLATAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
/* The resource's data, or NULL with ERROR_RESOURCE_DATA_NOT_FOUND when the
 * resource is not one of that module's. */
PLATAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
/* The data's address (the handle itself); NULL for NULL. */
PLATAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
/* The data's size in bytes; 0 with ERROR_RESOURCE_DATA_NOT_FOUND when the
 * resource is not one of that module's. */
PLATAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
/* Nothing to free: FALSE. */
PLATAPI BOOL WINAPI FreeResource(HGLOBAL hResData);

/* String uID from the module's string tables (block uID / 16 + 1, entry
 * uID % 16, language 0). Copies at most cchBufferMax - 1 characters,
 * terminates them and returns the count. A missing string gives 0 and an
 * empty buffer, with the finder's error (ERROR_RESOURCE_NAME_NOT_FOUND for
 * a string absent from its block). cchBufferMax 0 stores a pointer to the
 * read-only, unterminated text in *(LPCWSTR *)lpBuffer and returns its
 * length. A NULL buffer gives 0 with ERROR_INVALID_PARAMETER. */
PLATAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

PLAT_EXTERN_C_END

#endif
