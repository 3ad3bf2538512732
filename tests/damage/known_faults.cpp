// The known faults of damaged roots (see known_faults.hpp).
#include "known_faults.hpp"

#include <fnmatch.h>

#include <string>

namespace melv::test::damage {

namespace {

constexpr KnownFault kKnownFaults[] = {
    // The driver's files: judged when the add takes them and when a job
    // loads them, each damaged one named with the add that repairs it.
    {"melvprint-driver*", "*", "add", "owner", "a damaged source file installed, or refused with no repair"},
    {"drives/c/Windows/system32/spool/drivers/x64/3*", "*", "*", "owner", "a damaged driver file or folder not named"},
    {"drives", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c/Windows", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c/Windows/system32", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c/Windows/system32/spool", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c/Windows/system32/spool/drivers", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"drives/c/Windows/system32/spool/drivers/x64", "*", "*", "owner", "the driver folder's parent damaged: not named"},
    {"spooler/printers/KESTRO%0020MELV.printer", "*", "job", "owner",
     "melvprint's own damaged record: set up anew, it prints without the saved settings, exit 0"},
    {"spooler", "emptied", "job", "owner", "melvprint's own printer gone: set up anew without its settings, exit 0"},
    {"spooler/printers", "emptied", "job", "owner",
     "melvprint's own printer gone: set up anew without its settings, exit 0"},
    // Not mended yet here: messages that name the printer, not the entry.
    {"drives/c/melvprint*", "*", "job", "owner", "the port folder not a folder: the job names no entry"},
    {"spooler/drivers/*", "*", "*", "owner", "a damaged driver record named by its printer, not its file"},
    {"spooler/printers/KESTRO%0020MELV.printer", "*", "*", "owner",
     "a damaged printer record named by its printer, not its file"},
    {"spooler", "*", "*", "owner", "the spooler's folder damaged: its removal loses the printers it held"},
    {"spooler/printers", "*", "*", "owner", "the printers' folder damaged: its removal loses the printers"},
    {"spooler/drivers", "*", "*", "owner", "the drivers' folder damaged: its removal loses the drivers"},
};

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
