// The library's tokenizer against the reference reader of the reply
// grammar over seeded random replies: every token of a reply must come with
// the same error, kind, text and cursor, for any buffer size; a handler's
// word read must find the same word at any place for any expected kind.
// The key hash the reply tables are indexed by must be the same at compile
// time and at run time for keys of every length.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pjl_tokenizer.hpp"
#include "reply_dispatch.hpp"
#include "reply_grammar_reader.hpp"

namespace tokenizer_vs_grammar_test {

// Pieces of replies, near misses of them, and bytes that end words, so
// that random joins reach every state and every way out of it.
const char *const kPieces[] = {
    "@PJL",   "@PJL ", "@PJ",     " INFO",   " INQUIRE", " CONFIG", "IN TRAYS", " [",       "[",   "]", "=",
    ":",      "\r\n",  "\n",      "\r",      "\t",       "\f",      "\"",       " ",        "   ", "@", "\x1b",
    "INTRAY1", "5",    "ENUMERATED", "MEMORY=131072", "\"1.20\"", "LOCKED", "A WORD WITH  SPACES  ",
    "A_WORD_OF_FORTY_CHARACTERS_IS_CUT_AT_32_", "\x1b%-12345X", "\tINTRAY2\r\n", "VERSION [2 ENUMERATED]\r\n",
    // Whole lines, so that long well-formed stretches come up often too.
    "@PJL INFO CONFIG\r\n", "@PJL INQUIRE INTRAY1\r\n", "IN TRAYS [3 ENUMERATED]\r\n", "LOCKED\r\n",
    "MEMORY=131072\r\n", "\tINTRAY3=\"A4\"\r\n", "\tINTRAY4=A5", "\r\n\f",
};

std::string RandomReply(std::mt19937 &random) {
  std::string text;
  const int pieces = std::uniform_int_distribution<int>(0, 60)(random);
  for (int i = 0; i < pieces; ++i) {
    const unsigned pick = random() % (std::size(kPieces) + 4);
    if (pick < std::size(kPieces)) {
      text += kPieces[pick];
    } else {
      // Any byte now and then, a NUL rarely (it ends the text).
      const char byte = static_cast<char>(random() % 256);
      if (byte != '\0' || random() % 8 == 0) text += byte;
    }
  }
  return text;
}

std::string Describe(const reply_grammar::Token &token) {
  return "error " + std::to_string(token.error) + " kind " + std::to_string(token.kind) + " token '" + token.text +
         "' cursor " + std::to_string(token.cursor);
}

constexpr size_t kSizes[] = {0, 1, 2, 5, 33, 64};
constexpr char kUntouched[] = "untouched";

}  // namespace tokenizer_vs_grammar_test

using namespace tokenizer_vs_grammar_test;

TEST(DevdataTokenizer, GivesTheTokensOfTheReplyGrammarOnRandomReplies) {
  std::mt19937 random(40);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomReply(random);
    const size_t size = kSizes[round % std::size(kSizes)];
    // The text's own length, or fewer bytes: the tokenizer never reads past it.
    const size_t length = round % 5 == 0 && !text.empty() ? random() % text.size() : text.size();
    const std::vector<reply_grammar::Token> want = reply_grammar::Reader(text.data(), length, size, kUntouched).Read();
    PatTokenizer library{};
    PatTokenInit(library, text.data(), length);
    for (size_t n = 0; n < want.size(); ++n) {
      char token[80] = "untouched";
      reply_grammar::Token got{};
      got.error = PatNextToken(library, token, size, got.kind);
      got.text = token;
      got.cursor = library.cursor;
      ASSERT_EQ(got, want[n]) << "round " << round << " token " << n << " size " << size << "\nlibrary " << Describe(got)
                              << "\ngrammar " << Describe(want[n]) << "\ntext '" << text.substr(0, length) << "'";
      if (got.error != 0) {
        EXPECT_EQ(library.state, kPatStateFindPjl) << "an error starts over at the next @PJL";
      }
    }
    // The end stays the end.
    char token[80] = "";
    int kind = 0;
    EXPECT_EQ(PatNextToken(library, token, size, kind), 0);
    EXPECT_EQ(kind, kPatTokenEnd);
  }
}

TEST(DevdataTokenizer, AWordReadFindsTheGrammarsWordAnywhere) {
  std::mt19937 random(41);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomReply(random);
    const size_t size = kSizes[round % std::size(kSizes)];
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const int kind = static_cast<int>(random() % 16);
    reply_grammar::Reader reader(text.data(), text.size(), size, kUntouched);
    std::string want;
    const int wantKind = reader.ReadWordAt(at, kind, want);
    PatTokenizer library{};
    PatTokenInit(library, text.data(), text.size());
    library.cursor = std::min(at, library.end);
    char token[80] = "untouched";
    const int gotKind = PatReadWord(library, token, size, kind);
    SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(at) + " kind " + std::to_string(kind));
    EXPECT_EQ(gotKind, wantKind);
    EXPECT_EQ(std::string(token), want);
    EXPECT_EQ(library.cursor, reader.cursor());
  }
}

namespace {

constexpr char kLongKey[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
constexpr size_t kLongKeyLength = sizeof kLongKey - 1;

constexpr std::array<uint64_t, kLongKeyLength + 1> kPrefixHashes = [] {
  std::array<uint64_t, kLongKeyLength + 1> hashes{};
  for (size_t length = 0; length <= kLongKeyLength; ++length) hashes[length] = PatKeyHash(kLongKey, length);
  return hashes;
}();

}  // namespace

// The tables' hashes are computed when the library is compiled, the
// tokens' while it runs: every length (the short reads, the eight-byte
// steps, the last bytes read again) must hash alike, and no two prefixes
// alike.
TEST(DevdataReplyTables, KeysHashAlikeAtCompileTimeAndAtRunTime) {
  const std::string key(kLongKey);
  for (size_t length = 0; length <= kLongKeyLength; ++length) {
    SCOPED_TRACE(length);
    // A copy in its own block: a read past the key would be caught.
    const std::string copy = key.substr(0, length);
    EXPECT_EQ(PatKeyHash(copy.data(), copy.size()), kPrefixHashes[length]);
    for (size_t shorter = 0; shorter < length; ++shorter) EXPECT_NE(kPrefixHashes[shorter], kPrefixHashes[length]);
  }
}
