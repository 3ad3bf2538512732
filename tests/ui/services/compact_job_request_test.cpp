// The compact job request and the capability block: each request byte's
// codes as items in the working copy, and the block built from what the
// description offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/description/capability_lists.hpp"
#include "core/devmode.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "plat/devmode.h"
#include "ui64/hooks/ui_hooks.hpp"
#include "ui64/services/devices/compact_job_request.hpp"
#include "ui64/services/controls/ui_tables.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::DevmodeAfter;
using melv::test::ItemIn;
using melv::test::PutShort;

namespace {

// Start of the compact request inside the device mode: byte 0 holds the mode, the tests set byte 1
// to 1 to make a request valid, and bytes 2 onward carry per-feature codes at the byte indexes the
// cases below use.
constexpr size_t kRequest = kPublicDevmodeSize + kPrivNcomMember;
// Start of the capability block that UisBuildCompactJobCaps fills; the tests check its first 32
// bytes.
constexpr size_t kCaps = kPublicDevmodeSize + kPrivNcomCaps;
// Every bit set, written into an item to learn what the item keeps of an out-of-range value.
constexpr uint64_t kAll = ~uint64_t{0};

// Each helper works on the fixture's context ctx_, so settings set by one case stay in place for
// the next unless a helper clears them.
class CompactJobRequest : public melv::test::UiSettingsFixture {
 protected:
  // The working copy after the request bytes {byte, code}.
  Bytes applied(const std::vector<std::pair<int, int>> &codes, short orientation = DMORIENT_PORTRAIT) {
    set(item::kdmFuncSelectDuplex, 0);
    set(item::kdmFuncSelectSort, 0);
    set(item::kdmFuncSelectNup, 0);
    // An empty action gives a working copy of the settings as they now stand, with the three
    // function selects just cleared.
    Bytes working = DevmodeAfter(ctx_, [] {});
    // Orientation goes into both the working copy and the context buffer, because n-up codes
    // depend on it: code 2 gives n-up type 1 in portrait but 3 in landscape.
    PutShort(working, offsetof(DEVMODEW, dmOrientation), orientation);
    std::memcpy(ctx_->buffer + offsetof(DEVMODEW, dmOrientation), working.data() + offsetof(DEVMODEW, dmOrientation), 2);
    // Without this validity byte the request is ignored and the copy comes back unchanged.
    working[kRequest + 1] = 1;
    // Each pair is {byte, code}; for example {6, 17} writes 17 into request byte 6, the output
    // tray byte, which the cases expect to map to tray ID 1.
    for (const auto &[byte, code] : codes) working[kRequest + static_cast<size_t>(byte)] = static_cast<uint8_t>(code);
    // Plain feature codes never ask the printer, so the call must report 1.
    EXPECT_EQ(UisApplyCompactJobRequest(ctx_, working.data()), 1);
    return working;
  }
  // What an item of the working copy holds after "all bits" were written.
  uint64_t all_bits(uint16_t id) {
    // The item receives kAll inside the action; reading it back gives the value an unlisted code
    // is expected to leave.
    Bytes probe = DevmodeAfter(ctx_, [&] { set(id, kAll); });
    return ItemIn(ctx_, probe, id);
  }
};

// Cases run one after another on one context and each checks only its own items; applied clears
// the duplex, sort and n-up selects between cases, but other items carry over.
TEST_F(CompactJobRequest, EachCodeWritesItsItems) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, int>> codes;
    short orientation;
    std::vector<std::pair<uint16_t, uint64_t>> items;
  } const cases[] = {
      {"duplex short edge", {{2, 3}}, DMORIENT_PORTRAIT, {{item::kdmFuncSelectDuplex, 1}, {item::kdmDuplexType, 2}}},
      {"sort on", {{3, 2}}, DMORIENT_PORTRAIT, {{item::kdmFuncSelectSort, 1}, {item::kdmSortType, 1}, {item::dmCollate, 1}}},
      {"sort off", {{3, 1}}, DMORIENT_PORTRAIT, {{item::kdmFuncSelectSort, 0}, {item::dmCollate, 0}}},
      {"punch 3", {{4, 4}}, DMORIENT_PORTRAIT, {{item::kdmFuncSelectPunch, 1}, {item::kdmPunchType, 3}}},
      {"staple 9", {{5, 9}}, DMORIENT_PORTRAIT, {{item::kdmFuncSelectStaple, 1}, {item::kdmStapleType, 67}}},
      {"staple 12", {{5, 12}}, DMORIENT_PORTRAIT, {{item::kdmStapleType, 49}}},
      {"tray 5", {{6, 5}}, DMORIENT_PORTRAIT, {{item::kdmOutputTrayID, 15}}},
      {"tray 17", {{6, 17}}, DMORIENT_PORTRAIT, {{item::kdmOutputTrayID, 1}}},
      {"tray 14 without finisher", {{6, 14}}, DMORIENT_PORTRAIT, {{item::kdmOutputTrayID, 0}}},
      {"resolution 3", {{7, 3}}, DMORIENT_PORTRAIT, {{item::kdmDstResolutionW, 1200}}},
      {"print area 2", {{8, 2}}, DMORIENT_PORTRAIT, {{item::kdmExtPrintArea, 1}}},
      {"scale 0x4001", {{10, 0x01}, {11, 0x40}}, DMORIENT_PORTRAIT,
       {{item::kdmFuncSelectScale, 1}, {item::kdmScaleType, 1}, {item::kdmScaleH, 67}}},
      {"scale 0x4006", {{10, 0x06}, {11, 0x40}}, DMORIENT_PORTRAIT, {{item::kdmScaleH, 100}}},
      {"scale 200", {{10, 200}}, DMORIENT_PORTRAIT, {{item::kdmScaleH, 200}}},
      {"n-up 2 portrait", {{12, 2}}, DMORIENT_PORTRAIT,
       {{item::kdmFuncSelectNup, 1}, {item::kdmNUPPOSTKind, 1}, {item::kdmNUPType, 1}}},
      {"n-up 2 landscape", {{12, 2}}, DMORIENT_LANDSCAPE, {{item::kdmNUPType, 3}}},
      {"n-up 6", {{12, 6}}, DMORIENT_PORTRAIT, {{item::kdmNUPPOSTKind, 2}, {item::kdmNUPType, 37}}},
      {"paper 13", {{13, 13}}, DMORIENT_PORTRAIT, {{item::kdmOutPaperSize, 267}}},
      {"paper 18", {{13, 18}}, DMORIENT_PORTRAIT, {{item::kdmOutPaperSize, 269}}},
  };
  // The scale cases split one value over bytes 10 (low) and 11 (high), so {10, 0x01}, {11, 0x40}
  // is the code 0x4001.
  for (const Case &c : cases) {
    Bytes working = applied(c.codes, c.orientation);
    for (const auto &[id, value] : c.items) EXPECT_EQ(ItemIn(ctx_, working, id), value) << c.what << " item " << id;
  }
}

