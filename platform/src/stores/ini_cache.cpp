// Ini files through the parsed-file cache, and the locked write cycle.
#include "ini_cache.hpp"

#include <cerrno>

#include "security/file_security.hpp"
#include "files/host_files.hpp"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/files.h"

namespace plat {

namespace {

ParsedPtr parse_ini(const std::string &bytes, UINT code_page, DWORD &) {
  // The cache's parser; parsing never fails, so the error stays untouched, and the result is
  // shared as const.
  return std::make_shared<const ini::Document>(ini::Document::parse(bytes, code_page));
}

}  // namespace

IniDocumentPtr load_ini(const HostPath &host, UINT code_page, DWORD &error) {
  struct stat st = host.st;
  // Uses the stat taken when the path was resolved, if there is one. A missing or unstatable file
  // drops its cache entry, so a stale parse is never served.
  if (!host.exists || (!host.have_stat && ::stat(host.host.c_str(), &st) != 0)) {
    error = host.exists ? error_from_errno(errno, host.missing_error()) : host.missing_error();
    forget_cached_file(host.host);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::static_pointer_cast<const ini::Document>(
      load_parsed(host.host, st, parse_ini, code_page, host.missing_error(), error));
}

// The lock is taken before the path is resolved, so resolving, reading and replacing happen as one
// cycle for writers under the same key.
bool modify_ini(const PlatformPath &path, UINT code_page, const IniEdit &edit, DWORD &error) {
  HostLock lock(path.key());
  if (!lock.held()) {
    error = lock.error();
    return false;
  }
  HostPath host;
  if (!resolve_host_path(path, host, error)) return false;
  if (host.read_only) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  if (!host.parent_exists) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  // An existing file needs write access; a new one needs permission to be created.
  if (host.exists ? !may_access(path, false, FILE_WRITE_DATA, error) : !may_create(path, false, error)) return false;
  ini::Document doc = ini::Document::parse({}, code_page);
  if (host.exists) {
    struct stat st {};
    // Checked again on the host file; if stat itself fails, the read below reports the error.
    if (::stat(host.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || is_read_only(st))) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    const auto read = std::static_pointer_cast<const ini::Document>(
        read_parsed(host.host, parse_ini, code_page, host.missing_error(), error));
    if (!read) return false;
    // The edit works on a copy, so the shared parsed document that readers may hold is never
    // changed.
    doc = *read;
  }
  bool changed = false;
  if (!edit(doc, changed, error)) return false;
  // An edit that changed nothing writes nothing, and the file's write time stays as it was.
  if (!changed) return true;
  std::string bytes;
  if (!doc.serialize(bytes, error)) return false;
  const bool replaced = replace_file(
      host.host,
      [&bytes](int fd, DWORD &fill_error) {
        if (!write_all(fd, bytes.data(), bytes.size())) {
          fill_error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
          return false;
        }
        stamp_write_time(fd);
        return true;
      },
      error, PLAT_FAULT_PROFILE_WRITE_CRASH);
  // The cache entry is dropped whether or not the replace succeeded, so the next load reads the
  // file again.
  forget_cached_file(host.host);
  return replaced;
}

}  // namespace plat
