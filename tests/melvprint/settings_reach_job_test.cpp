// Every setting a user gives reaches the printed job, or is refused with
// the reason: each job command melvset lists, with each value it offers
// (numbers: both ends of the range and one inside), through melvprint -o
// and saved as the printer's defaults; the settings the job header writes
// one by one; the binding edge given, in either orientation; and one truth
// for collation between the pages' summaries, melvset and the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "commands.hpp"
#include "fresh_root.hpp"
#include "job_settings.hpp"
#include "mini_pdf.hpp"
#include "plat/spooler.h"
#include "plat/testing.h"
#include "print_support.hpp"
#include "save_defaults.hpp"

namespace melv::test {
namespace {
namespace settings_reach_job_test {

namespace fs = std::filesystem;

constexpr const char *kPrinter = "Kestro MELV";
constexpr const char *kSquare = "0 0 0 rg 28.3465 28.3465 28.3465 28.3465 re f";

// A value as `melvset PRINTER -l` lists it: shown as one that prints when
// given alone, or in parentheses with the reason on the line below.
struct Value {
  std::string word;
  bool prints = true;
  std::string why;
};

// A job command as `melvset PRINTER -l` lists it: the values a case tries
// (numbers: both ends of the range and one inside) and the printer's
// current one (empty: none marked).
struct Command {
  std::string name;
  std::vector<Value> values;
  std::string current;
};

std::vector<Command> ListedCommands(const std::vector<std::string> &more = {}) {
  std::vector<std::string> args = {kPrinter, "-l"};
  args.insert(args.end(), more.begin(), more.end());
  const Finished listed = run_program(MELV_TOOL_MELVSET, args);
  EXPECT_EQ(listed.code(), 0) << listed.err;
  std::vector<Command> commands;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("    ") && !commands.empty()) {
      // "    A, B: why" under the command whose values A and B are.
      const size_t colon = line.find(": ");
      std::istringstream listed_values(line.substr(4, colon - 4));
      for (std::string word; std::getline(listed_values >> std::ws, word, ',');)
        for (Value &value : commands.back().values)
          if (value.word == word || (!value.prints && word.find('-') != std::string::npos))
            value.why = line.substr(colon + 2);
      continue;
    }
    const size_t open = line.find(" ("), colon = line.find("): ");
    if (open == std::string::npos || colon == std::string::npos || line.starts_with("option ")) continue;
    Command command{line.substr(0, open), {}, {}};
    const std::string rest = line.substr(colon + 3);
    if (rest == "no value offered") continue;
    long long low = 0, high = 0, now = 0;
    const bool refused = rest.starts_with("(");
    if (std::sscanf(rest.c_str() + (refused ? 1 : 0), "%lld-%lld", &low, &high) == 2 &&
        std::sscanf(rest.c_str() + rest.find(" = "), " = %lld", &now) == 1) {
      command.current = std::to_string(now);
      for (const long long n : {low, (low + high) / 2, high})
        command.values.push_back({std::to_string(n), !refused || n == now, {}});
    } else {
      std::istringstream words(rest);
      for (std::string word; words >> word;) {
        const bool marked = word.back() == '*';
        if (marked) word.pop_back();
        const bool in_parentheses = word.front() == '(';
        if (in_parentheses) word = word.substr(1, word.size() - 2);
        if (marked) command.current = word;
        command.values.push_back({word, !in_parentheses, {}});
      }
    }
    commands.push_back(command);
  }
  return commands;
}

std::string Bytes(const std::string &output) {
  const std::vector<uint8_t> bytes = ReadBytes(root() / output);
  return std::string(bytes.begin(), bytes.end());
}

size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SettingsReachTheJob : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("page.pdf", MiniPdf(kSquare));
    const PrintRun first = PrintVectorJob("base.melv", {});
    ASSERT_EQ(first.exit, 0) << first.err;
    base_ = Bytes("base.melv");
  }
  // Whether a value is the one the job without it has: the printer's
  // current one; melvprint's colour is its own (one bit a pixel unless
  // --grey or --color), so the one word of COLORSELECT; and the A4 page
  // prints on A4.
  static bool InForce(const Command &command, const std::string &value) {
    if (command.name == "COLORSELECT") return value == "MONO";
    if (command.name == "PAPER" && value == "A4") return true;
    return value == command.current;
  }
  // A value the list shows as printing prints: the job differs from the one
  // without it, and is that one when the value was in force already; a
  // media type is in the job's and the page's lines. One the list shows in
  // parentheses is refused in one message that names the setting and says
  // why as the list does, never only that the rules keep another value.
  void Judge(const Command &command, const Value &value, const PrintRun &run, const std::string &output) {
    const std::string setting = command.name + "=" + value.word;
    SCOPED_TRACE(setting);
    if (value.prints) {
      ASSERT_EQ(run.exit, 0) << "listed as printing, yet refused: " << run.err;
      if (InForce(command, value.word)) EXPECT_EQ(Bytes(output), base_) << "the value in force, yet the job is another";
      else EXPECT_NE(Bytes(output), base_) << "taken, yet the job is the one without it";
      if (command.name == "MEDIATYPE") {
        EXPECT_EQ(Count(JobPjl(output), "MEDIATYPE = " + value.word + " "), 2u) << "the job's and the page's line";
      }
      return;
    }
    EXPECT_EQ(run.exit, 1) << "listed in parentheses, yet printed";
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err;
    EXPECT_TRUE(messages[0].starts_with("melvprint: " + setting)) << messages[0];
    EXPECT_FALSE(value.why.empty()) << "no reason listed";
    EXPECT_NE(messages[0].find(value.why), std::string::npos) << messages[0] << "\nlisted: " << value.why;
    EXPECT_EQ(messages[0].find("rules keep"), std::string::npos) << messages[0];
  }
  std::string base_;
};

