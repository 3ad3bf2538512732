// MultiByteToWideChar, WideCharToMultiByte and the code-page queries.
#include <algorithm>
#include <cstring>

#include "codepage.hpp"
#include "plat/errors.h"
#include "plat/text.h"
#include "stores/platform_ini.hpp"
#include "unicode.hpp"

namespace plat {

namespace {

// U+FFFD replaces malformed UTF-8 and lone surrogates in UTF-16 bound for UTF-8.
constexpr char16_t kReplacement = 0xFFFD;

// Output of up to two UTF-16 units or up to four bytes for one character.
struct Units {
  // count is 1, or 2 for a surrogate pair. invalid marks input that was malformed and replaced.
  char16_t unit[2];
  int count;
  bool invalid;
};

// Reads one character of 8-bit text at text[i] and advances i.
Units decode_table(const CodePageTable &cp, const unsigned char *text, size_t length, size_t &i) {
  const unsigned char b = text[i];
  if (!cp.lead[b]) {
    ++i;
    return {{cp.single[b], 0}, 1, false};
  }
  // A lead byte as the last byte becomes one undefined_pair and is flagged invalid.
  if (i + 1 >= length) {  // a lead byte with nothing after it
    ++i;
    return {{cp.undefined_pair, 0}, 1, true};
  }
  const unsigned char trail = text[i + 1];
  // The pair indexes pairs as lead << 8 | trail: bytes 0x88 0x9F read pairs[0x889F].
  const char16_t unit = cp.pairs[b << 8 | trail];
  if (unit != 0) {
    i += 2;
    return {{unit, 0}, 1, false};
  }
  // An invalid trail below 0x40 (a control or ASCII character) is read again
  // on its own rather than swallowed.
  i += trail >= 0x40 ? 2 : 1;
  return {{cp.undefined_pair, 0}, 1, true};
}

Units decode_utf8(const unsigned char *text, size_t length, size_t &i) {
  const unsigned char lead = text[i];
  // Bytes below 0x80 are the same in every position of UTF-8.
  if (lead < 0x80) {
    ++i;
    return {{lead, 0}, 1, false};
  }
  int extra = 0;
  char32_t cp = 0, min = 0;
  // The lead's top bits give the count of continuation bytes and the smallest value that length
  // may carry. Overlong forms such as C0 80, which builds 0, are rejected below.
  if ((lead & 0xE0) == 0xC0)
    extra = 1, cp = lead & 0x1F, min = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    extra = 2, cp = lead & 0x0F, min = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    extra = 3, cp = lead & 0x07, min = 0x10000;
  else {
    // A stray continuation byte (0x80–0xBF) or a lead of 0xF8–0xFF gives one replacement per byte.
    ++i;
    return {{kReplacement, 0}, 1, true};
  }
  size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    // A missing or non-continuation byte stops at k, so that byte is read again as the next
    // character: E2 41 gives U+FFFD then 'A'.
    if (k >= length || (text[k] & 0xC0) != 0x80) {
      i = k;
      return {{kReplacement, 0}, 1, true};
    }
    cp = (cp << 6) | (text[k] & 0x3F);
  }
  i = k;
  // Values above 0x10FFFF (leads F5–F7, or F4 with a high second byte) and encoded surrogates are
  // rejected after all their bytes are consumed.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {{kReplacement, 0}, 1, true};
  // E2 82 AC builds ((2 << 6 | 2) << 6) | 0x2C = 0x20AC, one unit. U+1F600 splits into 0xD83D and
  // 0xDE00.
  if (cp >= 0x10000)
    return {{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
             static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))},
            2,
            false};
  return {{static_cast<char16_t>(cp), 0}, 1, false};
}

struct Bytes {
  unsigned char byte[4];
  int count;
  // defaulted marks bytes that came from the fallback character rather than a mapping.
  bool defaulted;
};

