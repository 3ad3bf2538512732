// Job control in melvui against the project's job-control library: the
// items cleared before a device mode leaves, the printer-data mirror under
// field names (never a password), the value-9 test and the document-start
// probe, the language, the set-up sync, the batch install's hand-over at
// an ordinary open, and user codes dictated by the printer's data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/job_control.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/jobcontrol.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "core/system_services.hpp"
#include "printer_data_values.hpp"
#include "spooler_helpers.hpp"
#include "ui64/services/devices/ui_job_control.hpp"
#include "ui64/services/settings/user_codes.hpp"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::StandIn;
using melv::test::data_text;
using melv::test::data_value;

// The field names of the job items, by item.
struct JobItem {
  // fieldName is the name the item is mirrored under in printer data; secret marks the five items
  // that must never appear there.
  uint16_t id;
  const char16_t *fieldName;
  bool secret;
};
// The nine job items; kdmTelNo and kdmTelLine are left out on purpose, and the first test checks
// that clearing all job items keeps them.
constexpr JobItem kJobItems[] = {
    {item::kdmUserCode, u"kdmUserCode", false},
    {item::kdmOwnerName, u"kdmOwnerName", false},
    {item::kdmJOBPassword, u"kdmJOBPassword", true},
    {item::kdmUserID, u"kdmUserID", false},
    {item::kdmDocumentName, u"kdmDocumentName", false},
    {item::kdmStoredPassword, u"kdmStoredPassword", true},
    {item::wdmAuthenticationUserName, u"wdmAuthenticationUserName", true},
    {item::wdmAuthenticationPassword, u"wdmAuthenticationPassword", true},
    {item::wdmAuthenticationNetworkKey, u"wdmAuthenticationNetworkKey", true},
};

class UiJobControl : public melv::test::PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    library_ = driver_folder() + u"NRVJC64.DLL";
    melv::test::install_companion(library_, StandIn::JobControl, CompanionMode::Working);
  }
  // The context is destroyed before admin_ is reset because an administered context was opened on
  // admin_'s handle.
  void TearDown() override {
    if (context_) CfgDestroyContext(context_, kReleaseDestroy);
    admin_.reset();
    PrinterFixture::TearDown();
  }
  // Opens in command-string mode on the fixture printer or, when administered, on an
  // AdministeredPrinter handle kept in admin_ for the test's life.
  SettingsContext *open_context(bool administered) {
    HANDLE printer = printer_;
    if (administered) {
      admin_ = std::make_unique<melv::test::AdministeredPrinter>(melv::test::kFixturePrinter);
      printer = admin_->handle();
    }
    context_ = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
    EXPECT_NE(context_, nullptr);
    return context_;
  }
  // A value set in the library as another program would, then the record
  // of calls forgotten.
  void library_set(DWORD code, DWORD kind, const void *value, DWORD size) {
    ASSERT_EQ(melv::test::set_job_control_value(library_, melv::test::kFixturePrinter, code, kind, value, size), 0u);
    forget_calls();
  }
  // The value-9 flags are stored as a number under JC_CODE_AUTH_USER_NAME.
  void set_value9_flags(DWORD flags) { library_set(JC_CODE_AUTH_USER_NAME, JC_KIND_NUMBER, &flags, sizeof flags); }
  // The library's user code as its value holds it ("" when none).
  std::u16string library_user_code() {
    // Room for eight characters and a terminator.
    char16_t buffer[9] = {};
    return PerQueryJobControlValue(printer_, JC_CODE_USER_CODE, JC_KIND_TEXT, buffer) ? buffer : u"";
  }
  static void forget_calls() { melv::test::forget_companion_calls("nrvjc64.dll"); }
  // The recorded calls without their results.
  static std::vector<std::string> calls() {
    std::vector<std::string> out;
    // Each logged line is cut at " ->", so comparisons ignore the logged result.
    for (const std::string &line : melv::test::companion_calls("nrvjc64.dll"))
      out.push_back(line.substr(0, line.find(" ->")));
    return out;
  }
  std::u16string text(uint16_t id) { return melv::test::item_text(context_, id); }
  void set_text(uint16_t id, const std::u16string &value) { melv::test::set_item_text(context_, id, value); }

  std::u16string library_;
  std::unique_ptr<melv::test::AdministeredPrinter> admin_;
  SettingsContext *context_ = nullptr;
};

