// Feature module 9's commands and events as melvui's module table gives
// them: which commands it claims and when, the print type kept for the
// lock, the stamps' lock sets stored, applied and removed in the
// per-printer ini, and the lock markers taken out of a settings package's
// preset and quality files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_names.hpp"
#include "core/setting_locks.hpp"
#include "core/user_lists.hpp"
#include "feature_module_helpers.hpp"
#include "ui64/features/options/lock_module.hpp"
#include "ui_settings_fixture.hpp"

namespace item = melv::item;

namespace melv::test {
namespace {

// Each byte becomes one char16_t unit, which serves the ASCII digits and stamp names the tests
// build.
std::u16string Wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

class LockModule : public UiSettingsFixture {
 protected:
  void SetUp() override {
    UiSettingsFixture::SetUp();
    // The lock module's four handlers are installed into the fixture's context before any test; if
    // that fails, the test stops here rather than calling into a missing module.
    ASSERT_TRUE(UseUiModule(ctx_, RulLockOnEvent, PgLockOnCommand, PgLockOnControl, PgLockOnEvent));
    // The language code is kept narrow because lock_section joins it into the section names that
    // lines() reads from the ini.
    lang_ = Narrow(CfgGetLanguageCode(ctx_));
  }

  // The argument is always null here; the return is 1 when the module claims the command and 0
  // when it leaves it to other modules.
  uint32_t command(uint16_t id) { return PgLockOnCommand(ctx_, id, nullptr); }
  uint32_t event(uint32_t id, void *argument = nullptr) { return PgLockOnEvent(ctx_, id, argument, nullptr); }

  std::u16string text(uint16_t id) {
    char16_t buffer[600] = {};
    CfgReadItemText(ctx_, CfgFindDescriptor(ctx_, id), buffer);
    return buffer;
  }
  // count character stamps, stamp n named "Mark <n>".
  void make_stamps(int count) {
    // The count is reset first, so the stamps are rebuilt from index 0 and stamp n carries the
    // name "Mark n".
    CfgSetStampCount(ctx_, 0);
    for (int n = 0; n < count; ++n) {
      set(item::kdmWmKind, 1);
      set_text(item::wdmWmCharName, (u"Mark " + Wide(std::to_string(n))).c_str());
      ASSERT_TRUE(CfgSaveStamp(ctx_, n));
    }
  }
  std::string lock_section(int n) { return "Stamp" + std::to_string(n) + lang_ + "Lock"; }

