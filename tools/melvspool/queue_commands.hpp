// The melvspool commands on the print server's forms and a printer's jobs:
//
//   melvspool forms                          every form, its size and kind
//   melvspool form add NAME WIDTH HEIGHT     a user form, sizes in millimetres
//                                            (up to three decimals: 215.9)
//   melvspool form delete NAME               a user form
//   melvspool jobs NAME                      the printer's jobs and its port folder
//
// Each answers an exit code of the tools' convention (tool_convention.hpp);
// messages go to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "plat/types.h"

namespace melv::spool {

int list_forms(std::ostream &out, std::ostream &err, const std::vector<std::string> &args);
int change_form(std::ostream &out, std::ostream &err, const std::vector<std::string> &args);
int list_jobs(std::ostream &out, std::ostream &err, const std::vector<std::string> &args);

// "210", "215.9" or "0.125" millimetres as thousandths; false for anything
// else, for 0 and for more than 10 metres.
bool parse_millimetres(std::string_view text, LONG &thousandths);

// What a spooler error means to a user, with its number.
std::string error_text(DWORD code);

// Reports a printer OpenPrinterW refused with `error` ("no printer named
// 'NAME'" or the spooler's reason, the name escaped); returns the exit code:
// a printer that is missing or cannot be opened is an input that cannot be
// read (3), one whose record is damaged an input with faults (1).
int printer_not_opened(std::ostream &err, const std::string &given, DWORD error);

// Reports a change the spooler could not make as "WHAT: REASON"; returns
// the exit code: a store that cannot be written (a full disk) is a file
// that cannot be written, in the system's words (3); a right the spooler
// denies or a value it refuses is its refusal (1).
int change_not_made(std::ostream &err, const std::string &what, DWORD error);

}  // namespace melv::spool
