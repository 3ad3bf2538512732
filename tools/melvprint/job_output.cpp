// The run's outputs (see job_output.hpp).
#include "job_output.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

namespace melv::print {

namespace fs = std::filesystem;

namespace {

// Another name is tried only when one of the drawn name exists.
constexpr int kNameTries = 32;

// The path with its links resolved as far as it exists.
fs::path Resolved(const std::string &path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

// Whether `inner` is `outer` or lies below it.
bool Within(const fs::path &inner, const fs::path &outer) {
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end() && !b->empty(); ++a, ++b)
    if (a == inner.end() || *a != *b) return false;
  return true;
}

// What the pictures folder is to another path given on the command line
// (`role`: "output", "input"); empty when they are apart.
std::string Overlap(const fs::path &pictures, const std::string &other, const char *role) {
  if (other.empty() || other == "-") return {};
  const fs::path resolved = Resolved(other);
  if (resolved == pictures) return std::string("is the ") + role;
  if (Within(pictures, resolved)) return std::string("lies inside the ") + role;
  if (Within(resolved, pictures)) return std::string("holds the ") + role;
  return {};
}

// Whether every entry of an existing folder is a page's picture of an
// earlier run.
bool OnlyPictures(const std::string &folder) {
  static const std::regex kPicture("page-[0-9]+\\.png");
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec))
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec) ||
        !std::regex_match(entry.path().filename().string(), kPicture))
      return false;
  return !ec;
}

// Exchanges two names in one step; false with errno (EINVAL where the file
// system cannot).
bool Exchange(const std::string &a, const std::string &b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  errno = EINVAL;
  return false;
#endif
}

}  // namespace

std::string PicturesConflict(const std::string &pictures, const std::string &output, const std::string &input) {
  const fs::path folder = Resolved(pictures);
  const std::string named = "the pictures folder " + pictures + " ";
  for (const auto &[other, role] : {std::pair{output, "output"}, std::pair{input, "input"}})
    if (const std::string overlap = Overlap(folder, other, role); !overlap.empty()) return named + overlap;
  // A file at the name or on the way to it.
  fs::path walked;
  for (const fs::path &part : fs::absolute(pictures).lexically_normal()) {
    if (part.empty()) continue;
    walked /= part;
    struct stat status {};
    if (::stat(walked.c_str(), &status) != 0) break;
    if (!S_ISDIR(status.st_mode))
      return named + (walked == fs::absolute(pictures).lexically_normal() ? "is a file"
                                                                         : "lies inside the file " + walked.string());
  }
  return {};
}

PicturesFolder::~PicturesFolder() {
  if (!temporary_.empty()) {
    tool::let_go_of_ending_room();
    tool::remove_tools_folder(temporary_);
  }
  if (lock_ >= 0) ::close(lock_);
  if (claim_ >= 0) {
    // A folder made for this job goes again when the job ends without
    // pictures, while it is still the one made and holds nothing; one given
    // more meanwhile stays, without the mark.
    if (made_final_ && Claimed(path_) && ::rmdir(path_.c_str()) != 0)
      ::fchmod(claim_, claimed_.st_mode & 07777 & ~tool::kTemporaryMark);
    ::close(claim_);
  }
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::rmdir(made->c_str());
}

bool PicturesFolder::Claimed(const std::string &path) const {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == claimed_.st_dev && now.st_ino == claimed_.st_ino;
}

bool PicturesFolder::create(const std::string &path, std::string &why) {
  path_ = path;
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) {
    why = std::strerror(ENOTDIR);
    return false;
  }
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  for (fs::path up = fs::absolute(parent, ec).lexically_normal(); !up.empty() && !fs::exists(up, ec);
       up = up.parent_path()) {
    made_.insert(made_.begin(), up.string());
    if (up == up.parent_path()) break;
  }
  fs::create_directories(parent, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // The new folder first: a run killed from here on leaves a temporary
  // folder beside the name, by which the next run's sweep finds it.
  for (int i = 0; i < kNameTries && temporary_.empty(); ++i) {
    const std::string name = tool::temporary_beside(path);
    if (::mkdir(name.c_str(), 0777 | tool::kTemporaryMark) == 0) temporary_ = name;
    else if (errno != EEXIST) break;
  }
  if (temporary_.empty()) {
    why = std::strerror(errno);
    return false;
  }
  lock_ = ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
  // The name is claimed now, made or taken over, so that nothing put
  // there while the job runs is mistaken for what the job replaces. One
  // made carries the tools' mark until the pictures take its place, so the
  // sweep removes it, empty, after a kill.
  if (::mkdir(path.c_str(), 0777 | tool::kTemporaryMark) == 0) made_final_ = true;
  else if (errno != EEXIST) {
    why = std::strerror(errno);
    return false;
  }
  claim_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (claim_ < 0 || ::fstat(claim_, &claimed_) != 0) {
    why = std::strerror(errno == ELOOP ? ENOTDIR : errno);
    return false;
  }
  if (!made_final_ && claimed_.st_uid != ::geteuid()) {
    why = "it belongs to another user";
    return false;
  }
  if (!made_final_ && !OnlyPictures(path)) {
    why = "it holds more than the pictures of an earlier job";
    return false;
  }
  return true;
}

bool PicturesFolder::place(std::string &why, std::string &note) {
  if (temporary_.empty() || claim_ < 0 || lock_ < 0) {
    why = std::strerror(EINVAL);
    return false;
  }
  if (!Claimed(path_)) {
    why = "it was replaced while the job ran and is left as it is";
    return false;
  }
  const mode_t mode = claimed_.st_mode & 07777;
  // Marked before the swap: under the temporary's name it is the tools' to
  // remove should the run end there.
  ::fchmod(claim_, mode | tool::kTemporaryMark);
  std::string old;  // where the claimed folder went
  if (Exchange(temporary_, path_)) {
    old = temporary_;
  } else {
    // A file system without the exchange: the claimed folder goes aside
    // first, for a moment without a folder of the final name.
    const std::string aside = tool::temporary_beside(path_);
    if (::rename(path_.c_str(), aside.c_str()) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
      why = std::strerror(errno);
      ::rename(aside.c_str(), path_.c_str());
      ::fchmod(claim_, mode);
      return false;
    }
    old = aside;
  }
  struct stat drawn {};
  if (::fstat(lock_, &drawn) == 0) ::fchmod(lock_, drawn.st_mode & 07777 & ~tool::kTemporaryMark);
  if (!OnlyPictures(old)) {
    // Put there while the job ran: the folder goes back as it is, and the
    // job's pictures with it.
    const bool back = old == temporary_ ? Exchange(old, path_)
                                        : ::rename(path_.c_str(), temporary_.c_str()) == 0 &&
                                              ::rename(old.c_str(), path_.c_str()) == 0;
    ::fchmod(claim_, mode);
    why = back ? "files were put in it while the job ran; it is left as it was"
               : "files were put in it while the job ran; it is kept as " + old;
    if (!back && old == temporary_) temporary_.clear();  // the user's now, not this run's to remove
    return false;
  }
  if (!tool::remove_tools_folder(old)) {
    ::fchmod(claim_, mode);
    note = "what was put in it while the job ran is kept as " + old;
  }
  temporary_.clear();
  made_.clear();
  made_final_ = false;
  return true;
}

}  // namespace melv::print
