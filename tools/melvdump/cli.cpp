// The melvdump command.
#include "cli.hpp"

#include <atomic>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

#include "cairo_memory.hpp"
#include "input_window.hpp"
#include "pictures.hpp"
#include "report.hpp"
#include "melv/parse_number.hpp"
#include "tool_convention.hpp"

namespace melv::dump {

namespace {

// The tool's name and usage text, handed to the tool helpers for parsing, help and usage errors.
// Its name also starts every message this command writes to the error stream.
constexpr tool::Tool kTool{
    "melvdump",
    "usage: melvdump [--check] [--records] [--pjl] [--page N] [--raw OFFSET:LEN]... [--show-secrets]\n"
    "                [--pictures DIR [--picture-dpi N]] FILE|-\n"
    "Decodes a MELV print stream: its blocks, with --records its display-list records, with --pjl the\n"
    "text of its PJL blocks (secret values masked unless --show-secrets). FILE '-' reads the standard input\n"
    "(at most 1 GiB, as a pipe or device named as FILE; a longer stream is named as a regular file).\n"
    "  -c, --check     print only the problems and the verdict, unless --records, --pjl or\n"
    "                  --page ask for the dump (without --check the block list comes first);\n"
    "                  either way the last line is the verdict and the exit follows it\n"
    "  -r, --records   decode the display-list records\n"
    "      --pjl       show the text of the PJL blocks\n"
    "      --page N    show page N only (the check still covers the whole stream)\n"
    "      --raw OFFSET:LEN\n"
    "                  LEN bytes of raw pass-through data at offset OFFSET (decimal or 0x hex);\n"
    "                  repeatable\n"
    "      --show-secrets  show PJL secret values as they are\n"
    "      --pictures DIR  writes DIR/page-N.png: each page drawn on white as the printer\n"
    "                  prints it, area-averaged; what cannot be drawn is listed per page\n"
    "      --picture-dpi N the pictures' resolution (default 150); a picture of more than\n"
    "                  40 million pixels is refused with the resolution that fits\n"
    "  -h, --help      print this text\n"
    "      --version   print the driver's version\n"
    "Exit: 0 valid, 1 structural fault, 2 usage error, 3 the file cannot be read or the output written,\n"
    "or memory ran out (\"FILE: page N: memory ran out\"), 4 truncated stream.\n"};

// Each row gives a long option name, its one-letter form (0 for none) and whether the option takes
// a value; only page, raw, pictures and picture-dpi do.
constexpr tool::OptionRow kOptions[] = {
    {"check", 'c', false}, {"records", 'r', false}, {"pjl", 0, false},
    {"page", 0, true},     {"raw", 0, true},        {"show-secrets", 0, false},
    {"pictures", 0, true}, {"picture-dpi", 0, true},
};

// Splits at the first colon. The offset may be 0, but the length must be at least 1. A range whose
// end would pass UINT64_MAX is refused: for example, offset 0xFFFFFFFFFFFFFFF0 with length 0x20
// fails the last test. On failure `range` is left as it was.
bool parse_raw(const std::string &text, RawRange &range) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const auto offset = parse_number<std::uint64_t>(std::string_view(text).substr(0, colon));
  const auto length = parse_number<std::uint64_t>(std::string_view(text).substr(colon + 1), 1);
  if (!offset || !length || *length > UINT64_MAX - *offset) return false;
  range = {*offset, *length};
  return true;
}

}  // namespace