class EveryValue : public SettingsReachTheJob {};

TEST_F(EveryValue, OfEveryJobCommandThroughMelvprint) {
  const std::vector<Command> commands = ListedCommands();
  ASSERT_GT(commands.size(), 20u);
  const DriverHeldLoaded driver(kPrinter);
  ASSERT_GT(driver.held(), 0u);
  for (const Command &command : commands)
    for (const Value &value : command.values)
      Judge(command, value, PrintVectorJob("case.melv", {"-o", command.name + "=" + value.word}), "case.melv");
}

// The list with two-sided printing saved as the printer's default: each
// value shown as printing is taken alone by the rules, each other refused
// with the reason shown (the judgement melvprint makes before a page is
// rendered); a value whose mark the saved setting changed goes through
// melvprint as well.
TEST_F(EveryValue, OfEveryJobCommandWithTwoSidedSaved) {
  const std::vector<Command> before = ListedCommands();
  const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "DUPLEX=ON"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  const std::vector<Command> commands = ListedCommands();
  ASSERT_EQ(commands.size(), before.size());
  const DriverHeldLoaded driver(kPrinter);
  std::vector<std::string> remarked;
  for (size_t c = 0; c < commands.size(); ++c)
    for (size_t v = 0; v < commands[c].values.size(); ++v) {
      const Command &command = commands[c];
      const Value &value = command.values[v];
      jobsettings::Setting setting{command.name, value.word};
      SCOPED_TRACE(jobsettings::Text(setting));
      const auto session = jobsettings::CommandSession::Open(kPrinter);
      ASSERT_EQ(session->check(setting), "");
      const jobsettings::Outcome outcome = session->apply({setting});
      if (value.prints) {
        EXPECT_EQ(outcome.refused, std::vector<std::string>{});
      } else {
        ASSERT_EQ(outcome.refused.size(), 1u);
        EXPECT_NE(outcome.refused[0].find(value.why), std::string::npos) << outcome.refused[0];
      }
      if (v < before[c].values.size() && before[c].values[v].prints == value.prints) continue;
      remarked.push_back(jobsettings::Text(setting));
      const PrintRun run = PrintVectorJob("case.melv", {"-o", jobsettings::Text(setting)});
      EXPECT_EQ(run.exit, value.prints ? 0 : 1) << run.err;
      if (!value.prints) {
        EXPECT_NE(run.err.find(value.why), std::string::npos) << run.err;
      }
    }
  // Two-sided printing opens the bindings and booklets and closes the
  // one-sided bindings.
  for (const char *changed : {"BINDING=RIGHT", "BOOKLET=BOOKLETF", "SIMPLEXBINDING=LEFT"})
    EXPECT_NE(std::find(remarked.begin(), remarked.end(), changed), remarked.end()) << changed;
}

