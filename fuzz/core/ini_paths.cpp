// Paths taken from ini files and printer data through the path expansion
// and the file-name helpers. The first byte picks the mode (bit 0) and the
// buffer size (the rest, plus 1, at most 300 characters); the remaining
// bytes are UTF-16LE text, cut to fit the buffer.
//
// Checks: every result is ended within its buffer (a buffer of exactly the
// given size, so AddressSanitizer sees any write beyond it), an answer of
// 0 from a path of 260 or more characters leaves the path as it was, and
// section names lose their brackets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/file_names.hpp"
#include "core/path_macros.hpp"
#include "core/ini_text.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

size_t length_within(const char16_t *text, size_t size) {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  check(n < size);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  const int mode = data[0] & 1;
  const size_t capacity = (static_cast<size_t>(data[0] >> 1) * 300 / 128) + 1;
  std::u16string text((size - 1) / 2, u'\0');
  std::memcpy(text.data(), data + 1, text.size() * 2);
  text = text.substr(0, std::min(text.find(u'\0'), capacity - 1));

  auto path = std::make_unique<char16_t[]>(capacity);
  std::memcpy(path.get(), text.c_str(), (text.size() + 1) * 2);
  const int expanded = CfgExpandPath(path.get(), static_cast<int>(capacity), mode, nullptr);
  const size_t n = length_within(path.get(), capacity);
  check(expanded == (n > 0 ? 1 : 0) || (expanded == 0 && text.size() >= 260 && std::u16string(path.get()) == text));

  std::memcpy(path.get(), text.c_str(), (text.size() + 1) * 2);
  CfgExpandSystemMacros(path.get(), static_cast<int>(capacity), nullptr);
  length_within(path.get(), capacity);

  auto replaced = std::make_unique<char16_t[]>(capacity);
  if (CfgReplaceExtension(replaced.get(), text.c_str(), u"nsr", capacity)) length_within(replaced.get(), capacity);
  CfgIsValidFileName(text.c_str());
  size_t extension = 0;
  const char16_t *found = CfgFindExtension(text.c_str(), &extension);
  check(found >= text.c_str() && found + extension <= text.c_str() + text.size());

  std::u16string section = text;
  PerBracketsToCommas(section.data());
  check(section.find(u'[') == std::u16string::npos && section.find(u']') == std::u16string::npos);
  return 0;
}
