// 16-bit and 8-bit string helpers and case mapping.
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <string>

#include "codepage.hpp"
#include "plat/errors.h"
#include "plat/text.h"
#include "unicode.hpp"

namespace {

// Case mapping follows Unicode's simple mappings from the C.UTF-8 locale,
// independent of the host's locale.
locale_t unicode_locale() {
  // Created once on first use. If C.UTF-8 cannot be created, the plain C locale is used instead,
  // under which non-ASCII characters may map to themselves.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l != static_cast<locale_t>(nullptr) ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

// Maps ASCII directly without the locale and leaves surrogate halves unchanged, since they are not
// characters alone. It keeps c when the mapping would leave the 16-bit range.
char16_t upper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const wint_t u = towupper_l(c, unicode_locale());
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

// The same steps as upper, but toward lower case.
char16_t lower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const wint_t l = towlower_l(c, unicode_locale());
  return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Folds both sides character by character, treats null as an empty string and returns only -1, 0
// or 1. With upper as the fold, "abc" against "ABD" stops at C against D and gives -1.
template <typename Fold>
int compare_wide(LPCWSTR a, LPCWSTR b, Fold fold) {
  static const WCHAR empty[1] = {0};
  if (a == nullptr) a = empty;
  if (b == nullptr) b = empty;
  for (;; ++a, ++b) {
    const int ca = fold(*a), cb = fold(*b);
    if (ca != cb) return sign(ca - cb);
    // Equal folded characters that are zero mean both strings ended together.
    if (ca == 0) return 0;
  }
}

// 8-bit text to wide through the ANSI code page, for comparisons.
std::u16string widen(LPCSTR text) {
  if (text == nullptr || *text == '\0') return {};
  // With a length of -1 the count includes the terminator. The string is sized to that count for
  // the second call, and the terminator is then trimmed.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Pointer values below 0x10000 carry a single character in the low word instead of a string, which
// is how CharUpperW and CharLowerW use it.
bool is_character_value(const void *p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

template <typename Ch>
size_t length_of(const Ch *text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

template <typename Ch>
Ch *copy(Ch *to, const Ch *from) {
  if (to == nullptr || from == nullptr) return nullptr;
  // memmove allows the two strings to overlap, and the terminator is copied too.
  std::memmove(to, from, (length_of(from) + 1) * sizeof(Ch));
  return to;
}

// Copies at most capacity - 1 characters and always terminates.
template <typename Ch>
Ch *copy_bounded(Ch *to, const Ch *from, int capacity) {
  // capacity counts the terminator, so with capacity 4 "hello" becomes "hel". A capacity of 0 or
  // less writes nothing, and a null source gives an empty string.
  if (to == nullptr || capacity <= 0) return to;
  int i = 0;
  if (from != nullptr)
    for (; i < capacity - 1 && from[i] != 0; ++i) to[i] = from[i];
  to[i] = 0;
  return to;
}

template <typename Ch>
Ch *append(Ch *to, const Ch *from) {
  if (to == nullptr || from == nullptr) return nullptr;
  // Copies from's text onto to's terminator, so to must have room for both strings and the final
  // terminator.
  copy(to + length_of(to), from);
  return to;
}

}  // namespace

namespace plat {

char16_t fold_upper(char16_t c) { return upper(c); }

// Returns a new upper-cased copy and leaves the view unchanged.
std::u16string fold_upper(std::u16string_view text) {
  std::u16string out(text);
  for (auto &c : out) c = upper(c);
  return out;
}

}  // namespace plat

extern "C" {

PLATAPI int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(plat::wide_length(lpString)); }

PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return copy(lpString1, lpString2); }

PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  return copy_bounded(lpString1, lpString2, iMaxLength);
}

PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return append(lpString1, lpString2); }

PLATAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  return compare_wide(lpString1, lpString2, [](WCHAR c) { return static_cast<int>(c); });
}

PLATAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  // Both sides fold to upper case, so characters between 'Z' and 'a' sort after letters. For
  // example, "_" against "a" compares 0x5F with 'A' and gives 1.
  return compare_wide(lpString1, lpString2, [](WCHAR c) { return static_cast<int>(upper(c)); });
}