// What a setting saved as the printer's defaults became: refused by the
// rules (nothing saved, as melvset refuses it), or saved with what the
// rules set beside it and what the defaults hold for its command after.
struct Saved {
  std::vector<std::string> refused;
  std::string held;
};

Saved SaveSetting(const jobsettings::Setting &given) {
  Saved saved;
  auto session = jobsettings::CommandSession::Open(kPrinter);
  jobsettings::Setting setting = given;
  EXPECT_EQ(session->check(setting), "");
  const jobsettings::Outcome outcome = session->apply({setting});
  saved.refused = outcome.refused;
  if (outcome.result < 0 || !saved.refused.empty()) return saved;
  std::string why;
  EXPECT_TRUE(melvset::SaveAsDefaults(kPrinter, session->devmode(), why)) << why;
  for (const jobsettings::Setting &now : jobsettings::CommandSession::Open(kPrinter)->current())
    if (now.name == setting.name) saved.held = now.value;
  return saved;
}

// The printer's stored device mode, read or written as they are (no merge).
std::vector<uint8_t> StoredDefaults() {
  HANDLE printer = nullptr;
  std::vector<uint8_t> out;
  const std::u16string name = wide(kPrinter);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, nullptr)) return out;
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed >= sizeof(PRINTER_INFO_8W) && GetPrinterW(printer, 8, info.data(), needed, &needed)) {
    PRINTER_INFO_8W eight{};
    std::memcpy(&eight, info.data(), sizeof eight);
    const auto *dm = reinterpret_cast<const uint8_t *>(eight.pDevMode);
    if (dm != nullptr) out.assign(dm, dm + eight.pDevMode->dmSize + eight.pDevMode->dmDriverExtra);
  }
  ClosePrinter(printer);
  return out;
}

bool RestoreDefaults(std::vector<uint8_t> devmode) {
  PlatSpoolerActAsAdministrator(TRUE);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  const std::u16string name = wide(kPrinter);
  bool done = OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, &access) != FALSE;
  if (done) {
    PRINTER_INFO_8W info{reinterpret_cast<LPDEVMODEW>(devmode.data())};
    done = SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
    ClosePrinter(printer);
  }
  PlatSpoolerActAsAdministrator(FALSE);
  return done;
}

