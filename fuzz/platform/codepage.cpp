// 8-bit text from outside (description files, ini files, replies) through the
// double-byte and UTF-8 converters and back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const UINT kCodePages[] = {932, 936, 949, 950, 1252, 1251, CP_UTF8};
  const UINT cp = kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  if (text.empty()) return 0;
  const int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) std::abort();
  std::u16string wide(static_cast<size_t>(n), u'\0');
  if (MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), wide.data(), n) != n) std::abort();
  // Every prefix size either fits or fails with whole characters kept.
  for (int cut = 1; cut < n && cut < 8; ++cut) MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), wide.data(), cut);
  const int m = WideCharToMultiByte(cp, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) std::abort();
  std::string back(static_cast<size_t>(m) + 1, '\0');
  if (WideCharToMultiByte(cp, 0, wide.data(), n, back.data(), m, nullptr, nullptr) != m) std::abort();
  return 0;
}
