// Whole streams: the acceptance fixtures through the command, and the order
// of blocks, pages, resets, raw data and truncation from small hand-built
// streams.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli.hpp"
#include "collect.hpp"
#include "fresh_root.hpp"
#include "notation.hpp"

namespace melv::test {
namespace {

// Runs the command on a fixture written into the test's root.
Verdict run_fixture(const char *name, std::vector<std::string> args) {
  // The fixture's bytes are written under the test's root so the command reads a real file; its
  // path goes last, after the case's options.
  const std::vector<std::uint8_t> bytes = fixture(name);
  write_file(name, std::string(bytes.begin(), bytes.end()));
  args.push_back((root() / name).string());
  return run_command(args);
}

TEST(MelvdumpStream, AcceptanceFixtures) {
  // Each case runs one fixture through the command and names the exit code and a piece of the
  // problem output it must produce.
  struct Case {
    const char *fixture;
    std::vector<std::string> args;
    int exit;
    const char *problem;  // in the problem output, or "" for none
  };
  // The last two cases share a fixture: declaring its 12 bytes at offset 88 as raw with --raw
  // 88:12 makes the check pass, while without the declaration the same bytes are reported as raw
  // data or damage.
  const Case cases[] = {
      {"one_page.melvhex", {"--check"}, 0, ""},
      {"split_odd.melvhex", {"--check"}, 0, ""},
      {"block_past_end.melvhex", {"--check"}, dump::kExitTruncated,
       "offset 92: page 1: truncated: block payload of 40 bytes runs past the end of the file (22 bytes left)"},
      {"unknown_opcode.melvhex", {"--check"}, 1, "offset 88: page 1, block at 64, record 2: unknown opcode 99"},
      {"glyph_overflow.melvhex", {"--check"}, 1,
       "offset 88: page 1, block at 64, record 2: record 84 (glyph definition): compressed glyph data: token at data "
       "byte 0 writes past the glyph's 2 bytes"},
      {"devmode_after_reset.melvhex", {"--check"}, 1,
       "offset 149: page 2: device-mode block after a device reset (only job-start text follows a reset)"},
      {"raw_between_records.melvhex", {"--check", "--raw", "88:12"}, 0, ""},
      {"raw_between_records.melvhex", {"--check"}, 1, "offset 88: page 1: raw data or damage at offset 88"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    const Verdict v = run_fixture(c.fixture, c.args);
    EXPECT_EQ(v.exit, c.exit) << v.err;
    // A substring match lets the command print other lines around the expected problem; an empty
    // problem instead requires the error output to be wholly empty.
    if (*c.problem) EXPECT_NE(v.err.find(c.problem), std::string::npos) << v.err;
    else EXPECT_EQ(v.err, "");
  }
}

// Records whole in a block are read where they lie, a record split over
// three blocks is joined; either way the sink gets each record's own bytes
// and fields, the joined one at the offset where it starts.
TEST(MelvdumpStream, ARecordOverThreeBlocksIsJoinedAndTheOthersReadInPlace) {
  // Each block is a kind byte, three zero bytes and a u32 payload length, so each header is 8
  // bytes: F3 takes 0 to 27, F4 27 to 56, F0 56 to 64, and the first F5 at 64 puts its payload at
  // 72. The page start's 16 bytes are split 5, 1 and 10 over the first three F5 blocks.
  const std::vector<std::uint8_t> bytes = bytes_of(R"(
    F3 000000 u32:19 "\x1b%-12345X@PJL JOB\r\n"
    F4 000000 u32:21 "@PJL SET PAPER = A4\r\n"
    F0 000000 u32:0
    F5 000000 u32:5
      60 000000 98                                  # 96 page start: width 4760 = 0x1298...
    F5 000000 u32:1
      12
    F5 000000 u32:18
      0000 u32:6814 u16:600 u16:600                 # ...the rest of it
      35 000000                                     # 53 line cap
      37 000000                                     # 55 clip reset
    F5 000000 u32:4
      61 000000                                     # 97 page end
    F1 000000 u32:22 "@PJL SET PAGEEND = 1\r\n")");
  // Lets Collected store each record as usual and also copies the record's bytes, so they can be
  // compared once decoding has returned.
  struct Kept : Collected {
    std::vector<std::vector<std::uint8_t>> record_bytes;
    void on_record(const dump::Record &record) override {
      Collected::on_record(record);
      record_bytes.emplace_back(record.bytes.begin(), record.bytes.end());
    }
  } got;
  const dump::Summary summary = dump::decode_stream(bytes, {}, got);
  EXPECT_EQ(summary.exit_code(), 0) << got.messages();
  // Page start, line cap, clip reset and page end; the page start split over three blocks still
  // counts as one record.
  ASSERT_EQ(got.records.size(), 4u);
  EXPECT_EQ(got.records[0].offset, 72u) << "where the first block's payload starts";
  expect_fields(got.records[0].fields, {{"width", 4760}, {"height", 6814}, {"x resolution", 600}, {"y resolution", 600}});
  // The joined bytes hold no block headers: width 4760 is rebuilt from 98 12 00 00 across the
  // first three blocks and height 6814 comes from the third.
  EXPECT_EQ(got.record_bytes[0], bytes_of("60 000000 u32:4760 u32:6814 u16:600 u16:600"));
  EXPECT_EQ(got.records[1].opcode, 53);
  EXPECT_EQ(got.record_bytes[1], bytes_of("35 000000"));
  // Line cap and clip reset lie whole in the third block, so they are read in place 4 bytes apart,
  // at 104 and 108.
  EXPECT_EQ(got.records[2].offset, got.records[1].offset + 4);
  EXPECT_EQ(got.record_bytes[3], bytes_of("61 000000"));
}

TEST(MelvdumpStream, OnePageDecodes) {
  const std::vector<std::uint8_t> bytes = fixture("split_odd.melvhex");
  Collected got;
  const dump::Summary summary = dump::decode_stream(bytes, {}, got);
  EXPECT_EQ(summary.exit_code(), 0) << got.messages();
  EXPECT_EQ(summary.pages, 1);
  // Job-start text, page-start text, marker, two records blocks and page-end text; page_start and
  // page_end here are the F4 and F1 text blocks, not records.
  ASSERT_EQ(got.blocks.size(), 6u);
  EXPECT_EQ(got.blocks[0].kind, dump::BlockKind::job_start);
  EXPECT_EQ(got.blocks[1].kind, dump::BlockKind::page_start);
  EXPECT_EQ(got.blocks[5].kind, dump::BlockKind::page_end);
  ASSERT_EQ(got.records.size(), 2u);
  // The page start begins in the first 0xF5 block and ends in the second.
  EXPECT_EQ(got.records[0].offset, 72u);
  EXPECT_EQ(got.records[0].block_offset, 64u);
  expect_fields(got.records[0].fields, {{"width", 4760}, {"height", 6814}, {"x resolution", 600}, {"y resolution", 600}});
  // The first records block at 64 holds 7 payload bytes, ending at 79, so the 16-byte page start
  // takes 9 bytes of the second block, and the page end begins at 79 + 8 + 9 = 96.
  EXPECT_EQ(got.records[1].offset, 79u + 8u + 9u);
  EXPECT_EQ(got.records[1].block_offset, 79u);
  // The index counts records within the page from 1, so the page end is record 2.
  EXPECT_EQ(got.records[1].index, 2);
}

// Blocks of a job for the order cases.
const std::string kJob = R"(F3 000000 u32:19 "\x1b%-12345X@PJL JOB\r\n" )";
// In the notation a backslash-quote inside quoted text is one quote byte: the job-name line is 29
// bytes, making a 37-byte block, just as kJob is 19 + 8 = 27 bytes.
const std::string kName = R"(F3 000000 u32:29 "@PJL SET JOBNAME = \"Report\"\r\n" )";
const std::string kNote = R"(F3 000000 u32:37 "@PJL COMMENT NOTIFICATION = \"0x03\" \r\n" )";
// The payload adds up to 1236 bytes; the u16 values 220 and 1016 at bytes 68 and 70 are dmSize and
// dmDriverExtra, summing to 1236, and "MELV" sits at byte 220, where the private part starts.
const std::string kDevmode = R"(F7 000000 u32:1236 zero:68 u16:220 u16:1016 zero:148 "MELV" zero:133 u32:322 zero:875 )";
// Page-start text and the empty marker block that must follow it: 16 bytes in all.
const std::string kStart = "F4 000000 u32:0 F0 000000 u32:0 ";
const std::string kPageStart = "60 000000 u32:4760 u32:6814 u16:600 u16:600 ";
const std::string kPageEnd = "61 000000 ";
// A records block of 20 bytes, the 16-byte page start and the 4-byte page end, 28 bytes with its
// header; each piece ends in a space so pieces can be concatenated.
const std::string kRecords = "F5 000000 u32:20 " + kPageStart + kPageEnd;
const std::string kEnd = "F1 000000 u32:0 ";
// A page is 16 + 28 + 8 = 52 bytes, so after kJob the next block begins at 27 + 52 = 79, the
// offset many cases below use.
const std::string kPage = kStart + kRecords + kEnd;

struct OrderCase {
  const char *what;
  std::string stream;
  // Byte ranges declared as raw data, given as offset and length.
  std::vector<dump::RawRange> raw;
  int exit;
  const char *problem;  // a substring of some problem, or "" for none
};

// Each case is decoded through exit_of with its declared raw ranges; the exit code must match, and
// the problem must appear among the collected messages, or no message may be reported at all.
void run_order_cases(const std::vector<OrderCase> &cases) {
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.what);
    Collected got;
    EXPECT_EQ(exit_of(bytes_of(c.stream), c.raw, got), c.exit) << got.messages();
    if (*c.problem) EXPECT_NE(got.messages().find(c.problem), std::string::npos) << got.messages();
    else EXPECT_EQ(got.messages(), "");
  }
}