  std::string lang_;
};

TEST_F(LockModule, LockedOnlyCommandsAreLeftToOtherModulesWhileTheDefaultsAreFree) {
  const struct {
    uint16_t command;
    uint32_t unlocked;
    uint32_t locked;
  } cases[] = {
      {318, 0, 1}, {322, 0, 1}, {10000, 0, 1}, {11976, 0, 1},  // only under the default lock
      {317, 0, 0}, {11977, 0, 0}, {9999, 0, 0},                // not the module's
      {kCommandApplyLockData, 1, 1}, {323, 1, 1}, {326, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    set(item::kdmLock000InfoBitDefault, 0);
    EXPECT_EQ(command(c.command), c.unlocked);
    set(item::kdmLock000InfoBitDefault, 1);
    EXPECT_EQ(command(c.command), c.locked);
  }
}

TEST_F(LockModule, TheLockKeepsThePrintTypeButNotItsSpecialKinds) {
  const struct {
    uint64_t printType;
    uint64_t kept;
  } cases[] = {{0, 0}, {1, 1}, {2, 9}, {3, 3}, {5, 9}, {7, 9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.printType);
    set(item::kdmLockPrnMethod, 9);
    set(item::kdmPrnMethod, c.printType);
    ASSERT_EQ(command(326), 1u);
    EXPECT_EQ(get(item::kdmLockPrnMethod), c.kept);
  }
}

// Command 323: the printer's own settings come back (the fixture's printer
// has no stored device mode), the bidirectional state stays as the user's
// session found it and the settings are the printer's.
TEST_F(LockModule, ResettingTheLimitationKeepsTheBidirectionalState) {
  set(item::kdmBiDirect, 1);
  set(item::kdmBidiFunc, 1);
  set(item::kdmPropertyType, 0);
  // The property type goes from 0 to 1, which shows the printer's settings were loaded. The two
  // bidirectional items set to 1 before the call must survive it.
  ASSERT_EQ(command(kCommandResetLimitation), 1u);
  EXPECT_EQ(get(item::kdmBiDirect), 1u);
  EXPECT_EQ(get(item::kdmBidiFunc), 1u);
  EXPECT_EQ(get(item::kdmPropertyType), 1u);
}

TEST_F(LockModule, TheModuleAnswersTheLockEventsOnly) {
  // The sweep runs four ids below and four above the answered range 59–64, so both edges are
  // checked.
  for (uint32_t id = 55; id <= 68; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(event(id), id >= 59 && id <= 64 ? 1u : 0u);
  }
}

// Event 61 keeps each stamp as its lock set and leaves the settings as they
// were; event 62 takes the sets away again.
TEST_F(LockModule, LockSetsAreStoredPerStampAndRemoved) {
  make_stamps(2);
  CfgLoadStamp(ctx_, 0);
  set(item::dmCopies, 4);
  ASSERT_EQ(event(kEventDefaultLockStored), 1u);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const KeyLines section = lines(ini_, lock_section(n));
    EXPECT_EQ(KeyValue(section, Narrow(CfgGetItemFieldName(ctx_, item::wdmWmCharName))),
              "Mark " + std::to_string(n));
  }
  EXPECT_EQ(get(item::kdmWmID), 0u);
  EXPECT_EQ(get(item::dmCopies), 4u);
  EXPECT_EQ(text(item::wdmWmCharName), u"Mark 0");

  ASSERT_EQ(event(kEventDefaultLockOff), 1u);
  for (int n = 0; n < 2; ++n) EXPECT_TRUE(lines(ini_, lock_section(n)).empty());
  EXPECT_FALSE(lines(ini_, "Stamp1" + lang_).empty()) << "the stamp itself stays";
}

TEST_F(LockModule, WithoutStampsStoringLockSetsWritesNothing) {
  CfgSetStampCount(ctx_, 0);
  // The whole file is compared byte for byte, so with no stamps even an empty section written by
  // event 61 would fail the test.
  const std::string before = get_file(ini_.c_str());
  set(item::dmCopies, 3);
  ASSERT_EQ(event(kEventDefaultLockStored), 1u);
  EXPECT_EQ(get_file(ini_.c_str()), before);
  EXPECT_EQ(get(item::dmCopies), 3u);
}

// Commands 318-322 read lock set n and select its stamp.
TEST_F(LockModule, ALockSetAppliedBringsItsStampBack) {
  make_stamps(3);
  ASSERT_EQ(event(kEventDefaultLockStored), 1u);
  // The lock set of stamp 2 keeps a name the stamp itself no longer has.
  CfgLoadStamp(ctx_, 2);
  set_text(item::wdmWmCharName, u"Renamed");
  ASSERT_TRUE(CfgSaveStamp(ctx_, 2));
  CfgLoadStamp(ctx_, 0);
  set(item::kdmLock000InfoBitDefault, 1);
  ASSERT_EQ(command(kCommandFirstLockSet + 2), 1u);
  EXPECT_EQ(get(item::kdmWmID), 2u);
  EXPECT_EQ(text(item::wdmWmCharName), u"Mark 2");
}

// A package's files: preset k "N<code><k>.nsd", quality k "N<code+1><k>.nsq",
// each with markers of every guarded item in the user section.
class PackageMarkers : public LockModule {
 protected:
  // The quality code is the preset code plus one: "00000Z" becomes "000010", so the last character
  // carries past Z the way a digit carries past 9.
  static constexpr const char16_t *kCode = u"00000Z";
  static constexpr const char16_t *kNextCode = u"000010";
  std::u16string package_file() { return file(u"N") + kCode + u"1.nsb"; }
  std::u16string entry(const std::u16string &code, char16_t slot, const char16_t *extension) {
    return file(u"N") + code + slot + u"." + extension;
  }
  void put_entry(const std::u16string &path) {
    std::string text = "[" + Narrow(CfgGetUserSection(ctx_)) + "]\r\n";
    // Each guarded item gets a value line "=1" and a marker line "Lock=2". This lets the tests
    // tell a removed marker from a removed value.
    for (uint16_t id : kGuarded) text += field(id) + "=1\r\n" + field(id) + "Lock=2\r\n";
    ASSERT_TRUE(put_file(path.c_str(), text));
  }
  // The guarded items whose markers the file still holds.
  std::vector<uint16_t> markers(const std::u16string &path) {
    const KeyLines section = lines(path, Narrow(CfgGetUserSection(ctx_)));
    std::vector<uint16_t> left;
    for (uint16_t id : kGuarded)
      if (KeyValue(section, field(id) + "Lock") != "<none>") left.push_back(id);
    return left;
  }
  void set_counts(int presets, int qualities) {
    // Count and QualityCount in the printer's section decide how many preset and quality slots the
    // package events visit.
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"Count", Wide(std::to_string(presets)).c_str(),
                                  ini_.c_str()));
    ASSERT_TRUE(CfgIniWriteString(CfgGetPrinterSection(ctx_), u"QualityCount",
                                  Wide(std::to_string(qualities)).c_str(), ini_.c_str()));
  }

  static constexpr uint16_t kGuarded[] = {item::dmDefaultSource,     item::kdmMediaType,      item::kdmFuncSelectNup,
                                          item::kdmNUPPOSTKind,      item::kdmNUPType,        item::kdmFuncSelectDuplex,
                                          item::kdmDuplexType,       item::kdmPrnMethod,      item::dmColor,
                                          item::kdmDstResolutionBoth, item::kdmDstResolutionW, item::kdmDstResolutionH};
};

