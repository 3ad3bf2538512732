// The melvdesc command.
#include "cli.hpp"

#include <cstring>

#include "core/description/compiler.hpp"
#include "core/description/description_cache.hpp"
#include "core/description/dump.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "tool_convention.hpp"

namespace melv::desc {

namespace {

// The tool's name and help text; the name also starts every line this file writes to the error
// stream.
constexpr tool::Tool kTool{
    "melvdesc",
    "usage: melvdesc [--dump | --cache-file OUT] FILE|-\n"
    "Compiles a driver description file as the driver does and reports every statement it skips and\n"
    "every name it cannot resolve as 'melvdesc: FILE:LINE: message' on the error stream, then prints\n"
    "what was compiled. FILE '-' reads the standard input.\n"
    "  -d, --dump    print the canonical text of the compiled description instead (every node,\n"
    "                choice, range, rule, condition, command block and font)\n"
    "      --cache-file OUT\n"
    "                also write the compiled description as the driver's cache file OUT, the\n"
    "                file the driver loads instead of compiling a data file beside it\n"
    "  -h, --help    print this text\n"
    "      --version print the driver's version\n"
    "Exit: 0 clean, 1 problems found or not a description, 2 usage error, 3 the file cannot be read or\n"
    "the output written.\n"};

// Only --dump has a short letter (-d), and only --cache-file takes a value, its OUT path.
constexpr tool::OptionRow kOptions[] = {{"dump", 'd', false}, {"cache-file", 0, true}};

// State handed to print_problem through the diagnostics' context pointer: the name shown for the
// file, the error stream, and the running count of problems that decides the exit code and ends
// the summary.
struct Listing {
  const std::string *name;
  std::ostream *err;
  unsigned problems;
};

// Called once per problem while the bytes are parsed; the message is escaped before it is written,
// and the count grows.
void print_problem(void *context, const DescriptionProblem *problem) {
  Listing *listing = static_cast<Listing *>(context);
  *listing->err << kTool.name << ": " << *listing->name << ':' << problem->line << ": "
                << tool::escaped(problem->message) << '\n';
  ++listing->problems;
}

const char *plural(unsigned n, const char *one, const char *many) { return n == 1 ? one : many; }

// Dump sink: the context is the output stream, and the text is written by length, not up to a NUL.
void write_dump(void *context, const char *text, size_t length) {
  static_cast<std::ostream *>(context)->write(text, static_cast<std::streamsize>(length));
}

// Returns exit code 1, the same code as for problems found, so "not a description" and "problems"
// share one exit code.
int refuse(const std::string &name, std::ostream &err, const std::string &why) {
  err << kTool.name << ": " << name << ": not a driver description: " << tool::escaped(why) << '\n';
  return tool::kExitFaults;
}

}  // namespace

// The byte-order marks are checked before the NUL search. A UTF-16 file without a mark is still
// caught by the NUL search, because its ASCII characters carry a zero byte: "A" in UTF-16LE is 41
// 00, reported as a NUL at offset 1.
std::optional<std::string> foreign_encoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return "it begins with a UTF-16 byte-order mark (a description is 8-bit text in its code page)";
  if (bytes.starts_with("\xEF\xBB\xBF"))
    return "it begins with a UTF-8 byte-order mark (a description is 8-bit text in its code page, without one)";
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    return "it holds a NUL byte at offset " + std::to_string(nul) +
           " (UTF-16 or binary data; a description is 8-bit text in its code page)";
  return std::nullopt;
}

// The driver's cache file of a compiled state, written whole to `path`
// (the state is freed); false with the reason on `err`.
bool write_cache_file(DescriptionCompiler *state, const std::string &path, std::ostream &err) {
  const uint64_t source = state->sourceHash;
  CompiledDescription *image = RulBuildImage(state);
  // The buffer is sized to the built image and is empty when no image was built; storing fills it
  // in place.
  std::string bytes(image ? image->imageSize : 0, '\0');
  const bool stored = image && RulStoreCacheImage(image, bytes.data(), source);
  CfgFree(image);
  if (!stored) {
    err << kTool.name << ": " << tool::display_name(path) << ": no cache file: the description is empty or too large\n";
    return false;
  }
  // A nonzero return is an errno value, shown through strerror.
  if (const int error = tool::write_whole_file(path, bytes)) {
    err << kTool.name << ": " << tool::display_name(path) << ": cannot write: " << std::strerror(error) << '\n';
    return false;
  }
  return true;
}

