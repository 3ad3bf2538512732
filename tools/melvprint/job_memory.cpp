// Keeping a job's memory (see job_memory.hpp).
#include "job_memory.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace melv::print {

namespace {

// The C library's largest threshold for taking a block from its heap.
constexpr std::size_t kHeapBlockMax = std::size_t{32} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The whole huge pages within a block asked for as such.
void AskForHugePages(void *block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1), end = (start + bytes) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

// The page room kept (KeepPageMemory).
std::size_t g_room = 0;
// The heap's free memory goes before the next bitmap is made.
bool g_letGo = false;

// What the heap may hold free without letting it go: a light page's
// strips and images, which another page's take again at no cost.
constexpr std::size_t kFreeKept = std::size_t{64} << 20;

// The memory the heap holds free that the system backs: the process's
// anonymous memory less the blocks in use (the stacks' and libraries' own
// few megabytes counted as free).
std::size_t HeldFree() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  unsigned long size = 0, resident = 0, shared = 0;
  if (got <= 0 || std::sscanf(text, "%lu %lu %lu", &size, &resident, &shared) != 3 || shared > resident) return 0;
  const std::size_t held = (resident - shared) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const struct mallinfo2 heap = mallinfo2();
  const std::size_t used = heap.uordblks + heap.hblkhd;
  return held > used ? held - used : 0;
}

// Takes room of `bytes` on the heap, asked for in huge pages, untouched.
void KeepRoom(std::size_t bytes) {
  void *block = std::malloc(bytes);
  if (block == nullptr) return;
  AskForHugePages(block, bytes);
  std::free(block);
}

}  // namespace

void KeepJobMemory(std::size_t bytes) {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockMax));
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  // Below the threshold, so the block comes from the heap and stays there
  // once freed; untouched, it costs no memory until used.
  bytes = std::min(bytes, kHeapBlockMax - (std::size_t{1} << 20));
  void *block = std::malloc(bytes);
  if (block == nullptr) return;
  // A fault costs some 12 µs on a virtual machine, a huge page's fault
  // some 0.2 ms: a 600-dpi job's list of a page's paths, bands and scratch
  // rows fault far fewer pages in huge ones (a one-page job 0.078 ->
  // 0.068 s, 40,000 stroked segments 0.140 -> 0.122 s), its peak a few
  // megabytes more at most.
  AskForHugePages(block, bytes);
  std::free(block);
}

void KeepPageMemory(std::size_t bytes) {
  if (bytes <= g_room) return;
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  KeepRoom(bytes);
  g_room = bytes;
}

void AskForHugePagesNext(std::size_t bytes) {
  if (g_letGo && HeldFree() > kFreeKept) {
    g_letGo = false;
    malloc_trim(0);
    // The trim gave back the top of the heap, the room's huge pages with it.
    if (g_room != 0) KeepRoom(g_room);
  }
  void *block = std::malloc(bytes);
  if (block == nullptr) return;
  AskForHugePages(block, bytes);
  std::free(block);
}

void PageOfAnotherShape(bool another) { g_letGo = another; }

void DrawInTheMainHeap() { mallopt(M_ARENA_MAX, 1); }

}  // namespace melv::print