TEST(MelvdumpStream, JobHeaderAndPageOrder) {
  // The order taken here: job-start text, then job name, notification and device mode, with device
  // mode only before page 1; a second job-start text between pages is a device reset, after which
  // only a page may follow.
  run_order_cases({
      {"full header, two pages", kJob + kName + kNote + kDevmode + kPage + kPage, {}, 0, ""},
      {"device reset between pages", kJob + kPage + kJob + kPage, {}, 0, ""},
      {"header blocks only", kJob + kName, {}, 0, ""},
      {"device mode before the job name", kJob + kDevmode + kName + kPage, {}, 1,
       "job-name text after the notification or device mode"},
      {"notification twice", kJob + kNote + kNote + kPage, {}, 1, "second notification text"},
      {"device mode on page 2", kJob + kPage + kDevmode + kPage, {}, 1,
       "device-mode block after page 1 (only page 1's job header carries it)"},
      {"job name after a reset", kJob + kPage + kJob + kName + kPage, {}, 1,
       "job-name text after a device reset (only job-start text follows a reset)"},
      {"two job-start texts", kJob + kJob + kPage, {}, 1, "second job-start text in page 1's job header"},
      {"no job-start text", kPage, {}, 1, "the stream does not begin with job-start text"},
      {"empty stream", "", {}, 1, "no job-start text: the stream holds no block"},
      {"no marker", kJob + "F4 000000 u32:0 " + kRecords + kEnd, {}, 1,
       "page 1's page-start text is not followed by the marker block (0xF0)"},
      {"marker with payload", kJob + "F4 000000 u32:0 F0 000000 u32:4 00000000 " + kRecords + kEnd, {}, 1,
       "marker block (0xF0) carries 4 bytes"},
      {"marker between pages", kJob + kPage + "F0 000000 u32:0 ", {}, 1,
       "marker block (0xF0) not right after a page-start text (0xF4)"},
      {"records outside a page", kJob + kRecords + kPage, {}, 1, "records block (0xF5) outside a page"},
      {"page end outside a page", kJob + kEnd, {}, 1, "page-end text (0xF1) outside a page"},
      {"page without page end", kJob + kStart + kRecords + kPage, {}, 1,
       "page 1 has no page-end text (0xF1) before the next page start"},
      {"reserved header bytes", kJob + kStart + "F5 000100 u32:20 " + kPageStart + kPageEnd + kEnd, {}, 1,
       "block header's reserved bytes 1 to 3 are not 0"},
  });
}

