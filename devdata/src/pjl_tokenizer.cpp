// The fourteen-state PJL tokenizer.
//
// Where the reply text leaves the states without a rule (a character after
// a line name other than a line feed, '[' or '='; a bracket, colon or equals
// sign where a word must stand; a word where a line end must stand; a value
// not followed by a line feed), the current reply block is abandoned: the
// state returns to 1, which resumes at the next "@PJL". A form feed where a
// line end is expected, or right after a command line, ends the block the
// same way. The syntax errors of a wrong token kind (a line feed where a
// word must stand, the end of the text inside a block) stop the caller's
// reading with kPatSyntaxError.
#include "pjl_tokenizer.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kPjl[] = "@PJL";
constexpr size_t kPjlLength = sizeof kPjl - 1;

// The kind each state expects; state 12 takes a tab or a form feed.
constexpr int kExpected[15] = {0,
                               kPatTokenPjl,
                               kPatTokenCommand,
                               kPatTokenCategory,
                               kPatTokenCategoryWord,
                               kPatTokenCategoryValue,
                               kPatTokenLineEnd,
                               kPatTokenLineName,
                               kPatTokenLineValue,
                               kPatTokenCount,
                               kPatTokenAttribute,
                               kPatTokenLineEnd,
                               kPatTokenTab,
                               kPatTokenItem,
                               kPatTokenItemValue};

bool single_character_kind(int kind) {
  return kind == kPatTokenLineEnd || kind == kPatTokenFormFeed || kind == kPatTokenTab;
}

// What ends a word, by byte: kEndsAnyWord the line and block marks and the
// separators, kEndsPlainWord a space, which a line name may hold. A form
// feed ends a word too, so that a block's last word never runs into the
// next block.
constexpr uint8_t kEndsAnyWord = 1;
constexpr uint8_t kEndsPlainWord = 2;
constexpr std::array<uint8_t, 256> kWordEnds = [] {
  std::array<uint8_t, 256> ends{};
  for (const char c : {'\n', '\r', ':', '=', '[', ']', '\f'}) ends[static_cast<unsigned char>(c)] = kEndsAnyWord;
  ends[static_cast<unsigned char>(' ')] = kEndsPlainWord;
  return ends;
}();

// The end marks that stop a word of the kind.
uint8_t word_stops(int kind) { return kind == kPatTokenLineName ? kEndsAnyWord : kEndsAnyWord | kEndsPlainWord; }

void put_token(char *out, size_t size, const char *from, size_t length) {
  if (size == 0) return;
  if (length > size - 1) length = size - 1;
  while (length > 0 && from[length - 1] == ' ') --length;
  for (size_t i = 0; i < length; ++i) out[i] = from[i];  // at most 32 bytes: no call
  out[length] = '\0';
}

void skip_spaces(PatTokenizer &t) {
  while (t.cursor < t.end && (t.text[t.cursor] == ' ' || t.text[t.cursor] == '\r')) ++t.cursor;
}

// The character the cursor holds after spaces and carriage returns; -1 at
// the end.
int peek(PatTokenizer &t) {
  skip_spaces(t);
  return t.cursor < t.end ? static_cast<unsigned char>(t.text[t.cursor]) : -1;
}

bool skip_if(PatTokenizer &t, char c) {
  if (peek(t) != static_cast<unsigned char>(c)) return false;
  ++t.cursor;
  return true;
}

// State 1: the next "@PJL" anywhere in the rest of the text.
void find_pjl(PatTokenizer &t, char *out, size_t size, int &kind) {
  for (size_t at = t.cursor; at + kPjlLength <= t.end; ++at) {
    if (t.text[at] == '@' && std::memcmp(t.text + at, kPjl, kPjlLength) == 0) {
      t.cursor = at + kPjlLength;
      t.state = 2;
      put_token(out, size, kPjl, kPjlLength);
      kind = kPatTokenPjl;
      return;
    }
  }
  t.cursor = t.end;
  put_token(out, size, "", 0);
  kind = kPatTokenEnd;
}

