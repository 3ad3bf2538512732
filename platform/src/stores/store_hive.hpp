// A hive: the tree of keys and typed values that the registry and the
// stand-in spooler keep, and its line-based text form on disk.
//
// Keys are named by paths of components joined with '\' ("" is the root,
// which always exists); keys and value names compare without regard to case
// (fold_upper) and keep the spelling they were created with. Subkeys list in
// folded order, values in the order they were first set.
//
// The text form, one record a line (UTF-8, '\n' line ends):
//
//   melv-store 2
//   key "Software\\NORVE\\MelvDrv" 133801452000000000
//   value "_MELVDirectory" 1 text "D:\\_melv"
//   value "Blob" 3 hex "0a0b0c"
//   check 5f0e2d1c3b4a6978
//
// The last line checks the file: XXH3-64 of every byte before it, in hex,
// so a file that was cut or changed outside the layer is told from a whole
// one. A file of the first version ("melv-store 1", written before files
// carried a check) has no check line and is read as it is; the next write
// gives it one.
//
// A key line gives the key's path and last-write time (a FILETIME as a
// decimal number); the value lines under it give name, type and data. Data
// of the string types that ends with one NUL character is written as the
// text before that NUL; all other data as hex bytes. Quoted texts escape '\'
// and '"' with a backslash and control characters, DEL and unpaired
// surrogates as \uXXXX, so that every name and value survives exactly.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace plat::store {

// Limits the stores enforce on callers (the platform's own where it has one).
constexpr size_t kMaxKeyComponent = 255;     // characters of one key name
constexpr size_t kMaxKeyPath = 32767;        // characters of a key path
constexpr size_t kMaxValueName = 16383;      // characters of a value name
constexpr size_t kMaxValueData = 1u << 20;   // bytes of one value's data

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::string data;       // the bytes as stored
  std::u16string folded;  // fold_key(name), set by Hive::set_value
};

struct Key {
  std::u16string path;  // as first created
  FILETIME written{};
  std::vector<Value> values;

  const Value *find_value(std::u16string_view name) const;
  // The last component of the path ("" for the root).
  std::u16string_view name() const;
};

class Hive {
 public:
  Hive();

  // Parses the text form; false with the 1-based number of the first line
  // that is not well formed (a failed check: the check line). An empty text
  // is an empty hive.
  static bool parse(std::string_view text, Hive &out, size_t &bad_line);
  // What a damaged text form still says: its lines up to the first that is
  // not well formed, its check not asked (to name what was damaged).
  static Hive salvage(std::string_view text);
  std::string serialize() const;

  const Key *find(std::u16string_view path) const;
  Key *find(std::u16string_view path);
  // Creates the key and every missing parent, stamped `now`; `created` says
  // whether the key itself is new.
  Key &create(std::u16string_view path, FILETIME now, bool &created);
  // Removes a key that has no subkeys; false when it has some or is missing.
  bool remove(std::u16string_view path);
  // Removes a key with everything below it (not the root: that is emptied).
  void remove_tree(std::u16string_view path);

  // The direct subkeys of a key, in folded order.
  std::vector<const Key *> children(std::u16string_view path) const;
  bool has_children(std::u16string_view path) const;

  // Value edits stamp the key `now`; set_value is false (and stamps
  // nothing) when the value already holds that type and data, so a caller
  // need not rewrite its file; delete_value is false when missing.
  static bool set_value(Key &key, std::u16string_view name, DWORD type, std::string data, FILETIME now);
  static bool delete_value(Key &key, std::u16string_view name, FILETIME now);

 private:
  std::map<std::u16string, Key> keys_;  // by folded path
};

// The folded form under which a path or a name is compared.
std::u16string fold_key(std::u16string_view path);

// Splits a caller's relative key path: components must be non-empty and at
// most kMaxKeyComponent characters; one trailing '\' is allowed. Returns the
// path without that backslash, or false with the platform's error
// (ERROR_BAD_PATHNAME for a leading or doubled '\', ERROR_INVALID_PARAMETER
// for a long component or path).
bool normalise_key_path(std::u16string_view path, std::u16string &out, DWORD &error);

// "a\b" + "c" -> "a\b\c"; either side may be the root "".
std::u16string join_key_path(std::u16string_view base, std::u16string_view sub);

}  // namespace plat::store