TEST_F(PackageMarkers, EachLockTakesItsItemsMarkersOutOfThePresetFiles) {
  const struct {
    const char *name;
    uint16_t lock;
    std::vector<uint16_t> removed;
  } cases[] = {
      {"tray", item::kdmLock000InfoBitTray, {item::dmDefaultSource}},
      {"media", item::kdmLock000InfoBitMedia, {item::kdmMediaType}},
      {"n-up", item::kdmLock000InfoBitNupKind, {item::kdmFuncSelectNup, item::kdmNUPPOSTKind, item::kdmNUPType}},
      {"duplex", item::kdmLock000InfoBitDuplex, {item::kdmFuncSelectDuplex, item::kdmDuplexType}},
      {"print type", item::kdmLock000InfoBitPrintType, {item::kdmPrnMethod}},
      {"colour", item::kdmLock001InfoBitColor, {item::dmColor}},
      {"resolution (quality files only)", item::kdmLock000InfoBitResolution, {}},
  };
  set_counts(1, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // This loop clears every lock bit from Default through Color by id, which relies on those ids
    // being contiguous, so only the case's own bit is on.
    for (uint16_t id = item::kdmLock000InfoBitDefault; id <= item::kdmLock001InfoBitColor; ++id) set(id, 0);
    set(c.lock, 1);
    const std::u16string preset = entry(kCode, u'0', u"nsd");
    put_entry(preset);
    std::u16string path = package_file();
    // The buffer passed is writable, but the next test checks that the caller's path comes back
    // unchanged.
    ASSERT_EQ(event(kEventPackagePresetsWritten, path.data()), 1u);
    std::vector<uint16_t> expected;
    for (uint16_t id : kGuarded)
      if (std::find(c.removed.begin(), c.removed.end(), id) == c.removed.end()) expected.push_back(id);
    EXPECT_EQ(markers(preset), expected);
    // Only the marker goes. The tray's value line still reads "1" in every case.
    EXPECT_EQ(KeyValue(lines(preset, Narrow(CfgGetUserSection(ctx_))), field(item::dmDefaultSource)), "1");
  }
}

// The eleventh slot is 'A'; the quality files carry the next code.
TEST_F(PackageMarkers, SlotsPastNineAreLettersAndQualitiesTakeTheNextCode) {
  // With 11 presets the slots run 0–9 and then 'A'. With 2 qualities, slot '1' is the last quality
  // file.
  set_counts(11, 2);
  set(item::kdmLock000InfoBitTray, 1);
  set(item::kdmLock000InfoBitResolution, 1);
  const std::u16string eleventh = entry(kCode, u'A', u"nsd");
  const std::u16string quality = entry(kNextCode, u'1', u"nsq");
  const std::u16string sameCodeQuality = entry(kCode, u'1', u"nsq");
  for (const auto &path : {eleventh, quality, sameCodeQuality}) put_entry(path);
  std::u16string path = package_file();
  ASSERT_EQ(event(kEventPackagePresetsWritten, path.data()), 1u);
  ASSERT_EQ(event(kEventPackageQualitiesWritten, path.data()), 1u);
  // The tray lock takes one marker from the preset file. The quality file under the next code
  // loses the three resolution markers only, and the quality-named file under the preset code is
  // not visited at all.
  EXPECT_EQ(markers(eleventh).size(), std::size(kGuarded) - 1);
  EXPECT_EQ(markers(quality).size(), std::size(kGuarded) - 3);
  EXPECT_EQ(markers(sameCodeQuality).size(), std::size(kGuarded));
  EXPECT_EQ(path, package_file()) << "the caller's path is left as it was";
}

TEST_F(PackageMarkers, APathOfAnotherShapeVisitsNoFile) {
  set_counts(2, 2);
  set(item::kdmLock000InfoBitTray, 1);
  // These paths cover empty, no extension, a longer extension, an empty base name, and a base name
  // too short for "N" plus a code. None of them visits a file, so each returns 0.
  const char16_t *const paths[] = {u"", u"C:\\a", u"C:\\dir\\x.nsbb", u"C:\\dir\\.nsb", u"C:\\dir\\N1.nsb"};
  for (const char16_t *path : paths) {
    SCOPED_TRACE(Narrow(path));
    EXPECT_EQ(PgRemovePackageLockMarkers(ctx_, path, true), 0);
  }
  EXPECT_EQ(PgRemovePackageLockMarkers(ctx_, nullptr, false), 0);
  // The event is still claimed with a null path, even though the removal itself reports 0.
  EXPECT_EQ(event(kEventPackagePresetsWritten, nullptr), 1u);
}

}  // namespace
}  // namespace melv::test
