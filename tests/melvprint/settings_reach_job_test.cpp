// Every setting a user gives reaches the printed job, or is refused with
// the reason: each job command melvset lists, with each value it offers
// (numbers: both ends of the range and one inside), through melvprint -o
// and saved as the printer's defaults; the settings the job header writes
// one by one; and one truth for collation between the pages' summaries,
// melvset and the job.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

// A job command as `melvset PRINTER -l` lists it: the values a case tries
// and the printer's current one (empty: none marked).
struct Command {
  std::string name;
  std::vector<std::string> values;
  std::string current;
};

std::vector<Command> ListedCommands() {
  const Finished listed = run_program(MELV_TOOL_MELVSET, {kPrinter, "-l"});
  EXPECT_EQ(listed.code(), 0) << listed.err;
  std::vector<Command> commands;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find(" ("), colon = line.find("): ");
    if (open == std::string::npos || colon == std::string::npos || line.rfind("option ", 0) == 0) continue;
    Command command{line.substr(0, open), {}, {}};
    const std::string rest = line.substr(colon + 3);
    if (rest == "no value offered") continue;
    long long low = 0, high = 0, now = 0;
    if (std::sscanf(rest.c_str(), "%lld-%lld = %lld", &low, &high, &now) == 3) {
      command.values = {std::to_string(low), std::to_string((low + high) / 2), std::to_string(high)};
      command.current = std::to_string(now);
    } else {
      std::istringstream words(rest);
      for (std::string word; words >> word;) {
        const bool marked = word.back() == '*';
        if (marked) word.pop_back();
        if (word.front() == '(') word = word.substr(1, word.size() - 2);
        if (marked) command.current = word;
        command.values.push_back(word);
      }
    }
    commands.push_back(command);
  }
  return commands;
}

// melvprint in vector mode without pictures into `output`, at 600 dpi
// unless a resolution command's case or --dpi is given.
PrintRun Print(const std::string &output, std::vector<std::string> more) {
  const bool resolution = std::any_of(more.begin(), more.end(), [](const std::string &a) {
    return a.find("RESOLUTION") != std::string::npos || a == "--dpi";
  });
  std::vector<std::string> args = {"--vector", "--no-pictures", "--out", (root() / output).string()};
  if (!resolution) args.insert(args.end(), {"--dpi", "600"});
  args.insert(args.end(), more.begin(), more.end());
  args.push_back((root() / "page.pdf").string());
  const PrintRun run = RunMelvprint(args);
  ClearQueue(kPrinter);
  return run;
}

std::string Bytes(const std::string &output) {
  const std::vector<uint8_t> bytes = ReadBytes(root() / output);
  return std::string(bytes.begin(), bytes.end());
}

std::string JobPjl(const std::string &output) {
  return run_program(MELV_TOOL_MELVDUMP, {"--pjl", (root() / output).string()}).out;
}

class SettingsReachTheJob : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("page.pdf", MiniPdf(kSquare));
    const PrintRun first = Print("base.melv", {});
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
  // A job that went out with the setting differs from the one without it,
  // and is that one when the value was in force already; a refusal is one
  // message that names the setting.
  void Judge(const std::string &setting, const PrintRun &run, const std::string &output, bool inForce) {
    SCOPED_TRACE(setting);
    if (run.exit == 0) {
      if (inForce) EXPECT_EQ(Bytes(output), base_) << "the value in force, yet the job is another";
      else EXPECT_NE(Bytes(output), base_) << "taken, yet the job is the one without it";
      return;
    }
    EXPECT_EQ(run.exit, 1) << run.err;
    const std::vector<std::string> messages = ToolMessages(run.err);
    ASSERT_EQ(messages.size(), 1u) << run.err;
    EXPECT_NE(messages[0].find(setting), std::string::npos) << messages[0];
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
    for (const std::string &value : command.values) {
      const std::string setting = command.name + "=" + value;
      Judge(setting, Print("case.melv", {"-o", setting}), "case.melv", InForce(command, value));
    }
}

