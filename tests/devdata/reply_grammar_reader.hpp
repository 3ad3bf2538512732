// A reference reader of PJL reply texts, written from the reply grammar as
// a recursive reader: a block is "@PJL", a command line, then reply lines
// and tab-led enumerated items until a form feed or the next "@PJL". It
// lists every token the library's tokenizer must give, one call after the
// other (error, kind, text, cursor after it), so that a wrong transition in
// the tokenizer shows as a different list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pjl_tokenizer.hpp"

namespace reply_grammar {

struct Token {
  int error;
  int kind;
  std::string text;
  size_t cursor;
  bool operator==(const Token &) const = default;
};

class Reader {
 public:
  // `size` is the token buffer's: texts are cut to size - 1 characters;
  // with no buffer (size 0) the caller's stays `untouched`.
  Reader(const char *text, size_t length, size_t size, std::string untouched)
      : text_(text), size_(size), untouched_(std::move(untouched)) {
    const void *nul = text == nullptr ? nullptr : std::memchr(text, '\0', length);
    end_ = text == nullptr ? 0 : nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : length;
  }

  // reply := { junk "@PJL" block } end
  std::vector<Token> Read() {
    while (FindPjl()) Block();
    Emit(Word{kPatTokenEnd, 0, 0});
    return tokens_;
  }

  // One word where a token of `kind` is due, as a handler reads it: the
  // kind found (kPatTokenNone: no word here, the cursor stays), its text
  // in `text`, the cursor after it.
  int ReadWordAt(size_t cursor, int kind, std::string &text) {
    cursor_ = std::min(cursor, end_);
    const Word word = ReadWord(kind);
    text = TextOf(word);
    return word.kind;
  }
  size_t cursor() const { return cursor_; }

 private:
  struct Word {
    int kind;  // kPatTokenNone when there is no word
    size_t from;
    size_t length;
  };

  bool AtEnd() const { return cursor_ >= end_; }
  char At() const { return text_[cursor_]; }

  void SkipBlanks() {
    while (!AtEnd() && (At() == ' ' || At() == '\r')) ++cursor_;
  }
  // The next character after blanks; -1 at the end.
  int Next() {
    SkipBlanks();
    return AtEnd() ? -1 : static_cast<unsigned char>(At());
  }
  bool Skip(char c) {
    if (Next() != static_cast<unsigned char>(c)) return false;
    ++cursor_;
    return true;
  }

  static bool OneCharacterKind(int kind) {
    return kind == kPatTokenLineEnd || kind == kPatTokenFormFeed || kind == kPatTokenTab;
  }
  // A word ends at a line or block mark or a separator; at a space too,
  // except a line name, which may hold spaces.
  static bool EndsWord(char c, int kind) {
    return std::strchr("\n\r:=[]\f", c) != nullptr || (c == ' ' && kind != kPatTokenLineName);
  }

  // word := TAB | LF | FF | '"' chars ['"'] | chars
  Word ReadWord(int kind) {
    SkipBlanks();
    if (AtEnd()) return Word{kPatTokenEnd, cursor_, 0};
    const char c = At();
    if (c == '\t' || c == '\n' || c == '\f') {
      ++cursor_;
      return Word{c == '\t' ? kPatTokenTab : c == '\n' ? kPatTokenLineEnd : kPatTokenFormFeed, cursor_ - 1, 1};
    }
    if (OneCharacterKind(kind)) return Word{kPatTokenNone, cursor_, 0};
    Word word{kind, cursor_, 0};
    if (c == '"') {
      word.from = ++cursor_;
      while (!AtEnd() && At() != '"') ++cursor_;
      word.length = cursor_ - word.from;
      if (!AtEnd()) ++cursor_;
    } else {
      while (!AtEnd() && !EndsWord(At(), kind)) ++cursor_;
      word.length = cursor_ - word.from;
      if (word.length == 0) return Word{kPatTokenNone, cursor_, 0};
    }
    SkipBlanks();
    return word;
  }

