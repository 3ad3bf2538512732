// FindFirstFileW, FindNextFileW and FindClose over a snapshot of one folder.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host_files.hpp"
#include "paths.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "text/unicode.hpp"

namespace {

// Lists one host folder for FindFirstFileW. The last path part, folded to upper case, is the
// pattern, and the parts before it resolve to the folder. Matching entries are turned into
// WIN32_FIND_DATAW records at once and kept in a FindObject behind a PLAT_HANDLE_FIND handle, so
// later changes to the folder are not seen. FindNextFileW walks that snapshot through `next`, and
// FindClose releases the handle, whose destroyer frees it.
struct FindObject {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

void destroy_find(void *object) { delete static_cast<FindObject *>(object); }

// '*' and '?' over text already folded to one case.
bool glob(std::u16string_view pattern, std::u16string_view name) {
  // Matches with one backtrack point: star is the last '*' seen and resume the name position it
  // covers up to. On a mismatch the star takes one more character. Pattern A*C on ABXC: A matches,
  // then the star grows over B and X until C meets C.
  size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// The platform's reading of a pattern: "x.*" also takes "x", "*." only takes
// names without a dot.
bool matches(const std::u16string &pattern, const std::u16string &name) {
  // '*' and '*.*' take every name, with or without a dot.
  if (pattern == u"*" || pattern == u"*.*") return true;
  if (glob(pattern, name)) return true;
  // The fallbacks below apply only to dotless names: "X.*" is retried as "X", so the name "X"
  // matches, and a pattern ending in '.' is retried without it.
  if (name.find(u'.') != std::u16string::npos) return false;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, u".*") == 0)
    return glob(std::u16string_view(pattern).substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == u'.') return glob(std::u16string_view(pattern).substr(0, pattern.size() - 1), name);
  return false;
}

bool make_entry(const std::string &host, const std::u16string &name, WIN32_FIND_DATAW &entry, bool link = false) {
  struct stat st {};
  // Names of MAX_PATH units or more are dropped, leaving room for the terminator in the zeroed
  // cFileName. stat follows links, so a dangling link is dropped, and a live one reports its
  // target with the reparse flag added.
  if (name.size() >= MAX_PATH || ::stat(host.c_str(), &st) != 0) return false;
  entry = WIN32_FIND_DATAW{};
  entry.dwFileAttributes = plat::attributes_of(st) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  entry.ftCreationTime = plat::filetime_from(plat::birth_time(-1, host.c_str(), st));
  entry.ftLastAccessTime = plat::filetime_from(st.st_atim);
  entry.ftLastWriteTime = plat::filetime_from(st.st_mtim);
  // Folders report size 0.
  const auto size = static_cast<ULONGLONG>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
  entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  entry.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  name.copy(entry.cFileName, name.size());
  return true;
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" {

PLATAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) return fail(ERROR_INVALID_PARAMETER);
  plat::PlatformPath path;
  DWORD error = 0;
  // Parsed as a pattern, so wildcards are accepted in the last part.
  if (!plat::parse_platform_path(std::u16string_view(lpFileName, plat::wide_length(lpFileName)), path, error,
                                 plat::PathUse::Pattern))
    return fail(error);
  // A bare root has no part to use as the pattern.
  if (path.is_root()) return fail(ERROR_FILE_NOT_FOUND);
  const std::u16string pattern = plat::fold_upper(path.parts.back());
  path.parts.pop_back();
  plat::HostPath folder;
  struct stat st {};
  if (!plat::resolve_host_path(path, folder, error)) return fail(error);
  // The folder must exist, be a directory and not lie in a read-only location; otherwise the call
  // fails with ERROR_PATH_NOT_FOUND.
  if (!folder.exists || ::stat(folder.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || folder.read_only)
    return fail(ERROR_PATH_NOT_FOUND);
  const bool wildcards = pattern.find_first_of(u"*?") != std::u16string::npos;

  auto found = std::make_unique<FindObject>();
  WIN32_FIND_DATAW entry;
  // After the pop, path names the folder; a root folder gets no "." or ".." entries.
  if (!path.is_root()) {
    for (const char16_t *dots : {u".", u".."}) {
      if (matches(pattern, dots) && make_entry(folder.host + "/" + plat::utf16_to_utf8(dots), dots, entry))
        found->entries.push_back(entry);
    }
  }
  // Names sort by folded spelling and then by host bytes, so names differing only in case come in
  // a fixed order.
  struct Name {
    std::u16string folded;
    std::string host;
    bool link;
    bool operator<(const Name &o) const { return folded < o.folded || (folded == o.folded && host < o.host); }
  };
  std::vector<Name> names;
  if (DIR *d = ::opendir(folder.host.c_str())) {
    std::u16string name;
    while (const dirent *e = ::readdir(d)) {
      // Host names with no platform spelling are skipped.
      if (!plat::platform_name_of(e->d_name, name)) continue;
      std::u16string folded = plat::fold_upper(name);
      // Without wildcards the folded name must equal the pattern exactly.
      if (wildcards ? matches(pattern, folded) : folded == pattern)
        names.push_back(Name{std::move(folded), e->d_name, e->d_type == DT_LNK});
    }
    ::closedir(d);
  }
  // Sorting before the trim keeps the match with the lowest host bytes, the same pick
  // find_in_folder makes.
  std::sort(names.begin(), names.end());
  if (!wildcards && names.size() > 1) names.resize(1);  // the file a path of this spelling opens
  for (const Name &n : names) {
    const std::u16string platform_name = plat::utf8_to_utf16(n.host);
    if (make_entry(folder.host + "/" + n.host, platform_name, entry, n.link)) found->entries.push_back(entry);
  }
  // Fails when nothing matched or every match failed make_entry.
  if (found->entries.empty()) return fail(ERROR_FILE_NOT_FOUND);
  *lpFindFileData = found->entries[0];
  // The first entry is handed out now, so FindNextFileW starts at index 1.
  found->next = 1;
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_FIND, found.get(), destroy_find);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  // The handle takes ownership only once it exists; if creation fails, the unique_ptr frees the
  // snapshot.
  found.release();
  SetLastError(ERROR_SUCCESS);
  return handle;
}

PLATAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto *found = static_cast<FindObject *>(PlatHandleObject(hFindFile, PLAT_HANDLE_FIND));
  if (found == nullptr) return FALSE;
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Once past the end, every later call returns ERROR_NO_MORE_FILES.
  if (found->next >= found->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = found->entries[found->next++];
  return TRUE;
}

PLATAPI BOOL WINAPI FindClose(HANDLE hFindFile) { return PlatHandleClose(hFindFile, PLAT_HANDLE_FIND); }

}  // extern "C"
