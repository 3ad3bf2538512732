// The kept set-up of melvprint's printer (see kept_setup.hpp).
#include "kept_setup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "driver_sums.hpp"
#include "tool_convention.hpp"

namespace melv::print {

namespace fs = std::filesystem;

namespace {

// What a state root holds that is its own, not the printer's: the platform
// settings of the run and the lock files of its processes.
constexpr const char *kRootsOwn[] = {"platform.ini", "locks"};

constexpr std::string_view kFolderPrefix = "setup-";
constexpr std::string_view kPartPrefix = ".setup-";
constexpr const char *kStampFile = "stamp";
constexpr const char *kFilesList = "files";
constexpr const char *kRootFolder = "root";
// The most the set-up's stamp or list holds: a few kilobytes each; one
// larger is not one keep() wrote.
constexpr std::uint64_t kLargestOwnFile = std::uint64_t{1} << 20;

// The user's cache folder for melvprint; empty when there is none.
std::string CacheFolder() {
  const char *xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/melvprint";
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/melvprint";
  return {};
}

// "path size change-time file-number", or the path alone when it is gone.
std::string Identity(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + " missing\n";
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " %lld %lld.%09ld %llu %llu\n", static_cast<long long>(st.st_size),
                static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  return path + numbers;
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// The program's path on the first line of a stamp (before its size, time
// and file number, or "missing"), which tells the kept set-ups of one build
// from those of another.
std::string_view ProgramPath(std::string_view stamp) {
  std::string_view line = stamp.substr(0, stamp.find('\n'));
  const int fields = line.ends_with(" missing") ? 1 : 4;
  for (int i = 0; i < fields && line.rfind(' ') != std::string_view::npos; ++i) line = line.substr(0, line.rfind(' '));
  return line;
}

// The spooler's folder of installed driver files in a state root: the
// driver's libraries and data, which a job only reads.
constexpr const char *kDriverFiles = "drives/c/Windows/system32/spool/drivers";

// Copies a tree: folders with their modes, files by their bytes, modes and
// change times (a description's cache file serves only while it is not
// older than the description), symbolic links as links. `skip` names
// entries of the top folder left out. The files under the folder `linked`
// are linked rather than copied where the file system allows (`link`: the
// folder is under it).
bool CopyTree(const fs::path &from, const fs::path &to, const std::vector<std::string> &skip, const fs::path &linked,
              bool link, std::error_code &ec) {
  for (const fs::directory_entry &entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    const fs::path target = to / name;
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(entry.path(), target, ec);
    } else if (fs::is_directory(status)) {
      if (!fs::exists(target)) fs::create_directory(target, entry.path(), ec);
      if (!ec) CopyTree(entry.path(), target, {}, linked, link || entry.path() == linked, ec);
    } else if (fs::is_regular_file(status)) {
      if (link) {
        fs::create_hard_link(entry.path(), target, ec);
        if (!ec) continue;
        ec.clear();  // another file system: copied
      }
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
      if (!ec) {
        const fs::file_time_type written = fs::last_write_time(entry.path(), ec);
        if (!ec) fs::last_write_time(target, written, ec);
      }
    }
    if (ec) return false;
  }
  return !ec;
}

// Whether a file or folder of a kept set-up is as keep() leaves it: the
// user's, readable by its owner (a folder entered and written too), and
// no other user's to write.
bool OwnersAlone(const struct stat &st) {
  const mode_t owner = S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR;
  return st.st_uid == ::geteuid() && (st.st_mode & owner) == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens a regular file of a kept set-up that is the owner's alone; -1 for
// anything else at its name (a link, a FIFO, a device, a folder), refused
// by its name before it is opened, so never waited on, and by what was
// opened, should the name have changed meanwhile.
int OpenKeptFile(const fs::path &file) {
  struct stat named {}, opened {};
  if (::lstat(file.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || !OwnersAlone(named)) return -1;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads the set-up's stamp or list whole; false for what keep() did not
// write there.
bool ReadOwnFile(const fs::path &file, std::string &bytes) {
  const int fd = OpenKeptFile(file);
  if (fd < 0) return false;
  int error = 0;
  const bool read = tool::read_descriptor(fd, bytes, error, kLargestOwnFile);
  ::close(fd);
  return read;
}

// The file's size and XXH3-128 hash as "SIZE HASH"; empty when it cannot
// be read or is not the owner's alone. `chunk` is the caller's, reused for
// every file: a fresh megabyte a file cost a job more than its hashing.
std::string Fingerprint(const fs::path &file, std::span<char> chunk) {
  const int fd = OpenKeptFile(file);
  if (fd < 0) return {};
  std::string text = tool::descriptor_fingerprint(fd, chunk);
  ::close(fd);
  return text;
}

// What a kept printer holds, one line for each file below `top` (sorted):
// "PATH SIZE HASH", or "PATH -> TARGET" for a link; empty when a file or
// folder cannot be read, is not the owner's alone, or is neither (a FIFO,
// a device: keep() copies none).
std::string FilesList(const fs::path &top) {
  std::vector<std::string> lines;
  constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) return {};
    const std::string path = it->path().lexically_relative(top).string();
    if (S_ISLNK(st.st_mode)) {
      lines.push_back(path + " -> " + fs::read_symlink(it->path(), ec).string());
    } else if (S_ISREG(st.st_mode)) {
      const std::string fingerprint = Fingerprint(it->path(), {chunk.get(), kChunkBytes});
      if (fingerprint.empty()) return {};
      lines.push_back(path + " " + fingerprint);
    } else if (!S_ISDIR(st.st_mode) || !OwnersAlone(st)) {
      return {};
    }
  }
  if (ec) return {};
  std::sort(lines.begin(), lines.end());
  std::string list;
  for (const std::string &line : lines) list += line + "\n";
  return list;
}

// Whether the cache folder can be trusted with printers: the user's own,
// and no other user may write into it.
bool OwnFolder(const std::string &folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         !tool::others_can_write(folder);
}

// Whether `path` is a folder of a kept set-up as keep() leaves it: a folder,
// not a link to one, and the owner's alone.
bool OwnFolderOfKept(const fs::path &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OwnersAlone(st);
}

// Whether the set-up kept at `folder` is whole: its folder, its printer's
// root and files the owner's alone, its stamp `stamp`, its printer's files
// those it listed when it was kept.
bool KeptWhole(const std::string &folder, const std::string &stamp) {
  std::string kept_stamp, kept_list;
  const fs::path printer = fs::path(folder) / kRootFolder;
  if (!OwnFolderOfKept(folder) || !ReadOwnFile(fs::path(folder) / kStampFile, kept_stamp) || kept_stamp != stamp ||
      !ReadOwnFile(fs::path(folder) / kFilesList, kept_list) || !OwnFolderOfKept(printer))
    return false;
  const std::string now = FilesList(printer);
  return !now.empty() && now == kept_list;
}

bool ReadStamp(const std::string &folder, std::string &stamp) {
  return ReadOwnFile(fs::path(folder) / kStampFile, stamp);
}

// Gives the owner back every folder of theirs below `folder` that they
// cannot enter, read or write, so that what lies in it can be removed.
void OpenToOwner(const fs::path &folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) OpenToOwner(entry.path());
}

// Removes a kept set-up, folders its owner cannot read included.
void RemoveKept(const std::string &folder) {
  OpenToOwner(folder);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Makes a set-up about to be kept the owner's alone: no other user may
// write what the build or the root let them, and the owner reads it all.
void KeepToOwner(const fs::path &top) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    const mode_t owner = S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR;
    const mode_t mode = ((st.st_mode & 07777) | owner) & ~mode_t{S_IWGRP | S_IWOTH};
    if (mode != (st.st_mode & 07777)) ::chmod(it->path().c_str(), mode);
  }
}

// Whether the program a stamp names is gone: no run of it can use its set-up
// again (a build removed, an install of another version in its place).
bool ProgramGone(std::string_view stamp) {
  const std::string program(ProgramPath(stamp));
  struct stat st {};
  return !program.empty() && ::stat(program.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Removes what runs that died half-way through keeping a set-up left, the
// kept set-ups of this build that an earlier state of its files made, and
// those of programs that are gone.
void RemoveOutdated(const std::string &cache, const std::string &stamp, const std::string &current) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(cache, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string path = entry.path().string();
    bool outdated = false;
    if (name.starts_with(kPartPrefix)) {
      // ".setup-PID-XXXXXX": its run is gone.
      const long pid = std::strtol(name.c_str() + kPartPrefix.size(), nullptr, 10);
      outdated = pid > 0 && !tool::process_alive(pid);
    } else if (name.starts_with(kFolderPrefix) && path != current) {
      std::string other;
      outdated = ReadStamp(path, other) && (ProgramPath(other) == ProgramPath(stamp) || ProgramGone(other));
    }
    if (outdated) RemoveKept(path);
  }
}

}  // namespace

KeptSetup::KeptSetup(const InstallFiles &files, const std::string &program) : cache_(CacheFolder()) {
  if (cache_.empty() || program.empty()) return;
  stamp_ = Identity(fs::absolute(program).string());
  std::vector<std::string> libraries;
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(files.libraries, ec))
    if (entry.is_regular_file(ec)) libraries.push_back(entry.path().string());
  std::sort(libraries.begin(), libraries.end());
  for (const std::string &library : libraries) stamp_ += Identity(library);
  stamp_ += Identity(fs::absolute(files.description).string());
  if (!files.description_cache.empty()) stamp_ += Identity(fs::absolute(files.description_cache).string());
  std::vector<std::string> defaults;
  for (const fs::directory_entry &entry : fs::directory_iterator(files.defaults, ec))
    if (entry.is_regular_file(ec)) defaults.push_back(entry.path().string());
  std::sort(defaults.begin(), defaults.end());
  for (const std::string &file : defaults) stamp_ += Identity(fs::absolute(file).string());
  // The user a process names itself: the user's part of the set-up is that user's.
  const char *user = std::getenv("MELVPLAT_USER");
  stamp_ += std::string("user ") + (user != nullptr ? user : "") + "\n";
  char name[32];
  std::snprintf(name, sizeof name, "%016" PRIx64, Fnv1a(stamp_));
  folder_ = cache_ + "/" + std::string(kFolderPrefix) + name;
}

