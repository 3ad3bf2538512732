// Colour-profile files a user chooses in the profile file dialog through
// melvui's header test, and the names typed for them. The first input byte
// picks the name's length (a plain name, or one near and past the longest
// path), the rest is the whole file, written into the state root (in memory
// under scripts/fuzz) and tested by that name.
//
// Checks: the file passes exactly when its name fits and its bytes 4-7,
// 12-15, 20-23, 36-39 and 48-51 are the driver's module, "prtr", "RGB ",
// "acsp" and the driver's maker; a name too long is refused without a
// fault, whatever the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/files.h"
#include "ui64/features/quality/colour_profile_header.hpp"

namespace {

constexpr const char16_t *kFolder = u"C:\\fuzz";

void check(bool ok) {
  if (!ok) std::abort();
}

bool WriteInput(const std::u16string &path, const uint8_t *data, size_t size) {
  CreateDirectoryW(kFolder, nullptr);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
  return ok && written == size;
}

bool HeaderMatches(const uint8_t *data, size_t size) {
  struct Field {
    size_t at;
    const char *bytes;
  };
  const Field fields[] = {{4, "MELV"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "KSTR"}};
  for (const Field &field : fields)
    if (size < field.at + 4 || std::memcmp(data + field.at, field.bytes, 4) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  // Names of 1-64 characters, or 250-313 so the path passes its bound.
  const size_t folderChars = std::char_traits<char16_t>::length(kFolder) + 1;
  const size_t pick = data[0];
  const size_t nameChars = pick < 128 ? 1 + pick % 64 : 250 - folderChars + pick % 64;
  const std::u16string path = std::u16string(kFolder) + u"\\" + std::u16string(nameChars, u'p');
  ++data;
  --size;
  const bool written = WriteInput(path, data, size);
  const int passed = PgCheckColorProfileHeader(path.c_str());
  if (!written) {
    check(passed == 0);
    return 0;
  }
  check(passed == (HeaderMatches(data, size) ? 1 : 0));
  DeleteFileW(path.c_str());
  return 0;
}
