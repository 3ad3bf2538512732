// The known faults of damaged roots (see known_faults.hpp).
#include "known_faults.hpp"

#include <fnmatch.h>

#include <array>
#include <string>

namespace melv::test::damage {

namespace {

// None now: a fault the test finds stands here, a row of KnownFault, until
// it is mended.
constexpr std::array<KnownFault, 0> kKnownFaults{};

bool Matches(const char *pattern, const std::string &text) { return ::fnmatch(pattern, text.c_str(), 0) == 0; }

}  // namespace

std::span<const KnownFault> KnownFaults() { return kKnownFaults; }

const KnownFault *FindKnownFault(const std::string &entry, const std::string &damage, const std::string &tool,
                                 const std::string &user) {
  for (const KnownFault &fault : kKnownFaults)
    if (Matches(fault.entry, entry) && Matches(fault.damage, damage) && Matches(fault.tool, tool) &&
        Matches(fault.user, user))
      return &fault;
  return nullptr;
}

}  // namespace melv::test::damage
