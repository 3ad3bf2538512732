// The melvdesc command.
#include "cli.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/description/compiler.hpp"
#include "core/description/dump.hpp"

namespace melv::desc {

namespace {

constexpr char kUsage[] =
    "usage: melvdesc FILE\n"
    "       melvdesc --dump FILE\n"
    "Compiles a driver description file as the driver does and prints every statement it skips and\n"
    "every name it cannot resolve as FILE:LINE: message, then what was compiled.\n"
    "With --dump it prints the canonical text of the compiled description instead (every node, choice,\n"
    "range, rule, condition, command block and font) and the problems on the error stream.\n"
    "Exit: 0 clean, 1 bad arguments, 2 file unreadable or empty, 3 statements skipped or names\n"
    "unresolved.\n";

struct Listing {
  const std::string *name;
  std::ostream *out;
  unsigned problems;
};

// Messages quote the file's own bytes: anything but printable ASCII is
// shown as \xHH, so a description cannot send control sequences to the
// terminal or break the one-line-per-problem form.
void print_escaped(std::ostream &out, const char *text) {
  static const char kHex[] = "0123456789abcdef";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p >= 0x20 && *p < 0x7f) {
      out << static_cast<char>(*p);
    } else {
      out << "\\x" << kHex[*p >> 4] << kHex[*p & 15];
    }
  }
}

void print_problem(void *context, const DescriptionProblem *problem) {
  Listing *listing = static_cast<Listing *>(context);
  *listing->out << *listing->name << ':' << problem->line << ": ";
  print_escaped(*listing->out, problem->message);
  *listing->out << '\n';
  ++listing->problems;
}

const char *plural(unsigned n, const char *one, const char *many) { return n == 1 ? one : many; }

void write_dump(void *context, const char *text, size_t length) {
  static_cast<std::ostream *>(context)->write(text, static_cast<std::streamsize>(length));
}

}  // namespace

int check_bytes(const std::string &name, const std::string &bytes, std::ostream &out, std::ostream &err) {
  return compile_bytes(name, bytes, false, out, err);
}

int compile_bytes(const std::string &name, const std::string &bytes, bool dump, std::ostream &out, std::ostream &err) {
  if (bytes.empty()) {
    err << name << ": the file is empty (the driver cannot map an empty description)\n";
    return kExitUnreadable;
  }
  Listing listing{&name, dump ? &err : &out, 0};
  const DescriptionDiagnostics diagnostics{print_problem, &listing};
  DescriptionCompiler *state = RulParseDescriptionBytes(bytes.data(), bytes.size(), &diagnostics);
  if (!state) {
    err << name << ": cannot be compiled: out of memory\n";
    return kExitUnreadable;
  }
  if (dump) {
    DescriptionView view;
    RulViewCompiler(&view, state);
    const DumpSink sink{write_dump, &out};
    const int dumped = RulDumpDescription(&view, &sink);
    RulFreeDescriptionCompiler(state);
    if (!dumped) {
      err << name << ": the dump is incomplete: out of memory\n";
      return kExitUnreadable;
    }
    return listing.problems ? kExitProblems : kExitClean;
  }
  DescriptionSummary summary;
  RulSummarizeDescription(state, &summary);
  RulFreeDescriptionCompiler(state);
  out << name << ": " << summary.nodes << plural(summary.nodes, " node, ", " nodes, ") << summary.choices
      << plural(summary.choices, " choice, ", " choices, ") << summary.rules << plural(summary.rules, " rule, ", " rules, ")
      << summary.commandGroups << plural(summary.commandGroups, " command group; ", " command groups; ")
      << listing.problems << plural(listing.problems, " problem\n", " problems\n");
  return listing.problems ? kExitProblems : kExitClean;
}

int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return kExitClean;
  }
  std::vector<std::string> files = args;
  const bool dump = !files.empty() && files[0] == "--dump";
  if (dump) files.erase(files.begin());
  if (files.size() != 1 || files[0].empty() || (files[0].size() > 1 && files[0][0] == '-')) {
    err << (files.empty() ? "no FILE given\n"
            : files.size() > 1 ? "only one FILE may be given\n"
                               : "unknown option '" + files[0] + "'\n")
        << kUsage;
    return kExitUsage;
  }
  const std::string &name = files[0];
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) {
    err << name << ": cannot read: it is a folder\n";
    return kExitUnreadable;
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    err << name << ": cannot read: " << std::strerror(errno) << '\n';
    return kExitUnreadable;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    err << name << ": cannot read\n";
    return kExitUnreadable;
  }
  return compile_bytes(name, bytes, dump, out, err);
}

}  // namespace melv::desc
