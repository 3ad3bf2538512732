// The interface version of the numeric interface and what it selects: the
// counts of each version, the record of a code under a version, and the
// supported-code sets built from the base sets and the tables.
#include <gtest/gtest.h>

#include <vector>

#include "numeric/interface_version.hpp"

namespace {

// The codes of a set, as ranges "a-b".
std::vector<std::pair<uint32_t, uint32_t>> RangesOf(const uint8_t *set) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  // Codes from 1 up to kCodeSetCodes are tested in order and each present code either extends the
  // last range or starts a new one, so codes 1, 2, 3 and 5 give {1, 3} and {5, 5}; code 0 is never
  // looked at.
  for (uint32_t c = 1; c <= kCodeSetCodes; ++c) {
    if (!ApiCodeSetHas(set, c)) continue;
    if (!ranges.empty() && ranges.back().second + 1 == c)
      ranges.back().second = c;
    else
      ranges.emplace_back(c, c);
  }
  return ranges;
}

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Code c lands in byte (c-1)/8 under the mask 0x80 >> ((c-1)%8), so codes 1 and 8 share byte 0.
TEST(InterfaceVersion, CodeSetsReadTheMostSignificantBitFirst) {
  uint8_t set[kCodeSetBytes] = {};
  ApiCodeSetPut(set, 1);
  ApiCodeSetPut(set, 8);
  ApiCodeSetPut(set, 9);
  ApiCodeSetPut(set, 512);
  // Codes 513 and 0 fall outside the set, so putting them leaves every byte as it was.
  ApiCodeSetPut(set, 513);  // beyond the set: nothing
  ApiCodeSetPut(set, 0);
  // 0x80 from code 1 plus 0x01 from code 8 gives 0x81; code 9 opens byte 1, and code 512 takes the
  // low bit of byte 63.
  EXPECT_EQ(set[0], 0x81);
  EXPECT_EQ(set[1], 0x80);
  EXPECT_EQ(set[63], 0x01);
  EXPECT_FALSE(ApiCodeSetHas(set, 513));
  EXPECT_FALSE(ApiCodeSetHas(set, 0));
}

TEST(InterfaceVersion, TheSupportedSetsOfAVersionAreItsBaseCodesThatHaveSupportedRecords) {
  const struct {
    int32_t version;
    Ranges status, capability;
  } cases[] = {
      {0, {}, {}},
      {3, {{1, 35}}, {{1, 56}}},
      {5, {{1, 36}}, {{1, 57}}},
      {6, {{1, 36}, {38, 43}, {45, 45}, {257, 262}, {264, 264}}, {{1, 57}, {60, 67}, {69, 69}, {257, 272}, {274, 275}}},
      {16,
       {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}},
       {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    // The buffer starts uninitialised and is reused for both kinds, so these expectations hold
    // only because ApiBuildSupportedSet writes every byte, clearing the codes it does not add.
    uint8_t set[kCodeSetBytes];
    ApiBuildSupportedSet(kStatusCodes, c.version, set);
    EXPECT_EQ(RangesOf(set), c.status);
    ApiBuildSupportedSet(kCapabilityCodes, c.version, set);
    EXPECT_EQ(RangesOf(set), c.capability);
  }
}

TEST(InterfaceVersion, ACodeHasARecordOnlyWithinTheRangesOfTheEffectiveVersion) {
  const struct {
    int kind;
    uint32_t code;
    int32_t version;
    bool found;
  } cases[] = {
      {kCapabilityCodes, 56, 3, true},       {kCapabilityCodes, 57, 3, false},
      {kCapabilityCodes, 275, 6, true},      {kCapabilityCodes, 276, 6, false},
      {kCapabilityCodes, 282, 10, true},     {kCapabilityCodes, 283, 16, false},
      {kCapabilityCodes, 128, 16, false},    {kCapabilityCodes, 0x30000, 0, true},
      {kStatusCodes, 79, 16, true},          {kStatusCodes, 80, 16, false},
      {kStatusCodes, 126, 16, false},        {kStatusCodes, 264, 6, true},
      {kStatusCodes, 265, 6, false},         {kStatusCodes, 36, 3, false},
      {kStatusCodes, 1, 20, true},           {kStatusCodes, 1, -4, false},
  };
  // The cases pair the last code found with the first one refused at each table edge; the machine
  // colour code 0x30000 is found even under version 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " under " << c.version);
    // The two finders return different record types, so the status result is cast to const void *
    // to give the conditional one type.
    const void *record = c.kind == kStatusCodes ? static_cast<const void *>(ApiFindStatusCommandFor(c.code, c.version))
                                                : ApiFindCapabilityCommandFor(c.code, c.version);
    EXPECT_EQ(record != nullptr, c.found);
  }
  EXPECT_EQ(ApiFindCapabilityCommandFor(70, 7)->code, CapabilityCode::kColorRevision);
  EXPECT_EQ(ApiFindStatusCommandFor(269, 16)->code, StatusCode::kColorMatchingMode);
}

// A read of 20 is cut to 16, -1 becomes 3 and -7 becomes 0, while the effective version stays at 3
// for every request of 3 or more.
TEST(InterfaceVersion, ReadVersionsAreTakenWithinTheTables) {
  const struct {
    int32_t read, requested, effective;
  } cases[] = {
      {-1, 3, 3}, {20, 16, 3}, {5, 5, 3}, {2, 2, 2}, {-7, 0, 0}, {0, 0, 0}, {16, 16, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.read);
    // The versions are shared state, so each case starts from a reset, and the reset after the
    // loop keeps the last case from reaching later tests.
    ApiResetInterfaceVersion();
    EXPECT_EQ(ApiTakeRequestedVersion(c.read), c.requested);
    EXPECT_EQ(ApiGetRequestedVersion(), c.requested);
    EXPECT_EQ(ApiGetEffectiveVersion(), c.effective);
  }
  ApiResetInterfaceVersion();
}

TEST(InterfaceVersion, BeforeAnyEnableNothingIsSupportedButTheMachineColourCode) {
  ApiResetInterfaceVersion();
  EXPECT_FALSE(ApiIsCodeSupported(kCapabilityCodes, 1));
  EXPECT_FALSE(ApiIsCodeSupported(kStatusCodes, 1));
  EXPECT_TRUE(ApiIsCodeSupported(kCapabilityCodes, 0x30000));
  ApiSelectSupportedSets(16);
  EXPECT_TRUE(ApiIsCodeSupported(kCapabilityCodes, 282));
  EXPECT_FALSE(ApiIsCodeSupported(kCapabilityCodes, 283));
  EXPECT_FALSE(ApiIsCodeSupported(kStatusCodes, 270));
  // Status 263 lies in the gap between the ranges 257-262 and 264-269, so it stays unsupported
  // under version 16.
  EXPECT_FALSE(ApiIsCodeSupported(kStatusCodes, 263));
  ApiResetInterfaceVersion();
}

}  // namespace
