// The count of the layer's file-system calls (PlatTestFileSystemCalls): the
// library is linked with --wrap for each host file-system function it
// calls (platform/CMakeLists.txt), so every call from the layer's own code
// passes through one of the wrappers below, which counts it and calls the
// C library's function. Reading a listing's entries is not counted, its
// opening is; closing a listing counts as a close.
#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "system/test_controls.hpp"

namespace plat {

namespace {

std::atomic<long> g_calls{0};
std::atomic<long> g_replacements{0};

}  // namespace

void count_fs_call() { g_calls.fetch_add(1, std::memory_order_relaxed); }
long fs_calls() { return g_calls.load(std::memory_order_relaxed); }
void reset_fs_calls() {
  g_calls.store(0, std::memory_order_relaxed);
  g_replacements.store(0, std::memory_order_relaxed);
}
void count_file_replacement() { g_replacements.fetch_add(1, std::memory_order_relaxed); }
long file_replacements() { return g_replacements.load(std::memory_order_relaxed); }

}  // namespace plat

namespace {

// The mode an open passes on: present only for flags that create a file.
mode_t ModeOf(int flags, va_list &args) {
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

}  // namespace

// Each wrapper: one counted call of the function it stands for.
#define MELV_COUNTED(ret, name, params, args) \
  extern "C" ret __real_##name params;         \
  extern "C" ret __wrap_##name params {        \
    plat::count_fs_call();                     \
    return __real_##name args;                 \
  }

MELV_COUNTED(int, stat, (const char *path, struct stat *st), (path, st))
MELV_COUNTED(int, lstat, (const char *path, struct stat *st), (path, st))
MELV_COUNTED(int, fstat, (int fd, struct stat *st), (fd, st))
MELV_COUNTED(int, fstatat, (int dir, const char *path, struct stat *st, int flags), (dir, path, st, flags))
MELV_COUNTED(int, statx, (int dir, const char *path, int flags, unsigned mask, struct statx *out),
             (dir, path, flags, mask, out))
MELV_COUNTED(int, close, (int fd), (fd))
MELV_COUNTED(DIR *, opendir, (const char *path), (path))
MELV_COUNTED(DIR *, fdopendir, (int fd), (fd))
MELV_COUNTED(int, closedir, (DIR * dir), (dir))
MELV_COUNTED(ssize_t, read, (int fd, void *buffer, size_t size), (fd, buffer, size))
MELV_COUNTED(ssize_t, pread, (int fd, void *buffer, size_t size, off_t at), (fd, buffer, size, at))
MELV_COUNTED(ssize_t, write, (int fd, const void *buffer, size_t size), (fd, buffer, size))
MELV_COUNTED(ssize_t, pwrite, (int fd, const void *buffer, size_t size, off_t at), (fd, buffer, size, at))
MELV_COUNTED(int, access, (const char *path, int mode), (path, mode))
MELV_COUNTED(int, mkdir, (const char *path, mode_t mode), (path, mode))
MELV_COUNTED(int, rmdir, (const char *path), (path))
MELV_COUNTED(int, unlink, (const char *path), (path))
MELV_COUNTED(int, unlinkat, (int dir, const char *path, int flags), (dir, path, flags))
MELV_COUNTED(int, rename, (const char *from, const char *to), (from, to))
MELV_COUNTED(int, renameat2, (int from_dir, const char *from, int to_dir, const char *to, unsigned flags),
             (from_dir, from, to_dir, to, flags))
MELV_COUNTED(int, link, (const char *from, const char *to), (from, to))
MELV_COUNTED(char *, realpath, (const char *path, char *resolved), (path, resolved))
MELV_COUNTED(int, chmod, (const char *path, mode_t mode), (path, mode))
MELV_COUNTED(int, fchmod, (int fd, mode_t mode), (fd, mode))
MELV_COUNTED(int, futimens, (int fd, const struct timespec times[2]), (fd, times))
MELV_COUNTED(int, utimensat, (int dir, const char *path, const struct timespec times[2], int flags),
             (dir, path, times, flags))
MELV_COUNTED(int, ftruncate, (int fd, off_t size), (fd, size))
MELV_COUNTED(int, flock, (int fd, int operation), (fd, operation))
MELV_COUNTED(int, fsync, (int fd), (fd))
MELV_COUNTED(int, fdatasync, (int fd), (fd))
MELV_COUNTED(void *, mmap, (void *at, size_t size, int protection, int flags, int fd, off_t offset),
             (at, size, protection, flags, fd, offset))
MELV_COUNTED(int, munmap, (void *at, size_t size), (at, size))

#undef MELV_COUNTED

extern "C" int __real_open(const char *path, int flags, ...);
extern "C" int __wrap_open(const char *path, int flags, ...) {
  plat::count_fs_call();
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return __real_open(path, flags, mode);
}

extern "C" int __real_openat(int dir, const char *path, int flags, ...);
extern "C" int __wrap_openat(int dir, const char *path, int flags, ...) {
  plat::count_fs_call();
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return __real_openat(dir, path, flags, mode);
}

extern "C" int __real_fcntl(int fd, int command, ...);
extern "C" int __wrap_fcntl(int fd, int command, ...) {
  plat::count_fs_call();
  va_list args;
  va_start(args, command);
  void *argument = va_arg(args, void *);  // an int or a pointer; passed on as a word
  va_end(args);
  return __real_fcntl(fd, command, argument);
}

namespace plat {

// The layer's own bookkeeping of descriptors asks whether a store exists on
// every checked call; that look is not the driver's file-system traffic.
bool uncounted_exists(const char *path) {
  struct stat st {};
  return __real_stat(path, &st) == 0;
}

}  // namespace plat
