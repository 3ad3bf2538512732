// A run drawn on a thread of its own, whose stack is large enough for what
// the nesting limits let through (nesting_check.hpp: poppler follows forms,
// patterns, Type 3 glyphs and functions by recursion, as deep as the
// library's own bounds let it) and no larger, while the calling thread
// watches the page being drawn (page_guard.hpp). The drawing stops itself
// for a signal or its limit at its next check. A page that does not come
// back, held in one of the library's own loops (a shading whose function
// runs for every pixel), kLimitGraceSeconds of processor time past its
// limit (a page's picture kPictureGraceSeconds: it is drawn in pieces that
// each look at the limit, and only one call of cairo's holds it) or
// kSignalGraceSeconds after a signal (a page's picture at once),
// ends the whole program at once: its message, the run's files removed (on
// the watching thread, which the drawing never holds up), then exit 1 (for
// a signal, the signal again with its default action). So does a page
// whose memory runs out where poppler's allocator aborts (out_of_memory.hpp)
// or where cairo's drawing of a picture jumps or faults for it
// (cairo_memory.hpp), on the drawing thread: "page N: memory ran out", the
// files removed, exit 3.
// Signals are taken on the drawing thread, so that a call it waits in
// returns.
#pragma once

#include <functional>

namespace melv::print {

inline constexpr double kLimitGraceSeconds = 5, kSignalGraceSeconds = 1, kPictureGraceSeconds = 1;

// Runs `work` on the drawing thread and answers what it answers (on the
// calling thread when no thread can be made). `abandoned` runs on the
// calling thread when a page does not come back, before the program ends:
// it removes what the run made, as a failed run's clean-up does. It may
// touch nothing the drawing thread is using.
int RunOnRenderThread(const std::function<int()> &work, const std::function<void()> &abandoned);

}  // namespace melv::print
