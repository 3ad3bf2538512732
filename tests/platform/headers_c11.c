/* Every header of the layer compiles as C11; this unit also uses a few of
 * them so the test sees the C view of the records. */
#include "plat/platform.h"
#include "plat/host.h"
#include "plat/testing.h"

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

size_t plat_c11_printer_info_2_size(void) { return sizeof(PRINTER_INFO_2W); }

size_t plat_c11_dependent_files_offset(void) { return offsetof(DRIVER_INFO_3W, pDependentFiles); }

LSTATUS plat_c11_registry_missing_key(void) {
  static const WCHAR name[] = {'n', 'o', 'n', 'e', 0};
  HKEY key = NULL;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, KEY_READ, &key);
}
