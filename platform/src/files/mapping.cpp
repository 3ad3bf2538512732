// Read-only file mappings through mmap. A mapping holds its own descriptor
// of the file and a view holds its pages, so a view outlives both handles
// and the file's name, as on the platform.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "file_object.hpp"
#include "host_files.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"

namespace {

// View offsets must be multiples of this: an offset of 131072 is accepted, while 4096 is refused
// with ERROR_MAPPED_ALIGNMENT.
constexpr ULONGLONG kGranularity = 65536;  // the platform's allocation granularity

// The mapping's own duplicate descriptor, and the size that bounds every view of it. The size is
// fixed when the mapping is made.
struct MappingObject {
  int fd = -1;
  ULONGLONG size = 0;
};

// Runs when the mapping handle is destroyed, and directly when the handle cannot be made. It
// closes only the duplicate, so views already mapped keep their pages.
void destroy_mapping(void *object) {
  auto *mapping = static_cast<MappingObject *>(object);
  ::close(mapping->fd);
  delete mapping;
}

// Maps each view's base address to its length, because munmap needs the length and UnmapViewOfFile
// is given only the address.
struct Views {
  std::mutex lock;
  std::map<const void *, size_t> lengths;
};

Views &views() {
  static Views *instance = new Views;  // outlives every static destructor
  return *instance;
}

}  // namespace

extern "C" {

PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                         DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  (void)lpFileMappingAttributes;
  // Only the low byte, the page protection, is checked; higher flag bits are ignored.
  const DWORD protection = flProtect & 0xFF;
  if (hFile == INVALID_HANDLE_VALUE || lpName != nullptr ||
      (protection != PAGE_READONLY && protection != PAGE_WRITECOPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  plat::FileObject *file = plat::file_of(hFile);
  if (file == nullptr) return nullptr;
  struct stat st {};
  if (!file->can_read || file->directory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (::fstat(file->fd, &st) != 0) {
    SetLastError(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
    return nullptr;
  }
  // High and low halves combined: a high of 1 and a low of 0 gives 4294967296.
  const ULONGLONG wanted = static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32 | dwMaximumSizeLow;
  const auto file_size = static_cast<ULONGLONG>(st.st_size);
  // An empty file with no size asked for leaves nothing to map.
  if (file_size == 0 && wanted == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (wanted > file_size) {  // a read-only mapping cannot grow the file
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A duplicate, so the mapping stays usable after hFile is closed; close-on-exec keeps it out of
  // executed programs.
  const int fd = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
    return nullptr;
  }
  // A size of 0 means the whole file as it is now: a 100-byte file gives a size of 100, and later
  // growth of the file is not seen.
  auto *mapping = new MappingObject{fd, wanted != 0 ? wanted : file_size};
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_MAPPING, mapping, destroy_mapping);
  if (handle == nullptr) {
    destroy_mapping(mapping);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto *mapping = static_cast<MappingObject *>(PlatHandleObject(hFileMappingObject, PLAT_HANDLE_MAPPING));
  if (mapping == nullptr) return nullptr;
  if ((dwDesiredAccess & FILE_MAP_WRITE) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const ULONGLONG offset = static_cast<ULONGLONG>(dwFileOffsetHigh) << 32 | dwFileOffsetLow;
  if (offset % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // With a size of 100, offset 0 with 101 bytes is refused, and offset 65536 is refused because it
  // is not below the size.
  if (offset >= mapping->size || dwNumberOfBytesToMap > mapping->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Zero bytes means from the offset to the end of the mapping.
  const size_t length = dwNumberOfBytesToMap != 0 ? dwNumberOfBytesToMap : static_cast<size_t>(mapping->size - offset);
  // A copy view may be written; the writes stay in this process.
  const bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0;
  // Plain views are shared and read-only, so they see writes that others make to the file.
  void *view = ::mmap(nullptr, length, copy ? PROT_READ | PROT_WRITE : PROT_READ, copy ? MAP_PRIVATE : MAP_SHARED,
                      mapping->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(plat::error_from_errno(errno, ERROR_FILE_NOT_FOUND));
    return nullptr;
  }
  Views &v = views();
  std::lock_guard<std::mutex> guard(v.lock);
  v.lengths[view] = length;
  SetLastError(ERROR_SUCCESS);
  return view;
}

// Only base addresses returned by MapViewOfFile are known here; an address inside a view, or one
// already unmapped, fails.
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length = 0;
  {
    Views &v = views();
    std::lock_guard<std::mutex> guard(v.lock);
    const auto it = v.lengths.find(lpBaseAddress);
    if (it == v.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry is erased under the lock and munmap runs after it is released, so the lock is
    // never held across the system call.
    v.lengths.erase(it);
  }
  ::munmap(const_cast<void *>(lpBaseAddress), length);
  return TRUE;
}

}  // extern "C"
