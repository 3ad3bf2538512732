// The driver's files put in place as the platform's spooler installs a
// driver: by replacing files, never by writing into them. A library that a
// job has loaded cannot be opened for writing on the platform; here the
// old file stays whole for whoever holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace melv::spool {

struct InstalledFile {
  std::u16string path;     // the platform path it is installed as
  std::string_view bytes;  // what it holds
};

// Writes each file whole into a temporary beside its name and, once every
// one is whole, renames them over their names. A job printing with the old
// files keeps them (it has the old files mapped, not the names), a failed
// or killed install leaves every old file as it was, and a file linked
// under other names (a temporary root's files are links into the set-up
// melvprint keeps) never changes under them. What killed installs left
// beside the names is removed first. false with the platform's error
// (GetLastError) and `failed` the index of the file it concerns.
bool install_files(const std::vector<InstalledFile> &files, std::size_t &failed);

}  // namespace melv::spool
