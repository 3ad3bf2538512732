// The model's description with a rule that turns n-up back off whenever it
// is switched on: a value the rules refuse.
#pragma once

#include <string>

namespace melv::test {

std::string description_refusing_nup();

}  // namespace melv::test
