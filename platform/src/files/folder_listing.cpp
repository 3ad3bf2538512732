// Case-blind name look-ups in host folders, with listings kept per process
// while the folder stays unchanged (see folder_listing.hpp).
#include "folder_listing.hpp"

#include <dirent.h>

#include <mutex>
#include <unordered_map>

#include "host_files.hpp"
#include "paths.hpp"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

constexpr size_t kKeptFolders = 64;

struct Listing {
  ChangeStamp stamp;
  // Folded platform name → host name (the first in byte order).
  std::unordered_map<std::u16string, std::string> names;
};

struct Listings {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;
};

Listings &listings() {
  static Listings *instance = new Listings;  // outlives every static destructor
  return *instance;
}

// The folder's entries by folded name → false when it cannot be listed.
bool list_folder(const std::string &dir, std::unordered_map<std::u16string, std::string> &names) {
  DIR *d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  std::u16string name;
  while (const dirent *e = ::readdir(d)) {
    if (!platform_name_of(e->d_name, name)) continue;
    auto [it, added] = names.try_emplace(fold_upper(name), e->d_name);
    if (!added && std::string_view(e->d_name) < it->second) it->second = e->d_name;
  }
  ::closedir(d);
  return true;
}

bool answer(const std::unordered_map<std::u16string, std::string> &names, std::u16string_view part,
            std::string &found) {
  const auto it = names.find(fold_upper(part));
  if (it == names.end()) return false;
  found = it->second;
  return true;
}

}  // namespace

bool find_in_folder(const std::string &dir, std::u16string_view part, std::string &found,
                    const struct stat *dir_st) {
  Listings &kept = listings();
  if (dir_st != nullptr) {
    std::lock_guard<std::mutex> guard(kept.lock);
    const auto it = kept.folders.find(dir);
    if (it != kept.folders.end() && it->second.stamp == ChangeStamp::of(*dir_st))
      return answer(it->second.names, part, found);
  }
  const struct timespec listed = change_clock_now();
  Listing listing;
  if (!list_folder(dir, listing.names)) return false;
  const bool found_it = answer(listing.names, part, found);
  if (dir_st == nullptr) return found_it;
  // A folder changed just before the listing could change again without its
  // change time moving: not kept.
  listing.stamp = ChangeStamp::of(*dir_st);
  if (!listing.stamp.settled_before(listed) && fault(PLAT_FAULT_FILE_SETTLED_AT_ONCE) == 0) return found_it;
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.folders.size() >= kKeptFolders && kept.folders.find(dir) == kept.folders.end()) kept.folders.clear();
  kept.folders.insert_or_assign(dir, std::move(listing));
  return found_it;
}

}  // namespace plat
