// The drawing thread and its watch (see render_thread.hpp).
#include "render_thread.hpp"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "interrupts.hpp"
#include "page_guard.hpp"

namespace melv::print {

namespace {

// Room for poppler's recursion at the nesting limits, sanitizers' larger
// frames included; only what is used is ever backed by memory.
constexpr size_t kStackBytes = size_t{256} << 20;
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

// Ends the program for a page that does not come back: nothing of the
// drawing thread's can be trusted or waited for any more, so no destructor
// of its runs, but the run's files still go (`abandoned`).
[[noreturn]] void EndNow(int page, const std::string &what, const std::function<void()> &abandoned) {
  const std::string line = "melvprint: page " + std::to_string(page) + ": " + what + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  if (abandoned) abandoned();
  const sigset_t interrupts = Interrupts();
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  RaiseInterruptAgain();
  _exit(1);
}

}  // namespace

int RunOnRenderThread(const std::function<int()> &work, const std::function<void()> &abandoned) {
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
    if (clocked && ThreadClock(clock) - page.started > limit + kLimitGraceSeconds)
      EndNow(page.page, "more than " + std::to_string(static_cast<long long>(limit)) +
                            " s of processor time, the limit of a page; its drawing did not stop",
             abandoned);
    if (!Interrupted()) continue;
    const auto now = std::chrono::steady_clock::now();
    if (!signalled) heard = now;
    signalled = true;
    if (now - heard > std::chrono::duration<double>(kSignalGraceSeconds)) EndNow(page.page, "interrupted", abandoned);
  }
  held.unlock();
  pthread_join(thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return run.code;
}

}  // namespace melv::print