TEST(MelvdumpStream, RecordsOfAPage) {
  // Lengths count bytes of the records block: 22 is 16 + 4 plus two bytes of a cut record, and 28
  // is 16 + 4 plus an 8-byte rectangle header whose declared length 6 is not a multiple of 4. The
  // span record declares 12024 = 24 header bytes + 12000, and the lone following span record 32 =
  // 24 + 8.
  run_order_cases({
      {"no records", kJob + kStart + kEnd, {}, 1, "page 1 has no records"},
      {"no page end record", kJob + kStart + "F5 000000 u32:16 " + kPageStart + kEnd, {}, 1,
       "page 1's records do not end with page end (97)"},
      {"no page start record", kJob + kStart + "F5 000000 u32:8 37000000 " + kPageEnd + kEnd, {}, 1,
       "page 1's records do not start with page start (96)"},
      {"record after the page end", kJob + kStart + "F5 000000 u32:24 " + kPageStart + kPageEnd + "37000000 " + kEnd,
       {}, 1, "record after the page end (97) of page 1"},
      {"record cut at the page end", kJob + kStart + "F5 000000 u32:22 " + kPageStart + kPageEnd + "3700 " + kEnd, {},
       1, "record 55 at the end of page 1's records runs past the page's last records block"},
      {"unusable length", kJob + kStart + "F5 000000 u32:28 " + kPageStart + "10 00 01 00 u32:6 " + kPageEnd + kEnd,
       {}, 1, "record 16 (rectangle): length 6 is not a multiple of 4; the rest of page 1's records cannot be split"},
      {"span set without its last record",
       kJob + kStart + "F5 000000 u32:" + std::to_string(20 + 24 + 12000) + " " + kPageStart +
           "13 00 02 00 u32:12024 i32:0 i32:0 i32:10 i32:10 zero:12000 " + kPageEnd + kEnd,
       {}, 1, "has no last record (0x08)"},
      {"following span record alone",
       kJob + kStart + "F5 000000 u32:52 " + kPageStart + "13 00 0C 00 u32:32 i32:0 i32:0 i32:10 i32:10 zero:8 " +
           kPageEnd + kEnd,
       {}, 1, "a following span record (0x04) without a first one"},
  });
}

