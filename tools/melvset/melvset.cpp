// melvset: checks job settings against a printer's rules through the
// driver's command-string interface and, with --save, keeps them as the
// printer's defaults.
//
//   melvset PRINTER [-l] [--save] [-o NAME=VALUE]...
//
// The settings go to the driver as any program hands them (job_settings.hpp);
// the tool judges nothing itself beyond the names and values the driver
// lists. Exit codes (the tools' convention): 0 every setting taken (and
// saved, with what the rules set beside them); 1 a bad name or value, a
// setting the rules refused (nothing saved) or a printer of another driver;
// 2 usage; 3 no such
// printer, a damaged record of it, a state root that cannot hold the machine
// or the defaults cannot be written (another save held them past its wait
// among them).
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "job_settings.hpp"
#include "save_defaults.hpp"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "tool_machine.hpp"

namespace {

namespace tool = melv::tool;
namespace js = melv::jobsettings;

constexpr tool::Tool kTool{
    "melvset",
    "usage: melvset PRINTER [-l] [--save] [-o NAME=VALUE]...\n"
    "Hands job settings to PRINTER's driver, whose rules judge them, and prints\n"
    "what the rules made of them: each command they set otherwise, given or not,\n"
    "as \"changed: NAME=VALUE\", then the settings as kept, one NAME=VALUE a line\n"
    "(without -o: the printer's current settings). A setting the job leaves\n"
    "out, for want of the one it applies with (a booklet without two-sided\n"
    "printing), is printed as \"not in force: NAME=VALUE (needs OTHER=VALUE)\";\n"
    "its default is taken whatever the other holds. A setting the rules do not\n"
    "keep as given is named with what it needs or why the printer has no such\n"
    "value. The settings reach the driver in an order of their own, so their\n"
    "order never decides; a name given again is applied as an update.\n"
    "APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY keep the printer's own values\n"
    "unless given.\n"
    "  -o, --option NAME=VALUE  a job setting (melvset PRINTER -l lists them)\n"
    "  -l, --list               each job command, what it sets and its values,\n"
    "                           each tried with the settings given: the current\n"
    "                           one marked *, one that would be refused in\n"
    "                           parentheses, with the reason on a line below,\n"
    "                           as is one taken but not in force; then the\n"
    "                           printer's options and values\n"
    "      --save               keep the settings as the printer's defaults, as\n"
    "                           its printing-defaults sheet keeps them, with the\n"
    "                           changes the rules made, when no setting was\n"
    "                           refused; each is read back, and one the saving\n"
    "                           did not keep is named (exit 1); one save at a\n"
    "                           time: one that waits 30 s for another saves\n"
    "                           nothing (exit 3)\n"
    "  -h, --help               print this text\n"
    "      --version            print the driver's version\n"
    "Exit: 0 taken (and saved), 1 a bad name or value, a setting refused (nothing\n"
    "saved) or a printer of another driver, 2 usage error, 3 no such or damaged\n"
    "printer, or the state root, the defaults or the standard output cannot be\n"
    "written.\n"};

constexpr tool::OptionRow kOptions[] = {{"option", 'o', true}, {"list", 'l', false}, {"save", 0, false}};

int fault(const std::string &what) {
  std::cerr << kTool.name << ": " << tool::escaped(what) << "\n";
  return tool::kExitFaults;
}

const js::Setting *named(const std::vector<js::Setting> &settings, const std::string &name) {
  for (const js::Setting &s : settings)
    if (s.name == name) return &s;
  return nullptr;
}

// Whether the printer offers a value of the command at all: one that
// offers none (an output tray on a printer without them) has nothing in
// force to show.
bool offers_value(const js::CommandSession &session, const std::string &name) {
  const js::JobCommand *command = js::FindJobCommand(name);
  if (command == nullptr) return true;
  return command->number ? session.range(command->name).has_value() : !session.words(command->name, false).empty();
}

void print_settings(const js::CommandSession &session, const std::vector<js::Setting> &settings,
                    const char *prefix) {
  for (const js::Setting &s : settings)
    if (offers_value(session, s.name)) std::cout << prefix << tool::escaped(js::Text(s)) << "\n";
}

void print_idle(const js::Idle &idle) { std::cout << tool::escaped(js::NotInForceText(idle)) << "\n"; }

// The printer's settings: one the job leaves out (a booklet while two-sided
// printing is off) is named as not in force, with what it needs.
void print_current(const js::CommandSession &session) {
  const std::vector<js::Setting> now = session.current();
  for (const js::Setting &s : now) {
    if (!offers_value(session, s.name)) continue;
    if (const std::string why = js::WhyNotInForce(s, now); !why.empty()) print_idle({s, why});
    else std::cout << tool::escaped(js::Text(s)) << "\n";
  }
}

// The settings as kept, each the job leaves out named so, then the
// printer's own that the settings took out of force.
void print_kept(const js::CommandSession &session, const js::Outcome &outcome) {
  const auto idle = [&](const std::string &name) {
    return std::find_if(outcome.idle.begin(), outcome.idle.end(), [&](const js::Idle &i) { return i.setting.name == name; });
  };
  for (const js::Setting &s : outcome.kept) {
    if (!offers_value(session, s.name)) continue;
    if (const auto found = idle(s.name); found != outcome.idle.end()) print_idle(*found);
    else std::cout << tool::escaped(js::Text(s)) << "\n";
  }
  for (const js::Idle &i : outcome.idle)
    if (named(outcome.kept, i.setting.name) == nullptr) print_idle(i);
}

// The values of one command with the same reason for not printing, or for
// not being in force though taken.
struct Refused {
  std::string why;
  std::vector<std::string> values;
};

void add_refused(std::vector<Refused> &refused, const std::string &value, const std::string &why) {
  for (Refused &r : refused)
    if (r.why == why) return r.values.push_back(value);
  refused.push_back({why, {value}});
}

// Under a command's line: which of its values do not print (or are not in
// force), and why.
void print_refused(const std::vector<Refused> &refused) {
  for (const Refused &r : refused) {
    std::string values;
    for (const std::string &value : r.values) values += (values.empty() ? "" : ", ") + tool::escaped(value);
    std::cout << "    " << values << ": " << tool::escaped(r.why) << "\n";
  }
}

// The reason line of a value the job leaves out though it is taken.
std::string idle_reason(const std::string &why) { return "not in force (" + why + ")"; }

// A number command: its range, in parentheses when no value other than the
// current one prints; the current one, when the job leaves it out, with why.
void list_range(js::CommandSession &trials, const std::vector<js::Setting> &given, const js::JobCommand &command,
                const js::NumberRange &range, const js::Setting *current, const std::vector<js::Setting> &now) {
  const std::string span = std::to_string(range.minimum) + "-" + std::to_string(range.maximum);
  std::string why;
  bool prints = false;
  for (const long long end : {range.minimum, range.maximum}) {
    const std::string value = std::to_string(end);
    if (current != nullptr && current->value == value) continue;
    const js::Verdict verdict = trials.judge(given, {command.name, value});
    prints = prints || verdict.prints;
    if (!verdict.prints && why.empty()) why = verdict.why;
  }
  std::cout << " " << (prints ? span : "(" + span + ")")
            << (current ? " = " + tool::escaped(current->value) : std::string()) << "\n";
  std::vector<Refused> reasons;
  if (!prints) reasons.push_back({why, {span}});
  if (current != nullptr)
    if (const std::string idle = js::WhyNotInForce(*current, now); !idle.empty())
      reasons.push_back({idle_reason(idle), {current->value}});
  print_refused(reasons);
}

// Each job command with its values, each judged by a trial with the
// settings given; then the printer's options and values.
void list(const js::CommandSession &session, js::CommandSession &trials, const std::vector<js::Setting> &given) {
  const std::vector<js::Setting> now = session.current();
  for (const js::JobCommand &command : js::kJobCommands) {
    std::cout << command.name << " (" << command.meaning << "):";
    const js::Setting *current = named(now, command.name);
    if (command.number) {
      if (const auto range = session.range(command.name)) list_range(trials, given, command, *range, current, now);
      else std::cout << " no value offered\n";
      continue;
    }
    const std::vector<std::string> words = session.words(command.name, false);
    if (words.empty()) {
      std::cout << " no value offered\n";
      continue;
    }
    std::vector<Refused> refused, idle;
    for (const std::string &word : words) {
      const bool chosen = current && current->value == word;
      // The current value is taken as it is; whether the job leaves it out
      // the settings say.
      const js::Verdict verdict = chosen && given.empty() ? js::Verdict{true, {}, js::WhyNotInForce(*current, now)}
                                                          : trials.judge(given, {command.name, word});
      if (!verdict.prints) add_refused(refused, word, verdict.why);
      else if (!verdict.idle.empty()) add_refused(idle, word, idle_reason(verdict.idle));
      std::cout << " " << (verdict.prints ? "" : "(") << tool::escaped(word) << (verdict.prints ? "" : ")")
                << (chosen ? "*" : "");
    }
    // A current value the printer no longer offers (a sort saved before its
    // hard disk was taken out) is still the one in force: shown and marked,
    // and refused when given.
    if (current && std::find(words.begin(), words.end(), current->value) == words.end()) {
      std::cout << " (" << tool::escaped(current->value) << ")*";
      add_refused(refused, current->value, "no longer offered by this printer, in force from its saved settings");
    }
    std::cout << "\n";
    print_refused(refused);
    print_refused(idle);
  }
  for (const char *name : js::kPrinterOptions) {
    const std::vector<std::string> words = session.option_words(name);
    if (words.empty()) continue;
    std::cout << "option " << name << ":";
    for (const std::string &word : words) std::cout << " " << tool::escaped(word);
    std::cout << "\n";
  }
  for (const char *name : js::kPrinterValues)
    if (const std::string value = session.printer_value(name); !value.empty())
      std::cout << "value " << name << ": " << tool::escaped(value) << "\n";
}

int run(const tool::Arguments &args) {
  if (args.operands.size() != 1) return tool::usage_error(kTool, std::cerr, "name one printer");
  std::vector<js::Setting> settings;
  for (const auto &given : args.options) {
    if (given.name != "option") continue;
    const size_t equals = given.value.find('=');
    if (equals == std::string::npos || equals == 0)
      return tool::usage_error(kTool, std::cerr, tool::escaped(tool::shortened(given.value)) + ": not NAME=VALUE");
    settings.push_back({given.value.substr(0, equals), given.value.substr(equals + 1)});
  }
  const std::string &printer = args.operands[0];
  if (!tool::check_state_root(kTool, std::cerr)) return tool::kExitFileError;
  std::string detail;
  if (const tool::PrinterFound found = tool::find_printer(printer, detail); found != tool::PrinterFound::ours)
    return tool::printer_fault(kTool, std::cerr, printer, found, detail);
  // A save holds the lock of saves from before it reads the printer's
  // settings until it has read back what it wrote.
  std::optional<melv::melvset::SaveLock> saving;
  if (args.has("save") && !saving.emplace().held()) {
    std::cerr << kTool.name << ": " << tool::escaped(printer) << ": nothing saved: " << tool::escaped(saving->why())
              << "\n";
    return tool::kExitFileError;
  }
  const auto session = js::CommandSession::Open(printer);
  if (!session) {
    std::cerr << kTool.name << ": " << tool::escaped(printer) << ": the driver could not open it\n";
    return tool::kExitFileError;
  }
  int faults = 0;
  for (js::Setting &setting : settings)
    if (const std::string why = session->check(setting); !why.empty()) faults += fault(why);
  if (faults > 0) return tool::kExitFaults;

  int code = tool::kExitDone;
  std::vector<js::Setting> kept;
  if (settings.empty()) {
    print_current(*session);
  } else {
    const js::Outcome outcome = session->apply(settings);
    if (outcome.result == -2)
      return fault("the printer has no value of " + outcome.missing + ", which the settings need: give -o " +
                   outcome.missing + "=VALUE");
    if (outcome.result < 0) return fault("the driver refused the settings");
    print_settings(*session, outcome.changes, "changed: ");
    print_kept(*session, outcome);
    kept = outcome.kept;
    for (const std::string &refused : outcome.refused) fault(refused);
    if (!outcome.refused.empty()) code = tool::kExitFaults;
  }
  if (args.has("list")) {
    // The trials run on a session of their own: this one keeps the
    // settings as given, for saving.
    const auto trials = js::CommandSession::Open(printer);
    if (!trials) {
      std::cerr << kTool.name << ": " << tool::escaped(printer) << ": the driver could not open it\n";
      return tool::kExitFileError;
    }
    list(*session, *trials, settings);
  }
  if (!args.has("save")) return code;
  if (code != tool::kExitDone) return fault(printer + ": nothing saved: the rules did not take every setting as given");
  std::string why;
  if (!melv::melvset::SaveAsDefaults(printer, session->devmode(), why)) {
    std::cerr << kTool.name << ": " << tool::escaped(printer) << ": cannot save the defaults: " << tool::escaped(why) << "\n";
    return tool::kExitFileError;
  }
  // What was saved is read back as the next program reads it: a value the
  // saving did not keep is named, never reported as saved.
  const auto reread = js::CommandSession::Open(printer);
  const std::vector<js::Setting> stored = reread ? reread->current() : std::vector<js::Setting>{};
  int lost = 0;
  for (const js::Setting &setting : kept) {
    const js::Setting *now = named(stored, setting.name);
    if (now == nullptr || now->value != setting.value)
      lost += fault(printer + ": " + js::Text(setting) + " was not kept: the printer's defaults hold " +
                    (now ? js::Text(*now) : setting.name + " unset"));
  }
  if (lost > 0) return tool::kExitFaults;
  std::cout << "saved as the defaults of " << tool::escaped(printer) << "\n";
  return tool::kExitDone;
}

int run_tool(int argc, char **argv) {
  tool::Arguments args;
  if (auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  return run(args);
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
