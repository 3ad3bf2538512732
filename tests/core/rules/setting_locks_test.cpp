// The setting-lock module: lock information, default resets by lock code,
// and the saved presets and quality sets rewritten under the locks with the
// user's own values kept under backup keys and put back when a lock is
// lifted. The lists and files are ini files written by the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "core/setting_locks.hpp"
#include "core/user_lists.hpp"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"
#include "plat/files.h"
#include "plat/testing.h"

namespace melv::test {
namespace {
namespace setting_locks_test {

namespace item = melv::item;

// Default handed to CfgIniReadString by key(), so a missing key reads back as this marker and the
// tests can tell an absent key from an empty one.
constexpr const char16_t *kNone = u"<none>";

class SettingLocks : public PrinterIniFixture {
 protected:
  void SetUp() override {
    PrinterIniFixture::SetUp();
    // The folder is ini_ up to and including its last backslash, so the saved presets and quality
    // files sit beside the printer ini that lists them.
    folder_ = ini_.substr(0, ini_.rfind(u'\\') + 1);
    list_section_ = CfgGetPrinterSection(context_);
    file_section_ = CfgGetPrinterName(context_);
  }
  // A saved file of the folder with the keys given (none: no file).
  std::u16string saved(const std::u16string &name, const std::vector<std::pair<std::u16string, std::u16string>> &keys) {
    const std::u16string path = folder_ + name;
    for (const auto &[key, value] : keys) CfgIniWriteString(file_section_.c_str(), key.c_str(), value.c_str(), path.c_str());
    return path;
  }
  // The list of presets ("Count") or quality sets ("QualityCount").
  void list(bool quality, const std::vector<std::u16string> &files, int count = -1) {
    for (size_t n = 0; n < files.size(); ++n) {
      // Entries are numbered from 0, e.g. PresetList0, PresetList1, each holding the path exactly
      // as given, so relative or missing paths can be listed too.
      const std::u16string key = (quality ? u"QualityList" : u"PresetList") + Number(n);
      CfgIniWriteString(list_section_.c_str(), key.c_str(), files[n].c_str(), ini_.c_str());
    }
    // The total defaults to the number of entries, so list(false, {a, b}) writes Count=2; a
    // non-negative count writes that total instead.
    const std::u16string total = Number(count < 0 ? files.size() : static_cast<size_t>(count));
    CfgIniWriteString(list_section_.c_str(), quality ? u"QualityCount" : u"Count", total.c_str(), ini_.c_str());
  }
  std::u16string key(const std::u16string &path, const char16_t *name) {
    // Values longer than 259 characters are cut to fit this buffer.
    char16_t text[260];
    CfgIniReadString(file_section_.c_str(), name, kNone, text, 260, path.c_str());
    return text;
  }
  // Only the context changes here; the files on disk change when an event or a direct writer runs.
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }
  // Both extra arguments are null, and every event used by these tests must answer 1.
  void event(uint32_t code) { EXPECT_EQ(RulLockOnEvent(context_, code, nullptr, nullptr), 1u); }

  std::u16string folder_, list_section_, file_section_;
};

TEST_F(SettingLocks, ALockedTrayIsWrittenIntoEachPresetWithTheUsersValueKept) {
  // The preset holds tray 1 and the context gets 7, so a rewrite reads 7 and the backup key keeps
  // the user's 1.
  const std::u16string preset = saved(u"p0.nst", {{u"dmDefaultSource", u"1"}});
  const std::u16string without = saved(u"p1.nst", {{u"dmColor", u"2"}});
  list(false, {preset, without});
  set(item::dmDefaultSource, 7);
  set(item::kdmLock000InfoBitTray, 1);
  // The second pass checks that applying again over an already locked file leaves the backup at
  // the user's 1 rather than copying the locked 7 into it.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    event(kEventApplySettingLocks);
    EXPECT_EQ(key(preset, u"dmDefaultSource"), u"7");
    EXPECT_EQ(key(preset, u"dmDefaultSourceLock"), u"1");
  }
  // p1.nst never had the tray key, so the lock neither adds the value nor a backup to it.
  EXPECT_EQ(key(without, u"dmDefaultSourceLock"), kNone);
  EXPECT_EQ(key(without, u"dmDefaultSource"), kNone);
  // Unlocked settings are left alone.
  EXPECT_EQ(key(without, u"dmColorLock"), kNone);

