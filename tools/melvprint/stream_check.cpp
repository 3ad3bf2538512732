// One pass over the finished stream (see stream_check.hpp).
#include "stream_check.hpp"

#include <array>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>

#include "input_window.hpp"
#include "out_of_memory.hpp"
#include "page_canvas.hpp"
#include "page_guard.hpp"
#include "pjl.hpp"
#include "print.hpp"

namespace melv::print {

namespace {

constexpr int kOpImage = 32;

// The pass stops on a page (page_guard.hpp says why).
struct PassStopped {};

// Hands everything the decoder finds to the checker and the pictures, and
// keeps what the summary tells; each page is read under the page's guard.
struct StreamFacts : dump::Sink {
  StreamFacts(dump::Sink &checker, dump::Sink *pictures) : checker_(checker), pictures_(pictures) {}
  dump::Sink &checker_;
  dump::Sink *pictures_;  // null: no pictures
  int page = 0;  // being read; 0: none
  // The page whose picture took too long, and why (0: none).
  int pictures_end_page = 0;
  std::string pictures_end_why;
  std::optional<PageScope> scope;
  std::string job_name;
  // Records by opcode (an opcode has one name); the report's map is made
  // once at the end, not looked up a record at a time.
  std::array<std::uint64_t, 256> counts{};
  std::array<const char *, 256> names{};
  int image_bits = 0;
  bool grey = false;
  std::uint64_t images = 0;

  void on_raw(const dump::RawData &raw) override { checker_.on_raw(raw); }
  void on_problem(const dump::Problem &problem) override { checker_.on_problem(problem); }
  // A page begins with its page-start block and ends once its page-end
  // block is taken, its picture written.
  void on_block(const dump::Block &block) override {
    if (block.kind == dump::BlockKind::page_start) begin(block.page);
    look();
    checker_.on_block(block);
    if (pictures_ != nullptr) pictures_->on_block(block);
    if (block.kind == dump::BlockKind::page_end) end();
    if (block.kind != dump::BlockKind::job_name || !job_name.empty()) return;
    const std::vector<std::string> lines = dump::pjl_display_lines(block.payload, false);
    for (const std::string &line : lines) {
      const size_t at = line.find("JOBNAME");
      if (at == std::string::npos) continue;
      job_name = line.substr(at);
      for (const char *end : {"\\n", "\\r"})
        if (job_name.ends_with(end)) job_name.erase(job_name.size() - 2);
    }
  }
  void on_record(const dump::Record &record) override {
    look();
    checker_.on_record(record);
    if (pictures_ != nullptr) pictures_->on_record(record);
    ++counts[record.opcode];
    names[record.opcode] = record.name;
    if (record.opcode != kOpImage) return;
    ++images;
    if (const dump::Field *bits = record.field("bits per pixel")) image_bits = static_cast<int>(bits->value);
    if (const dump::Field *flags = record.field("flags")) grey = (flags->value & 0x10) != 0;
  }
  void begin(int number) {
    end();
    page = number;
    scope.emplace(number, PageDrawing::picture);
  }
  void end() {
    scope.reset();
    page = 0;
  }
  void look() {
    if (!scope || !PageStopped()) return;
    const std::string why = PageStopReason();
    if (pictures_ == nullptr || !GoOnUntimed()) throw PassStopped{};
    pictures_ = nullptr;
    pictures_end_page = page;
    pictures_end_why = why;
  }
  std::map<std::pair<int, std::string>, std::uint64_t> kinds() const {
    std::map<std::pair<int, std::string>, std::uint64_t> made;
    for (std::size_t opcode = 0; opcode < counts.size(); ++opcode)
      if (counts[opcode] != 0) made[{static_cast<int>(opcode), names[opcode]}] = counts[opcode];
    return made;
  }
  std::string format() const {
    if (images == 0) return "no images";
    if (image_bits == 1) return "1-bit";
    if (grey || image_bits == 8) return "8-bit grey";
    return std::to_string(image_bits) + "-bit";
  }
};

}  // namespace

bool CheckStream(const std::string &path, const std::string &display, const std::string &pictures, int dpi,
                 StreamReport &report, int &error) {
  // Read a window at a time, never whole: a colour job's stream is
  // hundreds of megabytes a page.
  dump::InputWindow window;
  if (!window.open_file(path, error)) return false;
  report.bytes = window.size();
  dump::Options options;
  options.read = [&window](std::uint64_t offset, std::size_t length) { return window.read(offset, length); };
  options.read_aside = [&window](std::uint64_t offset, std::size_t length) { return window.read_aside(offset, length); };
  options.items = false;  // no record is printed
  std::ostream none(nullptr);
  std::ostringstream problems;
  dump::PrintOptions quiet;
  quiet.blocks = false;
  dump::TextSink checker("melvdump", display, quiet, none, problems);
  dump::PictureWriter writer(pictures, dpi);
  StreamFacts facts(checker, pictures.empty() ? nullptr : &writer);
  // A long stroke's pieces look at the page's limits between them.
  dump::SetDrawingStop(PageStopped);
  const struct StopForgotten {
    ~StopForgotten() { dump::SetDrawingStop(nullptr); }
  } forgotten;
  try {
    report.summary = dump::decode_stream(window.size(), options, facts);
    report.pictures_end_page = facts.pictures_end_page;
    report.pictures_end_why = facts.pictures_end_why;
    if (!pictures.empty())
      report.pictures_result = facts.pictures_end_page != 0
                                   ? writer.finish_before_page(report.pictures, report.pictures_why)
                                   : writer.finish(report.pictures, report.pictures_why);
  } catch (const std::bad_alloc &) {
    NoteMemoryRanOut();
    report.stopped_page = facts.page;
    report.stopped_why = kNoMemory;
    return true;
  } catch (const PassStopped &) {
    report.stopped_page = facts.page;
    report.stopped_why = PageStopReason();
    return true;
  }
  report.problems = problems.str();
  report.job_name = facts.job_name;
  report.kinds = facts.kinds();
  report.format = facts.format();
  if (report.summary.exit_code() != 0) {
    std::error_code ec;
    for (const dump::PagePicture &p : report.pictures)
      if (!p.path.empty()) std::filesystem::remove(p.path, ec);
    report.pictures.clear();
  }
  return true;
}

}  // namespace melv::print
