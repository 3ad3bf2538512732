// The driver's escapes as applications send them through the host: the
// support query, copy count, answers into outputs of every size, the
// private text and value escapes, the ini path and job texts, and
// pass-through data in and out of a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/settings_context.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/escapes.hpp"
#include "gr64/job_texts.hpp"
#include "pjl.hpp"
#include "print_fixture.hpp"

namespace melv::test {
namespace {

namespace esc = melv::escape;
namespace item = melv::item;

constexpr uint8_t kGuard = 0xA5;

class GrEscapeTest : public GrPrintTest {
 protected:
  void SetUp() override {
    GrPrintTest::SetUp();
    host_ = open({});
    ASSERT_NE(host_, nullptr);
  }
  ULONG escape(ULONG code, const void *input, ULONG inputSize, void *output = nullptr, ULONG outputSize = 0) {
    return PlatHostEscape(host_, code, inputSize, const_cast<void *>(input), outputSize, output);
  }
  ULONG escape_text(ULONG code, const std::string &text) {
    return escape(code, text.c_str(), static_cast<ULONG>(text.size() + 1));
  }
  SettingsContext *settings() const { return pdev_of(host_)->settings; }
  uint64_t value(uint16_t id) const { return CfgGetItemValue(settings(), id); }
  // The item's bytes as they are stored, its whole size.
  std::string item_bytes(uint16_t id) const {
    const ItemDescriptor *descriptor = CfgFindDescriptor(settings(), id);
    const uint8_t *at = CfgGetItemAddress(settings(), descriptor);
    return std::string(reinterpret_cast<const char *>(at), SizeOfWord(descriptor->sizeWord));
  }

  HPLATHOST host_ = nullptr;
};

TEST_F(GrEscapeTest, TheSupportQueryFollowsTheTableAndPassThrough) {
  struct Case {
    uint32_t code;
    ULONG withoutPassThrough, withPassThrough;
  };
  const Case cases[] = {{19, 0, 1},    {17, 999, 999}, {8, 1, 1},     {20, 1, 1},   {42, 1, 1},
                        {111, 1, 1},   {126, 1, 1},    {110, 0, 0},   {127, 0, 0},  {140, 1, 1},
                        {141, 1, 1},   {142, 0, 0},    {0x10011, 999, 999}};
  for (int passThrough = 0; passThrough < 2; ++passThrough) {
    pdev_of(host_)->state.passThrough = static_cast<int16_t>(passThrough);
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " pass-through " << passThrough);
      EXPECT_EQ(escape(esc::kQueryEscSupport, &c.code, sizeof c.code), passThrough ? c.withPassThrough : c.withoutPassThrough);
    }
  }
  // Without its input the query has nothing to answer for; an escape the
  // table lacks answers 0 whatever it carries.
  EXPECT_EQ(escape(esc::kQueryEscSupport, nullptr, 0), 0u);
  const uint16_t shortCode = 17;
  EXPECT_EQ(escape(esc::kQueryEscSupport, &shortCode, 1), 0u);
  EXPECT_EQ(escape(127, &shortCode, sizeof shortCode), 0u);
}

TEST_F(GrEscapeTest, TheCopyCountIsKeptWithinOneTo999) {
  struct Case {
    int32_t asked;
    uint32_t kept;
  };
  const Case cases[] = {{5000, 999}, {-3, 999}, {0, 1}, {1, 1}, {7, 7}, {998, 998}, {999, 999}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked);
    uint32_t answered = 0;
    EXPECT_EQ(escape(esc::kSetCopyCount, &c.asked, sizeof c.asked, &answered, sizeof answered), 1u);
    EXPECT_EQ(answered, c.kept);
    EXPECT_EQ(value(item::dmCopies), c.kept);
  }
  // No input: the failure answer, the count unchanged; an output too small
  // for the count is left alone.
  EXPECT_EQ(escape(esc::kSetCopyCount, nullptr, 0), esc::kEscapeFailed);
  const int16_t two = 2;
  EXPECT_EQ(escape(esc::kSetCopyCount, &two, sizeof two), esc::kEscapeFailed);
  EXPECT_EQ(value(item::dmCopies), 999u);
  const int32_t three = 3;
  uint8_t small[3] = {kGuard, kGuard, kGuard};
  EXPECT_EQ(escape(esc::kSetCopyCount, &three, sizeof three, small, sizeof small), 1u);
  EXPECT_EQ(small[0], kGuard);
  EXPECT_EQ(value(item::dmCopies), 3u);
}

