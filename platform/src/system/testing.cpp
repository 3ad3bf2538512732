// Test controls: root override, allocation failures, clock and named faults.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "files/paths.hpp"
#include "plat/testing.h"
#include "stores/platform_ini.hpp"
#include "spooler/spooler_store.hpp"
#include "test_controls.hpp"
#include "waitable.hpp"
#include "text/unicode.hpp"

namespace plat {

namespace {

// One injected failure: the `remaining`-th matching call fails with `error`.
struct CallRule {
  // How many more matching calls pass before one fails: 1 fails the next matching call, 3 the
  // third.
  LONG remaining = 0;
  std::u16string path;  // PlatformPath::key(), empty for every call
  DWORD error = 0;
};

// lock guards root, faults and calls; have_faults and have_calls mirror whether those maps are
// non-empty, so the checks on hot paths skip the lock when nothing is set.
struct Controls {
  std::mutex lock;
  std::optional<std::string> root;
  std::map<std::string, LONG> faults;
  std::atomic<bool> have_faults{false};
  std::map<std::string, CallRule> calls;
  std::atomic<bool> have_calls{false};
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

std::optional<std::string> root_override() {
  Controls &c = controls();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.root;
}

bool allocation_allowed() {
  Controls &c = controls();
  // Every call counts, allowed or not. After PlatTestFailAllocation(2) at a count of 5, fail_at is
  // 7: allocation 7 fails, and with all_after so do 8 and later ones.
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

bool faults_set() { return controls().have_faults.load(); }

LONG fault(const char *name) {
  Controls &c = controls();
  // The atomic flag lets the common no-fault case return without taking the lock.
  if (!c.have_faults.load() || name == nullptr) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  const auto it = c.faults.find(name);
  return it == c.faults.end() ? 0 : it->second;
}

bool injected_call_failure(const char *function, std::initializer_list<std::u16string_view> paths, DWORD &error) {
  Controls &c = controls();
  if (!c.have_calls.load()) return false;
  std::lock_guard<std::mutex> guard(c.lock);
  const auto it = c.calls.find(function);
  if (it == c.calls.end()) return false;
  CallRule &rule = it->second;
  // An empty rule path matches every call; otherwise any one of the call's paths must equal it.
  bool matches = rule.path.empty();
  for (const auto path : paths) matches = matches || path == rule.path;
  // Each matching call counts down; at zero the rule fires once and is removed, so later calls
  // succeed.
  if (!matches || --rule.remaining > 0) return false;
  error = rule.error;
  c.calls.erase(it);
  c.have_calls = !c.calls.empty();
  return true;
}

}  // namespace plat

using plat::controls;

namespace {

// Everything a test may have left behind in the layer's process state.
void forget_cached_state() {
  // Settings, stores and records built under the old root or by an earlier test are dropped.
  plat::forget_settings();
  plat::reset_environment();
  plat::forget_profile_cache();
  plat::forget_machine_folders();
  plat::forget_started_processes();
}

}  // namespace

extern "C" {

PLATAPI void PlatTestSetRoot(const char *root) {
  {
    auto &c = controls();
    std::lock_guard<std::mutex> guard(c.lock);
    if (root != nullptr)
      c.root = root;
    else
      c.root.reset();
  }
  // Cached state belongs to the old root, so it is dropped after the lock is released.
  forget_cached_state();
}

PLATAPI void PlatTestReloadSettings(void) { plat::forget_settings(); }

PLATAPI const char *PlatTestRoot(void) {
  // thread_local keeps the returned pointer valid until this thread calls again.
  static thread_local std::string root;
  root = plat::state_root();
  return root.c_str();
}

PLATAPI void PlatTestReset(void) {
  auto &c = controls();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    c.faults.clear();
    c.have_faults = false;
    c.calls.clear();
    c.have_calls = false;
  }
  // The atomics reset outside the lock; live_blocks is left alone, so blocks still held keep being
  // counted.
  c.allocations = 0;
  c.fail_at = 0;
  c.fail_all_after = false;
  c.clock_offset = 0;
  plat::reset_fs_calls();
  PlatTestSpoolerEvent(FALSE);
  forget_cached_state();
}

PLATAPI void PlatTestFailAllocation(LONG n, BOOL all_after) {
  auto &c = controls();
  c.fail_all_after = all_after != FALSE;
  // The target is relative to the current count, so n counts from the next allocation; n of 0 or
  // below turns failures off.
  c.fail_at = n <= 0 ? 0 : c.allocations.load() + n;
}

PLATAPI LONG PlatTestAllocationCount(void) { return controls().allocations.load(); }

PLATAPI LONG PlatTestLiveBlocks(void) { return controls().live_blocks.load(); }

PLATAPI LONG PlatTestFileSystemCalls(void) { return static_cast<LONG>(plat::fs_calls()); }

PLATAPI LONG PlatTestFileReplacements(void) { return static_cast<LONG>(plat::file_replacements()); }

PLATAPI void PlatTestAdvanceClock(DWORD milliseconds) { plat::advance_clock(milliseconds); }

PLATAPI void PlatTestSetFault(const char *name, LONG value) {
  if (name == nullptr) return;
  auto &c = controls();
  std::lock_guard<std::mutex> guard(c.lock);
  // A value of 0 removes the fault, the same as never setting it.
  if (value == 0)
    c.faults.erase(name);
  else
    c.faults[name] = value;
  c.have_faults = !c.faults.empty();
}

PLATAPI LONG PlatTestFault(const char *name) { return plat::fault(name); }

PLATAPI void PlatSpoolerActAsAdministrator(BOOL on) { plat::spool::act_as_administrator(on != FALSE); }

PLATAPI void PlatTestFailCall(const char *function, LONG n, LPCWSTR path, DWORD error) {
  if (function == nullptr) return;
  plat::CallRule rule;
  rule.remaining = n;
  rule.error = error;
  if (path != nullptr) {
    plat::PlatformPath parsed;
    DWORD ignored = 0;
    const std::u16string_view text(path, plat::wide_length(path));
    // A path that parses is stored by its key, like the paths callers pass; one that does not is
    // stored upper-folded.
    rule.path = plat::parse_platform_path(text, parsed, ignored) ? parsed.key() : plat::fold_upper(text);
  }
  auto &c = controls();
  std::lock_guard<std::mutex> guard(c.lock);
  // n of 0 or below removes the function's rule; otherwise it replaces any earlier one.
  if (n <= 0)
    c.calls.erase(function);
  else
    c.calls[function] = rule;
  c.have_calls = !c.calls.empty();
}

}  // extern "C"
