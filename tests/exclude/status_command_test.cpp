// Command, authentication and tray-information records: the tray-margin
// walk, trays the model does not offer, the administrator rule of the
// network key, driver sub-commands by interface version, an administrator's
// user code, the authentication user and password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "companions.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "fresh_root.hpp"
#include "numeric/capability_dispatch.hpp"
#include "plat/jobcontrol.h"
#include "spooler_helpers.hpp"
#include "status/tray_margins.hpp"
#include "status_fixture.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::StandIn;

using CommandRecords = StatusFixture;

// The walk fills two margin groups from rows whose tray matches and whose system field admits the
// system asked for. Each group keeps the margins of the first row that fits it. In these cases the
// walk returns 3 when both groups are filled and 1 when only the first group is.
TEST(TrayMargins, TheFirstFittingRowOfEachGroupAnswersAndTheWalkStopsWhenBothAreFilled) {
  // Tray 7 has rows for both groups plus a later duplicate for group 1, whose 90s must not replace
  // the 10s. The all-zero row ends the table, so the tray-9 row after it is never reached and tray
  // 9 answers 0, like tray 5, which has no row.
  constexpr TrayMarginRow kTable[] = {
      {1, 7, 1, {1, 1, 1, 1}},  // Windows 9x only
      {2, 7, 2, {20, 21, 22, 23}},
      {3, 7, 1, {10, 11, 12, 13}},
      {3, 7, 1, {90, 90, 90, 90}},  // a second row of a filled group
      {3, 8, 1, {80, 80, 80, 80}},  // another tray
      {0, 0, 0, {0, 0, 0, 0}},
      {3, 9, 1, {70, 70, 70, 70}},  // after the end
  };
  // filled is the expected return; first and second are the expected first margins of each group,
  // 0 where a group stays empty, as for system 1, where only the row marked 1 fills group 1.
  const struct {
    uint32_t tray;
    uint16_t system;
    int filled;
    int32_t first, second;
  } cases[] = {
      {7, kTrayMarginSystemNt, 3, 10, 20}, {7, 1, 1, 1, 0}, {8, kTrayMarginSystemNt, 1, 80, 0},
      {9, kTrayMarginSystemNt, 0, 0, 0},   {5, kTrayMarginSystemNt, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tray);
    // Zeroed so that a group the walk leaves unfilled reads 0 in the checks.
    int32_t first[4] = {}, second[4] = {};
    EXPECT_EQ(ApiWalkTrayMargins(kTable, c.tray, c.system, first, second), c.filled);
    EXPECT_EQ(first[0], c.first);
    EXPECT_EQ(second[0], c.second);
  }
}

TEST_F(CommandRecords, TrayInformationAnswersOfferedTraysOnlyWithTheModelsMarginsOf0) {
  const uint32_t h = enable_at(16);
  // Only the listed sources are allowed, but each tray is judged by the offered list read back
  // from the capability, not by this list.
  allow(item::dmDefaultSource, {1, 3, 256, 4});
  const std::vector<int32_t> offered = list(h, MELVDRV_CAP_DEFAULT_SOURCES);
  ASSERT_FALSE(offered.empty());
  bool answered = false;
  // The trays 2, 7 and 11 are not in the allowed list, so both the answered and the refused branch
  // are reached.
  for (uint32_t tray : {1u, 2u, 3u, 4u, 11u, 256u, 7u}) {
    SCOPED_TRACE(tray);
    MelvStatusTray record{};
    record.dwTray = tray;
    // The first group's margins start as 0x5A bytes, so a 0 read after an answered get must have
    // been written by that get.
    std::memset(record.alMargins1, 0x5A, sizeof record.alMargins1);
    const bool isOffered = std::find(offered.begin(), offered.end(), static_cast<int32_t>(tray)) != offered.end();
    const int32_t result = get(h, MELVDRV_STATUS_TRAY, &record, 1);
    if (!isOffered) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
    } else {
      // An answered tray returns 56, and this model's margins are 0 in both groups, checked at the
      // first entry of one group and the last entry of the other.
      EXPECT_EQ(result, 56);
      answered = true;
      EXPECT_EQ(record.alMargins1[0], 0);
      EXPECT_EQ(record.alMargins2[3], 0);
    }
  }
  // Keeps the test from passing when none of the tried trays is offered.
  EXPECT_TRUE(answered);
}

