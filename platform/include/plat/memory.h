/* Global, local and process-heap memory.
 *
 * Every block the driver allocates through these functions is counted and can
 * be made to fail on demand (see plat/testing.h), so the allocation-failure
 * paths of the driver can be tested. A handle of a block is the address of its
 * data; GlobalLock returns that address and counts the lock. */
#ifndef PLAT_MEMORY_H
#define PLAT_MEMORY_H

#include "plat/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_INVALID_HANDLE 0x8000u

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

/* Virtual memory: whole pages, zero-filled. */
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u
/* MEM_EXTENDED_PARAMETER types. */
#define MemExtendedParameterAddressRequirements 1

typedef struct _MEM_ADDRESS_REQUIREMENTS {
  PVOID LowestStartingAddress;
  PVOID HighestEndingAddress; /* the last byte the region may reach */
  SIZE_T Alignment;           /* 0: the allocation granularity */
} MEM_ADDRESS_REQUIREMENTS, *PMEM_ADDRESS_REQUIREMENTS;

typedef struct MEM_EXTENDED_PARAMETER {
  DWORD64 Type;
  union {
    DWORD64 ULong64;
    PVOID Pointer;
  };
} MEM_EXTENDED_PARAMETER, *PMEM_EXTENDED_PARAMETER;

PLAT_EXTERN_C_BEGIN

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
/* Returns NULL on success and the handle when it is not a live block. */
PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
/* TRUE while the block stays locked; FALSE with last error 0 when the count
 * reached zero. */
PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
PLATAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
PLATAPI UINT WINAPI GlobalFlags(HGLOBAL hMem);

PLATAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
PLATAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL hMem);
PLATAPI SIZE_T WINAPI LocalSize(HLOCAL hMem);
PLATAPI LPVOID WINAPI LocalLock(HLOCAL hMem);
PLATAPI BOOL WINAPI LocalUnlock(HLOCAL hMem);

PLATAPI HANDLE WINAPI GetProcessHeap(void);
PLATAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
PLATAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
PLATAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
PLATAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

/* Virtual memory of the calling process. VirtualAlloc reserves and commits
 * (MEM_RESERVE | MEM_COMMIT together, PAGE_READWRITE) a region of whole
 * pages anywhere, or at lpAddress (ERROR_INVALID_ADDRESS when that place is
 * taken). VirtualAlloc2 (Process NULL or GetCurrentProcess()) takes one
 * MemExtendedParameterAddressRequirements parameter that bounds where the
 * region may lie (ERROR_NOT_ENOUGH_MEMORY when no place there is free);
 * other parameter types give ERROR_INVALID_PARAMETER. VirtualFree releases a
 * whole region (dwSize 0, MEM_RELEASE) by its base. Regions count as blocks
 * of plat/testing.h's allocation controls: they fail on demand and are
 * counted while live. */
PLATAPI LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
PLATAPI PVOID WINAPI VirtualAlloc2(HANDLE Process, PVOID BaseAddress, SIZE_T Size, ULONG AllocationType,
                                   ULONG PageProtection, MEM_EXTENDED_PARAMETER *ExtendedParameters,
                                   ULONG ParameterCount);
PLATAPI BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

PLAT_EXTERN_C_END

#endif
