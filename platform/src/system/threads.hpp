// Who the calling thread is, for the layer's owner checks.
#pragma once

#include <cstdint>

namespace plat {

// A number no other thread of the process has had (never 0). Thread ids of
// the host are reused once a thread ends, and a forked child's thread gets a
// new one; this key stays with the thread's memory, so an owner recorded
// before a fork is still the same thread in the child.
uint64_t thread_key();

}  // namespace plat
