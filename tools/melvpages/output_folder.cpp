// The folder written whole (see output_folder.hpp).
#include "output_folder.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tool_convention.hpp"

namespace melv::pages {

namespace fs = std::filesystem;

namespace {

// Moves each entry of `from` into `to`, a folder into a folder of its name
// there entry by entry: the error number, 0 done.
int MoveInto(const fs::path &from, const fs::path &to) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(from, ec)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_directory(ec) && fs::is_directory(fs::symlink_status(target, ec))) {
      if (const int error = MoveInto(entry.path(), target); error != 0) return error;
      continue;
    }
    if (::rename(entry.path().c_str(), target.c_str()) != 0) return errno;
  }
  return ec ? ec.value() : 0;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (!staging_.empty()) tool::let_go_of_ending_room();
  std::error_code ec;
  if (!staging_.empty()) fs::remove_all(staging_, ec);
  // Folders made for the run go again while they hold nothing.
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) ::rmdir(made->c_str());
}

int OutputFolder::open(const std::string &path) {
  path_ = path;
  std::error_code ec;
  for (fs::path up = fs::absolute(path, ec).lexically_normal(); !up.empty() && !fs::exists(fs::symlink_status(up, ec));
       up = up.parent_path()) {
    if (up.filename().empty()) up = up.parent_path();
    made_.insert(made_.begin(), up.string());
    if (up == up.parent_path()) break;
  }
  fs::create_directories(path, ec);
  if (ec) return ec.value();
  if (!fs::is_directory(path, ec)) return ENOTDIR;
  std::string name = (fs::path(path) / ".melvpages-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return errno;
  staging_ = name;
  return 0;
}

int OutputFolder::place() {
  if (const int error = MoveInto(staging_, path_); error != 0) return error;
  std::error_code ec;
  fs::remove_all(staging_, ec);
  staging_.clear();
  made_.clear();
  return 0;
}

}  // namespace melv::pages
