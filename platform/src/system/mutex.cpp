// Mutexes: ownership by thread with recursion, abandonment when the owner
// ends, one object per name per process, and the rules over fork.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/mutex_file.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "threads.hpp"
#include "text/unicode.hpp"
#include "waitable.hpp"

namespace {

using Deadline = plat::MutexFile::Deadline;

// The in-process lock and signal of one mutex. A forked child gets new ones,
// since the parent's other threads may have left these in any state.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
};

struct MutexObject {
  std::u16string name;  // without namespace prefix; empty for a mutex of this process only
  Gate *gate = new Gate;
  uint64_t owner = 0;      // thread key of the owner, 0 while free
  uint64_t count = 0;      // the owner's recursion depth
  bool claimed = false;    // a thread of this process is taking the lock file
  bool abandoned = false;  // unnamed: its owner ended while owning it
  std::unique_ptr<plat::MutexFile> file;  // named: the cross-process half
  DWORD broken = 0;                       // a forked child could not re-open the file

  MutexObject() = default;
  MutexObject(const MutexObject &) = delete;
  MutexObject &operator=(const MutexObject &) = delete;
  ~MutexObject() { delete gate; }
};

using MutexPtr = std::shared_ptr<MutexObject>;

// What a handle holds: the object and the rights it was opened with.
struct MutexHandle {
  MutexPtr object;
  DWORD access = 0;
};

// Every live mutex of the process, the named ones by name.
struct Registry {
  std::mutex lock;
  std::map<std::u16string, std::weak_ptr<MutexObject>> named;
  std::vector<std::weak_ptr<MutexObject>> all;
  std::vector<MutexPtr> forking;  // kept alive and locked across fork()
  std::vector<Gate *> retired;    // a child's gates from before the fork, never touched again
};

Registry &registry() {
  static Registry *instance = new Registry;  // outlives every static destructor
  return *instance;
}

void abandon_if_owned(MutexObject &m, uint64_t me);

// The mutexes the calling thread owns; whatever it still owns when it ends
// is abandoned.
struct OwnedMutexes {
  std::vector<MutexPtr> list;
  OwnedMutexes() = default;
  OwnedMutexes(const OwnedMutexes &) = delete;
  OwnedMutexes &operator=(const OwnedMutexes &) = delete;
  ~OwnedMutexes() {
    const uint64_t me = plat::thread_key();
    for (const MutexPtr &m : list) abandon_if_owned(*m, me);
  }
};

thread_local OwnedMutexes owned;

void forget_owned(const MutexObject *m) {
  auto &list = owned.list;
  const auto it = std::find_if(list.begin(), list.end(), [&](const MutexPtr &p) { return p.get() == m; });
  if (it != list.end()) list.erase(it);
}

void abandon_if_owned(MutexObject &m, uint64_t me) {
  std::lock_guard<std::mutex> guard(m.gate->lock);
  if (m.owner != me) return;
  if (m.file)
    m.file->release(false);  // the record keeps saying "held": the next taker hears of it
  else
    m.abandoned = true;
  m.owner = 0;
  m.count = 0;
  m.gate->changed.notify_all();
}

// Fork: the parent's locks are taken before, so the child copies them in a
// known state. The child then owns no named mutex (the holds are its
// parent's), re-opens their lock files, and treats unnamed mutexes owned by
// threads it does not have as abandoned.
void before_fork() {
  Registry &r = registry();
  r.lock.lock();
  for (const auto &weak : r.all)
    if (MutexPtr m = weak.lock()) r.forking.push_back(std::move(m));
  for (const MutexPtr &m : r.forking) m->gate->lock.lock();
}

void after_fork_in_parent() {
  Registry &r = registry();
  for (const MutexPtr &m : r.forking) m->gate->lock.unlock();
  r.forking.clear();
  r.lock.unlock();
}

