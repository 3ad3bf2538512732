/* Modules: loading libraries by platform name, their exports, their file
 * names, and the start-up glue that gives each library its DllMain calls.
 *
 * What a module is
 *   A platform module is an ELF shared object stored under its platform name
 *   (for example C:\Windows\system32\NVPNInf.dll, which is
 *   $MELVPLAT_ROOT/drives/c/Windows/system32/NVPNInf.dll on the host). Its
 *   HMODULE is its load base address (the address of its ELF header), so a
 *   library that receives its handle in DllMain holds the same value that
 *   LoadLibraryW returns. Libraries are opened with dlopen(RTLD_NOW |
 *   RTLD_LOCAL): the exports of one module never satisfy another's, and two
 *   copies of one library under two names are two modules with state of
 *   their own. Resource-only libraries (no DllMain, no code) load the same
 *   way. A module's own imports are resolved by the host's dynamic loader:
 *   the layer's libraries (libmelvplat, libmelveng) are found because the
 *   process that loads a driver library already has them mapped, under
 *   the same soname.
 *
 *   System modules the driver loads by bare name are built into the layer
 *   and need no file: "UserEnv.dll" (plat/userenv.h) and "mscms.dll"
 *   (plat/icm.h, whose functions the layer also exports by name), and the
 *   window layer's "comctl32.dll" (plat/commctrl.h), "compstui.dll"
 *   (plat/compstui.h), "comdlg32.dll" (plat/commdlg.h) and "UxTheme.dll"
 *   (plat/uxtheme.h), whose exports libmelvwin gives the loader
 *   (PlatWindowModuleExports): the process's copy when it is loaded, else
 *   the libmelvwin.so beside libmelvplat; without it they are missing
 *   (ERROR_MOD_NOT_FOUND). A bare name or a path into the system folder
 *   that names one loads it. Their handles are addresses inside the layer;
 *   GetModuleFileNameW names them in the system folder.
 *
 * Finding a module (LoadLibraryW, GetModuleHandleW)
 *   A name whose file part has no '.' gets ".dll" appended (a trailing '.'
 *   means "no extension" and is dropped). A drive or UNC path names one file.
 *   Any other name (a bare file name, or a relative path) is looked for, in
 *   this order, among
 *     1. the built-in system modules,
 *     2. the loaded modules (file name compared without regard to case;
 *        LoadLibraryW only, and only for a bare file name),
 *     3. the image folder (the folder of [process] image_path),
 *     4. the system folder, 5. the Windows folder,
 *     6. the folders of the layer's PATH variable (plat/environment.h), in
 *        order; entries that are not platform paths are skipped.
 *   The first existing file wins. GetModuleHandleW looks only at what is
 *   loaded (built-in modules that hold a reference, file modules, the
 *   image) and never loads.
 *
 * Errors: ERROR_MOD_NOT_FOUND when no file is found (also for a missing
 * folder or drive), ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE for a
 * malformed path, ERROR_BAD_EXE_FORMAT for a file that is no loadable shared
 * object, ERROR_PROC_NOT_FOUND when one of its own imports is missing,
 * ERROR_DLL_INIT_FAILED when its DllMain refused the attach.
 *
 * Start-up glue and DllMain
 *   Every library that has a DllMain links the layer's start-up glue (the
 *   object library melvplat_glue; melv_deliverable() and melv_companion() add
 *   it) and names its entry once, after the definition, with
 *   PLAT_MODULE_ENTRY(DllMain). The glue runs from the shared object's own
 *   constructor and destructor, so the calls happen for LoadLibraryW and
 *   FreeLibrary as well as for a program that opens the library with plain
 *   dlopen: DLL_PROCESS_ATTACH once when the object is mapped, then
 *   DLL_PROCESS_DETACH once when it is unmapped (at the last FreeLibrary or
 *   dlclose, or at exit). The glue is the only code of a library that runs
 *   at load. It calls the library's own entry through a hidden alias, never
 *   through the exported DllMain, because every deliverable exports one and
 *   an exported name may bind to another library's. lpvReserved is NULL.
 *   The layer sends no thread attach or detach: the driver creates no
 *   threads. When DllMain answers FALSE to the attach, LoadLibraryW unloads
 *   the library again (it then sees DLL_PROCESS_DETACH, as the platform
 *   does) and fails with ERROR_DLL_INIT_FAILED; a plain dlopen cannot fail,
 *   so such a library stays mapped and LoadLibraryW of it keeps failing.
 *
 * File names (GetModuleFileNameW)
 *   A module below the state root's drives/ or unc/ folders answers its
 *   platform path, spelt as the host spells it. A module anywhere else (a
 *   program's own library in the build tree, a library a status monitor
 *   opens from its install folder) answers a reserved name,
 *   \\melvhost\modules\<16 hex digits>\<file name>, that the file functions
 *   resolve read-only to that module's own file and to nothing else, for as
 *   long as the module is loaded. Both stay below MAX_PATH characters.
 *
 * Test controls (plat/testing.h)
 *   The file name in a fault's name is the last component of the name
 *   loaded (".dll" added as above) or, for GetProcAddress, of the module's
 *   file name; its ASCII letters in lower case, in UTF-8.
 *   Named fault PLAT_FAULT_MODULE_LOAD "<file name>" (for example
 *   PLAT_FAULT_MODULE_LOAD "userenv.dll"): LoadLibraryW of that file fails with the
 *   fault's value as its error, as if it were missing.
 *   Named fault PLAT_FAULT_MODULE_PROC "<file name>!<export>": GetProcAddress
 *   of that export fails with ERROR_PROC_NOT_FOUND.
 *   Stand-in companion libraries (tests/companions/) ask
 *   PlatTestModuleFailing() whether the test runs them in "failing" mode.
 *
 * Locking: one process-wide table, never held while a library's code runs
 * (dlopen, dlclose, DllMain), so DllMain may call back into these functions.
 */