TEST_F(UiJobControl, ClearingEveryJobItemKeepsTheTelephoneFields) {
  ASSERT_NE(open_context(false), nullptr);
  for (const JobItem &j : kJobItems) set_text(j.id, u"v");
  set_text(item::kdmTelNo, u"0123");
  CfgSetItemValue(context_, item::kdmTelLine, 2);
  // kJobItemsAll clears the nine job items; mask 0x60 clears the telephone number and sets the
  // line to 0.
  UisClearJobControlItems(context_, kJobItemsAll);
  for (const JobItem &j : kJobItems) EXPECT_EQ(text(j.id), u"") << j.id;
  EXPECT_EQ(text(item::kdmTelNo), u"0123");
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmTelLine), 2u);
  // Selected, the telephone line becomes 0.
  UisClearJobControlItems(context_, 0x60);
  EXPECT_EQ(text(item::kdmTelNo), u"");
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmTelLine), 0u);

  // Clear and send on the open connection: the library forgets the code.
  const char16_t code[] = u"4711";
  library_set(JC_CODE_USER_CODE, JC_KIND_TEXT, code, sizeof code);
  set_text(item::kdmUserCode, u"4711");
  ASSERT_EQ(UisOpenJobControl(context_), 0u);
  EXPECT_EQ(UisClearAndSendJobControl(context_, kJobUserCodeOnly), 0u);
  EXPECT_EQ(UisCloseJobControl(context_), 0u);
  EXPECT_EQ(text(item::kdmUserCode), u"");
  EXPECT_EQ(library_user_code(), u"");
}

TEST_F(UiJobControl, TheMirrorHoldsNoPasswordAndAMissingValueKeepsTheItem) {
  ASSERT_NE(open_context(true), nullptr);
  HANDLE printer = context_->printer;
  // Distinct markers for secret and plain items let any_data_holds scan every printer value for a
  // secret.
  for (const JobItem &j : kJobItems) set_text(j.id, j.secret ? u"s3cr3t" : u"plain");
  EXPECT_EQ(UisWriteJobControlItemsToPrinterData(context_, kJobItemsAll), 1);
  for (const JobItem &j : kJobItems) {
    EXPECT_EQ(data_value(printer, j.fieldName).has_value(), !j.secret) << melv::test::narrow(j.fieldName);
  }
  // The mirrored owner name starts with the text followed by a zero byte.
  EXPECT_EQ(data_value(printer, u"kdmOwnerName")->substr(0, 6), std::string("plain\0", 6));
  EXPECT_TRUE(melv::test::any_data_holds(printer, "plain"));
  EXPECT_FALSE(melv::test::any_data_holds(printer, "s3cr3t")) << "no secret in any value of the printer";

  // A password put there by someone else is not taken either.
  const char16_t planted[] = u"planted";
  // A planted password and a deleted kdmUserID check that reading takes no secret and tolerates a
  // missing value.
  ASSERT_EQ(SetPrinterDataW(printer, u"kdmJOBPassword", REG_BINARY, reinterpret_cast<const BYTE *>(planted),
                            sizeof planted),
            ERROR_SUCCESS);
  DeletePrinterDataW(printer, u"kdmUserID");
  set_text(item::kdmOwnerName, u"changed");
  set_text(item::kdmUserID, u"kept");
  // The read reports 0 for the missing value yet still loads the rest: the owner returns to
  // "plain", kdmUserID keeps "kept", and the password keeps its own value, not the planted one.
  EXPECT_EQ(UisReadJobControlItemsFromPrinterData(context_, kJobItemsAll), 0) << "kdmUserID is missing";
  EXPECT_EQ(text(item::kdmOwnerName), u"plain");
  EXPECT_EQ(text(item::kdmUserID), u"kept");
  EXPECT_EQ(text(item::kdmJOBPassword), u"s3cr3t");

  // A descriptor without a field name is no alternate key.
  ItemDescriptor *d = CfgFindDescriptor(context_, item::kdmOwnerName);
  // A copy with a null fieldName makes both alt-key calls return 0 and leaves the real descriptor
  // untouched.
  ItemDescriptor unnamed = *d;
  unnamed.side.fieldName = nullptr;
  EXPECT_EQ(UisWriteItemWithAltKey(printer, context_, &unnamed), 0);
  EXPECT_EQ(UisReadItemWithAltKey(printer, context_, &unnamed), 0);
  // UisWriteItemWithAltKey must leave d->key as it found it.
  const char16_t *key = d->key;
  EXPECT_EQ(UisWriteItemWithAltKey(printer, context_, d), 1);
  EXPECT_EQ(d->key, key) << "the key is put back";
}