// Returns an exit code when the run should stop here (help, version or a usage error), or nullopt
// to go on with `options` filled in. Options take effect in the order given, so a later --page or
// --picture-dpi replaces an earlier one.
std::optional<int> parse_arguments(const std::vector<std::string> &args, CliOptions &options, std::ostream &out,
                                   std::ostream &err) {
  tool::Arguments parsed;
  if (const auto done = tool::parse_arguments(kTool, kOptions, args, parsed, out, err)) return done;
  for (const tool::Arguments::Given &given : parsed.options) {
    if (given.name == "check") {
      options.check = true;
    } else if (given.name == "records") {
      options.print.records = true;
    } else if (given.name == "pjl") {
      options.print.pjl = true;
    } else if (given.name == "show-secrets") {
      options.print.show_secrets = true;
    } else if (given.name == "page") {
      // The 1 is the lowest page accepted, so --page 0 is a usage error.
      const auto page = parse_number<int>(given.value, 1);
      if (!page)
        return tool::usage_error(kTool, err,
                                 "--page needs a page number from 1, not '" + tool::escaped(given.value) + "'");
      options.print.page = *page;
    } else if (given.name == "pictures") {
      if (given.value.empty()) return tool::usage_error(kTool, err, "--pictures needs a folder");
      options.pictures = given.value;
    } else if (given.name == "picture-dpi") {
      const auto dpi = parse_number<int>(given.value, 1);
      // Only 1 to 2400 dpi is accepted; whether the picture fits its pixel limit is checked later,
      // when the pictures are written.
      if (!dpi || *dpi > 2400)
        return tool::usage_error(kTool, err, "--picture-dpi needs 1 to 2400, not '" + tool::escaped(given.value) + "'");
      options.picture_dpi = *dpi;
    } else if (given.name == "raw") {
      RawRange range;
      if (!parse_raw(given.value, range))
        return tool::usage_error(kTool, err,
                                 "--raw needs OFFSET:LEN with LEN above 0, not '" + tool::escaped(given.value) + "'");
      options.decode.raw.push_back(range);
    }
  }
  // This is checked after the loop because the two options may come in either order.
  if (parsed.has("picture-dpi") && !parsed.has("pictures"))
    return tool::usage_error(kTool, err, "--picture-dpi goes with --pictures DIR");
  if (parsed.operands.empty()) return tool::usage_error(kTool, err, "no FILE given (use - for the standard input)");
  if (parsed.operands.size() > 1) return tool::usage_error(kTool, err, "only one FILE may be given");
  options.file = parsed.operands.front();
  auto &raw = options.decode.raw;
  // Sorting by offset lets the overlap check compare only neighbours. For example, 0:10 and 5:3
  // overlap because 5 < 0 + 10, while 0:10 and 10:4 just touch and are allowed. parse_raw has
  // already made sure offset + length cannot wrap.
  std::sort(raw.begin(), raw.end(), [](const RawRange &a, const RawRange &b) { return a.offset < b.offset; });
  for (std::size_t i = 1; i < raw.size(); ++i) {
    if (raw[i].offset < raw[i - 1].offset + raw[i - 1].length)
      return tool::usage_error(kTool, err,
                               "--raw ranges at " + std::to_string(raw[i - 1].offset) + " and " +
                                   std::to_string(raw[i].offset) + " overlap");
  }
  return std::nullopt;
}

namespace {

// Hands what the decoder finds to the dump's sink and the pictures' writer,
// and keeps the page it is on.
class BothSinks : public Sink {
 public:
  // `second` may be null, when no pictures are asked for; `first` always gets each call first.
  BothSinks(Sink &first, Sink *second) : first_(first), second_(second) {}
  void on_block(const Block &b) override {
    // The page is set before forwarding, so that memory running out inside either sink is reported
    // against the page being read. Raw data and problems leave the page unchanged.
    page = b.page;
    first_.on_block(b);
    if (second_) second_->on_block(b);
  }
  void on_raw(const RawData &r) override {
    first_.on_raw(r);
    if (second_) second_->on_raw(r);
  }
  void on_record(const Record &r) override {
    page = r.page;
    first_.on_record(r);
    if (second_) second_->on_record(r);
  }
  void on_problem(const Problem &p) override {
    first_.on_problem(p);
    if (second_) second_->on_problem(p);
  }

  // 0 until the first block or record arrives; MemoryRanOut then leaves the page out.
  int page = 0;

