// The refresh of a context from an incoming device mode: which steps the
// flags run, which private parts are taken, what stays the context's, the
// events the modules see, and the failures that leave the device mode as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/build_variant.hpp"
#include "core/devmode.hpp"
#include "core/devmode_merge.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "hand_description.hpp"
#include "merge_helpers.hpp"
#include "plat/devmode.h"
#include "plat/files.h"
#include "plat/testing.h"

namespace melv::test {
namespace {

// Byte offsets of dmFields and dmCopies in the public part.
constexpr size_t kFields = offsetof(DEVMODEW, dmFields), kCopies = offsetof(DEVMODEW, dmCopies);
// Fixed byte offsets into the private part: the claimed size, the version, three two-byte area
// bases from 361 and the machine id byte.
constexpr size_t kPrivateSize = 353, kPrivateVersion = 357, kMachineId = 368, kAreaBases = 361;
constexpr uint16_t kMarker = item::kdmHidden3Func5;  // a private bit no step of the merge writes

class DevmodeMerge : public MergeFixture {
 protected:
  // A client-side printer's context, for the steps only those run.
  SettingsContext *client() {
    // Adds a printer reached through a server path. The result is nullptr when adding fails, which
    // the tests turn into a failed assertion.
    HANDLE printer = add_printer(u"Kestro B", u"\\\\srv");
    return printer ? open(printer) : nullptr;
  }
  // True when the recorded events hold the given event anywhere.
  bool saw(uint32_t event) const {
    for (uint32_t e : EventRecorder::events())
      if (e == event) return true;
    return false;
  }
};

TEST_F(DevmodeMerge, FlagsWithoutEitherEnableChangeNothing) {
  const Bytes incoming = DevmodeAfter(context_, [&] { CfgSetItemValue(context_, item::dmCopies, 9); });
  // None of these values is expected to start a merge: each must return 1 and leave the buffer and
  // the stored flags as they were.
  for (uint32_t flags : {0u, 0x4u, 0x10000u, 0x40000004u, 0x10000000u}) {
    SCOPED_TRACE(flags);
    context_->work->merge.flags = 0x123;
    // A snapshot of the whole settings buffer, private part included, to compare byte for byte.
    const Bytes before(context_->buffer, context_->buffer + kSettingsBufferSize);
    EXPECT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), static_cast<MergeFlags>(flags)), 1);
    EXPECT_EQ(Bytes(context_->buffer, context_->buffer + kSettingsBufferSize), before);
    EXPECT_EQ(context_->work->merge.flags, 0x123u);
  }
}

TEST_F(DevmodeMerge, FlagsDecideWhichStepsRun) {
  struct Case {
    uint32_t flags;
    bool statusTool, uiControls, printerData, lockEvents, recompute;
  };
  // Columns: status tool asked, copy-guard and watermark UI controls cleared, printer data read
  // (kEventReadDone), both lock events raised, and the recomputation
  // (kEventDevmodeItemsRefreshed).
  const Case cases[] = {
      {kMergeFromRenderer, true, false, false, false, false},
      {kMergeEnable, true, false, false, false, false},
      {kMergeFromNumericWithDevmode, true, true, true, true, false},
      {kMergeFromNumericWithout, true, true, true, true, false},
      {kMergeFromImport, true, true, false, false, false},
      {kMergeFromRendererImageForm, true, true, true, true, false},
      {kMergeEnableSettings | kMergePromptWork, true, true, true, true, true},
      {kMergeEnable | kMergeClampScale, true, false, false, false, true},
  };
  // A client-side context, since some of these steps run only for such printers.
  SettingsContext *context = client();
  ASSERT_NE(context, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    // All three UI items come in as 1, so a 0 afterwards shows which step ran.
    const Bytes incoming = DevmodeAfter(context, [&] {
      for (uint16_t id : {item::kdmFunc2SelectTintBlockUI, item::kdmFunc2SelectUICtrlCopyGuard,
                          item::kdmFunc2SelectUICtrlWaterMark})
        CfgSetItemValue(context, id, 1);
    });
    EventRecorder::events().clear();
    ASSERT_EQ(CfgMergeIncomingDevmode(context, incoming.data(), static_cast<MergeFlags>(c.flags)), 1);
    EXPECT_EQ(context->work->merge.flags, c.flags);
    // No status-tool plug-in is listed, so asking turns its UI off.
    EXPECT_EQ(context->work->merge.statusToolAsked, c.statusTool ? 1 : 0);
    EXPECT_EQ(CfgGetItemValue(context, item::kdmFunc2SelectTintBlockUI), c.statusTool ? 0u : 1u);
    EXPECT_EQ(CfgGetItemValue(context, item::kdmFunc2SelectUICtrlCopyGuard), c.uiControls ? 0u : 1u);
    EXPECT_EQ(CfgGetItemValue(context, item::kdmFunc2SelectUICtrlWaterMark), c.uiControls ? 0u : 1u);
    const std::vector<uint32_t> events = EventRecorder::only(
        {kEventReadDone, kEventApplySettingLocks, kEventApplyResolutionLocks, kEventDevmodeItemsRefreshed});
    EXPECT_EQ(std::count(events.begin(), events.end(), kEventReadDone), c.printerData ? 1 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), kEventApplyResolutionLocks), c.lockEvents ? 1 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), kEventApplySettingLocks), c.lockEvents ? 1 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), kEventDevmodeItemsRefreshed), c.recompute ? 1 : 0);
  }
}

