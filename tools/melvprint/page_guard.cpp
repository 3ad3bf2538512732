// What ends a page's drawing early (see page_guard.hpp).
#include "page_guard.hpp"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "interrupts.hpp"
#include "out_of_memory.hpp"

namespace melv::print {

namespace {

// Time between two looks at the page's processor time, a system call: a
// poll looks at the coarse clock only, which costs a read.
constexpr double kLookEverySeconds = 0.05;

double ClockNow(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ThreadSeconds() { return ClockNow(CLOCK_THREAD_CPUTIME_ID); }

std::string Shown(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

struct Watch {
  // What another thread reads.
  std::atomic<int> page{0};
  std::atomic<double> started{0};
  std::atomic<PageDrawing> drawing{PageDrawing::page};
  std::atomic<bool> stopped{false};
  std::atomic<bool> timed{true};
  // The drawing thread's own.
  int scopes = 0;
  std::string reason;
  std::vector<uint64_t> saves;
  std::vector<bool> bitmaps;  // which saves are group bitmaps
  uint64_t saved = 0;
  int bitmapsKept = 0;
  bool statesOver = false;  // the reason is the states' memory, bitmaps among them
  bool timeOver = false;  // the reason is the page's processor time
  int forms = 0;  // drawn at once
  double nextLook = 0;  // on the coarse clock
  double nextProgress = 0;
  PageLimits limits;
  PageProgress progress;
};

Watch &watch() {
  static Watch w;
  return w;
}

void LookAtTheClock(Watch &w) {
  const double spent = ThreadSeconds() - w.started.load(std::memory_order_relaxed);
  if (spent > w.limits.seconds && w.timed.load(std::memory_order_relaxed)) {
    w.timeOver = true;
    StopPage("more than " + Shown(w.limits.seconds) + " s of processor time, the limit of a page");
    return;
  }
  if (spent >= w.nextProgress) {
    w.nextProgress = spent + kProgressSeconds;
    if (w.progress) w.progress(w.page.load(std::memory_order_relaxed), spent);
  }
}

// What a drawing of the page gathered, forgotten for a fresh one.
void ForgetDrawing(Watch &w) {
  w.reason.clear();
  w.saves.clear();
  w.bitmaps.clear();
  w.saved = 0;
  w.bitmapsKept = 0;
  w.statesOver = false;
  w.timeOver = false;
  w.forms = 0;
  w.stopped.store(false, std::memory_order_relaxed);
  g_readsEnded.store(false, std::memory_order_relaxed);
}

}  // namespace

std::string WithCommas(uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

void SetPageLimits(const PageLimits &limits) { watch().limits = limits; }

PageLimits PageLimitsInForce() { return watch().limits; }

PageScope::PageScope(int number, PageDrawing drawing) {
  Watch &w = watch();
  began_ = w.scopes == 0 || w.page.load(std::memory_order_relaxed) != number;
  if (!began_) {
    ++w.scopes;
    return;
  }
  w.scopes = 1;
  ForgetDrawing(w);
  w.nextLook = 0;
  w.nextProgress = kFirstProgressSeconds;
  w.started.store(ThreadSeconds(), std::memory_order_relaxed);
  w.timed.store(true, std::memory_order_relaxed);
  w.drawing.store(drawing, std::memory_order_relaxed);
  w.page.store(number, std::memory_order_release);
}

PageScope::~PageScope() {
  Watch &w = watch();
  if (!began_) {
    --w.scopes;
    return;
  }
  w.scopes = 0;
  g_readsEnded.store(false, std::memory_order_relaxed);
  w.page.store(0, std::memory_order_release);
}

bool PageStopped() {
  Watch &w = watch();
  if (w.stopped.load(std::memory_order_relaxed)) return true;
  if (w.scopes == 0) return false;
  if (Interrupted()) {
    StopPage("interrupted");
    return true;
  }
  if (MemoryRanOut()) {
    StopPage(std::string(kNoMemory));
    return true;
  }
  if (const double now = ClockNow(CLOCK_MONOTONIC_COARSE); now >= w.nextLook) {
    w.nextLook = now + kLookEverySeconds;
    LookAtTheClock(w);
  }
  return w.stopped.load(std::memory_order_relaxed);
}

void StopPage(const std::string &why) {
  Watch &w = watch();
  if (w.scopes == 0 || w.stopped.load(std::memory_order_relaxed)) return;
  w.reason = why;
  w.stopped.store(true, std::memory_order_relaxed);
  g_readsEnded.store(true, std::memory_order_relaxed);
}

std::string PageStopReason() { return watch().reason; }

bool PageAbortCheck(void *) { return PageStopped(); }

void StateSaved(uint64_t bytes, bool bitmap) {
  Watch &w = watch();
  if (w.scopes == 0) return;
  // Forms drawing forms save a state each: a place to poll.
  PageStopped();
  w.saves.push_back(bytes);
  w.bitmaps.push_back(bitmap);
  w.saved += bytes;
  w.bitmapsKept += bitmap ? 1 : 0;
  if (w.saved > w.limits.stateBytes && !w.stopped.load(std::memory_order_relaxed)) {
    StopPage("its graphics states take more than " + WithCommas(w.limits.stateBytes >> 20) + " MiB (" +
             WithCommas(w.saves.size()) + " kept at once)");
    w.statesOver = w.bitmapsKept > 0;
  }
}

bool ResumeAfterStates() {
  Watch &w = watch();
  if (w.scopes == 0 || !w.statesOver) return false;
  ForgetDrawing(w);
  return true;
}

bool GoOnUntimed() {
  Watch &w = watch();
  if (w.scopes == 0 || !w.timeOver || Interrupted() || MemoryRanOut()) return false;
  w.timed.store(false, std::memory_order_relaxed);
  ForgetDrawing(w);
  return true;
}

void StateRestored() {
  Watch &w = watch();
  if (w.saves.empty()) return;
  w.saved -= w.saves.back();
  w.bitmapsKept -= w.bitmaps.back() ? 1 : 0;
  w.saves.pop_back();
  w.bitmaps.pop_back();
}

void FormBegun(int deepest) {
  Watch &w = watch();
  if (w.scopes == 0) return;
  if (++w.forms > deepest) StopPage("forms nest more than " + std::to_string(deepest) + " deep");
}

void FormEnded() {
  Watch &w = watch();
  if (w.forms > 0) --w.forms;
}

void RendererError(ErrorCategory category, Goffset, const char *message) {
  // Content that cannot be read or decoded; not a warning, nor what the
  // library notes as it repairs a file (an internal error then).
  if (category != errSyntaxError && category != errIO) return;
  // A form field whose appearance the library makes names a font its
  // form's resources lack (a check box's ZaDb): the library draws it in
  // the standard font of that name, as a reader shows it.
  const std::string_view text = message != nullptr ? message : "?";
  if (category == errSyntaxError && text.starts_with("Unknown font tag")) return;
  StopPage("the PDF library cannot read it whole: " + std::string(text));
}

void SetPageProgress(PageProgress progress) { watch().progress = std::move(progress); }

PageClock PageClockNow() {
  const Watch &w = watch();
  PageClock clock;
  clock.page = w.page.load(std::memory_order_acquire);
  clock.started = w.started.load(std::memory_order_relaxed);
  clock.drawing = w.drawing.load(std::memory_order_relaxed);
  clock.timed = w.timed.load(std::memory_order_relaxed);
  return clock;
}

}  // namespace melv::print
