// The state root's fitness: a folder this process can write, made when
// missing.
#pragma once

#include <string>

#include "plat/types.h"

namespace plat {

// True when `root` is (or has just been made) a folder this process can
// write that no other user can write, nor any folder below it (one of this
// process's user that others can write is made the owner's alone), and
// none of whose entries is a link to a folder out of it;
// otherwise false with a message naming the root or the folder and the
// reason in `why`, and the platform error in `error`.
bool check_state_root(const std::string &root, std::string &why, DWORD &error);

// Writes the message of an unusable root to the error stream, once per root
// and process (the layer's file calls then fail with their own errors).
void report_unusable_root_once(const std::string &root);

}  // namespace plat
