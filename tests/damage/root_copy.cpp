// A state root's entries and a working copy of it put back after each run
// (see root_copy.hpp).
#include "root_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include <xxhash.h>

namespace melv::test::damage {

namespace {

// Maps a mode from lstat or stat to a Kind; sockets, FIFOs and devices all become other.
Kind KindOf(mode_t mode) {
  return S_ISREG(mode) ? Kind::file : S_ISDIR(mode) ? Kind::folder : S_ISLNK(mode) ? Kind::link : Kind::other;
}

// A folder's names, sorted; empty when it cannot be listed.
std::vector<std::string> Names(const fs::path &folder) {
  // readdir gives names in no set order; sorting makes ListEntries run in name order, and
  // RestoreFolder's binary_search depends on it.
  std::vector<std::string> names;
  DIR *dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Depth first, pushing each entry before descending into it, so a root holding a/b lists "a" and
// then "a/b". An entry that vanishes between readdir and lstat is skipped. A link to a folder is
// listed as a link and never descended.
void ListBelow(const fs::path &root, const std::string &relative, std::vector<Entry> &entries) {
  for (const std::string &name : Names(relative.empty() ? root : root / relative)) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat st {};
    if (::lstat((root / path).c_str(), &st) != 0) continue;
    // For a link, lstat's size is the length of its text. It is replaced below only when the
    // target resolves, so a dangling link keeps kind link as its target.
    Entry entry{path, KindOf(st.st_mode), KindOf(st.st_mode), static_cast<std::uintmax_t>(st.st_size)};
    struct stat target {};
    if (entry.kind == Kind::link && ::stat((root / path).c_str(), &target) == 0) {
      entry.target = KindOf(target.st_mode);
      entry.size = static_cast<std::uintmax_t>(target.st_size);
    }
    entries.push_back(entry);
    if (entry.kind == Kind::folder) ListBelow(root, path, entries);
  }
}

// O_EXCL makes an existing `to` fail instead of being overwritten. 0600 is only the mode while
// copying; TakeOver sets the real one afterwards.
void CopyFile(const fs::path &from, const fs::path &to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  Must(in >= 0, from, "cannot open");
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  Must(out >= 0, to, "cannot make");
  std::vector<char> chunk(std::size_t{1} << 20);
  for (ssize_t got = 0; (got = ::read(in, chunk.data(), chunk.size())) > 0;)
    Must(::write(out, chunk.data(), static_cast<std::size_t>(got)) == got, to, "cannot write");
  ::close(in);
  ::close(out);
}

// The entry's owner, mode and times as `st` gives them.
void TakeOver(const fs::path &to, const struct stat &st) {
  // The owner is set before the mode because a chown may clear set-ID bits, which the chmod after
  // it puts back. A link gets no chmod, since chmod follows links.
  Must(::lchown(to.c_str(), st.st_uid, st.st_gid) == 0, to, "cannot give");
  if (!S_ISLNK(st.st_mode)) Must(::chmod(to.c_str(), st.st_mode & 07777) == 0, to, "cannot set the mode of");
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

// errno is read when this runs, so call it straight after the step that failed, before anything
// else can change errno.
void Must(bool done, const fs::path &path, const char *what) {
  if (!done) throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
}

// Follows links; a file that cannot be opened gives an empty string.
std::string FileBytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Entry> ListEntries(const fs::path &root) {
  std::vector<Entry> entries;
  ListBelow(root, "", entries);
  return entries;
}

std::uint64_t FileHash(const fs::path &file) {
  // O_NOFOLLOW makes a link fail to open, giving 0, and O_NONBLOCK keeps the open of a FIFO from
  // waiting for a writer; fstat then turns away anything that is not a regular file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  XXH3_state_t *state = XXH3_createState();
  XXH3_64bits_reset(state);
  std::vector<char> chunk(std::size_t{1} << 20);
  for (ssize_t got = 0; (got = ::read(fd, chunk.data(), chunk.size())) > 0;)
    XXH3_64bits_update(state, chunk.data(), static_cast<std::size_t>(got));
  ::close(fd);
  const std::uint64_t hash = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return hash;
}

std::map<std::string, std::string> TreeState(const fs::path &top) {
  std::map<std::string, std::string> state;
  std::vector<Entry> entries = ListEntries(top);
  // The empty path stands for `top` itself, so the mode and owner of the root are compared too.
  entries.insert(entries.begin(), Entry{"", Kind::folder, Kind::folder, 0});
  for (const Entry &entry : entries) {
    const fs::path path = entry.path.empty() ? top : top / entry.path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    std::error_code ec;
    // The link's own text, not what it points to; if reading it fails, an empty target is
    // recorded.
    if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(path, ec).string();
    if (S_ISREG(st.st_mode)) what += " " + std::to_string(st.st_size) + " " + std::to_string(FileHash(path));
    state[entry.path] = what;
  }
  return state;
}

void CopyTree(const fs::path &from, const fs::path &to) {
  struct stat st {};
  Must(::lstat(from.c_str(), &st) == 0, from, "cannot look at");
  if (S_ISDIR(st.st_mode)) {
    // Made 0700 so the children can be copied into it even when the source's mode forbids writing.
    // TakeOver below then sets the real mode and times after the children, whose creation would
    // otherwise change the mtime.
    Must(::mkdir(to.c_str(), 0700) == 0, to, "cannot make");
    for (const std::string &name : Names(from)) CopyTree(from / name, to / name);
  } else if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    Must(::symlink(fs::read_symlink(from, ec).c_str(), to.c_str()) == 0, to, "cannot link");
  } else if (S_ISREG(st.st_mode)) {
    CopyFile(from, to);
  } else {
    // FIFOs, sockets and devices are made anew with the source's mode and device number.
    Must(::mknod(to.c_str(), st.st_mode, st.st_rdev) == 0, to, "cannot make");
  }
  TakeOver(to, st);
}

void RemoveAnything(const fs::path &path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);
    for (const std::string &name : Names(path)) RemoveAnything(path / name);
    Must(::rmdir(path.c_str()) == 0, path, "cannot remove");
  } else {
    Must(::unlink(path.c_str()) == 0, path, "cannot remove");
  }
}

