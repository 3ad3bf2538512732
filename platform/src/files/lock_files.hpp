// The folders and files that carry the layer's cross-process locks,
// $ROOT/locks/<kind>/<file>. Only the state root's owner reaches them
// (folders 0700, files 0600, every one the root owner's), so no other user
// can open a lock file, let alone hold a lock in it against the owner; and a
// hold is a lock on an open file, which ends with the process that holds it.
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace plat {

// Opens $ROOT/locks/<kind> as a folder descriptor, made (with $ROOT/locks)
// when missing, never through a link. A folder of the root's owner that is
// open to others is put right when it is this process's, else refused; a
// folder of anyone else is refused (ERROR_ACCESS_DENIED). -1 with `error`.
int open_lock_folder(std::string_view kind, DWORD &error);

// Opens a lock file of that folder for reading and writing, created when
// `create` allows: never through a link, never a FIFO, device or folder,
// never waiting on one; the root owner's alone, as the folder. A lock file
// another user made, or one open to others once (an earlier version made
// them so), is replaced by a new file before it is used: whoever opened
// the old one may hold a lock in it still. So is one with another name (a
// hard link to a file elsewhere), which a mutex's record would be written
// into, and anything else in its place that holds no lock: a link, a FIFO,
// an empty folder, a file the owner cannot write. -1 with `error`
// (ERROR_FILE_NOT_FOUND for a missing one without `create`; with it, a file
// removed as it is opened is made anew).
int open_lock_file(int folder, const std::string &name, bool create, DWORD &error);

}  // namespace plat
