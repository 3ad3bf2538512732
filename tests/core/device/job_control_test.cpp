// The job-control client against the project's job-control library: which
// codes a request reads or writes and in what order, values cut at their
// items, the value-9 rule, loading and opening failures, and the one-shot
// query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions.hpp"
#include "core/buffer_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/job_control.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::StandIn;

// Every test starts with a working job-control companion installed as NRVJC64.DLL in the driver
// folder, so each request below loads the library itself; the helpers seed its stored values and
// read back the calls it logged.
class JobControlClientTest : public melv::test::ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    library_ = driver_folder() + u"NRVJC64.DLL";
    melv::test::install_companion(library_, StandIn::JobControl, CompanionMode::Working);
  }

  // Sets values in the library as another program would (a kind-1 text,
  // or the flags word of code 9), then forgets the calls it recorded.
  void set(DWORD code, const std::u16string &text) { set_raw(code, JC_KIND_TEXT, text.c_str(), 2 * (text.size() + 1)); }
  void set_flags(DWORD flags) { set_raw(JC_CODE_AUTH_USER_NAME, JC_KIND_NUMBER, &flags, sizeof flags); }
  // A nonzero answer from the store records a fatal failure and returns before the log is cleared;
  // otherwise the seeding calls are forgotten so they never appear in codes().
  void set_raw(DWORD code, DWORD kind, const void *value, size_t size) {
    ASSERT_EQ(melv::test::set_job_control_value(library_, melv::test::kFixturePrinter, code, kind, value,
                                                static_cast<unsigned long>(size)),
              0u);
    forget_calls();
  }
  // The call log is looked up by the lowercase file name, although library_ spells the file in
  // capitals.
  static void forget_calls() { melv::test::forget_companion_calls("nrvjc64.dll"); }
  // The codes the library was asked or given, by the calls that start with
  // `prefix` ("GetValue", "SetValue").
  static std::vector<int> codes(const std::string &prefix, const std::string &suffix = "") {
    std::vector<int> out;
    for (const std::string &line : melv::test::companion_calls("nrvjc64.dll")) {
      // Lines that do not begin with the prefix plus a space, or that lack the suffix, are
      // skipped; the code is the number right after that space, so a line like "SetValue 7 kind 1
      // size 32" yields 7.
      if (line.rfind(prefix + " ", 0) != 0 || line.find(suffix) == std::string::npos) continue;
      out.push_back(std::stoi(line.substr(prefix.size() + 1)));
    }
    return out;
  }
  std::u16string text(uint16_t id) { return melv::test::item_text(context_, id); }
  void set_text(uint16_t id, const std::u16string &value) { melv::test::set_item_text(context_, id, value); }

  std::u16string library_;
};

TEST_F(JobControlClientTest, AReadOnceTakesTheSelectedCodesInTableOrder) {
  // Every code from 1 to 11 holds a value, so the codes that are read show only which bits the
  // mask selects.
  const std::vector<std::pair<DWORD, std::u16string>> values = {
      {1, u"U123"}, {2, u"Owner"}, {3, u"pw3"}, {4, u"ID4"}, {5, u"Doc"}, {6, u"0123"}, {7, u"2"},
      {8, u"pw8"},  {9, u"alice"}, {10, u"pw10"}, {11, u"key11"}};
  for (const auto &[code, value] : values) set(code, value);
  CfgSetUserCodeGet(context_, 1);
  CfgSetUserCodeDLL(context_, 1);
  // 0x389F has bits 0–4, 7 and 11–13 set; the expected list maps them to codes 1–5, 8 and 9–11, so
  // codes 6 and 7 are never read.
  EXPECT_EQ(PerJobControlRequest(context_, kJobControlReadOnce, 0x389F), 0u);
  // A value that is present is asked for twice (the next test sees {2, 2}); matching "size 0"
  // keeps one line per code, so the list gives the order of the reads.
  EXPECT_EQ(codes("GetValue", "size 0"), (std::vector<int>{1, 2, 3, 4, 5, 8, 9, 10, 11}));
  const struct {
    uint16_t id;
    const char16_t *expected;
  } items[] = {
      {item::kdmUserCode, u"U123"},      {item::kdmOwnerName, u"Owner"},
      {item::kdmJOBPassword, u"pw3"},    {item::kdmUserID, u"ID4"},
      {item::kdmDocumentName, u"Doc"},   {item::kdmTelNo, u""},  // not selected
      {item::kdmStoredPassword, u"pw8"}, {item::wdmAuthenticationUserName, u"alice"},
      {item::wdmAuthenticationPassword, u"pw10"}, {item::wdmAuthenticationNetworkKey, u"key11"},
  };
  // kdmTelNo stays empty because code 6 (bit 5) is not in the mask, even though the library holds
  // "0123".
  for (const auto &i : items) EXPECT_EQ(text(i.id), i.expected) << i.id;
  EXPECT_EQ(context_->work->jobControl.module, nullptr) << "unloaded again";
  // A read-once request leaves both selection items at 0 after it has run, even though both were
  // set to 1 before it.
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmUserCodeGet), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmUserCodeDLL), 0u);

  // Code 7 arrives as decimal text into the number.
  EXPECT_EQ(PerReadJobControlItems(context_, 0x40), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmTelLine), 2u);
}

