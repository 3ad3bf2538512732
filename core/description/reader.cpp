// Reading the description file statement by statement: sources, the four
// statement parts and the statement splitter.
#include "core/description/reader.hpp"

#include <cstring>

#include "core/description/data_file.hpp"
#include "core/model_database.hpp"
#include "plat/text.h"

namespace {

// A part never grows past this (a larger statement is treated as memory
// exhaustion, which ends the compilation).
constexpr uint32_t kPartLimitMax = 1u << 30;
// Each part starts with room for 1024 bytes plus a terminating 0. Append doubles it (2048, 4096,
// …) and refuses to grow once the limit has reached 2^30.
constexpr uint32_t kPartStart = 1024;

constexpr bool InRange(unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// A byte may belong to several classes. '/' is a delimiter and a keyword byte but not a word byte,
// and ':' is a delimiter only, so word runs stop at either. Bytes 0x80 and above get no class.
constexpr uint8_t ClassOf(unsigned c) {
  uint8_t cls = 0;
  const char *delimiters = "\t\n\r \"#$%&'()*,./:;<=>?{|}";
  for (const char *d = delimiters; *d; ++d)
    if (static_cast<unsigned char>(*d) == c) cls |= kClassDelimiter;
  if (InRange(c, '0', '9') || InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') || c == '/' || c == '@' ||
      InRange(c, '[', '`'))
    cls |= kClassKeyword;
  if (InRange(c, 0x21, 0x7e) && c != '/' && c != ':') cls |= kClassWord;
  if (c == '\t' || c == ' ') cls |= kClassBlank;
  if (c == '\n' || c == '\r') cls |= kClassLineEnd;
  if (InRange(c, 'A', 'F') || InRange(c, 'a', 'f')) cls |= kClassHex;
  if (InRange(c, '0', '9')) cls |= kClassDigit;
  return cls;
}

struct ClassTable {
  uint8_t cls[256];
};
// Built at compile time, so each lookup indexes 256 entries by byte.
constexpr ClassTable MakeClassTable() {
  ClassTable table{};
  for (unsigned c = 0; c < 256; ++c) table.cls[c] = ClassOf(c);
  return table;
}
constexpr ClassTable kClasses = MakeClassTable();

// The next byte, or -1 at the end; keeps the line count.
int Take(DescriptionSource *s) {
  // CR counts a line, and LF counts one only when not right after CR. So "\r\n" adds 1 and
  // "\r\n\n" adds 2.
  if (s->pos >= s->size) return -1;
  const uint8_t c = s->view[s->pos++];
  if (c == '\r' || (c == '\n' && s->previous != '\r')) ++s->line;
  s->previous = c;
  return c;
}

// Does not advance and does not count lines.
int Peek(const DescriptionSource *s) { return s->pos < s->size ? s->view[s->pos] : -1; }

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }

// Moves past the next line end (or to the end of the file).
void SkipLine(DescriptionSource *s) {
  // The line end is taken too. For CRLF only the CR is taken here; the statement loop then skips
  // the LF as an empty line.
  for (int c = Take(s); c >= 0 && !IsLineEnd(c); c = Take(s)) {
  }
}

void SkipBlanks(DescriptionSource *s) {
  while (Peek(s) == ' ' || Peek(s) == '\t') Take(s);
}

// Keeps the buffer and its limit, so a part is reused across statements.
void ClearPart(StatementText *t) {
  t->size = 0;
  t->pos = 0;
  if (t->text) t->text[0] = '\0';
}

// Appends a byte, growing the part (doubling) when it is full.
bool Append(StatementText *t, int c) {
  // The new buffer gets one extra byte for the terminator. The old one is freed only after the
  // copy, so a failed allocation leaves the part intact, and the caller answers kReadNoMemory.
  if (t->size == t->limit) {
    if (t->limit >= kPartLimitMax) return false;
    const uint32_t limit = t->limit * 2;
    char *grown = static_cast<char *>(CfgAlloc(size_t{limit} + 1));
    if (!grown) return false;
    std::memcpy(grown, t->text, t->size);
    CfgFree(t->text);
    t->text = grown;
    t->limit = limit;
  }
  t->text[t->size++] = static_cast<char>(c);
  t->text[t->size] = '\0';
  return true;
}

// The line is passed in because the offending byte, already taken, may have been a line end that
// advanced s->line.
int Malformed(DescriptionSource *s, const char *why, uint32_t line) {
  s->problem = why;
  s->problemLine = line;
  return kReadMalformed;
}

// The file ended before the statement did.
int EndedInside(DescriptionSource *s, const char *why) {
  // Reported at the line where the statement began, not where the file ended.
  s->endedInStatement = true;
  s->problem = why;
  s->problemLine = s->statementLine;
  return kReadEnd;
}

// Reads a non-empty run of bytes of a class into the part; consumes the
// offending byte when the run is empty.
int ReadRun(DescriptionSource *s, StatementText *part, uint8_t cls, const char *why) {
  // Peek is checked first because -1 cannot index the table.
  while (Peek(s) >= 0 && (kClasses.cls[Peek(s)] & cls)) {
    if (!Append(part, Take(s))) return kReadNoMemory;
  }
  if (part->size > 0) return kReadStatement;
  if (Peek(s) < 0) return EndedInside(s, "the file ends inside a statement");
  // The offending byte is taken, so the next RulReadStatement resumes right after it.
  const uint32_t line = s->line;
  Take(s);
  return Malformed(s, why, line);
}

// The value: every byte up to the first line end outside quotes,
// parentheses and braces; that line end is taken but not kept.
int ReadValue(DescriptionSource *s, StatementText *value) {
  bool quoted = false;
  uint32_t parens = 0, braces = 0;
  for (;;) {
    // Read before Take so that a line-end byte is reported at its own line.
    const uint32_t line = s->line;
    const int c = Take(s);
    if (c < 0) return EndedInside(s, "the file ends before the statement's line end; the statement is dropped");
    // leadByte is true only for bytes 0x80 and above that are lead bytes in the code page. Taking
    // the trail byte unexamined keeps a trail equal to '"', '(' or a line end from changing the
    // state.
    if (s->leadByte[c]) {
      // A double-byte character: its second byte is taken unexamined.
      if (!Append(value, c)) return kReadNoMemory;
      const int trail = Take(s);
      if (trail < 0) return EndedInside(s, "the file ends inside a double-byte character");
      if (!Append(value, trail)) return kReadNoMemory;
      continue;
    }
    // Inside quotes, line ends are kept and do not end the value. The closing '"' is still
    // appended below.
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '%') {
        if (!Append(value, c)) return kReadNoMemory;
        const uint32_t escapedLine = s->line;
        const int escaped = Take(s);
        if (escaped < 0) return EndedInside(s, "the file ends inside a quoted text");
        if (IsLineEnd(escaped)) return Malformed(s, "'%' before a line end inside a quoted text", escapedLine);
        if (!Append(value, escaped)) return kReadNoMemory;
        continue;
      } else if (c == '(' || c == ')' || c == '{' || c == '}') {
        return Malformed(s, "parentheses and braces are not allowed inside a quoted text", line);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++parens;
    } else if (c == ')') {
      if (parens == 0) return Malformed(s, "')' closes no parenthesis", line);
      --parens;
    } else if (c == '{') {
      if (parens > 0) return Malformed(s, "'{' inside parentheses", line);
      ++braces;
    } else if (c == '}') {
      if (parens > 0) return Malformed(s, "'}' inside parentheses", line);
      if (braces == 0) return Malformed(s, "'}' closes no brace", line);
      --braces;
    } else if (IsLineEnd(c) && parens == 0 && braces == 0) {
      return kReadStatement;
    }
    if (!Append(value, c)) return kReadNoMemory;
  }
}