TEST_F(DevmodeMerge, TheWorkPromptFollowsBit4UnlessTheImportAsks) {
  struct Case {
    uint32_t flags;
    uint64_t before, after;
  };
  // With 0x4 alone the prompt becomes 1, and 0x8 alone clears it. With 0x10000000 added to 0x4,
  // the item keeps what it had, 1 or 0.
  for (const Case &c : {Case{0x2000004, 0, 1}, Case{0x1000000c, 1, 1}, Case{0x1000000c, 0, 0}, Case{0x8, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " from " << c.before);
    CfgSetItemValue(context_, item::wdmCtrlWorkPrompt, c.before);
    // A null incoming device mode still runs the steps and returns 1.
    ASSERT_EQ(CfgMergeIncomingDevmode(context_, nullptr, static_cast<MergeFlags>(c.flags)), 1);
    EXPECT_EQ(value(item::wdmCtrlWorkPrompt), c.after);
  }
}

// kdmLockPrnMethod and the two support bits are described here, so the
// fallbacks of the undescribed items leave what the merge kept.
TEST_F(DevmodeMerge, TheLockedPrintTypeAndTheSupportBitsStayTheContextsWhenAsked) {
  for (uint16_t id : {item::kdmLockPrnMethod, item::kdmSupportFunc2SelectJobComplete, item::kdmSupportFunc2SelectJobErr})
    PlainItem(context_, id);
  struct Case {
    uint32_t flags;
    uint64_t preview;  // kdmFunc2SelectPreviewFlag of the incoming device mode
    uint64_t printType, support;
  };
  // The lock keeps the context's 5 under kMergeEnable. The renderer, or an incoming preview flag,
  // takes the incoming 7. The support bits keep the context's 1 only with kMergeKeepSupportBits
  // and otherwise take the incoming 0.
  const Case cases[] = {
      {kMergeEnable, 0, 5, 0},           // the printer's locked print type
      {kMergeFromRenderer, 0, 7, 0},     // the renderer keeps the job's
      {kMergeEnable, 1, 7, 0},           // a preview asks for its own
      {kMergeEnable | kMergeKeepSupportBits, 0, 5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " preview " << c.preview);
    // Restored in each pass, because the previous case's merge may have replaced these values.
    CfgSetItemValue(context_, item::kdmLock000InfoBitPrintType, 1);
    CfgSetItemValue(context_, item::kdmLockPrnMethod, 5);
    CfgSetItemValue(context_, item::kdmSupportFunc2SelectJobComplete, 1);
    CfgSetItemValue(context_, item::kdmSupportFunc2SelectJobErr, 1);
    const Bytes incoming = DevmodeAfter(context_, [&] {
      CfgSetItemValue(context_, item::kdmLockPrnMethod, 7);
      CfgSetItemValue(context_, item::kdmFunc2SelectPreviewFlag, c.preview);
      CfgSetItemValue(context_, item::kdmSupportFunc2SelectJobComplete, 0);
      CfgSetItemValue(context_, item::kdmSupportFunc2SelectJobErr, 0);
    });
    ASSERT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), static_cast<MergeFlags>(c.flags)), 1);
    EXPECT_EQ(value(item::kdmLockPrnMethod), c.printType);
    EXPECT_EQ(value(item::kdmSupportFunc2SelectJobComplete), c.support);
    EXPECT_EQ(value(item::kdmSupportFunc2SelectJobErr), c.support);
  }
  // Without the lock the job's print type is taken.
  CfgSetItemValue(context_, item::kdmLock000InfoBitPrintType, 0);
  CfgSetItemValue(context_, item::kdmLockPrnMethod, 5);
  const Bytes incoming = DevmodeAfter(context_, [&] { CfgSetItemValue(context_, item::kdmLockPrnMethod, 7); });
  ASSERT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), kMergeEnable), 1);
  EXPECT_EQ(value(item::kdmLockPrnMethod), 7u);
}

