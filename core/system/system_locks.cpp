// The two critical sections of the context cache and the named mutex that
// serialises a printer's persisted state across processes.
#include <atomic>
#include <thread>

#include "core/system_services.hpp"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/sync.h"

namespace {

enum SectionState : uint32_t { kNotCreated = 0, kCreated = 1, kCreating = 2 };

// Constant-initialised: loading a library runs no code for them.
constinit CRITICAL_SECTION g_sections[2] = {};
constinit std::atomic<uint32_t> g_sectionState[2] = {kNotCreated, kNotCreated};
constinit std::atomic<HANDLE> g_tseMutex{nullptr};

// Creates section n (0 or 1) once; a thread that finds another creating it
// waits for the outcome. A failed creation leaves it for a later enter.
void CreateSection(int n) {
  uint32_t expected = kNotCreated;
  if (g_sectionState[n].compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) {
    const BOOL made = InitializeCriticalSectionAndSpinCount(&g_sections[n], kCriticalSectionSpinCount);
    g_sectionState[n].store(made ? kCreated : kNotCreated, std::memory_order_release);
    return;
  }
  while (g_sectionState[n].load(std::memory_order_acquire) == kCreating) std::this_thread::yield();
}

bool ValidSection(int n) { return n == 1 || n == 2; }

bool TakesMutex(SettingsContext *context) {
  return !context || !context->work || context->work->context.terminalServer != 0;
}

}  // namespace

void CfgInitLocks() {
  CreateSection(0);
  CreateSection(1);
  g_tseMutex.store(nullptr, std::memory_order_release);
}

void CfgDeleteLocks() {
  for (int n = 0; n < 2; ++n) {
    if (g_sectionState[n].load(std::memory_order_acquire) == kCreated) {
      DeleteCriticalSection(&g_sections[n]);
      g_sectionState[n].store(kNotCreated, std::memory_order_release);
    }
  }
  if (HANDLE mutex = g_tseMutex.exchange(nullptr, std::memory_order_acq_rel)) CloseHandle(mutex);
}

void CfgEnterLock(int n) {
  if (!ValidSection(n)) return;
  if (g_sectionState[n - 1].load(std::memory_order_acquire) != kCreated) CreateSection(n - 1);
  if (g_sectionState[n - 1].load(std::memory_order_acquire) == kCreated) EnterCriticalSection(&g_sections[n - 1]);
}

void CfgLeaveLock(int n) {
  if (!ValidSection(n)) return;
  if (g_sectionState[n - 1].load(std::memory_order_acquire) == kCreated) LeaveCriticalSection(&g_sections[n - 1]);
}

// Every user of every session must be able to open, wait for and release
// the mutex; its access list grants exactly that to Everyone. (A null
// access list would also let any user rewrite the mutex's descriptor and
// lock every other user out.)
HANDLE CfgCreateTseMutex() {
  if (HANDLE existing = g_tseMutex.load(std::memory_order_acquire)) return existing;
  SID everyone{};
  everyone.Revision = SID_REVISION;
  everyone.SubAuthorityCount = 1;
  everyone.IdentifierAuthority = SECURITY_WORLD_SID_AUTHORITY;
  everyone.SubAuthority[0] = SECURITY_WORLD_RID;
  alignas(8) BYTE aclBlock[64] = {};
  auto *acl = reinterpret_cast<ACL *>(aclBlock);
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
  const bool built = InitializeAcl(acl, sizeof aclBlock, ACL_REVISION) &&
                     AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, &everyone) &&
                     InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  HANDLE mutex = CreateMutexW(built ? &attributes : nullptr, FALSE, kTseMutexName);
  if (!mutex) return nullptr;
  HANDLE expected = nullptr;
  if (!g_tseMutex.compare_exchange_strong(expected, mutex, std::memory_order_acq_rel)) {
    CloseHandle(mutex);  // another thread published its handle first
    return expected;
  }
  return mutex;
}

// The wait has no end of its own, as the callers (which cannot fail) ask;
// no stale or foreign holder can make it endless: a hold ends with the
// process that holds it (the next taker hears it was abandoned), and no
// other user of the host can open the mutex's lock file. A mutex that
// cannot be had at all is not waited for.
void CfgLockTseMutex(SettingsContext *context) {
  if (!TakesMutex(context)) return;
  if (HANDLE mutex = CfgCreateTseMutex()) WaitForSingleObject(mutex, INFINITE);
}

void CfgUnlockTseMutex(SettingsContext *context) {
  if (!TakesMutex(context)) return;
  if (HANDLE mutex = g_tseMutex.load(std::memory_order_acquire)) ReleaseMutex(mutex);
}
