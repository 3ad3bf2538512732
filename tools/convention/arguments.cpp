// Argument parsing through getopt_long for every tool.
#include <getopt.h>

#include <iostream>

#include "tool_convention.hpp"

namespace melv::tool {

namespace {

// 'h' is both the short option -h and the value getopt_long returns for --help; the values from
// 0x100 up lie outside any char, so no short option can be mistaken for --version or a table row.
constexpr int kHelpOption = 'h';
constexpr int kVersionOption = 0x100;
constexpr int kFirstTableOption = 0x101;  // table row i answers kFirstTableOption + i

// The long name of the option getopt just refused, from its argument text.
std::string refused_option(const char *argument) {
  // "--width=5" is cut at the '=' to "--width", so the message names the option and not the value
  // given to it.
  std::string text = argument;
  if (const std::size_t equals = text.find('='); equals != std::string::npos) text.resize(equals);
  return text;
}

}  // namespace

bool Arguments::has(std::string_view name) const { return value(name) != nullptr; }

// Searches from the back, so when an option is given twice the last one wins: "--out a --out b"
// gives "b".
const std::string *Arguments::value(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->name == name) return &it->value;
  return nullptr;
}

int usage_error(const Tool &tool, std::ostream &err, std::string_view what) {
  err << tool.name << ": " << what << "\n(try '" << tool.name << " --help')\n";
  return kExitUsage;
}

std::optional<int> parse_arguments(const Tool &tool, std::span<const OptionRow> options,
                                   const std::vector<std::string> &args, Arguments &parsed, std::ostream &out,
                                   std::ostream &err, Operands order) {
  // Any closed standard descriptor is first backed by /dev/null, so the help, version and error
  // text written below has somewhere to go.
  open_standard_descriptors();
  // getopt_long wants writable C strings and may reorder them.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  // getopt reads argv[0] as the program's name, so the tool's name takes that place ahead of the
  // caller's arguments.
  storage.emplace_back(tool.name);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<option> long_options;
  // A leading '+' stops option parsing at the first operand instead of permuting; a leading ':'
  // makes a missing value come back as ':' rather than '?', which is how the two messages below
  // are told apart.
  std::string short_options = order == Operands::stop_at_first ? "+:h" : ":h";
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionRow &row = options[i];
    // A table row answers kFirstTableOption + i, so the value getopt returns leads straight back
    // to row i without a name lookup.
    long_options.push_back({row.name, row.takes_value ? required_argument : no_argument, nullptr,
                            kFirstTableOption + static_cast<int>(i)});
    if (row.short_name != 0) {
      short_options += row.short_name;
      if (row.takes_value) short_options += ':';
    }
  }
  long_options.push_back({"help", no_argument, nullptr, kHelpOption});
  long_options.push_back({"version", no_argument, nullptr, kVersionOption});
  long_options.push_back({nullptr, 0, nullptr, 0});

  // Cleared first, so a refused parse leaves no options from an earlier call behind.
  parsed = Arguments{};
  optind = 0;  // glibc: start afresh, also after an earlier parse in this process
  opterr = 0;  // the messages are ours
  const int argc = static_cast<int>(storage.size());
  for (;;) {
    int index = -1;
    const int got = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), &index);
    if (got == -1) break;
    if (got == kHelpOption) {
      out << tool.usage;
      return kExitDone;
    }
    if (got == kVersionOption) {
      out << version_text(tool) << '\n';
      return kExitDone;
    }
    if (got == '?' || got == ':') {
      // getopt leaves the refused short option in optopt; a long one is the
      // argument it just passed (optopt then holds its value, or 0 when unknown).
      const bool short_form = optopt > 0 && optopt < 0x100 && optopt != kHelpOption;
      const std::string name =
          short_form ? std::string("-") + static_cast<char>(optopt) : refused_option(argv[optind - 1]);
      if (got == ':') return usage_error(tool, err, "option '" + escaped(name) + "' needs a value");
      if (!short_form && optopt != 0) return usage_error(tool, err, "option '" + escaped(name) + "' takes no value");
      return usage_error(tool, err, "unknown option '" + escaped(name) + "'");
    }
    std::size_t row = 0;
    if (got >= kFirstTableOption) {
      row = static_cast<std::size_t>(got - kFirstTableOption);
    } else {
      while (row < options.size() && options[row].short_name != got) ++row;
    }
    if (row >= options.size()) return usage_error(tool, err, "unknown option");
    // Each option is kept in the order it was given, duplicates included; an option without a
    // value stores an empty string.
    parsed.options.push_back({options[row].name, options[row].takes_value && optarg ? optarg : ""});
  }
  // Once getopt returns -1, everything from optind on is an operand: the words after "--", and in
  // the permuting mode the operands getopt moved behind the options.
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return std::nullopt;
}

std::optional<int> parse_main_arguments(const Tool &tool, std::span<const OptionRow> options, int argc,
                                        char **argv, Arguments &parsed) {
  // argv[0] is skipped; with argc 0 the list of arguments is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return parse_arguments(tool, options, args, parsed, std::cout, std::cerr);
}

}  // namespace melv::tool
