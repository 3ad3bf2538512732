// The job-control client of a print job against the project's job-control
// library: the fields it asks and in which order, values cut at their
// fields, the user name it needs, the authenticated walk, the password
// conversion's modes, and that no path leaves the library loaded.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/job_control.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "gr64/job_control.hpp"
#include "gr64/job_settings.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::test {
namespace {

namespace item = melv::item;

// Each byte becomes two uppercase hex digits, so "pw" gives "7077". The password item is compared
// in this form.
std::string Hex(const std::string &bytes) {
  std::string out;
  char two[3];
  for (const unsigned char b : bytes) {
    // The unsigned char keeps bytes of 0x80 and above non-negative. The three-char buffer holds
    // two digits and the terminator.
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

// This reverses Hex, two digits per byte: "7077" gives "pw". A trailing odd digit is dropped by
// the i + 1 test, and stoi throws on text that is not hex.
std::string Unhex(const std::string &text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

class JobControlClient : public ContextFixture {
 protected:
  // Each test starts with the working companion installed as NRVJC64.DLL in the driver folder, and
  // with authentication mode 0.
  void SetUp() override {
    ContextFixture::SetUp();
    library_ = driver_folder() + u"NRVJC64.DLL";
    install_companion(library_, StandIn::JobControl, CompanionMode::Working);
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationMode, 0);
  }

  // The byte length counts UTF-16 units plus the terminator: "pw" is stored as 2 * (2 + 1) = 6
  // bytes. The log is then cleared so the setup calls never show in calls().
  void set(DWORD code, const std::string &value) {
    const std::u16string text = wide(value);
    EXPECT_EQ(set_job_control_value(library_, kFixturePrinter, code, JC_KIND_TEXT, text.c_str(),
                                    2 * (text.size() + 1)),
              0u)
        << code;
    forget_calls();
  }
  // The flags word is a number stored under the same code as the authentication user name's text,
  // told apart by its kind.
  void set_flags(DWORD flags) {
    EXPECT_EQ(set_job_control_value(library_, kFixturePrinter, JC_CODE_AUTH_USER_NAME, JC_KIND_NUMBER, &flags,
                                    sizeof flags),
              0u);
    forget_calls();
  }
  static void forget_calls() { forget_companion_calls("nrvjc64.dll"); }
  static std::vector<std::string> calls() { return companion_calls("nrvjc64.dll"); }
  // The calls that start with prefix, in order.
  static std::vector<std::string> calls_of(const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &line : calls())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // The library's tables were all given back and it is not loaded.
  void expect_released() {
    const std::vector<std::string> all = calls();
    // Only JCGetInterface calls that answered 0 need a matching dispose. A null module handle
    // shows that the library was unloaded as often as it was loaded.
    const auto got = std::count_if(all.begin(), all.end(), [](const std::string &line) {
      return line.rfind("JCGetInterface", 0) == 0 && line.ends_with("-> 0");
    });
    EXPECT_EQ(calls_of("JCDisposeInterface -> 0").size(), static_cast<size_t>(got));
    EXPECT_EQ(GetModuleHandleW(library_.c_str()), nullptr);
  }

  std::string text(uint16_t id) {
    char16_t buffer[300] = {};
    CfgReadItemText(context_, CfgFindDescriptor(context_, id), buffer);
    return narrow(buffer);
  }
  void set_text(uint16_t id, const std::string &value) {
    CfgWriteItemText(context_, CfgFindDescriptor(context_, id), wide(value).c_str());
  }
  // Bit n - 1 of the mask selects code n: 0x1 asks code 1 and 0x40 asks code 7. Job 0 is the
  // default.
  int query(uint32_t mask, DWORD job = 0) { return GrQueryJobControl(context_, printer_, job, mask); }

  std::u16string library_;
};

TEST_F(JobControlClient, TheMaskedFieldsAreAskedInRowOrderAndCutToTheirFields) {
  const std::pair<DWORD, std::string> values[] = {
      {1, "ABCDEFGHIJKL"}, {2, "Owner"}, {3, "pw3"},   {4, "ID4"},  {5, "Doc"},   {6, "0123"},
      {7, "7"},            {8, "pw8"},   {9, "alice"}, {10, "pw10"}, {11, "key11"}};
  for (const auto &[code, value] : values) set(code, value);
  // The telephone line is set to 5 first, so the check after the query shows whether code 7 was
  // read.
  CfgSetItemValue(context_, item::kdmTelLine, 5);
  EXPECT_EQ(query(kJobControlFieldMask), 1);

  std::vector<std::string> sizeQueries;  // the conversion's own reads (kind 1) left out
  // Only the size queries (size 0) are kept, with the conversion's kind 1 reads dropped, and each
  // line is cut at " size". The expected list shows codes 6 and 7 are not asked, and codes 9, 10
  // and 11 use kinds 123, 125 and 124.
  for (const std::string &line : calls_of("GetValue "))
    if (line.find("size 0 ") != std::string::npos && line.find(" kind 1 ") == std::string::npos) sizeQueries.push_back(line.substr(0, line.find(" size")));
  EXPECT_EQ(sizeQueries, (std::vector<std::string>{"GetValue 1 kind 111", "GetValue 2 kind 112", "GetValue 3 kind 113",
                                                   "GetValue 4 kind 114", "GetValue 5 kind 115", "GetValue 8 kind 118",
                                                   "GetValue 9 kind 123", "GetValue 10 kind 125",
                                                   "GetValue 11 kind 124"}));
  const struct {
    uint16_t id;
    const char *expected;
  } items[] = {
      {item::kdmUserCode, "ABCDEFGH"},  // 12 characters cut to the 9-byte field
      {item::kdmOwnerName, "Owner"},
      {item::kdmJOBPassword, "pw3"},
      {item::kdmUserID, "ID4"},
      {item::kdmDocumentName, "Doc"},
      {item::kdmTelNo, ""},  // not in the mask
      {item::kdmStoredPassword, "pw8"},
      {item::wdmAuthenticationUserName, "alice"},
      {item::wdmAuthenticationNetworkKey, "key11"},
  };
  for (const auto &i : items) EXPECT_EQ(text(i.id), i.expected) << i.id;
  // The password item holds the hex form of the plain text.
  EXPECT_EQ(text(item::wdmAuthenticationPassword), Hex("pw10")) << "plain, then encoded";
  // This is still 5 because code 7 is outside kJobControlFieldMask.
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmTelLine), 5u);
  expect_released();

  // Mask 0x40 asks code 7 alone. Its text "7" lands in the telephone line item as the number 7.
  EXPECT_EQ(query(0x40), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmTelLine), 7u) << "code 7 as a number";
}

