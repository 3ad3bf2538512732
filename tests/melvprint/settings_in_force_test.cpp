// What melvset lists as a setting in force is what a job prints. A setting
// that applies only with another (the booklet and the binding edge with
// two-sided printing, the N-up frame with N-up, the scale with scaling)
// stays saved when that other is turned off, as the pages keep it in their
// greyed control, and is listed as not in force with what it needs: the job
// leaves it out. Its default given with the change is taken in either
// order. A new binding edge keeps the booklet, and a rule that turns
// two-sided printing off names what it took out of force.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fresh_root.hpp"
#include "mini_pdf.hpp"
#include "print_support.hpp"

namespace melv::test {
namespace {
namespace settings_in_force_test {

constexpr const char *kPrinter = "Kestro MELV";

Finished Melvset(std::vector<std::string> args) {
  args.insert(args.begin(), kPrinter);
  return run_program(MELV_TOOL_MELVSET, args);
}

bool HasLine(const std::string &text, const std::string &line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The values `melvset -l` names under a command's line with a reason that
// starts so.
std::vector<std::string> ListedWith(const std::string &list, const std::string &command, const std::string &reason) {
  std::vector<std::string> values;
  std::istringstream in(list);
  bool under = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("    ")) {
      under = line.starts_with(command + " (");
      continue;
    }
    const size_t colon = line.find(": ");
    if (!under || colon == std::string::npos || line.compare(colon + 2, reason.size(), reason) != 0) continue;
    std::istringstream words(line.substr(4, colon - 4));
    for (std::string word; std::getline(words >> std::ws, word, ',');) values.push_back(word);
  }
  return values;
}

class SettingsInForce : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("page.pdf", MiniPdf("0 0 0 rg 28.3465 28.3465 28.3465 28.3465 re f"));
    // The first job sets melvprint's own printer up in the root.
    const PrintRun first = PrintVectorJob("first.melv", {});
    ASSERT_EQ(first.exit, 0) << first.err;
  }
};

TEST_F(SettingsInForce, ASettingWithoutWhatItNeedsIsListedAsTheJobLeavesIt) {
  const struct {
    const char *needs, *off;  // what the setting needs, and that turned off
    const char *name, *value, *default_value;
    const char *why;
  } cases[] = {
      {"DUPLEX=ON", "DUPLEX=OFF", "BOOKLET", "BOOKLETF", "OFF", "needs DUPLEX=ON"},
      {"DUPLEX=ON", "DUPLEX=OFF", "BINDING", "RIGHT", "LEFT", "needs DUPLEX=ON"},
      {"NUP=4IN1P1", "NUP=OFF", "NUPENCLOSURE", "OFF", "CHAINSTITCH", "needs NUP other than OFF"},
      {"SCALETYPE=PAPERSCALE", "SCALETYPE=OFF", "PAPERSCALEW", "50", "100", "needs SCALETYPE=PAPERSCALE"},
  };
  for (const auto &c : cases) {
    const std::string setting = std::string(c.name) + "=" + c.value;
    const std::string reset = std::string(c.name) + "=" + c.default_value;
    const std::string idle = "not in force: " + setting + " (" + c.why + ")";
    const std::string job_line = std::string("@PJL SET ") + c.name + " = ";
    SCOPED_TRACE(setting);
    // Saved with what it needs: in force, and in the job.
    const Finished saved = Melvset({"--save", "-o", c.needs, "-o", setting});
    ASSERT_EQ(saved.code(), 0) << saved.err;
    EXPECT_TRUE(HasLine(Melvset({}).out, setting));
    ASSERT_EQ(PrintVectorJob("on.melv", {}).exit, 0);
    EXPECT_NE(JobPjl("on.melv").find(job_line + c.value), std::string::npos) << JobPjl("on.melv");
    // What it needs turned off: kept, not in force, and out of the job.
    const Finished off = Melvset({"--save", "-o", c.off});
    ASSERT_EQ(off.code(), 0) << off.err;
    EXPECT_TRUE(HasLine(off.out, idle)) << off.out;
    const std::string listed = Melvset({}).out;
    EXPECT_FALSE(HasLine(listed, setting)) << listed;
    EXPECT_TRUE(HasLine(listed, idle)) << listed;
    const std::vector<std::string> idle_values =
        ListedWith(Melvset({"-l"}).out, c.name, "not in force (" + std::string(c.why) + ")");
    EXPECT_NE(std::find(idle_values.begin(), idle_values.end(), c.value), idle_values.end());
    ASSERT_EQ(PrintVectorJob("off.melv", {}).exit, 0);
    EXPECT_EQ(JobPjl("off.melv").find(job_line), std::string::npos) << JobPjl("off.melv");
    // Turned off again together with the setting's default, in either
    // order: taken alike, and saved so for the next case.
    ASSERT_EQ(Melvset({"--save", "-o", c.needs, "-o", setting}).code(), 0);
    const Finished forwards = Melvset({"-o", c.off, "-o", reset});
    const Finished backwards = Melvset({"-o", reset, "-o", c.off});
    EXPECT_EQ(forwards.code(), 0) << forwards.err;
    EXPECT_EQ(backwards.code(), 0) << backwards.err;
    EXPECT_EQ(forwards.out, backwards.out);
    const Finished put_back = Melvset({"--save", "-o", reset, "-o", c.off});
    ASSERT_EQ(put_back.code(), 0) << put_back.err;
    EXPECT_TRUE(HasLine(Melvset({}).out, "not in force: " + reset + " (" + c.why + ")"));
  }
}

