// The main job: a PDF through the driver host into a checked MELV file
// (see print_job.hpp).
#include "print_job.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cinttypes>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "cli.hpp"
#include "interrupts.hpp"
#include "job_memory.hpp"
#include "melv/parse_number.hpp"
#include "pdf_bands.hpp"
#include "plat/driver_host.h"
#include "plat/spooler.h"
#include "stream_check.hpp"
#include "tool_machine.hpp"
#include "values.hpp"
#include "vector_document.hpp"

namespace melv::print {

namespace fs = std::filesystem;

namespace {

constexpr tool::Tool kTool{
    "melvprint",
    "usage: melvprint [--root DIR] [--printer NAME] [-o NAME=VALUE]... [-n COPIES]\n"
    "                 [--landscape | --portrait] [--out FILE]\n"
    "                 [--pictures DIR | --no-pictures] [--dpi 600|1200]\n"
    "                 [--grey | --color] [--pages A-B] [--vector [--text-bitmaps]] PDF\n"
    "Prints PDF (- for the standard input) through the driver as an application\n"
    "does, with the printer's stored defaults and the settings given, into a MELV\n"
    "file; checks it with melvdump's checker and writes a picture of each page\n"
    "decoded from the stream. The PDF is read whole, at most 1 GiB: a regular\n"
    "file, or the standard input.\n"
    "      --root DIR    the platform's state root, empty or one already (default: a\n"
    "                    temporary one, removed, its printer copied from the set-up\n"
    "                    kept in ~/.cache/melvprint)\n"
    "      --printer NAME  a printer of this driver in the state root (default:\n"
    "                    melvprint's own, else the root's first of this driver, set\n"
    "                    up when the root has none)\n"
    "  -o, --option NAME=VALUE  a job setting the printer's rules judge (melvset\n"
    "                    PRINTER -l lists them); a refused one stops the job\n"
    "  -n, --copies N    the number of copies (the setting COPIES)\n"
    "      --landscape, --portrait  the orientation (default: the first page's)\n"
    "      --out FILE    the MELV file (default: PDF.melv; needed for -); - writes\n"
    "                    the standard output, and a device or FIFO is written into\n"
    "      --pictures DIR  the pages' pictures, only this job's (default: FILE.pages;\n"
    "                    none for - or a device); not the output, the input or a file\n"
    "      --no-pictures   no pictures\n"
    "      --dpi N       600 or 1200 (default: the resolution -o names, else 1200)\n"
    "      --grey        24-bit bands sent as 8-bit grey (default: one bit per pixel)\n"
    "      --color       24-bit colour bands (8-bit grey on a model without colour)\n"
    "      --pages A-B   pages A to B only (or one page A)\n"
    "      --vector      vector mode: paths, clips, images and text instead of page bands\n"
    "      --text-bitmaps  with --vector: text as downloaded glyph bitmaps\n"
    "A page within 2 mm of one of the printer's papers (either way round) prints\n"
    "on the nearest such paper at actual size; any other is fitted to the paper\n"
    "and centred. -o PAPER=NAME names another paper to print on, to which the\n"
    "printer fits the page. -n and -o COPIES, or --dpi and -o of a resolution\n"
    "command, that disagree are a usage error.\n"
    "Exit: 0 printed and checked, 1 a setting refused, printing or the check failed,\n"
    "2 usage error, 3 the input or the printer cannot be read or the output written.\n"};

constexpr tool::OptionRow kOptions[] = {
    {"root", 0, true},      {"printer", 0, true},    {"option", 'o', true}, {"copies", 'n', true},
    {"landscape", 0, false}, {"portrait", 0, false},  {"out", 0, true},      {"pictures", 0, true},
    {"dpi", 0, true},       {"grey", 0, false},      {"color", 0, false},   {"pages", 0, true},
    {"vector", 0, false},   {"text-bitmaps", 0, false}, {"no-pictures", 0, false}};

// The largest PDF read: a document is held whole while it prints.
constexpr std::uint64_t kLargestDocument = std::uint64_t{1} << 30;

// The pages' pictures, as a person looks at them beside the document.
constexpr int kPictureDpi = 150;

constexpr double kMmPerInch = 25.4;

// The thread's processor time: the renderer and the driver run on it alone.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// 1,234,567
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// What the band callback needs for a page, and what it measured.
struct PageBands {
  PdfDocument *pdf = nullptr;
  int index = 0;
  Placement placement;
  Paper paper;
  int bands = 0;
  double render = 0;
  std::string failure;
};

BOOL RenderBand(PVOID context, SURFOBJ *band, const POINTL *origin) {
  auto *page = static_cast<PageBands *>(context);
  if (Interrupted()) {
    if (page->failure.empty()) page->failure = "interrupted";
    return FALSE;
  }
  const double start = CpuSeconds();
  std::string why;
  const bool done = page->pdf->render_band(page->index, page->placement, page->paper, band, *origin, why);
  page->render += CpuSeconds() - start;
  ++page->bands;
  if (!done && page->failure.empty()) page->failure = why;
  return done ? TRUE : FALSE;
}

// The job's file as it grows (the spooler's working file, then the job file).
uint64_t JobBytes(const std::string &port, DWORD job) {
  char name[48];
  struct stat st{};
  std::snprintf(name, sizeof name, "/~|%05u.spooling", static_cast<unsigned>(job));
  if (stat((port + name).c_str(), &st) == 0) return static_cast<uint64_t>(st.st_size);
  std::snprintf(name, sizeof name, "/%05u.prn", static_cast<unsigned>(job));
  return stat((port + name).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A file removed when this goes.
struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() { ::unlink(path.c_str()); }
};

std::string FolderOf(const std::string &path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Whether the output names the standard output.
bool StandardOutput(const std::string &output) {
  return output == "-" || output == "/dev/stdout" || output == "/dev/fd/1";
}

class Job {
 public:
  Job(const PrintRequest &request, std::ostream &out, std::ostream &err) : r_(request), out_(out), err_(err) {}
  int go();
  // Pages only: `ready` runs once the printer is installed; each page's
  // times go to `times`; nothing is moved, checked or pictured.
  void pages_only(const std::function<void()> &ready, std::vector<PageTimes> &times) {
    ready_ = ready;
    times_ = &times;
  }

 private:
  // The message may repeat names from the input: it is shown escaped.
  int fail(const std::string &what) {
    err_ << kTool.name << ": " << tool::escaped(what) << '\n';
    return tool::kExitFaults;
  }
  // The printer the job goes to, set up when it is melvprint's own and
  // missing; an exit code when there is none to print on.
  int choose_printer();
  // The job's device mode; an exit code after the messages of what stops it.
  int make_devmode(std::vector<uint8_t> &devmode);
  int open_driver(const std::vector<uint8_t> &devmode);
  int print_pages(const std::string &doc_name);
  // The checks, pictures and summary of a printed job in the temporary.
  int finish(const std::string &output, const std::string &pictures);
  // Stopped by a signal once the document ended: the job leaves the queue
  // as a cancelled one, never listed as printed.
  int cancelled();
  // Checks and opens the output and the pictures' folder (`pictures`: its
  // name, empty for none); an exit code after the message of what stops it.
  int open_outputs(const std::string &output, std::string &pictures);
  // One page through the driver, raster or vector; its times; false with
  // the reason in `failure`.
  bool print_page(int index, PageTimes &times, std::string &failure);

  const PrintRequest &r_;
  std::ostream &out_, &err_;
  std::unique_ptr<PdfDocument> pdf_;
  std::unique_ptr<VectorDocument> vector_;
  std::vector<std::pair<int, std::set<std::string>>> notDrawn_;  // vector pages' reports
  tool::OutputFile output_{r_.output_write};
  PicturesFolder pictures_;
  StateRoot root_;
  std::string printer_;
  std::string jobFolder_;
  HPLATHOST host_ = nullptr;
  Paper paper_;
  bool spooled_ = false;
  DWORD job_ = 0;
  bool ended_ = false;  // the spooler holds the job as printed
  int bands_ = 0;
  double render_ = 0, driver_ = 0;
  std::vector<PageTimes> *times_ = nullptr;
  std::function<void()> ready_;
};

int Job::open_driver(const std::vector<uint8_t> &devmode) {
  const std::u16string name = spool::to_utf16(printer_);
  const auto *dm = reinterpret_cast<const DEVMODEW *>(devmode.data());
  host_ = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(name.c_str()), dm, 0);
  if (host_ == nullptr) return fail("the driver cannot be opened (error " + std::to_string(GetLastError()) + ")");
  const GDIINFO &gdi = *PlatHostGdiInfo(host_);
  const DEVINFO &dev = *PlatHostDevInfo(host_);
  const ULONG wantBits = r_.colour == ColourMode::mono ? 1 : 24;
  const char *wantMode = r_.vector ? "vector" : "raster";
  if (gdi.ulLogPixelsX != ULONG(r_.dpi) || gdi.ulLogPixelsY != ULONG(r_.dpi) ||
      gdi.cBitsPixel * gdi.cPlanes != wantBits || PlatHostIsBanding(host_) == r_.vector)
    return fail("the driver reported " + std::to_string(gdi.ulLogPixelsX) + " x " + std::to_string(gdi.ulLogPixelsY) +
                " dpi, " + std::to_string(gdi.cBitsPixel * gdi.cPlanes) + "-bit, " +
                (PlatHostIsBanding(host_) ? "raster" : "vector") + " mode; asked for " + std::to_string(r_.dpi) +
                " dpi, " + std::to_string(wantBits) + "-bit, " + wantMode + " mode");
  // Without GCAPS_DONTJOURNAL the job is played back as the spooler plays
  // a spooled document; the host takes that only when it opens.
  spooled_ = (dev.flGraphicsCaps & GCAPS_DONTJOURNAL) == 0;
  if (spooled_) {
    PlatHostClose(host_);
    host_ = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(name.c_str()), dm, PLATHOST_SPOOLED);
    if (host_ == nullptr)
      return fail("the driver cannot be opened for spooled playback (error " + std::to_string(GetLastError()) + ")");
  }
  const GDIINFO &g = *PlatHostGdiInfo(host_);
  paper_.dpi = g.ulLogPixelsX;
  paper_.printableWidth = static_cast<LONG>(g.ulHorzRes);
  paper_.printableHeight = static_cast<LONG>(g.ulVertRes);
  paper_.width = g.szlPhysSize.cx;
  paper_.height = g.szlPhysSize.cy;
  paper_.offset = g.ptlPhysOffset;
  return tool::kExitDone;
}

bool Job::print_page(int index, PageTimes &times, std::string &failure) {
  double w = 0, h = 0;
  if (!(vector_ ? vector_->page_size(index, w, h) : pdf_->page_size(index, w, h))) {
    failure = "the renderer cannot read the page";
    return false;
  }
  const Placement placement = PlacePage(w, h, paper_);
  if (vector_) {
    // The driver's and the host's share: the page's start and end and the
    // host's calls; the rest is poppler's interpretation.
    HostTarget target(host_);
    VectorPageReport report;
    const double start = CpuSeconds();
    bool printed = PlatHostStartPage(host_) != FALSE;
    const double started = CpuSeconds();
    if (printed) vector_->print_page(index, placement, paper_, target, report, failure);
    const double ending = CpuSeconds();
    printed = printed && PlatHostEndPage(host_) != FALSE;
    const double end = CpuSeconds();
    times.driver_seconds = (started - start) + target.seconds + (end - ending);
    times.render_seconds = (end - start) - times.driver_seconds;
    if (!printed) {
      failure = "the driver failed the page (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    if (report.refused > 0)
      report.notDrawn.insert(std::to_string(report.refused) + " calls the driver refused (last error " +
                             std::to_string(report.lastRefusal) + ")");
    if (!report.notDrawn.empty()) notDrawn_.push_back({index + 1, report.notDrawn});
    return true;
  }
  PageBands page;
  page.pdf = pdf_.get();
  page.index = index;
  page.paper = paper_;
  page.placement = placement;
  PlatHostSetBandCallback(host_, RenderBand, &page);
  const double start = CpuSeconds();
  const bool printed = PlatHostStartPage(host_) && PlatHostEndPage(host_);
  const double took = CpuSeconds() - start;
  PlatHostSetBandCallback(host_, nullptr, nullptr);
  if (!printed) {
    const DWORD error = GetLastError();
    failure = page.failure.empty() ? "the driver failed the page (error " + std::to_string(error) + ")" : page.failure;
    return false;
  }
  times = PageTimes{page.bands, page.render, took - page.render};
  return true;
}

int Job::print_pages(const std::string &doc_name) {
  const std::u16string doc16 = spool::to_utf16(doc_name);
  if (!PlatHostStartDoc(host_, reinterpret_cast<LPCWSTR>(doc16.c_str())))
    return fail("the driver cannot start the document (error " + std::to_string(GetLastError()) + ")");
  job_ = PlatHostJobId(host_);
  const std::string &port = jobFolder_;
  const int first = r_.first_page != 0 ? r_.first_page : 1;
  const int last = r_.last_page != 0 ? r_.last_page : pdf_->pages();
  const int count = last - first + 1;
  uint64_t written = JobBytes(port, job_);
  for (int number = first; number <= last; ++number) {
    PageTimes page;
    std::string failure = "interrupted";
    if (Interrupted() || !print_page(number - 1, page, failure)) {
      PlatHostAbortDoc(host_);
      return fail("page " + std::to_string(number) + ": " + failure);
    }
    const uint64_t now = JobBytes(port, job_);
    bands_ += page.bands;
    render_ += page.render_seconds;
    driver_ += page.driver_seconds;
    if (times_ != nullptr) times_->push_back(page);
    err_ << "page " << (number - first + 1) << "/" << count << ": ";
    if (!r_.vector) err_ << page.bands << " bands, ";
    err_ << Grouped(now >= written ? now - written : 0) << " bytes, " << (r_.vector ? "interpretation " : "render ")
         << Fixed(page.render_seconds, 2) << " s, driver " << Fixed(page.driver_seconds, 2) << " s\n";
    written = now;
  }
  if (!PlatHostEndDoc(host_)) return fail("the driver aborted the job (error " + std::to_string(GetLastError()) + ")");
  ended_ = true;
  return tool::kExitDone;
}

int Job::choose_printer() {
  std::string driver, why;
  printer_ = r_.printer.empty() ? kPrinterName : r_.printer;
  const tool::PrinterFound found = tool::find_printer(printer_, driver, true);
  if (found == tool::PrinterFound::ours) return tool::kExitDone;
  if (!r_.printer.empty() || found != tool::PrinterFound::missing)
    return tool::printer_fault(kTool, err_, printer_, found, driver);
  // A printer of this driver the root has already is used rather than a
  // second one set up beside it.
  if (const std::string existing = ExistingPrinter(); !existing.empty()) {
    printer_ = existing;
    err_ << kTool.name << ": printing on " << tool::escaped(printer_) << ", the state root's printer of this driver\n";
    return tool::kExitDone;
  }
  InstallFiles files = FindInstallFiles();
  if (!r_.description.empty()) {
    // Another description: the cache file compiled from the model's is not its.
    files.description = r_.description;
    files.description_cache.clear();
  }
  if (!InstallPrinter(root_, files, why)) return fail("cannot install the printer: " + why);
  return tool::kExitDone;
}

int Job::make_devmode(std::vector<uint8_t> &devmode) {
  double width = 0, height = 0;
  const int first = r_.first_page != 0 ? r_.first_page - 1 : 0;
  if (!(vector_ ? vector_->page_size(first, width, height) : pdf_->page_size(first, width, height)))
    return fail("page " + std::to_string(first + 1) + ": the renderer cannot read the page");
  JobChoices choices;
  choices.printer = printer_;
  choices.settings = r_.settings;
  choices.orientation = r_.orientation;
  choices.dpi = r_.dpi;
  choices.colour = r_.colour;
  if (r_.colour == ColourMode::colour && !ColourMachine(printer_, r_.items)) {
    // A model without colour prints the job in grey, and its job header
    // says so, rather than announcing colour it cannot print.
    choices.colour = ColourMode::grey;
    err_ << kTool.name << ": --color: " << tool::escaped(printer_)
         << " prints in grey only; the job goes as 8-bit grey\n";
  }
  choices.vector = r_.vector;
  choices.text_bitmaps = r_.text_bitmaps;
  choices.items = r_.items;
  choices.texts = r_.texts;
  JobDevmode job = MakeJobDevmode(choices, width, height);
  for (const std::string &fault : job.faults) err_ << kTool.name << ": " << tool::escaped(fault) << '\n';
  if (!job.faults.empty()) return tool::kExitFaults;
  if (job.bytes.empty()) return fail(job.failure);
  for (const std::string &note : job.notes) err_ << kTool.name << ": " << tool::escaped(note) << '\n';
  devmode = std::move(job.bytes);
  return tool::kExitDone;
}

int Job::go() {
  QuietRenderer();
  const bool pages_only = times_ != nullptr;
  const std::string output = r_.output.empty() ? r_.input + ".melv" : r_.output;
  std::string pictures;
  // Every output is made, or refused, before the first page is rendered.
  if (!pages_only) {
    if (const int made = open_outputs(output, pictures); made != tool::kExitDone) return made;
  }
  std::optional<std::string> bytes =
      tool::read_input(kTool, err_, r_.input, std::cin, kLargestDocument, tool::InputKind::regular_file);
  if (!bytes) return tool::kExitFileError;
  if (Interrupted()) return fail("interrupted");
  std::string why;
  if (r_.vector) {
    vector_ = VectorDocument::Load(*bytes, why);
    if (!vector_) return fail(tool::display_name(r_.input) + ": " + why);
  }
  pdf_ = PdfDocument::Load(std::move(*bytes), why, StripBytesAt(r_.dpi));
  if (!pdf_) return fail(tool::display_name(r_.input) + ": " + why);
  // Room for the renderer's strip and the driver's bands, kept for the job.
  if (!r_.vector) KeepJobMemory(StripBytesAt(r_.dpi) + (std::size_t{8} << 20));
  if (r_.last_page > pdf_->pages())
    return tool::usage_error(kTool, err_, "--pages reaches page " + std::to_string(r_.last_page) + " of a " +
                                              std::to_string(pdf_->pages()) + "-page document");

  if (!root_.use(r_.root, why)) {
    err_ << kTool.name << ": " << tool::escaped(why) << '\n';
    return tool::kExitFileError;
  }
  if (const int chosen = choose_printer(); chosen != tool::kExitDone) return chosen;
  if (ready_) ready_();
  jobFolder_ = JobFolder(printer_, why);
  if (jobFolder_.empty()) return fail(tool::escaped(printer_) + ": " + why);
  // Another user who can write the port could swap the job for their own.
  if (tool::others_can_write(jobFolder_))
    return fail(tool::escaped(printer_) + ": its port folder " + jobFolder_ + " can be written by other users");
  std::vector<uint8_t> devmode;
  if (const int made = make_devmode(devmode); made != tool::kExitDone) return made;
  if (Interrupted()) return fail("interrupted");

  if (const int opened = open_driver(devmode); opened != tool::kExitDone) {
    if (host_ != nullptr) PlatHostClose(host_);
    return opened;
  }
  const std::string doc_name = r_.input == "-" ? "standard input" : fs::path(r_.input).filename().string();
  const int printed = print_pages(doc_name);
  PlatHostClose(host_);
  host_ = nullptr;
  // The renderer's strip goes back to the heap, where the check's pictures
  // take pages already in use rather than fresh ones.
  pdf_.reset();
  vector_.reset();
  if (printed != tool::kExitDone || pages_only) return printed;
  return finish(output, pictures);
}

int Job::open_outputs(const std::string &output, std::string &pictures) {
  struct stat target {}, source {};
  if (output != "-" && r_.input != "-" && ::stat(output.c_str(), &target) == 0 &&
      ::stat(r_.input.c_str(), &source) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
    err_ << kTool.name << ": " << tool::display_output_name(output) << ": cannot write: it is the input\n";
    return tool::kExitFileError;
  }
  if (!r_.pictures.empty())
    if (const std::string conflict = PicturesConflict(r_.pictures, output, r_.input); !conflict.empty())
      return tool::usage_error(kTool, err_, tool::escaped(conflict));
  if (output != "-") tool::remove_stale_temporaries(FolderOf(output));
  if (const int error = output_.open(output)) return tool::output_error(kTool, err_, output, error);
  // An output written into (a device, a FIFO, the standard output) has no
  // folder beside it for pictures unless one is named.
  pictures = r_.no_pictures                          ? std::string()
             : !r_.pictures.empty()                  ? r_.pictures
             : output_.written_into()                ? std::string()
                                                     : output + ".pages";
  if (pictures.empty()) return tool::kExitDone;
  if (r_.pictures.empty())
    if (const std::string conflict = PicturesConflict(pictures, output, r_.input); !conflict.empty())
      return tool::usage_error(kTool, err_, tool::escaped(conflict));
  tool::remove_stale_temporaries(FolderOf(pictures));
  std::string why;
  if (!pictures_.create(pictures, why)) {
    err_ << kTool.name << ": " << tool::escaped(pictures) << ": cannot write: " << tool::escaped(why) << '\n';
    return tool::kExitFileError;
  }
  return tool::kExitDone;
}

int Job::cancelled() {
  if (ended_) {
    HANDLE printer = nullptr;
    const std::u16string name = spool::to_utf16(printer_);
    if (OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, nullptr)) {
      SetJobW(printer, job_, 0, nullptr, JOB_CONTROL_DELETE);
      ClosePrinter(printer);
    }
    ended_ = false;
  }
  return fail("interrupted");
}

int Job::finish(const std::string &output, const std::string &pictures) {
  char job_name[32];
  std::snprintf(job_name, sizeof job_name, "/%05u.prn", static_cast<unsigned>(job_));
  // The job is collected: it leaves the printer's port either way.
  const RemovedAtEnd job_file{jobFolder_ + job_name};
  if (const int error = output_.fill_from(job_file.path)) return tool::output_error(kTool, err_, output, error);
  if (Interrupted()) return cancelled();

  // melvdump's check, the summary's facts and the pictures in one pass
  // over the stream before it takes its name: problems are reported as
  // `melvdump --check` reports them, under the final name.
  StreamReport stream;
  int error = 0;
  const std::string drawn = pictures.empty() ? std::string() : pictures_.temporary();
  if (!CheckStream(output_.bytes_file(), tool::display_output_name(output), drawn, kPictureDpi, stream, error))
    return tool::file_error(kTool, err_, output_.bytes_file(), "read", error);
  if (Interrupted()) return cancelled();
  if (stream.summary.exit_code() != 0) {
    err_ << stream.problems;
    if (output_.written_into())
      return fail(tool::display_output_name(output) + ": melvdump --check rejects the stream; nothing was written");
    if (const int kept = output_.place_as(output + ".rejected"))
      return tool::output_error(kTool, err_, output + ".rejected", kept);
    return fail(tool::display_name(output) + ": melvdump --check rejects the stream; kept as " +
                tool::display_name(output + ".rejected"));
  }
  // The pictures are named under the folder they will have.
  const auto final_name = [&](std::string path) {
    if (!drawn.empty() && path.starts_with(drawn)) path.replace(0, drawn.size(), pictures);
    return path;
  };
  if (stream.pictures_result != dump::PicturesResult::written) {
    err_ << kTool.name << ": " << tool::escaped(final_name(stream.pictures_why)) << '\n';
    return tool::kExitFileError;
  }
  if (const int placed = output_.place()) return tool::output_error(kTool, err_, output, placed);
  if (!pictures.empty() && !pictures_.place(error)) return tool::file_error(kTool, err_, pictures, "write", error);
  for (dump::PagePicture &p : stream.pictures) p.path = final_name(p.path);
  // A stream written to the standard output leaves it to the stream alone.
  std::ostream &out = StandardOutput(output) ? err_ : out_;
  const dump::Summary &summary = stream.summary;
  const std::vector<dump::PagePicture> &pages = stream.pictures;

  const double total = render_ + driver_;
  const auto mm = [&](LONG pixels) { return std::to_string(std::lround(pixels * kMmPerInch / paper_.dpi)); };
  out << "input:      " << tool::display_name(r_.input) << '\n'
       << "output:     " << tool::display_output_name(output) << " (" << Grouped(stream.bytes) << " bytes)\n"
       << "printer:    " << tool::escaped(printer_) << '\n'
       << "pages:      " << summary.pages << '\n'
       << "resolution: " << paper_.dpi << " dpi, sheet " << mm(paper_.width) << " x " << mm(paper_.height) << " mm "
       << (paper_.width > paper_.height ? "landscape" : "portrait") << ", printable "
       << Grouped(paper_.printableWidth) << " x " << Grouped(paper_.printableHeight) << " dots\n"
       << "images:     " << stream.format << ", "
       << (r_.vector ? std::string("vector mode") : Grouped(static_cast<uint64_t>(bands_)) + " bands")
       << (spooled_ ? " (spooled playback)" : "") << '\n'
       << "job:        " << stream.job_name << '\n'
       << "speed:      " << Fixed(total > 0 ? 60.0 * summary.pages / total : 0, 1) << " pages per minute ("
       << (r_.vector ? "interpretation " : "render ") << Fixed(render_, 2) << " s, driver " << Fixed(driver_, 2)
       << " s)\n";
  for (const auto &[kind, count] : stream.kinds)
    out << "records:    " << std::setw(3) << kind.first << " " << kind.second << ": " << Grouped(count) << '\n';
  for (const auto &[page, what] : notDrawn_)
    for (const std::string &kind : what) out << "            page " << page << " not drawn: " << kind << '\n';
  for (const dump::PagePicture &p : pages) {
    out << "picture:    " << tool::display_name(p.path) << '\n';
    for (const std::string &kind : p.not_drawn) out << "            page " << p.page << " not drawn: " << kind << '\n';
    if (const std::string boxes = dump::FontBoxesNote(p); !boxes.empty())
      out << "            page " << p.page << ": " << boxes << '\n';
  }
  out << "melvdump --check: OK\n";
  return tool::kExitDone;
}

// The resolution of the settings against --dpi: a usage error when they
// disagree (the message), else empty; without --dpi the job renders at the
// resolution the settings name.
std::string ResolutionOfSettings(const std::vector<jobsettings::Setting> &settings, bool dpi_given, int &dpi) {
  for (const jobsettings::Setting &s : settings) {
    const jobsettings::JobCommand *command = jobsettings::FindJobCommand(s.name);
    const auto value = parse_number<int>(s.value);
    if (command == nullptr || std::string_view(command->name).find("RESOLUTION") == std::string_view::npos || !value)
      continue;
    if (dpi_given && *value != dpi)
      return "-o " + tool::escaped(jobsettings::Text(s)) + " disagrees with --dpi " + std::to_string(dpi);
    if (!dpi_given && (*value == 600 || *value == 1200)) dpi = *value;
  }
  return {};
}

bool ParsePages(const std::string &text, int &first, int &last) {
  const size_t dash = text.find('-');
  const auto a = parse_number<int>(std::string_view(text).substr(0, dash), 1);
  const auto b = dash == std::string::npos ? a : parse_number<int>(std::string_view(text).substr(dash + 1), 1);
  if (!a || !b || *b < *a) return false;
  first = *a;
  last = *b;
  return true;
}

}  // namespace

std::optional<int> ParseRequest(const std::vector<std::string> &args, PrintRequest &request, std::ostream &out,
                                std::ostream &err) {
  tool::Arguments parsed;
  if (const auto done = tool::parse_arguments(kTool, kOptions, args, parsed, out, err)) return done;
  if (parsed.operands.size() != 1) return tool::usage_error(kTool, err, "give one PDF");
  if (parsed.has("grey") && parsed.has("color")) return tool::usage_error(kTool, err, "--grey and --color exclude each other");
  if (parsed.has("landscape") && parsed.has("portrait"))
    return tool::usage_error(kTool, err, "--landscape and --portrait exclude each other");
  request.input = parsed.operands.front();
  if (request.input == "-" && !parsed.has("out")) return tool::usage_error(kTool, err, "a PDF from standard input needs --out FILE");
  if (const std::string *v = parsed.value("root")) request.root = *v;
  if (const std::string *v = parsed.value("printer")) request.printer = *v;
  if (const std::string *v = parsed.value("out")) request.output = *v;
  if (parsed.has("pictures") && parsed.has("no-pictures"))
    return tool::usage_error(kTool, err, "--pictures and --no-pictures exclude each other");
  if (const std::string *v = parsed.value("pictures")) request.pictures = *v;
  request.no_pictures = parsed.has("no-pictures");
  if (const std::string *v = parsed.value("dpi")) {
    const auto dpi = parse_number<int>(*v, 1);
    if (!dpi || (*dpi != 600 && *dpi != 1200))
      return tool::usage_error(kTool, err, "--dpi takes 600 or 1200, not '" + tool::escaped(tool::shortened(*v)) + "'");
    request.dpi = *dpi;
  }
  // The settings in the order given: a later value of a name is an update.
  // -n and -o COPIES name one setting: when both are given they must agree.
  std::optional<long long> n_copies, o_copies;
  for (const tool::Arguments::Given &given : parsed.options) {
    if (given.name == "copies") {
      n_copies = parse_number<long long>(given.value, 0);
      if (!n_copies)
        return tool::usage_error(kTool, err,
                                 "-n needs a number of copies, not '" + tool::escaped(tool::shortened(given.value)) + "'");
      request.settings.push_back({"COPIES", given.value});
    } else if (given.name == "option") {
      const size_t equals = given.value.find('=');
      if (equals == std::string::npos || equals == 0)
        return tool::usage_error(kTool, err, "-o takes NAME=VALUE, not '" + tool::escaped(tool::shortened(given.value)) + "'");
      request.settings.push_back({given.value.substr(0, equals), given.value.substr(equals + 1)});
      const jobsettings::JobCommand *command = jobsettings::FindJobCommand(request.settings.back().name);
      if (command != nullptr && std::string_view(command->name) == "COPIES")
        o_copies = parse_number<long long>(request.settings.back().value);
    }
  }
  if (n_copies && o_copies && *n_copies != *o_copies)
    return tool::usage_error(kTool, err, "-n " + std::to_string(*n_copies) + " and -o COPIES=" +
                                             std::to_string(*o_copies) + " disagree: give the number of copies once");
  if (const std::string conflict = ResolutionOfSettings(request.settings, parsed.has("dpi"), request.dpi);
      !conflict.empty())
    return tool::usage_error(kTool, err, conflict);
  if (parsed.has("landscape")) request.orientation = Orientation::landscape;
  if (parsed.has("portrait")) request.orientation = Orientation::portrait;
  if (parsed.has("text-bitmaps") && !parsed.has("vector"))
    return tool::usage_error(kTool, err, "--text-bitmaps needs --vector");
  request.vector = parsed.has("vector");
  request.text_bitmaps = parsed.has("text-bitmaps");
  if (parsed.has("grey")) request.colour = ColourMode::grey;
  if (parsed.has("color")) request.colour = ColourMode::colour;
  if (const std::string *v = parsed.value("pages"))
    if (!ParsePages(*v, request.first_page, request.last_page))
      return tool::usage_error(kTool, err,
                               "--pages needs A-B with 1 <= A <= B, not '" + tool::escaped(tool::shortened(*v)) + "'");
  return std::nullopt;
}

int Print(const PrintRequest &request, std::ostream &out, std::ostream &err) {
  const InterruptHandlers handlers;
  return Job(request, out, err).go();
}

int PrintPagesOnly(const PrintRequest &request, std::ostream &err, const std::function<void()> &ready,
                   std::vector<PageTimes> &times) {
  std::ostream none(nullptr);
  const InterruptHandlers handlers;
  Job job(request, none, err);
  job.pages_only(ready, times);
  return job.go();
}

int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
  PrintRequest request;
  if (const auto done = ParseRequest(args, request, out, err)) return *done;
  return Print(request, out, err);
}

}  // namespace melv::print
