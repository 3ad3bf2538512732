// Code-page tables built once per code page from glibc's iconv.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"

namespace plat {

struct CodePageTable {
  UINT id = 0;
  bool double_byte = false;
  std::array<bool, 256> lead{};
  // Byte to UTF-16 for non-lead bytes. Bytes the code page leaves undefined
  // map to U+00xx, as the platform maps them.
  std::array<char16_t, 256> single{};
  // (lead << 8 | trail) to UTF-16 for double-byte code pages; 0 = undefined.
  std::vector<char16_t> pairs;
  // UTF-16 (BMP) to bytes: a value below 0x100 is one byte, else lead << 8 |
  // trail; kUnmapped when the code page has no character for it.
  std::vector<uint16_t> reverse;
  // What an undefined double-byte sequence reads as.
  char16_t undefined_pair = u'?';
  // Every character below 0x80 is its own byte, both ways: text of them
  // converts without a look at the tables.
  bool ascii_as_is = false;

  static constexpr uint16_t kUnmapped = 0xFFFF;
};

// Resolves CP_ACP, CP_OEMCP and CP_THREAD_ACP through the settings.
UINT resolve_code_page(UINT code_page);

// The table of a supported code page (not UTF-8), or null.
const CodePageTable *code_page_table(UINT code_page);

bool is_lead_byte(UINT code_page, BYTE byte);

// Whole-text conversions of a resolved code page (or CP_UTF8) as
// MultiByteToWideChar and WideCharToMultiByte convert, for the layer's own
// files; false for an unknown code page. lossless turns false when a
// character had no mapping and became '?'.
bool decode_text(UINT code_page, std::string_view bytes, std::u16string &out);

// decode_text() for many short texts of one code page, looked up once.
class TextDecoder {
 public:
  explicit TextDecoder(UINT code_page);
  bool valid() const { return valid_; }
  void decode(std::string_view bytes, std::u16string &out) const;

 private:
  const CodePageTable *table_;
  bool valid_;
};
bool encode_text(UINT code_page, std::u16string_view text, std::string &out, bool &lossless);

}  // namespace plat
