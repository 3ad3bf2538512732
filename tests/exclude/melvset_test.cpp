// melvset run as a program on a printer that melvspool added with the
// model's description: the listing, the settings as kept and the exit
// codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "refusing_description.hpp"

namespace {

namespace fs = std::filesystem;

melv::test::Finished melvset(std::vector<std::string> args) {
  return melv::test::run_program(MELV_SET_TOOL, std::move(args));
}

class Melvset : public ::testing::Test {
 protected:
  void SetUp() override { add("Kestro A", ""); }

  // A printer of the test driver's files with the description given (the
  // model's when empty).
  void add(const std::string &printer, const std::string &description) {
    const fs::path driver = melv::test::root() / "host" / "driver";
    fs::create_directories(driver);
    for (const auto &file : fs::directory_iterator(MELV_SPOOL_DRIVER))
      fs::copy(file.path(), driver / file.path().filename(), fs::copy_options::overwrite_existing);
    if (description.empty())
      fs::copy(MELV_MODEL_DESCRIPTION, driver / "kestro.mdd", fs::copy_options::overwrite_existing);
    else
      melv::test::write_file("host/driver/kestro.mdd", description);
    const auto added = melv::test::run_program(MELV_SPOOL_TOOL, {"add", printer, "--driver-dir", driver.string()});
    ASSERT_EQ(added.code(), 0) << added.err;
  }
};

TEST_F(Melvset, ListsTheWordsOfEachJobCommand) {
  const auto listed = melvset({"Kestro A", "-l"});
  EXPECT_EQ(listed.code(), 0) << listed.err;
  EXPECT_NE(listed.out.find("\nDUPLEX: ON OFF\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("option DUPLEX: ON OFF\n"), std::string::npos) << listed.out;
}

TEST_F(Melvset, KeepsTheSettingsAndMarksTheChosenWords) {
  const auto set = melvset({"Kestro A", "-o", "APLPAGESIZE=A4", "-o", "APLPAGELAYOUT=PORTRAIT", "-o", "PAPER=SAME",
                            "-o", "TRAY=ALL", "-o", "DUPLEX=ON", "-l"});
  EXPECT_EQ(set.code(), 0) << set.err;
  EXPECT_EQ(set.out.rfind("APLPAGESIZE=A4\nAPLPAGELAYOUT=PORTRAIT\nPAPER=SAME\nTRAY=ALL\nDUPLEX=ON\n", 0), 0u) << set.out;
  EXPECT_NE(set.out.find("\nDUPLEX: ON* OFF\n"), std::string::npos) << set.out;
}

TEST_F(Melvset, ReportsWhatTheRulesChangedAndRefusals) {
  const std::vector<std::string> required = {"-o", "APLPAGESIZE=A4", "-o", "APLPAGELAYOUT=PORTRAIT", "-o",
                                             "PAPER=SAME", "-o", "TRAY=ALL"};
  std::vector<std::string> args = {"Kestro A"};
  args.insert(args.end(), required.begin(), required.end());
  args.insert(args.end(), {"-o", "TRAY=TRAY9"});
  const auto changed = melvset(args);
  EXPECT_EQ(changed.code(), 1) << changed.err;
  EXPECT_EQ(changed.out.rfind("changed: TRAY=ALL\n", 0), 0u) << changed.out;

  const auto without_tray = melvset({"Kestro A", "-o", "APLPAGESIZE=A4", "-o", "PAPER=SAME"});
  EXPECT_EQ(without_tray.code(), 2);
  EXPECT_EQ(without_tray.err, "melvset: the settings need APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY\n");
  const auto malformed = melvset({"Kestro A", "-o", "APLPAGESIZE=A 4"});
  EXPECT_EQ(malformed.code(), 2);
  EXPECT_NE(malformed.err.find("not a command the driver can read"), std::string::npos) << malformed.err;
  const auto unknown = melvset({"No Such Printer"});
  EXPECT_EQ(unknown.code(), 3);
  EXPECT_EQ(unknown.err, "melvset: No Such Printer: no such printer\n");
  EXPECT_EQ(melvset({"Kestro A", "-o", "=A4"}).code(), 2);
  EXPECT_EQ(melvset({}).code(), 2);
}

// A printer whose spooler record was damaged is reported as such, not as a
// printer that does not exist.
TEST_F(Melvset, ADamagedPrinterIsNotNoSuchPrinter) {
  const fs::path record = melv::test::root() / "spooler/printers/KESTRO%0020A.printer";
  std::string bytes = melv::test::read_file(record);
  ASSERT_FALSE(bytes.empty());
  bytes.insert(bytes.find('\n') + 1, "damage\n");
  melv::test::write_file(fs::relative(record, melv::test::root()), bytes);
  const auto damaged = melvset({"Kestro A"});
  EXPECT_EQ(damaged.code(), 3);
  EXPECT_NE(damaged.err.find("Kestro A: the spooler's record of this printer is damaged"), std::string::npos)
      << damaged.err;
  EXPECT_EQ(damaged.err.find("no such printer"), std::string::npos) << damaged.err;
}

TEST_F(Melvset, ARuleTurningNupOffShowsInTheChanges) {
  melv::test::run_program(MELV_SPOOL_TOOL, {"remove", "Kestro A"});
  add("Kestro A", melv::test::description_refusing_nup());
  const auto set = melvset({"Kestro A", "-o", "APLPAGESIZE=A4", "-o", "APLPAGELAYOUT=PORTRAIT", "-o", "PAPER=SAME",
                            "-o", "TRAY=ALL", "-o", "NUP=OFF", "-o", "NUP=4IN1P1"});
  EXPECT_EQ(set.code(), 1) << set.err;
  EXPECT_EQ(set.out, "changed: NUP=OFF\nAPLPAGESIZE=A4\nAPLPAGELAYOUT=PORTRAIT\nPAPER=SAME\nTRAY=ALL\nNUP=OFF\n");
}

}  // namespace