TEST(MelvdumpStream, SpanSetOverTwoRecords) {
  // 2001 rows: a record of 2000 spans (0x02), then one of 1 span (0x0C).
  std::string first = "13 00 02 00 u32:12024 i32:0 i32:0 i32:10 i32:2001 ";
  // Each span is three i16 values, 6 bytes, so 2000 spans make 12000 bytes after the 24-byte
  // header, the 12024 the first record declares.
  for (int y = 0; y < 2000; ++y) first += "i16:" + std::to_string(y) + " i16:0 i16:9 ";
  // One span makes 24 + 6 = 30 bytes; the two zero bytes pad the record to 32, a multiple of 4.
  const std::string last = "13 00 0C 00 u32:32 i32:0 i32:0 i32:10 i32:2001 i16:2000 i16:0 i16:9 0000 ";
  // The records block holds 16 for the page start, both span records and 4 for the page end.
  const std::string stream = kJob + kStart + "F5 000000 u32:" + std::to_string(16 + 12024 + 32 + 4) + " " +
                             kPageStart + first + last + kPageEnd + kEnd;
  Collected got;
  ASSERT_EQ(exit_of(bytes_of(stream), {}, got), 0) << got.messages();
  // Page start, the two span records and page end: the two records of one span set stay separate
  // records.
  ASSERT_EQ(got.records.size(), 4u);
  const dump::Record &head = got.records[1], &tail = got.records[2];
  expect_fields(head.fields, {{"flags", 0x02},
                              {"bounds left", 0},
                              {"bounds top", 0},
                              {"bounds right", 10},
                              {"bounds bottom", 2001},
                              {"spans", 2000}});
  ASSERT_EQ(head.items.size(), 2000u);
  // The last span of the first record is row 1999; row 2000 is carried by the second record.
  expect_fields(head.items[1999].fields, {{"y", 1999}, {"x0", 0}, {"x1", 9}});
  expect_fields(tail.fields, {{"flags", 0x0C},
                              {"bounds left", 0},
                              {"bounds top", 0},
                              {"bounds right", 10},
                              {"bounds bottom", 2001},
                              {"spans", 1}});
  expect_items(tail, {{"span", {{"y", 2000}, {"x0", 0}, {"x1", 9}}}});
}

