// A run whose memory runs out (an address-space limit, `ulimit -v`, or the
// system's) ends with exit 3 and one line naming the page, and leaves
// nothing behind, as a full disk does. It shows in three ways:
//   - std::bad_alloc, from the project's own code or poppler's `new`: caught
//     where a page is drawn (print_job.cpp), which ends it as any failed
//     page, and where the run ends;
//   - poppler's own allocator (goo/gmem.h) prints "Out of memory" on the C
//     library's standard error, then returns nothing where its caller copes
//     (a bitmap or a scaled image left out: a page not drawn whole) or calls
//     abort(). That line is its only news, so while a run lives the C
//     library's stderr is a stream of the run's that takes it and passes
//     everything else on to descriptor 2: the page being drawn stops
//     (page_guard.hpp);
//   - the abort that follows: the last resort is render_thread.hpp's, which
//     ends the program without trusting the drawing any further.
// Where memory ran out, a reserve of address space kept for the purpose is
// given back, so that the messages and the clean-up find room.
#pragma once

#include <string_view>

namespace melv::print {

inline constexpr std::string_view kNoMemory = "memory ran out";

// The watch while it lives: the stream in the place of stderr, the reserve
// kept, and the news forgotten from an earlier run.
class MemoryWatch {
 public:
  MemoryWatch();
  ~MemoryWatch();
  MemoryWatch(const MemoryWatch &) = delete;
  MemoryWatch &operator=(const MemoryWatch &) = delete;
};

// Memory ran out: noted, and the reserve given back. Safe in a signal
// handler.
void NoteMemoryRanOut();
// Whether memory ran out since the watch began.
bool MemoryRanOut();

}  // namespace melv::print
