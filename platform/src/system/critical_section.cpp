// Critical sections: recursive process-local locks kept in the caller's
// record. LockCount is a futex word (0 free, 1 taken, 2 taken with
// sleepers); OwningThread holds the owner's thread key; RecursionCount its
// depth. A taker spins SpinCount times before it sleeps.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "plat/errors.h"
#include "plat/sync.h"
#include "test_controls.hpp"
#include "threads.hpp"

namespace {

// The platform keeps flags in the high bits of a spin count.
constexpr DWORD kSpinCountMask = 0x00FFFFFF;

std::atomic_ref<LONG> word_of(CRITICAL_SECTION *cs) { return std::atomic_ref<LONG>(cs->LockCount); }
std::atomic_ref<HANDLE> owner_of(CRITICAL_SECTION *cs) { return std::atomic_ref<HANDLE>(cs->OwningThread); }

// Converts the thread key to the HANDLE type that OwningThread is stored as, so owner checks
// compare values of the same type.
HANDLE my_key() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(plat::thread_key())); }

// The kernel sleeps only while the word still equals expected; it returns at once on a mismatch,
// and callers ignore the result and re-check the word.
void futex_wait(LONG *word, LONG expected) {
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Wakes at most one thread sleeping on the word.
void futex_wake_one(LONG *word) { ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

// Spinning only helps when another processor may release the section.
ULONG_PTR effective_spin(DWORD spin) { return ::get_nprocs() > 1 ? (spin & kSpinCountMask) : 0; }

// On x86 this is a pause hint for spin loops; on other targets it does nothing.
void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Succeeds only on the 0 to 1 transition; acquire ordering lets the new holder see writes made
// before the previous give_back.
bool try_take(CRITICAL_SECTION *cs) {
  LONG expected = 0;
  return word_of(cs).compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void take(CRITICAL_SECTION *cs) {
  if (try_take(cs)) return;
  // Read once per call, atomically, because SetCriticalSectionSpinCount may change it at the same
  // time.
  const ULONG_PTR spins = std::atomic_ref<ULONG_PTR>(cs->SpinCount).load(std::memory_order_relaxed);
  for (ULONG_PTR i = 0; i < spins; ++i) {
    // Plain load first, so a held lock is watched without repeated compare-exchange writes.
    if (word_of(cs).load(std::memory_order_relaxed) == 0 && try_take(cs)) return;
    relax();
  }
  // Mark the word as having sleepers, then sleep until it was free.
  LONG seen = word_of(cs).exchange(2, std::memory_order_acquire);
  // A thread that gets the lock here leaves the word at 2, so its give_back makes a wake call even
  // when nobody sleeps; that costs one system call.
  while (seen != 0) {
    // Sleeps only while the word is still 2; if it was already released, the call returns and the
    // loop retries the exchange.
    futex_wait(&cs->LockCount, 2);
    seen = word_of(cs).exchange(2, std::memory_order_acquire);
  }
}

void give_back(CRITICAL_SECTION *cs) {
  // An old value of 1 means nobody marked sleeping, so no system call is made; 2 wakes one
  // sleeper, which then re-marks the word.
  if (word_of(cs).exchange(0, std::memory_order_release) == 2) futex_wake_one(&cs->LockCount);
}

void initialise(CRITICAL_SECTION *cs, DWORD spin) {
  // Clears the lock word, owner and recursion count together.
  std::memset(cs, 0, sizeof *cs);
  // For example, 0x80000FA0 becomes 0xFA0 on a multi-processor machine and 0 on a single
  // processor.
  cs->SpinCount = effective_spin(spin);
}

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  if (lpCriticalSection == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An injected test fault reports out of memory and leaves the record untouched.
  if (plat::fault(PLAT_FAULT_SYNC_CRITICAL_SECTION) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  initialise(lpCriticalSection, dwSpinCount);
  return TRUE;
}

PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // A null record is ignored and no error is set.
  if (lpCriticalSection != nullptr) initialise(lpCriticalSection, 0);
}

PLATAPI DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  if (lpCriticalSection == nullptr) return 0;
  auto spin = std::atomic_ref<ULONG_PTR>(lpCriticalSection->SpinCount);
  // Returns the previous count truncated to DWORD; a null record gives 0.
  return static_cast<DWORD>(spin.exchange(effective_spin(dwSpinCount), std::memory_order_relaxed));
}

PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection == nullptr) return;
  const HANDLE me = my_key();
  // A relaxed load is enough: only this thread ever stores its own key, so a match means it really
  // owns the section.
  if (owner_of(lpCriticalSection).load(std::memory_order_relaxed) == me) {
    // Re-entry by the owner touches no lock word.
    ++lpCriticalSection->RecursionCount;
    return;
  }
  take(lpCriticalSection);
  owner_of(lpCriticalSection).store(me, std::memory_order_relaxed);
  // Owner and depth are written only after take returns, while the section is held.
  lpCriticalSection->RecursionCount = 1;
}

PLATAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection == nullptr) return FALSE;
  const HANDLE me = my_key();
  if (owner_of(lpCriticalSection).load(std::memory_order_relaxed) == me) {
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  // One attempt only, with no spinning or sleeping.
  if (!try_take(lpCriticalSection)) return FALSE;
  owner_of(lpCriticalSection).store(me, std::memory_order_relaxed);
  lpCriticalSection->RecursionCount = 1;
  return TRUE;
}

PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Leaving a section the thread does not own is silently ignored.
  if (lpCriticalSection == nullptr || owner_of(lpCriticalSection).load(std::memory_order_relaxed) != my_key()) return;
  if (--lpCriticalSection->RecursionCount > 0) return;
  // The owner is cleared before the word is released, so the next taker never sees the old key.
  owner_of(lpCriticalSection).store(nullptr, std::memory_order_relaxed);
  give_back(lpCriticalSection);
}

PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // The zeroed record acts like a freshly initialised one with a spin count of 0.
  if (lpCriticalSection != nullptr) std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

}  // extern "C"
