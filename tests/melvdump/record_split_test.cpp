// A page's records split between records blocks at any byte decode as they
// do in one block: the same records with the same fields, the same faults
// at the same places of the record stream. Only the bytes a split record
// lacks are joined to it, so the records after it are read where they lie;
// these cases put the split in every header and every figure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect.hpp"
#include "notation.hpp"

namespace melv::test {
namespace record_split_test {
namespace {

const std::string kHead = R"(F3 000000 u32:19 "\x1b%-12345X@PJL JOB\r\n" F4 000000 u32:0 F0 000000 u32:0 )";
const std::string kPageStart = "60 000000 u32:4760 u32:6814 u16:600 u16:600 ";
// A device-font character drawn as an outline: one figure of a Bezier
// segment and a line (size hint 3 + 7 + 3), then the outline's words as the
// cases vary them.
const std::string kCharacterHead = "51 000100 u32:92 i32:10 i32:20 i32:90 i32:120 i32:10 i32:20 u16:65 0000 ";
const std::string kFigure = "u32:2 i32:0 i32:0 u32:1 i32:16 i32:16 i32:32 i32:32 i32:48 i32:0 ";
const std::string kLine = "u32:0 i32:0 i32:0 ";
const std::string kCharacter = kCharacterHead + "u32:13 " + kFigure + kLine;
// Records the writer puts before text: rectangle, pattern brush, colour,
// background mode, ROP and a font selection, each with its own length rule.
const std::string kState =
    "10 000500 u32:24 u32:0 u32:0 u32:4760 u32:6814 40 000001 00000000 30 084100 00000000 32 010000 31 cc0000 "
    "50 000002 1022 bc02 0000 8500 8500 1c00 00000000 1600 0000 00000000 ";
const std::string kPageEnd = "61 000000 ";

struct Case {
  const char *what;
  std::string records;  // after the page start
  bool cut;             // the stream ends after the records, without the page end
};

const Case kCases[] = {
    {"state records, characters and the page end", kState + kCharacter + "37 000000 " + kCharacter + kPageEnd, false},
    {"an element neither line nor Bezier", kCharacterHead + "u32:13 " + kFigure + "u32:7 i32:0 i32:0 " + kPageEnd,
     false},
    {"a figure with more elements than the record holds",
     kCharacterHead + "u32:13 u32:3 i32:0 i32:0 u32:1 i32:16 i32:16 i32:32 i32:32 i32:48 i32:0 " + kLine + kPageEnd,
     false},
    {"a size hint the figures do not give", kCharacterHead + "u32:14 " + kFigure + kLine + kPageEnd, false},
    {"a length that is no multiple of 4", kCharacter + "51 000100 u32:42 zero:8 " + kPageEnd, false},
    {"an unknown opcode after a character", kCharacter + "63 000000 " + kPageEnd, false},
    {"a character running past the last records block", kCharacter + kCharacterHead + "u32:13 " + kFigure, false},
    {"a stream that ends inside a character", kCharacter + kCharacterHead + "u32:13", true},
};

// The stream of one page whose records come in `pieces`.
std::vector<std::uint8_t> page_in_pieces(const std::vector<std::vector<std::uint8_t>> &pieces, bool cut) {
  static const std::vector<std::uint8_t> head = bytes_of(kHead);
  static const std::vector<std::uint8_t> end = bytes_of("F1 000000 u32:0");
  std::vector<std::uint8_t> out = head;
  for (const std::vector<std::uint8_t> &piece : pieces) {
    const std::uint32_t n = static_cast<std::uint32_t>(piece.size());
    out.insert(out.end(), {0xF5, 0, 0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0});
    out.insert(out.end(), piece.begin(), piece.end());
  }
  if (!cut) out.insert(out.end(), end.begin(), end.end());
  return out;
}

// The transcript of the page with its records split at `cuts` (positions in
// the record stream), offsets told as if the records were in one block.
std::string split_transcript(const std::vector<std::uint8_t> &records, const std::vector<std::size_t> &cuts, bool cut) {
  std::vector<std::vector<std::uint8_t>> pieces;
  std::size_t from = 0;
  for (const std::size_t to : cuts) {
    pieces.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(from), records.begin() + static_cast<std::ptrdiff_t>(to));
    from = to;
  }
  pieces.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(from), records.end());
  // The file offsets where the extra block headers begin.
  static const std::size_t first = bytes_of(kHead).size() + 8;
  std::vector<std::uint64_t> extra;
  for (std::size_t i = 0; i < cuts.size(); ++i) extra.push_back(first + cuts[i] + 8 * i);
  Transcript got;
  got.blocks = false;
  got.place = [extra](std::uint64_t offset) {
    std::uint64_t before = 0;
    for (const std::uint64_t header : extra)
      if (header < offset) before += 8;
    return offset - before;
  };
  const dump::Summary summary = dump::decode_stream(page_in_pieces(pieces, cut), {}, got);
  return got.text + "pages " + std::to_string(summary.pages) + " records " + std::to_string(summary.records) +
         " exit " + std::to_string(summary.exit_code());
}

TEST(RecordSplit, RecordsSplitAtAnyByteDecodeAsInOneBlock) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> records = bytes_of(kPageStart + c.records);
    const std::string whole = split_transcript(records, {}, c.cut);
    // Every case but the first finds a fault; the first none.
    EXPECT_EQ(whole.find("problem") == std::string::npos, &c == &kCases[0]) << whole;
    for (std::size_t at = 1; at < records.size(); ++at) {
      ASSERT_EQ(split_transcript(records, {at}, c.cut), whole) << "split at " << at;
      // A third block a few bytes on: a record, or its header, over three
      // blocks (the records of every length rule are in the first case).
      for (std::size_t then = at + 1; &c == &kCases[0] && then < records.size() && then <= at + 5; ++then)
        ASSERT_EQ(split_transcript(records, {at, then}, c.cut), whole) << "split at " << at << " and " << then;
    }
  }
}

}  // namespace
}  // namespace record_split_test
}  // namespace melv::test
