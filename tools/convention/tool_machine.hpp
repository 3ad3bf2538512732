// What the tools that work on the platform's machine share: the check of the
// state root before any work and what a printer named on the command line
// is, each fault reported in the words every tool uses for it
// (tool_convention.hpp: "ROOT: the state root is not a folder", "PRINTER:
// no such printer", "PRINTER: not a printer of this driver").
#pragma once

#include <ostream>
#include <string>

#include "tool_convention.hpp"

namespace melv::tool {

// Checks the state root in use ($MELVPLAT_ROOT, made when missing): true;
// false after reporting why it cannot hold the machine.
bool check_state_root(const Tool &tool, std::ostream &err);

// melvprint's own printer, which it sets up in a state root that has none,
// and below the root the folder it gathers that printer's driver files in
// and the printer's port folder.
inline constexpr const char *kOwnPrinter = "Kestro MELV";
inline constexpr const char *kOwnDriverFolder = "melvprint-driver";
inline constexpr const char *kOwnPortFolder = "drives/c/melvprint/port";

// Whether `printer` is melvprint's own, the root shows melvprint set it up
// (its driver folder is there) and the root lists no printer at all: the
// spooler's records were lost, the settings saved in them with them, and
// setting the printer up anew would hide that.
bool had_own_printer(const std::string &printer);

// "FILE: the spooler's record of printer 'NAME' is damaged, set aside as
// FILE.damaged with the settings saved in it: add the printer again (ADD)",
// or "... is damaged and cannot be set aside: move it aside and add the
// printer again (mv FILE FREE && ADD)" (`set_aside` false): FILE the
// record's host file, FREE a name beside it that nothing has.
std::string damaged_record_of_printer(const std::string &printer, bool set_aside);

// The host path of a platform path: as the platform maps it, else (a drive
// folder on the way that is no folder) by its words below the root's
// drives/; empty for another kind of path.
std::string host_path_of(const std::u16string &path);

// The way from the state root down to a folder (a host path below it, the
// folder itself included): its first entry that is there but no folder
// (`entry`, and `what` it is: "a file", "a FIFO", "no folder"), else its
// first folder that is missing (`missing`); both empty when the way is
// clear, or leads through a link (judged where it is taken).
struct BlockedWay {
  std::string entry;
  std::string what;
  std::string missing;
};
BlockedWay blocked_way(const std::string &folder);

// The command that moves a damaged entry aside, keeping it:
// "mv ENTRY ENTRY.damaged".
std::string set_aside_command(const std::string &entry);

enum class PrinterFound {
  ours,     // its graphics driver is this driver's (melvgr)
  missing,  // no printer of that name
  damaged,  // the spooler set its record aside as damaged (`detail` empty), or could not
  foreign,  // another driver's (`detail`: its graphics driver)
  unopened,  // the spooler cannot open it (`detail`: its error)
  // a file of its driver is not what the add installed (`detail`: which,
  // why, and the add that installs it again)
  damaged_file,
  // its driver's record is damaged (`detail` empty: set aside; "cannot be
  // set aside"), or there is none ("missing"): installing the driver again
  // repairs it
  driverless
};

// What the printer `name` is: one of this driver's when its graphics driver
// has this driver's file name and, with `loads`, loads as a graphics driver
// (for a tool that prints through it; the others work on the printer's
// data and companions).
PrinterFound find_printer(const std::string &name, std::string &detail, bool loads = false);

// The system's words for a platform error that a failed call on a file
// became (ERROR_DISK_FULL: "No space left on device"); empty for another
// error, which only its code names.
std::string file_error_words(unsigned long error);

// Reports a printer that is not one of this driver's in the shared words;
// the exit code: 3 for one that is not there or cannot be opened, 1 for
// another driver's. A damaged or missing record is named by its file, with
// the add that puts the printer or its driver back.
int printer_fault(const Tool &tool, std::ostream &err, const std::string &name, PrinterFound found,
                  const std::string &detail);

}  // namespace melv::tool
