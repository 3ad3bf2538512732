// The PJL tokenizer's reading steps, inline, so that the tokenizer and the
// reply dispatch's loop keep the cursor in a register for a whole token
// (and, in the dispatch, from token to token).
//
// Where the reply text leaves the states without a rule (a character after
// a line name other than a line feed, '[' or '='; a bracket, colon or equals
// sign where a word must stand; a word where a line end must stand; a value
// not followed by a line feed), the current reply block is abandoned: the
// state returns to kPatStateFindPjl, which resumes at the next "@PJL". A
// form feed where a line end is expected, or right after a command line,
// ends the block the same way. The syntax errors of a wrong token kind (a line feed where a
// word must stand, the end of the text inside a block) stop the caller's
// reading with kPatSyntaxError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pjl_tokenizer.hpp"

#define PAT_STEP [[gnu::always_inline]] inline

namespace pat_pjl {

inline constexpr char kPjl[] = "@PJL";
inline constexpr size_t kPjlLength = sizeof kPjl - 1;

// The kind each state expects, by state; kPatStateItemTab takes a tab or
// a form feed.
inline constexpr int kExpected[kPatStateItemValue + 1] = {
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

// What ends a word, by byte: for a line name the line and block marks and
// the separators; for any other word a space too (a line name may hold
// spaces). A form feed ends a word, so that a block's last word never runs
// into the next block.
inline constexpr std::array<uint8_t, 256> kNameEnds = [] {
  std::array<uint8_t, 256> ends{};
  for (const char c : {'\n', '\r', ':', '=', '[', ']', '\f'}) ends[static_cast<unsigned char>(c)] = 1;
  return ends;
}();
inline constexpr std::array<uint8_t, 256> kWordEnds = [] {
  std::array<uint8_t, 256> ends = kNameEnds;
  ends[static_cast<unsigned char>(' ')] = 1;
  return ends;
}();

// Spaces and carriage returns, which stand between tokens.
inline constexpr std::array<uint8_t, 256> kSpaces = [] {
  std::array<uint8_t, 256> spaces{};
  spaces[' '] = 1;
  spaces['\r'] = 1;
  return spaces;
}();

// The kinds of the one-character tokens, by byte.
inline constexpr std::array<uint8_t, 256> kSingles = [] {
  std::array<uint8_t, 256> singles{};
  singles['\t'] = kPatTokenTab;
  singles['\n'] = kPatTokenLineEnd;
  singles['\f'] = kPatTokenFormFeed;
  return singles;
}();


// The tokenizer's text and cursor held in locals while a token is read, so
// that they stay in registers.
struct Scan {
  const char *at;   // the cursor
  const char *end;  // the end of the text
};

inline Scan scan_of(const PatTokenizer &t) { return Scan{t.text + t.cursor, t.text + t.end}; }
inline void keep_cursor(PatTokenizer &t, const Scan &scan) { t.cursor = static_cast<size_t>(scan.at - t.text); }

// A token's length cut to `cut` characters, then without trailing spaces.
PAT_STEP size_t cut_length(const char *from, size_t length, size_t cut) {
  if (length > cut) length = cut;
  while (length > 0 && from[length - 1] == ' ') --length;
  return length;
}

PAT_STEP int set_token(PatToken &token, const char *text, size_t length, int kind) {
  token.text = text;
  token.length = length;
  token.kind = kind;
  return kind;
}

PAT_STEP void skip_spaces(Scan &s) {
  while (s.at < s.end && kSpaces[static_cast<unsigned char>(*s.at)] != 0) ++s.at;
}

// The character the cursor holds after spaces and carriage returns; -1 at
// the end.
PAT_STEP int peek(Scan &s) {
  skip_spaces(s);
  return s.at < s.end ? static_cast<unsigned char>(*s.at) : -1;
}

PAT_STEP bool skip_if(Scan &s, char c) {
  if (peek(s) != static_cast<unsigned char>(c)) return false;
  ++s.at;
  return true;
}

// kPatStateFindPjl: the next "@PJL" anywhere in the rest of the text (the
// state becomes kPatStateCommand), or the end.
PAT_STEP void find_pjl(Scan &s, size_t cut, PatToken &token) {
  while (s.end - s.at >= static_cast<ptrdiff_t>(kPjlLength)) {
    const void *mark = std::memchr(s.at, '@', static_cast<size_t>(s.end - s.at) - kPjlLength + 1);
    if (mark == nullptr) break;
    s.at = static_cast<const char *>(mark);
    if (std::memcmp(s.at, kPjl, kPjlLength) == 0) {
      set_token(token, s.at, cut_length(kPjl, kPjlLength, cut), kPatTokenPjl);
      s.at += kPjlLength;
      return;
    }
    ++s.at;
  }
  s.at = s.end;
  set_token(token, s.end, 0, kPatTokenEnd);
}

// Where a word from `at` ends: four bytes a step while four remain.
PAT_STEP const char *word_end(const char *at, const char *end, const uint8_t *ends) {
  for (; end - at >= 4; at += 4) {
    if (ends[static_cast<unsigned char>(at[0])] != 0) return at;
    if (ends[static_cast<unsigned char>(at[1])] != 0) return at + 1;
    if (ends[static_cast<unsigned char>(at[2])] != 0) return at + 2;
    if (ends[static_cast<unsigned char>(at[3])] != 0) return at + 3;
  }
  while (at < end && ends[static_cast<unsigned char>(*at)] == 0) ++at;
  return at;
}

// PatReadWord into a view.
PAT_STEP int read_word(Scan &s, size_t cut, int kind, PatToken &token) {
  skip_spaces(s);
  const char *start = s.at;
  if (start >= s.end) return set_token(token, start, 0, kPatTokenEnd);
  const unsigned char c = static_cast<unsigned char>(*start);
  if (const int single = kSingles[c]) {
    ++s.at;
    return set_token(token, start, cut_length(start, 1, cut), single);
  }
  if (single_character_kind(kind)) return set_token(token, start, 0, kPatTokenNone);
  const char *stop = start;
  if (c == '"') {
    start = stop = start + 1;
    const void *quote = std::memchr(start, '"', static_cast<size_t>(s.end - start));
    stop = quote != nullptr ? static_cast<const char *>(quote) : s.end;
    s.at = stop < s.end ? stop + 1 : s.end;
  } else {
    const bool name = kind == kPatTokenLineName;
    const uint8_t *ends = name ? kNameEnds.data() : kWordEnds.data();
    stop = word_end(stop, s.end, ends);
    if (stop == start) return set_token(token, start, 0, kPatTokenNone);
    s.at = stop;
    if (!name) {  // a space ended it: nothing to trim
      const size_t length = static_cast<size_t>(stop - start);
      set_token(token, start, length < cut ? length : cut, kind);
      skip_spaces(s);
      return kind;
    }
  }
  set_token(token, start, cut_length(start, static_cast<size_t>(stop - start), cut), kind);
  skip_spaces(s);
  return kind;
}

// The length a token is cut to in a buffer of `size` bytes, and its copy.
inline size_t cut_of(size_t size) { return size == 0 ? 0 : size - 1; }
inline void copy_token(const PatToken &token, char *out, size_t size) {
  if (size == 0) return;
  for (size_t i = 0; i < token.length; ++i) out[i] = token.text[i];  // at most 32 bytes: no call
  out[token.length] = '\0';
}

// The state after a token of the expected kind was read in `state`.
PAT_STEP PatTokenizerState next_state(Scan &t, PatTokenizerState state, int &kind) {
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

// One token: PatNextTokenView on the scan's cursor; the state in `t`.
PAT_STEP int next_token(PatTokenizer &t, Scan &scan, size_t cut, PatToken &token) {
  PatTokenizerState state = t.state;
  for (;;) {
    if (state < kPatStateFindPjl || state > kPatStateItemValue) state = kPatStateFindPjl;
    if (state == kPatStateFindPjl) {
      find_pjl(scan, cut, token);
      t.state = token.kind == kPatTokenPjl ? kPatStateCommand : kPatStateFindPjl;
      return 0;
    }
    const int kind = read_word(scan, cut, kExpected[state], token);
    if (kind == kPatTokenNone) {  // nothing to read here: abandon the block
      state = kPatStateFindPjl;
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
    t.state = next_state(scan, state, token.kind);
    return 0;
  }
}

}  // namespace pat_pjl

#undef PAT_STEP