// Mask 0x3 selects codes 1 and 2, but only code 2 holds a value.
TEST_F(JobControlClientTest, AbsentValuesLeaveTheirItemsAndLongOnesAreCut) {
  set(2, u"An owner name far longer than seventeen bytes");
  set_text(item::kdmUserCode, u"keep");
  EXPECT_EQ(PerReadJobControlItems(context_, 0x3), 0u);
  EXPECT_EQ(text(item::kdmUserCode), u"keep") << "no value: the attribute has no bit 0";
  // The item holds 17 UTF-16 units: the first 16 characters of the value plus the terminator.
  EXPECT_EQ(text(item::kdmOwnerName), u"An owner name fa") << "cut at the item, terminated";
  // Code 1 leaves no GetValue line at all, while code 2 is asked twice.
  EXPECT_EQ(codes("GetValue"), (std::vector<int>{2, 2})) << "code 1 was never asked for its value";
}

TEST_F(JobControlClientTest, TheLibraryMayKeepTheAuthenticationDataBack) {
  set_text(item::wdmAuthenticationUserName, u"alice");
  set_text(item::wdmAuthenticationPassword, u"secret");
  const struct {
    DWORD flags;
    std::vector<int> sent;
  } cases[] = {
      {JC_AUTH_NO_SEND, {}},
      {0, {9, 10}},
  };
  // set_flags clears the log after storing the flags word, and forget_calls clears it again after
  // each case, so each comparison sees only that case's writes.
  for (const auto &c : cases) {
    set_flags(c.flags);
    // Both items hold text, so an empty result can only come from the library's flags word, not
    // from a lack of data.
    EXPECT_EQ(PerWriteJobControlItems(context_, kJobCodeAuthUserName | kJobCodeAuthPassword), 0u);
    EXPECT_EQ(codes("SetValue"), c.sent) << c.flags;
    forget_calls();
  }
}

TEST_F(JobControlClientTest, TheFixedCodesAreWrittenInTheirOwnForm) {
  CfgSetItemValue(context_, item::kdmTelLine, 31);
  // Codes 256-258 are the machine's: a standard user's write is refused,
  // the first refusal is the answer and every code is still sent.
  EXPECT_EQ(PerWriteJobControlItems(context_, 0x40 | 0x100 | 0x200 | 0x400), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  std::vector<std::string> sets;
  for (const std::string &line : melv::test::companion_calls("nrvjc64.dll"))
    if (line.rfind("SetValue", 0) == 0) sets.push_back(line.substr(0, line.find(" ->")));
  // Codes 7, 256 and 257 go out as kind-1 text of 32 bytes, and code 258 as a 4-byte number of
  // kind 4.
  EXPECT_EQ(sets, (std::vector<std::string>{"SetValue 7 kind 1 size 32", "SetValue 256 kind 1 size 32",
                                            "SetValue 257 kind 1 size 32", "SetValue 258 kind 4 size 4"}));
}

// Each case runs a request that fails, checks what state is left, and then issues a close that
// must succeed and unload the library.
TEST_F(JobControlClientTest, AFailedLoadOrOpenAnswersItsErrorAndLeavesNothingBehind) {
  const struct {
    const char *name;
    CompanionMode mode;
    const char *fault;  // a companion fault set to 5, or null
    uint32_t request;
    uint32_t result;
    bool loadedAfter;
    bool closingStep;  // kdmUserCodeGet cleared
  } cases[] = {
      {"no library", CompanionMode::Missing, nullptr, kJobControlReadOnce, ERROR_MOD_NOT_FOUND, false, false},
      {"the interface refused", CompanionMode::Working, "companion.init:nrvjc64.dll", kJobControlReadOnce,
       ERROR_ACCESS_DENIED, false, false},
      {"open refused, read once", CompanionMode::Working, "open", kJobControlReadOnce, ERROR_ACCESS_DENIED, false,
       true},
      {"open refused, open request", CompanionMode::Working, "open", kJobControlOpen, ERROR_ACCESS_DENIED, true,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The companion is reinstalled in each case's mode, so the missing-library case and the
    // working ones do not carry state into one another.
    melv::test::install_companion(library_, StandIn::JobControl, c.mode);
    // "open" is not a fault name: it makes only the first Open call fail with access denied, so
    // nothing has to be cleared afterwards.
    if (c.fault && std::string(c.fault) == "open") {
      PlatTestFailCall("companion:nrvjc64.dll!Open", 1, nullptr, ERROR_ACCESS_DENIED);
    } else if (c.fault) {
      PlatTestSetFault(c.fault, ERROR_ACCESS_DENIED);
    }
    CfgSetUserCodeGet(context_, 1);
    EXPECT_EQ(PerJobControlRequest(context_, c.request, 0x1), c.result);
    // The library stays loaded only after an open request whose Open call failed; the connection
    // is null in every case.
    EXPECT_EQ(context_->work->jobControl.module != nullptr, c.loadedAfter);
    EXPECT_EQ(context_->work->jobControl.connection, nullptr);
    // The closing step follows a read once that loaded the library.
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmUserCodeGet), c.closingStep ? 0u : 1u);
    // A close succeeds even when nothing is open or loaded, and it always leaves the module null.
    EXPECT_EQ(PerJobControlRequest(context_, kJobControlClose, 0), 0u);
    EXPECT_EQ(context_->work->jobControl.module, nullptr);
    // Named faults stay set until they are reset to 0, so leaving one set would break the later
    // cases.
    if (c.fault && std::string(c.fault) != "open") PlatTestSetFault(c.fault, 0);
  }
}

