// The melvspool command on a printer's simulated device, the profile the
// bidirectional manager answers from (plat/bidi.h):
//
//   melvspool device NAME                    the attached profile and its state
//   melvspool device NAME --profile FILE     attaches FILE (checked first)
//   melvspool device NAME --off | --on | --unreachable
//                                            switches the simulated printer
//
// Answers an exit code of commands.hpp; messages go to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace melv::spool {

int device(std::ostream &out, std::ostream &err, const std::vector<std::string> &args);

}  // namespace melv::spool