// The same table saved as the printer's defaults, as melvset --save saves
// it: a value the rules take is held by the defaults when read back, and
// the job from the defaults is the job the setting given with -o makes.
// melvprint takes the document's paper size and orientation from the
// document, as an application does, so for those the job is the one from
// the defaults as they were; a saved resolution is the one it prints at.
TEST_F(EveryValue, OfEveryJobCommandSavedAsTheDefaults) {
  const std::vector<Command> commands = ListedCommands();
  ASSERT_GT(commands.size(), 20u);
  const DriverHeldLoaded driver(kPrinter);
  const std::vector<uint8_t> defaults = jobsettings::CommandSession::Open(kPrinter)->devmode();
  ASSERT_FALSE(defaults.empty());
  // Saved as they are through the printing-defaults sheet, the defaults
  // give the job of the printer never saved (its device fonts included).
  std::string why;
  ASSERT_TRUE(melvset::SaveAsDefaults(kPrinter, defaults, why)) << why;
  ASSERT_EQ(PrintVectorJob("defaults.melv", {}).exit, 0);
  const std::string asSaved = Bytes("defaults.melv");
  EXPECT_EQ(asSaved, base_);
  const std::vector<uint8_t> stored = StoredDefaults();
  ASSERT_FALSE(stored.empty());
  for (const Command &command : commands)
    for (const Value &listed : command.values) {
      const std::string &value = listed.word;
      // The printer's current value saves nothing new.
      if (value == command.current) continue;
      const std::string setting = command.name + "=" + value;
      SCOPED_TRACE(setting);
      const Saved saved = SaveSetting({command.name, value});
      EXPECT_EQ(saved.refused.empty(), listed.prints) << (saved.refused.empty() ? "" : saved.refused.front());
      if (!saved.refused.empty()) {
        EXPECT_NE(saved.refused.front().find(command.name), std::string::npos) << saved.refused.front();
        continue;
      }
      EXPECT_EQ(saved.held, value) << "saved, yet the defaults hold another";
      const bool fromDocument = command.name == "APLPAGESIZE" || command.name == "APLPAGELAYOUT";
      ASSERT_EQ(PrintVectorJob("saved.melv", {"--printer", kPrinter}).exit, 0);
      if (fromDocument) {
        EXPECT_EQ(Bytes("saved.melv"), asSaved);
      } else {
        ASSERT_EQ(PrintVectorJob("given.melv", {"-o", setting}).exit, 0);
        EXPECT_EQ(Bytes("saved.melv"), Bytes("given.melv")) << "the saved setting gives another job than -o";
      }
      ASSERT_TRUE(RestoreDefaults(stored));
    }
  ASSERT_EQ(PrintVectorJob("restored.melv", {}).exit, 0);
  EXPECT_EQ(Bytes("restored.melv"), asSaved);
}

