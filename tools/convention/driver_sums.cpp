// The record of the driver's files as the adds installed them (see
// driver_sums.hpp).
#include "driver_sums.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <xxhash.h>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// "melvspool sums", then "NAME<tab>SIZE HASH<tab>SOURCE" a line, then "end".
constexpr std::string_view kStart = "melvspool sums\n";
// The text must end with this line exactly, so a record cut short in the middle fails
// parse_driver_sums.
constexpr std::string_view kEnd = "end\n";
// A record of some hundred files is a few kilobytes; one larger is none an
// add wrote.
constexpr std::uint64_t kLargestRecord = std::uint64_t{1} << 20;
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

std::string fingerprint_text(std::uint64_t size, const XXH128_hash_t &hash) {
  char text[64];
  // The high 64 bits are printed before the low 64, each as 16 zero-padded hex digits; the widest
  // result (20 digits of size, a space, 32 hex digits) fits in 64 bytes.
  std::snprintf(text, sizeof text, "%llu %016llx%016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash.high64), static_cast<unsigned long long>(hash.low64));
  return text;
}

// Opens the regular file at `host` without following a link or waiting on
// a FIFO; -1 with `why`.
int open_regular(const std::string &host, std::string &why) {
  struct stat named {};
  // The entry is inspected without following a link, so a link, a folder or a FIFO is named and
  // refused before open is tried.
  if (::lstat(host.c_str(), &named) != 0) {
    why = errno == ENOENT ? "is missing" : std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
  if (S_ISLNK(named.st_mode)) why = "is a link";
  else if (S_ISDIR(named.st_mode)) why = "is a folder";
  else if (!S_ISREG(named.st_mode)) why = "is not a regular file";
  if (!why.empty()) return -1;
  // O_NOFOLLOW and O_NONBLOCK cover an entry swapped in after the lstat: a link is not followed
  // and a FIFO is not waited on.
  const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    ::close(fd);
    why = "was replaced while it was read";
    return -1;
  }
  return fd;
}

// The size a fingerprint gives.
std::string size_of(std::string_view fingerprint) {
  return std::string(fingerprint.substr(0, fingerprint.find(' ')));
}

}  // namespace

std::string sum_key(std::string_view name) {
  std::string key(name);
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::string descriptor_fingerprint(int fd, std::span<char> chunk) {
  XXH3_state_t *state = XXH3_createState();
  bool read = state != nullptr && XXH3_128bits_reset(state) == XXH_OK;
  std::uint64_t size = 0;
  // Reads until end of file; EINTR retries, and any other failure ends the loop with an empty
  // result instead of a fingerprint of part of the file.
  for (ssize_t got = 0; read && (got = ::read(fd, chunk.data(), chunk.size())) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    read = got > 0 && XXH3_128bits_update(state, chunk.data(), static_cast<std::size_t>(got)) == XXH_OK;
    size += got > 0 ? static_cast<std::uint64_t>(got) : 0;
  }
  const std::string text = read ? fingerprint_text(size, XXH3_128bits_digest(state)) : std::string();
  XXH3_freeState(state);
  return text;
}

std::string file_fingerprint(const std::string &host, std::string &why) {
  const int fd = open_regular(host, why);
  if (fd < 0) return {};
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
  const std::string fingerprint = descriptor_fingerprint(fd, {chunk.get(), kChunkBytes});
  // errno is kept before close, which may change it, so the reason named is the read's.
  const int error = errno;
  ::close(fd);
  if (fingerprint.empty()) why = std::string("cannot be read: ") + std::strerror(error);
  return fingerprint;
}

std::string bytes_fingerprint(std::string_view bytes) {
  return fingerprint_text(bytes.size(), XXH3_128bits(bytes.data(), bytes.size()));
}

std::string driver_sums_text(const DriverSums &sums) {
  std::string text(kStart);
  for (const auto &[name, sum] : sums) text += name + "\t" + sum.fingerprint + "\t" + sum.source + "\n";
  return text + std::string(kEnd);
}

bool parse_driver_sums(std::string_view text, DriverSums &sums) {
  sums.clear();
  // The start and the end line are checked and stripped, so that only the file lines remain
  // between them.
  if (!text.starts_with(kStart) || !text.ends_with(kEnd)) return false;
  text = text.substr(kStart.size(), text.size() - kStart.size() - kEnd.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    // A line with an empty name or fewer than two tabs ends the loop early, which leaves text
    // unconsumed and makes the whole record fail.
    if (first == 0 || second == std::string_view::npos) break;
    const std::string_view fingerprint = line.substr(first + 1, second - first - 1);
    const std::size_t space = fingerprint.find(' ');
    // The fingerprint must be decimal digits, one space and exactly 32 lower-case hex digits, the
    // form fingerprint_text writes.
    if (space == 0 || space == std::string_view::npos || fingerprint.size() - space - 1 != 32 ||
        fingerprint.substr(0, space).find_first_not_of("0123456789") != std::string_view::npos ||
        fingerprint.substr(space + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos)
      break;
    // A name that appears twice keeps its last line.
    sums[sum_key(line.substr(0, first))] = {std::string(fingerprint), std::string(line.substr(second + 1))};
  }
  // Only a record read to its last line counts; any broken line empties the whole map, so none of
  // it is trusted.
  if (text.empty()) return true;
  sums.clear();
  return false;
}

DriverSums read_driver_sums(const std::string &folder) {
  DriverSums sums;
  std::string why, text;
  const int fd = open_regular(folder + "/" + std::string(kDriverSumsName), why);
  if (fd < 0) return sums;
  int error = 0;
  // The record is read with a 1 MiB limit; a larger or unreadable one, or one that fails to parse,
  // leaves the map empty.
  const bool read = read_descriptor(fd, text, error, kLargestRecord);
  ::close(fd);
  if (read) parse_driver_sums(text, sums);
  return sums;
}

bool checked_driver_file(std::string_view name) {
  const std::string lowered = sum_key(name);
  // The test ignores case, so "MELVGR.DLL" counts as well.
  return lowered.ends_with(".dll") || lowered.ends_with(".mdd");
}

std::string driver_file_damage(const std::string &host, const DriverSum &sum) {
  std::string why;
  const std::string now = file_fingerprint(host, why);
  if (now.empty()) return why;
  if (now == sum.fingerprint) return {};
  // Only the sizes are compared to choose the message: a file now 0 bytes is "empty", a different
  // size is named with both numbers, and an equal size means the hash alone differs.
  const std::string size = size_of(now), installed = size_of(sum.fingerprint);
  if (size == "0") return "is empty (the add installed " + installed + " bytes)";
  if (size != installed) return "is " + size + " bytes, not the " + installed + " the add installed";
  return "holds other bytes than the add installed";
}

std::string shell_word(std::string_view text) {
  // An empty string is never plain, so it comes out as ''.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,@%", c) != nullptr;
  });
  if (plain) return std::string(text);
  std::string word = "'";
  // Inside single quotes no character is special except the quote itself, which closes the quote,
  // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace melv::tool
