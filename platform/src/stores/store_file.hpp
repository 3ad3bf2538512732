// The files of the registry and spooler stores: where they live under the
// state root, read through the parsed-file cache, and rewritten in one step
// (temporary file renamed over the old one) under a cross-process lock, so a
// crash leaves the old hive or the new one and never a mixture.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "store_hive.hpp"

namespace plat::store {

using HivePtr = std::shared_ptr<const Hive>;

// $ROOT/<relative> (not created).
std::string store_folder(std::string_view relative);

// A host file name for a name that compares without regard to case: the
// folded name with letters, digits, '-' and '_' kept and every other unit
// as %XXXX; a long result keeps its start and ends in a hash of the whole.
// Equal for every spelling of one name.
std::string file_name_for(std::u16string_view name, std::string_view extension);

// The hive in `host`, from the cache when current. A missing file is an
// empty hive with `exists` false; ERROR_BADDB when the file is no hive.
bool load_hive(const std::string &host, HivePtr &out, bool &exists, DWORD &error);

enum class HiveChange { None, Write, Remove };

// Edits a hive read afresh under the file's lock; `exists` tells whether the
// file was there. Returning false refuses with `error` and changes nothing.
using HiveEdit = std::function<bool(Hive &hive, bool exists, HiveChange &change, DWORD &error)>;

// The locked read-edit-replace cycle; creates the file's folder when a write
// needs it. `crash_fault` names the fault that kills the process half-way
// (see replace_file).
bool modify_hive(const std::string &host, const char *crash_fault, const HiveEdit &edit, DWORD &error);

// Whether a failed load_hive found a file that is no store (ERROR_BADDB, or
// one too large, or a FIFO or device in its place) rather than one it could
// not reach.
bool is_damaged(DWORD error);

// The name a damaged store file is first set aside under: "<host>.damaged".
std::string damaged_name(const std::string &host);

// What set_aside_damaged found and did.
struct SetAside {
  std::string file;    // where the damaged file now lies
  std::string bytes;   // what it holds, as far as it could be read
  size_t bad_line = 0;  // its first line that is not well formed
};

// Sets a damaged store file (or a folder in its place) aside under its
// lock, never deleting it: renamed to damaged_name(host), or with ".2",
// ".3" ... added when that is taken. False when it reads after all (a
// writer replaced it meanwhile: it parses, and `whole`, when given, takes
// what it holds for a record) or cannot be moved.
bool set_aside_damaged(const std::string &host, SetAside &out, bool (*whole)(const Hive &) = nullptr);

}  // namespace plat::store
