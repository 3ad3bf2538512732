// The all-capabilities block: where it lies, which fields a version and the
// supported codes fill, the fields that wait for another code's answer, the
// all-or-nothing failure and its one exception, and a release that frees
// only blocks the library handed out.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/all_capabilities.hpp"
#include "numeric/capability_dispatch.hpp"
#include "numeric_fixture.hpp"
#include "plat/testing.h"

namespace melv::test {
namespace {

namespace item = melv::item;

constexpr uint16_t kLetter = 7020, kA4 = 7025;

class AllCapabilitiesBlock : public NumericFixture {
 protected:
  // The block's answer turned back into the block (null for 0).
  static AllCapabilities *block(int32_t answer) {
    return reinterpret_cast<AllCapabilities *>(static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
  }
  static std::vector<uint8_t> bytes(const AllCapabilities *b, size_t from) {
    const auto *p = reinterpret_cast<const uint8_t *>(b);
    return std::vector<uint8_t>(p + from, p + sizeof(AllCapabilities));
  }
  // A hand description with a node for each list the block must read:
  // papers, bins, media types, output trays and papers, print methods,
  // print areas and emulations.
  HandDescription &complete(uint32_t h, bool withPapers = true) {
    HandDescription &d = describe(h);
    if (withPapers) d.papers({{kLetter, 2159, 2794, {}}, {kA4, 2100, 2970, {}}});
    d.node(item::dmDefaultSource, kKindPickSlot, {7170, 7171});
    d.node(item::kdmMediaType, kKindPickOne, {6, 7});
    d.node(item::kdmOutputTrayID, kKindPickOne, {7130, 813, 814});
    d.node(item::kdmOutPaperSize, kKindPickOne, {kLetter, kA4});
    d.node(item::kdmPrnMethod, kKindPickOne, {7140});
    d.node(item::kdmExtPrintArea, kKindPickOne, {7150, 7151});
    d.node(item::kdmEmulation, kKindPickOne, {7161});
    return d;
  }
};

TEST_F(AllCapabilitiesBlock, TheBlockLiesBelow2GiBAndIsFreedOnlyByTheLibrary) {
  const uint32_t h = enable_at(16);
  complete(h);
  const int32_t answer = ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr);
  ASSERT_GT(answer, 0);
  AllCapabilities *b = block(answer);
  EXPECT_EQ(b->lAlways, 1);
  ASSERT_NE(b->pSupportedStatus, nullptr);
  std::vector<uint8_t> code0(64);
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_SUPPORTED_STATUS, code0.data()), 64);
  EXPECT_EQ(std::vector<uint8_t>(b->pSupportedStatus, b->pSupportedStatus + 64), code0);
  EXPECT_EQ(ApiCountAllCapabilities(), 1);
  // A block the library did not hand out, a pointer the caller changed and
  // null free nothing.
  AllCapabilities foreign{};
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, &foreign), 1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, nullptr), 1);
  b->pPapers = nullptr;  // the library frees the lists it recorded
  EXPECT_EQ(ApiCountAllCapabilities(), 1);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b), 1);
  EXPECT_EQ(ApiCountAllCapabilities(), 0);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b), 1) << "freed already";
}

// The model's own description has a node for every list the block reads,
// so software asking the printer's capabilities gets the whole block (the
// lists of allowed values stay empty until the command table offers some).
// The output paper's default, the document's own size (1024), is one of
// its node's options.
TEST_F(AllCapabilitiesBlock, TheModelsOwnDescriptionAnswersTheWholeBlock) {
  const uint32_t h = enable_at(16);
  strings(h);
  for (const uint32_t code : {MELVDRV_CAP_MEDIA_TYPE_NAMES, MELVDRV_CAP_OUTPUT_TRAY_NAMES, MELVDRV_CAP_OUTPUT_PAPERS,
                              MELVDRV_CAP_OUTPUT_PAPER_NAMES, MELVDRV_CAP_PRINT_METHODS, MELVDRV_CAP_EMULATIONS,
                              MELVDRV_CAP_PRINT_AREAS})
    EXPECT_GE(ApiGetCaps(h, code, nullptr), 0) << "code " << code;
  SettingsContext *c = context(h);
  EXPECT_EQ(CfgGetItemValue(c, item::kdmOutPaperSize), 1024u);
  EXPECT_TRUE(CfgIsValueOffered(c, CfgFindDescriptor(c, item::kdmOutPaperSize), 1024));
  const int32_t answer = ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr);
  ASSERT_GT(answer, 0) << "last error " << ApiGetLastError(h);
  const AllCapabilities *b = block(answer);
  EXPECT_EQ(b->cPrintMethods, 1u);
  EXPECT_EQ(b->cEmulations, 2u);
  EXPECT_EQ(b->cPrintAreas, 2u);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, block(answer)), 1);
}