bool KeptSetup::restore(const std::string &root) const {
  struct stat st {};
  if (folder_.empty() || !OwnFolder(cache_) || ::lstat(folder_.c_str(), &st) != 0) return false;
  // Its own files as they were kept: a file cut, damaged or changed since
  // (a library, the printer's record), one that is no file (a FIFO, a
  // device, a link, a folder), or a file or folder its owner cannot read or
  // others can write, would fail or hang every job that copies it, or
  // hand it another's driver: such a set-up goes, and the printer is set
  // up anew and kept again.
  if (!KeptWhole(folder_, stamp_)) {
    RemoveKept(folder_);
    return false;
  }
  std::error_code ec;
  const fs::path from = fs::path(folder_) / kRootFolder;
  std::vector<std::string> before;
  for (const fs::directory_entry &entry : fs::directory_iterator(root, ec)) before.push_back(entry.path().filename().string());
  if (!ec && CopyTree(from, root, {std::begin(kRootsOwn), std::end(kRootsOwn)}, from / kDriverFiles, false, ec))
    return true;
  // Cut short (the kept set-up replaced meanwhile, no room): what came of
  // it goes, and the printer is set up as on a first run.
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(root, ignored))
    if (std::find(before.begin(), before.end(), entry.path().filename().string()) == before.end())
      fs::remove_all(entry.path(), ignored);
  return false;
}