// The settings the job header writes, each by the line the printer reads.
TEST_F(SettingsReachTheJob, EachSettingHasItsLineInTheJob) {
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::vector<const char *> lines;
  } cases[] = {
      {"another paper for an A4 document", {"-o", "PAPER=LETTER"}, {"PAPER = LETTER "}},
      {"thick paper", {"-o", "MEDIATYPE=THICK"}, {"MEDIATYPE = THICK "}},
      {"recycled paper", {"-o", "MEDIATYPE=RECYCLED"}, {"MEDIATYPE = RECYCLED "}},
      {"two pages a sheet", {"-o", "NUP=2IN1P1"}, {"NUP = 2IN1P1 ", "NUPENCLOSURE = CHAINSTITCH "}},
      {"a folded booklet", {"-o", "DUPLEX=ON", "-o", "BOOKLET=BOOKLETF"}, {"DUPLEX = LONGEDGE ", "BOOKLET = BOOKLETF"}},
      {"half size",
       {"-o", "SCALETYPE=PAPERSCALE", "-o", "PAPERSCALEH=50", "-o", "PAPERSCALEW=50"},
       {"SCALETYPE = PAPERSCALE ", "PAPERSCALEW = 50 ", "PAPERSCALEH = 50 "}},
      {"bound on the right", {"-o", "DUPLEX=ON", "-o", "BINDING=RIGHT"}, {"BINDING = RIGHT "}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const PrintRun run = PrintVectorJob("case.melv", c.args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string pjl = JobPjl("case.melv");
    for (const char *line : c.lines) {
      EXPECT_NE(pjl.find(line), std::string::npos) << line << " in\n" << pjl;
    }
  }
  // Saved as the defaults, a media type is kept and given to the next job.
  const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "MEDIATYPE=THICK"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  EXPECT_NE(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find("\nMEDIATYPE=THICK\n"), std::string::npos);
  ASSERT_EQ(PrintVectorJob("saved.melv", {"--printer", kPrinter}).exit, 0);
  EXPECT_NE(JobPjl("saved.melv").find("MEDIATYPE = THICK "), std::string::npos);
}

// The binding edge given is an edge of the page as it prints, whichever way
// round the job is: given with -o or saved as the defaults, on a job whose
// orientation its first page or --landscape chose, it is the job's binding,
// as it is with the orientation named (the driver would move an edge
// judged in the printer's own orientation to the other edge of the sheet).
TEST_F(SettingsReachTheJob, TheBindingGivenIsTheJobsInEitherOrientation) {
  write_file("landscape.pdf", MiniPdf(kSquare, "", {}, "0 0 841.89 595.276"));
  const struct {
    const char *name;
    std::vector<std::string> saved, args;
    const char *pdf;
    std::vector<const char *> lines;
  } cases[] = {
      {"a landscape page bound on the left", {}, {"-o", "DUPLEX=ON"}, "landscape.pdf",
       {"ORIENTATION = LANDSCAPE ", "DUPLEX = SHORTEDGE ", "BINDING = LEFT "}},
      {"a landscape page bound on the right", {}, {"-o", "DUPLEX=ON", "-o", "BINDING=RIGHT"}, "landscape.pdf",
       {"DUPLEX = SHORTEDGE ", "BINDING = RIGHT "}},
      {"a landscape booklet bound on the right", {}, {"-o", "DUPLEX=ON", "-o", "BINDING=RIGHT", "-o", "BOOKLET=BOOKLETC"},
       "landscape.pdf", {"BINDING = RIGHT ", "BOOKLET = BOOKLETC"}},
      {"--landscape bound at the top", {}, {"--landscape", "-o", "DUPLEX=ON", "-o", "BINDING=TOP"}, "page.pdf",
       {"ORIENTATION = LANDSCAPE ", "DUPLEX = LONGEDGE ", "BINDING = TOP "}},
      {"the right saved, a landscape page", {"-o", "DUPLEX=ON", "-o", "BINDING=RIGHT"}, {}, "landscape.pdf",
       {"DUPLEX = SHORTEDGE ", "BINDING = RIGHT "}},
      {"the left saved in landscape, a portrait page",
       {"-o", "APLPAGELAYOUT=LANDSCAPE", "-o", "DUPLEX=ON", "-o", "BINDING=LEFT"}, {}, "page.pdf",
       {"ORIENTATION = PORTRAIT ", "DUPLEX = LONGEDGE ", "BINDING = LEFT "}},
  };
  // The saved cases come last: each saves all it is about.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.saved.empty()) {
      std::vector<std::string> args = {kPrinter, "--save"};
      args.insert(args.end(), c.saved.begin(), c.saved.end());
      const Finished saved = run_program(MELV_TOOL_MELVSET, args);
      ASSERT_EQ(saved.code(), 0) << saved.err;
    }
    const PrintRun run = PrintVectorJob("bound.melv", c.args, c.pdf);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string pjl = JobPjl("bound.melv");
    for (const char *line : c.lines) {
      EXPECT_NE(pjl.find(line), std::string::npos) << line << " in\n" << pjl;
    }
  }
}