PLATAPI int WINAPI lstrlenA(LPCSTR lpString) { return lpString == nullptr ? 0 : static_cast<int>(std::strlen(lpString)); }

PLATAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return copy(lpString1, lpString2); }

PLATAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  return copy_bounded(lpString1, lpString2, iMaxLength);
}

PLATAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return append(lpString1, lpString2); }

// 8-bit comparisons go through the ANSI code page so that a double-byte
// character's trail byte is never folded as if it were a letter.
PLATAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  // Each side becomes a temporary u16string that lives until the end of the full expression, so
  // the c_str pointers stay valid during the call.
  return lstrcmpW(widen(lpString1).c_str(), widen(lpString2).c_str());
}

PLATAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  return lstrcmpiW(widen(lpString1).c_str(), widen(lpString2).c_str());
}

PLATAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
  if (is_character_value(lpsz)) {
    const auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz));
    // The mapped character is returned in the pointer value the same way it came in.
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(upper(c)));
  }
  // Maps the string in place up to the terminator and returns the same pointer.
  for (LPWSTR p = lpsz; *p != 0; ++p) *p = upper(*p);
  return lpsz;
}

PLATAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
  if (is_character_value(lpsz)) {
    const auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz));
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(lower(c)));
  }
  for (LPWSTR p = lpsz; *p != 0; ++p) *p = lower(*p);
  return lpsz;
}

PLATAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (lpsz == nullptr) return 0;
  // Maps exactly cchLength characters, zeros included, and reports that count.
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = upper(lpsz[i]);
  return cchLength;
}

PLATAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (lpsz == nullptr) return 0;
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = lower(lpsz[i]);
  return cchLength;
}

PLATAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
  if (lpsz == nullptr) return nullptr;
  // At the terminator the pointer stays put, so repeated calls never move past the end.
  return const_cast<LPWSTR>(*lpsz != 0 ? lpsz + 1 : lpsz);
}

PLATAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  // Never steps before lpszStart. A surrogate pair is stepped over one unit at a time.
  if (lpszCurrent == nullptr || lpszCurrent <= lpszStart) return const_cast<LPWSTR>(lpszStart);
  return const_cast<LPWSTR>(lpszCurrent - 1);
}

PLATAPI LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags) {
  (void)dwFlags;
  if (lpCurrentChar == nullptr) return nullptr;
  if (*lpCurrentChar == '\0') return const_cast<LPSTR>(lpCurrentChar);
  // A lead byte moves two bytes only when a trail byte follows it. A lead byte just before the
  // terminator counts as one byte, so the result never skips the end.
  if (plat::is_lead_byte(CodePage, static_cast<BYTE>(*lpCurrentChar)) && lpCurrentChar[1] != '\0')
    return const_cast<LPSTR>(lpCurrentChar + 2);
  return const_cast<LPSTR>(lpCurrentChar + 1);
}

PLATAPI LPSTR WINAPI CharNextA(LPCSTR lpsz) { return CharNextExA(CP_ACP, lpsz, 0); }

PLATAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  // A trail byte can look like a lead byte, so the previous character is found by walking forward
  // from lpszStart and keeping the last start before lpszCurrent.
  if (lpszStart == nullptr || lpszCurrent == nullptr || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
  LPCSTR p = lpszStart;
  for (;;) {
    LPCSTR next = CharNextA(p);
    // next == p means the terminator was reached, which ends the walk even when lpszCurrent lies
    // beyond it.
    if (next >= lpszCurrent || next == p) return const_cast<LPSTR>(p);
    p = next;
  }
}

// Uses the same locale as case mapping, so the result does not depend on the host's locale.
PLATAPI BOOL WINAPI IsCharAlphaW(WCHAR ch) { return iswalpha_l(ch, unicode_locale()) ? TRUE : FALSE; }

PLATAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) { return iswalnum_l(ch, unicode_locale()) ? TRUE : FALSE; }

}  // extern "C"
