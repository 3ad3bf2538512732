// Loading the bidirectional-communication manager for one query and
// fetching its records by the size-then-data protocol.
#include "core/persistence/bidi_library.hpp"

#include <cstring>

#include "core/driver_folder.hpp"
#include "core/model_database.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/text.h"

namespace {

constexpr const char16_t *kBidiLibraryFile = u"nrvbma64.dll";
// GetKindRecord's size call may refuse with this error and still report
// the size.
constexpr DWORD kSizeCallRefused = ERROR_ACCESS_DENIED;

// A block for a record of size bytes: at least minBytes + 1, zero-filled,
// so a text record ends in a zero whatever the library wrote.
// What a fetch answers for a size above the limit or no memory.
constexpr int kRecordRefused = -1;

uint8_t *RecordBlock(uint32_t size, uint32_t minBytes) {
  const uint32_t bytes = (size > minBytes ? size : minBytes) + 1;
  return static_cast<uint8_t *>(CfgAlloc(bytes));
}

}  // namespace

int PerLoadBidiLibrary(SettingsContext *context, BidiLibrary *library) {
  if (!library) return 0;
  std::memset(library, 0, sizeof *library);
  if (!context) return 0;
  char16_t path[kPathChars] = {};
  const char16_t *built = CfgBuildDriverFilePath(context, kBidiLibraryFile);
  if (!built || !built[0]) return 0;
  lstrcpynW(path, built, kPathChars);
  HMODULE module = LoadLibraryW(path);
  if (!module) return 0;
  auto init = reinterpret_cast<PFN_NorveInitializeBidiApiV2W>(GetProcAddress(module, BIDI_INIT_ENTRY));
  if (!init || !init(&library->ops)) {
    FreeLibrary(module);
    std::memset(library, 0, sizeof *library);
    return 0;
  }
  library->module = module;
  return 1;
}

void PerFreeBidiLibrary(BidiLibrary *library) {
  if (!library) return;
  if (library->module) FreeLibrary(library->module);
  std::memset(library, 0, sizeof *library);
}

int PerBidiCallSucceeded(BOOL result) { return result || GetLastError() == ERROR_SEM_IS_SET ? 1 : 0; }

int PerFetchBidiRecord(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint32_t minBytes,
                       BidiRecord *record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  if (!ops || !ops->GetRecord) return 0;
  DWORD needed = 0;
  if (ops->GetRecord(reply, code, nullptr, 0, &needed) < 0) return 0;
  if (needed == 0) return 1;
  if (needed > kCompanionValueLimit) return kRecordRefused;
  record->bytes = RecordBlock(needed, minBytes);
  if (!record->bytes) return kRecordRefused;
  DWORD delivered = needed;
  record->entries = ops->GetRecord(reply, code, record->bytes, needed, &delivered);
  if (record->entries < 0) {
    PerFreeBidiRecord(record);
    return 0;
  }
  // Never more than the block the library was given.
  record->size = delivered < needed ? delivered : needed;
  return 1;
}

int PerFetchBidiKindRecord(const NORVE_BIDI_API *ops, HANDLE reply, uint32_t code, uint32_t minBytes,
                           BidiRecord *record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  if (!ops || !ops->GetKindRecord) return 0;
  DWORD needed = 0;
  if (!ops->GetKindRecord(reply, static_cast<WORD>(BIDI_KIND_DEVICE), code, nullptr, 0, &needed) &&
      (GetLastError() != kSizeCallRefused || needed == 0)) {
    return 0;
  }
  if (needed == 0) return 1;
  if (needed > kCompanionValueLimit) return kRecordRefused;
  record->bytes = RecordBlock(needed, minBytes);
  if (!record->bytes) return kRecordRefused;
  DWORD delivered = needed;
  if (!ops->GetKindRecord(reply, static_cast<WORD>(BIDI_KIND_DEVICE), code, record->bytes, needed, &delivered)) {
    PerFreeBidiRecord(record);
    return 0;
  }
  record->entries = 1;
  record->size = delivered < needed ? delivered : needed;
  return 1;
}

void PerFreeBidiRecord(BidiRecord *record) {
  if (!record) return;
  CfgFree(record->bytes);
  std::memset(record, 0, sizeof *record);
}