// The state after a token of the expected kind was read in `state`.
int next_state(PatTokenizer &t, int state, int &kind) {
  switch (state) {
    case 2:
      return 3;
    case 3:
      if (skip_if(t, ':')) {
        kind = kPatTokenCategoryColon;
        return 4;
      }
      return skip_if(t, '=') ? 5 : 6;
    case 4:
      return 3;
    case 5:
      return 6;
    case 6: {
      const int c = peek(t);
      if (c == '@' || c == 0x1B) return 1;
      return c == '\f' ? 12 : 7;  // an empty answer closes its block
    }
    case 7:
      if (peek(t) == '\n') return 11;
      if (skip_if(t, '[')) return 9;
      if (skip_if(t, '=')) return 8;
      return 1;  // no rule: abandon the block
    case 8:
      return skip_if(t, '[') ? 9 : 11;
    case 9:
      return 10;
    case 10:
      return skip_if(t, ']') ? 11 : 10;
    case 11: {
      const int c = peek(t);
      if (c == '@') return 1;
      return c == '\t' || c == '\f' ? 12 : 7;
    }
    case 13:
      if (skip_if(t, '=')) return 14;
      return peek(t) == '\n' ? 11 : 14;
    case 14:
      return peek(t) == '\n' ? 11 : 1;
    default:
      return 1;
  }
}

}  // namespace

void PatTokenInit(PatTokenizer &t, const char *text, size_t length) {
  const void *nul = text == nullptr ? nullptr : std::memchr(text, '\0', length);
  t.text = text;
  t.end = text == nullptr ? 0 : nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : length;
  t.cursor = 0;
  t.state = 1;
}

void PatSkipSpaces(PatTokenizer &t) { skip_spaces(t); }

int PatReadWord(PatTokenizer &t, char *out, size_t size, int kind) {
  skip_spaces(t);
  if (size != 0) out[0] = '\0';
  if (t.cursor >= t.end) return kPatTokenEnd;
  const char c = t.text[t.cursor];
  const int single = c == '\t' ? kPatTokenTab : c == '\n' ? kPatTokenLineEnd : c == '\f' ? kPatTokenFormFeed : 0;
  if (single != 0) {
    put_token(out, size, t.text + t.cursor, 1);
    ++t.cursor;
    return single;
  }
  if (single_character_kind(kind)) return kPatTokenNone;
  size_t start = t.cursor;
  size_t stop = start;
  if (c == '"') {
    start = stop = t.cursor + 1;
    const void *quote = std::memchr(t.text + start, '"', t.end - start);
    stop = quote != nullptr ? static_cast<size_t>(static_cast<const char *>(quote) - t.text) : t.end;
    t.cursor = stop < t.end ? stop + 1 : t.end;
  } else {
    const uint8_t stops = word_stops(kind);
    while (stop < t.end && (kWordEnds[static_cast<unsigned char>(t.text[stop])] & stops) == 0) ++stop;
    if (stop == start) return kPatTokenNone;
    t.cursor = stop;
  }
  put_token(out, size, t.text + start, stop - start);
  skip_spaces(t);
  return kind;
}

int PatNextToken(PatTokenizer &t, char *out, size_t size, int &kind) {
  for (;;) {
    if (t.state < 1 || t.state > 14) t.state = 1;
    if (t.state == 1) {
      find_pjl(t, out, size, kind);
      return 0;
    }
    const int state = t.state;
    kind = PatReadWord(t, out, size, kExpected[state]);
    if (kind == kPatTokenNone) {  // nothing to read here: abandon the block
      t.state = 1;
      continue;
    }
    // A line feed ends a command or category line early.
    if (kind == kPatTokenLineEnd && (state == 2 || state == 3 || state == 5)) {
      t.state = 1;
      return 0;
    }
    // A form feed where a line end is due closes the block.
    if (kind == kPatTokenFormFeed && (state == 6 || state == 11 || state == 12)) {
      t.state = 1;
      return 0;
    }
    if (state == 12 && kind == kPatTokenTab) {
      t.state = 13;
      return 0;
    }
    if (kind != kExpected[state]) {
      t.state = 1;
      return kPatSyntaxError;
    }
    t.state = next_state(t, state, kind);
    return 0;
  }
}