// What a setting saved as the printer's defaults became: refused by the
// rules (nothing saved, as melvset refuses it), or saved and what the
// defaults hold for its command after.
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
  for (const jobsettings::Setting &change : outcome.changes)
    saved.refused.push_back("the rules set " + jobsettings::Text(change));
  if (outcome.result != 0 || !saved.refused.empty()) return saved;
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
// the defaults as they were; and it renders at its --dpi, which a saved
// resolution's job is given as -o gives it.
TEST_F(EveryValue, OfEveryJobCommandSavedAsTheDefaults) {
  const std::vector<Command> commands = ListedCommands();
  ASSERT_GT(commands.size(), 20u);
  const DriverHeldLoaded driver(kPrinter);
  const std::vector<uint8_t> defaults = jobsettings::CommandSession::Open(kPrinter)->devmode();
  ASSERT_FALSE(defaults.empty());
  // Saved once, the defaults carry what the printing-defaults sheet adds
  // (the printer's device fonts).
  std::string why;
  ASSERT_TRUE(melvset::SaveAsDefaults(kPrinter, defaults, why)) << why;
  ASSERT_EQ(Print("defaults.melv", {}).exit, 0);
  const std::string asSaved = Bytes("defaults.melv");
  const std::vector<uint8_t> stored = StoredDefaults();
  ASSERT_FALSE(stored.empty());
  for (const Command &command : commands)
    for (const std::string &value : command.values) {
      // The printer's current value saves nothing new.
      if (value == command.current) continue;
      const std::string setting = command.name + "=" + value;
      SCOPED_TRACE(setting);
      const Saved saved = SaveSetting({command.name, value});
      if (!saved.refused.empty()) {
        EXPECT_NE(saved.refused.front().find(command.name), std::string::npos) << saved.refused.front();
        continue;
      }
      EXPECT_EQ(saved.held, value) << "saved, yet the defaults hold another";
      const bool fromDocument = command.name == "APLPAGESIZE" || command.name == "APLPAGELAYOUT";
      std::vector<std::string> args = {"--printer", kPrinter};
      if (command.name.find("RESOLUTION") != std::string::npos) args.insert(args.end(), {"--dpi", value});
      ASSERT_EQ(Print("saved.melv", args).exit, 0);
      if (fromDocument) {
        EXPECT_EQ(Bytes("saved.melv"), asSaved);
      } else {
        ASSERT_EQ(Print("given.melv", {"-o", setting}).exit, 0);
        EXPECT_EQ(Bytes("saved.melv"), Bytes("given.melv")) << "the saved setting gives another job than -o";
      }
      ASSERT_TRUE(RestoreDefaults(stored));
    }
  ASSERT_EQ(Print("restored.melv", {}).exit, 0);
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
    const PrintRun run = Print("case.melv", c.args);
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
  ASSERT_EQ(Print("saved.melv", {"--printer", kPrinter}).exit, 0);
  EXPECT_NE(JobPjl("saved.melv").find("MEDIATYPE = THICK "), std::string::npos);
}

// What the rules need beside a value is named in its refusal.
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
      {{"-o", "APLPAGESIZE=A0"}, "melvprint: APLPAGESIZE=A0: the printer's rules keep APLPAGESIZE=A4\n"},
      {{"-o", "FORCEFEED=SEF"}, "melvprint: FORCEFEED=SEF: the printer's rules keep FORCEFEED=ALL\n"},
      // Output papers the model's description has no size of, which went
      // out with no PAPER line or on the document's paper.
      {{"-o", "PAPER=A6"}, "melvprint: PAPER=A6: the printer's rules keep PAPER=SAME\n"},
      {{"-o", "PAPER=CUSTOM"}, "melvprint: PAPER=CUSTOM: the printer's rules keep PAPER=SAME\n"},
  };
  for (const auto &c : cases) {
    const PrintRun run = Print("case.melv", c.args);
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, c.message);
  }
  const PrintRun together = Print("case.melv", {"-o", "DSTRESOLUTIONW=1200", "-o", "DSTRESOLUTIONH=1200", "-o",
                                                "SRCRESOLUTIONW=1200", "-o", "SRCRESOLUTIONH=1200"});
  ASSERT_EQ(together.exit, 0) << together.err;
  EXPECT_NE(JobPjl("case.melv").find("RESOLUTION = 1200 "), std::string::npos);
}

// The sort the pages' summaries show, the one melvset gives and the job's
// agree, with the printer's hard disk (which allows sorting), without it,
// and when it is taken out after a sort was saved.
TEST_F(SettingsReachTheJob, CollationIsOneTruthForThePagesMelvsetAndTheJob) {
  const auto collation = [&](const char *summary, const char *listed, const char *job) {
    EXPECT_NE(run_program(MELV_TOOL_MELVSET, {kPrinter}).out.find(listed), std::string::npos);
    ASSERT_EQ(Print("sorted.melv", {"--printer", kPrinter, "-n", "3"}).exit, 0);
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