TEST_F(UiJobControl, TheValue9TestNeedsAnInterfaceAbove516) {
  ASSERT_NE(open_context(false), nullptr);
  // With no connection open, the value-9 test opens one itself and unloads the module again
  // afterwards.
  set_value9_flags(JC_AUTH_NO_SEND);
  EXPECT_EQ(UisIsJobControlValue9Flagged(context_), 1);
  EXPECT_EQ(context_->work->jobControl.module, nullptr) << "closed and unloaded again";

  const struct {
    uint16_t id;
    int flagged;
  } cases[] = {{516, 0}, {517, 1}};
  for (const auto &c : cases) {
    ASSERT_EQ(UisOpenJobControl(context_), 0u);
    context_->work->jobControl.interfaceId = c.id;
    forget_calls();
    EXPECT_EQ(UisIsJobControlValue9Flagged(context_), c.flagged) << c.id;
    bool asked = false;
    for (const std::string &call : calls()) asked |= call.rfind("GetTypedValue", 0) == 0;
    EXPECT_EQ(asked, c.id > 516) << c.id;
  }
  // The access and typed get of an interface of 516 reach nothing.
  ASSERT_EQ(UisOpenJobControl(context_), 0u);
  context_->work->jobControl.interfaceId = 516;
  forget_calls();
  uint32_t value = 7;
  EXPECT_EQ(UisGetJobControlTypedValue(context_, JC_CODE_AUTH_USER_NAME, &value), 0u);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(UisJobControlAccess(context_, 2, 0), 0u);
  EXPECT_TRUE(calls().empty());
  // At 517 the Access 2 0, typed get, Access 0 2 sequence reads back the flags set above.
  context_->work->jobControl.interfaceId = 517;
  EXPECT_EQ(UisJobControlAccess(context_, 2, 0), 0u);
  EXPECT_EQ(UisGetJobControlTypedValue(context_, JC_CODE_AUTH_USER_NAME, &value), 0u);
  EXPECT_EQ(UisJobControlAccess(context_, 0, 2), 0u);
  EXPECT_EQ(value, JC_AUTH_NO_SEND);
  UisCloseJobControl(context_);

  // With the flags cleared the test reports 0.
  set_value9_flags(0);
  EXPECT_EQ(UisIsJobControlValue9Flagged(context_), 0);
}