  // Lifted: the user's value comes back and the backup goes.
  set(item::kdmLock000InfoBitTray, 0);
  event(kEventApplySettingLocks);
  // With the bit cleared, the backup 1 goes back into dmDefaultSource and the Lock key is removed.
  EXPECT_EQ(key(preset, u"dmDefaultSource"), u"1");
  EXPECT_EQ(key(preset, u"dmDefaultSourceLock"), kNone);
  // A backup equal to the value is only deleted.
  saved(u"p0.nst", {{u"dmDefaultSource", u"5"}, {u"dmDefaultSourceLock", u"7"}});
  // Here the backup, 7, equals the context's tray value, and the file keeps its own 5 instead of
  // taking the backup.
  event(kEventApplySettingLocks);
  EXPECT_EQ(key(preset, u"dmDefaultSource"), u"5");
  EXPECT_EQ(key(preset, u"dmDefaultSourceLock"), kNone);
}

TEST_F(SettingLocks, EachLockBitGuardsItsItems) {
  // Every stored value differs from the context value set below, so each rewrite shows in the
  // file.
  const std::u16string preset = saved(u"p0.nst", {{u"kdmMediaType", u"1"},
                                                  {u"kdmFuncSelectNup", u"0"},
                                                  {u"kdmNUPPOSTKind", u"1"},
                                                  {u"kdmNUPType", u"1"},
                                                  {u"kdmFuncSelectDuplex", u"0"},
                                                  {u"kdmDuplexType", u"1"},
                                                  {u"kdmPrnMethod", u"0"},
                                                  {u"dmColor", u"1"}});
  list(false, {preset});
  set(item::kdmMediaType, 264);
  set(item::kdmFuncSelectNup, 1);
  set(item::kdmNUPPOSTKind, 9);
  set(item::kdmNUPType, 32770);
  set(item::kdmFuncSelectDuplex, 1);
  set(item::kdmDuplexType, 2);
  set(item::kdmPrnMethod, 3);
  set(item::dmColor, 2);
  // Each case pairs a lock bit with the keys and values the preset must hold after that bit alone
  // is applied; one bit can guard several keys.
  const struct {
    uint16_t bit;
    std::vector<std::pair<const char16_t *, const char16_t *>> written;
  } cases[] = {
      {item::kdmLock000InfoBitMedia, {{u"kdmMediaType", u"264"}}},
      {item::kdmLock000InfoBitNupKind, {{u"kdmFuncSelectNup", u"1"}, {u"kdmNUPPOSTKind", u"9"}, {u"kdmNUPType", u"32770"}}},
      {item::kdmLock000InfoBitDuplex, {{u"kdmFuncSelectDuplex", u"1"}, {u"kdmDuplexType", u"2"}}},
      {item::kdmLock000InfoBitPrintType, {{u"kdmPrnMethod", u"3"}}},
      {item::kdmLock001InfoBitColor, {{u"dmColor", u"2"}}},
  };
  // Each bit is set, applied and cleared before the next, so every pass runs with just one lock
  // bit on.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bit);
    set(c.bit, 1);
    event(kEventApplySettingLocks);
    // The failure label is the key's first three UTF-16 units, each narrowed to char.
    for (const auto &[name, value] : c.written) EXPECT_EQ(key(preset, name), value) << std::string(name, name + 3);
    set(c.bit, 0);
  }
}

