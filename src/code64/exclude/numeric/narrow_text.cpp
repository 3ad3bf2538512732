// Tests of narrow text in the system code page for the numeric interface:
// file names, paths and overlay names, character classes and searches.
// Every walk steps over a double-byte character whole, so a trail byte that
// looks like '\' or '.' never counts as one.
#include <cstring>

#include "numeric/services.hpp"
#include "plat/text.h"

namespace {

constexpr int kShortPathBytes = MAX_PATH;

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

// The next character after p (a double-byte one whole; its end when a lead
// byte ends the text).
const char *Next(const char *p) { return IsLead(*p) && p[1] ? p + 2 : p + 1; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsForbiddenInName(char c) { return std::strchr("/:;,*?\"<>|", c) != nullptr; }

bool EqualsNoCase(const char *a, int length, const char *b) {
  for (int i = 0; i < length; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i] || b[i] == 0) return false;
  }
  return b[length] == 0;
}

}  // namespace

int ApiIsAlphanumeric(const char *text) {
  if (!text) return 0;
  for (const char *p = text; *p; ++p)
    if (!IsAsciiLetter(*p) && !IsAsciiDigit(*p)) return 0;
  return 1;
}

int ApiIsValidFileNameEx(const char *text, int allowBackslash) {
  if (!text) return 0;
  for (const char *p = text; *p; p = Next(p)) {
    if (IsLead(*p)) continue;
    if (IsForbiddenInName(*p) || (*p == '\\' && !allowBackslash)) return 0;
  }
  return 1;
}

int ApiIsValidFileName(const char *text) { return ApiIsValidFileNameEx(text, 0); }

int ApiIsValidPath(const char *text) {
  if (!text) return 0;
  if (text[0] && text[1] == ':' && IsAsciiLetter(text[0])) text += 2;
  return ApiIsValidFileNameEx(text, 1);
}

const char *ApiFindFileNamePart(const char *text) {
  if (!text) return nullptr;
  const char *part = text;
  for (const char *p = text; *p; p = Next(p))
    if (*p == '\\') part = p + 1;
  return part;
}

const char *ApiFindExtensionPart(const char *text, int *length) {
  if (length) *length = 0;
  if (!text) return nullptr;
  const char *dot = nullptr;
  for (const char *p = ApiFindFileNamePart(text); *p; p = Next(p))
    if (*p == '.') dot = p;
  if (!dot) return text;
  if (length) *length = static_cast<int>(std::strlen(dot + 1));
  return dot + 1;
}

int ApiIsOverlayFileName(const char *text) {
  if (!ApiIsValidPath(text) || !ApiIsValidFileName(ApiFindFileNamePart(text))) return 0;
  int length = 0;
  const char *extension = ApiFindExtensionPart(text, &length);
  return EqualsNoCase(extension, length, "npo") ? 1 : 0;
}

int ApiHasCharacter(const char *text, char character) {
  if (!text) return 0;
  for (const char *p = text; *p; p = Next(p))
    if (!IsLead(*p) && *p == character) return 1;
  return 0;
}

int ApiIsKind1To3(uint32_t kind) { return kind >= 1 && kind <= 3 ? 1 : 0; }

int ApiGetShortPath(const char *path, char *out) {
  if (!path || !out) return 0;
  lstrcpynA(out, path, kShortPathBytes);
  return 1;
}

void ApiCopyNarrow(char *out, uint32_t width, const char *text) {
  if (!out || width == 0) return;
  std::memset(out, 0, width);
  if (!text) return;
  uint32_t n = 0;
  for (const char *p = text; *p;) {
    const uint32_t step = IsLead(*p) && p[1] ? 2 : 1;
    if (n + step >= width) break;
    n += step;
    p += step;
  }
  std::memcpy(out, text, n);
}