TEST_F(JobControlClient, TheUserNameIsTheJobsOrTheLoggedOnUsers) {
  set(JC_CODE_USER_CODE, "U1");
  struct Case {
    const char *jobUser;
    const char *loggedOn;
    int asked;
  };
  // The job's user comes from the identity set at StartDocPrinter, and the logged-on user from the
  // identity in force at the query. A real job user, or a logged-on user behind "UNKNOWN", lets
  // the query go on; with neither, nothing is asked.
  const Case cases[] = {
      {"UNKNOWN", "user", 1},
      {"UNKNOWN", "", 0},  // "UNKNOWN" is no name
      {"bob", "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.jobUser) + " / " + c.loggedOn);
    use_platform_ini(std::string("[identity]\nuser_name = ") + c.jobUser + "\n");
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"job"), nullptr, nullptr};
    // The job is started and ended only to get a job id that carries the user name.
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    EndDocPrinter(printer_);
    use_platform_ini(std::string("[identity]\nuser_name = ") + c.loggedOn + "\n");
    // The log is cleared so that the Open count below covers only this query's connection.
    forget_calls();
    EXPECT_EQ(query(0x1, job), c.asked);
    EXPECT_EQ(calls_of("Open ").size(), static_cast<size_t>(c.asked));
    expect_released();
  }
}