TEST_F(CommandRecords, TheNetworkKeyNeedsAnAdministratorEvenToSwitchItOff) {
  const uint32_t h = enable_at(16);
  describe(h);
  available(item::kdmPrnFuncAuthenticationMode, kKindBoolean);
  // Authentication must be reported available, so the refusal below comes from the administrator
  // rule rather than from a missing feature.
  ASSERT_NE(ApiGetCaps(h, MELVDRV_CAP_AUTHENTICATION, nullptr), 0);
  // Only the version is set; the zeroed rest is the record that switches the key off, and even
  // that is refused with 14, the code the sub-command test expects where only an administrator may
  // set a value.
  MelvStatusNetworkKey key{};
  key.dwVersion = 1;
  EXPECT_EQ(set(h, MELVDRV_STATUS_NETWORK_KEY, &key), -1);
  EXPECT_EQ(last(h), 14);
}

TEST_F(CommandRecords, DriverSubCommandsFollowTheInterfaceVersion) {
  // At interface 11, sub-command 248 returns 0 and does nothing. At 12, both 248 and 253 are
  // refused with 12, while 999 still returns 0. At 16, 246 is refused with 14 without the
  // administrator setting the next test uses.
  const struct {
    int32_t version;
    uint32_t sub;
    int32_t result;
    int32_t error;
  } sets[] = {
      {11, 248, 0, 0},   // below its version a sub-command does nothing
      {12, 248, -1, 12}, {12, 253, -1, 12}, {12, 999, 0, 0},
      {16, 246, -1, 14},  // the user-code button stands on the initial page: only an administrator sets it
  };
  for (const auto &c : sets) {
    SCOPED_TRACE(c.sub);
    // A fresh session for each case, closed at the end of the loop, so one version's state cannot
    // reach the next case.
    const uint32_t h = enable_at(c.version);
    // Cleared so that the error read after a refused set is the one that set left.
    ApiSetLastError(session(h), 0);
    MelvStatusCommand command{};
    command.dwVersion = 1;
    command.dwSubCommand = c.sub;
    // Every case sends the same digits, so only the version and the sub-command decide the
    // outcome.
    std::strcpy(command.szText, "1234");
    EXPECT_EQ(set(h, MELVDRV_STATUS_COMMAND, &command), c.result);
    if (c.result == -1) {
      EXPECT_EQ(last(h), c.error);
    }
    ApiDisable(h);
  }
}

// An administrator's user code of 1 to 8 digits: the item takes it, and it
// goes to the job-control library when that cannot read its own code, else
// into the printer's data for it. The get then says the button is usable.
TEST_F(CommandRecords, AnAdministratorsUserCodeReachesTheItemAndTheCompanion) {
  // Marks the caller as administrator; without this, sub-command 246 is refused with 14, as in the
  // previous test.
  use_platform_ini("[identity]\nadministrator = 1\n");
  const std::u16string library = driver_folder() + u"NRVJC64.DLL";
  const struct {
    const char *name;
    CompanionMode companion;
    bool kept;  // in the printer's data
  } cases[] = {
      {"no job-control library", CompanionMode::Missing, false},
      {"a library that reads its code", CompanionMode::Working, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    install_companion(library, StandIn::JobControl, c.companion);
    // A working library first gets a user code of its own. The size is in bytes and includes the
    // terminator: 2 × (3 + 1) = 8 for U77.
    if (c.companion == CompanionMode::Working) {
      const std::u16string code = u"U77";
      ASSERT_EQ(set_job_control_value(library, kFixturePrinter, JC_CODE_USER_CODE, JC_KIND_TEXT, code.c_str(),
                                      2 * (code.size() + 1)),
                0u);
    }
    // Removed before the set, so a value found afterwards was written by it.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"JCUserCode"));
    const uint32_t h = enable_at(16);
    MelvStatusCommand command{};
    command.dwVersion = 1;
    command.dwSubCommand = 246;
    std::strcpy(command.szText, "12345678");
    // Eight digits, the longest the item takes; on failure the last error is printed.
    ASSERT_EQ(set(h, MELVDRV_STATUS_COMMAND, &command), 0) << last(h);
    char code[16] = {};
    // Nine bytes: the eight digits and their terminator, copied from the text the item's value
    // points to.
    std::memcpy(code, reinterpret_cast<const void *>(CfgGetItemValue(context(h), item::kdmUserCode)), 9);
    EXPECT_STREQ(code, "12345678");
    WCHAR kept[16] = {};
    DWORD type = 0, needed = 0;
    const DWORD read = GetPrinterDataW(printer_, const_cast<LPWSTR>(u"JCUserCode"), &type,
                                       reinterpret_cast<BYTE *>(kept), sizeof kept, &needed);
    // The printer data is written only with the working library: it is absent with no library, and
    // with a working one it holds the same eight digits.
    EXPECT_EQ(read == ERROR_SUCCESS, c.kept);
    if (c.kept) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(kept)), u"12345678");
    }
    MelvStatusCommand asked{};
    asked.dwVersion = 1;
    asked.dwSubCommand = 246;
    // Asking for sub-command 246 returns 300, and dwValue 1 marks the user-code button usable.
    ASSERT_EQ(get(h, MELVDRV_STATUS_COMMAND, &asked, 1), 300);
    EXPECT_EQ(asked.u.values.dwValue, 1u);
    ApiDisable(h);
  }
}