// Trays 14 and 15 are trays A and B of the first finisher whose option item
// is set.
TEST_F(CompactJobRequest, FinisherTraysComeFromTheInstalledFinisher) {
  set(10059, 1);
  // With the finisher's option item set, code 14 maps to tray 34; without a finisher it gives 0,
  // as the "tray 14 without finisher" case shows.
  Bytes trayA = applied({{6, 14}});
  EXPECT_EQ(ItemIn(ctx_, trayA, item::kdmOutputTrayID), 34u);
  // Code 15 is the same finisher's tray B.
  Bytes trayB = applied({{6, 15}});
  EXPECT_EQ(ItemIn(ctx_, trayB, item::kdmOutputTrayID), 33u);
}

// A code outside a byte's table still writes the byte's items, filling them with all bits so the
// rules decide what survives.
TEST_F(CompactJobRequest, UnlistedCodesWriteAllBitsForTheRulesToJudge) {
  struct Case {
    const char *what;
    int byte, code;
    std::vector<uint16_t> ids;
  } const cases[] = {
      {"duplex 9", 2, 9, {item::kdmDuplexType}},
      {"staple 13", 5, 13, {item::kdmStapleType}},
      {"tray 18", 6, 18, {item::kdmOutputTrayID}},
      {"n-up 8", 12, 8, {item::kdmNUPPOSTKind, item::kdmNUPType}},
      {"paper 16", 13, 16, {item::kdmOutPaperSize}},
  };
  for (const Case &c : cases) {
    Bytes working = applied({{c.byte, c.code}});
    // An n-up code writes two items, so both are compared with their all-bits value.
    for (uint16_t id : c.ids) EXPECT_EQ(ItemIn(ctx_, working, id), all_bits(id)) << c.what;
  }
}

