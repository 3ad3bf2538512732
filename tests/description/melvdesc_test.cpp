// The melvdesc checker: its output and exit codes.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli.hpp"
#include "core/description/compiler.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "description_helpers.hpp"
#include "fresh_root.hpp"

namespace melv::test {
namespace {

// Tests the melvdesc checker by calling desc::run directly, with in-memory streams standing in for
// the standard input, output and error. Each test writes its description into the test's root with
// write_file, or uses a fixture or the model's description, then checks the exit code, the summary
// line on the output and the problem lines on the error stream. The exit codes seen are 0 for a
// clean run or help, 1 when the description has problems, 2 for bad arguments and 3 when a file
// cannot be read or written. The cache-file test also loads the written file through
// RulLoadCacheFile and compares it byte for byte with a fresh RulBuildImage of the same
// description.
struct Outcome {
  int exit;
  std::string out;
  std::string err;
};

// The standard input defaults to empty, so a run that names a file has nothing to read there; only
// the "-" argument reads it.
Outcome melvdesc(const std::vector<std::string> &args, const std::string &standard_input = "") {
  std::istringstream in(standard_input);
  std::ostringstream out, err;
  const int exit = desc::run(args, in, out, err);
  return {exit, out.str(), err.str()};
}

// A file of the test's root with the given text; its host path.
std::string description_file(const char *name, const std::string &text) {
  // The host path is returned because every message and summary line names the file by the path it
  // was given.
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
      "*FileVersion: 9.00\n"
      "*OpenUI *MVX_dmOrientaton: PickOne\n"
      "*OpenUI *MVX_dmOrientation: PickOne\n"
      "*MVX_dmOrientation IDS_ORIENTATION_PORTRAT: \"P\"\n"
      "*MVX_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"(L\"\n"
      "*CloseUI: *MVX_dmOrientation\n"
      "*Judge 1: MVX_dmOrientation == IDS_ORIENTATION_PORTRAT\n"
      "*Judge 2: MVX_dmOrientation == IDS_ORIENTATION_LANDSCAPE");
  const Outcome run = melvdesc({file});
  EXPECT_EQ(run.exit, 1);
  const std::string at = "melvdesc: " + file;
  EXPECT_EQ(run.err, at + ":2: 'MVX_dmOrientaton' is no item keyword; OpenUI skipped\n" + at +
                         ":4: 'IDS_ORIENTATION_PORTRAT' is no value name; choice skipped\n" + at +
                         ":5: malformed statement: parentheses and braces are not allowed inside a quoted text\n" + at +
                         ":7: condition skipped: 'IDS_ORIENTATION_PORTRAT' is no item keyword, value name or "
                         "earlier Judge name\n" +
                         at + ":8: the file ends before the statement's line end; the statement is dropped\n");
  // Only the correctly spelt OpenUI yields a node, and both of its choices were skipped. Judge 1
  // was skipped and Judge 2 dropped, so no rules remain. That leaves five problems, hence exit 1.
  EXPECT_EQ(run.out, file + ": 1 node, 0 choices, 0 rules, 0 command groups; 5 problems\n");
}

// The file's own bytes in a message cannot reach the terminal as they are.
TEST(Melvdesc, MessagesEscapeTheFilesBytes) {
  const std::string file = description_file(
      "escape.mdd", "*FileVersion: 1\n*OpenUI *MVX_dmOrientation: PickOne\n*DefaultMVX_dmOrientation: A\x1b[2J\xe9\n");
  const Outcome run = melvdesc({file});
  EXPECT_EQ(run.exit, 1);
  // ESC and the byte 0xe9 appear as \x escapes, while the printable "[2J" between them is kept as
  // it is.
  EXPECT_NE(run.err.find(file + ":3: Default 'A\\x1b[2J\\xe9' is no value name"), std::string::npos) << run.err;
}

// What is no driver description is refused before its lines are judged.
TEST(Melvdesc, RefusesWhatIsNoDescription) {
  std::string model = read_file(MELV_MODEL_DESCRIPTION);
  ASSERT_FALSE(model.empty());
  // Each byte of the model is widened with a zero high byte, giving UTF-16LE text. utf16le carries
  // the FF FE mark; utf16_plain has none, so its first NUL lies at offset 1, as its case's reason
  // expects.
  std::string utf16le = "\xff\xfe", utf16_plain;
  for (const char c : model) {
    utf16le += c;
    utf16le += '\0';
    utf16_plain += c;
    utf16_plain += '\0';
  }
  struct Case {
    const char *what;
    std::string bytes;
    const char *reason;
  };
  const Case cases[] = {
      {"prose", "# A project\n\nSome text, *emphasis* and a list:\n- one\n", "no statement the compiler knows"},
      {"the README", read_file(MELV_README), "no statement the compiler knows"},
      {"UTF-16 with its mark", utf16le, "UTF-16 byte-order mark"},
      {"UTF-16 without a mark", utf16_plain, "NUL byte at offset 1"},
      {"a UTF-8 mark", "\xef\xbb\xbf" + model, "UTF-8 byte-order mark"},
      {"an empty file", "", "the file is empty"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = description_file("foreign.mdd", c.bytes);
    const Outcome run = melvdesc({file});
    EXPECT_EQ(run.exit, 1);
    // rfind with position 0 matching at 0 is a prefix check; the reason named by the case follows
    // that prefix.
    EXPECT_EQ(run.err.rfind("melvdesc: " + file + ": not a driver description: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A description without its version is a problem of its own.
  const std::string unversioned =
      description_file("unversioned.mdd", "*OpenUI *MVX_dmOrientation: PickOne\n*CloseUI: *MVX_dmOrientation\n");
  const Outcome run = melvdesc({unversioned});
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("melvdesc: " + unversioned + ": no *FileVersion statement"), std::string::npos) << run.err;
  // A missing *FileVersion is counted in the summary, in the singular form "1 problem".
  EXPECT_NE(run.out.find("; 1 problem\n"), std::string::npos) << run.out;
}

TEST(Melvdesc, TheModelsDescriptionIsClean) {
  Outcome run = melvdesc({MELV_MODEL_DESCRIPTION});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The same from the standard input.
  run = melvdesc({"-"}, read_file(MELV_MODEL_DESCRIPTION));
  EXPECT_EQ(run.exit, 0) << run.err;
  // Given "-", the text comes from the standard input, and the summary names it "(standard input)"
  // in place of a path.
  EXPECT_EQ(run.out.rfind("(standard input): ", 0), 0u) << run.out;
}

TEST(Melvdesc, DumpsTheCompiledDescription) {
  const std::string file = std::string(MELV_DESCRIPTION_FIXTURES) + "/rules.mdd";
  Outcome run = melvdesc({"--dump", file});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, fixture("rules.dump"));
  EXPECT_EQ(run.err, "");
  // The option may follow the file.
  EXPECT_EQ(melvdesc({file, "-d"}).out, run.out);
  // Problems go to the error stream; the dump of what compiled is still written.
  const std::string bad = description_file("bad.mdd", "*FileVersion: 9.00\n*Judge 1: NoSuchName\n");
  run = melvdesc({"--dump", bad});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, "melvdesc: " + bad +
                         ":2: condition skipped: 'NoSuchName' is no item keyword, value name or earlier Judge name\n");
  // Despite the problem, the dump of what did compile is still written to the output; only its
  // opening lines are checked.
  EXPECT_EQ(run.out.rfind("description\nfile-version \"9.00\"\nui-res-dll none\n", 0), 0u) << run.out;
}

// The cache file written ahead of time is one the driver takes instead of
// compiling the data file beside it: the load accepts it and it holds the
// same description as the compile.
TEST(Melvdesc, WritesACacheFileTheDriverLoads) {
  // The model is copied under drives/c/driver in the root so that the driver path
  // C:\driver\kestro.mdd used below names it. The cache file is written beside it as kestro.BCS.
  write_file("drives/c/driver/kestro.mdd", read_file(MELV_MODEL_DESCRIPTION));
  const std::string cache = (root() / "drives/c/driver/kestro.BCS").string();
  const Outcome run = melvdesc({"--cache-file", cache, MELV_MODEL_DESCRIPTION});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.rfind(std::string(MELV_MODEL_DESCRIPTION) + ": ", 0), 0u) << run.out;
  // rejected starts out true, so EXPECT_FALSE below proves that the load cleared it.
  bool rejected = true;
  CompiledDescription *loaded = RulLoadCacheFile(u"C:\\driver\\kestro.mdd", &rejected);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(rejected);
  CompiledDescription *compiled = RulBuildImage(RulParseDescription(u"C:\\driver\\kestro.mdd"));
  ASSERT_NE(compiled, nullptr);
  // Sizes must match before memcmp compares the whole image, or the comparison could read past the
  // shorter block.
  ASSERT_EQ(loaded->imageSize, compiled->imageSize);
  // The load sets the checksum field back to 0, as a compile leaves it.
  EXPECT_EQ(std::memcmp(loaded, compiled, compiled->imageSize), 0);
  CfgFree(loaded);
  CfgFree(compiled);

  // A cache file that cannot be written fails the run with the reason.
  const std::string folder = (root() / "drives").string();
  // A directory given as the cache path cannot be written; the run exits with 3 and reports the
  // system's reason.
  const Outcome refused = melvdesc({"--cache-file", folder, MELV_MODEL_DESCRIPTION});
  EXPECT_EQ(refused.exit, 3);
  EXPECT_EQ(refused.err, "melvdesc: " + folder + ": cannot write: Is a directory\n");
}

TEST(Melvdesc, FilesThatCannotBeRead) {
  struct Case {
    std::string path;
    const char *reason;
  };
  // Both a missing path and a directory fail the read, giving exit 3 and the system's reason after
  // "cannot read: ".
  const Case cases[] = {{(root() / "missing.mdd").string(), "No such file or directory"},
                        {root().string(), "Is a directory"}};
  for (const Case &c : cases) {
    const Outcome run = melvdesc({c.path});
    EXPECT_EQ(run.exit, 3);
    EXPECT_EQ(run.err, "melvdesc: " + c.path + ": cannot read: " + c.reason + "\n");
  }
}

TEST(Melvdesc, Arguments) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  // Each of these usage errors exits with 2 before any file is read, so the paths "a" and "b" need
  // not exist.
  const Case cases[] = {{{}, "no FILE given"},
                        {{"a", "b"}, "only one FILE may be given"},
                        {{"--dump", "a", "b"}, "only one FILE may be given"},
                        {{"--bogus"}, "unknown option '--bogus'"},
                        {{"--dump=yes", "a"}, "option '--dump' takes no value"},
                        {{"--dump", "--cache-file", "c.BCS", "a"}, "--dump and --cache-file exclude each other"}};
  for (const Case &c : cases) {
    const Outcome run = melvdesc(c.args);
    EXPECT_EQ(run.exit, 2) << c.message;
    EXPECT_EQ(run.err.rfind("melvdesc: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  const Outcome help = melvdesc({"--help"});
  EXPECT_EQ(help.exit, 0);
  // --help writes the usage line to the output, not to the error stream, and exits with 0.
  EXPECT_EQ(help.out.rfind("usage: melvdesc [--dump | --cache-file OUT] FILE", 0), 0u);
}

}  // namespace
}  // namespace melv::test