// The values of the job-start PJL's "@PJL SET NAME = VALUE" lines.
std::map<std::string, std::string> JobSetLines(const PrintedJob &job) {
  std::map<std::string, std::string> lines;
  for (const dump::Block &block : job.got.blocks) {
    if (block.kind != dump::BlockKind::job_start) continue;
    for (const std::string &line : dump::pjl_display_lines(block.payload, false)) {
      const size_t set = line.find("@PJL SET "), equals = line.find(" = ");
      if (set == std::string::npos || equals == std::string::npos) continue;
      std::string value = line.substr(equals + 3);
      lines[line.substr(set + 9, equals - set - 9)] = value.substr(0, value.find(' '));
    }
  }
  return lines;
}

// A copy count set by escape is the job's whether it came before the
// document's start or after it, whatever the device mode carried; the
// paper source is no escape's to set (escape 119 reports it): the job's is
// the device mode's, and the escape answers it.
TEST_F(GrEscapeTest, EscapesBeforeTheDocumentKeepTheirEffectOnTheJob) {
  const struct {
    const char *name;
    uint64_t copies, source;  // of the device mode
    int32_t before, after;    // the copy escapes, 0: none
    const char *qty, *mediaSource;
  } cases[] = {
      {"the device mode's count", 2, 1, 0, 0, "2", "TRAY1"},
      {"a count set before the document's start", 2, 1, 7, 0, "7", "TRAY1"},
      {"a count set after the document's start", 2, 1, 0, 5, "5", "TRAY1"},
      {"the later of two counts", 2, 1, 7, 5, "5", "TRAY1"},
      {"a count over a device mode of one copy", 1, 2, 12, 0, "12", "TRAY3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t sourceBefore = 0, sourceAfter = 0;
    const auto copy = [&](HPLATHOST h, int32_t count) {
      if (count != 0) {
        EXPECT_EQ(PlatHostEscape(h, esc::kSetCopyCount, sizeof count, &count, 0, nullptr), 1u);
      }
    };
    const PrintedJob job = print(
        devmode_with({{item::dmCopies, c.copies}, {item::dmDefaultSource, c.source}}), 1, [](HPLATHOST, int) {}, nullptr,
        u"Document", 0,
        [&](HPLATHOST h) {
          copy(h, c.after);
          EXPECT_EQ(PlatHostEscape(h, esc::kPaperSource, 0, nullptr, sizeof sourceAfter, &sourceAfter), 1u);
        },
        [&](HPLATHOST h) {
          copy(h, c.before);
          EXPECT_EQ(PlatHostEscape(h, esc::kPaperSource, 0, nullptr, sizeof sourceBefore, &sourceBefore), 1u);
        });
    ASSERT_EQ(job.exit, 0) << job.got.messages();
    const std::map<std::string, std::string> lines = JobSetLines(job);
    EXPECT_EQ(lines.count("QTY") ? lines.at("QTY") : "<none>", c.qty);
    EXPECT_EQ(lines.count("MEDIASOURCE") ? lines.at("MEDIASOURCE") : "<none>", c.mediaSource);
    EXPECT_EQ(sourceBefore, c.source);
    EXPECT_EQ(sourceAfter, c.source);
  }
}

TEST_F(GrEscapeTest, AnswersAreWrittenOnlyIntoOutputsThatHoldThemWhole) {
  DriverPdev *device = pdev_of(host_);
  device->state.printableWidthDots = 4800;
  device->state.printableLengthDots = 6800;
  device->offsetXDots = 50;
  device->offsetYDots = 60;
  const std::string banner("TOBRIK.LIB MASTER 1.66.07", 26);
  const std::string library = [&] {
    std::string name;
    for (const char16_t *c = device->outputLibraryName; *c != 0; ++c) name += static_cast<char>(*c);
    return name + '\0';
  }();
  ASSERT_GT(library.size(), 1u);
  struct Case {
    ULONG code;
    std::string answer;
  };
  const int32_t units[4] = {4800, 6800, 0, 0};
  const Case cases[] = {
      {esc::kGetTechnology, std::string("MELV", 5)},
      {esc::kGetDeviceUnits, std::string(reinterpret_cast<const char *>(units), sizeof units)},
      {esc::kCoreBanner, banner},
      {esc::kOutputLibraryName, library},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const auto size = static_cast<ULONG>(c.answer.size());
    std::vector<uint8_t> out(size + 4, kGuard);
    EXPECT_EQ(escape(c.code, nullptr, 0, out.data(), size), 1u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + size), c.answer);
    EXPECT_EQ(out[size], kGuard);
    std::fill(out.begin(), out.end(), kGuard);
    EXPECT_EQ(escape(c.code, nullptr, 0, out.data(), size - 1), 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kGuard; }));
    EXPECT_EQ(escape(c.code, nullptr, 0, nullptr, size), 0u);
  }
  // The offsets while a page is open.
  ASSERT_TRUE(PlatHostStartDoc(host_, reinterpret_cast<LPCWSTR>(u"Units")));
  ASSERT_TRUE(PlatHostStartPage(host_));
  int32_t got[4] = {};
  EXPECT_EQ(escape(esc::kGetDeviceUnits, nullptr, 0, got, sizeof got), 1u);
  EXPECT_EQ(got[2], device->offsetXDots);
  EXPECT_EQ(got[3], device->offsetYDots);
  EXPECT_TRUE(PlatHostEndPage(host_));
  EXPECT_TRUE(PlatHostEndDoc(host_));
}

