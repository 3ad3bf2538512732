// The cache of parsed files.
#include "parsed_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "files/host_files.hpp"
#include "plat/errors.h"
#include "system/test_controls.hpp"

namespace plat {

namespace {

// Enough for the handful of files a driver works with at once; each entry
// keeps one file open.
constexpr size_t kMaxEntries = 16;

// The largest file whose bytes an entry keeps, so that a read of the file
// its stamp cannot prove current (one just written or copied) parses it
// again only when the bytes changed.
constexpr size_t kKeptBytes = size_t{1} << 20;

using Bytes = std::shared_ptr<const std::string>;

struct Entry {
  std::string host;
  ParseFile parse = nullptr;
  UINT variant = 0;
  ChangeStamp stamp;
  bool settled = false;
  int fd = -1;
  ParsedPtr parsed;
  Bytes bytes;  // when at most kKeptBytes
  unsigned long long used = 0;
};

struct Cache {
  std::mutex lock;
  std::vector<Entry> entries;
  unsigned long long clock = 0;
};

Cache &cache() {
  static Cache *instance = new Cache;  // outlives every static destructor
  return *instance;
}

void drop(Cache &c, size_t i) {
  if (c.entries[i].fd >= 0) ::close(c.entries[i].fd);
  c.entries.erase(c.entries.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t find(const Cache &c, const std::string &host) {
  for (size_t i = 0; i < c.entries.size(); ++i)
    if (c.entries[i].host == host) return i;
  return c.entries.size();
}

// Keeps a freshly read file; the least recently used entry makes room.
void keep(Entry entry) {
  Cache &c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (const size_t i = find(c, entry.host); i < c.entries.size()) drop(c, i);
  if (c.entries.size() >= kMaxEntries) {
    size_t oldest = 0;
    for (size_t i = 1; i < c.entries.size(); ++i)
      if (c.entries[i].used < c.entries[oldest].used) oldest = i;
    drop(c, oldest);
  }
  entry.used = ++c.clock;
  c.entries.push_back(std::move(entry));
}

// Reads and parses a file; `settled` tells whether its stamp proves it. The
// entry keeps the open file. Bytes an earlier read of the file gave (its
// entry's, with the same parse) take that read's parse: a parse depends on
// the bytes and the variant alone.
ParsedPtr read_entry(const std::string &host, ParseFile parse, UINT variant, DWORD missing, DWORD &error,
                     Entry &entry, const Entry *earlier = nullptr) {
  const int fd = open_for_reading(host, missing, error);
  if (fd < 0) return nullptr;
  const struct timespec started = change_clock_now();
  struct stat before {}, after {};
  std::string bytes;
  if (::fstat(fd, &before) != 0 || !read_whole(fd, bytes) || ::fstat(fd, &after) != 0) {
    error = error_from_errno(errno, missing);
    ::close(fd);
    return nullptr;
  }
  const bool same = earlier != nullptr && earlier->bytes && earlier->parse == parse && earlier->variant == variant &&
                    *earlier->bytes == bytes;
  ParsedPtr parsed = same ? earlier->parsed : parse(bytes, variant, error);
  if (!parsed) {
    ::close(fd);
    return nullptr;
  }
  entry.host = host;
  entry.parse = parse;
  entry.variant = variant;
  entry.stamp = ChangeStamp::of(before);
  // Fuzz targets, one process that replaces every file it changes outside
  // the layer with a new one, may let the cache trust a stamp at once.
  entry.settled = entry.stamp == ChangeStamp::of(after) &&
                  (entry.stamp.settled_before(started) || fault(PLAT_FAULT_FILE_SETTLED_AT_ONCE) != 0);
  entry.fd = fd;
  entry.parsed = parsed;
  if (same) entry.bytes = earlier->bytes;
  else if (bytes.size() <= kKeptBytes) entry.bytes = std::make_shared<const std::string>(std::move(bytes));
  return parsed;
}

}  // namespace

ParsedPtr load_parsed(const std::string &host, const struct stat &st, ParseFile parse, UINT variant,
                      DWORD missing, DWORD &error) {
  const ChangeStamp stamp = ChangeStamp::of(st);
  Entry earlier;  // its parse, variant, parsed form and bytes
  {
    Cache &c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const size_t i = find(c, host);
    if (i < c.entries.size()) {
      Entry &e = c.entries[i];
      if (e.settled && e.parse == parse && e.variant == variant && e.stamp == stamp) {
        e.used = ++c.clock;
        return e.parsed;
      }
      earlier.parse = e.parse;
      earlier.variant = e.variant;
      earlier.parsed = e.parsed;
      earlier.bytes = e.bytes;
    }
  }
  Entry entry;
  ParsedPtr parsed = read_entry(host, parse, variant, missing, error, entry, &earlier);
  if (parsed) keep(std::move(entry));
  return parsed;
}

ParsedPtr read_parsed(const std::string &host, ParseFile parse, UINT variant, DWORD missing, DWORD &error) {
  Entry fresh;
  ParsedPtr parsed = read_entry(host, parse, variant, missing, error, fresh);
  if (fresh.fd >= 0) ::close(fresh.fd);
  return parsed;
}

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
