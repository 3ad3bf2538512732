// The device mode a session hands its caller: which flags choose a
// rebuild and which are refused, the caller's own device mode merged (read
// only within its stated size, paper width and length kept when it names
// both), and the UI-mode flag that no rebuild changes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "numeric/caller_devmode.hpp"
#include "numeric_fixture.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {

namespace item = melv::item;

using CallerDevmode = NumericFixture;

constexpr int32_t kAnswer = static_cast<int32_t>(kDevmodeSize);

// A caller's device mode: the session's own public part, with the given
// dmSize and no private part, in a block of exactly the stated size.
std::vector<uint8_t> Incoming(const std::vector<uint8_t> &own, uint16_t size) {
  std::vector<uint8_t> devmode(own.begin(), own.begin() + size);
  const uint16_t extra = 0;
  std::memcpy(devmode.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
  std::memcpy(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
  return devmode;
}

template <typename T>
void Put(std::vector<uint8_t> &devmode, size_t at, T value) {
  std::memcpy(devmode.data() + at, &value, sizeof value);
}

template <typename T>
T Get(const std::vector<uint8_t> &devmode, size_t at) {
  T value;
  std::memcpy(&value, devmode.data() + at, sizeof value);
  return value;
}

TEST_F(CallerDevmode, FlagsWithoutAnOperationOrWithoutTheirDevmodeAreRefused) {
  const uint32_t h = enable_at(16);
  std::vector<uint8_t> own = devmode_area(h);
  const struct {
    bool ex;
    uint32_t flags;
    bool withDevmode;
    int32_t answer;
    int32_t lastError;
  } cases[] = {
      {false, kDevmodeNotification, false, -1, 1},
      {false, kDevmodePresets | kDevmodeDeviceOptions, false, -1, 1},
      {false, 0, false, -1, 1},
      {false, kDevmodeMerge, true, -1, 1},  // a merge only through the Ex form
      {true, kDevmodeMerge | kDevmodeDeviceOptions, true, -1, 1},
      {true, kDevmodeMerge, false, -1, 5},
      {true, kDevmodeMerge, true, kAnswer, 0},
      {true, kDevmodeReload | kDevmodeMerge, false, kAnswer, 0},  // the rebuild wins
      {false, kDevmodeReload | kDevmodeDefaults, false, kAnswer, 0},
      {false, kDevmodeDefaults, false, kAnswer, 0},
      {false, kDevmodeComplete, false, kAnswer, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.ex << " " << c.flags);
    ApiSetLastError(session(h), 0);
    const void *in = c.withDevmode ? own.data() : nullptr;
    const int32_t answer = c.ex ? ApiGetDevmodeEx(h, c.flags, nullptr, in) : ApiGetDevmode(h, c.flags, nullptr);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ApiPeekLastError(session(h)), c.lastError);
  }
  EXPECT_EQ(ApiGetDevmode(0, kDevmodeReload, nullptr), -1) << "no session";
}

TEST_F(CallerDevmode, ARebuildCopiesTheSettingsOutAndPutsBackAChangedSetting) {
  const uint32_t h = enable();
  const std::vector<uint8_t> stored = devmode_area(h);
  CfgSetItemValue(context(h), item::dmCopies, 7);
  std::vector<uint8_t> out(kDevmodeSize + 8, 0xa5);
  ASSERT_EQ(ApiGetDevmode(h, kDevmodeReload | kDevmodeDefaults, out.data()), kAnswer);
  EXPECT_EQ(CfgGetItemValue(context(h), item::dmCopies), Get<int16_t>(stored, offsetof(DEVMODEW, dmCopies)));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kDevmodeSize, devmode_area(h).begin()));
  EXPECT_EQ(out[kDevmodeSize], 0xa5) << "nothing past the device mode";
}

// The common extension header's mark and version are melvui's alone: a
// device mode melvexc hands out carries neither.
TEST_F(CallerDevmode, AHandedOutDevmodeCarriesNoCommonMark) {
  const uint32_t h = enable();
  for (uint32_t flags : {kDevmodeReload, kDevmodeDefaults, kDevmodeComplete}) {
    std::vector<uint8_t> out(kDevmodeSize, 0xa5);
    ASSERT_EQ(ApiGetDevmode(h, flags, out.data()), kAnswer) << flags;
    for (size_t at = kPublicDevmodeSize + kPrivNcomMark; at <= kPublicDevmodeSize + kPrivNcomVersion; ++at)
      EXPECT_EQ(out[at], 0) << flags << " byte " << at;
  }
}