TEST_F(GrEscapeTest, PrivateTextEscapesWriteTheirItemsCutToTheItemSize) {
  struct Case {
    ULONG code;
    uint16_t item;
    size_t size;
  };
  const Case cases[] = {
      {111, item::kdmUserCode, 9},     {112, item::kdmOwnerName, 17},
      {113, item::kdmJOBPassword, 9},  {114, item::kdmUserID, 9},
      {115, item::kdmDocumentName, 17}, {116, item::kdmTelNo, 65},
      {118, item::kdmStoredPassword, 9}, {123, item::wdmAuthenticationUserName, 129},
      {124, item::wdmAuthenticationNetworkKey, 33}, {125, item::wdmAuthenticationPassword, 193},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(item_bytes(c.item).size(), c.size);
    // A short text, terminated: the rest of the item zero.
    EXPECT_EQ(escape_text(c.code, "ab"), 1u);
    EXPECT_EQ(item_bytes(c.item), "ab" + std::string(c.size - 2, '\0'));
    // A text as long as the item fills it; a longer one is cut.
    const std::string full(c.size, 'x');
    EXPECT_EQ(escape_text(c.code, full + "yz"), 1u);
    EXPECT_EQ(item_bytes(c.item), full);
    // A text without its terminator is read only within the input size.
    const std::string unterminated = "abcdef";
    EXPECT_EQ(escape(c.code, unterminated.data(), 3), 1u);
    EXPECT_EQ(item_bytes(c.item), "abc" + std::string(c.size - 3, '\0'));
    // No input empties the item.
    EXPECT_EQ(escape(c.code, nullptr, 0), 1u);
    EXPECT_EQ(item_bytes(c.item), std::string(c.size, '\0'));
  }
  EXPECT_EQ(escape_text(esc::kTelephoneLine, "12"), 1u);
  EXPECT_EQ(value(item::kdmTelLine), 12u);
  const char digits[] = {'3', '4', '5'};
  EXPECT_EQ(escape(esc::kTelephoneLine, digits, 2), 1u);
  EXPECT_EQ(value(item::kdmTelLine), 34u);
}

