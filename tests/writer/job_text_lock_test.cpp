// The job texts are one table for the whole process: escape 122 of one
// job rewrites it while another job's header may be expanding it. Every
// header must carry one whole text, and no header may fail because a text
// changed length between its counting and its writing pass.
#include <atomic>
#include <thread>

#include "pjl_fixture.hpp"

namespace melv::test {
namespace {

SettingsContext *g_context = nullptr;
const CommandBlock *g_block = nullptr;

int JobTextTemplate(SettingsContext *, int textPass, char *buffer, uint32_t *length) {
  return OutExpandTemplate(g_context, g_block, textPass, buffer, length);
}

TEST_F(PjlTemplates, AHeaderNeverSeesHalfOfAnotherJobsTexts) {
  UseOwnDescription();
  Plain(dmColor, 13);
  AddNode(dmColor, kKindPickOne, Choices({{731, "FORM1"}}), "<", ">");
  CfgSetItemValue(context_, dmColor, 731);
  g_context = context_;
  g_block = Block(Item(dmColor));
  GrResetJobTextTable();
  // Two escape-122 payloads whose first texts differ in length.
  JobTextRecord shortTexts[kJobTextRows] = {}, longTexts[kJobTextRows] = {};
  const std::u16string shortText(4, u's'), longText(40, u'L');
  std::memcpy(shortTexts[0].text, shortText.c_str(), shortText.size() * 2);
  std::memcpy(longTexts[0].text, longText.c_str(), longText.size() * 2);
  GrSetJobTexts(GrGetJobTextTable(), shortTexts, kJobTextRows);

  constexpr int kHeaders = 2000;
  std::atomic<bool> done{false};
  std::thread escapes([&] {
    for (int n = 0; !done.load(); ++n) GrSetJobTexts(GrGetJobTextTable(), n % 2 ? longTexts : shortTexts, kJobTextRows);
  });
  WriterHarness h;
  int failed = 0;
  for (int n = 0; n < kHeaders; ++n) failed += OutWriteTemplateBlock(h.writer(), nullptr, kBlockJobText, JobTextTemplate) == 0;
  done = true;
  escapes.join();
  GrResetJobTextTable();

  EXPECT_EQ(failed, 0);
  const std::string whole[] = {"<" + std::string(4, 's') + ">", "<" + std::string(40, 'L') + ">"};
  const std::vector<uint8_t> &bytes = h.sink.bytes;
  int blocks = 0;
  for (size_t at = 0; at + kBlockHeaderBytes <= bytes.size(); ++blocks) {
    uint32_t length = 0;
    std::memcpy(&length, &bytes[at + 4], sizeof length);
    const std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at + kBlockHeaderBytes),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + kBlockHeaderBytes + length));
    EXPECT_TRUE(text == whole[0] || text == whole[1]) << text;
    at += kBlockHeaderBytes + length;
  }
  EXPECT_EQ(blocks, kHeaders - failed);
}

}  // namespace
}  // namespace melv::test
