// "UserEnv.dll", built into the layer: the user's profile folder for a token.
#include <cstring>

#include "modules/modules.hpp"
#include "plat/errors.h"
#include "plat/security.h"
#include "plat/userenv.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"
#include "tokens.hpp"

namespace {

// Sets the thread's last error to `error` and returns FALSE, so each failure below is a single
// return.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reached only through GetProcAddress on the built-in module.
BOOL WINAPI get_user_profile_directory(HANDLE hToken, LPWSTR lpProfileDir, LPDWORD lpcchSize) {
  // The injected fault is checked before any argument, so a test can make even a call with bad
  // arguments fail with its chosen code.
  if (const LONG error = plat::fault(PLAT_FAULT_USERENV_PROFILE_DIRECTORY); error != 0)
    return fail(static_cast<DWORD>(error));
  if (lpcchSize == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const plat::Token *token = plat::token_of(hToken);
  if (token == nullptr) return fail(ERROR_INVALID_HANDLE);
  // Only handles opened with TOKEN_QUERY may read the profile folder.
  if ((token->access & TOKEN_QUERY) == 0) return fail(ERROR_ACCESS_DENIED);
  const std::u16string folder = plat::settings()->system_drive() + u"\\Users\\" + token->user;
  const auto needed = static_cast<DWORD>(folder.size() + 1);
  // A null buffer or one too small reports the needed size, which counts the terminating null: a
  // 14-character folder needs 15.
  if (lpProfileDir == nullptr || *lpcchSize < needed) {
    *lpcchSize = needed;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // Copies `needed` characters, so the terminating null comes with the folder.
  std::memcpy(lpProfileDir, folder.c_str(), needed * sizeof(WCHAR));
  *lpcchSize = needed;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

namespace plat {

const SystemExport *userenv_exports(size_t &count) {
  static const SystemExport exports[] = {
      {"GetUserProfileDirectoryW", reinterpret_cast<FARPROC>(&get_user_profile_directory)},
  };
  // The table's length comes from its size, so adding an export updates the count.
  count = sizeof exports / sizeof exports[0];
  return exports;
}

}  // namespace plat
