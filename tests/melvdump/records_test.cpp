// Every opcode decoded from hand-built records, field by field; the worked
// examples of the formats use their own bytes.
#include <gtest/gtest.h>

#include <string>

#include "collect.hpp"
#include "notation.hpp"

namespace melv::test {
namespace {

using dump::Record;

// Puts a newline after each message, so an empty problem list gives an empty string, and a test
// that expects none shows every message it got when it fails.
std::string joined(const std::vector<dump::Problem> &problems) {
  std::string out;
  for (const dump::Problem &p : problems) out += p.message + "\n";
  return out;
}

// Decodes one record that must have no problem.
Record clean(std::string_view notation) {
  // A fresh problem list for each record, so faults from one call never reach the next.
  std::vector<dump::Problem> problems;
  const std::vector<std::uint8_t> bytes = bytes_of(notation);
  Record r = dump::decode_record(bytes, problems);
  // Checks that the record has no faults and that its length uses every byte of the notation. The
  // record is returned even when these checks fail, so the caller's own checks still run and
  // report too.
  EXPECT_EQ(joined(problems), "");
  EXPECT_EQ(r.length, bytes.size());
  return r;
}

// The problems of one record, one message a line.
std::string faults(std::string_view notation) {
  // Only the messages count here; the decoded record is dropped. A record with several faults
  // yields them in the order reported, one per line, as the Colours test expects.
  std::vector<dump::Problem> problems;
  dump::decode_record(bytes_of(notation), problems);
  return joined(problems);
}

// Opcode 0x60 is 96. Its 16 bytes are four bytes of opcode and zeros, two u32 sizes and two u16
// resolutions. UnusableRecords relies on this layout size.
TEST(MelvdumpRecords, PageStartAndEnd) {
  Record r = clean("60 000000 u32:4760 u32:6814 u16:600 u16:600");
  EXPECT_EQ(r.opcode, 96);
  expect_fields(r.fields, {{"width", 4760}, {"height", 6814}, {"x resolution", 600}, {"y resolution", 600}});
  r = clean("61 000000");
  EXPECT_EQ(r.opcode, 97);
  EXPECT_TRUE(r.fields.empty());
  // A nonzero byte 2 in an otherwise empty page end is reported by its position and value.
  EXPECT_EQ(faults("61 000100"), "reserved byte 2 is 0x01, not 0\n");
}

// Byte 2 is the rectangle kind. Kind 1 carries two rectangles, 8 + 2 x 16 = 40 bytes. Kinds 5 and
// 6 carry one, 8 + 16 = 24. The last two faults check a length mismatch in each direction.
TEST(MelvdumpRecords, Rectangles) {
  Record r = clean("10 00 01 00 u32:40 i32:10 i32:20 i32:110 i32:220 i32:11 i32:21 i32:111 i32:221");
  expect_fields(r.fields, {{"kind", 1},         {"rect left", 10},  {"rect top", 20},    {"rect right", 110},
                           {"rect bottom", 220}, {"fill left", 11}, {"fill top", 21},    {"fill right", 111},
                           {"fill bottom", 221}});
  r = clean("10 00 05 00 u32:24 i32:-5 i32:0 i32:100 i32:100");
  expect_fields(r.fields, {{"kind", 5}, {"rect left", -5}, {"rect top", 0}, {"rect right", 100}, {"rect bottom", 100}});
  r = clean("10 00 06 00 u32:24 i32:1 i32:2 i32:3 i32:4");
  expect_fields(r.fields, {{"kind", 6}, {"rect left", 1}, {"rect top", 2}, {"rect right", 3}, {"rect bottom", 4}});
  // Kind 2 is refused, with the message naming the accepted kinds.
  EXPECT_EQ(faults("10 00 02 00 u32:40 zero:32"), "rectangle kind 2 is none of 1 (fill), 5 (clip) and 6\n");
  EXPECT_EQ(faults("10 00 06 00 u32:40 zero:32"), "length 40, but a kind 6 rectangle has 24 bytes\n");
  EXPECT_EQ(faults("10 00 01 00 u32:24 zero:16"), "length 24, but a kind 1 rectangle has 40 bytes\n");
}

// Opcode 0x12 is 18. Byte 2, 0x09, is read as mode 1 with flags 0x08. The size hint counts words:
// 3 for the figure's count and start point, plus 3 for each line point, 3 + 3 x 3 = 12. The bytes
// are 8 + 16 bounds + 4 hint + 12 + 36 = 76.
TEST(MelvdumpRecords, RectanglePathOfTheWorkedExample) {
  // One closed figure: start point and 3 line points; 76 bytes, hint 12.
  Record r = clean(
      "12 00 09 00 u32:76 i32:10 i32:10 i32:110 i32:60 u32:12"
      " u32:3 i32:160 i32:160"
      " u32:0 i32:1760 i32:160  u32:0 i32:1760 i32:960  u32:0 i32:160 i32:968");
  EXPECT_EQ(r.opcode, 18);
  expect_fields(r.fields, {{"mode", 1},
                           {"flags", 0x08},
                           {"bounds left", 10},
                           {"bounds top", 10},
                           {"bounds right", 110},
                           {"bounds bottom", 60},
                           {"size hint", 12}});
  // Items come in record order: the figure with its start point, then its elements.
  expect_items(r, {{"figure", {{"elements", 3}, {"x", 160}, {"y", 160}}},
                   {"line", {{"x", 1760}, {"y", 160}}},
                   {"line", {{"x", 1760}, {"y", 960}}},
                   {"line", {{"x", 160}, {"y", 968}}}});
}

// Opcode 0x11 is 17. A Bezier element is a type word and three points, 7 words, so the hint is 3 +
// 7 = 10. The bytes are 28 + 12 + 28 = 68.
TEST(MelvdumpRecords, BezierPathAndSeveralFigures) {
  Record r = clean(
      "11 00 02 00 u32:68 i32:0 i32:0 i32:50 i32:50 u32:10"
      " u32:1 i32:0 i32:16 u32:1 i32:16 i32:32 i32:48 i32:64 i32:-80 i32:800");
  EXPECT_EQ(r.opcode, 17);
  expect_fields(r.fields, {{"mode", 2},
                           {"flags", 0},
                           {"bounds left", 0},
                           {"bounds top", 0},
                           {"bounds right", 50},
                           {"bounds bottom", 50},
                           {"size hint", 10}});
  expect_items(r, {{"figure", {{"elements", 1}, {"x", 0}, {"y", 16}}},
                   {"bezier", {{"x1", 16}, {"y1", 32}, {"x2", 48}, {"y2", 64}, {"x3", -80}, {"y3", 800}}}});
  // Two figures of one line point each: 3 + 3 + 3 x 2 + 1 = 13, flag 0x10.
  r = clean(
      "12 00 10 00 u32:76 zero:16 u32:13"
      " u32:1 i32:0 i32:0 u32:0 i32:16 i32:16"
      " u32:1 i32:32 i32:32 u32:0 i32:48 i32:48");
  // Two figures, each followed by its line, give four items. Byte 2, 0x10, is read as mode 0 with
  // the several-figures flag.
  EXPECT_EQ(r.items.size(), 4u);
}

// kLines is one figure with one line point, hint 6 and 28 + 24 = 52 bytes. Each case breaks one
// rule of that record.
TEST(MelvdumpRecords, PathFaults) {
  const char *kLines = " u32:1 i32:0 i32:0 u32:0 i32:16 i32:16";
  EXPECT_EQ(faults(std::string("12 00 00 00 u32:52 zero:16 u32:7") + kLines), "size hint 7, but the figures give 6\n");
  EXPECT_EQ(faults(std::string("12 00 10 00 u32:52 zero:16 u32:6") + kLines),
            "flag 0x10 (several figures) does not match the 1 figures held\n");
  EXPECT_EQ(faults(std::string("12 00 06 00 u32:52 zero:16 u32:6") + kLines), "path mode 6 is not one of 0 to 5\n");
  // The Bezier type word sits at byte 40, but only 12 of the 24 coordinate bytes it needs follow
  // before the record's end at 56.
  EXPECT_EQ(faults("12 00 00 00 u32:56 zero:16 u32:10 u32:1 i32:0 i32:0 u32:1 zero:12"),
            "figure 1: element 1 of 1 runs past the record's end\n");
  EXPECT_EQ(faults("12 00 00 00 u32:52 zero:16 u32:6 u32:1 i32:0 i32:0 u32:2 i32:16 i32:16"),
            "figure 1: element type 2 at byte 40 is neither 0 (line) nor 1 (Bezier)\n");
  // Opcode 18 takes lines only, so a type 1 element is a fault even though the length of 28 + 12 +
  // 28 = 68 fits.
  EXPECT_EQ(faults("12 00 00 00 u32:68 zero:16 u32:10 u32:1 i32:0 i32:0 u32:1 zero:24"),
            "a path of lines (18) holds Bezier segments\n");
  // With the hint at bytes 24 to 28, the figure at byte 28 has just 8 of the 12 bytes its count
  // and start point need.
  EXPECT_EQ(faults("12 00 00 00 u32:36 zero:16 u32:0 u32:0 u32:0"),
            "figure at byte 28: its count and start point run past the record's end\n");
}

// Opcode 0x13. Each 16-bit span is three i16 values, y, x0 and x1, 6 bytes. So 8 + 16 bounds + 10
// x 6 = 84.
TEST(MelvdumpRecords, ClipSpansInOneRecord) {
  // One rectangle 10 pixels high at x 100 to 200: flags 0x0A, 10 spans.
  std::string notation = "13 00 0A 00 u32:84 i32:100 i32:50 i32:200 i32:60";
  for (int y = 50; y < 60; ++y) notation += " i16:" + std::to_string(y) + " i16:100 i16:199";
  Record r = clean(notation);
  expect_fields(r.fields, {{"flags", 0x0A},
                           {"bounds left", 100},
                           {"bounds top", 50},
                           {"bounds right", 200},
                           {"bounds bottom", 60},
                           {"spans", 10}});
  // Each span keeps its own y, so the loop checks rows 50 to 59 in order.
  ASSERT_EQ(r.items.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r.items[i].label, "span");
    expect_fields(r.items[i].fields, {{"y", 50 + i}, {"x0", 100}, {"x1", 199}});
  }
  // A coordinate of 32768 makes every span 12 bytes.
  r = clean("13 00 1A 00 u32:36 i32:0 i32:0 i32:32768 i32:1  i32:0 i32:5 i32:32767");
  expect_fields(r.fields, {{"flags", 0x1A},
                           {"bounds left", 0},
                           {"bounds top", 0},
                           {"bounds right", 32768},
                           {"bounds bottom", 1},
                           {"spans", 1}});
  expect_items(r, {{"span", {{"y", 0}, {"x0", 5}, {"x1", 32767}}}});
}

// Each record is 24 + 6 for one span + 2 zero padding bytes = 32.
TEST(MelvdumpRecords, ClipSpanFaults) {
  // Without the last flag 0x08, the record is taken as not the last of its set and must hold 2000
  // spans.
  EXPECT_EQ(faults("13 00 02 00 u32:32 i32:0 i32:0 i32:10 i32:10  i16:0 i16:0 i16:9 0000"),
            "a span record that is not the last of its set holds 1 span, not 2000\n");
  EXPECT_EQ(faults("13 00 0E 00 u32:32 i32:0 i32:0 i32:10 i32:10  i16:0 i16:0 i16:9 0000"),
            "span flags 0x0E mark neither or both of first (0x02) and following (0x04)\n");
  // Flags 0x0A choose 16-bit spans, so a bound of 40000 cannot be held.
  EXPECT_EQ(faults("13 00 0A 00 u32:32 i32:0 i32:0 i32:40000 i32:10  i16:0 i16:0 i16:9 0000"),
            "16-bit spans, but a bound exceeds 32767\n");
  // The padding fault names the first nonzero byte, 30, of the two at 30 and 31.
  EXPECT_EQ(faults("13 00 0A 00 u32:32 i32:0 i32:0 i32:10 i32:10  i16:0 i16:0 i16:9 0100"),
            "padding byte 30 is 0x01, not 0\n");
}

// Opcode 0x20 is 32. The 56-byte layout is 8 + 16 destination + 8 source + 8 pixels and rows + 16
// left, top, width, height. At 1 bit, 32 pixels make 4 row bytes.
TEST(MelvdumpRecords, OneBitImageOfTheWorkedExample) {
  // 32 x 2 at 1 bit with a palette: 56 header, 6 palette, 2 rows of 4 bytes
  // from offset 62, then 2 zero bytes: 72 bytes.
  Record r = clean(
      "20 00 00 00 u32:72 i32:100 i32:200 i32:132 i32:202 i32:0 i32:0 u32:32 u32:2"
      " i32:100 i32:200 i32:32 i32:2"
      " 000000 FFFFFF"
      " F0F0F0F0 0F0F0F0F 0000");
  EXPECT_EQ(r.opcode, 32);
  expect_fields(r.fields, {{"byte 1 flags", 0},     {"pixel format", 0},      {"flags", 0},
                           {"byte 3 flags", 0},     {"bits per pixel", 1},    {"destination left", 100},
                           {"destination top", 200}, {"destination right", 132}, {"destination bottom", 202},
                           {"source x", 0},         {"source y", 0},          {"pixels", 32},
                           {"rows", 2},             {"left", 100},            {"top", 200},
                           {"width", 32},           {"height", 2},            {"row bytes", 4}});
  expect_items(r, {{"palette", {{"index", 0}, {"colour", 0}}}, {"palette", {{"index", 1}, {"colour", 0xFFFFFF}}}});
  // Only the final padding byte is changed, and the fault reports it as byte 71.
  EXPECT_EQ(faults("20 00 00 00 u32:72 i32:100 i32:200 i32:132 i32:202 i32:0 i32:0 u32:32 u32:2"
                   " i32:100 i32:200 i32:32 i32:2 000000 FFFFFF F0F0F0F0 0F0F0F0F 0001"),
            "padding byte 71 is 0x01, not 0\n");
}

// Byte 2, 0x32, is read as pixel format 2 with flags 0x30. A grey row of 3 one-byte pixels is
// padded to 4 bytes, so 56 + 4 = 60. With no palette there are no items.
TEST(MelvdumpRecords, GreyImageAndImageFaults) {
  // A 24-bit 3 x 1 image made grey: pixel format 2, flags 0x30, one row.
  Record r = clean(
      "20 00 32 04 u32:60 i32:0 i32:0 i32:3 i32:1 i32:0 i32:0 u32:3 u32:1 i32:0 i32:0 i32:3 i32:1 4C 95 1D 00");
  EXPECT_EQ(r.field("flags")->value, 0x30);
  EXPECT_EQ(r.field("byte 3 flags")->value, 0x04);
  EXPECT_EQ(r.field("bits per pixel")->value, 8);
  EXPECT_TRUE(r.items.empty());
  // The same record declared 4 bytes longer fails the length rule, which reports the length it
  // computed.
  EXPECT_EQ(faults("20 00 32 00 u32:64 i32:0 i32:0 i32:3 i32:1 i32:0 i32:0 u32:3 u32:1 i32:0 i32:0 i32:3 i32:1 zero:8"),
            "length 64, but 1 row of 4 bytes after a 0-byte palette takes 60\n");
  // Format 4 with the grey flag and without the no-palette flag breaks the grey rule.
  EXPECT_EQ(faults("20 00 34 00 u32:68 i32:0 i32:0 i32:3 i32:1 i32:0 i32:0 u32:3 u32:1 i32:0 i32:0 i32:3 i32:1 zero:12"),
            "grey flag 0x10 without pixel format 2 and the no-palette flag 0x20\n");
  // Destination right 4 differs from left 0 + width 3.
  EXPECT_EQ(faults("20 00 24 00 u32:68 i32:0 i32:0 i32:4 i32:1 i32:0 i32:0 u32:3 u32:1 i32:0 i32:0 i32:3 i32:1 zero:12"),
            "destination rectangle does not match left, top, width and height\n");
  // Rows of 2^32 pixels of 24 bits times 2^32 rows do not overflow the check.
  EXPECT_EQ(faults("20 00 24 00 u32:56 i32:0 i32:0 i32:1 i32:1 i32:0 i32:0 u32:0xFFFFFFFF u32:0xFFFFFFFF"
                   " i32:0 i32:0 i32:1 i32:1"),
            "length 56, but 4294967295 rows of 12884901888 bytes after a 0-byte palette take more\n");
}

// Opcode 0x30 keeps its length in byte 1: 8, 16 and 12 here. Colours are three bytes, low byte
// first, so 33 22 11 reads as 0x112233. Each colour takes 4 bytes after a 4-byte head.
TEST(MelvdumpRecords, Colours) {
  Record r = clean("30 08 01 00 33 22 11 00");
  expect_fields(r.fields, {{"flags", 0x01}, {"first colour", 0x112233}});
  // Opaque background and an extra colour: three colours, 16 bytes.
  r = clean("30 10 D9 00 010203 040506 070809 000000");
  expect_fields(r.fields, {{"flags", 0xD9}, {"first colour", 0x030201}, {"second colour", 0x060504},
                           {"extra colour", 0x090807}});
  r = clean("30 0C 11 00 010203 070809 0000");
  expect_fields(r.fields, {{"flags", 0x11}, {"first colour", 0x030201}, {"extra colour", 0x090807}});
  // Flags 0x01 mean one colour, 4 + 4 = 8 bytes, not the 12 declared.
  EXPECT_EQ(faults("30 0C 01 00 010203 000000 0000"), "length 12, but 1 colour takes 8 bytes\n");
  // Both faults are reported, in this order: the missing flag, then the length.
  EXPECT_EQ(faults("30 08 08 00 010203 00"),
            "colour flags lack 0x01\nlength 8, but 2 colours take 12 bytes\n");
}

// Most of these records are 4 bytes with their operand in byte 1. The line attributes record 0x33
// adds a u16 width and a u32 dash mask. The join record 0x36 adds a u32 miter limit.
TEST(MelvdumpRecords, RopBackgroundAndLineAttributes) {
  expect_fields(clean("31 CC 00 00").fields, {{"rop3", 0xCC}});
  // A ROP other than 0xCC is a fault even though the record is well formed.
  EXPECT_EQ(faults("31 F0 00 00"), "ROP 0xF0 is sent as 0xCC\n");
  expect_fields(clean("32 02 00 00").fields, {{"mode", 2}});
  EXPECT_EQ(faults("32 03 00 00"), "background mode 3 is neither 1 (transparent) nor 2 (opaque)\n");
  // A solid cosmetic line: width 1, mask all ones, miter limit 2560.
  expect_fields(clean("33 00 u16:1 u32:0xFFFFFFFF").fields, {{"dash unit", 0}, {"width", 1}, {"dash mask", 0xFFFFFFFF}});
  expect_fields(clean("33 03 u16:7 u32:0x00FF00FF").fields, {{"dash unit", 3}, {"width", 7}, {"dash mask", 0x00FF00FF}});
  expect_fields(clean("34 05 00 00").fields, {{"phase", 5}});
  expect_fields(clean("35 02 00 00").fields, {{"cap", 2}});
  EXPECT_EQ(faults("35 03 00 00"), "cap 3 is not one of 0 to 2\n");
  expect_fields(clean("36 02 00 00 u32:2560").fields, {{"join", 2}, {"miter limit in 256ths", 2560}});
  // 255 falls just below the lowest accepted limit, 256.
  EXPECT_EQ(faults("36 01 00 00 u32:255"), "miter limit 255 is outside 256 to 8388352\n");
  EXPECT_TRUE(clean("37 000000").fields.empty());
}

// Opcode 0x40: 4 header bytes and a u16 count, then the pattern bytes, then zero padding to a
// multiple of 4. A 16 x 16 1-bit pattern is 16 rows of 2 bytes, 32, so 6 + 32 = 38, padded to 40.
TEST(MelvdumpRecords, PatternsOfTheWorkedExamples) {
  // 16 x 16 monochrome: 6 + 32 bytes, padded to 40.
  Record r = clean("40 80 10 01 u16:32 fill:32:AA 0000");
  EXPECT_EQ(r.length, 40u);
  expect_fields(r.fields, {{"flags", 0x80}, {"size", 16}, {"byte 3", 1}, {"pattern bytes", 32}});
  // 64 x 64 at 24 bits: 6 + 12288 bytes, padded to 12296.
  r = clean("40 81 40 01 u16:12288 fill:12288:5A 0000");
  EXPECT_EQ(r.length, 12296u);
  expect_fields(r.fields, {{"flags", 0x81}, {"size", 64}, {"byte 3", 1}, {"pattern bytes", 12288}});
  // A solid brush carries no pattern bytes.
  expect_fields(clean("40 01 00 01 u16:0 0000").fields, {{"flags", 0x01}, {"size", 0}, {"byte 3", 1}, {"pattern bytes", 0}});
  // With a count of 30, the 36 bytes need no padding, so only the count is wrong.
  EXPECT_EQ(faults("40 80 10 01 u16:30 fill:30:AA"), "30 pattern bytes, but a 16 x 16 1-bit pattern has 32\n");
  EXPECT_EQ(faults("40 80 10 00 u16:32 fill:32:AA 0000"), "byte 3 is 0, not 1\n");
}

// Opcode 0x50 is 80. Its 24-byte head holds the u16 length 36 at byte 14. The face name follows as
// 16-bit characters ending in a zero one. The field's value is 0 and its words are in its text.
TEST(MelvdumpRecords, FontSelectionAndDownloadedFont) {
  // A face name of 5 characters: 24 + 10 + 2 zero bytes = 36.
  Record r = clean(
      "50 00 80 22 u16:0x0009 u16:700 u16:90 u16:0x0100 u16:100 u16:36 u32:0 u16:10 u16:20"
      " 4100 7200 6900 6100 6C00 0000");
  EXPECT_EQ(r.opcode, 80);
  expect_fields(r.fields, {{"character set", 0x80},
                           {"pitch and family", 0x22},
                           {"flags", 0x0009},
                           {"weight", 700},
                           {"escapement", 90},
                           {"em width", 0x0100},
                           {"em height", 100},
                           {"internal leading", 10},
                           {"default character", 20},
                           {"face name", 0}});
  EXPECT_EQ(r.field("face name")->text, "Arial");
  // Record 86: character set at 1, 8 reserved bytes, the face name from 32.
  r = clean(
      "56 01 31 00 u16:0x2004 u16:400 u16:0 u16:1 u16:2 u16:44 u32:0 u16:3 u16:4 zero:8"
      " 4100 7200 6900 6100 6C00 0000");
  EXPECT_EQ(r.opcode, 86);
  expect_fields(r.fields, {{"character set", 1},
                           {"pitch and family", 0x31},
                           {"flags", 0x2004},
                           {"weight", 400},
                           {"escapement", 0},
                           {"em width", 1},
                           {"em height", 2},
                           {"internal leading", 3},
                           {"default character", 4},
                           {"face name", 0}});
  EXPECT_EQ(r.field("face name")->text, "Arial");
  // Flags must set exactly one of 0x08 and 0x2000; 0x2008 sets both.
  EXPECT_EQ(faults("50 00 80 22 u16:0x2008 u16:700 u16:0 u16:0 u16:0 u16:28 u32:0 u16:0 u16:0 00000000"),
            "font flags 0x2008 set neither or both of kind 2 (0x08) and not kind 2 (0x2000)\n");
  // One character and its terminator give 24 + 4 = 28, so the two extra zero bytes make the
  // declared 32 a fault beside the escapement.
  EXPECT_EQ(faults("50 00 80 22 u16:0x0008 u16:700 u16:360 u16:0 u16:0 u16:32 u32:0 u16:0 u16:0 4100 0000 0000 0000"),
            "escapement 360 is not one of 0 to 359 degrees\nlength 32, but a face name of 1 character gives 28\n");
}

// Opcode 0x51 with byte 2 zero: 8 + 16 cell + 8 position + u16 character + 2 padding = 36.
TEST(MelvdumpRecords, DeviceFontCharacters) {
  Record r = clean("51 000000 u32:36 i32:1 i32:2 i32:3 i32:4 i32:10 i32:20 u16:0x8140 0000");
  expect_fields(r.fields, {{"outline", 0},    {"cell left", 1}, {"cell top", 2}, {"cell right", 3},
                           {"cell bottom", 4}, {"x", 10},        {"y", 20},      {"character", 0x8140}});
  EXPECT_TRUE(r.items.empty());
  // The outline form: a size hint, then one figure of one line point.
  r = clean("51 00 01 00 u32:64 i32:1 i32:2 i32:3 i32:4 i32:10 i32:20 u16:0x41 0000 u32:6 u32:1 i32:0 i32:0 u32:0 i32:32 i32:8");
  EXPECT_EQ(r.field("size hint")->value, 6);
  expect_items(r, {{"figure", {{"elements", 1}, {"x", 0}, {"y", 0}}}, {"line", {{"x", 32}, {"y", 8}}}});
  EXPECT_EQ(faults("51 00 02 00 u32:36 zero:28"), "byte 2 is 2, neither 0 nor 1 (outline)\n");
}

// Opcode 0x52 has a 36-byte head. With flag 0x80, each glyph has an i16 advance and a u16 code, so
// 36 + 6 + 6 = 48.
TEST(MelvdumpRecords, GlyphRunsAndStrings) {
  // One advance per glyph (flag 0x80), the last 0.
  Record r = clean("52 00 80 00 u32:48 i32:0 i32:0 i32:100 i32:20 i32:5 i32:18 u16:3 0000"
                   " i16:10 i16:12 i16:0 u16:0x41 u16:0x42 u16:0x43");
  expect_fields(r.fields, {{"flags", 0x80},          {"background left", 0}, {"background top", 0},
                           {"background right", 100}, {"background bottom", 20}, {"x", 5},
                           {"y", 18},                 {"glyphs", 3}});
  expect_items(r, {{"advance", {{"dx", 10}}}, {"advance", {{"dx", 12}}}, {"advance", {{"dx", 0}}},
                   {"glyph", {{"code", 0x41}}}, {"glyph", {{"code", 0x42}}}, {"glyph", {{"code", 0x43}}}});
  // One common advance, negative for reversed text: 36 + 2 x 4 = 44.
  r = clean("52 00 00 00 u32:44 zero:16 i32:5 i32:18 u16:3 0000 i16:-9 u16:1 u16:2 u16:3");
  EXPECT_EQ(r.items.size(), 4u);
  EXPECT_EQ(r.items[0].fields[0].value, -9);
  // The last per-glyph advance must be 0; here it is 12.
  EXPECT_EQ(faults("52 00 80 00 u32:44 zero:16 i32:0 i32:0 u16:2 0000 i16:10 i16:12 u16:1 u16:2"),
            "the last of the per-glyph advances is not 0\n");

  // For opcode 0x55, each glyph holds its own dx, dy and code, 6 bytes, so 36 + 12 = 48.
  r = clean("55 00 08 00 u32:48 i32:0 i32:0 i32:50 i32:20 i32:7 i32:9 u16:2 0000"
            " i16:0 i16:0 u16:0x41  i16:12 i16:-1 u16:0x42");
  expect_fields(r.fields, {{"flags", 0x08},         {"background left", 0}, {"background top", 0},
                           {"background right", 50}, {"background bottom", 20}, {"x", 7},
                           {"y", 9},                 {"glyphs", 2}});
  expect_items(r, {{"glyph", {{"dx", 0}, {"dy", 0}, {"code", 0x41}}}, {"glyph", {{"dx", 12}, {"dy", -1}, {"code", 0x42}}}});
  // The record shows both faults: flags 0x0C set both kinds, and the first glyph has dx 1. The two
  // messages come in that order.
  EXPECT_EQ(faults("55 00 0C 00 u32:44 zero:24 u16:1 0000 i16:1 i16:0 u16:1 0000"),
            "glyph flags 0x0C mark neither or both of glyph index (0x04) and character (0x08)\n"
            "the first glyph's dx and dy are not 0\n");
}

// The 64-byte head ends where the bits offset points. The 4 data bytes expand to one byte per row,
// 7 rows for a height of 7, so 64 + 4 = 68.
TEST(MelvdumpRecords, GlyphBitmapsAndDefinitions) {
  // Record 83, a cached 8 x 7 glyph compressed as 0x92 0x05 0x00 0x07.
  Record r = clean(
      "53 00 04 00 u32:68 i32:0 i32:0 i32:8 i32:7 i32:1 i32:6 u32:64 i32:2 i32:3 u32:8 u32:7 u32:4 u32:0"
      " u16:0x21 02 00  92 05 00 07");
  EXPECT_EQ(r.opcode, 83);
  expect_fields(r.fields, {{"flags", 0x04}, {"glyph left", 0},   {"glyph top", 0},     {"glyph right", 8},
                           {"glyph bottom", 7}, {"reference x", 1}, {"reference y", 6}, {"bits offset", 64},
                           {"left", 2},         {"top", 3},         {"width", 8},       {"height", 7},
                           {"data bytes", 4},   {"character", 0x21}, {"compression", 2}});
  EXPECT_EQ(r.bitmap, (std::vector<std::uint8_t>{0, 0, 5, 5, 5, 5, 7}));
  // Record 87, a reference to a held glyph: no bits, offset 0.
  r = clean("57 00 48 00 u32:64 zero:16 i32:1 i32:6 u32:0 i32:2 i32:3 u32:8 u32:7 u32:0 u32:0 u16:0x21 00 00");
  EXPECT_EQ(r.opcode, 87);
  expect_fields(r.fields, {{"flags", 0x48},     {"glyph left", 0},    {"glyph top", 0},     {"glyph right", 0},
                           {"glyph bottom", 0}, {"reference x", 1},   {"reference y", 6},   {"bits offset", 0},
                           {"left", 2},         {"top", 3},           {"width", 8},         {"height", 7},
                           {"data bytes", 0},   {"character", 0x21}, {"compression", 0}});
  EXPECT_TRUE(r.bitmap.empty());
  // Record 84, plain rows of one byte.
  r = clean("54 00 08 00 u32:32 u32:3 u32:5 u32:3 u32:0 u16:0x41 00 00  A8 50 A8 00");
  expect_fields(r.fields, {{"flags", 0x08}, {"data bytes", 3}, {"width", 5}, {"height", 3}, {"character", 0x41},
                           {"compression", 0}});
  EXPECT_EQ(r.bitmap, (std::vector<std::uint8_t>{0xA8, 0x50, 0xA8}));
}

// Each case keeps a 32-byte record and breaks one rule of the data or its head.
TEST(MelvdumpRecords, GlyphFaults) {
  EXPECT_EQ(faults("54 00 08 00 u32:32 u32:2 u32:8 u32:2 u32:0 u16:0x41 02 00 81 FF 0000"),
            "compressed glyph data: token at data byte 0 writes past the glyph's 2 bytes (to byte 3)\n");
  EXPECT_EQ(faults("54 00 08 00 u32:32 u32:2 u32:8 u32:2 u32:0 u16:0x41 02 00 05 FF 0000"),
            "compressed glyph data: token at data byte 0: its data runs past the data\n");
  // A width of 8 takes one byte per row, so 3 rows need 3 plain bytes, not the 2 declared.
  EXPECT_EQ(faults("54 00 08 00 u32:32 u32:2 u32:8 u32:3 u32:0 u16:0x41 00 00 FF FF 0000"),
            "2 plain data bytes, but a 8 x 3 glyph has 3\n");
  EXPECT_EQ(faults("54 00 08 00 u32:32 u32:2 u32:8 u32:2 u32:0 u16:0x41 01 00 FF FF 0000"),
            "compression 1 is neither 0 nor 2\n");
  EXPECT_EQ(faults("54 00 08 00 u32:28 u32:0 u32:8 u32:2 u32:0 u16:0x41 00 00"),
            "an empty glyph definition (no bits, width or height)\n");
  // One data byte in record 83 requires the bits offset to be 64.
  EXPECT_EQ(faults("53 00 08 00 u32:68 zero:24 u32:0 zero:8 u32:8 u32:1 u32:1 u32:0 u16:1 00 00 FF 000000"),
            "bits offset 0 with 1 data bytes (64 with bits, 0 without)\n");
}

// Faults that stop decoding early, before any field rules.
TEST(MelvdumpRecords, UnusableRecords) {
  EXPECT_EQ(faults("99 000000"), "unknown opcode 153\n");
  EXPECT_EQ(faults("10 00 01 00 u32:22 zero:14"), "length 22 is not a multiple of 4\n");
  EXPECT_EQ(faults("20 00 00 00 u32:52 zero:44"), "length 52 is below the 56 bytes of its layout\n");
  // Opcode 0x60 carries no length field, so its length comes from its 16-byte layout, and the 14
  // bytes given fall short.
  EXPECT_EQ(faults("60 000000 u32:4760 u32:6814 u16:600"), "length 16 from its layout, but the record has 14 bytes\n");
}

}  // namespace
}  // namespace melv::test