#ifndef PLAT_MODULE_H
#define PLAT_MODULE_H

#include "plat/types.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

/* What GetProcAddress answers; cast it to the export's own type. It takes
 * and returns nothing, the one function type that compilers let a cast turn
 * into any other without a warning. */
typedef void(WINAPI *FARPROC)(void);
/* A library's entry point. */
typedef BOOL(WINAPI *PLAT_DLL_ENTRY)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

/* One export of a module built into the layer. */
typedef struct PlatModuleExport {
  const char *name;
  FARPROC address;
} PlatModuleExport;
/* libmelvwin's table of the exports of its built-in module of that file
 * name (compared without regard to case); NULL for another name. */
typedef const PlatModuleExport *(*PFN_PlatWindowModuleExports)(const char *file_name, SIZE_T *count);

/* Ordinals: a name whose upper 16 bits are zero. ELF objects have none, so
 * GetProcAddress answers ERROR_PROC_NOT_FOUND for every ordinal. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

PLAT_EXTERN_C_BEGIN

/* The module's handle, with one more reference; NULL with the errors above.
 * A NULL or empty name fails with ERROR_INVALID_PARAMETER. */
PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
/* The same for a name in the ANSI code page of the settings. */
PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
/* Drops one reference of LoadLibraryW; the library is unmapped with the
 * last one. FALSE with ERROR_INVALID_HANDLE for a handle that holds no
 * reference of LoadLibraryW (also a module only opened with plain dlopen). */
PLATAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
/* The address of the module's own export (an export that resolves to
 * another object, a dependency of the module, does not count); NULL with
 * ERROR_PROC_NOT_FOUND (also for a NULL name or an ordinal), or
 * ERROR_MOD_NOT_FOUND for a handle that names no loaded module. A module
 * that only a plain dlopen holds answers too. */
PLATAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
/* A loaded module's handle without a new reference; NULL names the image
 * (the program's own module, a handle of the layer). NULL with
 * ERROR_MOD_NOT_FOUND when nothing of that name is loaded. */
PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
/* The module's platform file name (see above); a NULL module or the image's
 * handle gives [process] image_path of the settings. Returns the length
 * without terminator; when nSize is too small, the name is cut to nSize - 1
 * characters and terminated, the result is nSize and the error
 * ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown
 * module. */
PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

/* ---- The start-up glue's calls (platform/glue/module_glue.c) ----------- */

/* Called from a library's constructor. `own` is a variable of the library
 * (its address tells the layer which shared object to register); it
 * receives the module's handle before `entry` (may be NULL) is called with
 * DLL_PROCESS_ATTACH. Returns the handle. */
PLATAPI HMODULE PlatModuleStartup(HMODULE *own, PLAT_DLL_ENTRY entry);
/* Called from its destructor: `entry` with DLL_PROCESS_DETACH, then the
 * module is forgotten unless LoadLibraryW references remain, and *own is
 * cleared. */
PLATAPI void PlatModuleShutdown(HMODULE *own, PLAT_DLL_ENTRY entry);

/* Inside a library that links the glue: its own module handle (the one its
 * DllMain receives), from the attach on. Each library has its own (hidden). */
HMODULE PlatOwnModule(void) __attribute__((visibility("hidden")));

PLAT_EXTERN_C_END

/* Names a library's DllMain for the start-up glue; write it once, after the
 * definition, in the same file: PLAT_MODULE_ENTRY(DllMain) */
#define PLAT_MODULE_ENTRY(fn)                                                         \
  PLAT_EXTERN_C_BEGIN                                                                 \
  BOOL WINAPI PlatOwnDllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) \
      __attribute__((alias(#fn), visibility("hidden")));                              \
  PLAT_EXTERN_C_END

#endif
