// The cache of parsed ini files and the locked write cycle.
#include "ini_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "host_files.hpp"
#include "plat/errors.h"
#include "state.hpp"

namespace plat {

namespace {

// Enough for the handful of files a driver works with at once; each entry
// keeps one file open.
constexpr size_t kMaxEntries = 16;

// One cached file: its host path, the code page it was parsed with, its stamp when read, whether
// that stamp was settled, the open descriptor pinning its inode, the parsed document, and a use
// tick for eviction.
struct Entry {
  std::string host;
  UINT code_page = 0;
  ChangeStamp stamp;
  bool settled = false;
  int fd = -1;
  IniDocumentPtr doc;
  unsigned long long used = 0;
};

// lock guards both entries and clock. clock rises on every store and every hit, giving each
// entry's used tick.
struct Cache {
  std::mutex lock;
  std::vector<Entry> entries;
  unsigned long long clock = 0;
};

Cache &cache() {
  static Cache *instance = new Cache;  // outlives every static destructor
  return *instance;
}

// Closes the entry's descriptor and removes it. The caller holds c.lock.
void drop(Cache &c, size_t i) {
  if (c.entries[i].fd >= 0) ::close(c.entries[i].fd);
  c.entries.erase(c.entries.begin() + static_cast<std::ptrdiff_t>(i));
}

// A linear scan that returns entries.size() when host is absent.
size_t find(const Cache &c, const std::string &host) {
  for (size_t i = 0; i < c.entries.size(); ++i)
    if (c.entries[i].host == host) return i;
  return c.entries.size();
}

// Keeps a freshly read file; the least recently used entry makes room.
void keep(Entry entry) {
  Cache &c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  // Any older entry for the same host goes first, so each host appears at most once.
  if (const size_t i = find(c, entry.host); i < c.entries.size()) drop(c, i);
  // When full, the entry with the smallest used tick is dropped.
  if (c.entries.size() >= kMaxEntries) {
    size_t oldest = 0;
    for (size_t i = 1; i < c.entries.size(); ++i)
      if (c.entries[i].used < c.entries[oldest].used) oldest = i;
    drop(c, oldest);
  }
  entry.used = ++c.clock;
  c.entries.push_back(std::move(entry));
}

// Reads and parses a file; `settled` tells whether its stamp proves it.
IniDocumentPtr read_ini(const std::string &host, UINT code_page, DWORD missing, DWORD &error, Entry &entry) {
  // On success the descriptor stays open in entry. The caller either hands entry to keep or closes
  // entry.fd itself.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = error_from_errno(errno, missing);
    return nullptr;
  }
  // The time is taken before reading. A change time less than 10 ms earlier, or any stamp
  // difference between the fstat calls before and after the read, leaves the entry unsettled, so
  // it is never served from the cache.
  const struct timespec started = realtime_now();
  struct stat before {}, after {};
  std::string bytes;
  if (::fstat(fd, &before) != 0 || S_ISDIR(before.st_mode) || !read_whole(fd, bytes) || ::fstat(fd, &after) != 0) {
    // A folder gives ERROR_ACCESS_DENIED. Any other failure maps errno with the caller's
    // missing-file code.
    error = S_ISDIR(before.st_mode) ? ERROR_ACCESS_DENIED : error_from_errno(errno, missing);
    ::close(fd);
    return nullptr;
  }
  entry.host = host;
  entry.code_page = code_page;
  entry.stamp = ChangeStamp::of(before);
  entry.settled = entry.stamp == ChangeStamp::of(after) && entry.stamp.settled_before(started);
  entry.fd = fd;
  entry.doc = std::make_shared<const ini::Document>(ini::Document::parse(bytes, code_page));
  return entry.doc;
}

}  // namespace

// Uses the stat already in host when have_stat is set, and stats the file otherwise. A missing
// file also drops its cache entry. A hit needs a settled entry, the same code page and an equal
// stamp. Otherwise the file is read again and kept. The lock is released while reading, so two
// threads may read the same file; keep leaves the later one.
IniDocumentPtr load_ini(const HostPath &host, UINT code_page, DWORD &error) {
  struct stat st = host.st;
  if (!host.exists || (!host.have_stat && ::stat(host.host.c_str(), &st) != 0)) {
    error = host.exists ? error_from_errno(errno, host.missing_error()) : host.missing_error();
    forget_cached_file(host.host);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  const ChangeStamp stamp = ChangeStamp::of(st);
  {
    Cache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const size_t i = find(c, host.host);
    if (i < c.entries.size()) {
      Entry &e = c.entries[i];
      if (e.settled && e.code_page == code_page && e.stamp == stamp) {
        e.used = ++c.clock;
        return e.doc;
      }
    }
  }
  Entry entry;
  IniDocumentPtr doc = read_ini(host.host, code_page, host.missing_error(), error, entry);
  if (doc) keep(std::move(entry));
  return doc;
}

bool modify_ini(const PlatformPath &path, UINT code_page, const IniEdit &edit, DWORD &error) {
  // The lock is taken before the path is resolved, so resolution, the read and the replacement all
  // happen under it.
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
  ini::Document doc = ini::Document::parse({}, code_page);
  if (host.exists) {
    struct stat st {};
    if (::stat(host.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || is_read_only(st))) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    // The file is read afresh, bypassing the cache, and its descriptor is closed at once because
    // this entry is never kept.
    Entry fresh;
    IniDocumentPtr read = read_ini(host.host, code_page, host.missing_error(), error, fresh);
    if (!read) return false;
    ::close(fresh.fd);
    doc = *read;
  }
  bool changed = false;
  if (!edit(doc, changed, error)) return false;
  // An edit that changed nothing leaves the file, its times and the cache untouched.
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
      error, "profile.write.crash");
  // The cache entry is dropped whether or not the replacement succeeded.
  forget_cached_file(host.host);
  return replaced;
}

// An empty host clears every entry. Otherwise only that host's entry is dropped.
void forget_cached_file(const std::string &host) {
  Cache &c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (host.empty()) {
    while (!c.entries.empty()) drop(c, c.entries.size() - 1);
    return;
  }
  if (const size_t i = find(c, host); i < c.entries.size()) drop(c, i);
}

void forget_profile_cache() { forget_cached_file(std::string()); }

}  // namespace plat
