// The driver's data-file path and read-only mapping of a whole file.
#include "core/description/data_file.hpp"

#include <cstring>

#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/spooler.h"
#include "plat/text.h"

// Opens the file for reading, shared with other readers, maps it and closes the file handle; the
// view stays valid after its handles are closed. 1 on success, 0 otherwise.
int RulMapFile(const char16_t *path, const void **view, DWORD *size) {
  if (!path || !view || !size) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const int mapped = RulMapOpenFile(file, view, size);
  CloseHandle(file);
  return mapped;
}

int RulMapOpenFile(HANDLE file, const void **view, DWORD *size) {
  if (!file || file == INVALID_HANDLE_VALUE || !view || !size) return 0;
  DWORD high = 0;
  // INVALID_FILE_SIZE is also a possible low size, so it means failure only when an error is set.
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  // Any high part refuses a file of 4 GiB or more.
  if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0) return 0;
  // A description or cache is never near the bound; a larger file is refused
  // before anything reads it.
  if (low > PLAT_LARGEST_READ_FILE) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return 0;
  }
  // A zero-length file cannot be mapped, so an empty file gives 0 here.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return 0;
  const void *mapped = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // The view keeps the mapping alive; RulUnmapFile releases both.
  CloseHandle(mapping);
  if (!mapped) return 0;
  *view = mapped;
  *size = low;
  return 1;
}

void RulUnmapFile(const void *view) {
  if (view) UnmapViewOfFile(view);
}

// Returns a copy the caller frees with CfgFree; null when there is no driver info, no data file,
// an empty name or no memory.
char16_t *RulGetDataFilePath(HANDLE printer) {
  auto *info = static_cast<DRIVER_INFO_2W *>(CfgGetPrinterDriverInfo(printer, 2));
  if (!info) return nullptr;
  char16_t *copy = nullptr;
  const int length = info->pDataFile ? lstrlenW(info->pDataFile) : 0;
  if (length > 0) copy = static_cast<char16_t *>(CfgAlloc((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (copy) std::memcpy(copy, info->pDataFile, static_cast<size_t>(length) * sizeof(char16_t));
  CfgFree(info);
  return copy;
}