TEST_F(JobControlClient, TheAuthenticatedWalkChecksTheNameAndPasswordItBrackets) {
  struct Case {
    const char *name;
    uint64_t authenticationMode;  // item 10354
    DWORD flags;                  // the flags word of code 9
    std::string user, password;
    bool bracket, passwordAsked;
    std::string userItem, passwordItem;
  };
  // The name is 130 characters, so 2 * (130 + 1) = 262 bytes with the terminator.
  const std::string longName(130, 'n');  // 262 bytes wide: over the limit
  // With mode 0 or the flag clear, values are written without any validity test. Inside the
  // bracket, a refused name skips the password and empties both items, and a password holding 0x7F
  // empties both items.
  const Case cases[] = {
      {"mode off: no bracket, no validity test", 0, JC_AUTH_NO_SEND, "al:ice", "pw", false, true, "al:ice", Hex("pw")},
      {"flag clear: no bracket", 1, 0, "al:ice", "pw", false, true, "al:ice", Hex("pw")},
      {"authenticated, valid", 1, JC_AUTH_NO_SEND, "alice", "pw", true, true, "alice", Hex("pw")},
      {"authenticated, name refused: password skipped", 1, JC_AUTH_NO_SEND, "al:ice", "pw", true, false, "", ""},
      {"authenticated, name too long", 1, JC_AUTH_NO_SEND, longName, "pw", true, false, "", ""},
      {"authenticated, password refused: both emptied", 1, JC_AUTH_NO_SEND, "alice", "p\x7fw", true, true, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set(JC_CODE_AUTH_USER_NAME, c.user);
    set(JC_CODE_AUTH_PASSWORD, c.password);
    set_flags(c.flags);
    CfgSetItemValue(context_, item::kdmPrnFuncAuthenticationMode, c.authenticationMode);
    // Both items are set to "old" first, so that emptying them shows.
    set_text(item::wdmAuthenticationUserName, "old");
    set_text(item::wdmAuthenticationPassword, "old");
    EXPECT_EQ(query(kJobCodeAuthUserName | kJobCodeAuthPassword), 1);
    EXPECT_EQ(text(item::wdmAuthenticationUserName), c.userItem);
    EXPECT_EQ(text(item::wdmAuthenticationPassword), c.passwordItem);
    EXPECT_EQ(calls_of("GetValue 10 kind 125").empty(), !c.passwordAsked);
    std::vector<std::string> access;
    for (const std::string &line : calls_of("Access ")) access.push_back(line.substr(0, line.find(" ->")));
    std::vector<std::string> expected;
    // Any nonzero mode costs one Access pair to read the flags word. The bracket adds a second
    // pair, so mode 1 with the flag clear sees only one pair.
    if (c.authenticationMode != 0) expected = {"Access 2 0", "Access 0 2"};  // the flags word's read
    if (c.bracket) expected.insert(expected.end(), {"Access 2 0", "Access 0 2"});
    EXPECT_EQ(access, expected);
    EXPECT_TRUE(calls_of("Close with").empty()) << "the bracket is closed before the connection";
    expect_released();
    forget_calls();
  }
}

TEST_F(JobControlClient, ThePasswordIsConvertedInTheModeThePrinterAsksFor) {
  set(JC_CODE_AUTH_USER_NAME, "alice");
  set(JC_CODE_AUTH_PASSWORD, "secret");
  set(JC_CODE_AUTH_NETWORK_KEY, "key11");
  const auto opens = [] {
    std::vector<std::string> out;
    for (const std::string &line : calls_of("Conversion.Open ")) out.push_back(line.substr(0, line.find(" ->")));
    return out;
  };
  // Inside this void lambda, a failed ASSERT_EQ returns from the lambda only. The write goes
  // through an administered handle to the fixture printer.
  const auto secure = [](DWORD mode) {
    AdministeredPrinter admin(kFixturePrinter);
    ASSERT_EQ(SetPrinterDataW(admin.handle(), u"AuthenticationSecureMode", REG_DWORD,
                              reinterpret_cast<LPBYTE>(&mode), sizeof mode),
              0u);
  };

  // Plain (no printer data, or bit 0 clear), then encoded.
  for (const DWORD mode : {0u, 2u}) {
    // Mode 0 writes no printer data, and mode 2 has bit 0 clear. Both are answered as not secure,
    // open conversions 4 and then 1, and store the hex of the plain password.
    if (mode != 0) secure(mode);
    EXPECT_EQ(GrIsAuthenticationSecure(printer_), 0);
    EXPECT_EQ(query(kJobCodeAuthPassword), 1);
    EXPECT_EQ(opens(), (std::vector<std::string>{"Conversion.Open 4", "Conversion.Open 1"}));
    EXPECT_EQ(text(item::wdmAuthenticationPassword), Hex("secret"));
    forget_calls();
  }

  // Sealed for the printer with the network key and user name, then encoded.
  secure(3);
  // Mode 3 has bit 0 set, so the printer is secure and conversion 2 runs before conversion 1.
  EXPECT_EQ(GrIsAuthenticationSecure(printer_), 1);
  EXPECT_EQ(query(kJobCodeAuthPassword), 1);
  EXPECT_EQ(opens(), (std::vector<std::string>{"Conversion.Open 2", "Conversion.Open 1"}));
  EXPECT_EQ(calls_of("Conversion.Set 256 size 16 -> 0").size(), 1u);
  const std::string sealed = Unhex(text(item::wdmAuthenticationPassword));
  // The sealed bytes are the 24-byte nonce, the 6 bytes of "secret" and the 16-byte tag: 46 in
  // all.
  ASSERT_EQ(sealed.size(), crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + 6 + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  // The key is the unkeyed generic hash of the network key "key11", 32 bytes long.
  crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char *>("key11"), 5, nullptr, 0);
  unsigned char opened[16] = {};
  unsigned long long openedLength = 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(sealed.data());
  // The nonce is the first NPUBBYTES of the sealed bytes and the rest is ciphertext with its tag.
  // "alice" is the additional data, so decryption succeeds only with that key and user name.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                opened, &openedLength, nullptr, bytes + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                reinterpret_cast<const unsigned char *>("alice"), 5, bytes, key),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(opened), openedLength), "secret");
  forget_calls();

  // Without a network key the sealing refuses the identity: nothing made.
  set(JC_CODE_AUTH_NETWORK_KEY, "");
  // With the network key emptied and the item set to "old", only conversion 2 is opened, nothing
  // is encoded, and the item ends empty.
  set_text(item::wdmAuthenticationPassword, "old");
  EXPECT_EQ(query(kJobCodeAuthPassword), 1);
  EXPECT_EQ(opens(), (std::vector<std::string>{"Conversion.Open 2"}));
  EXPECT_EQ(text(item::wdmAuthenticationPassword), "");
  expect_released();
}

TEST_F(JobControlClient, NoPathLeavesTheLibraryLoadedOrTheSettingsChanged) {
  set(JC_CODE_USER_CODE, "U1");
  set(JC_CODE_AUTH_PASSWORD, "pw");
  struct Case {
    const char *name;
    CompanionMode mode;
    const char *failCall;  // the library call made to fail once
    const char *loggedOn;
    int asked;
    std::string userCode, password;
  };
  // Every case except "no conversion interface" that fails leaves both "keep" values. When only
  // the conversion interface fails, the user code is written but the password item is emptied.
  const Case cases[] = {
      {"working", CompanionMode::Working, nullptr, "user", 1, "U1", Hex("pw")},
      {"missing", CompanionMode::Missing, nullptr, "user", 0, "keep", "keep"},
      {"failing", CompanionMode::Failing, nullptr, "user", 0, "keep", "keep"},
      {"no user name", CompanionMode::Working, nullptr, "", 0, "keep", "keep"},
      {"connection refused", CompanionMode::Working, "Open", "user", 0, "keep", "keep"},
      {"no conversion interface", CompanionMode::Working, "JCGetInterface", "user", 1, "U1", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The companion is reinstalled in each case's mode, so one case's library does not carry into
    // the next.
    install_companion(library_, StandIn::JobControl, c.mode);
    use_platform_ini(std::string("[identity]\nuser_name = ") + c.loggedOn + "\n");
    // The second JCGetInterface asks for the conversion; Open is asked once.
    if (c.failCall != nullptr)
      PlatTestFailCall((std::string(PLAT_CALL_COMPANION) + "nrvjc64.dll!" + c.failCall).c_str(),
                       std::string(c.failCall) == "Open" ? 1 : 2, nullptr, ERROR_ACCESS_DENIED);
    // Both items hold "keep" before the query, so any path that writes nothing leaves them as they
    // were.
    set_text(item::kdmUserCode, "keep");
    set_text(item::wdmAuthenticationPassword, "keep");
    EXPECT_EQ(query(0x1 | kJobCodeAuthPassword), c.asked);
    EXPECT_EQ(text(item::kdmUserCode), c.userCode);
    EXPECT_EQ(text(item::wdmAuthenticationPassword), c.password);
    expect_released();
    forget_calls();
    // The companion's failing fault is reset after every case, so the Failing case does not affect
    // later ones.
    PlatTestSetFault((std::string(PLAT_FAULT_COMPANION_FAILING) + "nrvjc64.dll").c_str(), 0);
  }
}

TEST(JobControlFields, ClearingAndTextRules) {
  // Codes without an item answer as the library's size answer.
  for (const DWORD code : {0u, 12u, 256u, 258u}) EXPECT_EQ(GrClearJobField(nullptr, code), JC_SIZE_RETURNED) << code;
  // Code 9 refuses ':' and '"' but takes an empty text. Code 10 takes ':' but refuses 0x7F. The
  // bytes 0x82 0xA0 are refused for codes 9 and 10, and a tab is refused for code 11.
  const struct {
    const char *text;
    DWORD code;
    int valid;
  } cases[] = {
      {"alice", 9, 1},   {"al:ice", 9, 0}, {"a\"b", 9, 0},  {"al:ice", 10, 1}, {"", 9, 1},
      {"p\x7f", 10, 0},  {"\x82\xa0", 9, 0}, {"\x82\xa0", 10, 0}, {"tab\t", 11, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(GrIsValidJobText(c.text, c.code), c.valid) << c.text << " " << c.code;
  // A null text is never valid.
  EXPECT_EQ(GrIsValidJobText(nullptr, 9), 0);
}

}  // namespace
}  // namespace melv::test
