// Global, local and process-heap memory on top of malloc, with a header per
// block for its size, flags and lock count, and the test controls' counting.
#include "plat/memory.h"

#include <cstdlib>
#include <cstring>

#include "plat/errors.h"
#include "test_controls.hpp"

namespace {

constexpr uint64_t kLiveMagic = 0x314B4C4256454C4DULL;  // "MELVBLK1"
// Written into a header just before the block is freed, replacing the live value.
constexpr uint64_t kFreedMagic = 0x2D4B4C4256454C4DULL;

// Sits directly before the data returned to callers; 16-byte alignment keeps that data aligned.
struct alignas(16) BlockHeader {
  uint64_t magic;
  size_t size;
  uint32_t flags;
  uint32_t locks;
};
static_assert(sizeof(BlockHeader) % 16 == 0, "data stays 16-byte aligned");

// Steps back one header from the data pointer and accepts it only while the live magic is present.
BlockHeader *header_of(const void *data) {
  if (data == nullptr) return nullptr;
  auto *header = reinterpret_cast<BlockHeader *>(const_cast<char *>(static_cast<const char *>(data))) - 1;
  return header->magic == kLiveMagic ? header : nullptr;
}

void *data_of(BlockHeader *header) { return header + 1; }

// Allocates a counted block; NULL with ERROR_NOT_ENOUGH_MEMORY on failure.
void *allocate(size_t bytes, uint32_t flags, bool zero, bool set_error) {
  // Capping at half the address space keeps the header plus the size from overflowing size_t.
  if (!plat::allocation_allowed() || bytes > (SIZE_MAX >> 1)) {
    if (set_error) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // calloc supplies zeroed memory when asked; the header fields are then overwritten.
  auto *header = static_cast<BlockHeader *>(zero ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                                 : std::malloc(sizeof(BlockHeader) + bytes));
  if (header == nullptr) {
    if (set_error) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->magic = kLiveMagic;
  header->size = bytes;
  header->flags = flags;
  header->locks = 0;
  // Reported to the test controls so they can track outstanding blocks.
  plat::block_allocated();
  return data_of(header);
}

bool release(void *data) {
  BlockHeader *header = header_of(data);
  if (header == nullptr) return false;
  // The live magic is overwritten before the memory goes back to free.
  header->magic = kFreedMagic;
  std::free(header);
  plat::block_freed();
  return true;
}

// Resizes a block; may move it only when allowed. Counts as an allocation.
void *reallocate(void *data, size_t bytes, bool may_move, bool zero, bool set_error) {
  BlockHeader *header = header_of(data);
  if (header == nullptr) {
    if (set_error) SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const size_t old_size = header->size;
  // Growth without permission to move fails; shrinking never needs to move.
  if (!plat::allocation_allowed() || bytes > (SIZE_MAX >> 1) || (bytes > old_size && !may_move)) {
    if (set_error) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Shrinking only records the new size and keeps the address: 100 to 40 sets size 40, and a later
  // growth back to 100 goes through realloc.
  if (bytes <= old_size) {
    header->size = bytes;
    return data;
  }
  // On success the old data pointer must no longer be used; the header, including its magic,
  // travels with the block.
  auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + bytes));
  if (moved == nullptr) {
    if (set_error) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  moved->size = bytes;
  // Only the new tail is zeroed: growing from 40 to 100 clears bytes 40 to 99.
  if (zero) std::memset(static_cast<char *>(data_of(moved)) + old_size, 0, bytes - old_size);
  return data_of(moved);
}

// GMEM_MODIFY changes flags without resizing, and can only add GMEM_MOVEABLE, never remove it.
HGLOBAL global_realloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  BlockHeader *header = header_of(mem);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    if (flags & GMEM_MOVEABLE) header->flags |= GMEM_MOVEABLE;
    return mem;
  }
  // The block may move if it was allocated moveable or this call asks for it.
  const bool may_move = (header->flags & GMEM_MOVEABLE) != 0 || (flags & GMEM_MOVEABLE) != 0;
  return reallocate(mem, bytes, may_move, (flags & GMEM_ZEROINIT) != 0, true);
}

}  // namespace

extern "C" {

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  // Of the flags, only GMEM_MOVEABLE is kept in the header.
  return allocate(dwBytes, uFlags & GMEM_MOVEABLE, (uFlags & GMEM_ZEROINIT) != 0, true);
}

PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  return global_realloc(hMem, dwBytes, uFlags);
}

PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (hMem == nullptr) return nullptr;
  // Success returns null; failure returns the handle unchanged.
  if (release(hMem)) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return hMem;
}

PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  BlockHeader *header = header_of(hMem);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return header->size;
}

PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  BlockHeader *header = header_of(hMem);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Only moveable blocks count locks, capped at GMEM_LOCKCOUNT; the data pointer itself serves as
  // the handle.
  if ((header->flags & GMEM_MOVEABLE) && header->locks < GMEM_LOCKCOUNT) ++header->locks;
  return hMem;
}

PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  BlockHeader *header = header_of(hMem);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Unlocking a block with no locks, including any fixed block, fails with ERROR_NOT_LOCKED.
  if (header->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // The last unlock returns FALSE with NO_ERROR, which GetLastError separates from a real failure.
  if (--header->locks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

PLATAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  if (header_of(pMem) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Handle and data pointer are the same value.
  return const_cast<void *>(pMem);
}

PLATAPI UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  BlockHeader *header = header_of(hMem);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  // Reports only the lock count, not the stored flags.
  return header->locks & GMEM_LOCKCOUNT;
}

// Local memory shares the global implementation and header.
PLATAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
PLATAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return global_realloc(hMem, uBytes, uFlags);
}
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
PLATAPI SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
PLATAPI LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
PLATAPI BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }

// One process heap; its handle is a fixed non-null token.
PLATAPI HANDLE WINAPI GetProcessHeap(void) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x48454150)); }

PLATAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  // Any non-null heap handle is accepted, and failures set no error code.
  if (hHeap == nullptr) return nullptr;
  return allocate(dwBytes, 0, (dwFlags & HEAP_ZERO_MEMORY) != 0, false);
}

PLATAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  if (hHeap == nullptr) return nullptr;
  // HEAP_REALLOC_IN_PLACE_ONLY forbids moving, so any growth then fails.
  return reallocate(lpMem, dwBytes, (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) == 0, (dwFlags & HEAP_ZERO_MEMORY) != 0,
                    false);
}

PLATAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  (void)dwFlags;
  if (hHeap == nullptr) return FALSE;
  // Freeing null succeeds.
  if (lpMem == nullptr) return TRUE;
  if (release(lpMem)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

PLATAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  (void)dwFlags;
  BlockHeader *header = header_of(lpMem);
  // Failure returns (SIZE_T)-1 and sets no error code.
  if (hHeap == nullptr || header == nullptr) return static_cast<SIZE_T>(-1);
  return header->size;
}

}  // extern "C"