// What the rules need beside a value, or why the printer has no such value,
// is named in its refusal.
TEST_F(SettingsReachTheJob, ARefusalNamesTheSettingTheValueNeeds) {
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"-o", "DSTRESOLUTIONW=1200", "-o", "DSTRESOLUTIONH=1200"},
       "melvprint: DSTRESOLUTIONH=1200 needs SRCRESOLUTIONH=1200\n"
       "melvprint: DSTRESOLUTIONW=1200 needs SRCRESOLUTIONW=1200\n"},
      {{"-o", "PAPERSCALEH=50"}, "melvprint: PAPERSCALEH=50 needs SCALETYPE=PAPERSCALE\n"},
      {{"-o", "BOOKLET=BOOKLETC"}, "melvprint: BOOKLET=BOOKLETC needs DUPLEX=ON\n"},
      {{"-o", "NUPENCLOSURE=OFF"}, "melvprint: NUPENCLOSURE=OFF needs NUP other than OFF\n"},
      {{"-o", "APLPAGESIZE=A0"}, "melvprint: APLPAGESIZE=A0: A0 is not a paper of this printer\n"},
      {{"-o", "FORCEFEED=SEF"},
       "melvprint: FORCEFEED=SEF: SEF is not taken: the feed direction follows stapling and punching, which no job "
       "setting of this printer asks for\n"},
      // Output papers the model's description has no size of, which went
      // out with no PAPER line or on the document's paper.
      {{"-o", "PAPER=A6"}, "melvprint: PAPER=A6: A6 is not a paper of this printer\n"},
      {{"-o", "PAPER=CUSTOM"}, "melvprint: PAPER=CUSTOM: CUSTOM is not a paper of this printer\n"},
      // A value whose rule another setting brings on.
      {{"-o", "DUPLEX=ON", "-o", "MEDIATYPE=LABELS"}, "melvprint: DUPLEX=ON: not with MEDIATYPE=LABELS\n"},
      {{"-o", "OUTBIN=MANUAL"}, "melvprint: OUTBIN=MANUAL: this printer offers no output tray (OUTBIN) to choose\n"},
      {{"-o", "COPIES=2.5"}, "melvprint: COPIES=2.5: not a whole number\n"},
  };
  for (const auto &c : cases) {
    const PrintRun run = PrintVectorJob("case.melv", c.args);
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, c.message);
  }
  const PrintRun together = PrintVectorJob("case.melv", {"-o", "DSTRESOLUTIONW=1200", "-o", "DSTRESOLUTIONH=1200", "-o",
                                                "SRCRESOLUTIONW=1200", "-o", "SRCRESOLUTIONH=1200"});
  ASSERT_EQ(together.exit, 0) << together.err;
  EXPECT_NE(JobPjl("case.melv").find("RESOLUTION = 1200 "), std::string::npos);
}

// Settings that go together are judged as a whole: given in either order,
// a pair gives the same refusals, the same changes and the same device
// mode; what the rules set beside them is named as changed, and saved.
TEST_F(SettingsReachTheJob, TheOrderOfSettingsGivenNeverDecides) {
  const std::vector<std::vector<jobsettings::Setting>> sets = {
      {{"SCALETYPE", "PAPERSCALE"}, {"PAPERSCALEW", "50"}},
      {{"SCALETYPE", "PAPERSCALE"}, {"PAPERSCALEH", "70"}, {"PAPERSCALEW", "50"}},
      {{"SRCRESOLUTIONH", "1200"}, {"SRCRESOLUTIONW", "1200"}},
      {{"DSTRESOLUTIONW", "1200"}, {"SRCRESOLUTIONW", "1200"}},
      {{"BINDING", "RIGHT"}, {"DUPLEX", "ON"}},
      {{"BOOKLET", "BOOKLETF"}, {"DUPLEX", "ON"}},
      {{"BOOKLET", "BOOKLETC"}, {"BINDING", "TOP"}, {"DUPLEX", "ON"}},
      {{"SIMPLEXBINDING", "LEFT"}, {"DUPLEX", "ON"}},
      {{"NUPENCLOSURE", "OFF"}, {"NUP", "4IN1P1"}},
      {{"MEDIATYPE", "LABELS"}, {"DUPLEX", "ON"}},
      {{"APLPAGELAYOUT", "LANDSCAPE"}, {"NUP", "2IN1P2"}},
  };
  const DriverHeldLoaded driver(kPrinter);
  const auto outcome = [](const std::vector<jobsettings::Setting> &settings, std::vector<uint8_t> &devmode) {
    const auto session = jobsettings::CommandSession::Open(kPrinter);
    const jobsettings::Outcome made = session->apply(settings);
    devmode = session->devmode();
    std::vector<std::string> said = made.refused;
    for (const jobsettings::Setting &change : made.changes) said.push_back("changed " + jobsettings::Text(change));
    std::sort(said.begin(), said.end());
    return said;
  };
  for (const auto &set : sets) {
    std::string named;
    for (const jobsettings::Setting &setting : set) named += jobsettings::Text(setting) + " ";
    SCOPED_TRACE(named);
    std::vector<uint8_t> forwards, backwards;
    EXPECT_EQ(outcome(set, forwards), outcome({set.rbegin(), set.rend()}, backwards));
    EXPECT_EQ(forwards, backwards);
  }
  // The scale pair through melvprint: the same job either way round.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-o", "SCALETYPE=PAPERSCALE", "-o", "PAPERSCALEW=50", "-o", "PAPERSCALEH=70"},
        std::vector<std::string>{"-o", "SCALETYPE=PAPERSCALE", "-o", "PAPERSCALEH=70", "-o", "PAPERSCALEW=50"}}) {
    const PrintRun run = PrintVectorJob("scaled.melv", args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string pjl = JobPjl("scaled.melv");
    EXPECT_NE(pjl.find("PAPERSCALEW = 50 "), std::string::npos) << pjl;
    EXPECT_NE(pjl.find("PAPERSCALEH = 70 "), std::string::npos) << pjl;
  }
  // The vertical scale follows the horizontal one: named before it is saved.
  const Finished saved =
      run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "SCALETYPE=PAPERSCALE", "-o", "PAPERSCALEW=50"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  EXPECT_TRUE(saved.out.starts_with("changed: PAPERSCALEH=50\n")) << saved.out;
  EXPECT_NE(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find("\nPAPERSCALEH=50\n"), std::string::npos);
}

