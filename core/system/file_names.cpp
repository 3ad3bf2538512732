// File-name helpers.
#include "core/file_names.hpp"

#include <cstring>

#include "core/wide_text.hpp"

using melv::core::FolderPartLength;
using melv::core::TextLength;

// Null stays null; otherwise the pointer moves past the folder part that FolderPartLength
// measures.
const char16_t *CfgFindFileName(const char16_t *path) { return path ? path + FolderPartLength(path) : nullptr; }

const char16_t *CfgFindExtension(const char16_t *path, size_t *length) {
  if (length) *length = 0;
  const char16_t *file = CfgFindFileName(path);
  if (!file) return nullptr;
  // An empty file part, as in a path ending in a separator, returns the path itself with length 0.
  if (!file[0]) return path;
  const char16_t *dot = nullptr;
  for (const char16_t *p = file; *p; ++p) {
    // The last dot wins: a.b.txt gives txt with length 3.
    if (*p == u'.') dot = p;
  }
  // No dot returns the file part with length 0.
  if (!dot) return file;
  if (length) *length = TextLength(dot + 1);
  return dot + 1;
}

const char16_t *CfgFindBaseName(const char16_t *path, size_t *length) {
  const char16_t *file = CfgFindFileName(path);
  size_t n = 0;
  while (file && file[n] && file[n] != u'.') ++n;
  if (length) *length = n;
  return file;
}

int CfgHasShortExtension(const char16_t *path) {
  size_t base = 0;
  size_t extension = 0;
  const char16_t *file = CfgFindBaseName(path, &base);
  // Needs a non-empty base followed by a dot: .txt and noext give 0, while a.b.txt gives 1 since
  // txt has 3 characters.
  if (!file || base == 0 || !file[base]) return 0;
  CfgFindExtension(path, &extension);
  return extension >= 1 && extension <= 3 ? 1 : 0;
}

int CfgIsValidFileName(const char16_t *path) { return CfgHasShortExtension(path); }

int CfgIsAbsolutePath(const char16_t *path) {
  if (!path || !path[0]) return 0;
  // A drive letter with a backslash, or a double backslash for a network path; C:file counts as
  // relative.
  if (path[1] == u':' && path[2] == u'\\') return 1;
  return path[0] == u'\\' && path[1] == u'\\' ? 1 : 0;
}

int CfgReplaceExtension(char16_t *dst, const char16_t *path, const char16_t *extension, size_t size) {
  if (!dst || size == 0) return 0;
  if (!path || !path[0]) {
    dst[0] = 0;
    return 0;
  }
  size_t ignored = 0;
  const char16_t *old = CfgFindExtension(path, &ignored);
  const char16_t *file = CfgFindFileName(path);
  // old sits past the file start only when a dot was found; without one it equals file.
  const bool hasDot = old > file && old[-1] == u'.';
  // Without an extension the whole path is kept and a dot added.
  const size_t keep = hasDot ? static_cast<size_t>(old - path) : TextLength(path);
  const size_t add = TextLength(extension);
  // C:\d\a.txt with nsd keeps 7 characters through the dot and adds 3, total 10, so size must be
  // at least 11 for the NUL.
  const size_t total = keep + (hasDot ? 0 : 1) + add;
  // Too small a buffer empties dst rather than writing a cut path.
  if (total >= size) {
    dst[0] = 0;
    return 0;
  }
  // memmove, so dst may be the same buffer as path.
  std::memmove(dst, path, keep * sizeof(char16_t));
  size_t at = keep;
  if (!hasDot) dst[at++] = u'.';
  if (add) std::memcpy(dst + at, extension, add * sizeof(char16_t));
  dst[total] = 0;
  return 1;
}

int CfgSetExtNsd(char16_t *dst, const char16_t *path, size_t size) {
  return CfgReplaceExtension(dst, path, u"nsd", size);
}

int CfgSetExtNsq(char16_t *dst, const char16_t *path, size_t size) {
  return CfgReplaceExtension(dst, path, u"nsq", size);
}