TEST_F(DevmodeMerge, AnImageFormJobPrintsOnTheCustomSizeUnscaled) {
  struct Case {
    uint32_t flags;
    uint64_t imageForm, outPaper, a4Fit;
  };
  // Only the image-form flag together with wdmImageFormJob gives out paper 1024 with A4 fit off.
  // Either one alone keeps the incoming 9 and 1.
  for (const Case &c : {Case{kMergeFromRendererImageForm, 1, 1024, 0}, Case{kMergeFromRendererImageForm, 0, 9, 1},
                        Case{kMergeEnable, 1, 9, 1}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " image form " << c.imageForm);
    CfgSetItemValue(context_, item::wdmImageFormJob, c.imageForm);
    const Bytes incoming = DevmodeAfter(context_, [&] {
      CfgSetItemValue(context_, item::kdmOutPaperSize, 9);
      CfgSetItemValue(context_, item::kdmExtOutput2A4Fit, 1);
      CfgSetItemValue(context_, item::kdmFuncSelectScale, 1);
    });
    ASSERT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), static_cast<MergeFlags>(c.flags)), 1);
    EXPECT_EQ(value(item::kdmOutPaperSize), c.outPaper);
    EXPECT_EQ(value(item::kdmExtOutput2A4Fit), c.a4Fit);
    // The scale switch is checked only when the image-form path ran.
    if (c.outPaper == 1024) {
      EXPECT_EQ(value(item::kdmFuncSelectScale), 0u);
    }
  }
}

TEST_F(DevmodeMerge, PrivatePartsAreTakenUpgradedOrDroppedTheContextsOwnBytesStay) {
  struct Case {
    const char *what;
    uint32_t version;
    uint8_t machine;
    uint32_t size;  // what the private header claims
    bool taken;
    uint32_t versionAfter;
  };
  // The incoming private part is taken for the same model when its major version is the driver's
  // or newer; an older minor is also upgraded to 322. An older major or another machine id is
  // dropped, leaving the context's own.
  const Case cases[] = {
      {"the driver's own", 322, 90, 1016, true, 322},
      {"an older minor, upgraded", 321, 90, 1016, true, 322},
      {"a newer major", 410, 90, 1016, true, 410},
      {"an older major", 150, 90, 1016, false, 322},
      {"another model", 322, 91, 1016, false, 322},
      // The family test does not read the size; the part is whole.
      {"the driver's own claiming another size", 322, 90, 4195320, true, 322},
  };
  const uint32_t callSrc = CfgGetCallSrc(context_), osKind = CfgGetOSKind(context_), tse = CfgGetTSE(context_);
  // Restored before each case, so a marker taken in one case cannot carry into the next.
  const Bytes fresh(context_->buffer, context_->buffer + kSettingsBufferSize);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(context_->buffer, fresh.data(), fresh.size());
    Bytes incoming = DevmodeAfter(context_, [&] {
      CfgSetItemValue(context_, kMarker, 1);
      CfgSetItemValue(context_, item::dmCopies, 5);
      CfgSetCallSrc(context_, callSrc ^ 1);
      CfgSetOSKind(context_, osKind + 1);
      CfgSetTSE(context_, tse ^ 1);
    });
    // The header is patched after DevmodeAfter, so only the incoming bytes carry the case's
    // version, size, machine id and six filler bytes.
    PutWord(incoming, kPrivateVersion, c.version);
    PutWord(incoming, kPrivateSize, c.size);
    incoming[kMachineId] = c.machine;
    for (size_t at = kAreaBases; at < kAreaBases + 6; ++at) incoming[at] = 0x11;
    ASSERT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), kMergeFromRenderer), 1);
    const Bytes after = current();
    // The marker is the incoming private part's only item change, so it shows whether that part
    // was taken.
    EXPECT_EQ(value(kMarker), c.taken ? 1u : 0u);
    EXPECT_EQ(Word(after, kPrivateVersion), c.versionAfter);
    // Only the upgrade runs the description's conversion step.
    EXPECT_EQ(value(item::wdmConvertVersion), c.version == 321 ? 322u : 0u);
    EXPECT_EQ(Short(after, kCopies), 5);  // the public part always
    EXPECT_EQ(CfgGetCallSrc(context_), callSrc);
    EXPECT_EQ(CfgGetOSKind(context_), osKind);
    EXPECT_EQ(CfgGetTSE(context_), tse);
    // The area bases, machine id and size end at the same values whatever the incoming header
    // held; for example the claimed size 4195320 still ends as 1016.
    EXPECT_EQ(Short(after, kAreaBases), 0);
    EXPECT_EQ(Short(after, kAreaBases + 2), 1236);
    EXPECT_EQ(Short(after, kAreaBases + 4), 6500);
    EXPECT_EQ(after[kMachineId], 90);
    EXPECT_EQ(Word(after, kPrivateSize), 1016u);
    EXPECT_EQ(CfgIsOwnPrivateSize(after.data()), 1);
  }
}

