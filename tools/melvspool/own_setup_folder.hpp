// melvprint's own set-up folder: the folder of a state root
// (<root>/melvprint-driver) from which melvprint adds its printer, holding
// links to the build's driver files and the driver.ini naming them. It is
// made from the build alone, so an add from it can judge each file against
// the build and, when the folder is gone, make it anew: the repair of a
// damaged one is to set it aside.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace melv::spool {

struct BuildFiles {
  std::string libraries;    // folder of the built libraries (melvgr, melvui, melvout, resources)
  std::string description;  // the model's description file
  // The description's cache file, compiled ahead of time; empty when there
  // is none (the driver then compiles the description at its first use).
  std::string description_cache;
  std::string defaults;  // folder of the driver's default files (data ini, presets, quality sets)
};

// Where the libraries, description, its cache file and the default files lie
// for this program: <prefix>/lib and <prefix>/share/melv beside
// <prefix>/bin, else the build's and the source's folders.
BuildFiles find_build_files();

// Makes `dir` (removed first) melvprint's set-up folder of `files`: the
// owner's alone, a link to each of the driver's files and its driver.ini.
// 0, else the exit code of the fault (3) with `why`.
int make_own_setup_folder(const std::string &dir, const BuildFiles &files, std::string &why);

// The driver.ini of the set-up folder of `files`.
std::string own_setup_ini(const BuildFiles &files);

// What of the set-up folder `dir` is not as it was made from `build`, its
// driver.ini read as `ini` and the files it names as `files` (name, bytes):
// "FILE: why", empty when driver.ini is the one made and each other file a
// link or the build's bytes.
std::string own_setup_damage(const std::string &dir, std::string_view ini,
                             const std::vector<std::pair<std::string, std::string>> &files, BuildFiles build);

// Whether `dir` (a host path) is the state root's own set-up folder.
bool is_own_setup_folder(const std::string &dir);

// The build's file a file `name` of the set-up folder links to; empty for
// driver.ini and names the folder does not hold.
std::string build_file_of(const std::string &name, const BuildFiles &files);

}  // namespace melv::spool
