// Names looked up in a host folder without regard to case, from listings
// kept per process: a name missing from a folder (a file not there yet, an
// ini not written) is then answered by the folder's stat alone instead of
// a listing at every look.
//
// A kept listing answers only while the folder's change stamp (device,
// inode, size, change time) is the one it was listed with, and only when
// that change time had settled before the listing (see ChangeStamp): any
// entry made or removed after the listing then moves the stamp, in this
// process or another. (Tests may let a listing be kept at once with the
// fault PLAT_FAULT_FILE_SETTLED_AT_ONCE, as the parsed-file cache does.)
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace plat {

// The entry of folder `dir` whose platform name equals `part` without
// regard to case, the first in byte order when several do → false when
// there is none or the folder cannot be listed. `dir_st` is the folder's
// stat just taken, or null: then the folder is listed and nothing kept.
bool find_in_folder(const std::string &dir, std::u16string_view part, std::string &found,
                    const struct stat *dir_st);

}  // namespace plat
