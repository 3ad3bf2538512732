// SIGINT and SIGTERM end a run cleanly: the handler only notes the signal,
// the run stops at its next check (each band, page and step), its
// destructors remove the temporary state root and output, and the program
// then raises the signal again with its default action, so whoever stopped
// it sees how it ended. Nothing is removed from inside the handler.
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

// Whether SIGINT or SIGTERM came since the handlers were installed.
bool Interrupted();

// Raises the signal that came again, with its default action; returns when
// none came.
void RaiseInterruptAgain();

}  // namespace melv::print
