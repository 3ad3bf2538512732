// The melvdesc checker: its output and exit codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli.hpp"
#include "description_helpers.hpp"
#include "fresh_root.hpp"

namespace melv::test {
namespace {

struct Outcome {
  int exit;
  std::string out;
  std::string err;
};

Outcome melvdesc(const std::vector<std::string> &args) {
  std::ostringstream out, err;
  const int exit = desc::run(args, out, err);
  return {exit, out.str(), err.str()};
}

// A file of the test's root with the given text; its host path.
std::string description_file(const char *name, const std::string &text) {
  write_file(name, text);
  return (root() / name).string();
}

TEST(Melvdesc, ACleanDescription) {
  const std::string file = std::string(MELV_DESCRIPTION_FIXTURES) + "/declarations.mdd";
  const Outcome run = melvdesc({file});
  EXPECT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_EQ(run.out, file + ": 8 nodes, 6 choices, 2 rules, 0 command groups; 0 problems\n");
  EXPECT_EQ(run.err, "");
}

TEST(Melvdesc, EveryProblemWithItsLine) {
  const std::string file = description_file(
      "misspelt.mdd",
      "*OpenUI *MVX_dmOrientaton: PickOne\n"
      "*OpenUI *MVX_dmOrientation: PickOne\n"
      "*MVX_dmOrientation IDS_ORIENTATION_PORTRAT: \"P\"\n"
      "*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"(L\"\n"
      "*CloseUI: *MVX_dmOrientation\n"
      "*Judge 1: MVX_dmOrientation == IDS_ORIENTATION_PORTRAT\n"
      "*Judge 2: MVX_dmOrientation == IDS_ORIENTATION_LANDSCAPE");
  const Outcome run = melvdesc({file});
  EXPECT_EQ(run.exit, 3);
  EXPECT_EQ(run.out, file + ":1: 'MVX_dmOrientaton' is no item keyword; OpenUI skipped\n" + file +
                         ":3: 'IDS_ORIENTATION_PORTRAT' is no value name; choice skipped\n" + file +
                         ":4: malformed statement: parentheses and braces are not allowed inside a quoted text\n" +
                         file + ":6: condition skipped: 'IDS_ORIENTATION_PORTRAT' is no item keyword, value name or "
                                "earlier Judge name\n" +
                         file + ":7: the file ends before the statement's line end; the statement is dropped\n" + file +
                         ": 1 node, 0 choices, 0 rules, 0 command groups; 5 problems\n");
}

// The file's own bytes in a message cannot reach the terminal as they are.
TEST(Melvdesc, MessagesEscapeTheFilesBytes) {
  const std::string file = description_file(
      "escape.mdd", "*OpenUI *MVX_dmOrientation: PickOne\n*DefaultMVX_dmOrientation: A\x1b[2J\xe9\n");
  const Outcome run = melvdesc({file});
  EXPECT_EQ(run.exit, 3);
  EXPECT_NE(run.out.find(file + ":2: Default 'A\\x1b[2J\\xe9' is no value name"), std::string::npos) << run.out;
}

TEST(Melvdesc, DumpsTheCompiledDescription) {
  const std::string file = std::string(MELV_DESCRIPTION_FIXTURES) + "/rules.mdd";
  Outcome run = melvdesc({"--dump", file});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, fixture("rules.dump"));
  EXPECT_EQ(run.err, "");
  // Problems go to the error stream; the dump of what compiled is still written.
  const std::string bad = description_file("bad.mdd", "*FileVersion: 9.00\n*Judge 1: NoSuchName\n");
  run = melvdesc({"--dump", bad});
  EXPECT_EQ(run.exit, 3);
  EXPECT_EQ(run.err, bad + ":2: condition skipped: 'NoSuchName' is no item keyword, value name or earlier Judge name\n");
  EXPECT_EQ(run.out.rfind("description\nfile-version \"9.00\"\nui-res-dll none\n", 0), 0u) << run.out;
  run = melvdesc({"--dump"});
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("no FILE given"), std::string::npos);
  run = melvdesc({"--dump", "a", "b"});
  EXPECT_EQ(run.exit, 1);
}

TEST(Melvdesc, FilesThatCannotBeRead) {
  const std::string missing = (root() / "missing.mdd").string();
  Outcome run = melvdesc({missing});
  EXPECT_EQ(run.exit, 2);
  EXPECT_EQ(run.err, missing + ": cannot read: No such file or directory\n");
  const std::string empty = description_file("empty.mdd", "");
  run = melvdesc({empty});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("the file is empty"), std::string::npos);
  run = melvdesc({root().string()});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("it is a folder"), std::string::npos);
}

TEST(Melvdesc, Arguments) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  const Case cases[] = {
      {{}, "no FILE given"}, {{"a", "b"}, "only one FILE may be given"}, {{"--bogus"}, "unknown option '--bogus'"}};
  for (const Case &c : cases) {
    const Outcome run = melvdesc(c.args);
    EXPECT_EQ(run.exit, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: melvdesc FILE"), std::string::npos);
  }
  const Outcome help = melvdesc({"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("usage: melvdesc FILE"), std::string::npos);
}

}  // namespace
}  // namespace melv::test
