// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped remote session)
// end a run cleanly: the handler only notes the signal, the run stops at its
// next check (each band, page and step) and cancels its job, its destructors
// remove the temporary state root and output, and the program then raises
// the signal again with its default action, so whoever stopped it sees how
// it ended (130, 143, 129 in a shell). Nothing is removed from inside the
// handler. SIGPIPE is ignored meanwhile: a reader of the stream that leaves
// is a failed write the run reports.
#pragma once

namespace melv::print {

// Installs the handlers while it lives (the earlier ones come back after).
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers &) = delete;
  InterruptHandlers &operator=(const InterruptHandlers &) = delete;
};

// Whether one of those signals came since the handlers were installed.
bool Interrupted();

// Raises the signal that came again, with its default action; returns when
// none came.
void RaiseInterruptAgain();

}  // namespace melv::print