TEST(MelvdumpStream, PassThroughAndRawData) {
  const std::string raw = R"("\x1bE raw data" )";  // 11 bytes
  const std::size_t header = 27 + 37;               // job start and job name
  // Offsets follow from the blocks: 27 + 37 = 64 ends the header and 27 + 52 = 79 ends page 1. In
  // the cut-record case kJob, kStart and a 10-byte records block end at 27 + 16 + 18 = 61, where
  // the page start has only its first 10 bytes (9E 1A begin height 6814), and declaring the raw
  // data does not excuse the cut. A 90-byte stream cannot hold 40 bytes from 79, so that case is
  // truncation rather than a fault.
  run_order_cases({
      {"pass-through page 1, then page 2", kJob + kName + raw + kPage, {{header, 11}}, 0, ""},
      {"pass-through page 1 only", kJob + kName + raw, {{header, 11}}, 0, ""},
      {"raw data between pages", kJob + kPage + raw + kPage, {{27 + 52, 11}}, 0, ""},
      {"device mode after pass-through data", kJob + raw + kDevmode + kPage, {{27, 11}}, 1,
       "device-mode block after the pass-through data of page 1"},
      {"record cut by raw data",
       kJob + kStart + "F5 000000 u32:10 60 000000 u32:4760 9E 1A " + raw +
           "F5 000000 u32:10 00 00 u16:600 u16:600 " + kPageEnd + kEnd,
       {{27 + 16 + 18, 11}}, 1, "record 96 is cut by raw data or damage at offset 61"},
      {"declared raw data inside a block", kJob + kPage, {{30, 4}}, 1,
       "declared raw data at offset 30 lies inside the block at offset 27"},
      {"declared raw data past the end", kJob + kPage + raw, {{27 + 52, 40}}, dump::kExitTruncated,
       "declared raw data at offset 79 (40 bytes) runs past the end of the file"},
      {"declared raw data beyond the file", kJob + kPage, {{500, 4}}, 1,
       "declared raw data at offset 500 lies past the end of the file"},
      {"damage between pages, decoding goes on", kJob + kPage + raw + kPage + kDevmode, {}, 1,
       "raw data or damage at offset 79 (11 bytes before the next block at 90)"},
  });
}

TEST(MelvdumpStream, DamageKeepsDecoding) {
  // "junk" is 4 undeclared bytes at 79, between the two pages.
  const std::vector<std::uint8_t> bytes = bytes_of(kJob + kPage + R"("junk" )" + kPage);
  Collected got;
  const dump::Summary summary = dump::decode_stream(bytes, {}, got);
  EXPECT_EQ(summary.exit_code(), 1);
  // The damage is reported, yet both pages and their four records are still decoded, and the 4
  // bytes reach the sink as one raw item.
  EXPECT_EQ(summary.pages, 2);
  EXPECT_EQ(got.records.size(), 4u);
  ASSERT_EQ(got.raws.size(), 1u);
  EXPECT_EQ(got.raws[0].offset, 79u);
  EXPECT_EQ(got.raws[0].length, 4u);
}

TEST(MelvdumpStream, Truncation) {
  // Each ending gives the truncation exit code rather than 1: a page without page-end text, a
  // reset's job-start text with no page, 3 of a block header's 8 bytes at 79, and a records block
  // that declares 20 bytes but holds 17.
  run_order_cases({
      {"ends inside a page", kJob + kStart + kRecords, {}, dump::kExitTruncated,
       "the stream ends inside page 1 (no page-end text)"},
      {"ends after a reset", kJob + kPage + kJob, {}, dump::kExitTruncated,
       "the stream ends after the job-start text of a device reset, before its page"},
      {"ends inside a block header", kJob + kPage + "F4 0000", {}, dump::kExitTruncated,
       "block header at offset 79 runs past the end of the file"},
      {"ends inside a record", kJob + kStart + "F5 000000 u32:20 " + kPageStart + "61", {}, dump::kExitTruncated,
       "record 97 at the end of page 1's records runs past the end of the file"},
  });
}

