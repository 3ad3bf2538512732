// File tests of the numeric interface on narrow paths: usable bitmap and
// overlay files, a path proven usable with its full form, and the installed
// font families of the desktop.
#include "core/file_copies.hpp"
#include "core/string_resources.hpp"
#include "numeric/services.hpp"
#include "plat/files.h"
#include "plat/gdi.h"
#include "plat/text.h"
#include "plat/window.h"

namespace {

constexpr int kPathChars = MAX_PATH;
constexpr int kFaceChars = 32;  // a face name with its end

// Narrow text of the system code page as UTF-16 into out (size characters);
// false when it does not fit or does not convert: a cut path names another
// file.
bool Widen(const char *text, char16_t *out, int size) {
  if (!text || !out) return false;
  if (!text[0]) {
    out[0] = 0;
    return true;
  }
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out, size) > 0;
}

bool IsAbsolute(const char16_t *path) {
  const bool drive = ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z')) &&
                     path[1] == u':' && path[2] == u'\\';
  return drive || (path[0] == u'\\' && path[1] == u'\\');
}

// Creates a new file at the path and deletes it again; false when it
// exists (the file is then another's and stays as it is) or cannot be made,
// with the system's error.
bool CreateAndDelete(const char16_t *path, DWORD *error) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(file);
  DeleteFileW(path);
  return true;
}

struct FontSearch {
  const char16_t *face;
  int found;
};

int CALLBACK MatchFamily(const LOGFONTW *font, const TEXTMETRICW *, DWORD type, LPARAM search) {
  auto *s = reinterpret_cast<FontSearch *>(search);
  if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != u'@' && lstrcmpW(font->lfFaceName, s->face) == 0) {
    s->found = 1;
    return 0;
  }
  return 1;
}

}  // namespace

int ApiIsUsableFile(SettingsContext *, int kind, const char *path) {
  char16_t wide[kPathChars];
  if ((kind != 2 && kind != 3) || !Widen(path, wide, kPathChars) || !IsAbsolute(wide)) return 0;
  if (kind == 2) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!CfgOpenBitmapFile(wide, &file)) return 0;
    CloseHandle(file);
    return 1;
  }
  int length = 0;
  const char *extension = ApiFindExtensionPart(path, &length);
  const bool npo = length == 3 && (extension[0] | 0x20) == 'n' && (extension[1] | 0x20) == 'p' &&
                   (extension[2] | 0x20) == 'o';
  return npo && CfgFileExists(wide) ? 1 : 0;
}

int ApiPrepareFullPath(const char *path, char *out) {
  char16_t wide[kPathChars];
  if (!Widen(path, wide, kPathChars) || !wide[0]) return 0;
  DWORD error = 0;
  if (!CreateAndDelete(wide, &error) && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return 0;
    char16_t folder[kPathChars];
    lstrcpynW(folder, wide, kPathChars);
    int cut = -1;
    for (int i = 0; folder[i]; ++i)
      if (folder[i] == u'\\') cut = i;
    if (cut <= 0) return 0;
    folder[cut] = 0;
    if (!CreateDirectoryW(folder, nullptr)) return 0;
    const bool made = CreateAndDelete(wide, &error);
    RemoveDirectoryW(folder);
    if (!made) return 0;
  }
  if (!out) return 1;
  char16_t full[kPathChars];
  const DWORD n = GetFullPathNameW(wide, kPathChars, full, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(kPathChars)) return 0;
  // A full path that does not fit the caller's 260 bytes is refused whole.
  char narrow[kPathChars];
  if (WideCharToMultiByte(CP_ACP, 0, full, -1, narrow, kPathChars, nullptr, nullptr) <= 0) return 0;
  lstrcpynA(out, narrow, kPathChars);
  return 1;
}

int ApiIsFontInstalled(SettingsContext *, const char *face) {
  char16_t wide[kFaceChars];
  if (!face || !face[0] || !Widen(face, wide, kFaceChars)) return 0;
  HDC desktop = GetDC(nullptr);
  if (!desktop) return 0;
  FontSearch search{wide, 0};
  EnumFontFamiliesW(desktop, nullptr, MatchFamily, reinterpret_cast<LPARAM>(&search));
  ReleaseDC(nullptr, desktop);
  return search.found;
}