// Byte 1 is left unset here, so the request is invalid.
TEST_F(CompactJobRequest, AnInvalidRequestChangesNothingNotEvenTheFlags) {
  ctx_->work->merge.flags = 0x8;
  Bytes working = DevmodeAfter(ctx_, [] {});
  // A feature code alone, which would change the duplex items if the request counted.
  working[kRequest + 2] = 2;
  const Bytes before = working;
  // An invalid request still returns 1, but neither the working copy nor the 0x8 planted in
  // merge.flags may change.
  EXPECT_EQ(UisApplyCompactJobRequest(ctx_, working.data()), 1);
  EXPECT_EQ(working, before);
  EXPECT_EQ(ctx_->work->merge.flags, 0x8u);
}

TEST_F(CompactJobRequest, OnlyListedItemsAreWrittenAndGiveTheirBit) {
  // Listed items return their bit in the written mask: the binder gives bit 0, print area bit 18.
  EXPECT_EQ(UisWriteCompactRequestItem(ctx_, item::kdmJobBinder, 0), 1u);
  EXPECT_EQ(UisWriteCompactRequestItem(ctx_, item::kdmExtPrintArea, 1), 1u << 18);
  set(item::kdmFuncSelectBooklet, 0);
  // The booklet select is not listed, so it yields 0 and its stored value stays 0.
  EXPECT_EQ(UisWriteCompactRequestItem(ctx_, item::kdmFuncSelectBooklet, 1), 0u);
  EXPECT_EQ(get(item::kdmFuncSelectBooklet), 0u);
}

// The refresh modes ask the printer through the library's query; this
// printer has no bidirectional support to be asked, so both fail: a
// refresh leaves the working copy as it came, a reset-and-refresh hands on
// the reset and reloaded settings. (The simulated printer's answers:
// compact_job_refresh_test.cpp.)
TEST_F(CompactJobRequest, TheRefreshModesFailWhenThePrinterCannotBeAsked) {
  // The library hooks are installed so the refresh modes reach the library's query; the test
  // clears them again at its end.
  const UiHooks library = UiLibraryHooks();
  UiSetHooks(&library);
  for (uint8_t mode : {kCompactRefreshFromPrinter, kCompactResetReloadRefresh}) {
    SCOPED_TRACE(static_cast<int>(mode));
    set(item::kdmFuncSelectStaple, 1);
    // The staple select set above lets the reset mode show that a reset happened.
    Bytes working = DevmodeAfter(ctx_, [] {});
    working[kRequest] = mode;
    working[kRequest + 1] = 1;
    const Bytes before = working;
    EXPECT_EQ(UisApplyCompactJobRequest(ctx_, working.data()), 0);
    if (mode == kCompactRefreshFromPrinter) {
      EXPECT_EQ(working, before);
    } else {
      // The reset-and-refresh mode resets before it asks, so the staple select is back to 0 in the
      // copy it hands on.
      EXPECT_EQ(ItemIn(ctx_, working, item::kdmFuncSelectStaple), 0u) << "reset";
    }
  }
  UiSetHooks(nullptr);
}

