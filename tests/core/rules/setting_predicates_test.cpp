// Small decisions over items: lock bits, input characters, the charset of
// the system code page, the decimal comma and the driver id.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/setting_predicates.hpp"
#include "folder_fixture.hpp"
#include "plat/profile.h"

namespace {

namespace item = melv::item;

class Predicates : public melv::test::FolderFixture {
 protected:
  void SetUp() override {
    FolderFixture::SetUp();
    // Each test opens its own context on the folder fixture's printer; TearDown destroys it before
    // the folder fixture is torn down.
    context_ = CfgOpenContext(printer_, printer_, nullptr, kModeCommandString);
    ASSERT_NE(context_, nullptr);
    // Tests read and write items, which needs the context's buffer.
    ASSERT_NE(context_->buffer, nullptr);
  }
  void TearDown() override {
    CfgDestroyContext(context_, kReleaseDestroy);
    FolderFixture::TearDown();
  }
  SettingsContext *context_ = nullptr;
};

TEST(InputCharacters, EachKindAcceptsItsCharacters) {
  const struct {
    uint32_t character;
    int kind;
    int allowed;
  } cases[] = {
      {'A', kInputName, 1}, {'"', kInputName, 0}, {':', kInputName, 0}, {':', kInputText, 1},
      {'"', kInputText, 1}, {200, kInputText, 0}, {8, kInputName, 1},   {8, kInputText, 1},
      {31, kInputText, 0},  {127, kInputText, 0}, {' ', kInputName, 1}, {'~', kInputName, 1},
      {'A', 0, 0},          {'A', 3, 0},          {8, 3, 0},
  };
  // Kinds 0 and 3 reject every character tried; 8 passes both named kinds, ':' and '"' pass only
  // kInputText, and 31, 127 and 200 are rejected for text.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.character) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(CfgIsAllowedInputChar(c.character, c.kind), c.allowed);
  }
}

TEST_F(Predicates, EachLockBitTellsItsItem) {
  using LockTest = int (*)(SettingsContext *);
  const struct {
    uint16_t id;
    LockTest test;
  } locks[] = {
      {item::kdmLock000InfoBitDefault, CfgIsDefaultLocked},     {item::kdmLock000InfoBitTray, CfgIsTrayLocked},
      {item::kdmLock000InfoBitMedia, CfgIsMediaLocked},         {item::kdmLock000InfoBitNupKind, CfgIsNupKindLocked},
      {item::kdmLock000InfoBitNupKindAll, CfgIsNupKindAllLocked}, {item::kdmLock000InfoBitDuplex, CfgIsDuplexLocked},
      {item::kdmLock000InfoBitPrintType, CfgIsPrintTypeLocked}, {item::kdmLock000InfoBitResolution, CfgIsResolutionLocked},
      {item::kdmLock001InfoBitColor, CfgIsColorLocked},
  };
  // Each bit is set alone and cleared again, so before it is set both its test and
  // CfgHasAnyLockInfoBit must read 0.
  for (const auto &lock : locks) {
    SCOPED_TRACE(lock.id);
    EXPECT_EQ(lock.test(context_), 0);
    EXPECT_EQ(CfgHasAnyLockInfoBit(context_), 0);
    CfgSetItemValue(context_, lock.id, 1);
    EXPECT_EQ(lock.test(context_), 1);
    EXPECT_EQ(CfgHasAnyLockInfoBit(context_), 1);
    CfgSetItemValue(context_, lock.id, 0);
  }
  // A bit outside the named locks still counts as some lock information, yet does not lock color.
  CfgSetItemValue(context_, item::kdmLock001InfoBit7, 1);
  EXPECT_EQ(CfgHasAnyLockInfoBit(context_), 1);
  EXPECT_EQ(CfgIsColorLocked(context_), 0);
}

TEST_F(Predicates, TheCharsetCodeFollowsTheSystemCodePage) {
  const struct {
    const char *codePage;
    uint32_t code;
  } cases[] = {{"932", 1}, {"1252", 2}, {"1250", 3}, {"1251", 5}, {"874", 12}, {"949", 13}, {"1258", 0}, {"437", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.codePage);
    // Each case rewrites the system section so the query sees that code page; the listed pages
    // without a code give 0.
    use_system(std::string("[system]\nansi_code_page = ") + c.codePage + "\n");
    EXPECT_EQ(CfgGetAcpCharsetCode(), c.code);
  }
  // With code page 932, whose code in the table is 1, argument 2 leaves the user-name charset at 0
  // and sets the password charset to 1.
  use_system("[system]\nansi_code_page = 932\n");
  CfgSetItemValue(context_, item::kdmAuthUserNameCharSet, 0);
  CfgSetAuthCharsets(context_, 2);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmAuthUserNameCharSet), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmAuthPasswordCharSet), 1u);
  // Argument 1 then sets the user-name charset to 1.
  CfgSetAuthCharsets(context_, 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmAuthUserNameCharSet), 1u);
}

TEST_F(Predicates, EuropeanLanguagesShowADecimalComma) {
  const struct {
    uint32_t language;
    int comma;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {15, 1}, {16, 0}, {18, 0}};
  // The table checks languages 2, 4 and 15 with a comma and 0, 1, 16 and 18 without.
  for (const auto &c : cases) {
    CfgSetItemValue(context_, item::kdmLanguageID, c.language);
    EXPECT_EQ(CfgUsesDecimalComma(context_), c.comma) << c.language;
  }
}

TEST_F(Predicates, TheDriverIdComesFromTheDriverDataIni) {
  CfgSetItemValue(context_, item::kdmDriverID, 99);
  // With no data ini yet, loading sets the id to 0, overwriting the 99.
  CfgLoadDriverId(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmDriverID), 0u);
  const std::u16string ini = driver_folder() + u"melvdata.ini";
  // The id is read as DriverID under the driver's section of melvdata.ini in the driver folder.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Kestro Test Driver", u"DriverID", u"7", ini.c_str()));
  CfgLoadDriverId(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmDriverID), 7u);
}

}  // namespace
