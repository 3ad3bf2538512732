// Changed codes after a set: the set code only in its paired-value cases,
// the codes whose related items the rules changed, the device-mode paper
// fields only while the device mode carries them, and items the change
// excludes left out.
#include <gtest/gtest.h>

#include <cstring>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "numeric/interface_version.hpp"
#include "status/status_engine.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

using ChangedCodes = StatusFixture;

constexpr uint32_t kFieldBits = 0x1 | 0x4 | 0x8 | 0x100;  // orientation, length, width, copies

std::vector<uint32_t> Codes(const uint8_t *changed) {
  std::vector<uint32_t> codes;
  for (uint32_t c = 1; c <= MELVDRV_CODE_SET_BYTES * 8; ++c)
    if (MELVDRV_CODE_BIT(changed, c)) codes.push_back(c);
  return codes;
}

// N-up 3 becomes 1 while the copies are 2; a copy count of 5 excludes the
// scale type (code 11's related item) and turns the eco colour on.
constexpr const char *kNupRules = R"(*FileVersion: 9.00
*OpenUI *MVX_dmCopies: Numeric
*NumericValue: 0 "0 1 1 999 0 0 1 1"
*CloseUI: *MVX_dmCopies
*OpenUI *MVX_kdmFuncSelectNup: Numeric
*NumericValue: 0 "0 0 0 1 0 0 1 1"
*CloseUI: *MVX_kdmFuncSelectNup
*OpenUI *MVX_kdmNUPType: PickOne
*DefaultMVX_kdmNUPType: IDS_NUPTYPE_LAYOUT1
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT1: "1"
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT3: "3"
*MVX_kdmNUPType IDS_NUPTYPE_LAYOUT33: "4"
*CloseUI: *MVX_kdmNUPType
*OpenUI *MVX_kdmNUPPOSTKind: Numeric
*NumericValue: 0 "0 0 0 20 0 0 1 1"
*CloseUI: *MVX_kdmNUPPOSTKind
*OpenUI *MVX_kdmScaleType: Numeric
*NumericValue: 0 "0 0 0 3 0 0 1 1"
*CloseUI: *MVX_kdmScaleType
*OpenUI *MVX_kdmQualityFuncEcoColor: Numeric
*NumericValue: 0 "0 0 0 1 0 0 1 1"
*CloseUI: *MVX_kdmQualityFuncEcoColor
*Judge 1=ThreeUp: MVX_kdmNUPType == IDS_NUPTYPE_LAYOUT3
*Judge 2=TwoCopies: MVX_dmCopies == 2
*Judge 3=FiveCopies: MVX_dmCopies == 5
*Judge 4=ThreeUpOnTwo: ThreeUp && TwoCopies
*Action 1=ToOne: { MVX_kdmNUPType IDS_NUPTYPE_LAYOUT1 }
*Action 2=ScaleAndEco: { MVX_kdmScaleType 1 MVX_kdmQualityFuncEcoColor 1 }
*Transact 1=NoThreeUp: { ThreeUpOnTwo ToOne }
*Transact 2=FiveRule: { FiveCopies ScaleAndEco }
*Exclusive: {
  MVX_kdmNUPType NULL NULL NULL NULL NoThreeUp NULL NULL
  MVX_dmCopies NULL NULL NULL NULL FiveRule NULL NULL
  MVX_kdmScaleType FiveCopies NULL NULL NULL NULL NULL NULL }
)";

class NupChanges : public ChangedCodes {
 protected:
  uint32_t open(uint32_t copies) {
    const uint32_t h = enable_at(16);
    rules(h, kNupRules);
    put(h, item::dmCopies, copies);
    put(h, item::kdmFuncSelectNup, 1);
    put(h, item::kdmNUPType, 33);
    settle(h);
    return h;
  }
};

TEST_F(NupChanges, TheSetCodeIsReportedOnlyWhenTheRulesPairedItsValue) {
  const struct {
    uint32_t copies;
    uint32_t nupAfter;
    std::vector<uint32_t> codes;
  } cases[] = {{2, 1, {14}}, {1, 3, {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.copies);
    const uint32_t h = open(c.copies);
    uint8_t changed[MELVDRV_CODE_SET_BYTES];
    std::memset(changed, 0xFF, sizeof changed);
    MelvStatusValues nup = values(1, {3}, 1);
    ASSERT_EQ(set(h, MELVDRV_STATUS_NUP, &nup, changed), 0);
    EXPECT_EQ(item(h, item::kdmNUPType), c.nupAfter);
    EXPECT_EQ(Codes(changed), c.codes);
    disable(h);
  }
}

TEST_F(NupChanges, WithoutABufferTheRulesStillRun) {
  const uint32_t h = open(2);
  MelvStatusValues nup = values(1, {3}, 1);
  ASSERT_EQ(set(h, MELVDRV_STATUS_NUP, &nup), 0);
  EXPECT_EQ(item(h, item::kdmNUPType), 1u);
}

TEST_F(ChangedCodes, ARelatedItemTheChangeExcludesIsLeftOutAndCode263StillCounts) {
  const uint32_t h = enable_at(16);
  rules(h, kNupRules);
  put(h, item::dmCopies, 1);
  settle(h);
  uint8_t changed[MELVDRV_CODE_SET_BYTES] = {};
  MelvStatusValues copies = values(1, {5});
  ASSERT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies, changed), 0);
  EXPECT_EQ(item(h, item::kdmScaleType), 1u);  // changed, but now excluded
  EXPECT_EQ(Codes(changed), (std::vector<uint32_t>{263}));
}

TEST_F(ChangedCodes, ThePaperWidthCountsOnlyWhileTheDeviceModeCarriesANonZeroSize) {
  // A custom paper keeps its size through the resolution; the merge of a
  // standard paper puts the description's size back.
  const struct {
    uint32_t paper;
    uint32_t width;
    bool reported;
  } cases[] = {{256, 2000, true}, {256, 0, false}, {9, 2000, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    const uint32_t h = enable_at(16);
    settle(h);
    put(h, item::dmPaperSize, c.paper);
    put(h, item::dmPaperLength, 2970);
    put(h, item::dmPaperWidth, 2100);
    put(h, item::dmFields, kFieldBits);
    CfgCommitBaseBuffer(context(h));  // the base a set commits before its handler
    put(h, item::dmPaperWidth, c.width);
    MelvStatusValues record = values(1, {1});
    uint8_t changed[MELVDRV_CODE_SET_BYTES] = {};
    ApiResolveAfterSet(session(h), ApiFindStatusCommand(MELVDRV_STATUS_COPIES), &record, changed);
    EXPECT_EQ(Codes(changed), c.reported ? std::vector<uint32_t>{MELVDRV_STATUS_PAPER_SIZE} : std::vector<uint32_t>{});
    disable(h);
  }
}

}  // namespace
}  // namespace melv::test
