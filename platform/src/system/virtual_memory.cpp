// Virtual memory regions through mmap: anywhere, at a given place, or
// within an address range (VirtualAlloc2's address requirements, as a
// caller that hands a region's address through a 32-bit value needs).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/sync.h"
#include "test_controls.hpp"

namespace {

// Default alignment for range placement when the requirements give none.
constexpr uintptr_t kGranularity = 65536;  // where the platform places regions
constexpr uintptr_t kLowestPlace = 0x10000;
// Caps the range scan: at the default alignment, 4096 tries cover 256 MiB above the first place.
constexpr int kPlaceTries = 4096;

// Start address to rounded length of every region handed out, so VirtualFree finds only exact
// starts and unmaps the full length.
struct Regions {
  std::mutex lock;
  std::map<uintptr_t, size_t> lengths;
};

Regions &regions() {
  static Regions *instance = new Regions;  // outlives every static destructor
  return *instance;
}

size_t page_rounded(SIZE_T size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
  return (size + page - 1) / page * page;
}

void *map_at(void *hint, size_t length, int extra) {
  void *p = mmap(hint, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extra, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool within(const void *p, size_t length, uintptr_t lowest, uintptr_t highest, uintptr_t alignment) {
  const auto start = reinterpret_cast<uintptr_t>(p);
  // highest is inclusive: the region's last byte, start + length - 1, must not pass it.
  return start >= lowest && start + length - 1 <= highest && start % alignment == 0;
}

// A region inside [lowest, highest]: the kernel's low placement when the
// range covers it, else one try per granule from the lowest place up.
void *map_within(size_t length, uintptr_t lowest, uintptr_t highest, uintptr_t alignment) {
#ifdef MAP_32BIT
  // MAP_32BIT asks for a low address; it is tried only when the range reaches that high, and kept
  // only if it also meets lowest and the alignment.
  if (highest >= 0x7FFFFFFF) {
    void *p = map_at(nullptr, length, MAP_32BIT);
    if (p && within(p, length, lowest, highest, alignment)) return p;
    if (p) munmap(p, length);
  }
#endif
  // Rounds the first place up to the alignment: lowest 0x12345 with alignment 0x10000 gives
  // 0x20000.
  uintptr_t place = (lowest < kLowestPlace ? kLowestPlace : lowest) + alignment - 1;
  place -= place % alignment;
  for (int i = 0; i < kPlaceTries && place + length - 1 <= highest; ++i, place += alignment) {
    // MAP_FIXED_NOREPLACE fails on an occupied place instead of replacing it, so such places are
    // skipped; the result is still checked in case the mapping lands elsewhere.
    void *p = map_at(reinterpret_cast<void *>(place), length, MAP_FIXED_NOREPLACE);
    if (p && within(p, length, lowest, highest, alignment)) return p;
    if (p) munmap(p, length);
  }
  return nullptr;
}

void *keep(void *p, size_t length) {
  Regions &r = regions();
  std::lock_guard<std::mutex> hold(r.lock);
  r.lengths[reinterpret_cast<uintptr_t>(p)] = length;
  plat::block_allocated();
  return p;
}

bool valid_request(SIZE_T size, ULONG type, ULONG protection) {
  // Only a reserve-and-commit, read-write request of nonzero size is accepted; other type bits
  // beside these two are ignored.
  return size != 0 && (type & (MEM_RESERVE | MEM_COMMIT)) == (MEM_RESERVE | MEM_COMMIT) &&
         protection == PAGE_READWRITE;
}

}  // namespace

extern "C" {

PLATAPI LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  if (!valid_request(dwSize, flAllocationType, flProtect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Counted only after validation, so rejected requests do not use up an allocation number.
  if (!plat::allocation_allowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t length = page_rounded(dwSize);
  // With an address, nothing already mapped there is replaced, and a mapping placed anywhere else
  // is undone and reported as ERROR_INVALID_ADDRESS.
  void *p = map_at(lpAddress, length, lpAddress ? MAP_FIXED_NOREPLACE : 0);
  if (!p || (lpAddress && p != lpAddress)) {
    if (p) munmap(p, length);
    SetLastError(lpAddress ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return keep(p, length);
}

PLATAPI PVOID WINAPI VirtualAlloc2(HANDLE Process, PVOID BaseAddress, SIZE_T Size, ULONG AllocationType,
                                   ULONG PageProtection, MEM_EXTENDED_PARAMETER *ExtendedParameters,
                                   ULONG ParameterCount) {
  // Only the calling process, named by a null handle or its pseudo handle, is served.
  const bool own = Process == nullptr || Process == GetCurrentProcess();
  const MEM_ADDRESS_REQUIREMENTS *needs = nullptr;
  for (ULONG i = 0; ExtendedParameters && i < ParameterCount; ++i) {
    // Only one address-requirements parameter is allowed; any other type or a second one fails.
    if (ExtendedParameters[i].Type != MemExtendedParameterAddressRequirements || needs) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    needs = static_cast<const MEM_ADDRESS_REQUIREMENTS *>(ExtendedParameters[i].Pointer);
  }
  if (!own || (ParameterCount && !ExtendedParameters) || (needs && BaseAddress) ||
      !valid_request(Size, AllocationType, PageProtection)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!needs) return VirtualAlloc(BaseAddress, Size, AllocationType, PageProtection);
  const auto lowest = reinterpret_cast<uintptr_t>(needs->LowestStartingAddress);
  const auto highest = needs->HighestEndingAddress ? reinterpret_cast<uintptr_t>(needs->HighestEndingAddress)
                                                    : UINTPTR_MAX;
  const uintptr_t alignment = needs->Alignment ? needs->Alignment : kGranularity;
  // The alignment must be a power of two and the range must not be reversed.
  if ((alignment & (alignment - 1)) != 0 || highest < lowest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!plat::allocation_allowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t length = page_rounded(Size);
  void *p = map_within(length, lowest, highest, alignment);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return keep(p, length);
}

PLATAPI BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  // Only whole-region release is supported: MEM_RELEASE, size 0 and a region's exact start.
  if (!lpAddress || dwSize != 0 || dwFreeType != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t length = 0;
  {
    Regions &r = regions();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto found = r.lengths.find(reinterpret_cast<uintptr_t>(lpAddress));
    if (found == r.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = found->second;
    r.lengths.erase(found);
  }
  munmap(lpAddress, length);
  plat::block_freed();
  return TRUE;
}

}  // extern "C"