  std::string TextOf(const Word &word) const {
    if (size_ == 0) return untouched_;
    std::string text(text_ + word.from, std::min(word.length, size_ - 1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  void Emit(const Word &word, int error = 0) { tokens_.push_back(Token{error, word.kind, TextOf(word), cursor_}); }
  void Emit(const Word &word, int kind, int error) {
    Word as = word;
    as.kind = kind;
    Emit(as, error);
  }

  // The next "@PJL" anywhere from the cursor, given as its token.
  bool FindPjl() {
    static constexpr char kPjl[] = "@PJL";
    for (size_t at = cursor_; at + 4 <= end_; ++at) {
      if (std::memcmp(text_ + at, kPjl, 4) == 0) {
        cursor_ = at + 4;
        Emit(Word{kPatTokenPjl, at, 4});
        return true;
      }
    }
    cursor_ = end_;
    return false;
  }

  // What a block's reader does after a token: go on, or leave the block
  // (to the next "@PJL").
  enum class Then { Line, Items, LeaveBlock };

  // Reads a word of `kind`; true when it is one. A missing word leaves the
  // block quietly; a word of another kind is a syntax error, unless it is
  // one of the block's own ends (`lineFeedEnds`: a line feed ends a command
  // line; `formFeedEnds`: a form feed where a line end is due ends the
  // block), given as it is.
  bool Expect(int kind, Word &word, bool lineFeedEnds = false, bool formFeedEnds = false) {
    word = ReadWord(kind);
    if (word.kind == kPatTokenNone || word.kind == kind) return word.kind == kind;
    const bool blockEnd = (lineFeedEnds && word.kind == kPatTokenLineEnd) ||
                          (formFeedEnds && word.kind == kPatTokenFormFeed);
    Emit(word, blockEnd ? 0 : kPatSyntaxError);
    return false;
  }

  // block := command categories command-end { line | items }
  void Block() {
    Word command{};
    if (!Expect(kPatTokenCommand, command, true)) return;
    Emit(command);
    if (!Categories()) return;
    for (Then then = CommandEnd(); then != Then::LeaveBlock;) then = then == Then::Line ? Line() : Items();
  }

  // categories := category { ':' word category } [ '=' value ] — true when
  // the command line goes on to its line feed.
  bool Categories() {
    for (;;) {
      Word category{};
      if (!Expect(kPatTokenCategory, category, true)) return false;
      if (Skip(':')) {
        Emit(category, kPatTokenCategoryColon, 0);
        Word word{};
        if (!Expect(kPatTokenCategoryWord, word)) return false;
        Emit(word);
        continue;
      }
      if (!Skip('=')) {
        Emit(category);
        return true;
      }
      Emit(category);
      Word value{};
      if (!Expect(kPatTokenCategoryValue, value, true)) return false;
      Emit(value);
      return true;
    }
  }

  // command-end := LF, then the block's reply: nothing when the next
  // "@PJL" (or an escape) follows, items when a form feed does, lines else.
  Then CommandEnd() {
    Word lineFeed{};
    if (!Expect(kPatTokenLineEnd, lineFeed, false, true)) return Then::LeaveBlock;
    const int next = Next();
    Emit(lineFeed);
    if (next == '@' || next == 0x1B) return Then::LeaveBlock;
    return next == '\f' ? Then::Items : Then::Line;
  }

  // line := name ( LF | '[' bracket | '=' value [ '[' bracket ] LF )
  Then Line() {
    Word name{};
    if (!Expect(kPatTokenLineName, name)) return Then::LeaveBlock;
    if (Next() == '\n') {
      Emit(name);
      return LineEnd();
    }
    if (Skip('[')) {
      Emit(name);
      return Bracket();
    }
    if (!Skip('=')) {
      Emit(name);  // a name that nothing follows ends the block
      return Then::LeaveBlock;
    }
    Emit(name);
    Word value{};
    if (!Expect(kPatTokenLineValue, value)) return Then::LeaveBlock;
    const bool bracket = Skip('[');
    Emit(value);
    return bracket ? Bracket() : LineEnd();
  }

  // bracket := count { attribute } ']'
  Then Bracket() {
    Word count{};
    if (!Expect(kPatTokenCount, count)) return Then::LeaveBlock;
    Emit(count);
    for (;;) {
      Word attribute{};
      if (!Expect(kPatTokenAttribute, attribute)) return Then::LeaveBlock;
      const bool closed = Skip(']');
      Emit(attribute);
      if (closed) return LineEnd();
    }
  }

  // line-end := LF, then the next "@PJL", items (a tab or form feed) or a
  // line; a form feed in its place ends the block.
  Then LineEnd() {
    Word lineFeed{};
    if (!Expect(kPatTokenLineEnd, lineFeed, false, true)) return Then::LeaveBlock;
    const int next = Next();
    Emit(lineFeed);
    if (next == '@') return Then::LeaveBlock;
    return next == '\t' || next == '\f' ? Then::Items : Then::Line;
  }

  // items := FF | TAB item ( '=' value LF | LF | value LF )
  Then Items() {
    Word tab{};
    if (!Expect(kPatTokenTab, tab, false, true)) return Then::LeaveBlock;
    Emit(tab);
    Word item{};
    if (!Expect(kPatTokenItem, item)) return Then::LeaveBlock;
    if (!Skip('=') && Next() == '\n') {
      Emit(item);
      return LineEnd();
    }
    Emit(item);
    Word value{};
    if (!Expect(kPatTokenItemValue, value)) return Then::LeaveBlock;
    const bool lineFeed = Next() == '\n';
    Emit(value);
    return lineFeed ? LineEnd() : Then::LeaveBlock;  // a value must end its line
  }

  const char *text_;
  size_t end_ = 0;
  size_t cursor_ = 0;
  size_t size_;
  std::string untouched_;
  std::vector<Token> tokens_;
};

}  // namespace reply_grammar
