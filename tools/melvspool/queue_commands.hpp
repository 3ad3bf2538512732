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

}  // namespace melv::spool