TEST_F(AllCapabilitiesBlock, AnOlderVersionGetsOnlyTheFieldsOfItsCodes) {
  // The fields after code 57 belong to version 6 and later.
  const size_t later = offsetof(AllCapabilities, cStapleTypesEnabled);
  const struct {
    int32_t version;
    bool laterFilled;
  } cases[] = {{5, false}, {16, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    const uint32_t h = enable_at(c.version);
    complete(h);
    AllCapabilities *b = block(ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->lAlways, 1);
    EXPECT_GT(b->cPapers, 0u);
    const std::vector<uint8_t> rest = bytes(b, later);
    EXPECT_EQ(rest != std::vector<uint8_t>(rest.size(), 0), c.laterFilled);
    ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b);
    disable(h);
  }
}

TEST_F(AllCapabilitiesBlock, StampsWaitForTheWatermark) {
  const uint32_t h = enable_at(16);
  complete(h);
  CfgSetStampCount(context(h), 2);
  AllCapabilities *b = block(ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lWatermark, 0);
  EXPECT_EQ(b->cStampIds, 0u);
  EXPECT_EQ(b->pStampIds, nullptr);
  EXPECT_EQ(b->cStampTexts, 0u);
  EXPECT_EQ(b->pStampTexts, nullptr);
  ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b);
  available(item::kdmFuncSelectWaterMark, kKindBoolean);
  b = block(ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lWatermark, 1);
  EXPECT_GT(b->cStampIds, 0u);
  EXPECT_NE(b->pStampIds, nullptr);
  ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b);
}

TEST_F(AllCapabilitiesBlock, AFailingFieldFailsTheWholeBlockButAModelWithoutEmulations) {
  const uint32_t h = enable_at(16);
  complete(h, false);  // no paper node
  ApiSetLastError(session(h), 0);
  EXPECT_EQ(ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr), 0);
  EXPECT_EQ(ApiGetLastError(h), 100);
  EXPECT_EQ(ApiCountAllCapabilities(), 0);
  // Emulations failing on a model of driver type 1 leave their field empty.
  complete(h);
  context(h)->constants->slot[static_cast<int>(ConstantSlot::DriverType)].number = 1;
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_EMULATIONS, nullptr), -1);
  AllCapabilities *b = block(ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->cEmulations, 0u);
  EXPECT_EQ(b->pEmulations, nullptr);
  ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, b);
}

TEST_F(AllCapabilitiesBlock, AnAllocationFailingAnywhereLeavesNothing) {
  const uint32_t h = enable_at(16);
  complete(h);
  int failures = 0;
  for (LONG n = 1;; ++n) {
    SCOPED_TRACE(n);
    const LONG live = PlatTestLiveBlocks();
    const LONG before = PlatTestAllocationCount();
    PlatTestFailAllocation(n, FALSE);
    const int32_t answer = ApiGetCaps(h, MELVDRV_CAP_ALL, nullptr);
    PlatTestFailAllocation(0, FALSE);
    const bool failed = PlatTestAllocationCount() - before >= n;
    if (answer == 0) {
      ++failures;
      EXPECT_EQ(ApiCountAllCapabilities(), 0);
    }
    ApiGetCaps(h, MELVDRV_CAP_FREE_ALL, block(answer));
    ASSERT_EQ(PlatTestLiveBlocks(), live);
    if (!failed) {
      EXPECT_NE(answer, 0);
      break;
    }
  }
  EXPECT_GT(failures, 3);
}

}  // namespace
}  // namespace melv::test
