// What `melvspool add` keeps of the driver's files it installs: each one's
// size and XXH3-128 hash and the folder it was added from, in one record in
// the driver folder, put in place with the files themselves (replaced
// whole, never written into). The tools that work through a printer's
// driver look at the files it only reads (its libraries and description)
// against that record before they load them: a file cut, emptied, written
// over or replaced by something else since is named with the add that
// installs it again, rather than loaded into a job that prints wrong.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace melv::tool {

// The record's name in the driver folder.
inline constexpr std::string_view kDriverSumsName = "melvspool.sums";

// The machine's mutex under which adds put driver files in place, one at a
// time: a check that finds a file other than recorded looks again once no
// add is half-way through its renames.
inline constexpr char16_t kDriverInstallMutex[] = u"melvspool-driver-install";

struct DriverSum {
  std::string fingerprint;  // "SIZE HASH" (file_fingerprint)
  std::string source;       // the host folder it was added from
};
// By file name, lower-cased (sum_key): the platform's names ignore case.
using DriverSums = std::map<std::string, DriverSum>;
std::string sum_key(std::string_view name);

// "SIZE HASH" (the size in bytes, the XXH3-128 hash in 32 hex digits) of
// what is left to read of the descriptor; empty when it cannot be read.
// `chunk` is the caller's buffer.
std::string descriptor_fingerprint(int fd, std::span<char> chunk);

// The fingerprint of the regular file at `host`, opened through no link
// and without blocking (a FIFO is never waited on); empty with `why`
// ("it is a folder", "it cannot be read: Permission denied") otherwise.
std::string file_fingerprint(const std::string &host, std::string &why);

// The fingerprint of bytes in memory, as file_fingerprint gives a file's.
std::string bytes_fingerprint(std::string_view bytes);

// The record's text, and its reading: false for a record damaged in any
// way (then `sums` is empty, and the next add writes it anew).
std::string driver_sums_text(const DriverSums &sums);
bool parse_driver_sums(std::string_view text, DriverSums &sums);

// The record of the driver folder at `folder` (host path); empty when there
// is none or it cannot be read as one (too large, no regular file, a link).
DriverSums read_driver_sums(const std::string &folder);

// Whether a check at load looks at the driver's file `name`: the files the
// driver only reads (its libraries and description). Its own ini files and
// the description's cache file it writes itself, and judges as it reads.
bool checked_driver_file(std::string_view name);

// Why the file at `host` is not what the add installed (`sum`), in words
// that follow its name ("is empty (the add installed 1,024 bytes)", "is a
// folder"); empty when it is.
std::string driver_file_damage(const std::string &host, const DriverSum &sum);

// `text` as one word of a POSIX shell, quoted when it needs to be.
std::string shell_word(std::string_view text);

}  // namespace melv::tool