void after_fork_in_child() {
  Registry &r = registry();
  const uint64_t me = plat::thread_key();
  for (const MutexPtr &m : r.forking) {
    r.retired.push_back(m->gate);
    m->gate = new Gate;
    if (m->file) {
      m->owner = m->count = 0;
      m->claimed = false;
      DWORD error = 0;
      if (!m->file->reopen(error)) m->broken = error != 0 ? error : ERROR_INVALID_HANDLE;
    } else if (m->owner != 0 && m->owner != me) {
      m->owner = m->count = 0;
      m->abandoned = true;
    }
  }
  std::erase_if(owned.list, [](const MutexPtr &m) { return m->file != nullptr; });
  r.forking.clear();
  r.lock.unlock();
}

void watch_forks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child); });
}

// Adds a new object to the registry; the registry lock is held.
void enlist(Registry &r, const MutexPtr &m) {
  std::erase_if(r.all, [](const std::weak_ptr<MutexObject> &w) { return w.expired(); });
  r.all.push_back(m);
  if (!m->name.empty()) {
    std::erase_if(r.named, [](const auto &entry) { return entry.second.expired(); });
    r.named[m->name] = m;
  }
}

// The registry key of a mutex name: the name without "Global\" or "Local\".
bool mutex_key(LPCWSTR name, std::u16string &key, DWORD &error) {
  std::u16string_view text(name, plat::wide_length(name));
  if (text.size() >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  for (const std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
    if (text.substr(0, prefix.size()) == prefix) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  if (text.empty()) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  if (text.find(u'\\') != std::u16string_view::npos) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  key = text;
  return true;
}

void destroy_handle(void *object) { delete static_cast<MutexHandle *>(object); }

// A handle to `m`; NULL (error set by the handle table) when none is left.
HANDLE open_handle(const MutexPtr &m, DWORD access) {
  auto handle = std::make_unique<MutexHandle>();
  handle->object = m;
  handle->access = access;
  HANDLE h = PlatHandleCreate(PLAT_HANDLE_MUTEX, handle.get(), destroy_handle);
  if (h != nullptr) handle.release();
  return h;
}

// Makes the calling thread the owner of a mutex it just took.
void become_owner(const MutexPtr &m) {
  m->owner = plat::thread_key();
  m->count = 1;
  owned.list.push_back(m);
}

DWORD acquire(const MutexPtr &m, const Deadline &deadline) {
  const uint64_t me = plat::thread_key();
  Gate &gate = *m->gate;
  std::unique_lock<std::mutex> guard(gate.lock);
  if (m->broken != 0) {
    SetLastError(m->broken);
    return WAIT_FAILED;
  }
  if (m->owner == me) {
    ++m->count;
    return WAIT_OBJECT_0;
  }
  const auto is_free = [&] { return m->owner == 0 && !m->claimed; };
  if (!deadline)
    gate.changed.wait(guard, is_free);
  else if (!gate.changed.wait_until(guard, *deadline, is_free))
    return WAIT_TIMEOUT;

  bool abandoned = false;
  if (m->file) {
    // Other threads of the process wait on the gate meanwhile: one open file
    // serves the whole process, so only one thread may work its lock.
    m->claimed = true;
    guard.unlock();
    DWORD error = 0;
    const plat::MutexFile::Take took = m->file->take(deadline, error);
    guard.lock();
    m->claimed = false;
    if (took == plat::MutexFile::Take::TimedOut || took == plat::MutexFile::Take::Failed) {
      gate.changed.notify_all();
      if (took == plat::MutexFile::Take::TimedOut) return WAIT_TIMEOUT;
      SetLastError(error);
      return WAIT_FAILED;
    }
    abandoned = took == plat::MutexFile::Take::Abandoned;
  } else {
    abandoned = m->abandoned;
    m->abandoned = false;
  }
  become_owner(m);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The rights of a mutex handle for the generic ones.
GENERIC_MAPPING mutex_rights() {
  return {READ_CONTROL | MUTEX_MODIFY_STATE, READ_CONTROL, READ_CONTROL | SYNCHRONIZE, MUTEX_ALL_ACCESS};
}

}  // namespace

namespace plat {

DWORD wait_mutex(void *handle_object, DWORD milliseconds) {
  const auto *handle = static_cast<MutexHandle *>(handle_object);
  if ((handle->access & SYNCHRONIZE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return WAIT_FAILED;
  }
  Deadline deadline;
  if (milliseconds != INFINITE) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const MutexPtr object = handle->object;  // the wait keeps it, whatever happens to the handle
  return acquire(object, deadline);
}

}  // namespace plat

extern "C" {

PLATAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  // A given descriptor must be valid, but the access rules of named mutexes
  // are the layer's own (see plat/sync.h).
  if (lpMutexAttributes != nullptr && lpMutexAttributes->lpSecurityDescriptor != nullptr &&
      !IsValidSecurityDescriptor(lpMutexAttributes->lpSecurityDescriptor))
    return fail(ERROR_INVALID_SECURITY_DESCR);
  std::u16string key;
  DWORD error = 0;
  const bool named = lpName != nullptr && lpName[0] != u'\0';
  if (named && !mutex_key(lpName, key, error)) return fail(error);
  watch_forks();

  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (named) {
    const auto it = r.named.find(key);
    if (MutexPtr existing = it != r.named.end() ? it->second.lock() : nullptr) {
      HANDLE h = open_handle(existing, MUTEX_ALL_ACCESS);
      if (h != nullptr) SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
  }
  auto m = std::make_shared<MutexObject>();
  bool existed = false;
  bool took = false;
  if (named) {
    m->name = key;
    m->file = std::make_unique<plat::MutexFile>();
    if (!m->file->open(key, true, bInitialOwner != FALSE, existed, took, error)) return fail(error);
  } else {
    took = bInitialOwner != FALSE;
  }
  HANDLE h = open_handle(m, MUTEX_ALL_ACCESS);
  if (h == nullptr) {
    if (took && m->file) m->file->release(true);
    return nullptr;
  }
  enlist(r, m);
  if (took) {
    std::lock_guard<std::mutex> owner_guard(m->gate->lock);
    become_owner(m);
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

PLATAPI HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  (void)bInheritHandle;  // the layer starts no processes that could inherit it
  if (lpName == nullptr || lpName[0] == u'\0') return fail(ERROR_INVALID_PARAMETER);
  std::u16string key;
  DWORD error = 0;
  if (!mutex_key(lpName, key, error)) return fail(error);
  GENERIC_MAPPING rights = mutex_rights();
  MapGenericMask(&dwDesiredAccess, &rights);
  const DWORD access = (dwDesiredAccess & MAXIMUM_ALLOWED) != 0 ? MUTEX_ALL_ACCESS : dwDesiredAccess;
  watch_forks();

  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto it = r.named.find(key);
  if (MutexPtr existing = it != r.named.end() ? it->second.lock() : nullptr) return open_handle(existing, access);
  auto m = std::make_shared<MutexObject>();
  m->name = key;
  m->file = std::make_unique<plat::MutexFile>();
  bool existed = false;
  bool took = false;
  if (!m->file->open(key, false, false, existed, took, error)) return fail(error);
  HANDLE h = open_handle(m, access);
  if (h != nullptr) enlist(r, m);
  return h;
}

PLATAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto *handle = static_cast<MutexHandle *>(PlatHandleObject(hMutex, PLAT_HANDLE_MUTEX));
  if (handle == nullptr) return FALSE;
  MutexObject &m = *handle->object;
  {
    std::lock_guard<std::mutex> guard(m.gate->lock);
    if (m.owner != plat::thread_key()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--m.count > 0) return TRUE;
    if (m.file) m.file->release(true);
    m.owner = 0;
    m.gate->changed.notify_all();
  }
  forget_owned(&m);
  return TRUE;
}

}  // extern "C"