TEST_F(CommandRecords, TheVersionTextsAndTheTagMarkAreReadBack) {
  const uint32_t h = enable_at(16);
  MelvStatusCommand command{};
  command.dwVersion = 1;
  // A zeroed sub-command asks for the version texts: the get returns 300 and fills both the
  // union's version text and szText.
  ASSERT_EQ(get(h, MELVDRV_STATUS_COMMAND, &command, 1), 300);
  EXPECT_STREQ(command.u.szVersion, "9.00");
  EXPECT_STREQ(command.szText, "6.654");
  command.dwSubCommand = 256;
  // Sub-command 256 takes a tag mark longer than the field keeps; it reads back cut to its first
  // 20 characters.
  std::strcpy(command.szText, "a tag mark longer than twenty characters");
  ASSERT_EQ(set(h, MELVDRV_STATUS_COMMAND, &command), 0);
  // Cleared so that the text compared next must come from the get.
  std::memset(command.szText, 0, sizeof command.szText);
  ASSERT_EQ(get(h, MELVDRV_STATUS_COMMAND, &command, 1), 300);
  EXPECT_STREQ(command.szText, "a tag mark longer th");
  command.dwSubCommand = 247;
  // Sub-command 247 cannot be asked for: the get is refused with 13.
  EXPECT_EQ(get(h, MELVDRV_STATUS_COMMAND, &command, 1), -1);
  EXPECT_EQ(last(h), 13);
  command.dwSubCommand = 248;
  // For sub-command 248, dwValue 0 is answered with 300 and dwValue2 0, while dwValue 1 is
  // refused.
  command.u.values.dwValue = 0;
  ASSERT_EQ(get(h, MELVDRV_STATUS_COMMAND, &command, 1), 300);
  EXPECT_EQ(command.u.values.dwValue2, 0u);  // no command of the tables sets the punch or item 723
  command.u.values.dwValue = 1;
  command.u.values.dwValue2 = 0;
  EXPECT_EQ(get(h, MELVDRV_STATUS_COMMAND, &command, 1), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
}

// Code 59 on the model's description, on a printer whose model offers
// authentication (the mode item given a node): a user name and password
// within the model's lengths and of their characters reach their items and
// the job-control library; a refused pair changes neither.
TEST_F(CommandRecords, TheAuthenticationUserAndPasswordAreCheckedAndKept) {
  const std::u16string library = driver_folder() + u"NRVJC64.DLL";
  install_companion(library, StandIn::JobControl, CompanionMode::Working);
  const uint32_t h = enable_at(16);
  // The model description gains boolean nodes for the two authentication items, so the mode item
  // has a node and the caps below report the model's lengths.
  rules(h, read_file(MELV_MODEL_DESCRIPTION) +
               "\n*OpenUI *MVX_kdmPrnFuncAuthenticationMode: Boolean\n*CloseUI: *MVX_kdmPrnFuncAuthenticationMode\n"
               "*OpenUI *MVX_kdmPrnFuncAuthenticationSecureMode: Boolean\n"
               "*CloseUI: *MVX_kdmPrnFuncAuthenticationSecureMode\n");
  // Mode 1 switches authentication on; the caps then report a user-name length of 128 and a
  // password length of 192.
  put(h, item::kdmPrnFuncAuthenticationMode, 1);
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_AUTHENTICATION_MODE, nullptr), 1);
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_USER_NAME_LENGTH, nullptr), 128) << "the model's user-name length";
  ASSERT_EQ(ApiGetCaps(h, MELVDRV_CAP_PASSWORD_LENGTH, nullptr), 192) << "the model's password length";
  // Exactly the user-name length; the case with one more u is refused.
  const std::string longest(128, 'u');
  // Colons and quotes pass in a password, but a colon in a name fails with 11, as does a non-ASCII
  // byte in a password. An over-long or empty name, and secure mode without a password, get the
  // general refusal.
  const struct {
    const char *name;
    uint32_t secure;
    std::string user, password;
    int32_t result, error;
  } cases[] = {
      {"a name and a password", 0, "user.1", "pass:\"1\"", 0, 0},
      {"the longest name, no password", 0, longest, "", 0, 0},
      {"a name one too long", 0, longest + "u", "p", -1, MELVDRV_ERROR_REFUSED},
      {"no name", 0, "", "p", -1, MELVDRV_ERROR_REFUSED},
      {"a colon in the name", 0, "us:er", "p", -1, 11},
      {"a byte beyond ASCII in the password", 0, "user", "p\xe9", -1, 11},
      {"secure mode without a password", 1, "user", "", -1, MELVDRV_ERROR_REFUSED},
      {"secure mode with a password", 1, "user2", "secret", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Secure mode is set per case; it decides whether an empty password is refused and which mode
    // the get reports.
    put(h, item::kdmPrnFuncAuthenticationSecureMode, c.secure);
    // Both items are emptied before each set, so a refused case is checked to leave them empty and
    // a taken case to hold its texts.
    char16_t emptyText[1] = {};
    CfgWriteItemText(context(h), CfgFindDescriptor(context(h), item::wdmAuthenticationUserName), emptyText);
    CfgWriteItemText(context(h), CfgFindDescriptor(context(h), item::wdmAuthenticationPassword), emptyText);
    ApiSetLastError(session(h), 0);
    MelvStatusAuthentication record{};
    record.dwVersion = 1;
    // size() + 1 copies the terminator as well.
    std::memcpy(record.szUserName, c.user.c_str(), c.user.size() + 1);
    std::memcpy(record.szPassword, c.password.c_str(), c.password.size() + 1);
    EXPECT_EQ(set(h, MELVDRV_STATUS_AUTHENTICATION, &record), c.result);
    if (c.result != 0) {
      EXPECT_EQ(last(h), c.error);
    }
    const auto text = [&](uint16_t id) {
      return std::string(reinterpret_cast<const char *>(CfgGetItemValue(context(h), id)));
    };
    EXPECT_EQ(text(item::wdmAuthenticationUserName), c.result == 0 ? c.user : "");
    EXPECT_EQ(text(item::wdmAuthenticationPassword), c.result == 0 ? c.password : "");
    MelvStatusAuthentication asked{};
    asked.dwVersion = 1;
    ASSERT_EQ(get(h, MELVDRV_STATUS_AUTHENTICATION, &asked, 1), 524);
    // The mode reads 1 without secure mode and 2 with it.
    EXPECT_EQ(asked.dwMode, 1 + c.secure);
    EXPECT_STREQ(asked.szUserName, "") << "the texts are never returned";
  }
  // Drops the test's own description before ending the session.
  disable(h);
}

