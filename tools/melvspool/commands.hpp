// The melvspool commands, which administer the platform layer's stand-in
// spooler for the host's owner (whatever the settings' identity says):
//
//   melvspool add NAME --driver-dir DIR [--devmode FILE] [--server NAME]
//                 [--attributes N] [--share NAME] [--port NAME]
//   melvspool list
//   melvspool remove NAME
//   melvspool data NAME                    every key and value of the printer
//   melvspool data NAME KEY                one value
//   melvspool data NAME KEY VALUE          sets it (see values.hpp)
//   melvspool data NAME KEY --delete       deletes it
//
// KEY is a value name of "PrinterDriverData", or "KEY\NAME" for a value of
// another key (the last '\' separates them), e.g. "DsSpooler\printerName".
// `add` reads DIR/driver.ini (see driver_ini.hpp), copies the driver's files
// into the driver folder <system folder>\spool\drivers\x64\3\, installs the
// driver and adds the printer; without --devmode it has no device mode. With
// --server the printer is a connection "\\SERVER\NAME".
//
// Before any command the state root is checked (PlatCheckStateRoot): one
// that is no writable folder is reported and nothing is done.
//
// Exit codes (tool_convention.hpp): 0 done; 1 the spooler refused, has no
// such key or value, or an input file or a printer's record has faults; 2
// usage error; 3 a printer that is missing or cannot be opened, a file (or
// the state root) that cannot be read or written. Messages go to the error stream as
// "melvspool: what", names and values from the input escaped.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace melv::spool {

// What `add` does after adding a local printer: nothing (a bare spooler
// record, as tests that set a printer up themselves want it), or the
// driver's printer-initialise event, as the spooler has the driver set up
// a printer it adds (the program and melvprint's printer).
enum class AddedPrinter { kRecordOnly, kSetUpByDriver };

// The whole command (arguments without the program name).
// `in` is read for `--devmode -`.
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err,
        AddedPrinter added = AddedPrinter::kRecordOnly);

}  // namespace melv::spool
