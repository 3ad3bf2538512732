// Device profiles: the project's own parse, damaged ones are refused with
// every problem named, and switching the power keeps every other line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion_helpers.hpp"
#include "device_profile.hpp"
#include "fresh_root.hpp"

namespace {

using melv::bidi::DeviceProfile;
using melv::bidi::parse_device_profile;

constexpr const char *kMinimal = "[Printer]\nModel = VARNEL strata 720N\n";
constexpr char kWithNul[] = "[Versions]\nSystem = 1\0 2\n";

// Each project profile must parse and yield the model, the tray count, the options in their order
// and the number of custom media.
TEST(DeviceProfiles, TheProjectsProfilesDescribeTheirConfigurations) {
  const struct {
    const char *name;
    size_t trays;
    std::vector<uint32_t> options;
    size_t media;
  } cases[] = {
      {"base", 2, {16}, 0},
      {"duplex-lct-stapler", 5, {1, 3, 132, 16}, 0},
      {"booklet", 3, {1, 137, 138}, 0},
      {"custom-media", 3, {1}, 3},
  };
  for (const auto &c : cases) {
    DeviceProfile profile;
    std::vector<std::string> problems;
    ASSERT_TRUE(parse_device_profile(melv::test::project_profile(c.name), profile, problems))
        << c.name << ": " << (problems.empty() ? "" : problems[0]);
    EXPECT_EQ(profile.model, u"VARNEL strata 720N") << c.name;
    EXPECT_EQ(profile.trays.size(), c.trays) << c.name;
    EXPECT_EQ(profile.options, c.options) << c.name;
    EXPECT_EQ(profile.media.size(), c.media) << c.name;
  }
  DeviceProfile media;
  std::vector<std::string> problems;
  ASSERT_TRUE(parse_device_profile(melv::test::project_profile("custom-media"), media, problems));
  EXPECT_EQ(media.media[1].name, "Recycled, blue");  // a name may hold commas
  EXPECT_EQ(media.media[1].code, 101u);
}

TEST(DeviceProfiles, DamagedProfilesAreRefusedWithEveryProblem) {
  // Each case should give exactly the listed problems, in order. The limits lie just past the
  // edge: 4194304 is one above 4194303, 33 characters one above 32, and 70000 bytes above 65536.
  // The last case shows parsing goes on after the first problem.
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> problems;  // each a part of one message, in order
  } cases[] = {
      {"no model", "[Printer]\nPower = on\n", {"Model is missing"}},
      {"unknown section", std::string(kMinimal) + "[Toner]\nLevel = 3\n", {"3: unknown section [Toner]"}},
      {"unknown key", std::string(kMinimal) + "Colour = 1\n", {"3: Colour: unknown key in [Printer]"}},
      {"a key twice", std::string(kMinimal) + "Model = other\n", {"3: Model is given twice"}},
      {"a power word", std::string(kMinimal) + "Power = maybe\n", {"'maybe' is not on, off or unreachable"}},
      {"a number too big", std::string(kMinimal) + "[Memory]\nMegabytes = 4194304\n", {"is not a number from 1 to 4194303"}},
      {"a memory type", std::string(kMinimal) + "[Memory]\nType = 3\n", {"Type: '3' is not a number from 1 to 2"}},
      {"a gap in the trays", std::string(kMinimal) + "[Trays]\nTray1 = 3, 9, 1, 0\nTray3 = 4, 9, 1, 0\n",
       {"expected Tray2"}},
      {"a tray of three fields", std::string(kMinimal) + "[Trays]\nTray1 = 3, 9, 1\n", {"expected key, paper code"}},
      {"a tray of words", std::string(kMinimal) + "[Trays]\nTray1 = 3, A4, 1, 0\n", {"'A4' is not a number"}},
      {"a long model", "[Printer]\nModel = " + std::string(33, 'M') + "\n", {"1 to 32 characters"}},
      {"a medium without name", std::string(kMinimal) + "[CustomMedia]\nMedia1 = 100, 0,\n", {"needs a name"}},
      {"a name the code page lacks", std::string(kMinimal) + "[CustomMedia]\nMedia1 = 100, 0, \xE7\xB4\x99\n",
       {"ANSI code page"}},
      {"not UTF-8", std::string(kMinimal) + "[Versions]\nSystem = \xFF\xFE\n", {"4: not UTF-8 text"}},
      {"a NUL byte", std::string(kMinimal) + std::string(kWithNul, sizeof kWithNul - 1), {"4: a NUL byte"}},
      {"an entry before a section", "Model = x\n[Printer]\nModel = y\n", {"1: an entry before the first section"}},
      {"too large", std::string(kMinimal) + std::string(70000, ';'), {"more than 65536"}},
      {"two problems at once", std::string(kMinimal) + "Power = soon\n[Memory]\nType = 9\n",
       {"Power", "Type"}},
  };
  for (const auto &c : cases) {
    DeviceProfile profile;
    std::vector<std::string> problems;
    EXPECT_FALSE(parse_device_profile(c.text, profile, problems)) << c.what;
    // The counts are checked first, and a mismatch ends the test, so the loop below never indexes
    // past c.problems.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
    for (size_t i = 0; i < problems.size(); ++i)
      EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << c.what << ": " << problems[i];
  }
}

// An existing Power line is replaced and its trailing comment dropped, while CRLF endings and all
// other lines are kept. A missing one is added right after the [Printer] header. A final line
// without an end gets a newline.
TEST(DeviceProfiles, PowerIsSwitchedInPlace) {
  const struct {
    const char *what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"replaced", "; mine\r\n[Printer]\r\nModel = M\r\nPower = on ; said so\r\n[Memory]\r\nType = 1\r\n",
       "; mine\r\n[Printer]\r\nModel = M\r\nPower = off\r\n[Memory]\r\nType = 1\r\n"},
      {"added after the header", "[Printer]\nModel = M\n", "[Printer]\nPower = off\nModel = M\n"},
      {"the last line without its end", "[Printer]\nModel = M\nPower = on", "[Printer]\nModel = M\nPower = off\n"},
  };
  for (const auto &c : cases) {
    std::string out;
    std::vector<std::string> problems;
    ASSERT_TRUE(melv::bidi::with_power(c.text, "off", out, problems)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
  std::string out;
  std::vector<std::string> problems;
  // This input lacks Model, the problem in the "no model" case, and with_power refuses it with at
  // least one problem named.
  EXPECT_FALSE(melv::bidi::with_power("[Printer]\nPower = on\n", "off", out, problems));
  EXPECT_FALSE(problems.empty());
}

TEST(DeviceProfiles, EachPrinterNameHasOneFileThatStaysInItsFolder) {
  const std::string plain = melv::bidi::device_profile_file(u"Kestro A");
  // The file name is the printer name in lower case, so names that differ only in case share one
  // file.
  EXPECT_EQ(plain, (melv::test::root() / "devices/kestro a.ini").string());
  EXPECT_EQ(melv::bidi::device_profile_file(u"KESTRO a"), plain);
  const std::string connection = melv::bidi::device_profile_file(u"\\\\srv\\..\\x/y");
  // Backslashes, dots and slashes become %00 plus four hex digits. As a result, ".." and path
  // separators stay inside devices/ as part of the file name.
  EXPECT_EQ(connection, (melv::test::root() / "devices/%005C%005Csrv%005C%002E%002E%005Cx%002Fy.ini").string());
}

}  // namespace