// A booklet bound at the top stays a booklet; labels turn two-sided
// printing off, and melvset and melvprint both say the booklet went out of
// force with it, as the job shows.
TEST_F(SettingsInForce, WhatBecameOfTheBookletIsSaidAlikeAndIsTheJobs) {
  ASSERT_EQ(Melvset({"--save", "-o", "DUPLEX=ON", "-o", "BOOKLET=BOOKLETF"}).code(), 0);
  const PrintRun bound = PrintVectorJob("top.melv", {"-o", "BINDING=TOP"});
  ASSERT_EQ(bound.exit, 0) << bound.err;
  EXPECT_EQ(bound.err.find("BOOKLET"), std::string::npos) << bound.err;
  const std::string top = JobPjl("top.melv");
  EXPECT_NE(top.find("@PJL SET BINDING = TOP "), std::string::npos) << top;
  EXPECT_NE(top.find("@PJL SET BOOKLET = BOOKLETF"), std::string::npos) << top;
  const char *idle = "not in force: BOOKLET=BOOKLETF (needs DUPLEX=ON)";
  const Finished labels = Melvset({"-o", "MEDIATYPE=LABELS"});
  EXPECT_EQ(labels.code(), 0) << labels.err;
  EXPECT_TRUE(HasLine(labels.out, "changed: DUPLEX=OFF")) << labels.out;
  EXPECT_TRUE(HasLine(labels.out, idle)) << labels.out;
  const PrintRun printed = PrintVectorJob("labels.melv", {"-o", "MEDIATYPE=LABELS"});
  ASSERT_EQ(printed.exit, 0) << printed.err;
  const std::vector<std::string> notes = ToolMessages(printed.err);
  EXPECT_NE(std::find(notes.begin(), notes.end(), "melvprint: the printer's rules set DUPLEX=OFF"), notes.end())
      << printed.err;
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::string("melvprint: ") + idle), notes.end()) << printed.err;
  EXPECT_EQ(JobPjl("labels.melv").find("BOOKLET"), std::string::npos);
}

// The pages keep such a setting too, their control greyed: the summary of
// the settings leaves it out as melvset's listing does, and the controls
// still hold it.
TEST_F(SettingsInForce, ThePagesKeepWhatMelvsetListsAsNotInForce) {
  const auto drawn = [](const std::string &folder) {
    const Finished pages = run_program(MELV_TOOL_MELVPAGES, {(root() / folder).string(), "--printer", kPrinter});
    EXPECT_EQ(pages.code(), 0) << pages.err;
    return read_file(root() / folder / "controls.tsv");
  };
  // A control's row: page, control id, then what it shows.
  const auto row = [](const std::string &controls, const std::string &control) {
    const size_t at = controls.find("\n" + control + "\t");
    return at == std::string::npos ? std::string() : controls.substr(at + 1, controls.find('\n', at + 1) - at - 1);
  };
  const char *kDuplexType = "1003\t2087", *kBorder = "1003\t3323", *kSummary = "1007\t2148";
  ASSERT_EQ(Melvset({"--save", "-o", "DUPLEX=ON", "-o", "BOOKLET=BOOKLETF", "-o", "NUP=4IN1P1", "-o", "NUPENCLOSURE=OFF"})
                .code(),
            0);
  const std::string on = drawn("on");
  EXPECT_NE(row(on, kSummary).find("Booklet F"), std::string::npos) << row(on, kSummary);
  EXPECT_NE(row(on, kSummary).find("Border: No border"), std::string::npos) << row(on, kSummary);
  ASSERT_EQ(Melvset({"--save", "-o", "DUPLEX=OFF", "-o", "NUP=OFF"}).code(), 0);
  const std::string off = drawn("off");
  const std::string summary = row(off, kSummary);
  EXPECT_NE(summary.find("Two-sided: Off"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Booklet"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Border"), std::string::npos) << summary;
  for (const char *control : {kDuplexType, kBorder}) {
    EXPECT_FALSE(row(off, control).empty()) << control;
    EXPECT_EQ(row(off, control), row(on, control)) << "the pages keep the setting";
  }
  const std::string listed = Melvset({}).out;
  EXPECT_TRUE(HasLine(listed, "not in force: BOOKLET=BOOKLETF (needs DUPLEX=ON)")) << listed;
  EXPECT_TRUE(HasLine(listed, "not in force: NUPENCLOSURE=OFF (needs NUP other than OFF)")) << listed;
}

}  // namespace settings_in_force_test
}  // namespace
}  // namespace melv::test
