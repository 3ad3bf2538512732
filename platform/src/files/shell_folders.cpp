// SHGetFolderPathW: the shell folders of plat/shell.h in the layer's layout.
#include <cstring>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "stores/platform_ini.hpp"
#include "security/tokens.hpp"

namespace {

// The folder of a CSIDL for a user; empty for one the layer does not know.
std::u16string folder_of(int csidl, const std::u16string &user) {
  // The profile folders are built from settings()->system_drive() plus "\Users\" and the user
  // name; if system_drive() gives "C:", user "Default" with CSIDL_APPDATA becomes
  // "C:\Users\Default\AppData\Roaming". An unknown CSIDL gives an empty string, which the caller
  // turns into E_INVALIDARG.
  const auto s = plat::settings();
  const std::u16string profile = s->system_drive() + u"\\Users\\" + user;
  switch (csidl) {
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_DESKTOPDIRECTORY: return profile + u"\\Desktop";
    case CSIDL_APPDATA: return profile + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return profile + u"\\AppData\\Local";
    case CSIDL_PROFILE: return profile;
    case CSIDL_COMMON_APPDATA: return s->system_drive() + u"\\ProgramData";
    case CSIDL_PROGRAM_FILES: return s->system_drive() + u"\\Program Files";
    case CSIDL_WINDOWS: return s->windows_folder;
    case CSIDL_SYSTEM: return s->system_folder();
    default: return {};
  }
}

// A file of the same name counts as no folder, as does a path whose attributes cannot be read.
bool is_folder(const std::u16string &path) {
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes a folder and its parents; the error of the first that fails.
DWORD make_folders(const std::u16string &path) {
  // The search starts at index 3 to skip a drive root such as "C:\". For "C:\Users\Bob\Documents"
  // the prefixes tried are "C:\Users", then "C:\Users\Bob", then the whole path once find returns
  // npos.
  for (size_t at = path.find(u'\\', 3); ; at = path.find(u'\\', at + 1)) {
    const std::u16string part = at == std::u16string::npos ? path : path.substr(0, at);
    // ERROR_ALREADY_EXISTS is not a failure: a folder that appears between the check and the
    // create is what was wanted.
    if (!is_folder(part) && !CreateDirectoryW(reinterpret_cast<LPCWSTR>(part.c_str()), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return GetLastError();
    if (at == std::u16string::npos) return ERROR_SUCCESS;
  }
}

}  // namespace

extern "C" {

PLATAPI HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  if (pszPath == nullptr || (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT)) return E_INVALIDARG;
  // The buffer holds an empty string on every failure that returns before the copy below.
  pszPath[0] = 0;
  std::u16string user;
  // A null token means the calling thread's user, INVALID_HANDLE_VALUE means the "Default"
  // profile, and any other handle must be a known token or the call fails with E_HANDLE.
  if (hToken == nullptr) {
    user = plat::thread_identity().user;
  } else if (hToken == INVALID_HANDLE_VALUE) {
    user = u"Default";
  } else if (const plat::Token *token = plat::token_of(hToken)) {
    user = token->user;
  } else {
    return E_HANDLE;
  }
  // The flag bits are masked off before the lookup, so CSIDL_FLAG_CREATE and
  // CSIDL_FLAG_DONT_VERIFY do not change which folder is chosen.
  const std::u16string folder = folder_of(csidl & ~CSIDL_FLAG_MASK, user);
  // The caller's buffer is taken to hold MAX_PATH characters including the terminator, so a path
  // of MAX_PATH characters or more is refused.
  if (folder.empty() || folder.size() >= MAX_PATH) return E_INVALIDARG;
  std::memcpy(pszPath, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  // The path is already written when creation fails, so the caller gets the folder's name along
  // with the failing HRESULT.
  if (csidl & CSIDL_FLAG_CREATE) {
    const DWORD error = make_folders(folder);
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
  }
  if (csidl & CSIDL_FLAG_DONT_VERIFY) return S_OK;
  // Without a flag, a missing folder still returns its path, but with S_FALSE.
  return is_folder(folder) ? S_OK : S_FALSE;
}

}  // extern "C"
