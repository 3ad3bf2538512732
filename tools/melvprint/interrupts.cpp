// Ending a run on SIGINT, SIGTERM and SIGHUP (see interrupts.hpp).
#include "interrupts.hpp"

#include <csignal>

namespace melv::print {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void NoteSignal(int signal) { g_signal = signal; }

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_before[kCount];
struct sigaction g_pipe_before;

}  // namespace

InterruptHandlers::InterruptHandlers() {
  g_signal = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and the run looks
  for (int i = 0; i < kCount; ++i) {
    sigaction(kSignals[i], nullptr, &g_before[i]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (g_before[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
  // A reader that leaves (a pipe, a FIFO) is a write's EPIPE, which the run
  // reports and ends its job on, rather than a death that leaves the job.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_pipe_before);
}

InterruptHandlers::~InterruptHandlers() {
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &g_before[i], nullptr);
  sigaction(SIGPIPE, &g_pipe_before, nullptr);
}

bool Interrupted() { return g_signal != 0; }

void RaiseInterruptAgain() {
  const int signal = g_signal;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace melv::print
