// The tokenizer of PJL texts: the queries devdata builds and the replies a
// printer sends back through the status monitor. Replies are outside input:
// the tokenizer reads only up to the data length or the first NUL, never
// writes past a token buffer and finishes on any byte sequence.
#pragma once

#include <cstddef>

// Token kinds; 0 is the tokenizer's own "no word here".
enum PatTokenKind : int {
  kPatTokenNone = 0,
  kPatTokenPjl = 1,           // "@PJL"
  kPatTokenCommand = 2,       // "INFO", "INQUIRE"
  kPatTokenLineEnd = 3,       // a line feed
  kPatTokenCategory = 4,      // "CONFIG", "INTRAY1SIZE"
  kPatTokenCategoryColon = 5, // a category followed by ':'
  kPatTokenCategoryWord = 6,  // a word after a category's ':'
  kPatTokenCategoryValue = 7, // a value after a category's '='
  kPatTokenLineName = 8,      // a reply line's name, spaces allowed
  kPatTokenLineValue = 9,     // a value after a line name's '='
  kPatTokenCount = 10,        // the count inside '[' and ']'
  kPatTokenAttribute = 11,    // an attribute inside the brackets
  kPatTokenItem = 12,         // an enumerated item after a tab
  kPatTokenItemValue = 13,    // a value after an item's '='
  kPatTokenFormFeed = 14,     // the end of a reply block
  kPatTokenTab = 15,
  kPatTokenEnd = 255,         // the end of the text
};

// ERROR_INVALID_DATA: a syntax error in the PJL text.
constexpr int kPatSyntaxError = 13;

// The tokenizer's states, each named for what it reads next.
enum PatTokenizerState : int {
  kPatStateFindPjl = 1,        // the next "@PJL" anywhere in the rest of the text
  kPatStateCommand = 2,        // the command word
  kPatStateCategory = 3,       // a category, then ':', '=' or the line's end
  kPatStateCategoryWord = 4,   // a word after a category's ':'
  kPatStateCategoryValue = 5,  // a value after a category's '='
  kPatStateCommandEnd = 6,     // the line feed that ends the command line
  kPatStateLineName = 7,       // a reply line's name
  kPatStateLineValue = 8,      // a value after a line name's '='
  kPatStateCount = 9,          // the count after '['
  kPatStateAttribute = 10,     // an attribute inside the brackets
  kPatStateLineEnd = 11,       // the line feed that ends a reply line
  kPatStateItemTab = 12,       // the tab before an enumerated item, or the form feed
  kPatStateItem = 13,          // an enumerated item
  kPatStateItemValue = 14,     // a value after an item's '='
};

// A token as a view into the text: valid as long as the text is.
struct PatToken {
  const char *text;
  size_t length;
  int kind;
};

struct PatTokenizer {
  const char *text;
  size_t end;  // the data length or the first NUL, whichever comes first
  size_t cursor;
  PatTokenizerState state;
};

// Cursor at the start of `length` bytes of text (which need not end in a
// NUL), kPatStateFindPjl.
void PatTokenInit(PatTokenizer &tokenizer, const char *text, size_t length);
// The next token, cut to size - 1 characters, and its kind; 0, or
// kPatSyntaxError (the state returns to kPatStateFindPjl). Once the end is reached every
// later call gives kind 255 and the cursor stays.
int PatNextToken(PatTokenizer &tokenizer, char *out, size_t size, int &kind);
// PatNextToken without the copy: the token stays in the text, cut to `cut`
// characters (then its trailing spaces dropped).
int PatNextTokenView(PatTokenizer &tokenizer, size_t cut, PatToken &token);
// One word where a token of kind `kind` is expected: a one-character token
// (end, tab, line feed, form feed) or a word of kind `kind`; kPatTokenNone
// when the cursor holds no word (a bare ':', '=', '[' or ']'), or holds a
// word where a one-character token is expected. The cursor then stays.
int PatReadWord(PatTokenizer &tokenizer, char *out, size_t size, int kind);
// Moves the cursor over spaces and carriage returns.
void PatSkipSpaces(PatTokenizer &tokenizer);