TEST_F(SettingLocks, OnlyUsableFilesOfTheFirstSixteenPresetsAreRewritten) {
  // With no keys nothing is written, so the path is free for the directory made on the next line.
  const std::u16string folder = saved(u"folder.nst", {});
  CreateDirectoryW(folder.c_str(), nullptr);
  // The first three list entries cannot be used: a relative name, a full path never written and a
  // directory.
  std::vector<std::u16string> files = {u"relative.nst", folder_ + u"missing.nst", folder};
  // Seventeen real presets follow at list indexes 3 to 19, each with tray 1.
  for (int n = 0; n < 17; ++n) files.push_back(saved(u"p" + Number(n) + u".nst", {{u"dmDefaultSource", u"1"}}));
  list(false, files);
  set(item::dmDefaultSource, 7);
  set(item::kdmLock000InfoBitTray, 1);
  event(kEventApplySettingLocks);
  // Applying the lock must not create the missing or relative files nor replace the directory with
  // a file.
  EXPECT_EQ(GetFileAttributesW((folder_ + u"missing.nst").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"relative.nst"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // Only list indexes below 16 count, unusable entries included: indexes 3 to 15 (p0 to p12) read
  // 7, indexes 16 to 19 keep 1.
  for (size_t n = 3; n < files.size(); ++n) EXPECT_EQ(key(files[n], u"dmDefaultSource"), n < 16 ? u"7" : u"1") << n;
}

TEST_F(SettingLocks, TheResolutionLockWritesTheCodeAndItsResolution) {
  const std::u16string a = saved(u"q0.nsq", {{u"kdmDstResolutionBoth", u"4"},
                                             {u"kdmDstResolutionW", u"1200"},
                                             {u"kdmDstResolutionH", u"1200"}});
  const std::u16string b = saved(u"q1.nsq", {{u"kdmDstResolutionBoth", u"4"},
                                             {u"kdmDstResolutionW", u"1200"},
                                             {u"kdmDstResolutionH", u"1200"}});
  list(true, {a, b});
  set(item::kdmDstResolutionBoth, 3);
  set(item::kdmLock000InfoBitResolution, 1);
  // Quality files are handled by their own event, separate from the preset one.
  event(kEventApplyResolutionLocks);
  for (const auto &file : {a, b}) {
    EXPECT_EQ(key(file, u"kdmDstResolutionBoth"), u"3");
    EXPECT_EQ(key(file, u"kdmDstResolutionW"), u"600");
    EXPECT_EQ(key(file, u"kdmDstResolutionH"), u"600");
    EXPECT_EQ(key(file, u"kdmDstResolutionBothLock"), u"4");
    EXPECT_EQ(key(file, u"kdmDstResolutionWLock"), u"1200");
    EXPECT_EQ(key(file, u"kdmDstResolutionHLock"), u"1200");
  }
  set(item::kdmLock000InfoBitResolution, 0);
  // Lifting the bit restores all three keys from their backups and deletes every backup.
  event(kEventApplyResolutionLocks);
  for (const auto &file : {a, b}) {
    EXPECT_EQ(key(file, u"kdmDstResolutionBoth"), u"4");
    EXPECT_EQ(key(file, u"kdmDstResolutionW"), u"1200");
    EXPECT_EQ(key(file, u"kdmDstResolutionH"), u"1200");
    for (const char16_t *backup : {u"kdmDstResolutionBothLock", u"kdmDstResolutionWLock", u"kdmDstResolutionHLock"})
      EXPECT_EQ(key(file, backup), kNone);
  }
}

TEST_F(SettingLocks, AQualityFileWithoutTheCodeMakesEveryFileTakeTheResolutionSingly) {
  // This file lacks kdmDstResolutionBoth, unlike the second one.
  const std::u16string single = saved(u"q0.nsq", {{u"kdmDstResolutionW", u"1200"}, {u"kdmDstResolutionH", u"1200"}});
  const std::u16string both = saved(u"q1.nsq", {{u"kdmDstResolutionBoth", u"4"},
                                                {u"kdmDstResolutionW", u"1200"},
                                                {u"kdmDstResolutionH", u"1200"}});
  list(true, {single, both});
  set(item::kdmDstResolutionBoth, 3);
  set(item::kdmDstResolutionW, 600);
  set(item::kdmDstResolutionH, 300);
  set(item::kdmLock000InfoBitResolution, 1);
  event(kEventApplyResolutionLocks);
  // Since one listed file lacks the code, both files take the width and height items directly,
  // with the old width kept as backup.
  for (const auto &file : {single, both}) {
    EXPECT_EQ(key(file, u"kdmDstResolutionW"), u"600");
    EXPECT_EQ(key(file, u"kdmDstResolutionH"), u"300");
    EXPECT_EQ(key(file, u"kdmDstResolutionWLock"), u"1200");
  }
  // The file with the code keeps its 4 and gets no backup for it.
  EXPECT_EQ(key(both, u"kdmDstResolutionBoth"), u"4");
  EXPECT_EQ(key(both, u"kdmDstResolutionBothLock"), kNone);
  // Asked directly to write the code item over this list, the quality writer answers 0.
  EXPECT_EQ(RulWriteLockedQualityValue(context_, item::kdmDstResolutionBoth, 1, 2, ini_.c_str()), 0);
}

TEST_F(SettingLocks, WithoutWorkBuffersNothingIsRewrittenAndTheAnswerIs0) {
  const std::u16string preset = saved(u"p0.nst", {{u"dmDefaultSource", u"1"}});
  list(false, {preset});
  set(item::dmDefaultSource, 7);
  PlatTestFailAllocation(1, FALSE);
  EXPECT_EQ(RulWriteLockedPresetValue(context_, item::dmDefaultSource, 1, 1, ini_.c_str()), 0);
  PlatTestFailAllocation(0, FALSE);
  EXPECT_EQ(key(preset, u"dmDefaultSource"), u"1");
  // The tray lock bit is never set in this test, yet the direct call rewrites the preset with the
  // context's 7.
  EXPECT_EQ(RulWriteLockedPresetValue(context_, item::dmDefaultSource, 1, 1, ini_.c_str()), 1);
  EXPECT_EQ(key(preset, u"dmDefaultSource"), u"7");
}

TEST_F(SettingLocks, LockCodesResetTheirItemWhileTheDefaultLockHolds) {
  // The item starts 5 above its default so a reset shows as a return to the stamp.
  const uint64_t stamp = CfgGetDefaultItemValue(context_, item::kdmWmID);
  set(item::kdmWmID, stamp + 5);
  // With the default lock off, code 10083 answers 0 and leaves the item alone.
  EXPECT_EQ(RulLockOnCommand(context_, 10083, nullptr), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), stamp + 5);
  set(item::kdmLock000InfoBitDefault, 1);
  // With kdmLock000InfoBitDefault on, the same code answers 1 and puts the item back to its
  // default.
  EXPECT_EQ(RulLockOnCommand(context_, 10083, nullptr), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmWmID), stamp);
  // The other codes tried here answer 0 even with the default lock on.
  EXPECT_EQ(RulLockOnCommand(context_, 11922, nullptr), 0u);
  EXPECT_EQ(RulLockOnCommand(context_, 11977, nullptr), 0u);
  EXPECT_EQ(RulResetLockedItem(context_, 11922), 0);
}