TEST_F(UiJobControl, TheDocumentStartProbeAsksOnlyWhenTheLibraryKeepsTheDataBack) {
  // A zero-terminated id list that offers interface 516 alone.
  const uint16_t only516[] = {516, 0};
  const struct {
    const char *name;
    DWORD flags;
    const uint16_t *ids;
    std::vector<std::string> expected;
  } cases[] = {
      {"flagged", JC_AUTH_NO_SEND, nullptr,
       {"JCGetInterface 517", "Open Kestro A", "Access 2 0", "GetTypedValue 9 kind 1 type 4 size 4 value 0x100",
        "Access 0 2", "Access 3 0", "GetValue 9 kind 1 size 0", "Access 0 3", "Close", "JCDisposeInterface"}},
      {"not flagged", 0, nullptr,
       {"JCGetInterface 517", "Open Kestro A", "Access 2 0", "GetTypedValue 9 kind 1 type 4 size 4 value 0x0",
        "Access 0 2", "Close", "JCDisposeInterface"}},
      {"interface 516", JC_AUTH_NO_SEND, only516, {"JCGetInterface 516"}},
  };
  for (const auto &c : cases) {
    set_value9_flags(c.flags);
    UisProbeJobControlValue9WithIds(printer_, c.ids);
    EXPECT_EQ(calls(), c.expected) << c.name;
    forget_calls();
  }
  // Without the library the probe is a no-op.
  melv::test::install_companion(library_, StandIn::JobControl, CompanionMode::Missing);
  UisProbeJobControlValue9(printer_);
}

TEST_F(UiJobControl, TheLanguageAndCallsNeedAnOpenConnection) {
  ASSERT_NE(open_context(false), nullptr);
  // Without an open connection the language and call return 0 and log nothing.
  EXPECT_EQ(UisSendJobControlLanguage(context_), 0u);
  EXPECT_EQ(UisJobControlCall(context_, 1), 0u);
  EXPECT_TRUE(calls().empty());
  ASSERT_EQ(UisOpenJobControl(context_), 0u);
  EXPECT_EQ(UisCallJobControlDialog(context_), 0u);
  EXPECT_EQ(UisJobControlCall(context_, 1), 0u);
  // Unknown code 300 returns JC_SIZE_RETURNED.
  EXPECT_EQ(UisReadJobControlItem(context_, 300), JC_SIZE_RETURNED) << "no such code";
  EXPECT_EQ(UisCloseJobControl(context_), 0u);
  std::vector<std::string> seen = calls();
  ASSERT_GE(seen.size(), 4u);
  // The third logged call is a SetLanguage with 1 and the fourth is Call 1.
  EXPECT_EQ(seen[2].rfind("SetLanguage 1 ", 0), 0u) << seen[2];
  EXPECT_EQ(seen[3], "Call 1");
}

TEST_F(UiJobControl, LoadingTheValuesReadsTheJobItemsAndLetsGo) {
  ASSERT_NE(open_context(false), nullptr);
  const char16_t owner[] = u"Owner";
  const char16_t telephone[] = u"0123";
  // The load takes only job items: the owner arrives, kdmTelNo stays empty, the module is
  // unloaded, and no GetValue 6 call appears in the log.
  library_set(JC_CODE_OWNER_NAME, JC_KIND_TEXT, owner, sizeof owner);
  library_set(JC_CODE_TEL_NUMBER, JC_KIND_TEXT, telephone, sizeof telephone);
  EXPECT_EQ(UisLoadJobControlValues(context_), 0u);
  EXPECT_EQ(text(item::kdmOwnerName), u"Owner");
  EXPECT_EQ(text(item::kdmTelNo), u"") << "the telephone number is no job item of the load";
  EXPECT_EQ(context_->work->jobControl.module, nullptr);
  bool telephoneAsked = false;
  for (const std::string &call : calls()) telephoneAsked |= call.rfind("GetValue 6 ", 0) == 0;
  EXPECT_FALSE(telephoneAsked);

  // With one code at a time on an open connection.
  ASSERT_EQ(UisOpenJobControl(context_), 0u);
  // Mask 0x20 of the 256 request reads the telephone number; mask 0x2 of the 512 request writes
  // the owner name, which the library holds after close.
  EXPECT_EQ(UisRequestJobControlCode256(context_, 0x20), 0u);
  EXPECT_EQ(text(item::kdmTelNo), u"0123");
  set_text(item::kdmTelNo, u"");
  EXPECT_EQ(UisReadJobControlItem(context_, JC_CODE_TEL_NUMBER), 0u);
  EXPECT_EQ(text(item::kdmTelNo), u"0123");
  set_text(item::kdmOwnerName, u"New owner");
  EXPECT_EQ(UisRequestJobControlCode512(context_, 0x2), 0u);
  EXPECT_EQ(UisCloseJobControl(context_), 0u);
  // Room for sixteen characters and a terminator.
  char16_t stored[17] = {};
  ASSERT_EQ(PerQueryJobControlValue(printer_, JC_CODE_OWNER_NAME, JC_KIND_TEXT, stored), 1);
  EXPECT_EQ(std::u16string(stored), u"New owner");
}