TEST_F(CommandRecords, CopyGuardOnlyTurnsTheGuardOnAndEmptiesTheText) {
  const uint32_t h = enable_at(16);
  char secret[65] = "SECRET";  // the item's whole width is written
  // The item's value is the address of the text buffer.
  CfgSetItemValue(context(h), item::kdmCopyProtectChar, reinterpret_cast<uintptr_t>(secret));
  MelvStatusCopyProtect guard{};
  guard.dwVersion = 1;
  guard.dwMode = 1;
  // Mode 1 asks for the copy guard; the set must succeed, and the last error is printed if it does
  // not.
  ASSERT_EQ(set(h, MELVDRV_STATUS_COPY_PROTECT, &guard), 0) << last(h);
  // Both the copy-protect selection and its copy-guard choice become 1, and the first byte of the
  // text becomes 0.
  EXPECT_EQ(item(h, item::kdmFuncSelectCopyProtect), 1u);
  EXPECT_EQ(item(h, item::kdmCopyProtectFuncSelectCopyGuard), 1u);
  EXPECT_EQ(*reinterpret_cast<const char *>(CfgGetItemValue(context(h), item::kdmCopyProtectChar)), 0);
  // A text with a font the system does not have.
  MelvStatusCopyProtect text{};
  text.dwVersion = 1;
  text.dwMode = 3;
  std::strcpy(text.szText, "COPY");
  std::strcpy(text.szFontName, "No Such Font");
  // Mode 3 with a font name the system lacks is refused with 8.
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPY_PROTECT, &text), -1);
  EXPECT_EQ(last(h), 8);
  std::memset(text.szFontName, 'x', sizeof text.szFontName);  // no end inside the field
  // A font name with no end inside its field gets the general refusal instead of 8.
  EXPECT_EQ(set(h, MELVDRV_STATUS_COPY_PROTECT, &text), -1);
  EXPECT_EQ(last(h), MELVDRV_ERROR_REFUSED);
}

}  // namespace
}  // namespace melv::test