int compile_bytes(const std::string &name, const std::string &bytes, bool dump, std::ostream &out, std::ostream &err,
                  const std::string &cache_file) {
  // An empty file is refused before the encoding check and before any parse.
  if (bytes.empty()) return refuse(name, err, "the file is empty");
  if (const std::optional<std::string> why = foreign_encoding(bytes)) return refuse(name, err, *why);
  Listing listing{&name, &err, 0};
  const DescriptionDiagnostics diagnostics{print_problem, &listing};
  // Problems reach print_problem during this call, so they are all written before the summary or
  // the dump; a null state is reported as out of memory.
  DescriptionCompiler *state = RulParseDescriptionBytes(bytes.data(), bytes.size(), &diagnostics);
  if (!state) {
    err << kTool.name << ": " << name << ": cannot be compiled: out of memory\n";
    return tool::kExitFileError;
  }
  DescriptionSummary summary;
  RulSummarizeDescription(state, &summary);
  // A file with no statement the compiler knows is refused rather than summarised, and the state
  // is freed first.
  if (summary.knownStatements == 0) {
    RulFreeDescriptionCompiler(state);
    return refuse(name, err, "no statement the compiler knows");
  }
  // A missing *FileVersion is counted as one more problem, but compilation goes on, so the exit
  // code becomes 1 while the summary or dump is still printed.
  if (!summary.fileVersion) {
    err << kTool.name << ": " << name << ": no *FileVersion statement (every driver description names its version)\n";
    ++listing.problems;
  }
  // The dump branch frees the state itself and returns without the summary; run never lets a cache
  // file reach this branch.
  if (dump) {
    DescriptionView view;
    RulViewCompiler(&view, state);
    const DumpSink sink{write_dump, &out};
    const int dumped = RulDumpDescription(&view, &sink);
    RulFreeDescriptionCompiler(state);
    if (!dumped) {
      err << kTool.name << ": " << name << ": the dump is incomplete: out of memory\n";
      return tool::kExitFileError;
    }
    return listing.problems ? tool::kExitFaults : tool::kExitDone;
  }
  // write_cache_file takes over the state, so the state is freed here only when no cache file is
  // written.
  if (!cache_file.empty()) {
    if (!write_cache_file(state, cache_file, err)) return tool::kExitFileError;
  } else {
    RulFreeDescriptionCompiler(state);
  }
  // Every count picks its singular or plural, for example "f.txt: 1 node, 3 choices, 2 rules, 1
  // command group; 0 problems".
  out << name << ": " << summary.nodes << plural(summary.nodes, " node, ", " nodes, ") << summary.choices
      << plural(summary.choices, " choice, ", " choices, ") << summary.rules
      << plural(summary.rules, " rule, ", " rules, ") << summary.commandGroups
      << plural(summary.commandGroups, " command group; ", " command groups; ") << listing.problems
      << plural(listing.problems, " problem\n", " problems\n");
  return listing.problems ? tool::kExitFaults : tool::kExitDone;
}

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err) {
  tool::Arguments arguments;
  // A value here means parsing already finished the run (help, version, or a usage error) with
  // that exit code.
  if (const auto done = tool::parse_arguments(kTool, kOptions, args, arguments, out, err)) return *done;
  if (arguments.operands.empty()) return tool::usage_error(kTool, err, "no FILE given (use - for the standard input)");
  if (arguments.operands.size() > 1) return tool::usage_error(kTool, err, "only one FILE may be given");
  const std::string *cache_file = arguments.value("cache-file");
  // The two options exclude each other because the dump branch returns before any cache file is
  // written.
  if (cache_file && arguments.has("dump")) return tool::usage_error(kTool, err, "--dump and --cache-file exclude each other");
  const std::string &path = arguments.operands.front();
  const std::optional<std::string> bytes = tool::read_input(kTool, err, path, in);
  if (!bytes) return tool::kExitFileError;
  // The displayed name, not the raw path, is what every message and the summary show.
  return compile_bytes(tool::display_name(path), *bytes, arguments.has("dump"), out, err,
                       cache_file ? *cache_file : std::string());
}

}  // namespace melv::desc