TEST_F(SettingLocks, Command312CopiesTheLockedSettingsIntoTheLockInformation) {
  // Each case names a lock information item, the setting copied into it and the value set in that
  // setting.
  const struct {
    uint16_t info, from;
    uint64_t value;
  } cases[] = {{item::wdmLock1Info, item::dmDefaultSource, 3},   {item::wdmLock2Info, item::kdmMediaType, 264},
               {item::wdmLock3Info, item::kdmNUPPOSTKind, 9},    {item::wdmLock6Info, item::kdmPrnMethod, 5},
               {item::wdmLock7Info, item::kdmLockDstResolutionBoth, 17}, {item::wdmLock8Info, item::dmColor, 2}};
  // The settings are set before the command, which then copies each into its information item.
  for (const auto &c : cases) set(c.from, c.value);
  EXPECT_EQ(RulLockOnCommand(context_, kCommandApplyLockData, nullptr), 1u);
  for (const auto &c : cases) EXPECT_EQ(CfgGetItemValue(context_, c.info), c.value) << c.info;
  // wdmLock4Info, which no case feeds, reads 0 afterwards.
  EXPECT_EQ(CfgGetItemValue(context_, item::wdmLock4Info), 0u);
}

}  // namespace setting_locks_test
}  // namespace
}  // namespace melv::test
