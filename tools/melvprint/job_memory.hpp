// The memory of a job kept for the job: the C library takes blocks up to
// its largest threshold from its heap and hands nothing back while the job
// runs, so a buffer freed and made again (a renderer's strip, a band, the
// engine's scratch rows) reuses pages already there instead of faulting
// fresh ones in, a page at a time, each time; and the heap starts with room
// for the job's largest buffers, faulted in at once and in huge pages where
// the system grants them.
#pragma once

#include <cstddef>

namespace melv::print {

void KeepJobMemory(std::size_t bytes);

}  // namespace melv::print
