// Store files: names, cached reads and locked one-step writes.
#include "store_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/host_files.hpp"
#include "melv/fnv1a.hpp"
#include "parsed_cache.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "platform_ini.hpp"
#include "text/unicode.hpp"

namespace plat::store {

namespace {

// Stems longer than this are cut, and a hash of the folded name is added so that two long names
// sharing a prefix still get different files.
constexpr size_t kMaxReadableStem = 96;
// Damaged files of one name kept side by side at most.
constexpr int kMostSetAside = 100;

// Any parse failure becomes ERROR_BADDB, which is_damaged counts as damage, so callers can set the
// file aside; the bad line number is dropped here.
ParsedPtr parse_hive(const std::string &bytes, UINT, DWORD &error) {
  auto hive = std::make_shared<Hive>();
  size_t bad_line = 0;
  if (!Hive::parse(bytes, *hive, bad_line)) {
    error = ERROR_BADDB;
    return nullptr;
  }
  return hive;
}

// The lock of one store file, shared by every process.
std::u16string lock_key(const std::string &host) { return u"store:" + utf8_to_utf16(host); }

}  // namespace

std::string store_folder(std::string_view relative) { return state_root() + "/" + std::string(relative); }

// Each folded unit outside A-Z, 0-9, '-' and '_' becomes '%' plus four hex digits, so a space
// (0x20) becomes "%0020".
std::string file_name_for(std::u16string_view name, std::string_view extension) {
  const std::u16string folded = fold_key(name);
  std::string stem;
  for (const char16_t c : folded) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_') {
      stem += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "%%%04X", static_cast<unsigned>(c));
      stem += escape;
    }
  }
  // A lone "%" cannot come from any escape, which always has four digits after the '%', so the
  // empty name gets a file of its own.
  if (stem.empty()) stem.push_back('%');  // the empty name
  // For example, a 120-character stem keeps its first 79 characters, then '~' and 16 hex digits
  // (17 characters), giving 96 in all.
  if (stem.size() > kMaxReadableStem) {
    const uint64_t hash = melv::fnv1a_units(folded);
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    stem = stem.substr(0, kMaxReadableStem - 17) + tail;
  }
  return stem + std::string(extension);
}

// A missing file reads as an empty hive with exists false. A folder in its place is ERROR_BADDB.
// Otherwise the parse goes through load_parsed, which is given the stat result.
bool load_hive(const std::string &host, HivePtr &out, bool &exists, DWORD &error) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
      return false;
    }
    // One shared const empty hive serves every missing file, so no caller can change it.
    static const HivePtr empty = std::make_shared<const Hive>();
    exists = false;
    out = empty;
    return true;
  }
  exists = true;
  if (S_ISDIR(st.st_mode)) {
    error = ERROR_BADDB;
    return false;
  }
  out = std::static_pointer_cast<const Hive>(load_parsed(host, st, parse_hive, 0, ERROR_FILE_NOT_FOUND, error));
  if (out) return true;
  if (error == ERROR_FILE_NOT_FOUND) {  // removed between the look and the read
    exists = false;
    out = std::make_shared<const Hive>();
    return true;
  }
  return false;
}

// Under the lock that every process shares for this file, reads through read_parsed, runs the
// edit, then removes or rewrites the file as the edit asks.
bool modify_hive(const std::string &host, const char *crash_fault, const HiveEdit &edit, DWORD &error) {
  make_host_folders(host.substr(0, host.rfind('/')));
  HostLock lock(lock_key(host));
  if (!lock.held()) {
    error = lock.error();
    return false;
  }
  Hive hive;
  struct stat st {};
  bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = ERROR_BADDB;  // no store, as load_hive says of it
    return false;
  }
  if (exists) {
    const auto read = std::static_pointer_cast<const Hive>(
        read_parsed(host, parse_hive, 0, ERROR_FILE_NOT_FOUND, error));
    // A file that vanished since the stat is edited as a new, empty hive; any other read error,
    // damage included, ends the call before the edit runs.
    if (!read && error != ERROR_FILE_NOT_FOUND) return false;
    exists = read != nullptr;
    if (read) hive = *read;
  }
  HiveChange change = HiveChange::None;
  if (!edit(hive, exists, change, error)) return false;
  bool done = true;
  if (change == HiveChange::Remove && exists) {
    if (::unlink(host.c_str()) != 0 && errno != ENOENT) {
      error = error_from_errno(errno, ERROR_FILE_NOT_FOUND);
      done = false;
    }
  } else if (change == HiveChange::Write) {
    const std::string bytes = hive.serialize();
    done = replace_file(
        host,
        [&bytes](int fd, DWORD &fill_error) {
          if (write_all(fd, bytes.data(), bytes.size())) return true;
          fill_error = error_from_errno(errno, ERROR_PATH_NOT_FOUND);
          return false;
        },
        error, crash_fault);
  }
  // Drops the cached parse so the next load_hive reads the bytes just written.
  forget_cached_file(host);
  return done;
}

bool is_damaged(DWORD error) {
  return error == ERROR_BADDB || error == ERROR_FILE_TOO_LARGE || error == ERROR_BAD_FILE_TYPE;
}

std::string damaged_name(const std::string &host) { return host + ".damaged"; }

// Takes the same lock as modify_hive. A file that now parses, and passes `whole` when one is
// given, stays in place and the call returns false.
bool set_aside_damaged(const std::string &host, SetAside &out, bool (*whole)(const Hive &)) {
  HostLock lock(lock_key(host));
  if (!lock.held()) return false;
  DWORD error = 0;
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder in the file's place holds no store: it goes aside whole.
  } else if (const int fd = open_for_reading(host, ERROR_FILE_NOT_FOUND, error); fd >= 0) {
    const bool read = read_whole(fd, out.bytes);
    ::close(fd);
    Hive read_back;
    if (read && Hive::parse(out.bytes, read_back, out.bad_line) && (whole == nullptr || whole(read_back))) return false;
  } else if (!is_damaged(error)) {
    return false;  // gone, or out of reach: nothing to set aside
  }
  // Tries ".damaged", then ".damaged.2" through ".damaged.99". RENAME_NOREPLACE leaves earlier
  // set-aside files untouched, and only EEXIST moves on to the next name.
  for (int n = 1; n < kMostSetAside; ++n) {
    out.file = damaged_name(host) + (n == 1 ? std::string() : "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, out.file.c_str(), RENAME_NOREPLACE) == 0) {
      forget_cached_file(host);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace plat::store
