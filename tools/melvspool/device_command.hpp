// The melvspool command on a printer's simulated device, the profile the
// bidirectional manager answers from (plat/bidi.h):
//
//   melvspool device NAME                    the attached profile and its state
//   melvspool device NAME --profile FILE     attaches FILE (checked first; -
//                                            reads the standard input)
//   melvspool device NAME --off | --on | --unreachable
//                                            switches the simulated printer
//
// Answers an exit code of the tools' convention (tool_convention.hpp): 1
// for a profile with faults (each named as FILE:LINE), 3 for no such
// printer or a file that cannot be read or written; messages go to `err`.
#pragma once

#include <istream>
#include <ostream>

#include "tool_convention.hpp"

namespace melv::spool {

inline constexpr melv::tool::OptionRow kDeviceOptions[] = {
    {"profile", 0, true}, {"off", 0, false}, {"on", 0, false}, {"unreachable", 0, false}};

int device(std::istream &in, std::ostream &out, std::ostream &err, const melv::tool::Arguments &a);

}  // namespace melv::spool
