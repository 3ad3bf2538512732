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

TEST_F(Melvset, ListsEveryJobCommandWithWhatItSetsAndItsWords) {
  const auto listed = melvset({"Kestro A", "-l"});
  EXPECT_EQ(listed.code(), 0) << listed.err;
  // Every command that has a current value has it marked, the resolutions
  // and the feed direction too; a value that would be refused is in
  // parentheses, with the reason below.
  for (const char *line : {"\nDUPLEX (two-sided printing): ON OFF*\n", "\nCOPIES (number of copies): 1-999 = 1\n",
                           "\nAPLPAGELAYOUT (orientation): PORTRAIT* LANDSCAPE\n", "\noption DUPLEX: ON OFF\n",
                           "\nDSTRESOLUTIONH (printer's vertical resolution): 600* (1200)\n"
                           "    1200: needs SRCRESOLUTIONH=1200\n",
                           "\nSRCRESOLUTIONW (document's horizontal resolution): 600* 1200\n",
                           "\nFORCEFEED (feed direction for finishing): (SEF) (LEF) ALL*\n"
                           "    SEF, LEF: not taken: the feed direction follows stapling and punching, which no job "
                           "setting of this printer asks for\n",
                           "\nCOLLATE (sorting of the copies): OFF*\n"})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << " in\n" << listed.out;
  // Every job command of the tables has its line, offered values or not.
  size_t commands = 0;
  for (size_t at = listed.out.find(" ("); at != std::string::npos; at = listed.out.find(" (", at + 1))
    commands += listed.out.find("):", at) < listed.out.find('\n', at);
  EXPECT_EQ(commands, 25u) << listed.out;
}

// Each value of the list is tried with the settings given: one in
// parentheses would be refused with them, for the reason on the line below.
TEST_F(Melvset, TheListJudgesEachValueWithTheSettingsGiven) {
  const struct {
    std::vector<std::string> settings;
    std::vector<const char *> lines;
  } cases[] = {
      {{"BINDING=LEFT", "FORCEFEED=ALL"},
       {"\nBINDING (binding edge of two-sided printing): LEFT* (RIGHT) (TOP)\n    RIGHT, TOP: needs DUPLEX=ON\n",
        "\nFORCEFEED (feed direction for finishing): (SEF) (LEF) ALL*\n"}},
      {{"DUPLEX=ON"},
       {"\nBINDING (binding edge of two-sided printing): LEFT* RIGHT TOP\n",
        "\nSIMPLEXBINDING (binding edge of one-sided printing): (LEFT) (RIGHT) TOP* (BOTTOM)\n"
        "    LEFT, RIGHT, BOTTOM: needs DUPLEX=OFF\n",
        " LETTERHEAD (LABELS) (TRANSPARENCY) THICK ", "\n    LABELS, TRANSPARENCY: not with DUPLEX=ON\n"}},
      {{"SCALETYPE=PAPERSCALE"},
       {"\nPAPERSCALEH (vertical scale, percent): 20-400 = 100\n",
        "\nAPLPAGESIZE (paper size of the document's pages): (A0) (A1) (A2) A3 A4* A5 (A6) "}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"Kestro A", "-l"};
    for (const std::string &s : c.settings) args.insert(args.end(), {"-o", s});
    const auto listed = melvset(args);
    EXPECT_EQ(listed.code(), 0) << listed.err;
    for (const char *line : c.lines) EXPECT_NE(listed.out.find(line), std::string::npos) << line << " in\n" << listed.out;
  }
  // The output tray the printer offers none of is no setting in force.
  const auto own = melvset({"Kestro A"});
  EXPECT_EQ(own.out.find("OUTBIN"), std::string::npos) << own.out;
}

TEST_F(Melvset, TakesTheRequiredCommandsItIsNotGivenFromThePrinter) {
  const auto set = melvset({"Kestro A", "-o", "duplex=on", "-l"});
  EXPECT_EQ(set.code(), 0) << set.err;
  EXPECT_EQ(set.out.rfind("APLPAGESIZE=A4\nAPLPAGELAYOUT=PORTRAIT\nPAPER=SAME\nTRAY=ALL\nDUPLEX=ON\n", 0), 0u) << set.out;
  EXPECT_NE(set.out.find("\nDUPLEX (two-sided printing): ON* OFF\n"), std::string::npos) << set.out;
  // Without settings: the printer's own.
  const auto own = melvset({"Kestro A"});
  EXPECT_EQ(own.code(), 0) << own.err;
  EXPECT_NE(own.out.find("\nDUPLEX=OFF\n"), std::string::npos) << own.out;
}