TEST_F(UiJobControl, TheSetUpSyncWritesTheDriversCodesAndWithoutTheLibraryTheUserCode) {
  ASSERT_NE(open_context(false), nullptr);
  // The usability check loads the library and leaves it unloaded.
  EXPECT_EQ(UisIsJobControlUsable(context_), 1);
  EXPECT_EQ(context_->work->jobControl.module, nullptr);
  forget_calls();
  UisSyncJobControlAtSetup(context_);
  std::vector<std::string> sets;
  for (const std::string &call : calls())
    if (call.rfind("SetValue", 0) == 0) sets.push_back(call.substr(0, call.find(" kind")));
  EXPECT_EQ(sets, (std::vector<std::string>{"SetValue 256", "SetValue 257", "SetValue 258"}));

  // With the library missing the check gives 0, and the set-up sync resets kdmUserCodeGet from 1
  // to 0.
  melv::test::install_companion(library_, StandIn::JobControl, CompanionMode::Missing);
  EXPECT_EQ(UisIsJobControlUsable(context_), 0);
  CfgSetUserCodeGet(context_, 1);
  UisSyncJobControlAtSetup(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmUserCodeGet), 0u) << "the user-code flags are reset";
}

// The batch install left "DrvInstSet": the next ordinary open mirrors the
// job items without passwords and hands them to the library.
TEST_F(UiJobControl, AnOpenAfterTheBatchInstallMirrorsTheJobItemsWithoutPasswords) {
  // "DrvInstSet" is 1 before the UI-mode open and must read 0 after; the default 9 would show a
  // missing key.
  CfgSetBuildVariant(CoreVariant::Ui);
  const std::u16string ini = u"C:\\Windows\\system32\\MELV.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(melv::test::kFixturePrinter, u"DrvInstSet", u"1", ini.c_str()));
  admin_ = std::make_unique<melv::test::AdministeredPrinter>(melv::test::kFixturePrinter);
  HANDLE printer = admin_->handle();
  context_ = CfgOpenContext(printer, printer, nullptr, kModeUi);
  ASSERT_NE(context_, nullptr);
  EXPECT_EQ(GetPrivateProfileIntW(melv::test::kFixturePrinter, u"DrvInstSet", 9, ini.c_str()), 0u);
  EXPECT_TRUE(data_value(printer, u"kdmUserCode"));
  EXPECT_TRUE(data_value(printer, u"kdmOwnerName"));
  for (const char16_t *secret : {u"kdmJOBPassword", u"kdmStoredPassword", u"wdmAuthenticationUserName",
                                 u"wdmAuthenticationPassword", u"wdmAuthenticationNetworkKey"})
    EXPECT_FALSE(data_value(printer, secret)) << melv::test::narrow(secret);
  bool userCodeSent = false;
  for (const std::string &call : calls()) userCodeSent |= call.rfind("SetValue 1 ", 0) == 0;
  EXPECT_TRUE(userCodeSent) << "the user code, mirrored, goes to the library too";
}

