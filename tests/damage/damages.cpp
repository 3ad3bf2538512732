// The damages an entry meets (see damages.hpp). Each replaces the entry;
// none writes through it, since a link of the root may lead to the build's
// own files.
#include "damages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace melv::test::damage {

namespace {

// O_CREAT with O_EXCL fails if anything, even a link, is already at the path, so bytes never go
// through an old link; lchown then gives the new file to the owner without following links.
void WriteOwned(const fs::path &file, const std::string &bytes, uid_t owner) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  Must(fd >= 0, file, "cannot make");
  // A short write counts as a failure.
  Must(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), file, "cannot write");
  ::close(fd);
  Must(::lchown(file.c_str(), owner, owner) == 0, file, "cannot give");
}

// The entry replaced by a file of these bytes.
void Replace(const fs::path &at, const std::string &bytes, uid_t owner) {
  // The entry is removed first because WriteOwned refuses a path that already exists.
  RemoveAnything(at);
  WriteOwned(at, bytes, owner);
}

// `target` is what the entry leads to, following a link, while `kind` is the entry itself.
bool AFile(const Entry &entry) { return entry.target == Kind::file; }
bool AFileWithBytes(const Entry &entry) { return entry.target == Kind::file && entry.size > 0; }
// More than one byte, so that half of it, for example 3 bytes to 1, is neither empty nor the
// whole.
bool AFileToCut(const Entry &entry) { return entry.target == Kind::file && entry.size > 1; }
bool AFolder(const Entry &entry) { return entry.kind == Kind::folder; }
bool AFileOrFolder(const Entry &entry) { return entry.target == Kind::file || entry.target == Kind::folder; }
// A mode is set on the entry itself, never through a link.
bool OwnFileOrFolder(const Entry &entry) { return entry.kind == Kind::file || entry.kind == Kind::folder; }
bool Anything(const Entry &) { return true; }

void Emptied(const fs::path &at, const Entry &entry, const fs::path &, uid_t owner) {
  // A file or link becomes an empty file; a folder stays in place but loses all its children.
  if (entry.kind != Kind::folder) return Replace(at, "", owner);
  for (const fs::directory_entry &child : fs::directory_iterator(at)) RemoveAnything(child.path());
}

void Cut(const fs::path &at, const Entry &, const fs::path &, uid_t owner) {
  const std::string bytes = FileBytes(at);
  // Integer halving keeps the first size/2 bytes, for example 2 of 5.
  Replace(at, bytes.substr(0, bytes.size() / 2), owner);
}

// As many bytes as the entry held (a megabyte at most), the same for the
// same entry in every run.
void RandomBytes(const fs::path &at, const Entry &entry, const fs::path &, uid_t owner) {
  // The seed is the hash of the entry's path, so the same entry gets the same bytes in every run.
  std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>{}(entry.path)));
  // The size is capped at 1 << 20 = 1048576 bytes, so a 3000000-byte entry gets 1048576 random
  // bytes.
  std::string bytes(std::min<std::uintmax_t>(entry.size, 1 << 20), '\0');
  for (char &byte : bytes) byte = static_cast<char>(random());
  Replace(at, bytes, owner);
}

void Fifo(const fs::path &at, const Entry &, const fs::path &, uid_t owner) {
  RemoveAnything(at);
  Must(::mkfifo(at.c_str(), 0600) == 0, at, "cannot make");
  Must(::lchown(at.c_str(), owner, owner) == 0, at, "cannot give");
}

void AFolderInItsPlace(const fs::path &at, const Entry &, const fs::path &, uid_t owner) {
  RemoveAnything(at);
  Must(::mkdir(at.c_str(), 0700) == 0, at, "cannot make");
  Must(::lchown(at.c_str(), owner, owner) == 0, at, "cannot give");
}

void AFileInItsPlace(const fs::path &at, const Entry &, const fs::path &, uid_t owner) {
  Replace(at, "a file where a folder was\n", owner);
}

// A copy of what the entry holds (a link's target's), outside the root.
fs::path CopyOutside(const fs::path &at, const Entry &entry, const fs::path &outside, uid_t owner) {
  // The copy takes the entry's file name inside the case's outside folder, which RunCase rebuilds
  // before every case.
  const fs::path copy = outside / at.filename();
  if (entry.target == Kind::file) {
    WriteOwned(copy, FileBytes(at), owner);
    return copy;
  }
  // canonical resolves any link, so the tree that is copied is the one the entry leads to.
  CopyTree(fs::canonical(at), copy);
  for (const Entry &below : ListEntries(copy)) ::lchown((copy / below.path).c_str(), owner, owner);
  ::lchown(copy.c_str(), owner, owner);
  return copy;
}

void LinkOut(const fs::path &at, const Entry &entry, const fs::path &outside, uid_t owner) {
  const fs::path copy = CopyOutside(at, entry, outside, owner);
  RemoveAnything(at);
  // The root now reaches the outside copy, and RunCase compares that folder before and after the
  // tool runs.
  Must(::symlink(copy.c_str(), at.c_str()) == 0, at, "cannot link");
  Must(::lchown(at.c_str(), owner, owner) == 0, at, "cannot give");
}

void HardLinkOut(const fs::path &at, const Entry &entry, const fs::path &outside, uid_t owner) {
  const fs::path copy = CopyOutside(at, entry, outside, owner);
  RemoveAnything(at);
  // No chown is needed here: the new name shares the copy's inode, which WriteOwned already gave
  // to the owner. Only files fit this damage, since folders cannot be hard-linked.
  Must(::link(copy.c_str(), at.c_str()) == 0, at, "cannot link");
}

void Mode000(const fs::path &at, const Entry &, const fs::path &, uid_t) {
  // chmod follows links, but OwnFileOrFolder lets only real files and folders reach it.
  Must(::chmod(at.c_str(), 0) == 0, at, "cannot set the mode of");
}

void Mode0400(const fs::path &at, const Entry &, const fs::path &, uid_t) {
  Must(::chmod(at.c_str(), 0400) == 0, at, "cannot set the mode of");
}

}  // namespace

const std::vector<Damage> &Damages() {
  // Each row holds a name, whether it is a mode damage (Cases runs those only in the other-user
  // test), which entries it fits, and how it is done; the table is built once, on first use.
  static const std::vector<Damage> damages = {
      {"emptied", false, [](const Entry &e) { return AFileWithBytes(e) || AFolder(e); }, Emptied},
      {"cut in half", false, AFileToCut, Cut},
      {"random bytes", false, AFileWithBytes, RandomBytes},
      {"a FIFO", false, Anything, Fifo},
      {"a folder", false, AFile, AFolderInItsPlace},
      {"a file", false, AFolder, AFileInItsPlace},
      {"a link out of the root", false, AFileOrFolder, LinkOut},
      {"a hard link out of the root", false, AFile, HardLinkOut},
      {"mode 000", true, OwnFileOrFolder, Mode000},
      {"mode 0400", true, OwnFileOrFolder, Mode0400},
  };
  return damages;
}

}  // namespace melv::test::damage