// The pages and their summaries name the values in force by their choices'
// texts in the page's language, never by number; the custom sizes of a
// printer the tools set up are listed by their names, and the custom size
// prints on the size the pages show. melvset and the pages agree that the
// output tray is the printer's own.
TEST_F(SettingsReachTheJob, ThePagesNameTheValuesInForceByTheirChoices) {
  const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "MEDIATYPE=RECYCLED", "-o", "NUP=4IN1P2"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  EXPECT_EQ(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find("OUTBIN"), std::string::npos);
  const Finished pages =
      run_program(MELV_TOOL_MELVPAGES, {(root() / "pages").string(), "--printer", kPrinter, "--language", "all"});
  ASSERT_EQ(pages.code(), 0) << pages.err;
  const struct {
    const char *language;
    std::vector<std::pair<const char *, const char *>> shown;  // a control's row and a text it shows
  } cases[] = {
      {"us",
       {{"\n1002\t2064\t", "Recycled paper"},
        {"\n1007\t2148\t", "Media type: Recycled paper"},
        {"\n1007\t2148\t", "Layout: 4-up  Layout: Down, then right"},
        {"\n1002\t2066\t", "Printer default"},
        {"\n1017\t2364\t", "Custom size 1(210.0 x 297.0mm)"}}},
      {"gm",
       {{"\n1002\t2064\t", "Recyclingpapier"},
        {"\n1007\t2148\t", "Papiersorte: Recyclingpapier"},
        {"\n1007\t2148\t", "Anordnung: 4 auf 1  Anordnung: Nach unten, dann nach rechts"},
        {"\n1017\t2364\t", "Eigenes Format 1(210,0 x 297,0mm)"}}},
  };
  const std::regex numbered("(Media type|Medientyp|Layout) [0-9]+");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    const std::string controls = read_file(root() / "pages" / c.language / "controls.tsv");
    for (const auto &[row, text] : c.shown) {
      const size_t at = controls.find(row);
      ASSERT_NE(at, std::string::npos) << row;
      const std::string line = controls.substr(at + 1, controls.find('\n', at + 1) - at - 1);
      EXPECT_NE(line.find(text), std::string::npos) << text << " in\n" << line;
    }
    std::smatch found;
    EXPECT_FALSE(std::regex_search(controls, found, numbered)) << found.str();
  }
  const PrintRun custom = PrintVectorJob("custom.melv", {"-o", "APLPAGESIZE=CUSTOM"});
  ASSERT_EQ(custom.exit, 0) << custom.err;
  EXPECT_NE(custom.out.find(" dpi (the printer's), sheet 210 x 297 mm portrait, "), std::string::npos) << custom.out;
  // A paper to print on other than the page's: the page is drawn at its
  // size and the printer fits it to that paper, as the summary says.
  const PrintRun fitted = PrintVectorJob("fitted.melv", {"-o", "PAPER=A5"});
  ASSERT_EQ(fitted.exit, 0) << fitted.err;
  EXPECT_NE(fitted.out.find(" dpi (the printer's), page 210 x 297 mm portrait, printable 4,760 x 6,814 dots, "
                            "fitted by the printer to A5\n"),
            std::string::npos)
      << fitted.out;
}

