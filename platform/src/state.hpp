// Process-wide state that tests control: the state-root override, the
// allocation counter and failures, the manual clock offset and named faults.
#pragma once

#include <optional>
#include <string>

#include "plat/types.h"

namespace plat {

std::optional<std::string> root_override();

// Counts one allocation; false when the test controls say it must fail.
bool allocation_allowed();
void block_allocated();
void block_freed();

// Milliseconds the manual clock has been advanced since the last reset.
ULONGLONG clock_offset_ms();
void advance_clock(ULONGLONG ms);

// The value of a named fault, 0 when it is not set.
LONG fault(const char *name);

// Resets for the environment module, called by PlatTestReset.
void reset_environment();

}  // namespace plat
