// The calling thread and process: pseudo handles, ids and the owner key.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "plat/sync.h"
#include "threads.hpp"

namespace plat {

uint64_t thread_key() {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t key = next.fetch_add(1);
  return key;
}

}  // namespace plat

extern "C" {

PLATAPI HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

PLATAPI HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

PLATAPI DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(::getpid()); }

PLATAPI DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(::syscall(SYS_gettid)); }

}  // extern "C"
