// Files read for their version record (GetFileVersionInfoSizeW,
// GetFileVersionInfoW) and the walk of the record (VerQueryValueW). The
// first byte picks the form: bit 0 set, the rest is the whole file; else the
// rest is a resource image, wrapped here into a small ELF object with one
// note, so that the image reader is reached at once.
//
// Checks: the size call and the copy agree; a copied record answers every
// query inside its own bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/version_info.h"
#include "resources/note_file.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const char16_t *const kQueries[] = {
    u"\\",
    u"\\VarFileInfo\\Translation",
    u"\\StringFileInfo\\041104b0\\FileVersion",
    u"\\StringFileInfo",
    u"\\\\x\\",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const std::vector<uint8_t> file =
      (data[0] & 1) != 0 ? std::vector<uint8_t>(data + 1, data + size) : melv::test::note_file(data + 1, size - 1);
  const char16_t *path = u"C:\\fuzz\\version.dll";
  CreateDirectoryW(u"C:\\fuzz", nullptr);
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  check(f != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  check(WriteFile(f, file.data(), static_cast<DWORD>(file.size()), &written, nullptr));
  CloseHandle(f);

  const DWORD needed = GetFileVersionInfoSizeW(path, nullptr);
  if (needed == 0) return 0;
  std::vector<uint8_t> block(needed);
  check(GetFileVersionInfoW(path, 0, needed, block.data()) != FALSE);
  for (const char16_t *query : kQueries) {
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &value, &length)) continue;
    const auto *p = static_cast<const uint8_t *>(value);
    check(p >= block.data() && p <= block.data() + block.size());
    check(length <= 2 * (block.size() - static_cast<size_t>(p - block.data())));
  }
  return 0;
}