 private:
  Sink &first_;
  Sink *second_;
};

// "melvdump: NAME: page N: memory ran out" (without the page where none
// was being read).
std::string MemoryRanOut(const std::string &name, int page) {
  // For example, name "in.melv" and page 3 give "melvdump: in.melv: page 3: memory ran out\n";
  // page 0 gives "melvdump: in.melv: memory ran out\n".
  return std::string(kTool.name) + ": " + name + ": " + (page != 0 ? "page " + std::to_string(page) + ": " : "") +
         "memory ran out\n";
}

// The start of that line for the end that takes cairo's jump, made before
// it can come.
char g_memoryLine[512];
// The pictures being written, which that end removes.
std::atomic<PictureWriter *> g_pictures{nullptr};

// This is the end cairo's allocator takes when memory runs out, and it never returns. It allocates
// nothing: the prefix was made beforehand in g_memoryLine, the line is built on the stack and sent
// with write(2), and _exit ends the process without running destructors or flushing stdio. The
// pictures are discarded first, so no partial set is left.
[[noreturn]] void PictureMemoryRanOut(int page) {
  if (PictureWriter *pictures = g_pictures.load()) pictures->discard();
  char line[sizeof g_memoryLine + 64];
  // The buffer is 64 bytes longer than the prefix, enough for the page text. snprintf returns the
  // length it wanted, so the write is capped at what the buffer really holds.
  const int length = page != 0 ? std::snprintf(line, sizeof line, "%spage %d: memory ran out\n", g_memoryLine, page)
                               : std::snprintf(line, sizeof line, "%smemory ran out\n", g_memoryLine);
  if (length > 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
  }
  ::_exit(tool::kExitFileError);
}

// The run on a stream in memory (`stream`), or of `size` bytes read through
// the options' reader.
int decode_and_report(const std::string &name, Bytes stream, std::uint64_t size, const CliOptions &options,
                      std::ostream &out, std::ostream &err) {
  PrintOptions print = options.print;
  // Blocks are listed unless --check is given alone; asking for records, PJL or a page brings the
  // dump back even with --check.
  print.blocks = !options.check || print.records || print.pjl || print.page;
  TextSink sink(kTool.name, name, print, out, err);
  Options decode = options.decode;
  // Only a dump of the records shows their elements; pictures draw from the
  // records' bytes.
  decode.items = print.records;
  // The pictures are drawn in the same reading of the stream as the check,
  // so that both see the same bytes.
  std::unique_ptr<PictureWriter> writer;
  if (!options.pictures.empty()) writer = std::make_unique<PictureWriter>(options.pictures, options.picture_dpi);
  // A run that ends short of its pictures leaves none of them.
  g_pictures.store(writer.get());
  const struct PicturesForgotten {
    ~PicturesForgotten() { g_pictures.store(nullptr); }
  } forgotten;
  BothSinks both(sink, writer.get());
  Summary summary;
  std::vector<PagePicture> pictures;
  std::string why;
  PicturesResult written = PicturesResult::written;
  try {
    // A reader in the options means the stream is read through it; otherwise the bytes in memory
    // are decoded.
    summary = decode.read ? decode_stream(size, decode, both) : decode_stream(stream, decode, both);
    if (writer) written = writer->finish(pictures, why);
  } catch (const std::bad_alloc &) {
    // The pictures' memory goes before the message is made.
    if (writer) writer->discard();
    writer.reset();
    err << MemoryRanOut(name, both.page);
    return tool::kExitFileError;
  }
  const std::uint64_t problems = summary.faults + summary.truncations;
  // Only the problems beyond the limit are counted here; the sink shows the first max_problems.
  if (problems > options.decode.max_problems)
    err << kTool.name << ": " << name << ": "
        << counted(problems - options.decode.max_problems, "more problem", "more problems") << " not shown\n";
  // A requested page that never appeared is a usage error, reported before any pictures and
  // without the verdict line.
  if (print.page && !sink.page_seen()) {
    err << kTool.name << ": " << name << ": the stream has no page " << *print.page << '\n';
    return tool::kExitUsage;
  }
  if (writer) {
    // Every result but written discards the pictures, so refused and failed runs leave no files.
    if (written != PicturesResult::written) writer->discard();
    // A refused picture is reported as a usage error, with the reason giving the resolution that
    // would fit.
    if (written == PicturesResult::refused) return tool::usage_error(kTool, err, "--picture-dpi: " + why);
    if (written == PicturesResult::failed) {
      err << kTool.name << ": " << tool::escaped(why) << '\n';
      return tool::kExitFileError;
    }
    // A page with an empty path had no picture written, but its undrawn kinds and font-box note
    // are still listed.
    for (const PagePicture &p : pictures) {
      if (!p.path.empty()) out << "page " << p.page << ": " << tool::escaped(p.path) << '\n';
      for (const std::string &kind : p.not_drawn) out << "page " << p.page << ": not drawn: " << kind << '\n';
      if (const std::string boxes = FontBoxesNote(p); !boxes.empty()) out << "page " << p.page << ": " << boxes << '\n';
    }
  }
  // The verdict ends every run, so a damaged stream never passes for a good
  // one whether the dump was asked for or the check.
  const std::string counts = counted(static_cast<std::uint64_t>(summary.pages), "page", "pages") + ", " +
                             counted(summary.blocks, "block", "blocks") + ", " +
                             counted(summary.records, "record", "records");
  // 0 means valid and 1 means structural faults; any other code is reported as a truncated stream.
  switch (summary.exit_code()) {
    case 0:
      out << name << ": valid (" << counts << ")\n";
      break;
    case 1:
      out << name << ": " << counted(summary.faults, "structural fault", "structural faults") << " (" << counts
          << ")\n";
      break;
    default:
      out << name << ": truncated, " << counted(summary.truncations, "truncation", "truncations") << " and "
          << counted(summary.faults, "structural fault", "structural faults") << " (" << counts << ")\n";
  }
  return summary.exit_code();
}

}  // namespace

