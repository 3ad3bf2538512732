// The bidirectional manager's operations (plat/bidi.h), apart from its
// exports so that the fuzz target can drive them without loading the
// library.
#pragma once

#include "plat/bidi.h"

namespace melv::bidi {

// Fills the operations table and the version word; false with the last
// error when the init must refuse.
bool initialize(NORVE_BIDI_API &api);

}  // namespace melv::bidi
