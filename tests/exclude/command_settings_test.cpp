// What a program prints with: a handle's job settings as command text (from
// which it takes the required commands it does not set) and the device mode
// they describe, on the model's own description.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../tools/jobsettings/command_names.hpp"
#include "command/command_text.hpp"
#include "command_fixture.hpp"
#include "core/item_ids.hpp"
#include "plat/devmode.h"

namespace melv::test {
namespace {

namespace item = melv::item;

class CommandSettings : public CommandFixture {
 protected:
  std::string settings(ExcHandle *handle) {
    int32_t needed = -1;
    if (CmdGetCommandSettings(handle, 0, nullptr, &needed) != 1) return "(no text)";
    std::vector<char> text(static_cast<size_t>(needed));
    if (CmdGetCommandSettings(handle, needed, text.data(), &needed) != 0 || text.back() != 0) return "(failed)";
    return text.data();
  }
  // Each line's name and value; a name twice or a line that does not parse
  // shows as "(bad)".
  static std::map<std::string, std::string> lines(const std::string &text) {
    std::map<std::string, std::string> out;
    for (const char *p = text.c_str(); *p;) {
      char name[kExcTokenBytes], value[kExcTokenBytes];
      const int n = ExcParseLine(p, name, value);
      if (n <= 0 || out.count(name)) return {{"(bad)", text}};
      out[name] = value;
      p += n;
    }
    return out;
  }
  DEVMODEW devmode(ExcHandle *handle) {
    std::vector<uint8_t> bytes(1236);
    int32_t needed = 0;
    EXPECT_EQ(CmdGetCommandDevmode(handle, static_cast<int32_t>(bytes.size()), bytes.data(), &needed), 0);
    DEVMODEW dm;
    std::memcpy(&dm, bytes.data(), sizeof dm);
    return dm;
  }
};

TEST_F(CommandSettings, TheTextGivesEachCommandOnceWithTheWordItHoldsNow) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  // Before a base: the printer's stored settings, the required ones among them.
  const auto stored = lines(settings(handle));
  for (const auto &[name, value] : std::map<std::string, std::string>{
           {"APLPAGESIZE", "A4"}, {"APLPAGELAYOUT", "PORTRAIT"}, {"PAPER", "SAME"}, {"TRAY", "ALL"},
           {"COPIES", "1"}, {"DUPLEX", "OFF"}}) {
    ASSERT_TRUE(stored.count(name)) << name << " missing from " << settings(handle);
    EXPECT_EQ(stored.at(name), value) << name;
  }
  ASSERT_EQ(CmdSetCommandBase(handle, (required_base() + pjl("COPIES", "3") + pjl("DUPLEX", "ON")).c_str(), nullptr), 0);
  const std::string keptText = kept(handle);
  const auto now = lines(settings(handle));
  EXPECT_EQ(now.at("COPIES"), "3");
  EXPECT_EQ(now.at("DUPLEX"), "ON");
  // Asking changes nothing of the handle.
  EXPECT_EQ(kept(handle), keptText);
  EXPECT_EQ(item(handle, item::dmCopies), 3);
  EXPECT_EQ(CmdGetCommandSettings(nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(CommandSettings, NumbersAreKeptUnderTheCommandsOwnNameThoughTheNodeWritesAnother) {
  // The copies node's job-header text names QTY; the program named COPIES.
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(CmdSetCommandBase(handle, (required_base() + pjl("COPIES", "3")).c_str(), nullptr), 0);
  EXPECT_NE(kept(handle).find("@PJL SET COPIES = 3 \r\n"), std::string::npos) << kept(handle);
  EXPECT_EQ(kept(handle).find("QTY"), std::string::npos) << kept(handle);
  EXPECT_EQ(CmdUpdateCommand(handle, pjl("COPIES", "12").c_str(), nullptr), 0);
  EXPECT_NE(kept(handle).find("@PJL SET COPIES = 12 \r\n"), std::string::npos) << kept(handle);
}

TEST_F(CommandSettings, TheDevmodeCarriesTheSettingsWithThePublicMembersDerivedFromThem) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  EXPECT_EQ(CmdGetCommandDevmode(handle, 0, nullptr, &needed), 1);
  EXPECT_EQ(needed, 1236);
  EXPECT_EQ(CmdGetCommandDevmode(nullptr, 1236, nullptr, &needed), -1);
  ASSERT_EQ(CmdSetCommandBase(handle, (required_base() + pjl("COPIES", "3") + pjl("DUPLEX", "ON")).c_str(), nullptr), 0);
  const int32_t duplexBefore = item(handle, item::dmDuplex);
  const DEVMODEW dm = devmode(handle);
  EXPECT_EQ(dm.dmCopies, 3);
  // Duplex chosen by its item: the public member says so too, or the job's
  // merge of the device mode would turn it off again.
  EXPECT_NE(dm.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_TRUE(dm.dmFields & DM_DUPLEX);
  EXPECT_EQ(item(handle, item::dmDuplex), duplexBefore) << "the handle's settings are left as they were";
  ASSERT_EQ(CmdUpdateCommand(handle, pjl("DUPLEX", "OFF").c_str(), nullptr), 0);
  EXPECT_EQ(devmode(handle).dmDuplex, DMDUP_SIMPLEX);
}

// The tools take a dependent setting's default whatever the setting it
// needs holds: each default they carry is a new printer's own value.
TEST_F(CommandSettings, TheDefaultsTheToolsCarryAreANewPrintersOwn) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  const std::map<std::string, std::string> own = lines(settings(handle));
  for (const jobsettings::Companion &companion : jobsettings::kCompanions) {
    if (companion.default_value == nullptr) continue;
    ASSERT_TRUE(own.count(companion.name)) << companion.name;
    EXPECT_EQ(own.at(companion.name), companion.default_value) << companion.name;
  }
}

}  // namespace
}  // namespace melv::test
