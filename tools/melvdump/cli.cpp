// The melvdump command.
#include "cli.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace melv::dump {

namespace {

constexpr char kUsage[] =
    "usage: melvdump [--check] [--records] [--pjl] [--page N] [--raw OFFSET:LEN]... [--show-secrets] FILE|-\n"
    "Decodes a MELV print stream: its blocks, with --records its display-list records, with --pjl the\n"
    "text of its PJL blocks (secret values masked unless --show-secrets).\n"
    "  --check         validate the stream and exit by the verdict; only problems and the\n"
    "                  verdict are printed unless --records, --pjl or --page ask for the dump\n"
    "                  (without --check the dump and any problems are printed, exit 0)\n"
    "  --page N        show page N only (the check still covers the whole stream)\n"
    "  --raw OFF:LEN   LEN bytes of raw pass-through data at offset OFF (decimal or 0x hex);\n"
    "                  repeatable\n"
    "Exit: 0 valid, 1 structural fault, 2 truncated stream, 3 usage or I/O error.\n";

// A decimal or 0x-hexadecimal number that fits `max`.
bool parse_number(const std::string &text, std::uint64_t max, std::uint64_t &out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    const unsigned base = hex ? 16 : 10;
    if (value > (max - static_cast<std::uint64_t>(d)) / base) return false;
    value = value * base + static_cast<std::uint64_t>(d);
  }
  out = value;
  return true;
}

bool parse_raw(const std::string &text, RawRange &range) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return parse_number(text.substr(0, colon), UINT64_MAX, range.offset) &&
         parse_number(text.substr(colon + 1), UINT64_MAX, range.length) && range.length > 0 &&
         range.length <= UINT64_MAX - range.offset;
}

bool read_all(std::istream &in, std::vector<std::uint8_t> &out) {
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool parse_arguments(const std::vector<std::string> &args, CliOptions &options, bool &help, std::string &error) {
  help = false;
  bool have_file = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    const bool is_option = !options_done && arg.size() > 1 && arg[0] == '-';
    if (is_option && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    } else if (is_option && (arg == "--page" || arg == "--raw")) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!is_option) {
      if (have_file) {
        error = "only one FILE may be given";
        return false;
      }
      options.file = arg;
      have_file = true;
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--records") {
      options.print.records = true;
    } else if (arg == "--pjl") {
      options.print.pjl = true;
    } else if (arg == "--show-secrets") {
      options.print.show_secrets = true;
    } else if (arg == "--page") {
      std::uint64_t page = 0;
      if (!parse_number(value, std::numeric_limits<int>::max(), page) || page == 0) {
        error = "--page needs a page number from 1, not '" + value + "'";
        return false;
      }
      options.print.page = static_cast<int>(page);
    } else if (arg == "--raw") {
      RawRange range;
      if (!parse_raw(value, range)) {
        error = "--raw needs OFFSET:LEN with LEN above 0, not '" + value + "'";
        return false;
      }
      options.decode.raw.push_back(range);
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (!have_file) {
    error = "no FILE given (use - for standard input)";
    return false;
  }
  auto &raw = options.decode.raw;
  std::sort(raw.begin(), raw.end(), [](const RawRange &a, const RawRange &b) { return a.offset < b.offset; });
  for (std::size_t i = 1; i < raw.size(); ++i) {
    if (raw[i].offset < raw[i - 1].offset + raw[i - 1].length) {
      error = "--raw ranges at " + std::to_string(raw[i - 1].offset) + " and " + std::to_string(raw[i].offset) + " overlap";
      return false;
    }
  }
  return true;
}

int run_on_bytes(const std::string &name, Bytes stream, const CliOptions &options, std::ostream &out,
                 std::ostream &err) {
  PrintOptions print = options.print;
  print.blocks = !options.check || print.records || print.pjl || print.page;
  TextSink sink(name, print, out, err);
  const Summary summary = decode_stream(stream, options.decode, sink);
  const std::uint64_t problems = summary.faults + summary.truncations;
  if (problems > options.decode.max_problems)
    err << name << ": " << problems - options.decode.max_problems << " more problems not shown\n";
  if (print.page && !sink.page_seen()) {
    err << "melvdump: " << name << " has no page " << *print.page << '\n';
    return kExitUsage;
  }
  if (!options.check) return 0;
  const std::string counts = std::to_string(summary.pages) + " pages, " + std::to_string(summary.blocks) + " blocks, " +
                             std::to_string(summary.records) + " records";
  switch (summary.exit_code()) {
    case 0: out << name << ": valid (" << counts << ")\n"; break;
    case 1: out << name << ": " << summary.faults << " structural faults (" << counts << ")\n"; break;
    default:
      out << name << ": truncated, " << summary.truncations << " truncations and " << summary.faults
          << " structural faults (" << counts << ")\n";
  }
  return summary.exit_code();
}

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err) {
  CliOptions options;
  bool help = false;
  std::string error;
  if (!parse_arguments(args, options, help, error)) {
    err << "melvdump: " << error << '\n' << kUsage;
    return kExitUsage;
  }
  if (help) {
    out << kUsage;
    return 0;
  }
  std::vector<std::uint8_t> bytes;
  if (options.file == "-") {
    if (!read_all(in, bytes)) {
      err << "melvdump: cannot read standard input\n";
      return kExitUsage;
    }
    return run_on_bytes("(standard input)", bytes, options, out, err);
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(options.file, ignored)) {
    err << "melvdump: cannot read " << options.file << ": it is a folder\n";
    return kExitUsage;
  }
  std::ifstream file(options.file, std::ios::binary);
  if (!file || !read_all(file, bytes)) {
    err << "melvdump: cannot read " << options.file << ": " << std::strerror(errno) << '\n';
    return kExitUsage;
  }
  return run_on_bytes(options.file, bytes, options, out, err);
}

}  // namespace melv::dump
