// The cross-process half of a named mutex: its lock file.
//
// $ROOT/locks/mutexes/<escaped name> (the state root owner's alone, see
// lock_files.hpp) holds a 16-byte hold record and carries
// three open-file-description locks (fcntl F_OFD_*), which belong to the
// open file and so vanish with the process, however it ends:
//   byte 0  the mutex itself (write lock while a thread of the process owns it)
//   byte 1  a short guard around opening, so "did it exist" is one step
//   byte 2  presence: a read lock of every process that has the name open
// The hold record says "held" from a take until a clean release; a taker that
// finds it "held" knows the last holder ended without releasing (abandoned).
// When no other process has the name open the record is stale and is reset,
// since the mutex did not exist in the meantime.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "plat/types.h"

namespace plat {

class MutexFile {
 public:
  enum class Take { Taken, Abandoned, TimedOut, Failed };
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  MutexFile() = default;
  ~MutexFile();
  MutexFile(const MutexFile &) = delete;
  MutexFile &operator=(const MutexFile &) = delete;

  // Opens the lock file of `name` (a mutex name without its namespace
  // prefix) and marks this process present. `create` makes the file when it
  // is missing; without it a name no other process has open fails with
  // ERROR_FILE_NOT_FOUND. `existed` tells whether another process had it
  // open. With `take_if_new`, a mutex that did not exist is taken in the
  // same step (`took`), so its creator owns it before anyone else can.
  bool open(const std::u16string &name, bool create, bool take_if_new, bool &existed, bool &took, DWORD &error);
  // Drops the descriptor inherited over fork (its locks stay the parent's)
  // and opens the file afresh.
  bool reopen(DWORD &error);

  // Takes the mutex's lock, waiting until the deadline (none: unbounded).
  Take take(const Deadline &deadline, DWORD &error);
  // Gives the lock back: cleanly (the record says free) or as an abandoned
  // hold (the record keeps saying held).
  void release(bool clean);

 private:
  bool lock_range(short type, off_t start, bool wait) const;
  bool others_present() const;
  bool write_record(bool held) const;

  int fd_ = -1;
  std::u16string name_;
};

// The file name of a mutex name: bytes other than letters, digits, '-' and
// '_' are written %XX; a long name keeps its start and gets a hash.
std::string mutex_file_name(const std::u16string &name);

}  // namespace plat