class UiUserCode : public UiJobControl {
 protected:
  // Writes raw bytes as REG_BINARY printer data as administrator through a handle of its own,
  // closed afterwards.
  void put(const char16_t *name, const std::string &bytes) {
    melv::test::ActingAsAdministrator acting;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(melv::test::kFixturePrinter, &h, nullptr));
    ASSERT_EQ(SetPrinterDataW(h, name, REG_BINARY, reinterpret_cast<const BYTE *>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ClosePrinter(h);
  }
};

TEST_F(UiUserCode, TheServersCodeEndsInTheJobAndTheLibrary) {
  ASSERT_NE(open_context(false), nullptr);
  const struct {
    const char *name;
    std::string serverUse;
    std::string userCode;
    int answer;
    std::u16string logCode;
  } cases[] = {
      {"eight digits", std::string("\x01", 1), "12345678", 1, u"12345678"},
      {"nine bytes, no terminator", std::string("\x01", 1), "987654321", 1, u"98765432"},
      {"ten bytes: not taken", std::string("\x01", 1), "0123456789", 1, u""},
      {"shorter, terminated", std::string("\x01", 1), std::string("42\0", 3), 1, u"42"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    put(u"ServerUse", c.serverUse);
    put(u"UserCodeUse", std::string("\x01", 1));
    put(u"UserCode", c.userCode);
    set_text(item::kdmLogCode, u"old");
    EXPECT_EQ(UisReadServerUserCode(context_), c.answer);
    EXPECT_EQ(CfgGetItemValue(context_, item::kdmLogCodeUse), 1u);
    EXPECT_EQ(text(item::kdmLogCode), c.logCode);
  }

  // The apply copies the printer's UserCode into kdmUserCode and sends it on to the library.
  put(u"UserCode", "12345678");
  set_text(item::kdmUserCode, u"");
  forget_calls();
  EXPECT_EQ(UisApplyUserCodeToJobControl(context_), 1);
  EXPECT_EQ(text(item::kdmUserCode), u"12345678");
  EXPECT_EQ(library_user_code(), u"12345678");

  // Not in use: nothing copied, nothing sent.
  put(u"UserCodeUse", std::string("\0", 1));
  set_text(item::kdmUserCode, u"");
  forget_calls();
  EXPECT_EQ(UisApplyUserCodeToJobControl(context_), 1);
  EXPECT_EQ(text(item::kdmUserCode), u"");
  EXPECT_TRUE(calls().empty());

  // Without "ServerUse" the user-code ini reader answers (it applies
  // nothing in this build) and the items stay.
  put(u"ServerUse", std::string("\0", 1));
  set_text(item::kdmLogCode, u"mine");
  EXPECT_EQ(UisReadServerUserCode(context_), 1);
  EXPECT_EQ(text(item::kdmLogCode), u"mine");
}

TEST_F(UiUserCode, AClientSidePrinterReadsAndSendsNothing) {
  // On a client-side connection the read gives 0, the apply gives 1, both items keep their values
  // and the library sees no call.
  HANDLE connection = add_printer(u"Remote", u"\\\\srv");
  ASSERT_NE(connection, nullptr);
  context_ = CfgOpenContext(connection, connection, nullptr, kModeCommandString);
  ASSERT_NE(context_, nullptr);
  ASSERT_TRUE(CfgIsClientSidePrinter(context_));
  set_text(item::kdmLogCode, u"local");
  set_text(item::kdmUserCode, u"");
  CfgSetItemValue(context_, item::kdmLogCodeUse, 1);
  forget_calls();
  EXPECT_EQ(UisReadServerUserCode(context_), 0);
  EXPECT_EQ(UisApplyUserCodeToJobControl(context_), 1);
  EXPECT_EQ(text(item::kdmLogCode), u"local");
  EXPECT_EQ(text(item::kdmUserCode), u"");
  EXPECT_TRUE(calls().empty());
}

}  // namespace
