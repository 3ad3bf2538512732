// The limits of a page drawn by the PDF targets: a page that draws without
// end (forms drawing forms, the seeds of such documents among them) is
// stopped after two seconds, and its graphics states at 64 MiB, so that a
// run tries many inputs rather than one.
#pragma once

#include "page_guard.hpp"

namespace melv::fuzz {

inline void LimitPages() { print::SetPageLimits({2, std::uint64_t{64} << 20}); }

}  // namespace melv::fuzz