// Clears anything left at `path`, copies the template, and records each entry's identity. The root
// itself is not recorded; Restore checks it separately.
WorkingRoot::WorkingRoot(fs::path templ, fs::path path) : template_(std::move(templ)), path_(std::move(path)) {
  RemoveAnything(path_);
  CopyTree(template_, path_);
  for (const Entry &entry : ListEntries(path_)) Remember(entry.path);
}

void WorkingRoot::Remember(const fs::path &relative) {
  struct stat st {};
  if (::lstat((path_ / relative).c_str(), &st) != 0) return;
  // A folder is judged by what it is, its entries one by one: adding a
  // lock file to it must not copy the whole folder again.
  Identity identity{st.st_ino, st.st_mode, st.st_uid, 0, 0, 0};
  // For anything but a folder, ctime and the link count catch writes, renames over it and extra
  // hard links that keep the same inode.
  if (!S_ISDIR(st.st_mode))
    identity = {st.st_ino,   st.st_mode, st.st_uid, st.st_nlink, st.st_size,
                std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
  known_[relative.string()] = identity;
}

void WorkingRoot::Restore() {
  struct stat st {};
  struct stat was {};
  ::lstat(template_.c_str(), &was);
  // The root is not in known_, so it is judged here. If it is gone, is not a folder, or its
  // permission bits differ from the template's, the whole copy is rebuilt.
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 07777) != (was.st_mode & 07777)) {
    known_.clear();
    RemoveAnything(path_);
    CopyTree(template_, path_);
    for (const Entry &entry : ListEntries(path_)) Remember(entry.path);
    return;
  }
  RestoreFolder("");
}

bool WorkingRoot::SameFile(const fs::path &templ, const fs::path &copy, const struct stat &st) {
  struct stat was {};
  // Only a regular file with a single link can be kept: a second link elsewhere would share its
  // bytes. Size, full mode and owner must also match before any hashing is done.
  if (!S_ISREG(st.st_mode) || ::lstat(templ.c_str(), &was) != 0 || !S_ISREG(was.st_mode) || st.st_nlink != 1 ||
      st.st_size != was.st_size || st.st_mode != was.st_mode || st.st_uid != was.st_uid)
    return false;
  auto known = hashes_.find(templ.string());
  // The template does not change between runs, so each of its files is hashed once.
  if (known == hashes_.end()) known = hashes_.emplace(templ.string(), FileHash(templ)).first;
  if (FileHash(copy) != known->second) return false;
  // A replaced file carries new times; the template's are put back so the copy matches it.
  const timespec times[2] = {was.st_atim, was.st_mtim};
  ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return true;
}

void WorkingRoot::RestoreFolder(const fs::path &relative) {
  const std::vector<std::string> wanted = Names(template_ / relative);
  // First removes what the template does not hold, then walks the template's names.
  for (const std::string &name : Names(path_ / relative))
    if (!std::binary_search(wanted.begin(), wanted.end(), name)) RemoveAnything(path_ / relative / name);
  for (const std::string &name : wanted) {
    const fs::path child = relative / name;
    struct stat st {};
    const bool there = ::lstat((path_ / child).c_str(), &st) == 0;
    const auto known = known_.find(child.string());
    // When the entry is gone, `there` is false and `now` is never compared.
    Identity now{st.st_ino, st.st_mode, st.st_uid, 0, 0, 0};
    if (there && !S_ISDIR(st.st_mode))
      now = {st.st_ino,   st.st_mode, st.st_uid, st.st_nlink, st.st_size,
             std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
    // A folder whose mode and owner are unchanged is walked rather than copied again, but a chmod
    // of it changes its identity and causes the whole folder to be copied afresh.
    if (there && known != known_.end() && known->second == now) {
      if (S_ISDIR(st.st_mode)) RestoreFolder(child);
      continue;
    }
    if (there && SameFile(template_ / child, path_ / child, st)) {
      Remember(child);
      continue;
    }
    RemoveAnything(path_ / child);
    CopyTree(template_ / child, path_ / child);
    Remember(child);
    struct stat copied {};
    // Everything inside a freshly copied folder is remembered too, so the next Restore does not
    // copy it again.
    if (::lstat((path_ / child).c_str(), &copied) == 0 && S_ISDIR(copied.st_mode))
      for (const Entry &entry : ListEntries(path_ / child)) Remember(child / entry.path);
  }
}

}  // namespace melv::test::damage
