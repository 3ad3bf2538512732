// The drawing thread and its watch (see render_thread.hpp).
#include "render_thread.hpp"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "cairo_memory.hpp"
#include "interrupts.hpp"
#include "out_of_memory.hpp"
#include "page_guard.hpp"
#include "tool_convention.hpp"

namespace melv::print {

namespace {

// Room for poppler's recursion at the nesting limits: pages of forms 64
// deep, of Type 3 glyphs drawing glyphs as deep as the library lets them,
// of tiling patterns 8 deep drawing those, of arrays 500 deep, of functions
// at their limits took at most 0.3 MiB of stack, 1.3 MiB under the
// sanitizers. A dozen times that: every byte counts against an
// address-space limit (`ulimit -v`), used or not.
constexpr size_t kStackBytes = size_t{16} << 20;
constexpr auto kWatchStep = std::chrono::milliseconds(100);

struct Drawing {
  const std::function<int()> *work = nullptr;
  int code = 0;
  bool done = false;
  std::mutex lock;
  std::condition_variable finished;
};

// The signals interrupts.hpp takes.
sigset_t Interrupts() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

void *Draw(void *data) {
  auto *run = static_cast<Drawing *>(data);
  const sigset_t interrupts = Interrupts();
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  const int code = (*run->work)();
  const std::lock_guard<std::mutex> held(run->lock);
  run->code = code;
  run->done = true;
  run->finished.notify_one();
  return nullptr;
}

double ThreadClock(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Ends the program for a page that does not come back, or whose memory
// ran out where the library gives up: nothing of the drawing thread's can
// be trusted or waited for any more, so no destructor of its runs, but the
// run's files still go (`abandoned`). The first to end it does; another
// waits for the end.
[[noreturn]] void EndNow(int page, std::string_view what, const std::function<void()> &abandoned, int code) {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
  char line[512];
  const char *step = RunStep();
  const int length = page != 0 ? std::snprintf(line, sizeof line, "melvprint: page %d: %.*s\n", page,
                                               static_cast<int>(what.size()), what.data())
                     : step != nullptr
                         ? std::snprintf(line, sizeof line, "melvprint: %s: %.*s\n", step,
                                         static_cast<int>(what.size()), what.data())
                         : std::snprintf(line, sizeof line, "melvprint: %.*s\n", static_cast<int>(what.size()),
                                         what.data());
  if (length > 0) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::min(size_t(length), sizeof line - 1));
  }
  if (abandoned) abandoned();
  const sigset_t interrupts = Interrupts();
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  RaiseInterruptAgain();
  _exit(code);
}

// The run's clean-up, for the last resort below.
const std::function<void()> *g_abandoned = nullptr;

// The last resort where memory ran out: poppler's allocator aborts once it
// has said so (out_of_memory.hpp), on the drawing thread, holding no lock
// of the C library's. Any other abort is the program's own fault, which may
// have come from within the C library's allocator: it ends as it did.
extern "C" void Aborted(int) {
  if (MemoryRanOut() && g_abandoned != nullptr)
    EndNow(PageClockNow().page, kNoMemory, *g_abandoned, tool::kExitFileError);
  // abort() raises the signal again with its default action.
  std::signal(SIGABRT, SIG_DFL);
}

// The same where cairo's drawing of a page's picture jumps or faults for
// memory (cairo_memory.hpp): nothing of it is gone back to.
[[noreturn]] void PictureRanOut(int page) {
  NoteMemoryRanOut();
  EndNow(page, kNoMemory, *g_abandoned, tool::kExitFileError);
}

// The watch on memory and the last resort while a run draws.
class LastResort {
 public:
  explicit LastResort(const std::function<void()> &abandoned) {
    g_abandoned = &abandoned;
    struct sigaction action {};
    action.sa_handler = Aborted;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &before_);
    dump::SetCairoMemoryEnd(PictureRanOut);
  }
  ~LastResort() {
    dump::SetCairoMemoryEnd(nullptr);
    sigaction(SIGABRT, &before_, nullptr);
    g_abandoned = nullptr;
  }
  LastResort(const LastResort &) = delete;
  LastResort &operator=(const LastResort &) = delete;

 private:
  MemoryWatch watch_;
  struct sigaction before_ {};
};

}  // namespace

int RunOnRenderThread(const std::function<int()> &work, const std::function<void()> &abandoned) {
  const LastResort resort(abandoned);
  Drawing run;
  run.work = &work;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  const bool made = pthread_create(&thread, &attributes, Draw, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!made) return work();
  sigset_t before;
  const sigset_t interrupts = Interrupts();
  pthread_sigmask(SIG_BLOCK, &interrupts, &before);
  clockid_t clock{};
  const bool clocked = pthread_getcpuclockid(thread, &clock) == 0;
  const double limit = PageLimitsInForce().seconds;
  std::chrono::steady_clock::time_point heard{};
  bool signalled = false;
  std::unique_lock<std::mutex> held(run.lock);
  while (!run.finished.wait_for(held, kWatchStep, [&] { return run.done; })) {
    const PageClock page = PageClockNow();
    if (page.page == 0) continue;
    // A picture is drawn in pieces that each look at the limit: one that
    // does not come back is held in one call of cairo's.
    const double grace = page.drawing == PageDrawing::picture ? kPictureGraceSeconds : kLimitGraceSeconds;
    if (clocked && page.timed && ThreadClock(clock) - page.started > limit + grace)
      EndNow(page.page,
             "more than " + std::to_string(static_cast<long long>(limit)) +
                 " s of processor time, the limit of a page; its drawing did not stop",
             abandoned, tool::kExitFaults);
    if (!Interrupted()) continue;
    const auto now = std::chrono::steady_clock::now();
    if (!signalled) heard = now;
    signalled = true;
    if (now - heard >= std::chrono::duration<double>(page.drawing == PageDrawing::picture ? 0 : kSignalGraceSeconds))
      EndNow(page.page, "interrupted", abandoned, tool::kExitFaults);
  }
  held.unlock();
  pthread_join(thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return run.code;
}

}  // namespace melv::print