TEST_F(DevmodeMerge, AFailedAllocationAnswers0WithTheDeviceModeUnchanged) {
  Bytes incoming = DevmodeAfter(context_, [&] {
    CfgSetItemValue(context_, kMarker, 1);
    CfgSetItemValue(context_, item::dmCopies, 5);
  });
  PutWord(incoming, kPrivateVersion, 321);  // so the upgrade needs its block
  // One pass for each failing allocation; the upgrade of version 321 needs a block, so either
  // failure stops the merge.
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    const Bytes before = current();
    PlatTestFailAllocation(failing, FALSE);
    EXPECT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), kMergeFromRenderer), 0);
    PlatTestFailAllocation(0, FALSE);
    // A failed merge leaves the device mode byte for byte as it was.
    EXPECT_EQ(current(), before);
  }
  // With allocation working again, the same incoming device mode merges and its marker is taken.
  EXPECT_EQ(CfgMergeIncomingDevmode(context_, incoming.data(), kMergeFromRenderer), 1);
  EXPECT_EQ(value(kMarker), 1u);
}

TEST_F(DevmodeMerge, ModulesSeeTheEventsOfTheMergeInOrder) {
  SettingsContext *clientContext = client();
  ASSERT_NE(clientContext, nullptr);
  // A user size 256 with explicit sizes and a refused quality 700, which adds
  // kEventDevmodeSizeToItems and kEventNodeValue to the sequence.
  auto custom = [](SettingsContext *c) {
    return DevmodeAfter(c, [&] {
      CfgSetItemValue(c, item::dmFields, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY);
      CfgSetItemValue(c, item::dmPaperSize, 256);
      CfgSetItemValue(c, item::dmPaperLength, 2970);
      CfgSetItemValue(c, item::dmPaperWidth, 2100);
      CfgSetItemValue(c, item::dmPrintQuality, 700);  // refused: no such resolution
    });
  };
  // Only the paper code 385 comes in, which gives kEventDevmodeSizeFromItems before
  // kEventDevmodeMerged instead of the size-to-items event.
  auto userSize = [](SettingsContext *c) {
    return DevmodeAfter(c, [&] {
      CfgSetItemValue(c, item::dmFields, DM_PAPERSIZE);
      CfgSetItemValue(c, item::dmPaperSize, 385);
    });
  };
  struct Case {
    const char *what;
    bool client;
    bool customSize;
    uint32_t flags;
    std::vector<uint32_t> events;
  };
  // The server's printer lacks both lock events. kMergePromptWork or kMergeClampScale adds a
  // second size-from-items and the items-refreshed event after kEventDevmodeMerged.
  const Case cases[] = {
      {"custom size", true, true, kMergeFromNumericWithDevmode,
       {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDevmodeSizeToItems, kEventNodeValue,
        kEventFixColorMatchingChoices, kEventEnsureChapterDataIfSelected, kEventDevmodeMerged}},
      // The recomputation takes the source paper from the user size 256.
      {"custom size, work prompt", true, true, kMergeFromNumericWithDevmode | kMergePromptWork,
       {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDevmodeSizeToItems, kEventNodeValue,
        kEventFixColorMatchingChoices, kEventEnsureChapterDataIfSelected, kEventDevmodeMerged,
        kEventDevmodeSizeFromItems, kEventDevmodeItemsRefreshed}},
      {"custom size, clamped scale", true, true, kMergeFromNumericWithDevmode | kMergeClampScale,
       {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDevmodeSizeToItems, kEventNodeValue,
        kEventFixColorMatchingChoices, kEventEnsureChapterDataIfSelected, kEventDevmodeMerged,
        kEventDevmodeSizeFromItems, kEventDevmodeItemsRefreshed}},
      {"custom size on the server's printer", false, true, kMergeFromNumericWithDevmode,
       {kEventDevmodeSizeToItems, kEventNodeValue, kEventFixColorMatchingChoices, kEventEnsureChapterDataIfSelected,
        kEventDevmodeMerged}},
      {"user size", true, false, kMergeFromNumericWithDevmode,
       {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventFixColorMatchingChoices,
        kEventEnsureChapterDataIfSelected, kEventDevmodeSizeFromItems, kEventDevmodeMerged}},
      {"user size, work prompt", true, false, kMergeFromNumericWithDevmode | kMergePromptWork,
       {kEventApplyResolutionLocks, kEventApplySettingLocks, kEventFixColorMatchingChoices,
        kEventEnsureChapterDataIfSelected, kEventDevmodeSizeFromItems, kEventDevmodeMerged, kEventDevmodeSizeFromItems,
        kEventDevmodeItemsRefreshed}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // context_ stands for the server's printer and clientContext for the client-side one.
    SettingsContext *context = c.client ? clientContext : context_;
    const Bytes incoming = c.customSize ? custom(context) : userSize(context);
    EventRecorder::events().clear();
    ASSERT_EQ(CfgMergeIncomingDevmode(context, incoming.data(), static_cast<MergeFlags>(c.flags)), 1);
    // The recording is filtered to these nine events and compared as a whole vector, so order and
    // count both matter.
    EXPECT_EQ(
        EventRecorder::only({kEventApplyResolutionLocks, kEventApplySettingLocks, kEventDevmodeSizeToItems,
                             kEventNodeValue, kEventDevmodeSizeFromItems, kEventFixColorMatchingChoices,
                             kEventEnsureChapterDataIfSelected, kEventDevmodeMerged, kEventDevmodeItemsRefreshed}),
        c.events);
  }
}

// Event 52 hands the modules the stored flags; what a module leaves there
// decides the recomputation at the end.
TEST_F(DevmodeMerge, AModuleAnsweringEvent52DecidesTheRecomputation) {
  // For kEventDevmodeMerged the record is read as the stored flags; the hook ORs in
  // kMergePromptWork and returns 0.
  EventRecorder::answer() = [](uint32_t event, uint64_t *record) -> uint32_t {
    if (event == kEventDevmodeMerged) *reinterpret_cast<uint32_t *>(record) |= kMergePromptWork;
    return 0;
  };
  // kMergeFromRenderer alone runs no recomputation (see FlagsDecideWhichStepsRun), so the refresh
  // event after kEventDevmodeMerged comes only from the module's change.
  ASSERT_EQ(CfgMergeIncomingDevmode(context_, nullptr, kMergeFromRenderer), 1);
  EXPECT_EQ(EventRecorder::only({kEventDevmodeMerged, kEventDevmodeItemsRefreshed}),
            (std::vector<uint32_t>{kEventDevmodeMerged, kEventDevmodeItemsRefreshed}));
}

// An incoming device mode is read only inside its sizes: one too short to
// reach dmFields counts as none, and a short public part leaves the rest
// of the context's public members.
TEST_F(DevmodeMerge, AnIncomingDeviceModeIsReadOnlyInsideItsSizes) {
  CfgSetItemValue(context_, item::dmCopies, 3);
  // dmFields starts at byte 72 of DEVMODEW, so a 72-byte device mode ends before it and counts as
  // none.
  Bytes shortOne(72, 0);
  PutShort(shortOne, offsetof(DEVMODEW, dmSize), 72);
  EXPECT_EQ(CfgMergeIncomingDevmode(context_, shortOne.data(), kMergeFromRenderer), 1);
  EXPECT_EQ(value(item::dmCopies), 3u);
  // dmFields and dmOrientation only: the copies the bit names are the
  // context's own.
  Bytes tiny(78, 0);
  PutShort(tiny, offsetof(DEVMODEW, dmSize), 78);
  // The 78 bytes hold dmFields and dmOrientation only; dmCopies lies beyond them, so the context's
  // 3 remains though DM_COPIES is named.
  PutWord(tiny, kFields, DM_ORIENTATION | DM_COPIES);
  PutShort(tiny, offsetof(DEVMODEW, dmOrientation), 2);
  EXPECT_EQ(CfgMergeIncomingDevmode(context_, tiny.data(), kMergeFromRenderer), 1);
  EXPECT_EQ(value(item::dmOrientation), 2u);
  EXPECT_EQ(value(item::dmCopies), 3u);
  // The context's dmSize stays 220, the size of the full public DEVMODEW, not the incoming 78.
  EXPECT_EQ(Short(current(), offsetof(DEVMODEW, dmSize)), 220);
}

}  // namespace
}  // namespace melv::test

