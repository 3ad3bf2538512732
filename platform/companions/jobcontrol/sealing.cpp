// The machine key and sealed values of the job-control library.
#include "sealing.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/sync.h"

namespace melv::jobcontrol {

namespace {

constexpr unsigned char kFormat = 1;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key, wiped when it goes.
struct Key {
  std::array<unsigned char, kKeyBytes> bytes{};
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::string key_folder() { return melv::companion::state_path("keys"); }

// Only its owner may read or change it.
bool private_to_owner(const struct stat &st) { return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0; }

// The key is read from a regular file of 32 bytes with no other name,
// reached through no link and never waited on (a FIFO in its place would
// hold every job). What else stands there is damaged (ERROR_BADDB), as a
// key others could read or change is out of bounds (ERROR_ACCESS_DENIED).
DWORD read_key(const std::string &path, Key &key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ELOOP || errno == ENXIO ? ERROR_BADDB : ERROR_ACCESS_DENIED;
  struct stat st {};
  DWORD error = ERROR_SUCCESS;
  if (::fstat(fd, &st) != 0)
    error = ERROR_ACCESS_DENIED;
  else if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
    error = ERROR_BADDB;
  else if (!private_to_owner(st))
    error = ERROR_ACCESS_DENIED;
  else if (st.st_size != static_cast<off_t>(kKeyBytes) || ::read(fd, key.bytes.data(), kKeyBytes) != static_cast<ssize_t>(kKeyBytes))
    error = ERROR_BADDB;
  ::close(fd);
  return error;
}

// Why the key cannot be written, from the system's error: a full disk or
// a read-only one as the platform says them (the tools give their words),
// else ERROR_CANTWRITE.
DWORD write_error(int error) {
  return error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : error == EROFS ? ERROR_WRITE_PROTECT : ERROR_CANTWRITE;
}

// Makes the key when there is none. Two processes may race: each writes a
// private temporary file and moves it in; the loser reads the winner's.
DWORD make_key(const std::string &path) {
  const std::string folder = key_folder();
  if (::mkdir(folder.c_str(), 0700) == 0)
    (void)::chmod(folder.c_str(), 0700);  // past the umask
  else if (errno != EEXIST)
    return write_error(errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !private_to_owner(st)) return ERROR_ACCESS_DENIED;
  std::string temporary = folder + "/.jobcontrol.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return write_error(errno);
  Key key;
  randombytes_buf(key.bytes.data(), key.bytes.size());
  int error = 0;
  if (::fchmod(fd, 0600) != 0) {
    error = errno;
  } else if (const ssize_t put = ::write(fd, key.bytes.data(), key.bytes.size());
             put != static_cast<ssize_t>(key.bytes.size())) {
    error = put < 0 ? errno : ENOSPC;  // a short write is a full disk's
  } else if (::fsync(fd) != 0) {
    error = errno;
  }
  ::close(fd);
  // Moved in without replacing, never linked: a key with a second name
  // reads as damaged, and a reader between a link and its unlink would put
  // the winner's fresh key aside.
  if (error == 0 && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EINVAL) {  // a file system without it: linked as before
      if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) error = errno;
    } else if (errno != EEXIST) {
      error = errno;
    }
  }
  ::unlink(temporary.c_str());
  return error == 0 ? ERROR_SUCCESS : write_error(error);
}

// A damaged key opens no value sealed with it, now or ever: a seal puts it
// aside ("jobcontrol.key.damaged", replacing an earlier one) and makes a
// new key, under a machine mutex so that two sealers never put aside the
// key one of them has just made.
DWORD replace_damaged_key(const std::string &path, Key &key) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"melv-jobcontrol-key");
  if (mutex == nullptr) return ERROR_BADDB;
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  DWORD error = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0 ? read_key(path, key) : ERROR_BADDB;
  if (error == ERROR_BADDB) {
    const std::string aside = path + ".damaged";
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);  // a folder put aside before would stop a rename
    if (::rename(path.c_str(), aside.c_str()) == 0 || errno == ENOENT) error = make_key(path);
    if (error == ERROR_SUCCESS) error = read_key(path, key);
  }
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return error;
}

DWORD machine_key(bool create, Key &key) {
  if (sodium_init() < 0) return ERROR_GEN_FAILURE;
  const std::string path = key_file();
  DWORD error = read_key(path, key);
  if (error == ERROR_FILE_NOT_FOUND && create) {
    error = make_key(path);
    if (error == ERROR_SUCCESS) error = read_key(path, key);
  }
  if (error == ERROR_BADDB && create) error = replace_damaged_key(path, key);
  return error == ERROR_FILE_NOT_FOUND ? ERROR_BADDB : error;
}

}  // namespace

std::string key_file() { return key_folder() + "/jobcontrol.key"; }

DWORD seal(std::u16string_view text, std::string_view context, std::string &stored) {
  Key key;
  if (const DWORD error = machine_key(true, key); error != ERROR_SUCCESS) return error;
  const size_t plain_bytes = text.size() * sizeof(char16_t);
  stored.assign(1 + kNonceBytes + plain_bytes + kTagBytes, '\0');
  auto *out = reinterpret_cast<unsigned char *>(stored.data());
  out[0] = kFormat;
  randombytes_buf(out + 1, kNonceBytes);
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + 1 + kNonceBytes, &sealed,
                                             reinterpret_cast<const unsigned char *>(text.data()), plain_bytes,
                                             reinterpret_cast<const unsigned char *>(context.data()), context.size(),
                                             nullptr, out + 1, key.bytes.data());
  stored.resize(1 + kNonceBytes + sealed);
  return ERROR_SUCCESS;
}

DWORD open_sealed(std::string_view stored, std::string_view context, std::u16string &text) {
  if (stored.size() < 1 + kNonceBytes + kTagBytes || static_cast<unsigned char>(stored[0]) != kFormat ||
      (stored.size() - 1 - kNonceBytes - kTagBytes) % 2 != 0)
    return ERROR_BADDB;
  Key key;
  if (const DWORD error = machine_key(false, key); error != ERROR_SUCCESS) return error;
  const auto *in = reinterpret_cast<const unsigned char *>(stored.data());
  std::string plain(stored.size() - 1 - kNonceBytes - kTagBytes, '\0');
  unsigned long long opened = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plain.data()), &opened, nullptr,
                                                 in + 1 + kNonceBytes, stored.size() - 1 - kNonceBytes,
                                                 reinterpret_cast<const unsigned char *>(context.data()),
                                                 context.size(), in + 1, key.bytes.data()) != 0)
    return ERROR_BADDB;
  text.resize(opened / 2);
  if (!text.empty()) std::memcpy(text.data(), plain.data(), text.size() * 2);
  sodium_memzero(plain.data(), plain.size());
  return ERROR_SUCCESS;
}

}  // namespace melv::jobcontrol
