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
//     ends the program without trusting the drawing any further;
//   - a call of the platform's engine, of the driver or of the spooler that
//     fails with ERROR_NOT_ENOUGH_MEMORY (the platform's 8): noted where the
//     call is made (the job's steps, the vector device, a band), which ends
//     the page or the step as memory that ran out, never as a failure of
//     the driver's;
//   - cairo drawing a page's picture (cairo_memory.hpp): bad_alloc where
//     its status or the C library's errno says so, the last resort where
//     its code jumps or faults for memory.
// Where memory ran out, a reserve of memory kept for the purpose (counted
// by address-space and data limits alike, never touched) is
// given back, so that the messages and the clean-up find room. Memory that
// runs out outside a page (the document read, the driver opened, the stream
// checked after the last page) names the run's step instead.
#pragma once

#include <string>
#include <string_view>

namespace melv::print {

inline constexpr std::string_view kNoMemory = "memory ran out";

// The watch while it lives: the stream in the place of stderr, the reserve
// kept, and the news of the run it watches, forgotten when it ends.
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

// What the run is doing outside its pages ("opening the driver"), named
// where memory runs out there; null: nothing named. The words are kept,
// not copied.
void SetRunStep(const char *step);
const char *RunStep();
// The words of the line for page `page`, or outside a page (0) for the
// run's step: "page 2: memory ran out", "opening the driver: memory ran
// out".
std::string MemoryRanOutOn(int page);

}  // namespace melv::print
