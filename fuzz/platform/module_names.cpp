// Module names from outside (a resource library named by the description
// file, plug-in paths from ini files) through LoadLibraryW, LoadLibraryA and
// GetModuleHandleW. The first byte picks the form: bit 0 set, the rest is
// ANSI text (code page 1252); else UTF-16LE.
//
// Checks: a load either fails with one of the loader's errors or gives a
// module whose file name is a platform path below MAX_PATH, which
// GetModuleHandleW finds again, and which FreeLibrary takes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/module.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool known_error(DWORD error) {
  switch (error) {
    case ERROR_MOD_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_NO_UNICODE_TRANSLATION:
      return true;
    default:
      return false;
  }
}

// A file in the search folders that is no shared object.
void make_machine() {
  HANDLE f = CreateFileW(u"C:\\Windows\\system32\\text.dll", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  check(f != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  check(WriteFile(f, "text", 4, &written, nullptr));
  CloseHandle(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (make_machine(), true);
  (void)ready;
  if (size < 1 || size > 4096) return 0;
  HMODULE module = nullptr;
  if ((data[0] & 1) != 0) {
    const std::string name(reinterpret_cast<const char *>(data + 1), size - 1);
    module = LoadLibraryA(name.c_str());
  } else {
    std::u16string name((size - 1) / 2, u'\0');
    std::memcpy(name.data(), data + 1, name.size() * 2);
    module = LoadLibraryW(name.c_str());
    HMODULE loaded = GetModuleHandleW(name.c_str());
    check(loaded == nullptr || loaded == module || module == nullptr);
  }
  if (module == nullptr) {
    check(known_error(GetLastError()));
    return 0;
  }
  WCHAR file[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, file, MAX_PATH);
  check(n > 0 && n < MAX_PATH);
  check(GetModuleHandleW(file) == module);
  check(FreeLibrary(module));
  return 0;
}