std::string KeptSetup::passed_over() const {
  struct stat st {};
  if (cache_.empty() || ::lstat(cache_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "the cache folder " + cache_ + " can be written by other users (mode " + mode +
         "; chmod go-w makes it the owner's alone): no printer set-up is kept there, each run sets its printer up";
}

void KeptSetup::keep(const std::string &root) const {
  if (folder_.empty() || tool::make_owner_folders(cache_) != 0 || !OwnFolder(cache_)) return;
  RemoveOutdated(cache_, stamp_, folder_);
  std::string part = cache_ + "/" + std::string(kPartPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(part.data()) == nullptr) return;
  std::error_code ec;
  const fs::path copy = fs::path(part) / kRootFolder;
  bool copied = tool::make_owner_folders(copy.string()) == 0 &&
                CopyTree(root, copy, {std::begin(kRootsOwn), std::end(kRootsOwn)}, {}, false, ec);
  if (copied) KeepToOwner(copy);
  const std::string files = copied ? FilesList(copy) : std::string();
  copied = !files.empty() && tool::write_owner_file(part + "/" + kFilesList, files) == 0 &&
           tool::write_owner_file(part + "/" + kStampFile, stamp_) == 0;
  if (copied && ::rename(part.c_str(), folder_.c_str()) == 0) return;
  if (copied) {
    // Another run may have kept the same set-up first: either serves. One
    // that is not whole (cut short or changed by hand) is replaced.
    if (!KeptWhole(folder_, stamp_)) {
      RemoveKept(folder_);
      if (::rename(part.c_str(), folder_.c_str()) == 0) return;
    }
  }
  fs::remove_all(part, ec);
}

}  // namespace melv::print
