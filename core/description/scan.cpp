// Scanning a statement part: words, numbers, quoted texts, tokens of
// conditions and rule blocks, and the small word tables.
#include <cstring>

#include "core/conversions.hpp"
#include "core/description/reader.hpp"
#include "core/model_database.hpp"

namespace {

char At(const StatementText *t) { return t->text[t->pos]; }

// Steps over blank and line-end bytes only. The text is NUL-terminated, so At returns '\0' at the
// end and this loop and every other scan loop stops there.
void SkipBlanksAndLineEnds(StatementText *t) {
  while (At(t) && RulIsClass(static_cast<unsigned char>(At(t)), kClassBlank | kClassLineEnd)) ++t->pos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the value of a hex digit in either case, or -1 for any other byte. The hex runs between
// '<' and '>' in quoted text use it.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The c && test is needed because strchr also finds the terminator of its set, so a NUL byte would
// otherwise count as an operator and run past the end.
bool IsOperatorByte(char c) { return c && std::strchr("=!&|><", c) != nullptr; }

bool IsKeywordByte(char c) { return c && RulIsClass(static_cast<unsigned char>(c), kClassKeyword); }

// The terminating row's value 0 is what RulLookupWord returns for any unlisted word, so
// RulLookupBoolean reads an unknown word as False.
const WordRow kBooleanWords[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};

}  // namespace

// Splits the text in place: the delimiter that ends the word is overwritten with NUL and passed
// back through terminator, so the returned pointer is a C string inside the text. A leading '*' is
// dropped. The result is null only at the end of the text; the word is empty when a delimiter
// comes at once.
char *RulNextWord(StatementText *t, char *terminator) {
  *terminator = '\0';
  SkipBlanksAndLineEnds(t);
  if (!At(t)) return nullptr;
  if (At(t) == '*') ++t->pos;
  char *word = t->text + t->pos;
  while (At(t) && !RulIsClass(static_cast<unsigned char>(At(t)), kClassDelimiter)) ++t->pos;
  *terminator = At(t);
  if (At(t)) {
    t->text[t->pos] = '\0';
    ++t->pos;
  }
  return word;
}

// There is no overflow check: the digits accumulate modulo 2^32. "-12x" gives -12 with following
// 'x' and digits true. A lone "-" gives 0 with digits false, and the '-' is consumed.
int32_t RulNextInt(StatementText *t, char *following, bool *digits) {
  SkipBlanksAndLineEnds(t);
  bool negative = false;
  if (At(t) == '-') {
    negative = true;
    ++t->pos;
  }
  uint32_t value = 0;
  bool any = false;
  while (IsDigit(At(t))) {
    value = value * 10u + static_cast<uint32_t>(At(t) - '0');
    any = true;
    ++t->pos;
  }
  if (following) *following = At(t);
  if (digits) *digits = any;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// The result points just past c. When c is absent it is null, and pos is left at the end of the
// text.
char *RulSkipPast(StatementText *t, char c) {
  while (At(t) && At(t) != c) ++t->pos;
  if (!At(t)) return nullptr;
  ++t->pos;
  return t->text + t->pos;
}

char RulPeekNonBlank(StatementText *t) {
  SkipBlanksAndLineEnds(t);
  return At(t);
}

// Copies the word instead of splitting the text, so the text stays intact and can be read again.
// An empty word returns 0. A word that does not fit returns -1, leaves buffer empty and still
// moves pos past the word. With capacity 4, "abcd" needs 5 bytes, so the result is -1.
int RulTakeWord(StatementText *t, char *buffer, size_t capacity) {
  if (capacity) buffer[0] = '\0';
  SkipBlanksAndLineEnds(t);
  if (At(t) == '*') ++t->pos;
  const uint32_t start = t->pos;
  while (At(t) && !RulIsClass(static_cast<unsigned char>(At(t)), kClassDelimiter)) ++t->pos;
  const size_t length = t->pos - start;
  if (length == 0) return 0;
  if (length + 1 > capacity) return -1;
  std::memcpy(buffer, t->text + start, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// strchr finds the opening quote anywhere after pos, passing over whatever text comes first.
// Decoding rewrites the text in place: line ends are dropped, '<' starts hex pairs that run until
// '>', '%' copies the byte after it literally, and every other byte is copied as it stands. For
// example, "3f" inside <> becomes the single byte 3*16+15.
char *RulDecodeNextQuoted(StatementText *t, uint32_t *length, char *following) {
  *length = 0;
  *following = '\0';
  const char *open = std::strchr(t->text + t->pos, '"');
  if (!open) return nullptr;
  const uint32_t start = static_cast<uint32_t>(open - t->text);
  uint32_t read = start + 1, write = start;
  bool hex = false, closed = false;
  // The decoded bytes never outrun the bytes read, so they are written over
  // the quoted text from its opening quote on.
  while (t->text[read]) {
    const char c = t->text[read];
    if (c == '"') {
      ++read;
      closed = true;
      break;
    }
    if (c == '\r' || c == '\n') {
      ++read;
    } else if (hex) {
      // The second digit is read only when the first is valid. In hex mode, a lone digit or any
      // other byte is passed over one byte at a time.
      const int high = HexValue(c), low = high >= 0 ? HexValue(t->text[read + 1]) : -1;
      if (c == '>') {
        hex = false;
        ++read;
      } else if (low >= 0) {
        t->text[write++] = static_cast<char>(high * 16 + low);
        read += 2;
      } else {
        ++read;
      }
    } else if (c == '<') {
      hex = true;
      ++read;
    } else if (c == '%') {
      // A '%' that is the last byte of the text skips only itself.
      if (t->text[read + 1]) t->text[write++] = t->text[read + 1];
      read += t->text[read + 1] ? 2 : 1;
    } else {
      t->text[write++] = c;
      ++read;
    }
  }
  *following = closed ? t->text[read] : '\0';
  *length = write - start;
  // A quoted text that decodes to nothing returns null and leaves pos unchanged, so "" reads the
  // same as no quoted text at all.
  if (*length == 0) return nullptr;
  // Because write starts one byte behind read and never catches up, this NUL lands on bytes that
  // were already read.
  t->text[write] = '\0';
  t->pos = read;
  return t->text + start;
}

char *RulNextQuotedText(StatementText *t, char *following) {
  uint32_t length = 0;
  const char *decoded = RulDecodeNextQuoted(t, &length, following);
  if (!decoded) return nullptr;
  char *copy = static_cast<char *>(CfgAlloc(size_t{length} + 1));
  if (copy) std::memcpy(copy, decoded, length);
  return copy;
}

// Returns null when there is no non-empty quoted text. The length+1 passed to the conversion
// includes the NUL written by the decoder.
char16_t *RulNextQuotedWide(StatementText *t, char *following) {
  uint32_t length = 0;
  const char *decoded = RulDecodeNextQuoted(t, &length, following);
  if (!decoded) return nullptr;
  // Every UTF-16 unit takes at least one byte of the code page.
  char16_t *wide = static_cast<char16_t *>(CfgAlloc((size_t{length} + 1) * sizeof(char16_t)));
  if (wide) RulAnsiToWide(wide, decoded, static_cast<int>(length) + 1);
  return wide;
}

// Scans up to the first blank, tab or '='. It takes digits wherever they appear, ignores other
// bytes, and any '-' makes the result negative: "12=Letter" gives 12, "Item3" gives 3 and "a-1b2"
// gives -12. Null, or text with no digits, gives 0, the same as "0".
int32_t RulParseNumber(const char *text) {
  if (!text) return 0;
  uint32_t value = 0;
  bool negative = false;
  for (const char *p = text; *p && *p != ' ' && *p != '\t' && *p != '='; ++p) {
    if (IsDigit(*p)) value = value * 10u + static_cast<uint32_t>(*p - '0');
    else if (*p == '-') negative = true;
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

const char *RulTextAfterEquals(const char *text) {
  const char *equals = text ? std::strchr(text, '=') : nullptr;
  return equals ? equals + 1 : nullptr;
}

// Null and the empty string are not all digits.
bool RulIsAllDigits(const char *text) {
  if (!text || !*text) return false;
  for (const char *p = text; *p; ++p)
    if (!IsDigit(*p)) return false;
  return true;
}

// Searches linearly up to the row whose name is null. An unknown or null word returns that
// sentinel row's value, so the last row of each table sets its default.
uint32_t RulLookupWord(const WordRow *table, const char *word) {
  const WordRow *row = table;
  for (; row->name; ++row)
    if (word && std::strcmp(row->name, word) == 0) return row->value;
  return row->value;
}

// Lets callers tell an unknown word apart from a known word whose value equals the table's
// default.
bool RulIsKnownWord(const WordRow *table, const char *word) {
  for (const WordRow *row = table; row->name; ++row)
    if (word && std::strcmp(row->name, word) == 0) return true;
  return false;
}

uint32_t RulLookupBoolean(const char *word) { return RulLookupWord(kBooleanWords, word); }

// A run of digits is a number, and a run of keyword bytes is a name. Each of ( ) { } is a bracket,
// and a run of operator bytes is an operator. Any other single byte, such as ',', is kTokenOther
// with a one-byte token. At the end the result is kTokenOther with an empty token. An overlong
// token is kTokenTooLong and its buffer stays empty.
int RulScanToken(StatementText *t, char *token) {
  token[0] = '\0';
  SkipBlanksAndLineEnds(t);
  const uint32_t start = t->pos;
  const char c = At(t);
  if (!c) return kTokenOther;
  int kind = kTokenOther;
  uint32_t end = start + 1;
  if (IsDigit(c)) {
    end = start;
    while (IsDigit(t->text[end])) ++end;
    // "12ab" is a name, not a number.
    if (IsKeywordByte(t->text[end])) {
      while (IsKeywordByte(t->text[end])) ++end;
      kind = kTokenName;
    } else {
      kind = kTokenNumber;
    }
  } else if (IsKeywordByte(c)) {
    end = start;
    while (IsKeywordByte(t->text[end])) ++end;
    kind = kTokenName;
  } else if (c == '(' || c == ')' || c == '{' || c == '}') {
    kind = kTokenBracket;
  } else if (IsOperatorByte(c)) {
    end = start;
    while (IsOperatorByte(t->text[end])) ++end;
    kind = kTokenOperator;
  }
  const size_t length = end - start;
  if (length < kTokenCapacity) {
    std::memcpy(token, t->text + start, length);
    token[length] = '\0';
  } else {
    kind = kTokenTooLong;
  }
  // The scanned bytes are overwritten with spaces, so a later scan or RulPeekNonBlank sees them as
  // blanks. Tokens are consumed, not just passed over.
  std::memset(t->text + start, ' ', length);
  t->pos = end;
  return kind;
}
