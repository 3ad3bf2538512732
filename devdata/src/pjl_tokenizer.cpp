// The fourteen-state PJL tokenizer's entry points; its steps, and where a
// reply block is abandoned, are in pjl_token_steps.hpp.
#include "pjl_tokenizer.hpp"

#include <cstring>

#include "pjl_token_steps.hpp"

using pat_pjl::copy_token;
using pat_pjl::cut_of;
using pat_pjl::keep_cursor;
using pat_pjl::Scan;
using pat_pjl::scan_of;

void PatTokenInit(PatTokenizer &t, const char *text, size_t length) {
  // end is the first NUL within `length` bytes, else `length`, and 0 for a null text; for "AB\0C"
  // with length 4 it is 2, so nothing from the NUL on is tokenized.
  const void *nul = text == nullptr ? nullptr : std::memchr(text, '\0', length);
  t.text = text;
  t.end = text == nullptr ? 0 : nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : length;
  t.cursor = 0;
  t.state = kPatStateFindPjl;
}

void PatSkipSpaces(PatTokenizer &t) {
  Scan scan = scan_of(t);
  pat_pjl::skip_spaces(scan);
  keep_cursor(t, scan);
}

// The word is read as a view cut to cut_of(size), the cursor is written back, and only then is the
// view copied into `out`.
int PatReadWord(PatTokenizer &t, char *out, size_t size, int kind) {
  PatToken token{};
  Scan scan = scan_of(t);
  kind = pat_pjl::read_word(scan, cut_of(size), kind, token);
  keep_cursor(t, scan);
  copy_token(token, out, size);
  return kind;
}

int PatNextToken(PatTokenizer &t, char *out, size_t size, int &kind) {
  PatToken token{};
  Scan scan = scan_of(t);
  const int error = pat_pjl::next_token(t, scan, cut_of(size), token);
  keep_cursor(t, scan);
  copy_token(token, out, size);
  kind = token.kind;
  return error;
}

// Shares next_token with PatNextToken, but the token stays a view into the text, so no buffer is
// written.
int PatNextTokenView(PatTokenizer &t, size_t cut, PatToken &token) {
  Scan scan = scan_of(t);
  const int error = pat_pjl::next_token(t, scan, cut, token);
  keep_cursor(t, scan);
  return error;
}