TEST_F(Melvset, EachBadNameOrValueHasOneMessage) {
  const struct {
    std::vector<std::string> settings;
    std::string err;
  } cases[] = {
      {{"FROB=1"}, "melvset: FROB: no such setting\n"},
      {{"COPIES=abc"}, "melvset: COPIES=abc: not a number\n"},
      {{"COPIES=2.5"}, "melvset: COPIES=2.5: not a whole number\n"},
      {{"COPIES=5000"}, "melvset: COPIES=5000: the printer allows 1-999\n"},
      {{"DUPLEX=MAYBE"}, "melvset: DUPLEX=MAYBE: allowed values are ON, OFF\n"},
      {{"TRAY=TRAY9"}, "melvset: TRAY=TRAY9: allowed values are ALL, TRAY1, MULTI\n"},
      {{"OUTBIN=UPPER"}, "melvset: OUTBIN=UPPER: this printer offers no output tray (OUTBIN) to choose\n"},
      {{"FROB=1", "COPIES=0"}, "melvset: FROB: no such setting\nmelvset: COPIES=0: the printer allows 1-999\n"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"Kestro A", "--save"};
    for (const std::string &s : c.settings) args.insert(args.end(), {"-o", s});
    const auto refused = melvset(args);
    EXPECT_EQ(refused.code(), 1) << c.err;
    EXPECT_EQ(refused.err, c.err);
    EXPECT_EQ(refused.out, "");
  }
}

// A value the printer takes only with another setting is refused naming
// it; one its description does not offer is refused as one the printer does
// not have.
TEST_F(Melvset, ARefusalNamesWhatTheValueNeeds) {
  const struct {
    std::vector<std::string> settings;
    std::string err;
  } cases[] = {
      {{"DSTRESOLUTIONH=1200"}, "melvset: DSTRESOLUTIONH=1200 needs SRCRESOLUTIONH=1200\n"},
      {{"SCALETYPE=OFF", "PAPERSCALEW=50"}, "melvset: PAPERSCALEW=50 needs SCALETYPE=PAPERSCALE\n"},
      {{"BINDING=TOP"}, "melvset: BINDING=TOP needs DUPLEX=ON\n"},
      {{"APLPAGESIZE=A6"}, "melvset: APLPAGESIZE=A6: A6 is not a paper of this printer\n"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"Kestro A"};
    for (const std::string &s : c.settings) args.insert(args.end(), {"-o", s});
    const auto refused = melvset(args);
    EXPECT_EQ(refused.code(), 1) << c.err;
    EXPECT_EQ(refused.err, c.err);
  }
  const auto together = melvset({"Kestro A", "-o", "DSTRESOLUTIONH=1200", "-o", "DSTRESOLUTIONW=1200", "-o",
                                 "SRCRESOLUTIONH=1200", "-o", "SRCRESOLUTIONW=1200"});
  EXPECT_EQ(together.code(), 0) << together.err;
}

TEST_F(Melvset, UsageAndPrinterFaults) {
  const auto unknown = melvset({"No Such Printer"});
  EXPECT_EQ(unknown.code(), 3);
  EXPECT_EQ(unknown.err, "melvset: No Such Printer: no such printer\n");
  EXPECT_EQ(melvset({"Kestro A", "-o", "=A4"}).code(), 2);
  EXPECT_EQ(melvset({"Kestro A", "-o", "COPIES"}).code(), 2);
  EXPECT_EQ(melvset({}).code(), 2);
  // The test driver's user-interface library is a stand-in of a few bytes:
  // the defaults cannot be kept through it, and nothing is written.
  const auto save = melvset({"Kestro A", "--save", "-o", "COPIES=2"});
  EXPECT_EQ(save.code(), 3);
  EXPECT_NE(save.err.find("Kestro A: cannot save the defaults: its driver's user-interface library cannot be loaded"),
            std::string::npos)
      << save.err;
  EXPECT_NE(melvset({"Kestro A"}).out.find("\nCOPIES=1\n"), std::string::npos);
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
  EXPECT_NE(damaged.err.find(record.string() + ": the spooler's record of printer 'Kestro A' is damaged"), std::string::npos)
      << damaged.err;
  EXPECT_EQ(damaged.err.find("no such printer"), std::string::npos) << damaged.err;
}

TEST_F(Melvset, ARuleTurningNupOffShowsInTheChangesAndNothingIsSaved) {
  melv::test::run_program(MELV_SPOOL_TOOL, {"remove", "Kestro A"});
  add("Kestro A", melv::test::description_refusing_nup());
  const auto set = melvset({"Kestro A", "--save", "-o", "NUP=OFF", "-o", "NUP=4IN1P1"});
  EXPECT_EQ(set.code(), 1) << set.err;
  EXPECT_EQ(set.out, "changed: NUP=OFF\nAPLPAGESIZE=A4\nAPLPAGELAYOUT=PORTRAIT\nPAPER=SAME\nTRAY=ALL\nNUP=OFF\n");
  EXPECT_EQ(set.err,
            "melvset: NUP=4IN1P1: a rule of the printer's description sets NUP=OFF, whatever one other setting is "
            "changed\n"
            "melvset: Kestro A: nothing saved: the rules did not take every setting as given\n");
}

}  // namespace