namespace melv::test {
namespace {

// The lock module answers the merge's events 60 and 59 in every library: a
// client-side printer's tray lock reaches its presets.
TEST_F(DevmodeMerge, TheLocksReachThePresetsWhereverTheMergeRaisesTheirEvents) {
  SettingsContext *context = client();
  ASSERT_NE(context, nullptr);
  // The same check runs under both build variants, each with its own printer ini path.
  for (CoreVariant variant : {CoreVariant::Exc, CoreVariant::Gr}) {
    SCOPED_TRACE(variant == CoreVariant::Gr ? "melvgr" : "melvexc");
    CfgSetBuildVariant(variant);
    const std::u16string ini = CfgGetPrinterIniPath(context);
    // The folder keeps its trailing backslash for the preset path. CreateDirectoryW gets it
    // without one, and its result is not checked, so an existing folder does not stop the test.
    const std::u16string folder = ini.substr(0, ini.rfind(u'\\') + 1);
    CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    const std::u16string preset = folder + u"locked.nst";
    // The preset names source 1 and passes no value for the lock key; after the merge the lock
    // reads 1 and the source 7.
    CfgIniWriteString(CfgGetPrinterName(context), u"dmDefaultSource", u"1", preset.c_str());
    CfgIniWriteString(CfgGetPrinterName(context), u"dmDefaultSourceLock", nullptr, preset.c_str());
    // Registers the preset as the printer's only list entry, so the merge's lock step finds it.
    CfgIniWriteString(CfgGetPrinterSection(context), u"PresetList0", preset.c_str(), ini.c_str());
    CfgIniWriteString(CfgGetPrinterSection(context), u"Count", u"1", ini.c_str());
    // The tray lock is on and the context's source is 7, which the merge writes into the preset.
    CfgSetItemValue(context, item::kdmLock000InfoBitTray, 1);
    CfgSetItemValue(context, item::dmDefaultSource, 7);
    ASSERT_EQ(CfgMergeIncomingDevmode(context, nullptr, kMergeFromNumericWithDevmode), 1);
    // A 16-unit buffer, passed with its size 16 to each read.
    char16_t text[16];
    CfgIniReadString(CfgGetPrinterName(context), u"dmDefaultSourceLock", u"", text, 16, preset.c_str());
    EXPECT_EQ(std::u16string(text), u"1");
    CfgIniReadString(CfgGetPrinterName(context), u"dmDefaultSource", u"", text, 16, preset.c_str());
    EXPECT_EQ(std::u16string(text), u"7");
  }
}

}  // namespace
}  // namespace melv::test
