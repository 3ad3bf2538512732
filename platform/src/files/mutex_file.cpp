// Lock files of named mutexes: the folder, the file, its locks and record.
#include "mutex_file.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_files.hpp"
#include "lock_files.hpp"
#include "melv/fnv1a.hpp"
#include "plat/errors.h"
#include "text/unicode.hpp"

namespace plat {

namespace {

constexpr off_t kMutexByte = 0;
constexpr off_t kGuardByte = 1;
constexpr off_t kPresenceByte = 2;
// A longer name keeps its first 183 characters and gets '~' plus 16 hex digits, exactly 200 in
// all.
constexpr size_t kLongestFileName = 200;

// What the file says about the last hold.
struct HoldRecord {
  char magic[4];
  // 1 from a take until a clean release, else 0. The pid is only written; take reads just magic
  // and held.
  uint32_t held;
  uint32_t pid;
  uint32_t reserved;
};
static_assert(sizeof(HoldRecord) == 16);
constexpr char kMagic[4] = {'M', 'L', 'V', 'M'};

// Polling steps of a bounded wait: from 0.2 ms up to 10 ms.
constexpr auto kFirstPoll = std::chrono::microseconds(200);
constexpr auto kLongestPoll = std::chrono::milliseconds(10);

// On EINTR nanosleep leaves the time still due in ts, so the loop sleeps only that remainder and a
// signal cannot cut the pause short.
void pause_for(std::chrono::steady_clock::duration span) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

// Works on the UTF-8 bytes, so "a.b" becomes "a%2Eb". Each escaped byte takes three characters, so
// a name can triple in length.
std::string mutex_file_name(const std::u16string &name) {
  const std::string bytes = utf16_to_utf8(name);
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_') {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      out += escaped;
    }
  }
  if (out.size() <= kLongestFileName) return out;
  // Hashed from all the bytes, so two long names that share their kept start still get different
  // tails unless their hashes collide.
  const uint64_t hash = melv::fnv1a(bytes);  // of the whole name
  char tail[24];
  std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
  return out.substr(0, kLongestFileName - 17) + tail;
}

MutexFile::~MutexFile() {
  if (fd_ >= 0) ::close(fd_);  // every lock of this open file goes with it
}

// A one-byte open-file-description lock; F_UNLCK releases through the same call. It is retried on
// EINTR. A held conflict without waiting fails with errno EAGAIN or EACCES.
bool MutexFile::lock_range(short type, off_t start, bool wait) const {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Asks whether a write lock on the presence byte would conflict, i.e. whether another open file
// holds its read lock. A failed query counts as nobody.
bool MutexFile::others_present() const {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kPresenceByte;
  range.l_len = 1;
  return ::fcntl(fd_, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool MutexFile::write_record(bool held) const {
  HoldRecord record{};
  std::memcpy(record.magic, kMagic, sizeof kMagic);
  record.held = held ? 1 : 0;
  record.pid = static_cast<uint32_t>(::getpid());
  return ::pwrite(fd_, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record);
}

bool MutexFile::open(const std::u16string &name, bool create, bool take_if_new, bool &existed, bool &took,
                     DWORD &error) {
  existed = took = false;
  // The files are the state root owner's alone: another user could
  // otherwise hold a mutex against the owner for good.
  const int dir = open_lock_folder("mutexes", error);
  if (dir < 0) return false;
  fd_ = open_lock_file(dir, mutex_file_name(name), create, error);
  ::close(dir);
  if (fd_ < 0) return false;
  name_ = name;
  // Closing the descriptor drops every lock already taken, and fd_ is left at -1.
  const auto give_up = [&](DWORD code) {
    error = code;
    ::close(fd_);
    fd_ = -1;
    return false;
  };
  // Waited for, so that checking for others and taking presence happen as one step: two openers
  // cannot both see no one present.
  if (!lock_range(F_WRLCK, kGuardByte, true)) return give_up(error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  existed = others_present();
  if (!create && !existed) return give_up(ERROR_FILE_NOT_FOUND);
  // Not waited for: read locks share, and no write lock is ever taken on this byte here.
  if (!lock_range(F_RDLCK, kPresenceByte, false)) return give_up(error_from_errno(errno, ERROR_FILE_NOT_FOUND));
  if (!existed) {
    // Nobody had it open: a hold recorded by a process that ended since
    // belongs to a mutex that no longer exists.
    bool fresh = write_record(false);
    // The mutex byte is taken without waiting and the record is marked held before the guard is
    // let go, so no other opener can take it first.
    if (fresh && take_if_new) fresh = lock_range(F_WRLCK, kMutexByte, false) && write_record(true);
    if (!fresh) return give_up(error_from_errno(errno, ERROR_FILE_NOT_FOUND));
    took = take_if_new;
  }
  // Released last, so a later opener already sees this process present.
  lock_range(F_UNLCK, kGuardByte, false);
  return true;
}

bool MutexFile::reopen(DWORD &error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bool existed = false, took = false;
  // With create, a file removed in the meantime is made again; nothing is taken.
  return open(name_, true, false, existed, took, error);
}

MutexFile::Take MutexFile::take(const Deadline &deadline, DWORD &error) {
  if (!deadline) {
    if (!lock_range(F_WRLCK, kMutexByte, true)) {
      error = error_from_errno(errno, ERROR_INVALID_HANDLE);
      return Take::Failed;
    }
  } else {
    // The pauses grow 0.2, 0.4, 0.8, 1.6, 3.2 and 6.4 ms, then stay at 10 ms, each clipped to the
    // time left.
    auto pause = std::chrono::steady_clock::duration(kFirstPoll);
    while (!lock_range(F_WRLCK, kMutexByte, false)) {
      // EAGAIN or EACCES means another holder; any other error fails at once.
      if (errno != EAGAIN && errno != EACCES) {
        error = error_from_errno(errno, ERROR_INVALID_HANDLE);
        return Take::Failed;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= *deadline) return Take::TimedOut;
      pause_for(std::min(pause, *deadline - now));
      pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestPoll);
    }
  }
  HoldRecord record{};
  // A short read, or a record without the magic, counts as not abandoned.
  const bool have = ::pread(fd_, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
                    std::memcmp(record.magic, kMagic, sizeof kMagic) == 0;
  const bool abandoned = have && record.held != 0;
  // Held is written while the lock is held, so if this process ends without releasing, the next
  // taker sees Abandoned.
  if (!write_record(true)) {
    error = error_from_errno(errno, ERROR_INVALID_HANDLE);
    // Let go so that a failed take does not keep the mutex.
    lock_range(F_UNLCK, kMutexByte, false);
    return Take::Failed;
  }
  return abandoned ? Take::Abandoned : Take::Taken;
}

void MutexFile::release(bool clean) {
  // An unclean release leaves held in the record, so the next taker reports Abandoned.
  if (clean) write_record(false);
  lock_range(F_UNLCK, kMutexByte, false);
}

}  // namespace plat