// The sort the pages' summaries show, the one melvset gives and the job's
// agree, with the printer's hard disk (which allows sorting), without it,
// and when it is taken out after a sort was saved.
TEST_F(SettingsReachTheJob, CollationIsOneTruthForThePagesMelvsetAndTheJob) {
  const auto collation = [&](const char *summary, const char *listed, const char *job) {
    EXPECT_NE(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find(listed), std::string::npos);
    ASSERT_EQ(PrintVectorJob("sorted.melv", {"--printer", kPrinter, "-n", "3"}).exit, 0);
    EXPECT_NE(JobPjl("sorted.melv").find(job), std::string::npos);
    if (summary == nullptr) return;
    const Finished pages = run_program(MELV_TOOL_MELVPAGES, {(root() / "pages").string(), "--printer", kPrinter});
    ASSERT_EQ(pages.code(), 0) << pages.err;
    const std::string controls = read_file(root() / "pages/controls.tsv");
    for (const char *page : {"\n1007\t2148\t", "\n4032\t3164\t"}) {
      const size_t row = controls.find(page);
      ASSERT_NE(row, std::string::npos) << page;
      const std::string text = controls.substr(row, controls.find('\n', row + 1) - row);
      EXPECT_NE(text.find(summary), std::string::npos) << text;
    }
  };
  {
    SCOPED_TRACE("no hard disk");
    collation("Collate: Off", "\nCOLLATE=OFF\n", "OUTPUTSORT = OFF ");
    const Finished refused = run_program(MELV_TOOL_MELVSET, {kPrinter, "-o", "COLLATE=SORT"});
    EXPECT_EQ(refused.code(), 1);
    EXPECT_EQ(refused.err, "melvset: COLLATE=SORT: allowed values are OFF\n");
  }
  std::istringstream none;
  std::ostringstream said;
  ASSERT_EQ(spool::run({"data", kPrinter, "HDD", "dword:1"}, none, said, said), 0) << said.str();
  {
    // The pages are drawn in the other states only: each drawing of them
    // all costs seconds.
    SCOPED_TRACE("a hard disk, not sorting");
    collation(nullptr, "\nCOLLATE=OFF\n", "OUTPUTSORT = OFF ");
  }
  const Finished saved = run_program(MELV_TOOL_MELVSET, {kPrinter, "--save", "-o", "COLLATE=SORT"});
  ASSERT_EQ(saved.code(), 0) << saved.err;
  {
    SCOPED_TRACE("a hard disk, sorting");
    collation("Collate: On", "\nCOLLATE=SORT\n", "OUTPUTSORT = SORT ");
  }
  // The disk taken out after a sort was saved: the saved sort stays, and
  // all three still say the same.
  ASSERT_EQ(spool::run({"data", kPrinter, "HDD", "dword:0"}, none, said, said), 0) << said.str();
  {
    SCOPED_TRACE("sorting saved, the hard disk gone");
    collation("Collate: On", "\nCOLLATE=SORT\n", "OUTPUTSORT = SORT ");
    // The printer offers the sort no longer; the list still marks it.
    const Finished listed = run_program(MELV_TOOL_MELVSET, {kPrinter, "-l"});
    EXPECT_NE(listed.out.find("\nCOLLATE (sorting of the copies): OFF (SORT)*\n"), std::string::npos) << listed.out;
  }
}

}  // namespace settings_reach_job_test
}  // namespace
}  // namespace melv::test