// limit matches the kPartStart + 1 bytes allocated in RulCreateStatement.
void InitPart(StatementText *t, char *text) {
  t->limit = kPartStart;
  t->size = 0;
  t->pos = 0;
  t->text = text;
}

}  // namespace

uint8_t RulCharClass(unsigned char c) { return kClasses.cls[c]; }

int RulOpenSource(DescriptionSource *source, const char16_t *path) {
  const void *view = nullptr;
  DWORD size = 0;
  // On failure the source is left unopened and 0 is answered.
  if (!RulMapFile(path, &view, &size)) return 0;
  RulOpenSourceBytes(source, view, size);
  // Only mapped views are unmapped by RulCloseSource.
  source->mapped = true;
  return 1;
}

void RulOpenSourceBytes(DescriptionSource *source, const void *bytes, size_t size) {
  // A null bytes pointer gives a size of 0, so the first Take answers -1.
  std::memset(source, 0, sizeof *source);
  source->view = static_cast<const uint8_t *>(bytes);
  source->size = bytes ? size : 0;
  source->line = 1;
  const UINT codePage = GetACP();
  // Lead bytes are decided by the ANSI code page at open time; entries below 0x80 stay false from
  // the memset.
  for (unsigned c = 0x80; c < 256; ++c) source->leadByte[c] = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(c)) != 0;
}