TEST_F(CallerDevmode, NoRebuildChangesTheUiModeFlag) {
  const uint32_t h = enable();
  const std::vector<uint8_t> own = devmode_area(h);
  for (uint64_t mode : {0u, 1u}) {
    for (uint32_t flags : {kDevmodeReload, kDevmodeDefaults, kDevmodeComplete, kDevmodeMerge}) {
      SCOPED_TRACE(testing::Message() << mode << " " << flags);
      CfgSetItemValue(context(h), item::kdmUIModeChange, mode);
      ASSERT_EQ(ApiGetDevmodeEx(h, flags, nullptr, own.data()), kAnswer);
      EXPECT_EQ(CfgGetItemValue(context(h), item::kdmUIModeChange), mode);
    }
  }
}

TEST_F(CallerDevmode, ThePapersOwnSizeIsKeptWhenTheCallerNamesBothFields) {
  const uint32_t h = enable();
  const std::vector<uint8_t> own = devmode_area(h);
  const uint16_t whole = Get<uint16_t>(own, offsetof(DEVMODEW, dmSize));
  const uint16_t short_of_width = offsetof(DEVMODEW, dmPaperWidth);
  const int16_t width = Get<int16_t>(own, offsetof(DEVMODEW, dmPaperWidth));
  const int16_t length = Get<int16_t>(own, offsetof(DEVMODEW, dmPaperLength));
  ASSERT_NE(width, 1900);
  const struct {
    uint16_t size;
    uint32_t fields;
    int16_t width, length;
    bool kept;
  } cases[] = {
      {whole, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1900, 2600, true},
      {whole, DM_PAPERSIZE | DM_PAPERWIDTH, 1900, 2600, false},
      {whole, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1900, 0, false},
      {short_of_width, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.fields << " " << c.length);
    ASSERT_EQ(ApiGetDevmode(h, kDevmodeDefaults, nullptr), kAnswer);
    // Exactly the stated bytes: the sanitizer sees a read past them.
    std::vector<uint8_t> in = Incoming(own, c.size);
    Put<uint32_t>(in, offsetof(DEVMODEW, dmFields), c.fields);
    if (c.size > short_of_width) {
      Put<int16_t>(in, offsetof(DEVMODEW, dmPaperWidth), c.width);
      Put<int16_t>(in, offsetof(DEVMODEW, dmPaperLength), c.length);
    }
    ApiMergeDevmode(session(h), in.data());
    const std::vector<uint8_t> merged = devmode_area(h);
    const auto fields = Get<uint32_t>(merged, offsetof(DEVMODEW, dmFields));
    EXPECT_EQ(Get<int16_t>(merged, offsetof(DEVMODEW, dmPaperWidth)), c.kept ? c.width : width);
    EXPECT_EQ(Get<int16_t>(merged, offsetof(DEVMODEW, dmPaperLength)), c.kept ? c.length : length);
    EXPECT_EQ(fields & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE),
              c.kept ? DM_PAPERWIDTH | DM_PAPERLENGTH : DM_PAPERSIZE);
    // The whole call merges the same way and answers with the session's own.
    std::vector<uint8_t> out(kDevmodeSize);
    ASSERT_EQ(ApiGetDevmodeEx(h, kDevmodeMerge, out.data(), in.data()), kAnswer);
  }
}

TEST_F(CallerDevmode, AnIncomingDevmodeIsReadOnlyWithinItsStatedSize) {
  const uint32_t h = enable();
  const std::vector<uint8_t> own = devmode_area(h);
  // Sizes too small to name fields, up to the whole public part; a refused
  // device mode still answers with the session's own.
  for (uint16_t size : {uint16_t{72}, uint16_t{76}, uint16_t{84},
                        Get<uint16_t>(own, offsetof(DEVMODEW, dmSize))}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> in = Incoming(own, size);
    if (size >= offsetof(DEVMODEW, dmFields) + 4) Put<uint32_t>(in, offsetof(DEVMODEW, dmFields), 0xffffffffu);
    EXPECT_EQ(ApiGetDevmodeEx(h, kDevmodeMerge, nullptr, in.data()), kAnswer);
  }
  // A private part claimed but cut short of the driver's own: the public
  // part is taken, the private part stays the session's.
  std::vector<uint8_t> in = Incoming(own, Get<uint16_t>(own, offsetof(DEVMODEW, dmSize)));
  in.resize(in.size() + 16, 0xee);
  Put<uint16_t>(in, offsetof(DEVMODEW, dmDriverExtra), 16);
  ASSERT_EQ(ApiGetDevmodeEx(h, kDevmodeMerge, nullptr, in.data()), kAnswer);
  const std::vector<uint8_t> after = devmode_area(h);
  EXPECT_NE(std::vector<uint8_t>(after.begin() + kPublicDevmodeSize, after.begin() + kPublicDevmodeSize + 16),
            std::vector<uint8_t>(16, 0xee));
}

}  // namespace
}  // namespace melv::test
