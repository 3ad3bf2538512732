/* Every header of the layer compiles as C11; this unit also uses a few of
 * them so the test sees the C view of the records. */
#include "plat/platform.h"
#include "plat/bidi.h"
#include "plat/host.h"
#include "plat/jobcontrol.h"
#include "plat/remote_config.h"
#include "plat/testing.h"
#include "plat/uicontrol.h"
#include "plat/driverui.h"

size_t plat_c11_devmode_size(void) { return sizeof(DEVMODEW); }

size_t plat_c11_form_name_offset(void) { return offsetof(DEVMODEW, dmFormName); }

int plat_c11_wchar_size(void) { return (int)sizeof(WCHAR); }

int plat_c11_format(WCHAR *buffer) {
  static const WCHAR format[] = {'%', 'l', 'd', 0};
  return wsprintfW(buffer, format, (DWORD)0xFFFFFFFFu);
}

size_t plat_c11_find_data_size(void) { return sizeof(WIN32_FIND_DATAW); }

size_t plat_c11_find_name_offset(void) { return offsetof(WIN32_FIND_DATAW, cFileName); }

size_t plat_c11_overlapped_size(void) { return sizeof(OVERLAPPED); }

unsigned plat_c11_profile_int(const WCHAR *file) {
  static const WCHAR section[] = {'s', 0};
  static const WCHAR key[] = {'k', 0};
  return GetPrivateProfileIntW(section, key, 5, file);
}

size_t plat_c11_security_record_size(int which) {
  switch (which) {
    case 0: return sizeof(SECURITY_DESCRIPTOR);
    case 1: return sizeof(PRIVILEGE_SET);
    case 2: return sizeof(ACCESS_ALLOWED_ACE);
    case 3: return offsetof(SID, SubAuthority);
    case 4: return sizeof(OSVERSIONINFOW);
    case 5: return sizeof(OSVERSIONINFOEXW);
    case 6: return offsetof(OSVERSIONINFOEXW, wSuiteMask);
    case 7: return sizeof(CRITICAL_SECTION);
    default: return 0;
  }
}

/* The administrators' SID built from C with the authority initialiser. */
unsigned plat_c11_admin_sid_length(void) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = NULL;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid))
    return 0;
  const unsigned length = GetLengthSid(sid);
  FreeSid(sid);
  return length;
}

size_t plat_c11_printer_info_2_size(void) { return sizeof(PRINTER_INFO_2W); }

size_t plat_c11_dependent_files_offset(void) { return offsetof(DRIVER_INFO_3W, pDependentFiles); }

LSTATUS plat_c11_registry_missing_key(void) {
  static const WCHAR name[] = {'n', 'o', 'n', 'e', 0};
  HKEY key = NULL;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, KEY_READ, &key);
}

/* The profile folder's length through the built-in module, as C code casts
 * an export to its own type. */
DWORD plat_c11_profile_length(void) {
  HMODULE library = LoadLibraryW((const WCHAR[]){'u', 's', 'e', 'r', 'e', 'n', 'v', 0});
  if (library == NULL) return 0;
  PFN_GET_USER_PROFILE_DIRECTORY_W entry =
      (PFN_GET_USER_PROFILE_DIRECTORY_W)GetProcAddress(library, "GetUserProfileDirectoryW");
  HANDLE token = NULL;
  DWORD size = 0;
  if (entry != NULL && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    entry(token, NULL, &size);
    CloseHandle(token);
  }
  FreeLibrary(library);
  return size;
}