// Clearing both readers makes decode_and_report take the in-memory path with `stream`.
int run_on_bytes(const std::string &name, Bytes stream, const CliOptions &options, std::ostream &out,
                 std::ostream &err) {
  CliOptions in_memory = options;
  in_memory.decode.read = nullptr;
  in_memory.decode.read_aside = nullptr;
  return decode_and_report(name, stream, stream.size(), in_memory, out, err);
}

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err) {
  CliOptions options;
  if (const auto done = parse_arguments(args, options, out, err)) return *done;
  const std::string name = tool::display_name(options.file);
  // The prefix is made now, before cairo can run out of memory, because PictureMemoryRanOut may
  // not allocate. A name too long for the buffer is cut short by snprintf.
  std::snprintf(g_memoryLine, sizeof g_memoryLine, "%s: %s: ", kTool.name, name.c_str());
  // The guard below unsets this end on every return from run.
  SetCairoMemoryEnd(PictureMemoryRanOut);
  const struct EndForgotten {
    ~EndForgotten() { SetCairoMemoryEnd(nullptr); }
  } forgotten;
  try {
    InputWindow window;
    int error = 0;
    // "-" reads the standard input; any other FILE is opened as a path. `error` receives the
    // reason for a failure.
    const bool opened = options.file == "-" ? window.open_stream(in, error) : window.open_file(options.file, error);
    if (!opened) return tool::input_error(kTool, err, options.file, error, InputWindow::kLargestCopy);
    // Both readers capture `window` by reference, so they are valid only inside this try block,
    // where decode_and_report uses them.
    options.decode.read = [&window](std::uint64_t offset, std::size_t length) { return window.read(offset, length); };
    options.decode.read_aside = [&window](std::uint64_t offset, std::size_t length) {
      return window.read_aside(offset, length);
    };
    // The stream is passed empty because every byte is read through the window; only its size is
    // given.
    return decode_and_report(name, Bytes(), window.size(), options, out, err);
  } catch (const std::bad_alloc &) {
    err << MemoryRanOut(name, 0);
    return tool::kExitFileError;
  }
}

}  // namespace melv::dump
