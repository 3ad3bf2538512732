// The description file reader: splits the 8-bit text of a driver
// description into statements of up to four parts (keyword, option,
// qualifier, value) and offers the scanning operations with which the
// statement handlers take a value apart: words, numbers, quoted texts and
// the tokens of conditions and rule blocks.
//
// A statement is a line that begins with '*': the keyword, optionally an
// option and a qualifier word, then ':' and the value, which runs to the end
// of the line or, inside quotes, parentheses or braces, over several lines.
// The description is untrusted input: every part grows as needed, every
// scan stops at the end of its text, and no token is copied into a buffer
// it does not fit.
#pragma once

#include <cstddef>
#include <cstdint>

// Character classes of the reader.
enum CharClass : uint8_t {
  kClassDelimiter = 0x01,  // blanks, line ends and "#$%&'()*,./:;<=>?{|}
  kClassKeyword = 0x02,    // 0-9 A-Z a-z / @ [ \ ] ^ _ `
  kClassWord = 0x04,       // 0x21-0x7E except / and :
  kClassBlank = 0x10,      // tab, space
  kClassLineEnd = 0x20,    // line feed, carriage return
  kClassHex = 0x40,        // A-F a-f
  kClassDigit = 0x80,      // 0-9
};
uint8_t RulCharClass(unsigned char c);
inline bool RulIsClass(unsigned char c, uint8_t classes) { return (RulCharClass(c) & classes) != 0; }

// The file being read: a read-only view of all of it and a cursor.
struct DescriptionSource {
  const uint8_t *view;
  size_t size;
  size_t pos;
  bool mapped;              // the view is a file mapping, unmapped on close
  uint8_t previous;         // the byte read last (line counting)
  uint32_t line;            // line of the next byte, from 1
  uint32_t statementLine;   // line of the '*' of the statement read last
  // Why the last read gave kReadMalformed, and on which line; or, when it
  // gave kReadEnd inside a statement, why that statement was dropped.
  const char *problem;
  uint32_t problemLine;
  bool endedInStatement;    // the last read reached the end inside a statement
  bool leadByte[256];       // double-byte lead bytes of the ANSI code page
};

// Maps the file read-only (RulMapFile). 1 on success, 0 when the file cannot
// be opened, sized or mapped (an empty file cannot be mapped).
int RulOpenSource(DescriptionSource *source, const char16_t *path);
// A source over bytes the caller keeps alive (the checker, tests, fuzzing).
void RulOpenSourceBytes(DescriptionSource *source, const void *bytes, size_t size);
void RulCloseSource(DescriptionSource *source);

// One part of a statement. `size` bytes are held in `text`, which always
// has a NUL after them; `pos` is where the scanning operations below stand.
// A scan treats the first NUL as the end of the text.
struct StatementText {
  uint32_t limit;  // capacity in bytes (text holds limit + 1)
  uint32_t size;
  uint32_t pos;
  char *text;
};

// The four parts of a statement; one record serves a whole compilation.
struct DescriptionStatement {
  StatementText keyword;
  StatementText option;
  StatementText qualifier;
  StatementText value;
};

// Creates the four parts (1024 bytes each to start). 1, or 0 when memory
// fails (nothing is then left allocated).
int RulCreateStatement(DescriptionStatement *statement);
void RulFreeStatement(DescriptionStatement *statement);

// Results of RulReadStatement.
enum ReadResult : int {
  kReadStatement = 0,  // a statement was read
  kReadEnd = 1,        // end of the file (a statement the file ends inside is not handed out)
  kReadMalformed = 3,  // the statement was malformed and is dropped; reading may go on
  kReadNoMemory = 4,   // a part could not grow
};
// Reads the next statement. Lines that do not begin with '*', and comment
// lines beginning "*%", are skipped. After kReadMalformed the reader stands
// on the byte after the offending one.
int RulReadStatement(DescriptionStatement *statement, DescriptionSource *source);

