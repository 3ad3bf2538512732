// The damaged states whose fault lies in work going on elsewhere: how the
// tools open the root's files, how the driver's files are judged, and how
// saves are locked, and messages not mended yet. Each row is a fault the
// damage test finds today: its cases may fail until that work is in, and
// then its row goes (a row none of whose cases fails any more fails the
// test, so none outlives its fault).
#pragma once

#include <span>
#include <string>

namespace melv::test::damage {

struct KnownFault {
  // Patterns (fnmatch, '*' crossing '/'): the entry below the root, the
  // damage, the tool and the user ("owner", "nobody").
  const char *entry;
  const char *damage;
  const char *tool;
  const char *user;
  const char *why;  // what goes wrong
};

// Every row.
std::span<const KnownFault> KnownFaults();

// The first row a case matches, or null.
const KnownFault *FindKnownFault(const std::string &entry, const std::string &damage, const std::string &tool,
                                 const std::string &user);

}  // namespace melv::test::damage
