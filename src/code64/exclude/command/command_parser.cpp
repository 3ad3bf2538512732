// Command lines of the command-string interface, byte by byte (bytes from
// 0x80 are token material, so double-byte text passes whole), and the
// growable text the answers are built in.
#include <cstring>

#include "command/command_text.hpp"
#include "core/model_database.hpp"

namespace {

constexpr uint32_t kTextStep = 4096;

bool IsBlank(char c) { return c == '\t' || c == ' '; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

const char *SkipBlanks(const char *p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// A token up to NUL, blank or line end into out → past it, null when it is
// empty or longer than the buffer holds.
const char *Token(const char *p, char *out) {
  int n = 0;
  while (*p && !IsBlank(*p) && !IsLineEnd(*p)) {
    if (n == kExcTokenBytes - 1) return nullptr;
    out[n++] = *p++;
  }
  out[n] = 0;
  return n ? p : nullptr;
}

}  // namespace

int ExcParseLine(const char *text, char *name, char *value) {
  name[0] = value[0] = 0;
  const char *p = SkipBlanks(text);
  if (!*p) return 0;
  if (std::strncmp(p, "@PJL", 4) != 0) return -1;
  p = SkipBlanks(p + 4);
  if (std::strncmp(p, "SET", 3) != 0) return -1;
  p = Token(SkipBlanks(p + 3), name);
  if (!p) return -1;
  p = SkipBlanks(p);
  if (*p != '=') return -1;
  p = Token(SkipBlanks(p + 1), value);
  if (!p) return -1;
  p = SkipBlanks(p);
  if (p[0] != '\r' || p[1] != '\n') return -1;
  return static_cast<int>(p + 2 - text);
}

void ExcLookUpValue(const char *text, const char *name, char *value) {
  value[0] = 0;
  if (!text) return;
  char lineName[kExcTokenBytes];
  char lineValue[kExcTokenBytes];
  for (const char *p = text;;) {
    const int n = ExcParseLine(p, lineName, lineValue);
    if (n <= 0) return;
    if (std::strcmp(lineName, name) == 0) {
      std::memcpy(value, lineValue, std::strlen(lineValue) + 1);
      return;
    }
    p += n;
  }
}

bool ExcTextInit(ExcText &text) {
  text = ExcText{};
  text.bytes = static_cast<char *>(CfgAlloc(kTextStep));
  if (!text.bytes) {
    text.failed = true;
    return false;
  }
  text.capacity = kTextStep;
  return true;
}

void ExcTextFree(ExcText &text) {
  CfgFree(text.bytes);
  text = ExcText{};
}

namespace {

// Room for n more bytes and a NUL.
bool Reserve(ExcText &text, uint32_t n) {
  if (text.failed || !text.bytes) return false;
  uint64_t capacity = text.capacity;
  while (capacity < static_cast<uint64_t>(text.length) + n + 1) capacity += kTextStep;
  if (capacity == text.capacity) return true;
  if (capacity > 0x7fffffff) return text.failed = true, false;
  auto *grown = static_cast<char *>(CfgAlloc(static_cast<size_t>(capacity)));
  if (!grown) return text.failed = true, false;
  std::memcpy(grown, text.bytes, text.length + 1);
  CfgFree(text.bytes);
  text.bytes = grown;
  text.capacity = static_cast<uint32_t>(capacity);
  return true;
}

}  // namespace

bool ExcTextAppend(ExcText &text, const char *string) {
  const auto n = static_cast<uint32_t>(std::strlen(string));
  if (!Reserve(text, n)) return false;
  std::memcpy(text.bytes + text.length, string, n + 1);
  text.length += n;
  return true;
}

bool ExcTextAppendEnd(ExcText &text) {
  if (!Reserve(text, 1)) return false;
  text.bytes[text.length] = 0;
  ++text.length;
  text.bytes[text.length] = 0;
  return true;
}

bool ExcTextAppendLine(ExcText &text, const char *name, const char *value) {
  return ExcTextAppend(text, "@PJL SET ") && ExcTextAppend(text, name) && ExcTextAppend(text, " = ") &&
         ExcTextAppend(text, value) && ExcTextAppend(text, " \r\n");
}
