// Keeping a job's memory (see job_memory.hpp).
#include "job_memory.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace melv::print {

namespace {

// The C library's largest threshold for taking a block from its heap.
constexpr std::size_t kHeapBlockMax = std::size_t{32} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Huge pages pay where strips are large (1200 dpi): below this the 2 MB a
// first touch zeroes cost a short job more than the faults they save.
constexpr std::size_t kHugePagesFrom = std::size_t{16} << 20;

// The whole huge pages within a block asked for as such.
void AskForHugePages(void *block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1), end = (start + bytes) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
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
  if (bytes >= kHugePagesFrom) AskForHugePages(block, bytes);
  std::free(block);
}

void KeepPageMemory(std::size_t bytes) {
  static std::size_t kept = 0;
  if (bytes <= kept) return;
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  void *block = std::malloc(bytes);
  if (block == nullptr) return;
  AskForHugePages(block, bytes);
  std::free(block);
  kept = bytes;
}

void AskForHugePagesNext(std::size_t bytes) {
  void *block = std::malloc(bytes);
  if (block == nullptr) return;
  AskForHugePages(block, bytes);
  std::free(block);
}

void DrawInTheMainHeap() { mallopt(M_ARENA_MAX, 1); }

}  // namespace melv::print