TEST_F(GrEscapeTest, ValueEscapesReportTheirItemsIntoAnOptionalOutput) {
  struct Case {
    ULONG code;
    uint16_t item;
    uint16_t stored;
  };
  const Case cases[] = {{esc::kPaperSource, item::dmDefaultSource, 7},
                        {esc::kPrintMethod, item::kdmPrnMethod, 5},
                        {esc::kApiUseFlag, item::kdmAPIUseFlag, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    CfgSetItemValue(settings(), c.item, c.stored);
    uint16_t answered[2] = {0xFFFF, 0xFFFF};
    EXPECT_EQ(escape(c.code, nullptr, 0, answered, sizeof(uint16_t)), 1u);
    EXPECT_EQ(answered[0], c.stored);
    EXPECT_EQ(answered[1], 0xFFFF);
    uint8_t one = kGuard;
    EXPECT_EQ(escape(c.code, nullptr, 0, &one, 1), 1u);
    EXPECT_EQ(one, kGuard);
    EXPECT_EQ(escape(c.code, nullptr, 0), 1u);
  }
}

TEST_F(GrEscapeTest, TheIniPathKeepsAtMost259Characters) {
  const char16_t *buffer = settings()->work->paths.printerIniPath;
  std::u16string path = u"C:\\" + std::u16string(297, u'p');
  EXPECT_EQ(escape(esc::kIniPath, path.c_str(), static_cast<ULONG>((path.size() + 1) * 2)), 1u);
  EXPECT_EQ(std::u16string(buffer), path.substr(0, 259));
  // Read only within the input: three whole characters and an odd byte.
  EXPECT_EQ(escape(esc::kIniPath, u"D:\\x.ini", 7), 1u);
  EXPECT_EQ(std::u16string(buffer), u"D:\\");
}

TEST_F(GrEscapeTest, PassThroughWritesOnlyIntoAnOpenDocument) {
  pdev_of(host_)->state.passThrough = 1;
  std::vector<uint8_t> data = {4, 0, 'R', 'A', 'W', '!'};
  // Before the document: nothing bound to take the bytes.
  EXPECT_EQ(escape(esc::kPassThrough, data.data(), static_cast<ULONG>(data.size())), 0u);
  ASSERT_TRUE(PlatHostStartDoc(host_, reinterpret_cast<LPCWSTR>(u"Raw")));
  const DWORD job = PlatHostJobId(host_);
  ASSERT_TRUE(PlatHostStartPage(host_));
  // A count beyond the input, or no count at all, writes nothing.
  const std::vector<uint8_t> overlong = {5, 0, 'L', 'O', 'S', 'T'};
  EXPECT_EQ(escape(esc::kPassThrough, overlong.data(), static_cast<ULONG>(overlong.size())), 0u);
  EXPECT_EQ(escape(esc::kPassThrough, overlong.data(), 1), 0u);
  EXPECT_EQ(escape(esc::kPassThrough, data.data(), static_cast<ULONG>(data.size())), 4u);
  EXPECT_TRUE(PlatHostEndPage(host_));
  ASSERT_TRUE(PlatHostStartPage(host_));
  EXPECT_TRUE(PlatHostEndPage(host_));
  EXPECT_TRUE(PlatHostEndDoc(host_));

  const std::vector<uint8_t> bytes = job_file(job);
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_EQ(file.find("LOST"), std::string::npos);
  const size_t at = file.find("RAW!");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(file.find("RAW!", at + 1), std::string::npos);
  // Page 1 of a pass-through job: the data follows the job blocks and
  // precedes nothing else; page 2 starts right after it.
  const PrintedJob printed = decode(bytes);
  bool pageStartAfter = false;
  for (const dump::Block &b : printed.got.blocks) {
    if (b.offset < at) {
      EXPECT_TRUE(b.code != 0xF4 && b.code != 0xF0 && b.code != 0xF5 && b.code != 0xF1) << int(b.code);
    } else if (b.offset == at + 4) {
      pageStartAfter = b.code == 0xF4;
    }
  }
  EXPECT_TRUE(pageStartAfter);
}

TEST_F(GrEscapeTest, EscapesOfABrokenDeviceAnswerZero) {
  EXPECT_EQ(GrIsEscapeSupported(nullptr, esc::kPassThrough), 0u);
  DriverPdev *device = pdev_of(host_);
  const uint32_t head = device->headSignature;
  device->headSignature = 0;
  EXPECT_EQ(escape(esc::kGetTechnology, nullptr, 0, nullptr, 0), 0u);
  char out[8] = {};
  EXPECT_EQ(escape(esc::kGetTechnology, nullptr, 0, out, sizeof out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  device->headSignature = head;
  EXPECT_EQ(escape(esc::kGetTechnology, nullptr, 0, out, sizeof out), 1u);
}

// The table is the library's own: the escape is sent to this binary's
// copy of the driver, on a device record of the test's.
TEST(GrJobTextEscape, JobTextsAreTakenAsWholeRecordsOnly) {
  GrResetJobTextTable();
  LocalPdev device;
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
  const auto escape = [&](ULONG code, const void *input, ULONG inputSize) {
    return DrvEscape(&surface, code, inputSize, const_cast<void *>(input), 0, nullptr);
  };
  std::vector<JobTextRecord> records(3);
  const char16_t *texts[] = {u"first", u"second", u"third"};
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(records[i].text, texts[i], (std::u16string(texts[i]).size() + 1) * 2);
  // One and a half records: the first row only. The data lies one byte
  // off alignment, as an application may hand it.
  std::vector<uint8_t> unaligned(1 + sizeof(JobTextRecord) * 3);
  std::memcpy(unaligned.data() + 1, records.data(), sizeof(JobTextRecord) * 3);
  EXPECT_EQ(escape(esc::kJobTexts, unaligned.data() + 1, sizeof(JobTextRecord) * 3 / 2), 1u);
  EXPECT_EQ(std::u16string(GrFindJobText(731)->text), u"first");
  EXPECT_EQ(std::u16string(GrFindJobText(733)->text), u"");
  // All three; keys and string ids stay; a text without its terminator
  // is cut to 260 characters.
  records[0].key = 9;
  std::fill(std::begin(records[2].text), std::end(records[2].text), u'z');
  EXPECT_EQ(escape(esc::kJobTexts, records.data(), sizeof(JobTextRecord) * 3), 1u);
  EXPECT_EQ(GrGetJobTextTable()[0].key, 731);
  EXPECT_EQ(GrGetJobTextTable()[0].stringId, 15000);
  EXPECT_EQ(std::u16string(GrFindJobText(733)->text), u"second");
  EXPECT_EQ(std::u16string(GrFindJobText(735)->text), std::u16string(260, u'z'));
  // Nothing without input.
  EXPECT_EQ(escape(esc::kJobTexts, nullptr, 0), 1u);
  EXPECT_EQ(std::u16string(GrFindJobText(733)->text), u"second");
  GrResetJobTextTable();
}

}  // namespace
}  // namespace melv::test
