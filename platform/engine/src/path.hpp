// The engine's view of paths.
#pragma once

#include "plat/engine/path.h"

namespace eng {

// True for a live path the engine made.
bool is_engine_path(const PATHOBJ *ppo);

}  // namespace eng
