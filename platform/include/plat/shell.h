/* Shell folders: where a user's documents and the machine's common folders
 * are (the layer's own layout under the system drive, plat/files.h).
 *
 *   CSIDL_PERSONAL          <system drive>\Users\<user>\Documents
 *   CSIDL_DESKTOPDIRECTORY  <system drive>\Users\<user>\Desktop
 *   CSIDL_APPDATA           <system drive>\Users\<user>\AppData\Roaming
 *   CSIDL_LOCAL_APPDATA     <system drive>\Users\<user>\AppData\Local
 *   CSIDL_PROFILE           <system drive>\Users\<user>
 *   CSIDL_COMMON_APPDATA    <system drive>\ProgramData
 *   CSIDL_PROGRAM_FILES     <system drive>\Program Files
 *   CSIDL_WINDOWS           the Windows folder of the settings
 *   CSIDL_SYSTEM            its system32
 *
 * The user is the token's (hToken NULL: the calling thread's user,
 * (HANDLE)-1: "Default"). */
#ifndef PLAT_SHELL_H
#define PLAT_SHELL_H

#include "plat/types.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

PLAT_EXTERN_C_BEGIN

/* Writes the folder into pszPath (MAX_PATH characters). S_OK when the folder
 * exists (with CSIDL_FLAG_CREATE it is made first, with its parents), S_FALSE
 * with the path written when it does not (CSIDL_FLAG_DONT_VERIFY: S_OK
 * without looking), E_INVALIDARG for an unknown folder, a NULL path or flags
 * other than the two types, E_HANDLE for a token handle that is none,
 * HRESULT_FROM_WIN32 of the error when making it fails. */
PLATAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

PLAT_EXTERN_C_END

/* ---- Known folders: the built-in "shell32.dll" and "ole32.dll" ---------
 *
 * Reached only by name, like "UserEnv.dll": LoadLibraryW(L"shell32.dll"),
 * GetProcAddress "SHGetKnownFolderPath"; LoadLibraryW(L"ole32.dll"),
 * GetProcAddress "CoTaskMemFree". SHGetKnownFolderPath knows
 * FOLDERID_LocalAppDataLow, <profile>\AppData\LocalLow of the token's user
 * (hToken NULL: the calling thread's), and answers it in a block that
 * CoTaskMemFree frees (*ppszPath NULL on failure). Flags must be 0: other
 * flags and unknown folders give E_INVALIDARG; a token handle that is none
 * E_HANDLE. Named fault PLAT_FAULT_SHELL_KNOWN_FOLDER: the call fails with
 * that value as its HRESULT; the module faults of plat/module.h remove a
 * library or entry. */
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, KNOWNFOLDERID;
typedef const GUID *REFKNOWNFOLDERID;

/* {A520A1A4-1780-4FF6-BD18-167343C5AF16} */
PLAT_EXTERN_C_BEGIN
PLATAPI extern const KNOWNFOLDERID FOLDERID_LocalAppDataLow;
PLAT_EXTERN_C_END

typedef HRESULT(WINAPI *PFN_SHGetKnownFolderPath)(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken,
                                                   LPWSTR *ppszPath);
typedef void(WINAPI *PFN_CoTaskMemFree)(LPVOID pv);

#endif