void RulCloseSource(DescriptionSource *source) {
  // Bytes given to RulOpenSourceBytes are never unmapped here; they stay with the caller.
  if (source->mapped && source->view) RulUnmapFile(source->view);
  source->view = nullptr;
  source->mapped = false;
}

int RulCreateStatement(DescriptionStatement *statement) {
  // The memset leaves every part not yet allocated with a null text before RulFreeStatement can
  // run on failure.
  std::memset(statement, 0, sizeof *statement);
  StatementText *parts[] = {&statement->keyword, &statement->option, &statement->qualifier, &statement->value};
  for (StatementText *part : parts) {
    char *text = static_cast<char *>(CfgAlloc(kPartStart + 1));
    if (!text) {
      RulFreeStatement(statement);
      return 0;
    }
    InitPart(part, text);
  }
  return 1;
}

void RulFreeStatement(DescriptionStatement *statement) {
  StatementText *parts[] = {&statement->keyword, &statement->option, &statement->qualifier, &statement->value};
  for (StatementText *part : parts) {
    CfgFree(part->text);
    part->text = nullptr;
    part->limit = part->size = part->pos = 0;
  }
}

// Every part and the problem fields are reset, so nothing carries over from the previous
// statement.
int RulReadStatement(DescriptionStatement *statement, DescriptionSource *s) {
  ClearPart(&statement->keyword);
  ClearPart(&statement->option);
  ClearPart(&statement->qualifier);
  ClearPart(&statement->value);
  s->problem = nullptr;
  s->problemLine = 0;
  s->endedInStatement = false;

  // A statement begins with '*' at the start of a line (or right after the
  // byte that made the previous one malformed); "*%" is a comment.
  for (;;) {
    // statementLine is set on each pass, so it ends as the line of the '*' that begins the
    // statement. Any other byte skips the rest of its line, so '*' counts only first on a line.
    s->statementLine = s->line;
    const int c = Take(s);
    if (c < 0) return kReadEnd;
    if (c == '*') {
      if (Peek(s) != '%') break;
      SkipLine(s);
    } else if (!IsLineEnd(c)) {
      SkipLine(s);
    }
  }

  // A keyword followed directly by a line end is a whole statement; that line end is taken.
  int result = ReadRun(s, &statement->keyword, kClassKeyword, "no keyword after '*'");
  if (result != kReadStatement) return result;
  if (Peek(s) < 0) return EndedInside(s, "the file ends before the statement's line end; the statement is dropped");
  if (IsLineEnd(Peek(s))) {
    Take(s);
    return kReadStatement;
  }
  SkipBlanks(s);
  // At most two words may come before ':' (an option, then a qualifier), each after optional
  // blanks.
  if (Peek(s) != ':') {
    result = ReadRun(s, &statement->option, kClassWord, "the keyword is followed by no option word or ':'");
    if (result != kReadStatement) return result;
    SkipBlanks(s);
    if (Peek(s) != ':') {
      result = ReadRun(s, &statement->qualifier, kClassWord, "the option is followed by no qualifier word or ':'");
      if (result != kReadStatement) return result;
      SkipBlanks(s);
    }
  }
  // Captured before Take so a line-end byte is reported at its own line.
  const uint32_t line = s->line;
  const int colon = Take(s);
  if (colon < 0) return EndedInside(s, "the file ends before the statement's line end; the statement is dropped");
  if (colon != ':') return Malformed(s, "a statement has at most an option and a qualifier before its ':'", line);
  SkipBlanks(s);
  return ReadValue(s, &statement->value);
}
