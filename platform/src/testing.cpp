// Test controls: root override, allocation failures, clock and named faults.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "plat/testing.h"
#include "settings.hpp"
#include "state.hpp"

namespace plat {

namespace {

// Shared test switches. lock guards root and faults; the counters are atomics read and written
// without it.
struct Controls {
  std::mutex lock;
  std::optional<std::string> root;
  std::map<std::string, LONG> faults;
  // Mirrors whether faults is non-empty, so fault() can return 0 without taking the lock when no
  // fault is set.
  std::atomic<bool> have_faults{false};
  std::atomic<LONG> allocations{0};
  std::atomic<LONG> live_blocks{0};
  std::atomic<LONG> fail_at{0};  // absolute allocation number, 0 = none
  std::atomic<bool> fail_all_after{false};
  std::atomic<ULONGLONG> clock_offset{0};
};

Controls &controls() {
  static Controls *instance = new Controls;  // outlives every static destructor
  return *instance;
}

}  // namespace

// Returns a copy made under the lock, so a concurrent PlatTestSetRoot cannot change the string
// while it is read.
std::optional<std::string> root_override() {
  Controls &c = controls();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.root;
}

// Every call is counted, even when no failure is armed. With fail_at 13, the 13th allocation is
// refused and the 12th allowed. With fail_all_after, every allocation from the 14th on is refused
// as well.
bool allocation_allowed() {
  Controls &c = controls();
  const LONG number = c.allocations.fetch_add(1) + 1;
  const LONG fail_at = c.fail_at.load();
  if (fail_at == 0) return true;
  if (number == fail_at) return false;
  return !(c.fail_all_after.load() && number > fail_at);
}

void block_allocated() { controls().live_blocks.fetch_add(1); }
void block_freed() { controls().live_blocks.fetch_sub(1); }

ULONGLONG clock_offset_ms() { return controls().clock_offset.load(); }
void advance_clock(ULONGLONG ms) { controls().clock_offset.fetch_add(ms); }

// Absent names and a null name read as 0, the same value PlatTestSetFault uses to remove an entry.
LONG fault(const char *name) {
  Controls &c = controls();
  if (!c.have_faults.load() || name == nullptr) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  const auto it = c.faults.find(name);
  return it == c.faults.end() ? 0 : it->second;
}

}  // namespace plat

using plat::controls;

extern "C" {

// The inner scope ends before forget_settings and reset_environment run, so the mutex is not held
// while they run.
PLATAPI void PlatTestSetRoot(const char *root) {
  {
    auto &c = controls();
    std::lock_guard<std::mutex> guard(c.lock);
    if (root != nullptr)
      c.root = root;
    else
      c.root.reset();
  }
  plat::forget_settings();
  plat::reset_environment();
}

PLATAPI const char *PlatTestRoot(void) {
  // The string is thread_local, so the returned pointer stays valid until the next call on the
  // same thread.
  static thread_local std::string root;
  root = plat::state_root();
  return root.c_str();
}

// Clears faults, the armed failure, the allocation count and the clock offset. live_blocks and the
// root override are left as they are.
PLATAPI void PlatTestReset(void) {
  auto &c = controls();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    c.faults.clear();
    c.have_faults = false;
  }
  c.allocations = 0;
  c.fail_at = 0;
  c.fail_all_after = false;
  c.clock_offset = 0;
  plat::forget_settings();
  plat::reset_environment();
}

PLATAPI void PlatTestFailAllocation(LONG n, BOOL all_after) {
  auto &c = controls();
  c.fail_all_after = all_after != FALSE;
  // n counts from now. With 10 allocations already made, n = 3 sets fail_at to 13, so the third
  // allocation from now fails. n ≤ 0 disarms.
  c.fail_at = n <= 0 ? 0 : c.allocations.load() + n;
}

PLATAPI LONG PlatTestAllocationCount(void) { return controls().allocations.load(); }

PLATAPI LONG PlatTestLiveBlocks(void) { return controls().live_blocks.load(); }

PLATAPI void PlatTestAdvanceClock(DWORD milliseconds) { plat::advance_clock(milliseconds); }

PLATAPI void PlatTestSetFault(const char *name, LONG value) {
  if (name == nullptr) return;
  auto &c = controls();
  std::lock_guard<std::mutex> guard(c.lock);
  // Zero erases the entry rather than storing it, so have_faults stays false when only zeros were
  // ever set.
  if (value == 0)
    c.faults.erase(name);
  else
    c.faults[name] = value;
  c.have_faults = !c.faults.empty();
}

PLATAPI LONG PlatTestFault(const char *name) { return plat::fault(name); }

}  // extern "C"
