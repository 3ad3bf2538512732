// The ways an entry of a state root is damaged: what a crash, a full disk,
// a careless user or a hostile one leaves in its place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "root_copy.hpp"

namespace melv::test::damage {

struct Damage {
  const char *name;
  // A mode: root passes through it, so only another user's runs meet it.
  bool mode;
  // Whether it can be done to the entry.
  bool (*fits)(const Entry &entry);
  // Does it to the entry at `at`, as the root's owner `owner` would have;
  // what it links to is put into `outside`, a folder beside the root.
  void (*make)(const fs::path &at, const Entry &entry, const fs::path &outside, uid_t owner);
};

const std::vector<Damage> &Damages();

}  // namespace melv::test::damage
