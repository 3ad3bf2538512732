// Settings files across processes: an export killed midway leaves the old
// or the new section whole, and processes building one printer's default
// settings at once never leave the default section half written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "core/item_ids.hpp"
#include "core/persistence/settings_files.hpp"
#include "settings_file_fixture.hpp"

namespace {

namespace item = melv::item;
using melv::test::Child;
using melv::test::KeyLines;
using melv::test::KeyValue;
using melv::test::Narrow;

// Collects a section's key names in file order, so the killed export's section can be compared
// with the reference by its layout alone while the values differ.
std::vector<std::string> Keys(const KeyLines &lines) {
  std::vector<std::string> keys;
  for (const auto &line : lines) keys.push_back(line.first);
  return keys;
}

class SettingsProcesses : public melv::test::SettingsFileFixture {};

TEST_F(SettingsProcesses, AnExportKilledMidwayLeavesTheOldOrTheNewSectionWhole) {
  const std::u16string path = file(u"shared.nst");
  set(item::dmCopies, 1);
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), kFileExport, ctx_), 1);
  const KeyLines reference = lines(path, driver());
  // The child is given a later point to be killed at in each round (wait_for receives 2, then 3,
  // then 4), so kills land at different stages of its export.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Child child(MELV_SETTINGS_CHILD, {"export", Narrow(path)});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for(static_cast<size_t>(2 + round))) << child.err();
    child.kill_now();
    child.finish();
    const KeyLines now = lines(path, driver());
    // The key list must equal the reference export's exactly: a section cut short or duplicated by
    // the kill would fail here.
    EXPECT_EQ(Keys(now), Keys(reference));
    const std::string copies = KeyValue(now, "dmCopies");
    // The reference holds 1, which is not accepted, so by the time wait_for returned the child had
    // already replaced the section at least once; either of its two values passes.
    EXPECT_TRUE(copies == "2" || copies == "3") << copies;
  }
}

TEST_F(SettingsProcesses, AWriteThatDiesLeavesTheFileAsItWas) {
  const std::u16string path = file(u"crash.nst");
  set(item::dmCopies, 1);
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), kFileUnfiltered | kFileExport, ctx_), 1);
  const std::string before = melv::test::get_file(path.c_str());
  for (const char *fault : {"1", "2"}) {
    SCOPED_TRACE(fault);
    const melv::test::Finished run = melv::test::run_program(MELV_SETTINGS_CHILD, {"crash", fault, Narrow(path)});
    EXPECT_EQ(run.code(), -1) << run.err;  // killed by its own write
    // The file must be byte for byte what the unfiltered export wrote, for both fault points.
    EXPECT_EQ(melv::test::get_file(path.c_str()), before);
  }
}

// Two builders and a watcher run at the same time against the same ini; each child's exit code and
// exact output are checked.
TEST_F(SettingsProcesses, TwoProcessesBuildingTheDefaultsNeverSeeHalfASection) {
  Child first(MELV_SETTINGS_CHILD, {"build", "4"});
  Child second(MELV_SETTINGS_CHILD, {"build", "4"});
  Child watcher(MELV_SETTINGS_CHILD, {"watch", "1500"});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(watcher.started());
  EXPECT_EQ(first.finish(), 0) << first.err();
  EXPECT_EQ(second.finish(), 0) << second.err();
  EXPECT_EQ(watcher.finish(), 0) << watcher.err();
  // Each builder was given 4 and must print four dots, and the watcher must print one; any other
  // output fails the test even when the exit code is 0.
  EXPECT_EQ(first.out(), "....");
  EXPECT_EQ(second.out(), "....");
  EXPECT_EQ(watcher.out(), ".");
  // After both builders end, the default section must carry the machine ID and a media charset
  // key, so neither run left it partly written.
  const KeyLines section = lines(ini_, printer() + ".DefaultSection");
  EXPECT_EQ(KeyValue(section, "kdmMachineID"), "90");
  EXPECT_NE(KeyValue(section, "wdmMedia16NameCharSet"), "<none>");
}

}  // namespace