// The defaults mode returns 1 and leaves the working copy's device mode equal to the context's
// buffer.
TEST_F(CompactJobRequest, ModeTwoHandsOnTheDefaults) {
  set(item::kdmFuncSelectStaple, 1);
  Bytes working = DevmodeAfter(ctx_, [] {});
  working[kRequest] = kCompactResetDefaults;
  working[kRequest + 1] = 1;
  EXPECT_EQ(UisApplyCompactJobRequest(ctx_, working.data()), 1);
  EXPECT_EQ(Bytes(working.begin(), working.begin() + kDevmodeSize), Bytes(ctx_->buffer, ctx_->buffer + kDevmodeSize));
}

TEST_F(CompactJobRequest, TheCapabilityBlockSaysWhatTheModelOffers) {
  set(item::kdmSourceOptionTypeDuplex, 1);
  // Filling the request bytes with 0x11 lets the loop below check that building the block clears
  // all 32 of them.
  std::memset(ctx_->buffer + kRequest, 0x11, 32);
  ASSERT_EQ(UisBuildCompactJobCaps(ctx_), 1);
  const uint8_t *caps = ctx_->buffer + kCaps;
  EXPECT_EQ(caps[0], 0);
  // Byte 1 reads 7 with a duplex unit installed and 0 once it is removed at the end of the test.
  EXPECT_EQ(caps[1], 7);
  EXPECT_EQ(caps[3], 3);
  EXPECT_EQ(caps[11], 1);
  EXPECT_EQ(caps[12], 63);
  EXPECT_EQ(caps[17], 1);
  // Bit 1 of byte 7 stands for tray code 2, which is set whatever the rules offer, so the loop
  // skips it.
  EXPECT_NE(caps[7] & 0x2, 0);  // tray 2 always
  for (size_t n = 0; n < 32; ++n) EXPECT_EQ(ctx_->buffer[kRequest + n], 0) << n;
  // The trays the rules leave offered, and nothing else, among the mapped ones.
  const int count = UisListOutputTrays(ctx_, nullptr);
  std::vector<uint16_t> trays(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0) UisListOutputTrays(ctx_, trays.data());
  // Bit n stands for tray code mapped[n], spread over bytes 7 and 8; for example bit 12 (tray 23)
  // is bit 4 of byte 8.
  const uint16_t mapped[] = {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (size_t bit = 0; bit < std::size(mapped); ++bit) {
    if (mapped[bit] == 2) continue;
    const bool offered = std::find(trays.begin(), trays.end(), mapped[bit]) != trays.end();
    EXPECT_EQ((caps[7 + bit / 8] >> (bit % 8)) & 1, offered ? 1 : 0) << "tray " << mapped[bit];
  }
  set(item::kdmSourceOptionTypeDuplex, 0);
  ASSERT_EQ(UisBuildCompactJobCaps(ctx_), 1);
  EXPECT_EQ(caps[1], 0);
}

// With a duplex unit and a finisher (row 10059) installed: the fixed bytes,
// and exactly the tray, paper and resolution bits of what is offered: the
// trays the rules leave in the description's list, the papers the
// allowed-values query of the job commands gives, the equal resolution
// pairs the description offers (its fallback 600 x 600 without a list).
TEST_F(CompactJobRequest, WithADuplexUnitAndAFinisherTheBlockHasExactlyTheOfferedBits) {
  set(item::kdmSourceOptionTypeDuplex, 1);
  set(10059, 1);
  ASSERT_EQ(UisBuildCompactJobCaps(ctx_), 1);
  const uint8_t *caps = ctx_->buffer + kCaps;
  // These bytes hold the same values as in the test without a finisher.
  const std::pair<int, int> fixed[] = {{0, 0}, {1, 7}, {3, 3}, {9, 0}, {11, 1}, {12, 63}, {16, 0}, {17, 1}};
  for (const auto &[byte, value] : fixed) EXPECT_EQ(caps[byte], value) << "byte " << byte;
  for (int byte = 18; byte < 32; ++byte) EXPECT_EQ(caps[byte], 0) << "byte " << byte;

  // The count-then-fill pattern: a null buffer returns how many enabled values the item has.
  auto offered = [this](uint16_t id) {
    const int count = RulListEnabledValues(ctx_, nullptr, 0, id);
    std::vector<uint32_t> values(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0) RulListEnabledValues(ctx_, values.data(), static_cast<uint32_t>(count), id);
    return values;
  };
  auto has = [](const std::vector<uint32_t> &values, uint32_t v) {
    return std::find(values.begin(), values.end(), v) != values.end();
  };
  // Reads bit n of a field that starts at firstByte; for example bit(7, 13) is bit 5 of byte 8.
  auto bit = [caps](int firstByte, int n) { return (caps[firstByte + n / 8] >> (n % 8)) & 1; };

  const std::vector<uint32_t> trays = offered(item::kdmOutputTrayID);
  const uint32_t mappedTrays[] = {0, 2, 13, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (int n = 0; n < 13; ++n)
    EXPECT_EQ(bit(7, n), mappedTrays[n] == 2 || has(trays, mappedTrays[n]) ? 1 : 0) << "tray " << mappedTrays[n];
  // Tray bits 13 and 14 never both appear: tray A is taken from any offered code that matches
  // kCompactColumn3, and tray B only when no tray A is found.
  bool trayA = false, trayB = false;
  for (uint32_t tray : trays) {
    trayA = trayA || UisIsCompactOptionCode(tray, kCompactColumn3);
    trayB = trayB || UisIsCompactOptionCode(tray, 0);
  }
  EXPECT_EQ(bit(7, 13), trayA ? 1 : 0) << "a finisher's tray A";
  EXPECT_EQ(bit(7, 14), !trayA && trayB ? 1 : 0) << "a finisher's tray B";
  // Bit 15 stands for tray code 14.
  EXPECT_EQ(bit(7, 15), has(trays, 14) ? 1 : 0);

  uint32_t count = 0;
  ApiGetCommandAllowedValues(ctx_, item::kdmOutPaperSize, 0, nullptr, &count);
  std::vector<uint32_t> papers(count);
  ASSERT_EQ(ApiGetCommandAllowedValues(ctx_, item::kdmOutPaperSize, count, papers.data(), &count), 0);
  // Paper bit n stands for mappedPapers[n] across bytes 13 to 15; the -1 entries at bits 15 and 16
  // must stay clear.
  const int32_t mappedPapers[] = {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, -1, -1, 269};
  for (int n = 0; n < 18; ++n)
    EXPECT_EQ(bit(13, n), mappedPapers[n] >= 0 && has(papers, static_cast<uint32_t>(mappedPapers[n])) ? 1 : 0)
        << "paper " << mappedPapers[n];
  // Of byte 15 only bit 1 (paper bit 17, size 269) may be set; bit 0 is the unmapped bit 16 and
  // bits 2 to 7 lie past the 18 papers.
  EXPECT_EQ(caps[15] & ~0x2, 0);

  // Pairs come flattened as x, y; only pairs with equal values count as a resolution.
  const int pairCount = RulListResolutionPairs(ctx_, nullptr, 0, 0);
  ASSERT_GT(pairCount, 0);
  std::vector<int32_t> pairs(2 * static_cast<size_t>(pairCount));
  RulListResolutionPairs(ctx_, pairs.data(), static_cast<uint32_t>(pairCount), 0);
  std::vector<uint32_t> resolutions;
  for (size_t n = 0; n + 1 < pairs.size(); n += 2)
    if (pairs[n] == pairs[n + 1]) resolutions.push_back(static_cast<uint32_t>(pairs[n]));
  const uint32_t mappedResolutions[] = {400, 600, 1200};
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(bit(10, n), has(resolutions, mappedResolutions[n]) ? 1 : 0) << mappedResolutions[n] << " dpi";
  // Only bits 0 to 2 of byte 10 carry resolutions (400, 600, 1200 dpi); any higher bit must be
  // clear.
  EXPECT_EQ(caps[10] & ~0x7, 0);
}

}  // namespace
