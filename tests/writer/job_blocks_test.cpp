// The job's opening blocks: the job-name line, the notification line, the
// device mode, and what a device reset writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "fixture/printer_fixture.hpp"
#include "gr64/value_offered.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "writer_harness.hpp"

namespace melv::test {
namespace {
namespace job_blocks_test {

using Blocks = std::vector<std::pair<int, std::uint32_t>>;

// The line is built into a kJobNameLineLimit buffer, and only the byte count the builder returns
// is kept.
std::string JobNameLine(const std::string &name, unsigned codePage) {
  char line[kJobNameLineLimit];
  const std::uint32_t n = OutBuildJobNameLine(name.data(), name.size(), codePage, line);
  return std::string(line, n);
}

std::string Payload(const dump::Block &b) { return std::string(b.payload.begin(), b.payload.end()); }

TEST(JobNameLine, IsCutQuotedAndKeptOnOneLine) {
  // The prefix is 20 bytes. A full line is this prefix, the name cut to at most 232 bytes, then a
  // closing quote and CRLF.
  const std::string prefix = "@PJL SET JOBNAME = \"";
  struct Case {
    const char *name;
    std::string jobName;
    unsigned codePage;
    std::string expected;  // the name as the line carries it
  };
  // 231 single bytes, then a lead byte of code page 932 and its trail byte.
  const std::string leadLast = std::string(231, 'a') + "\x82\xa0" + "tail";
  // With 230 single bytes before it, the two-byte character fills bytes 231 and 232, which are
  // still within the 232-byte cut, so it is kept whole.
  const std::string leadFits = std::string(230, 'a') + "\x82\xa0" + "tail";
  // CR, LF and ESC each become a space, and a zero byte ends the name even though a length of 5 is
  // passed. In code page 1252, 0x82 is an ordinary byte and stays as byte 232.
  const Case cases[] = {
      {"300 bytes are cut to 232", std::string(300, 'x'), 1252, std::string(232, 'x')},
      {"quotes become apostrophes", "say \"hi\"", 1252, "say 'hi'"},
      {"a lead byte that would be the last byte kept is dropped", leadLast, 932, std::string(231, 'a')},
      {"a double-byte character that fits is kept whole", leadFits, 932, std::string(230, 'a') + "\x82\xa0"},
      {"the same bytes in code page 1252 are single bytes", leadLast, 1252, std::string(231, 'a') + "\x82"},
      {"a line break or escape cannot start a command", "a\r\n@PJL SET X\x1b", 1252, "a  @PJL SET X "},
      {"a lead byte without its trail byte is dropped", "ab\x82", 932, "ab"},
      {"the name ends at a zero byte", std::string("ab\0cd", 5), 1252, "ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JobNameLine(c.jobName, c.codePage), prefix + c.expected + "\"\r\n");
  }
  // A 300-byte name yields 20 + 232 + 3 = 255 bytes.
  EXPECT_EQ(JobNameLine(std::string(300, 'x'), 1252).size(), 255u);
}

// A context of the fixture's printer for the settings the lines read.
class JobBlocks : public PrinterFixture {
 protected:
  // An ASSERT failing here stops the test before its body runs with a null context.
  void SetUp() override {
    PrinterFixture::SetUp();
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
    ASSERT_NE(context_, nullptr);
  }
  // The null check covers a test whose reopened context failed to open.
  void TearDown() override {
    if (context_ != nullptr) CfgDestroyContext(context_, kReleaseDestroy);
    PrinterFixture::TearDown();
  }
  // The fixture owns this context; a test that replaces it must destroy the old one first.
  SettingsContext *context_ = nullptr;
};

// Each chosen notice is sent only if it is also supported: completion as 0x01, error as 0x02. So
// {1, 0, 1, 1} gives 0x01 and {1, 1, 0, 1} gives 0x02. The value is always four characters, which
// keeps the line at kNotificationLineBytes.
TEST_F(JobBlocks, TheNotificationLineMasksTheChosenNoticesByTheSupportedOnes) {
  using namespace melv::item;
  struct Case {
    int supportComplete, supportError, complete, error;
    const char *value;
  };
  const Case cases[] = {
      {1, 1, 1, 1, "0x03"}, {1, 1, 0, 0, "0x00"}, {0, 0, 1, 1, "0x00"},
      {1, 0, 1, 1, "0x01"}, {1, 1, 0, 1, "0x02"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    CfgSetItemValue(context_, kdmSupportFunc2SelectJobComplete, c.supportComplete);
    CfgSetItemValue(context_, kdmSupportFunc2SelectJobErr, c.supportError);
    CfgSetItemValue(context_, kdmFunc2SelectJobComplete, c.complete);
    CfgSetItemValue(context_, kdmFunc2SelectJobErr, c.error);
    WriterHarness h;
    ASSERT_EQ(OutWriteNotificationBlock(h.writer(), context_), 1);
    Decoded d = DecodeStream(h.sink.bytes);
    ASSERT_EQ(d.got.blocks.size(), 1u);
    EXPECT_EQ(d.got.blocks[0].kind, dump::BlockKind::notification);
    EXPECT_EQ(d.got.blocks[0].length, kNotificationLineBytes);
    EXPECT_EQ(Payload(d.got.blocks[0]), std::string("@PJL COMMENT NOTIFICATION = \"") + c.value + "\" \r\n");
  }
}

// The old context is destroyed before the reopen so TearDown releases only the new one. A null
// context also reports nothing offered.
TEST_F(JobBlocks, WithoutANodeForEitherItemNoNoticeIsOfferedAndTheLineIsLeftOut) {
  // A description that names neither item 530 nor 531.
  CfgDestroyContext(context_, kReleaseDestroy);
  use_empty_description();
  context_ = CfgOpenContext(printer_, printer_, nullptr, kModeGraphicsCall);
  ASSERT_NE(context_, nullptr);
  EXPECT_EQ(GrIsValueOffered(context_, melv::item::kdmFunc2SelectJobComplete, 0), 0);
  EXPECT_EQ(GrIsValueOffered(context_, melv::item::kdmFunc2SelectJobErr, 0), 0);
  EXPECT_EQ(GrIsValueOffered(nullptr, melv::item::kdmFunc2SelectJobErr, 0), 0);
  EXPECT_EQ(OutNotificationWanted(context_), 0);
}

// Setting the binder to 1 makes both notices unoffered. OutWriteJobBlocks still succeeds but
// leaves the notification block out; with binder 0 the block is written.
TEST_F(JobBlocks, TheNotificationLineIsLeftOutWhereTheDescriptionsRulesExcludeBothNotices) {
  using namespace melv::item;
  // The model's description offers the notices except on pass-through jobs.
  struct Case {
    std::uint64_t binder;
    int offered;
  };
  for (const Case &c : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.binder);
    CfgSetItemValue(context_, kdmJobBinder, c.binder);
    EXPECT_EQ(GrIsValueOffered(context_, kdmFunc2SelectJobComplete, 0), c.offered);
    EXPECT_EQ(GrIsValueOffered(context_, kdmFunc2SelectJobErr, 0), c.offered);
    EXPECT_EQ(OutNotificationWanted(context_), c.offered);
    WriterHarness h;
    ASSERT_EQ(OutWriteJobBlocks(h.state, context_, JobBlocksInput{}), 1);
    Decoded d = DecodeStream(h.sink.bytes);
    const bool written = std::any_of(d.got.blocks.begin(), d.got.blocks.end(), [](const dump::Block &b) {
      return b.kind == dump::BlockKind::notification;
    });
    EXPECT_EQ(written, c.offered == 1);
  }
}

// The two 16-bit sizes at offset 68 are 220 and 1016, and the signature bytes sit at offset 220.
// Every other byte is 0x22, so the test can tell the caller's bytes from any padding.
TEST_F(JobBlocks, PageOneOpensWithTheJobTextNameAndDeviceModeAndAResetWithTheJobTextOnly) {
  WriterHarness h;
  const std::string name = "Quarterly \"report\"";
  // The caller's device mode: the driver's sizes and signature.
  std::vector<std::uint8_t> devmode(kDevmodeSize, 0x22);
  const std::uint16_t sizes[2] = {220, 1016};
  std::memcpy(devmode.data() + 68, sizes, sizeof sizes);
  std::memcpy(devmode.data() + 220, "MELV", 4);
  const JobBlocksInput input{name.data(), name.size()};
  // The model offers the job notices: page 1 carries their line, and the
  // caller's device-mode block follows the job's blocks.
  ASSERT_EQ(OutWriteJobBlocks(h.state, context_, input), 1);
  ASSERT_EQ(OutWriteDevmodeBlock(h.writer(), devmode.data(), devmode.size()), 1);
  ASSERT_EQ(OutBeginPage(h.state, context_), 1);
  ASSERT_EQ(OutEndPage(h.state, context_), 1);
  // A device reset carried the document over: page 2 starts with the job
  // text again, and no name or device mode.
  h.state->pageCount = 2;
  ASSERT_EQ(OutWriteJobBlocks(h.state, context_, input), 1);
  ASSERT_EQ(OutBeginPage(h.state, context_), 1);
  ASSERT_EQ(OutEndPage(h.state, context_), 1);

  Decoded d = DecodeStream(h.sink.bytes);
  EXPECT_EQ(d.exit, 0) << d.got.messages();
  // Quotes in the name become apostrophes, so the name keeps its length. The line is the 20-byte
  // prefix, the name, and 3 bytes of quote and CRLF.
  const std::uint32_t nameLine = 20 + static_cast<std::uint32_t>(name.size()) + 3;
  // The template blocks carry the model's JobStart, PageStart and PageEnd.
  std::uint32_t job = 0, start = 0, end = 0;
  // The expected block lengths come from the context's own texts: with a null buffer, each call
  // fills in the length compared below.
  ASSERT_GE(OutJobStartText(context_, 0, nullptr, &job), 0);
  ASSERT_GE(OutPageStartText(context_, 0, nullptr, &start), 0);
  ASSERT_GE(OutPageEndText(context_, 0, nullptr, &end), 0);
  EXPECT_GT(job, 0u);
  // Page 1 carries the job text, name line, notification line, device mode, then the page blocks.
  // Page 2 repeats only the job text (block 8) before its page blocks.
  EXPECT_EQ(BlockList(d.got), (Blocks{{0xF3, job}, {0xF3, nameLine}, {0xF3, kNotificationLineBytes},
                                      {0xF7, kDevmodeSize}, {0xF4, start}, {0xF0, 0}, {0xF5, 20}, {0xF1, end},
                                      {0xF3, job}, {0xF4, start}, {0xF0, 0}, {0xF5, 20}, {0xF1, end}}));
  EXPECT_EQ(Payload(d.got.blocks[1]), "@PJL SET JOBNAME = \"Quarterly 'report'\"\r\n");
  EXPECT_EQ(d.got.blocks[2].kind, dump::BlockKind::notification);
  EXPECT_TRUE(d.got.blocks[8].device_reset);
  // The device mode went out as the caller gave it.
  EXPECT_TRUE(std::equal(devmode.begin(), devmode.end(), d.got.blocks[3].payload.begin()));
  EXPECT_EQ(d.got.blocks[3].devmode.signature_ok, true);
}

// The block length is the larger of dmSize + dmDriverExtra and 1236. For example, 220 + 0 gives
// 1236, while 220 + 2000 gives 2220, zero-filled past the 1236-byte buffer. A 40-byte buffer
// cannot hold the sizes, so it gets 1236 bytes with zeros after its 40.
TEST(DevmodeBlock, TakesTheLargerSizeAndNeverReadsPastTheCallersBuffer) {
  struct Case {
    const char *name;
    std::size_t buffer;
    std::uint16_t dmSize, dmDriverExtra;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"the driver's own sizes", 1236, 220, 1016, 1236},
      {"smaller sizes take 1236", 1236, 220, 0, 1236},
      {"larger sizes than the buffer: zeros after it", 1236, 220, 2000, 2220},
      {"a buffer too short for the sizes", 40, 0, 0, 1236},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes 0x11 up to the buffer's end; the sizes where they belong.
    std::vector<std::uint8_t> devmode(c.buffer, 0x11);
    // The sizes are written only when the buffer reaches past offset 71; the 40-byte buffer has no
    // room for them.
    if (c.buffer >= 72) {
      std::memcpy(devmode.data() + 68, &c.dmSize, 2);
      std::memcpy(devmode.data() + 70, &c.dmDriverExtra, 2);
    }
    WriterHarness h;
    ASSERT_EQ(OutWriteDevmodeBlock(h.writer(), devmode.data(), devmode.size()), 1);
    // The output is an 8-byte header, with the 0xF7 code at byte 0 and the length at byte 4,
    // followed by c.length bytes.
    ASSERT_EQ(h.sink.bytes.size(), 8u + c.length);
    EXPECT_EQ(h.sink.bytes[0], 0xF7);
    std::uint32_t length = 0;
    std::memcpy(&length, h.sink.bytes.data() + 4, 4);
    EXPECT_EQ(length, c.length);
    EXPECT_TRUE(std::equal(devmode.begin(), devmode.end(), h.sink.bytes.begin() + 8));
    EXPECT_TRUE(std::all_of(h.sink.bytes.begin() + 8 + static_cast<std::ptrdiff_t>(c.buffer), h.sink.bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // No single write to the sink exceeds kSinkPieceBytes, however long the block.
    for (DWORD size : h.sink.calls) EXPECT_LE(size, kSinkPieceBytes);
  }
  WriterHarness h;
  // A null device mode makes the call return 0 and write no bytes.
  EXPECT_EQ(OutWriteDevmodeBlock(h.writer(), nullptr, 1236), 0);
  EXPECT_TRUE(h.sink.bytes.empty());
}

}  // namespace job_blocks_test
}  // namespace
}  // namespace melv::test