// Codes 1 and 4 are seeded, so bits 0x1 and 0x8 each read one value over the connection that the
// open request created.
TEST_F(JobControlClientTest, AConnectionStaysOpenBetweenOpenAndClose) {
  set(1, u"U1");
  set(4, u"ID");
  ASSERT_EQ(PerJobControlRequest(context_, kJobControlOpen, 0), 0u);
  ASSERT_NE(context_->work->jobControl.connection, nullptr);
  EXPECT_EQ(PerJobControlRequest(context_, kJobControlRead, 0x1), 0u);
  EXPECT_EQ(PerJobControlRequest(context_, kJobControlRead, 0x8), 0u);
  EXPECT_EQ(text(item::kdmUserCode), u"U1");
  EXPECT_EQ(text(item::kdmUserID), u"ID");
  // Clear and write: an emptied text removes the library's value.
  EXPECT_EQ(PerJobControlRequest(context_, kJobControlClearWrite, 0x1), 0u);
  EXPECT_EQ(text(item::kdmUserCode), u"");
  EXPECT_EQ(PerJobControlRequest(context_, kJobControlClose, 0), 0u);
  set_text(item::kdmUserCode, u"old");
  // After close, a read loads the library on its own; code 1 now has no value, so the item keeps
  // "old".
  EXPECT_EQ(PerReadJobControlItems(context_, 0x1), 0u);
  EXPECT_EQ(text(item::kdmUserCode), u"old") << "the library holds no user code any more";
  // An option bit beyond the table selects nothing.
  forget_calls();
  // Bit 14 (0x4000) lies past the table, so the library is not asked for attributes of any code.
  EXPECT_EQ(PerReadJobControlItems(context_, 0x4000), 0u);
  EXPECT_TRUE(codes("GetAttributes").empty());
}

// PerQueryJobControlValue is given no length; the byte count in each case is the size the function
// is expected to fill for that code.
TEST_F(JobControlClientTest, TheOneShotQueryFitsTheValueToTheCodesBuffer) {
  set(2, u"An owner name far longer than seventeen bytes");
  set(4, u"ID");
  const struct {
    uint32_t code;
    size_t bytes;
    std::u16string expected;
    int result;
  } cases[] = {
      {2, 34, u"An owner name fa", 1},
      {4, 18, u"ID", 1},
      {1, 18, u"", 0},  // no value
  };
  for (const auto &c : cases) {
    // The buffer has 8 spare units beyond the code's size, filled with '#', so any write past the
    // limit can be detected.
    std::vector<char16_t> buffer(c.bytes / 2 + 8, u'#');
    // The buffer starts as an empty string, so a query that writes nothing reads back as "".
    buffer[0] = 0;
    // Code 2 is limited to 34 bytes (17 units), so its long value is cut to 16 characters plus the
    // terminator; code 1 has no value and answers 0.
    EXPECT_EQ(PerQueryJobControlValue(printer_, c.code, JC_KIND_TEXT, buffer.data()), c.result) << c.code;
    EXPECT_EQ(std::u16string(buffer.data()), c.expected) << c.code;
    EXPECT_EQ(buffer[c.bytes / 2], u'#') << "nothing written past the code's buffer";
  }
  // With the library missing, the query answers 0 instead of reporting a load error.
  melv::test::install_companion(library_, StandIn::JobControl, CompanionMode::Missing);
  char16_t buffer[17] = {};
  EXPECT_EQ(PerQueryJobControlValue(printer_, 2, JC_KIND_TEXT, buffer), 0);
}

}  // namespace
