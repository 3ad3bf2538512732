// melvset: checks job settings against a printer's rules through the
// driver's command-string interface and, with --save, keeps them as the
// printer's defaults.
//
//   melvset PRINTER [-l] [--save] [-o NAME=VALUE]...
//
// The settings go to the driver as any program hands them (job_settings.hpp);
// the tool judges nothing itself beyond the names and values the driver
// lists. Exit codes (the tools' convention): 0 every setting taken as given
// (and saved); 1 a bad name or value, or the rules changed something
// (nothing saved) or a printer of another driver; 2 usage; 3 no such
// printer, a damaged record of it, a state root that cannot hold the machine
// or the defaults cannot be written.
#include <algorithm>
#include <iostream>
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
    "what the rules made of them: each command they set otherwise as\n"
    "\"changed: NAME=VALUE\", then the settings as kept, one NAME=VALUE a line\n"
    "(without -o: the printer's current settings). APLPAGESIZE, APLPAGELAYOUT,\n"
    "PAPER and TRAY keep the printer's own values unless given. A name given\n"
    "again is applied as an update.\n"
    "  -o, --option NAME=VALUE  a job setting (melvset PRINTER -l lists them)\n"
    "  -l, --list               each job command, what it sets and its values\n"
    "                           (the current one marked *, those the rules would\n"
    "                           change in parentheses), then the printer's\n"
    "                           options and values\n"
    "      --save               keep the settings as the printer's defaults, as\n"
    "                           its printing-defaults sheet keeps them, when the\n"
    "                           rules took every one as given\n"
    "  -h, --help               print this text\n"
    "      --version            print the driver's version\n"
    "Exit: 0 taken as given (and saved), 1 a bad name or value, the rules changed\n"
    "something (nothing saved) or a printer of another driver, 2 usage error, 3 no\n"
    "such or damaged printer, or the state root or the defaults cannot be written.\n"};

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

void print_settings(const std::vector<js::Setting> &settings, const char *prefix = "") {
  for (const js::Setting &s : settings) std::cout << prefix << tool::escaped(js::Text(s)) << "\n";
}

// Each job command with its values, then the printer's options and values.
void list(const js::CommandSession &session, const std::vector<js::Setting> &kept) {
  const std::vector<js::Setting> now = session.current();
  for (const js::JobCommand &command : js::kJobCommands) {
    std::cout << command.name << " (" << command.meaning << "):";
    const js::Setting *current = named(now, command.name);
    if (command.number) {
      if (const auto range = session.range(command.name))
        std::cout << " " << range->minimum << "-" << range->maximum
                  << (current ? " = " + tool::escaped(current->value) : std::string());
      else
        std::cout << " no value offered";
      std::cout << "\n";
      continue;
    }
    const std::vector<std::string> words = session.words(command.name, false);
    // Trials need the command in the settings handed over.
    const bool judged = named(kept, command.name) != nullptr;
    const std::vector<std::string> allowed = judged ? session.words(command.name, true) : words;
    for (const std::string &word : words) {
      const bool offered = std::find(allowed.begin(), allowed.end(), word) != allowed.end();
      const bool chosen = current && current->value == word;
      std::cout << " " << (offered ? "" : "(") << tool::escaped(word) << (offered ? "" : ")") << (chosen ? "*" : "");
    }
    if (words.empty()) std::cout << " no value offered";
    std::cout << "\n";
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
    print_settings(session->current());
  } else {
    const js::Outcome outcome = session->apply(settings);
    if (outcome.result == -2)
      return fault("the printer has no value of " + outcome.missing + ", which the settings need: give -o " +
                   outcome.missing + "=VALUE");
    if (outcome.result < 0) return fault("the driver refused the settings");
    print_settings(outcome.changes, "changed: ");
    print_settings(outcome.kept);
    kept = outcome.kept;
    for (const std::string &refused : outcome.refused) fault(refused);
    if (outcome.result == 1 || !outcome.refused.empty()) code = tool::kExitFaults;
  }
  if (args.has("list")) list(*session, kept);
  if (!args.has("save")) return code;
  if (code != tool::kExitDone) return fault(printer + ": nothing saved: the rules did not take every setting as given");
  std::string why;
  if (!melv::melvset::SaveAsDefaults(printer, session->devmode(), why)) {
    std::cerr << kTool.name << ": " << tool::escaped(printer) << ": cannot save the defaults: " << tool::escaped(why) << "\n";
    return tool::kExitFileError;
  }
  std::cout << "saved as the defaults of " << tool::escaped(printer) << "\n";
  return tool::kExitDone;
}

}  // namespace

int main(int argc, char **argv) {
  tool::Arguments args;
  if (auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  return run(args);
}
