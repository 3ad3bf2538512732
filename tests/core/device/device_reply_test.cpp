// Device replies read into the device items: through the project's
// bidirectional manager and device profiles (trays, default trays, options,
// memory, versions, the events the modules see, what the next opening in
// another process reads), and through an in-memory reply for what a broken
// or oversized record does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "child_process.hpp"
#include "core/buffer_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/device_reply.hpp"
#include "device_fixture.hpp"
#include "fake_bidi_reply.hpp"

namespace {

namespace item = melv::item;
using melv::test::DeviceFixture;
using melv::test::EventRecorder;
using melv::test::FakeRecord;
using melv::test::FakeReply;
using melv::test::FakeTray;

// A printer whose trays show the paper, media, cover and mark rules: tray 5
// and tray 3 are cover trays (5 reported first), tray 3 holds Letter fed
// rotated (code 22) and is locked, tray 4 holds no paper (code 1) and is
// the mark tray; the one-step feeder is reported twice; no memory type.
constexpr const char *kTraysProfile =
    "[Printer]\nModel = VARNEL strata 720N\n"
    "[Versions]\nSystem = 2.05\nEmulation = MELV 3.1\n"
    "[Memory]\nMegabytes = 256\n"
    "[Trays]\nTray1 = 5, 9, 1, 4\nTray2 = 3, 22, 1, 5\nTray3 = 4, 1, 3, 8\n"
    "[Options]\nCodes = 105, 106, 16, 1\n";

// Adds an area-2 snapshot and a value shortcut to the device fixture.
class DeviceReply : public DeviceFixture {
 protected:
  // An area-2 snapshot of the context.
  static std::vector<uint8_t> area2(SettingsContext *context) {
    // Copying kArea2Size bytes into a vector lets a later comparison by value catch any write to
    // area 2.
    const uint8_t *a = CfgGetArea2(context);
    return std::vector<uint8_t>(a, a + kArea2Size);
  }
  static uint64_t value(SettingsContext *context, uint16_t id) { return CfgGetItemValue(context, id); }
};

// After one fetch against kTraysProfile, each device item is compared with what the profile's
// trays, options and memory report.
TEST_F(DeviceReply, TraysOptionsAndMemoryOfAProfileBecomeTheDeviceItems) {
  attach(kTraysProfile);
  SettingsContext *context = open();
  ASSERT_NE(context, nullptr);
  // With address type 0, codes 105 and 106 together give a one-step count of 4, as the next test's
  // table shows.
  CfgSetItemValue(context, item::kdmAddressType, 0);
  // "before" is seeded so the last check can show that the emulation version was not overwritten.
  PerStoreNarrowText(context, item::kdmEmulationVersion, reinterpret_cast<const uint8_t *>("before"), 6);
  ASSERT_EQ(PerFetchDeviceOptionsDefault(context), 1);
  const struct {
    const char *name;
    uint16_t id;
    uint64_t expected;
  } cases[] = {
      {"tray 3 installed", item::kdmTrayField0, 1},
      {"tray 4 installed", item::kdmTrayField1, 1},
      {"tray 5 installed", item::kdmTrayField2, 1},
      {"tray 6 not reported", item::kdmTrayField3, 0},
      {"code 22: Letter", item::kdmTray1Paper, 1},
      {"... fed rotated", item::kdmTrayOrient0, 1},
      {"code 1: no paper", item::kdmTray2Paper, 0},
      {"... upright", item::kdmTrayOrient1, 0},
      {"code 9 upright: A4", item::kdmTray3Paper, 9},
      {"media 3", item::kdmTray2Media, 2},
      {"tray 3 locked", item::kdmTrayLock0, 1},
      {"tray 5 not locked", item::kdmTrayLock2, 0},
      {"cover trays 5 and 3: the bin of 3", item::kdmCoverDefTray, 1},
      {"mark tray 4: its bin", item::kdmMPDefTray, 3},
      {"no reverse-cover tray: the bin of 3", item::kdmReverseCoverDefTray, 1},
      {"manual feed", item::kdmSourceOptionTypeManual, 1},
      {"duplex", item::kdmSourceOptionTypeDuplex, 1},
      {"one-step feeder", item::kdmSourceOptionType1Step, 1},
      {"105 then 106: the rule ran for both", item::kdm1StepOptionNum, 4},
      {"no hard disk", item::kdmOutputOptionTypeHDD, 0},
      {"megabytes", item::kdmPrinterMemory, 256},
      {"no memory type: 1", item::kdmMemoryType, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(value(context, c.id), c.expected) << c.name;
  EXPECT_EQ(CfgGetBidiFunc(context), 0x3u) << "cover and mark trays";
  EXPECT_EQ(text(context, item::kdmSystemVersion), "2.05");
  EXPECT_EQ(text(context, item::kdmEmulationVersion), "before") << "code 258 without data ends the kind-15 records";
}

// The table shows the rule. With address type 0: 105 gives 3, and 105 with 106 gives 4 in either
// order, with a repeated 105 changing nothing. With address type 1: 105 gives 1 and 106 gives 2. A
// lone 16 gives 0.
TEST_F(DeviceReply, TheOneStepRuleRunsForEveryReportedCode) {
  const struct {
    std::vector<uint32_t> options;
    uint64_t addressType;
    uint64_t expected;
  } cases[] = {
      {{105}, 0, 3}, {{105, 105}, 0, 3}, {{105, 106}, 0, 4}, {{106, 105}, 0, 4},
      {{105}, 1, 1}, {{105, 106}, 1, 2}, {{106}, 1, 2},      {{16}, 0, 0},
  };
  SettingsContext *context = open();
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  for (const auto &c : cases) {
    // Each case builds a fresh reply with one tray and the case's codes. The count is reset to 0
    // before parsing, so no result carries over.
    FakeReply reply = melv::test::full_reply({{3, 9, 1, 0}}, c.options);
    CfgSetItemValue(context, item::kdmAddressType, c.addressType);
    CfgSetItemValue(context, item::kdm1StepOptionNum, 0);
    ASSERT_EQ(PerParseDeviceReply(&ops, fake_handle(reply), fake_handle(reply), context), 1);
    EXPECT_EQ(value(context, item::kdm1StepOptionNum), c.expected) << c.options.size() << " " << c.addressType;
  }
}

TEST_F(DeviceReply, TheModulesSeeTheTrayEventsInTheirOrder) {
  // One chapter-separator tray of kind 1: module 5 picks it.
  attach(
      "[Printer]\nModel = VARNEL strata 720N\n[Versions]\nSystem = 1.0\n[Memory]\nMegabytes = 64\nType = 2\n"
      "[Trays]\nTray1 = 6, 9, 1, 32\n[Options]\nCodes = 1\n");
  SettingsContext *context = open();
  EventRecorder::events().clear();
  ASSERT_EQ(PerFetchDeviceOptionsDefault(context), 1);
  const std::vector<uint32_t> expected = {kEventFetchOptionsAllowed, kEventSetChapterDefaultTrays,
                                          kEventTrayAttributes,      kEventTrayAttributes,
                                          kEventTrayAttributes,      kEventTrayAttributes,
                                          kEventDefaultChapterTray,  kEventDeviceReplyParsed};
  // EventRecorder::only keeps just the listed events in the order sent, so other events during the
  // fetch do not affect the comparison.
  EXPECT_EQ(EventRecorder::only({kEventFetchOptionsAllowed, kEventSetChapterDefaultTrays, kEventTrayAttributes,
                                 kEventDefaultChapterTray, kEventDeviceReplyParsed}),
            expected);
  EXPECT_EQ(value(context, item::kdmChapterDefTray1), 256u) << "the bin of tray 6";
  // 1u << 3 is 8.
  EXPECT_EQ(value(context, item::kdmTrayChapterSep1), 1u << 3) << "kdmTrayLock3";
  EXPECT_EQ(value(context, item::kdmTrayChapterSep2), 0u);
  EXPECT_EQ(CfgGetBidiFunc(context), 0x4u);
  // A profile memory type of 2 gives kdmMemoryType 0, where the first test's missing type gave 1.
  EXPECT_EQ(value(context, item::kdmMemoryType), 0u) << "type 2";
}

TEST_F(DeviceReply, WithoutTrayDetailsOnlyTheInstalledBitsAreSet) {
  SettingsContext *context = open();
  // Answering kEventFetchOptionsAllowed with record[0] = 0 turns off the tray details. Both trays
  // are then marked installed, but the preset paper value 7 and the lock stay as they were, and no
  // tray-attribute event is sent.
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event != kEventFetchOptionsAllowed) return 0;
    record[0] = 0;
    return 1;
  };
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  FakeReply reply = melv::test::full_reply({{3, 22, 3, 5}, {4, 9, 1, 0}}, {});
  CfgSetItemValue(context, item::kdmTray1Paper, 7);
  EventRecorder::events().clear();
  ASSERT_EQ(PerParseDeviceReply(&ops, fake_handle(reply), fake_handle(reply), context), 1);
  EXPECT_EQ(value(context, item::kdmTrayField0), 1u);
  EXPECT_EQ(value(context, item::kdmTrayField1), 1u);
  EXPECT_EQ(value(context, item::kdmTray1Paper), 7u);
  EXPECT_EQ(value(context, item::kdmTrayLock0), 0u);
  EXPECT_TRUE(EventRecorder::only({kEventTrayAttributes}).empty());
}

// Each case spoils one record of an otherwise complete reply. The parse must return 0 and leave
// area 2 and BidiFunc byte for byte as they were, so no partial result survives.
TEST_F(DeviceReply, ABrokenOrOversizedRecordLeavesArea2AsItWas) {
  SettingsContext *context = open();
  // With bit 1 of modelFlags set, the parse reads the media records, so the media cases below are
  // reached.
  context->work->context.modelFlags |= 1;  // a model with custom media
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  const struct {
    const char *name;
    void (*spoil)(FakeReply &);
  } cases[] = {
      {"trays refused", [](FakeReply &r) { r.records[BIDI_RECORD_TRAYS].fails = true; }},
      {"tray media refused", [](FakeReply &r) { r.records[BIDI_RECORD_TRAY_MEDIA].fails = true; }},
      {"options refused", [](FakeReply &r) { r.records[BIDI_RECORD_OPTIONS].fails = true; }},
      {"memory of 3 bytes", [](FakeReply &r) { r.records[BIDI_RECORD_MEMORY] = FakeRecord{"abc", 1}; }},
      {"an oversized version", [](FakeReply &r) { r.records[BIDI_RECORD_SYSTEM_VERSION].claimed = 64 * 1024 + 1; }},
      {"oversized media names", [](FakeReply &r) { r.records[BIDI_RECORD_MEDIA_NAMES].claimed = 1u << 30; }},
      {"media codes refused", [](FakeReply &r) { r.records[BIDI_RECORD_MEDIA_CODES].fails = true; }},
      {"an oversized emulation version",
       [](FakeReply &r) { r.kindRecords[BIDI_DEVICE_EMULATION_VERSION].claimed = 64 * 1024 + 1; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new reply is built for each case, so one case's spoiling does not reach the next.
    FakeReply reply = melv::test::full_reply({{3, 9, 1, 4}, {5, 22, 3, 9}}, {1, 3, 105}, 4096,
                                             {{100, 0, "Heavy"}, {101, 128, "Light"}});
    c.spoil(reply);
    // 0x80 is a marker: it must still be there after the failed parse.
    CfgSetBidiFunc(context, 0x80);
    const std::vector<uint8_t> before = area2(context);
    EXPECT_EQ(PerParseDeviceReply(&ops, fake_handle(reply), fake_handle(reply), context), 0);
    EXPECT_TRUE(area2(context) == before);
    EXPECT_EQ(CfgGetBidiFunc(context), 0x80u);
  }
}

// Twenty media are reported but only sixteen slots are filled. A name longer than the item is cut
// to 256 characters. Slot 16's charset is 15, the index of the sixteenth medium.
TEST_F(DeviceReply, CustomMediaFillAtMostTheSixteenSlots) {
  SettingsContext *context = open();
  context->work->context.modelFlags |= 1;
  std::vector<melv::test::FakeMedia> media;
  // Codes cycle through 100 to 115 and each medium's second field is its index, which shows up as
  // the slot's charset.
  for (uint32_t i = 0; i < 20; ++i) media.push_back({100 + i % 16, i, "medium " + std::to_string(i)});
  media[0].name = std::string(300, 'x');  // longer than a name item
  media[1].code = 999;                    // no media value: plain paper
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  FakeReply reply = melv::test::full_reply({{3, 9, 1, 0}}, {}, 1024, media);
  ASSERT_EQ(PerParseDeviceReply(&ops, fake_handle(reply), fake_handle(reply), context), 1);
  EXPECT_EQ(value(context, item::wdmCustomMediaDataNum), 16u);
  EXPECT_EQ(text(context, item::wdmCustomMedia1Name), std::string(256, 'x'));
  EXPECT_EQ(value(context, item::wdmCustomMedia1Quot), 1025u);
  EXPECT_EQ(value(context, item::wdmCustomMedia2Quot), 1u);
  EXPECT_EQ(text(context, item::wdmCustomMedia16Name), "medium 15");
  EXPECT_EQ(value(context, item::wdmMedia16NameCharSet), 15u);

  // Arrays shorter than the count bound the slots filled.
  reply.records[BIDI_RECORD_MEDIA_CHARSETS] = melv::test::word_record({1, 2, 3});
  ASSERT_EQ(PerParseDeviceReply(&ops, fake_handle(reply), fake_handle(reply), context), 1);
  EXPECT_EQ(value(context, item::wdmCustomMediaDataNum), 3u);
  EXPECT_EQ(text(context, item::wdmCustomMedia4Name), "");
}

// An administrator's fetch stores the device items. Child processes of two variants then open the
// printer, and each prints the listed items, one per line. Their output must equal this process's
// values.
TEST_F(DeviceReply, AnAdministratorsQueryReachesTheNextOpeningOfAnyLibrary) {
  attach(profile("duplex-lct-stapler"));
  melv::test::AdministeredPrinter admin(melv::test::kBidiPrinter);
  SettingsContext *context = open(kModeCommandString, admin.handle());
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(PerFetchDeviceOptionsDefault(context), 1);
  EXPECT_EQ(stored(u"BidiFlag"), std::string("\1\0\0\0", 4));
  const std::vector<uint16_t> ids = {item::kdmTrayField0,      item::kdmTrayField1,     item::kdmTrayField25,
                                     item::kdmTray2Paper,      item::kdmTray26PaperLCT1, item::kdmTray3Media,
                                     item::kdmSourceOptionTypeDuplex, item::kdmCoverDefTray, item::kdmPrinterMemory};
  // The arguments are the printer name, a variant placeholder filled in per run, and then one item
  // id per argument.
  std::vector<std::string> args = {"Kestro Bidi", ""};
  std::string expected;
  for (uint16_t id : ids) {
    args.push_back(std::to_string(id));
    expected += std::to_string(value(context, id)) + "\n";
  }
  EXPECT_EQ(value(context, item::kdmTrayField25), 1u) << "the profile has a large-capacity tray";
  for (const char *variant : {"gr", "ui"}) {
    SCOPED_TRACE(variant);
    args[1] = variant;
    melv::test::Child child(MELV_DEVICE_CHILD, args);
    ASSERT_TRUE(child.started());
    // Exit code 0 is required, with the child's error output shown on failure.
    EXPECT_EQ(child.finish(), 0) << child.err();
    EXPECT_EQ(child.out(), expected);
  }
}

}  // namespace
