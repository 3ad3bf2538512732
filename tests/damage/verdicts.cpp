// A tool's run on a damaged root, judged (see verdicts.hpp).
#include "verdicts.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace melv::test::damage {

namespace {

std::map<std::string, std::uint64_t> installed_driver;

fs::path JobOutput(const Session &session) { return session.out / "page.melv"; }

std::vector<std::string> JobArgs(const Session &session) {
  std::error_code ignored;
  fs::remove(JobOutput(session), ignored);
  return {"--root", session.root.string(), "--no-pictures", "--out", JobOutput(session).string(),
          (session.out.parent_path() / "page.pdf").string()};
}

// The saved settings reach the job's stream.
std::string JobWrong(const Session &session, const Run &) {
  const std::string stream = FileBytes(JobOutput(session));
  for (const char *line : {"@PJL SET QTY = 3", "@PJL SET DUPLEX = LONGEDGE"})
    if (stream.find(line) == std::string::npos) return std::string("its stream lacks ") + line;
  return {};
}

std::vector<std::string> AddArgs(const Session &session) {
  return {"add", "Added", "--driver-dir", (session.root / "melvprint-driver").string()};
}

// The driver's files are the ones the add of the template installed.
std::string AddWrong(const Session &session, const Run &) {
  for (const auto &[name, hash] : installed_driver)
    if (FileHash(session.root / kDriverFolder / name) != hash) return "it left " + name + " other than installed";
  return {};
}

std::vector<std::string> SetArgs(const Session &) { return {kPrinter, "--save", "-o", "TRAY=TRAY1"}; }

// The settings saved before stay the printer's beside the one saved now.
std::string SetWrong(const Session &session, const Run &) {
  const Run shown = RunTool(session, "melvset", {kPrinter}, std::chrono::seconds(15));
  for (const char *setting : {"COPIES=3", "DUPLEX=ON", "TRAY=TRAY1"})
    if (shown.out.find(setting) == std::string::npos) return std::string("the printer shows no ") + setting;
  return {};
}

std::vector<std::string> SecretArgs(const Session &) { return {kPrinter, "set", "job-password", "1234"}; }

std::string SecretWrong(const Session &, const Run &) { return {}; }

// The message lines of a tool's error stream, notes left out.
std::vector<std::string> Faults(const std::string &program, const std::string &err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(program + ": ") && !line.starts_with(program + ": note: ")) lines.push_back(line);
  return lines;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Whether the line names the entry: its host path, or its platform path
// (any case) for an entry on the system drive.
bool NamesEntry(const Session &session, const std::string &line, const std::string &entry) {
  if (line.find((session.root / entry).string()) != std::string::npos) return true;
  constexpr std::string_view kDrive = "drives/c/";
  if (!entry.starts_with(kDrive)) return false;
  std::string platform = "c:\\" + entry.substr(kDrive.size());
  std::replace(platform.begin(), platform.end(), '/', '\\');
  return Lower(line).find(Lower(platform)) != std::string::npos;
}

// The repair a line names, as arguments of a program: a command in
// parentheses, or an add of a printer, which the tools name without its
// driver folder (melvprint's own is the root's melvprint-driver).
std::vector<std::string> Repair(const Session &session, const std::string &line) {
  for (const char *command : {"(rm ", "(chmod ", "(mkdir ", "(mv ", "(melvspool ", "(melvjc ", "(melvset "}) {
    const std::size_t start = line.find(command);
    if (start == std::string::npos) continue;
    const std::size_t end = line.find(')', start);
    if (end == std::string::npos) continue;
    return {"/bin/sh", "-c", line.substr(start + 1, end - start - 1)};
  }
  if (line.find("melvspool add") != std::string::npos)
    return {"melvspool", "add", "Repair", "--driver-dir", (session.root / "melvprint-driver").string()};
  return {};
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// A run judged alone: "ok", "exit 3" (to be judged by its message), or what
// went wrong. After a repair the damage may have taken what was saved (a
// printer's record is its settings): the run must then do its work, but
// need not show them.
std::string Outcome(const Session &session, const ToolCase &tool, const Run &run, bool repaired = false) {
  if (run.hung) return "hangs";
  if (run.code == 0) {
    const std::string wrong = repaired && tool.wrong != AddWrong ? std::string() : tool.wrong(session, run);
    return wrong.empty() ? "ok" : "exit 0, but " + wrong;
  }
  if (run.code == 3) return "exit 3";
  const std::vector<std::string> faults = Faults(tool.program, run.err);
  return "exit " + std::to_string(run.code) + ": " + (faults.empty() ? FirstLine(run.err) : faults.front());
}

}  // namespace

const std::vector<ToolCase> &Tools() {
  static const std::vector<ToolCase> tools = {
      {"job", "melvprint", JobArgs, JobWrong},
      {"add", "melvspool", AddArgs, AddWrong},
      {"melvset", "melvset", SetArgs, SetWrong},
      {"melvjc", "melvjc", SecretArgs, SecretWrong},
  };
  return tools;
}

void KeepInstalledDriver(const fs::path &template_root) {
  for (const fs::directory_entry &file : fs::directory_iterator(template_root / kDriverFolder))
    // The add's record of sums names the folder it added from, another in
    // each copy of the root; the tools' check at load judges it.
    if (file.path().filename() != "melvspool.sums")
      installed_driver[file.path().filename().string()] = FileHash(file.path());
}

std::string Judge(const Session &session, const ToolCase &tool, const std::string &entry,
                  std::chrono::milliseconds limit) {
  const Run run = RunTool(session, tool.program, tool.args(session), limit);
  const std::string outcome = Outcome(session, tool, run);
  if (outcome != "exit 3") return outcome;
  const std::vector<std::string> faults = Faults(tool.program, run.err);
  if (faults.size() != 1) return "exit 3 with " + std::to_string(faults.size()) + " lines: " + FirstLine(run.err);
  const std::string &line = faults.front();
  if (!NamesEntry(session, line, entry)) return "exit 3 not naming the entry: " + line;
  std::vector<std::string> repair = Repair(session, line);
  if (repair.empty()) return "exit 3 naming no repair: " + line;
  const std::string program = repair.front();
  repair.erase(repair.begin());
  const Run repaired = RunTool(session, program, repair, limit);
  if (repaired.hung || repaired.code != 0)
    return "the repair fails (" + FirstLine(repaired.err) + "): " + line;
  const Run again = RunTool(session, tool.program, tool.args(session), limit);
  const std::string then = Outcome(session, tool, again, true);
  if (then != "ok") return "the repair does not repair (then " + then + "): " + line;
  return "ok";
}

}  // namespace melv::test::damage