TEST(MelvdumpStream, DeviceModeAndTextBlocks) {
  // Device mode: 220 + 1016 = 1236 falls short of a 1240-byte block, while 220 + 1020 = 1240 fills
  // it. The job-name prefix through the opening quote is 20 bytes and the closing quote, CR and LF
  // 3 more, so 232 fill bytes make a 255-byte line, accepted, and 233 make 256, refused.
  // Notification 7 carries bit 0x04.
  run_order_cases({
      {"device mode larger than its sizes say", kJob + "F7 000000 u32:1240 zero:68 u16:220 u16:1016 zero:148 "
                                                       "\"MELV\" zero:1016 " + kPage,
       {}, 1, "device-mode block of 1240 bytes, but the larger of dmSize + dmDriverExtra (1236) and 1236 is 1236"},
      {"device mode with a larger private part",
       kJob + "F7 000000 u32:1240 zero:68 u16:220 u16:1020 zero:148 \"MELV\" zero:1016 " + kPage, {}, 0, ""},
      {"device mode without its signature",
       kJob + "F7 000000 u32:1236 zero:68 u16:220 u16:1016 zero:148 \"MELX\" zero:1012 " + kPage, {}, 1,
       "device mode has no \"MELV\" signature at 220"},
      {"device mode too short", kJob + "F7 000000 u32:8 zero:8 " + kPage, {}, 1,
       "device-mode block of 8 bytes cannot hold dmSize and dmDriverExtra"},
      {"job name with a double quote", kJob + R"(F3 000000 u32:28 "@PJL SET JOBNAME = \"Re\"rt\"\r\n" )" + kPage, {},
       1, "job name holds a double quote"},
      {"job name without its end", kJob + R"(F3 000000 u32:26 "@PJL SET JOBNAME = \"Report" )" + kPage, {}, 1,
       "job-name line does not end with a double quote, CR and LF"},
      {"job name line over 255 bytes",
       kJob + "F3 000000 u32:256 \"@PJL SET JOBNAME = \\\"\" fill:233:41 \"\\\"\\r\\n\" " + kPage, {}, 1,
       "job-name line of 256 bytes exceeds 255"},
      {"job name line of 255 bytes",
       kJob + "F3 000000 u32:255 \"@PJL SET JOBNAME = \\\"\" fill:232:41 \"\\\"\\r\\n\" " + kPage, {}, 0, ""},
      {"notification in upper case", kJob + R"(F3 000000 u32:37 "@PJL COMMENT NOTIFICATION = \"0X03\" \r\n" )" + kPage,
       {}, 1, "notification line is not of the form"},
      {"notification value", kJob + R"(F3 000000 u32:37 "@PJL COMMENT NOTIFICATION = \"0x07\" \r\n" )" + kPage, {}, 1,
       "notification value 7 has bits other than 0x01 and 0x02"},
      {"text with a terminator", R"(F3 000000 u32:4 "JOB\x00" )" + kPage, {}, 1,
       "text ends with a zero byte (text blocks carry no terminator)"},
  });
}

