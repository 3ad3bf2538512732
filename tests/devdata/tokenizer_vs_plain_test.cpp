// The library's tokenizer against the plain byte-at-a-time one over seeded
// random replies: every step must give the same error, kind, token text,
// cursor and state, for any buffer size and any mix of token and word
// reads. The key hash the reply tables are indexed by must be the same at
// compile time and at run time for keys of every length.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "pjl_tokenizer.hpp"
#include "plain_tokenizer.hpp"
#include "reply_dispatch.hpp"

namespace {

// Pieces of replies, near misses of them, and bytes that end words, so
// that random joins reach every state and every way out of it.
const char *const kPieces[] = {
    "@PJL",   "@PJL ", "@PJ",     " INFO",   " INQUIRE", " CONFIG", "IN TRAYS", " [",       "[",   "]", "=",
    ":",      "\r\n",  "\n",      "\r",      "\t",       "\f",      "\"",       " ",        "   ", "@", "\x1b",
    "INTRAY1", "5",    "ENUMERATED", "MEMORY=131072", "\"1.20\"", "LOCKED", "A WORD WITH  SPACES  ",
    "A_WORD_OF_FORTY_CHARACTERS_IS_CUT_AT_32_", "\x1b%-12345X", "\tINTRAY2\r\n", "VERSION [2 ENUMERATED]\r\n",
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

struct Step {
  int error;
  int kind;
  std::string token;
  size_t cursor;
  int state;
};

bool operator==(const Step &a, const Step &b) {
  return a.error == b.error && a.kind == b.kind && a.token == b.token && a.cursor == b.cursor && a.state == b.state;
}

std::string Describe(const Step &step) {
  return "error " + std::to_string(step.error) + " kind " + std::to_string(step.kind) + " token '" + step.token +
         "' cursor " + std::to_string(step.cursor) + " state " + std::to_string(step.state);
}

}  // namespace

TEST(DevdataTokenizer, AgreesWithThePlainTokenizerOnRandomReplies) {
  constexpr size_t kSizes[] = {0, 1, 2, 5, 33, 64};
  std::mt19937 random(40);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomReply(random);
    const size_t size = kSizes[round % std::size(kSizes)];
    // The text's own length, or fewer bytes: the tokenizer never reads past it.
    const size_t length = round % 5 == 0 && !text.empty() ? random() % text.size() : text.size();
    PatTokenizer library{};
    PatTokenizer plain{};
    PatTokenInit(library, text.data(), length);
    plain_pjl::TokenInit(plain, text.data(), length);
    for (int step = 0; step < 400; ++step) {
      char library_token[80] = "untouched";
      char plain_token[80] = "untouched";
      Step a{};
      Step b{};
      if (step % 7 == 3) {  // a handler's word read of any expected kind
        const int kind = static_cast<int>(random() % 16);
        a.kind = PatReadWord(library, library_token, size, kind);
        b.kind = plain_pjl::ReadWord(plain, plain_token, size, kind);
      } else {
        a.error = PatNextToken(library, library_token, size, a.kind);
        b.error = plain_pjl::NextToken(plain, plain_token, size, b.kind);
      }
      a.token = library_token;
      b.token = plain_token;
      a.cursor = library.cursor;
      b.cursor = plain.cursor;
      a.state = library.state;
      b.state = plain.state;
      ASSERT_EQ(a, b) << "round " << round << " step " << step << " size " << size << "\nlibrary " << Describe(a)
                      << "\nplain   " << Describe(b);
      if (a.kind == kPatTokenEnd && a.error == 0 && step % 7 != 3) break;
    }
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
