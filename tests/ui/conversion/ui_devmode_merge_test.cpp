// melvui's device-mode merge: the shared merge in the UI build with the
// compact job request and the common extension header, and the same merge
// in another build without them.
#include <gtest/gtest.h>

#include <cstring>

#include "core/build_variant.hpp"
#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "core/item_ids.hpp"
#include "core/persistence/settings_files.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;
using melv::test::Bytes;
using melv::test::DevmodeAfter;
using melv::test::ItemIn;

namespace {
namespace ui_devmode_merge_test {

constexpr size_t kMark = kPublicDevmodeSize + kPrivNcomMark;
constexpr size_t kVersion = kPublicDevmodeSize + kPrivNcomVersion;
constexpr size_t kRequest = kPublicDevmodeSize + kPrivNcomMember;
constexpr size_t kCaps = kPublicDevmodeSize + kPrivNcomCaps;

class UiDevmodeMerge : public melv::test::UiSettingsFixture {
 protected:
  Bytes own() { return DevmodeAfter(ctx_, [] {}); }
  bool block_zero(const uint8_t *at) {
    for (size_t n = 0; n < 32; ++n)
      if (at[n]) return false;
    return true;
  }
};

TEST_F(UiDevmodeMerge, AFreshHeaderCarriesTheMarkOnlyInTheUiBuild) {
  struct Case {
    CoreVariant variant;
    const char *mark;
    uint8_t version;
  } const cases[] = {{CoreVariant::Ui, "NCOMMON", 5}, {CoreVariant::Exc, "", 0}, {CoreVariant::Gr, "", 0}};
  for (const Case &c : cases) {
    CfgSetBuildVariant(c.variant);
    // Leftovers in both blocks must go.
    std::memset(ctx_->buffer + kRequest, 0xA5, 64);
    UisResetToDefaultsFull(ctx_);
    EXPECT_STREQ(reinterpret_cast<const char *>(ctx_->buffer + kMark), c.mark) << static_cast<int>(c.variant);
    EXPECT_EQ(ctx_->buffer[kVersion], c.version);
    EXPECT_TRUE(block_zero(ctx_->buffer + kRequest));
    EXPECT_TRUE(block_zero(ctx_->buffer + kCaps));
  }
}

TEST_F(UiDevmodeMerge, FlagsWithoutModifyLeaveTheContextUntouched) {
  Bytes incoming = DevmodeAfter(ctx_, [&] { set(item::kdmFuncSelectStaple, 1); });
  const Bytes before(ctx_->buffer, ctx_->buffer + kDevmodeSize);
  for (uint32_t flags : {0u, 0x2u, 0x4u, 0x10000000u}) {
    EXPECT_EQ(UisMergeIncomingDevmode(ctx_, incoming.data(), static_cast<MergeFlags>(flags)), 1);
    EXPECT_EQ(Bytes(ctx_->buffer, ctx_->buffer + kDevmodeSize), before) << flags;
  }
}

TEST_F(UiDevmodeMerge, AnotherDriversPrivatePartGivesOnlyItsPublicFields) {
  set(item::kdmFuncSelectStaple, 0);
  Bytes incoming = DevmodeAfter(ctx_, [&] { set(item::kdmFuncSelectStaple, 1); });
  // Another driver's tag.
  std::memset(incoming.data() + kPublicDevmodeSize + kPrivTag, 0x5A, 4);
  ASSERT_EQ(UisMergeIncomingDevmode(ctx_, incoming.data(), kMergeEnable), 1);
  EXPECT_EQ(get(item::kdmFuncSelectStaple), 0u);
}

// A request the UI merge applies: the merge flags ask for the
// recomputation and the request's items arrive; another build ignores it.
TEST_F(UiDevmodeMerge, ACompactRequestIsAppliedOnlyByTheUiMerge) {
  struct Case {
    CoreVariant variant;
    uint8_t valid;
    bool applied;
  } const cases[] = {{CoreVariant::Ui, 1, true}, {CoreVariant::Ui, 0, false}, {CoreVariant::Exc, 1, false}};
  for (const Case &c : cases) {
    CfgSetBuildVariant(c.variant);
    set(item::kdmFuncSelectPunch, 0);
    Bytes incoming = own();
    incoming[kRequest + 1] = c.valid;
    incoming[kRequest + 4] = 2;  // punch on, type 1
    ASSERT_EQ(UisMergeIncomingDevmode(ctx_, incoming.data(), kMergeEnable), 1);
    EXPECT_EQ((ctx_->work->merge.flags & kMergeClampScale) != 0, c.applied) << static_cast<int>(c.variant);
    EXPECT_EQ(get(item::kdmFuncSelectPunch), c.applied ? 1u : 0u) << static_cast<int>(c.variant);
  }
}

TEST_F(UiDevmodeMerge, AValidRequestWithNoCodesStillRecomputes) {
  set(item::kdmJobBinder, 3);
  Bytes incoming = own();
  incoming[kRequest + 1] = 1;
  ASSERT_EQ(UisMergeIncomingDevmode(ctx_, incoming.data(), kMergeEnable), 1);
  EXPECT_NE(ctx_->work->merge.flags & kMergeClampScale, 0u);
  EXPECT_EQ(get(item::kdmJobBinder), 0u);
}

TEST_F(UiDevmodeMerge, TheSettingsImportFlagStaysInTheWorkArea) {
  Bytes incoming = own();
  ASSERT_EQ(UisMergeIncomingDevmode(ctx_, incoming.data(), kMergeFromImport), 1);
  EXPECT_NE(ctx_->work->merge.flags & kMergeSettingsImport, 0u);
}

// A settings file imported in melvui merges through the UI's merge: the
// import's flag stands in the work area and the UI's own step (the compact
// job request) runs; another build's import merges without it.
TEST_F(UiDevmodeMerge, AnImportedSettingsFileMergesThroughTheUiMerge) {
  static int requests = 0;
  CoreHooks hooks = CfgGetHooks();
  hooks.applyCompactJobRequest = [](SettingsContext *, uint8_t *) {
    ++requests;
    return 1;
  };
  CfgSetHooks(&hooks);
  const std::u16string path = file(u"imported.nst");
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), 0, ctx_), 1);
  for (CoreVariant variant : {CoreVariant::Ui, CoreVariant::Exc}) {
    CfgSetBuildVariant(variant);
    ctx_->work->merge.flags = 0;
    requests = 0;
    ASSERT_EQ(PerImportSettings(admin(), path.c_str(), 0, ctx_), 1);
    EXPECT_NE(ctx_->work->merge.flags & kMergeSettingsImport, 0u) << static_cast<int>(variant);
    EXPECT_EQ(requests, variant == CoreVariant::Ui ? 1 : 0) << static_cast<int>(variant);
  }
}

}  // namespace ui_devmode_merge_test
}  // namespace
