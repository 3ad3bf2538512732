// A plain PJL tokenizer that reads a byte at a time and copies every token,
// kept as the reference the library's tokenizer must agree with token by
// token (kind, text, cursor, state) on any text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pjl_tokenizer.hpp"

namespace plain_pjl {


constexpr char kPjl[] = "@PJL";
constexpr size_t kPjlLength = sizeof kPjl - 1;

// The kind each state expects, by state; kPatStateItemTab takes a tab or
// a form feed.
constexpr int kExpected[kPatStateItemValue + 1] = {
    0,
    kPatTokenPjl,            // kPatStateFindPjl
    kPatTokenCommand,        // kPatStateCommand
    kPatTokenCategory,       // kPatStateCategory
    kPatTokenCategoryWord,   // kPatStateCategoryWord
    kPatTokenCategoryValue,  // kPatStateCategoryValue
    kPatTokenLineEnd,        // kPatStateCommandEnd
    kPatTokenLineName,       // kPatStateLineName
    kPatTokenLineValue,      // kPatStateLineValue
    kPatTokenCount,          // kPatStateCount
    kPatTokenAttribute,      // kPatStateAttribute
    kPatTokenLineEnd,        // kPatStateLineEnd
    kPatTokenTab,            // kPatStateItemTab
    kPatTokenItem,           // kPatStateItem
    kPatTokenItemValue,      // kPatStateItemValue
};

inline bool single_character_kind(int kind) {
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
inline uint8_t word_stops(int kind) { return kind == kPatTokenLineName ? kEndsAnyWord : kEndsAnyWord | kEndsPlainWord; }

inline void put_token(char *out, size_t size, const char *from, size_t length) {
  if (size == 0) return;
  if (length > size - 1) length = size - 1;
  while (length > 0 && from[length - 1] == ' ') --length;
  for (size_t i = 0; i < length; ++i) out[i] = from[i];  // at most 32 bytes: no call
  out[length] = '\0';
}

inline void skip_spaces(PatTokenizer &t) {
  while (t.cursor < t.end && (t.text[t.cursor] == ' ' || t.text[t.cursor] == '\r')) ++t.cursor;
}

// The character the cursor holds after spaces and carriage returns; -1 at
// the end.
inline int peek(PatTokenizer &t) {
  skip_spaces(t);
  return t.cursor < t.end ? static_cast<unsigned char>(t.text[t.cursor]) : -1;
}

inline bool skip_if(PatTokenizer &t, char c) {
  if (peek(t) != static_cast<unsigned char>(c)) return false;
  ++t.cursor;
  return true;
}

// kPatStateFindPjl: the next "@PJL" anywhere in the rest of the text.
inline void find_pjl(PatTokenizer &t, char *out, size_t size, int &kind) {
  for (size_t at = t.cursor; at + kPjlLength <= t.end; ++at) {
    if (t.text[at] == '@' && std::memcmp(t.text + at, kPjl, kPjlLength) == 0) {
      t.cursor = at + kPjlLength;
      t.state = kPatStateCommand;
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
inline PatTokenizerState next_state(PatTokenizer &t, PatTokenizerState state, int &kind) {
  switch (state) {
    case kPatStateCommand:
      return kPatStateCategory;
    case kPatStateCategory:
      if (skip_if(t, ':')) {
        kind = kPatTokenCategoryColon;
        return kPatStateCategoryWord;
      }
      return skip_if(t, '=') ? kPatStateCategoryValue : kPatStateCommandEnd;
    case kPatStateCategoryWord:
      return kPatStateCategory;
    case kPatStateCategoryValue:
      return kPatStateCommandEnd;
    case kPatStateCommandEnd: {
      const int c = peek(t);
      if (c == '@' || c == 0x1B) return kPatStateFindPjl;
      return c == '\f' ? kPatStateItemTab : kPatStateLineName;  // an empty answer closes its block
    }
    case kPatStateLineName:
      if (peek(t) == '\n') return kPatStateLineEnd;
      if (skip_if(t, '[')) return kPatStateCount;
      if (skip_if(t, '=')) return kPatStateLineValue;
      return kPatStateFindPjl;  // no rule: abandon the block
    case kPatStateLineValue:
      return skip_if(t, '[') ? kPatStateCount : kPatStateLineEnd;
    case kPatStateCount:
      return kPatStateAttribute;
    case kPatStateAttribute:
      return skip_if(t, ']') ? kPatStateLineEnd : kPatStateAttribute;
    case kPatStateLineEnd: {
      const int c = peek(t);
      if (c == '@') return kPatStateFindPjl;
      return c == '\t' || c == '\f' ? kPatStateItemTab : kPatStateLineName;
    }
    case kPatStateItem:
      if (skip_if(t, '=')) return kPatStateItemValue;
      return peek(t) == '\n' ? kPatStateLineEnd : kPatStateItemValue;
    case kPatStateItemValue:
      return peek(t) == '\n' ? kPatStateLineEnd : kPatStateFindPjl;
    default:
      return kPatStateFindPjl;
  }
}


inline void TokenInit(PatTokenizer &t, const char *text, size_t length) {
  const void *nul = text == nullptr ? nullptr : std::memchr(text, '\0', length);
  t.text = text;
  t.end = text == nullptr ? 0 : nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : length;
  t.cursor = 0;
  t.state = kPatStateFindPjl;
}


inline int ReadWord(PatTokenizer &t, char *out, size_t size, int kind) {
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

inline int NextToken(PatTokenizer &t, char *out, size_t size, int &kind) {
  for (;;) {
    if (t.state < kPatStateFindPjl || t.state > kPatStateItemValue) t.state = kPatStateFindPjl;
    if (t.state == kPatStateFindPjl) {
      find_pjl(t, out, size, kind);
      return 0;
    }
    const PatTokenizerState state = t.state;
    kind = ReadWord(t, out, size, kExpected[state]);
    if (kind == kPatTokenNone) {  // nothing to read here: abandon the block
      t.state = kPatStateFindPjl;
      continue;
    }
    // A line feed ends a command or category line early.
    if (kind == kPatTokenLineEnd && (state == kPatStateCommand || state == kPatStateCategory || state == kPatStateCategoryValue)) {
      t.state = kPatStateFindPjl;
      return 0;
    }
    // A form feed where a line end is due closes the block.
    if (kind == kPatTokenFormFeed && (state == kPatStateCommandEnd || state == kPatStateLineEnd || state == kPatStateItemTab)) {
      t.state = kPatStateFindPjl;
      return 0;
    }
    if (state == kPatStateItemTab && kind == kPatTokenTab) {
      t.state = kPatStateItem;
      return 0;
    }
    if (kind != kExpected[state]) {
      t.state = kPatStateFindPjl;
      return kPatSyntaxError;
    }
    t.state = next_state(t, state, kind);
    return 0;
  }
}

}  // namespace plain_pjl