TEST(MelvdumpStream, LargePageOverManyBlocks) {
  // 96, 300000 ROP records (1.2 MB, past the point where decoded bytes are
  // dropped) and 97, in records blocks of 10001 bytes so that records
  // straddle blocks.
  std::vector<std::uint8_t> records = bytes_of(kPageStart);
  // Each ROP record is 4 bytes; with 16 for the page start and 4 for the page end the records come
  // to 1,200,020 bytes.
  for (int i = 0; i < 300000; ++i) records.insert(records.end(), {0x31, 0xCC, 0, 0});
  records.insert(records.end(), {0x61, 0, 0, 0});
  std::vector<std::uint8_t> stream = bytes_of(kJob + kStart);
  std::vector<std::uint64_t> block_offsets;
  // Cutting at 10001 bytes, an odd size, shifts every boundary off the 4-byte record grid: 120
  // blocks, the last holding 9901 bytes. block_offsets keeps each header's position in the stream,
  // the first at 27 + 16 = 43.
  for (std::size_t at = 0; at < records.size(); at += 10001) {
    const std::size_t n = std::min<std::size_t>(10001, records.size() - at);
    block_offsets.push_back(stream.size());
    const std::vector<std::uint8_t> header = bytes_of("F5 000000 u32:" + std::to_string(n));
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), records.begin() + static_cast<std::ptrdiff_t>(at),
                  records.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  const std::vector<std::uint8_t> end = bytes_of(kEnd);
  stream.insert(stream.end(), end.begin(), end.end());

  Collected got;
  ASSERT_EQ(exit_of(stream, {}, got), 0) << got.messages();
  // 300000 ROP records plus the page start and the page end.
  ASSERT_EQ(got.records.size(), 300002u);
  // The last record starts at byte 16 + 4 x 300000 of the page's records.
  const std::uint64_t pos = 16 + 4 * 300000;
  // The last record is at records byte 1,200,016, which falls in block 119, 9897 bytes into its
  // payload, after that block's 8-byte header.
  const std::uint64_t block = pos / 10001;
  const dump::Record &last = got.records.back();
  EXPECT_EQ(last.opcode, 97);
  EXPECT_EQ(last.block_offset, block_offsets[block]);
  EXPECT_EQ(last.offset, block_offsets[block] + 8 + pos % 10001);
  // A ROP record that straddles two blocks begins in the first.
  const dump::Record &straddling = got.records[1 + (10000 - 16) / 4];
  EXPECT_EQ(straddling.offset, 27u + 16u + 8u + 10000u);
  EXPECT_EQ(straddling.block_offset, block_offsets[0]);
}

TEST(MelvdumpStream, ProblemsBeyondTheLimitAreCounted) {
  // 6020 = 16 for the page start, 1500 four-byte ROP records and 4 for the page end.
  std::string page = kJob + kStart + "F5 000000 u32:6020 " + kPageStart;
  for (int i = 0; i < 1500; ++i) page += "31 F0 0000 ";  // ROP 0xF0 is a fault
  page += kPageEnd + kEnd;
  const std::vector<std::uint8_t> bytes = bytes_of(page);
  Collected got;
  const dump::Summary summary = dump::decode_stream(bytes, {}, got);
  // Every fault is counted in the summary, but the sink receives only the first 1000 problems.
  EXPECT_EQ(summary.faults, 1500u);
  EXPECT_EQ(got.problems.size(), 1000u);
  // With "-" the command reads the stream from standard input and names it "(standard input)"; the
  // 500 problems past the limit are reported only as a count.
  const Verdict v = run_command({"--check", "-"}, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(v.exit, 1);
  EXPECT_NE(v.err.find("(standard input): 500 more problems not shown"), std::string::npos);
}

TEST(MelvdumpStream, BlocksCarryPagesAndResets) {
  // kName goes before the first page, and the second kJob starts page 2 as a device reset.
  const std::vector<std::uint8_t> bytes = bytes_of(kJob + kName + kPage + kJob + kPage);
  Collected got;
  EXPECT_EQ(dump::decode_stream(bytes, {}, got).exit_code(), 0) << got.messages();
  // Job start, job name, the five blocks of page 1, then the reset and the four blocks of page 2:
  // 11 blocks.
  ASSERT_EQ(got.blocks.size(), 11u);
  EXPECT_EQ(got.blocks[1].kind, dump::BlockKind::job_name);
  // Header blocks count toward the page they precede, so the job name belongs to page 1 and the
  // reset's job-start text to page 2.
  EXPECT_EQ(got.blocks[1].page, 1);
  EXPECT_TRUE(got.blocks[6].device_reset);
  EXPECT_EQ(got.blocks[6].page, 2);
  EXPECT_EQ(got.blocks[7].page, 2);
  ASSERT_EQ(got.records.size(), 4u);
  EXPECT_EQ(got.records[2].page, 2);
  // Record indices restart at 1 on each page.
  EXPECT_EQ(got.records[2].index, 1);
}

}  // namespace
}  // namespace melv::test