// Reads one character of UTF-16 text at text[i] and advances i.
Bytes encode_utf8(const char16_t *text, size_t length, size_t &i, bool &invalid) {
  char32_t cp = text[i++];
  // A high surrogate joins only a following low one. Any other surrogate sets invalid and is
  // written as U+FFFD, the bytes EF BF BD.
  if (cp >= 0xD800 && cp <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
  } else if (cp >= 0xD800 && cp <= 0xDFFF) {
    invalid = true;
    cp = kReplacement;
  }
  Bytes out{};
  // Each branch covers one length: U+20AC becomes E2 82 AC, and U+1F600 becomes four bytes from
  // F0.
  if (cp < 0x80) {
    out.byte[0] = static_cast<unsigned char>(cp);
    out.count = 1;
  } else if (cp < 0x800) {
    out.byte[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out.byte[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    out.count = 2;
  } else if (cp < 0x10000) {
    out.byte[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out.byte[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out.byte[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    out.count = 3;
  } else {
    out.byte[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out.byte[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out.byte[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out.byte[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    out.count = 4;
  }
  return out;
}

Bytes encode_table(const CodePageTable &cp, const char16_t *text, size_t length, size_t &i, const Bytes &fallback) {
  const char16_t unit = text[i++];
  // A surrogate pair consumes both units and gives one fallback character.
  if (unit >= 0xD800 && unit <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    ++i;  // a character outside the code page's plane: one default character
    return fallback;
  }
  const uint16_t mapped = cp.reverse[unit];
  if (mapped == CodePageTable::kUnmapped) return fallback;
  Bytes out{};
  // Values below 0x100 are one byte; others are written lead first, then trail.
  if (mapped < 0x100) {
    out.byte[0] = static_cast<unsigned char>(mapped);
    out.count = 1;
  } else {
    out.byte[0] = static_cast<unsigned char>(mapped >> 8);
    out.byte[1] = static_cast<unsigned char>(mapped & 0xFF);
    out.count = 2;
  }
  return out;
}

// Where the code page writes the characters below 0x80 as their own bytes,
// a run of them from text[i] is copied as it is into out (room for
// `capacity` units; none: only counted) after `written` units. i and
// written advance; false (the last error set) when the run does not fit,
// what fits written, or the count passes the largest.
template <typename In, typename Out>
bool take_ascii_run(const In *text, size_t length, size_t &i, Out *out, int capacity, size_t &written) {
  size_t end = i;
  while (end < length && text[end] < 0x80) ++end;
  const size_t run = end - i;
  if (capacity != 0) {
    const size_t room = static_cast<size_t>(capacity) - written;
    // What fits is copied before the failure is reported. With capacity 5, written 3 and a run of
    // 4, two units are written, then ERROR_INSUFFICIENT_BUFFER.
    for (size_t k = 0; k < std::min(run, room); ++k) out[written + k] = static_cast<Out>(text[i + k]);
    if (run > room) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
  }
  i = end;
  written += run;
  // The limit is the largest int, the type the callers return.
  if (written > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return false;
  }
  return true;
}

}  // namespace

// An unknown page also leaves table_ null, so valid() is the only way to tell it apart from
// CP_UTF8.
TextDecoder::TextDecoder(UINT code_page)
    : table_(code_page == CP_UTF8 ? nullptr : code_page_table(code_page)), valid_(code_page == CP_UTF8 || table_ != nullptr) {}

void TextDecoder::decode(std::string_view bytes, std::u16string &out) const {
  const auto *text = reinterpret_cast<const unsigned char *>(bytes.data());
  out.clear();
  // Every character takes at least as many bytes as it yields units, so the reservation is never
  // exceeded.
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const Units u = table_ != nullptr ? decode_table(*table_, text, bytes.size(), i) : decode_utf8(text, bytes.size(), i);
    out.append(u.unit, static_cast<size_t>(u.count));
  }
}

// code_page is used as given; CP_ACP and the like must be resolved first.
bool decode_text(UINT code_page, std::string_view bytes, std::u16string &out) {
  const TextDecoder decoder(code_page);
  if (!decoder.valid()) return false;
  decoder.decode(bytes, out);
  return true;
}

// lossless turns false on any fallback or replaced surrogate: a surrogate pair sent to a table
// page becomes one '?'.
bool encode_text(UINT code_page, std::u16string_view text, std::string &out, bool &lossless) {
  const CodePageTable *table = code_page == CP_UTF8 ? nullptr : code_page_table(code_page);
  if (code_page != CP_UTF8 && table == nullptr) return false;
  const Bytes fallback{{'?', 0, 0, 0}, 1, true};
  out.clear();
  out.reserve(text.size());
  lossless = true;
  for (size_t i = 0; i < text.size();) {
    bool invalid = false;
    const Bytes b = table != nullptr ? encode_table(*table, text.data(), text.size(), i, fallback)
                                     : encode_utf8(text.data(), text.size(), i, invalid);
    if (b.defaulted || invalid) lossless = false;
    out.append(reinterpret_cast<const char *>(b.byte), static_cast<size_t>(b.count));
  }
  return true;
}

}  // namespace plat

using namespace plat;

extern "C" {

PLATAPI UINT WINAPI GetACP(void) { return settings()->ansi_code_page; }

PLATAPI UINT WINAPI GetOEMCP(void) { return settings()->oem_code_page; }

// Ids are not resolved here, so CP_ACP and CP_OEMCP report FALSE.
PLATAPI BOOL WINAPI IsValidCodePage(UINT CodePage) {
  return CodePage == CP_UTF8 || code_page_table(CodePage) != nullptr;
}

PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) { return is_lead_byte(CodePage, TestChar); }

PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return is_lead_byte(CP_ACP, TestChar); }

PLATAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                       LPWSTR lpWideCharStr, int cchWideChar) {
  // Rejects a null or empty source, a length below -1, a negative capacity, a null buffer with a
  // capacity, and an output that starts at the source.
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0) ||
      (lpWideCharStr != nullptr && static_cast<const void *>(lpWideCharStr) == lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT id = resolve_code_page(CodePage);
  const CodePageTable *table = id == CP_UTF8 ? nullptr : code_page_table(id);
  if (id != CP_UTF8 && table == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto *text = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
  // -1 counts the terminator, so the output includes NUL.
  const size_t length =
      cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  // UTF-8 always keeps ASCII as is, so the run copy applies to it.
  const bool ascii_as_is = table == nullptr || table->ascii_as_is;
  size_t written = 0;
  for (size_t i = 0; i < length;) {
    if (ascii_as_is && text[i] < 0x80) {
      if (!take_ascii_run(text, length, i, lpWideCharStr, cchWideChar, written)) return 0;
      continue;
    }
    const Units u = table != nullptr ? decode_table(*table, text, length, i) : decode_utf8(text, length, i);
    // Without MB_ERR_INVALID_CHARS, malformed input yields replacement units and the call goes on.
    if (u.invalid && strict) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // A capacity of 0 only counts, returning the size needed.
    if (cchWideChar != 0) {
      // A character that does not fit fails the whole call; units written before it stay in the
      // buffer.
      if (written + static_cast<size_t>(u.count) > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      for (int k = 0; k < u.count; ++k) lpWideCharStr[written + static_cast<size_t>(k)] = u.unit[k];
    }
    written += static_cast<size_t>(u.count);
    if (written > 0x7FFFFFFF) {
      SetLastError(ERROR_ARITHMETIC_OVERFLOW);
      return 0;
    }
  }
  return static_cast<int>(written);
}

PLATAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                       LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                       LPBOOL lpUsedDefaultChar) {
  // Resolved first, because the check on the default-character arguments needs to know whether the
  // page is UTF-8.
  const UINT id = resolve_code_page(CodePage);
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
      (lpMultiByteStr != nullptr && static_cast<const void *>(lpWideCharStr) == lpMultiByteStr) ||
      (id == CP_UTF8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CodePageTable *table = id == CP_UTF8 ? nullptr : code_page_table(id);
  if (id != CP_UTF8 && table == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The default is '?'. lpDefaultChar replaces its first byte, and a second byte joins only when
  // the first is a lead byte of this page and the second is non-zero.
  Bytes fallback{{'?', 0, 0, 0}, 1, true};
  if (lpDefaultChar != nullptr && lpDefaultChar[0] != '\0') {
    fallback.byte[0] = static_cast<unsigned char>(lpDefaultChar[0]);
    if (table != nullptr && table->lead[fallback.byte[0]] && lpDefaultChar[1] != '\0') {
      fallback.byte[1] = static_cast<unsigned char>(lpDefaultChar[1]);
      fallback.count = 2;
    }
  }
  const size_t length =
      cchWideChar == -1 ? wide_length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  // WC_ERR_INVALID_CHARS matters only for UTF-8; the table path never sets invalid.
  const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0 && id == CP_UTF8;
  const bool ascii_as_is = table == nullptr || table->ascii_as_is;
  bool used_default = false;
  size_t written = 0;
  for (size_t i = 0; i < length;) {
    if (ascii_as_is && lpWideCharStr[i] < 0x80) {
      // When the run is copied, the loop goes on; otherwise the call fails below.
      if (take_ascii_run(lpWideCharStr, length, i, lpMultiByteStr, cbMultiByte, written)) continue;
      // A run the output cannot hold reports the defaults taken before it.
      if (cbMultiByte != 0 && lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used_default;
      return 0;
    }
    bool invalid = false;
    const Bytes b = table != nullptr ? encode_table(*table, lpWideCharStr, length, i, fallback)
                                     : encode_utf8(lpWideCharStr, length, i, invalid);
    if (invalid && strict) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // Defaults are collected across the whole text, including the characters that did fit.
    used_default = used_default || b.defaulted;
    if (cbMultiByte != 0) {
      if (written + static_cast<size_t>(b.count) > static_cast<size_t>(cbMultiByte)) {
        // Even on a full buffer, lpUsedDefaultChar reports the defaults taken so far.
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used_default;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      for (int k = 0; k < b.count; ++k) lpMultiByteStr[written + static_cast<size_t>(k)] = static_cast<char>(b.byte[k]);
    }
    written += static_cast<size_t>(b.count);
    if (written > 0x7FFFFFFF) {
      SetLastError(ERROR_ARITHMETIC_OVERFLOW);
      return 0;
    }
  }
  // Set only on success, and on the full-buffer paths above.
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used_default;
  return static_cast<int>(written);
}

}  // extern "C"