// Scanning operations. Each starts at the text's `pos` and leaves it after
// what it took. RulNextWord writes a NUL over the byte that ends a word and
// a decoded quoted text is written over the quoted one, so a value is taken
// apart once.

// Skips blanks and line ends; null when nothing is left. A word starting
// with '*' loses it. The word runs to a blank, line end or delimiter (the
// terminator, 0 at the end), which is replaced by a NUL and stepped over.
char *RulNextWord(StatementText *text, char *terminator);
// Skips blanks and line ends and reads an optional '-' and decimal digits
// (0 without digits; wraps like 32-bit arithmetic on overflow). `following`
// gets the byte after the number (0 at the end), where `pos` stops.
// `digits` (optional) tells whether any digit was read.
int32_t RulNextInt(StatementText *text, char *following, bool *digits = nullptr);
// Moves past the next byte c; null when the text ends first (pos at the end).
char *RulSkipPast(StatementText *text, char c);
// Skips blanks and line ends; the byte there (0 at the end), not taken.
char RulPeekNonBlank(StatementText *text);
// Takes the next word without writing into the text: blanks and line ends
// are skipped, a leading '*' dropped, and the bytes up to a delimiter or the
// end copied into `buffer` with a NUL. The length, 0 when a delimiter or the
// end comes first (nothing is taken), -1 when the word does not fit
// `capacity` - 1 bytes (it is taken all the same: it is no known word).
int RulTakeWord(StatementText *text, char *buffer, size_t capacity);

// Decodes the next quoted text in place: from the first '"' to the closing
// one or the end, line ends dropped, '<' ... '>' hexadecimal (two adjacent
// hex digits give a byte, any other byte is skipped), '%' keeping the next
// byte as it is. Returns the decoded text (inside the statement text, NUL-
// terminated) and its length; null when nothing was decoded (pos then does
// not move). `following` gets the byte after the closing quote.
char *RulDecodeNextQuoted(StatementText *text, uint32_t *length, char *following);
// The same, as a new block of the settings library (CfgFree), or null.
char *RulNextQuotedText(StatementText *text, char *following);
// The same converted to UTF-16 (RulAnsiToWide), a new block, or null.
char16_t *RulNextQuotedWide(StatementText *text, char *following);

// Decimal value of all digits before the first blank, '=' or the end; any
// '-' among them makes it negative; other bytes are skipped ("Judge12" and
// "12=Name" both give 12).
int32_t RulParseNumber(const char *text);
// The text after the first '=', null when there is none.
const char *RulTextAfterEquals(const char *text);
// True when the text is not empty and every byte is a digit.
bool RulIsAllDigits(const char *text);

// A word table: rows {name, value} closed by a row whose name is null and
// whose value is the answer for an unknown word.
struct WordRow {
  const char *name;
  uint32_t value;
};
uint32_t RulLookupWord(const WordRow *table, const char *word);
// "True" 1, "False" 0, anything else 0.
uint32_t RulLookupBoolean(const char *word);
// True when the word is a row of the table (not the closing row).
bool RulIsKnownWord(const WordRow *table, const char *word);

// Tokens of conditions and rule blocks. A token is copied into a buffer of
// kTokenCapacity bytes; a longer one is taken whole and reported as
// kTokenTooLong with an empty buffer, which its users treat as an unknown
// word. Every byte taken into a token is overwritten with a space.
inline constexpr size_t kTokenCapacity = 144;
enum TokenKind : int {
  kTokenOther = 0,     // any other byte, or the end (empty token)
  kTokenName = 1,      // a run of keyword bytes
  kTokenNumber = 2,    // digits not followed by a keyword byte
  kTokenOperator = 3,  // the longest run of = ! & | > <
  kTokenBracket = 4,   // ( ) { }
  kTokenTooLong = 5,   // a name, number or operator run too long to copy
};
int RulScanToken(StatementText *text, char *token);
