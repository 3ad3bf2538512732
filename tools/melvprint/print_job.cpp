// The main job: a PDF through the driver host into a checked MELV file
// (see print_job.hpp).
#include "print_job.hpp"

#include <strings.h>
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
#include <new>
#include <set>
#include <sstream>

#include "cli.hpp"
#include "flattened_page.hpp"
#include "install_files.hpp"
#include "interrupts.hpp"
#include "job_memory.hpp"
#include "page_bytes.hpp"
#include "melv/parse_number.hpp"
#include "out_of_memory.hpp"
#include "page_guard.hpp"
#include "pdf_bands.hpp"
#include "plat/driver_host.h"
#include "plat/spooler.h"
#include "printer_setup.hpp"
#include "render_thread.hpp"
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
    "                 [--grey | --color] [--pages A-B] [--vector [--text-bitmaps]]\n"
    "                 [--page-time SECONDS] PDF\n"
    "Prints PDF (- for the standard input) through the driver as an application\n"
    "does, with the printer's stored defaults (its resolution too) and the\n"
    "settings given, into a MELV file; checks it with melvdump's checker and\n"
    "writes a picture of each page decoded from the stream. The summary names\n"
    "the state root used and what chose the resolution. The PDF is read whole,\n"
    "at most 1 GiB: a regular file, or the standard input.\n"
    "      --root DIR    the platform's state root, empty or one already (default:\n"
    "                    $MELVPLAT_ROOT, else a temporary one, removed, its printer\n"
    "                    copied from the set-up kept in ~/.cache/melvprint)\n"
    "      --printer NAME  a printer of this driver in the state root (default:\n"
    "                    melvprint's own, else the root's first of this driver, set\n"
    "                    up when the root has none)\n"
    "  -o, --option NAME=VALUE  a job setting the printer's rules judge (melvset\n"
    "                    PRINTER -l lists them); a refused one stops the job\n"
    "  -n, --copies N    the number of copies (the setting COPIES)\n"
    "      --landscape, --portrait  the orientation of every page (default: the first\n"
    "                    page's)\n"
    "      --out FILE    the MELV file (default: PDF.melv; needed for -); - writes\n"
    "                    the standard output, and a device or FIFO is written into;\n"
    "                    a reader of it that leaves cancels the job\n"
    "      --pictures DIR  the pages' pictures, only this job's (default: FILE.pages;\n"
    "                    none for - or a device); not the output, the input or a file\n"
    "      --no-pictures   no pictures\n"
    "      --dpi N       600 or 1200 (default: the resolution -o names, else the\n"
    "                    printer's)\n"
    "      --grey        24-bit bands sent as 8-bit grey (default: one bit per pixel)\n"
    "      --color       24-bit colour bands (8-bit grey on a model without colour)\n"
    "      --pages A-B   pages A to B only (or one page A)\n"
    "      --vector      vector mode: paths, clips, images and text instead of page bands\n"
    "      --text-bitmaps  with --vector: text as downloaded glyph bitmaps\n"
    "      --page-time SECONDS  the processor time one page may take (default 60)\n"
    "The first page chooses the job's paper and orientation: within 2 mm of one of\n"
    "the printer's papers (either way round) it prints on the nearest such paper\n"
    "at actual size, any other size is fitted to the paper and centred. Later\n"
    "pages print on that sheet: one of its size at actual size, turned when it\n"
    "lies the other way round, any other fitted and centred. -o PAPER=NAME names\n"
    "another paper to print on, to which the printer fits the pages. -n and\n"
    "-o COPIES, --dpi and -o of a resolution command, or --landscape/--portrait\n"
    "and -o APLPAGELAYOUT, that disagree are a usage error.\n"
    "In vector mode a page the vector calls cannot show as it is prints as images\n"
    "of its raster drawing at the job's resolution, named in the summary with the\n"
    "reasons: transparency (an opacity below one, a blend mode other than normal);\n"
    "transparency groups; soft masks; text used as a clip; text used as a clip\n"
    "only; outlined text; text filled with a pattern; text in fonts that cannot be\n"
    "had; characters their font lacks; paths, images or text reaching beyond the\n"
    "page's range; strokes under a broken transformation matrix; images too large\n"
    "to draw (or without colours); shading meshes too intricate to draw whole;\n"
    "drawing past the page's call limit (1,000,000 calls); clips or stroke clips\n"
    "that could not be made. What a page still leaves out is named there and on\n"
    "the error stream as \"not drawn\", and the job, written all the same, exits 1.\n"
    "A page the PDF library cannot read whole (damaged content, an image whose data\n"
    "ends before its last row), with an image whose rows hold more than 16,777,216\n"
    "samples, whose objects nest deeper than the renderer allows, whose graphics\n"
    "states take more than 128 MiB or that runs past its processor time ends the\n"
    "job, in either mode, with exit 1 and a message naming the page; nothing is\n"
    "written. The stream's check draws each page's picture under the same limits.\n"
    "A file the library repairs (a damaged cross-reference table) prints, with a\n"
    "note.\n"
    "Exit: 0 printed and checked, 1 a setting refused, printing or the check failed\n"
    "or the reader left, 2 usage error, 3 the input, the printer or its files cannot\n"
    "be read, or the job or the output cannot be written (a full disk, a folder\n"
    "other users can write), or memory ran out (\"page N: memory ran out\", or the\n"
    "step outside a page; an address-space or data limit such as ulimit -v).\n"};

constexpr tool::OptionRow kOptions[] = {
    {"root", 0, true},      {"printer", 0, true},    {"option", 'o', true}, {"copies", 'n', true},
    {"landscape", 0, false}, {"portrait", 0, false},  {"out", 0, true},      {"pictures", 0, true},
    {"dpi", 0, true},       {"grey", 0, false},      {"color", 0, false},   {"pages", 0, true},
    {"vector", 0, false},   {"text-bitmaps", 0, false}, {"no-pictures", 0, false}, {"page-time", 0, true}};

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

// `what` failed with a platform error: the system's words where a call on
// a file failed (a full spooler disk), else the error's code.
std::string WithReason(const std::string &what, DWORD error) {
  const std::string words = tool::file_error_words(error);
  return what + (words.empty() ? " (error " + std::to_string(error) + ")" : ": " + words);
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
  bool done = false;
  // Thrown through the driver's frames, an exception would end the program.
  try {
    SetLastError(0);
    done = page->pdf->render_band(page->index, page->placement, page->paper, band, *origin, why);
  } catch (const std::bad_alloc &) {
    NoteMemoryRanOut();
  }
  // The engine's bitmaps and halftoning fail only so for want of memory.
  if (!done && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) NoteMemoryRanOut();
  page->render += CpuSeconds() - start;
  ++page->bands;
  if (!done && page->failure.empty()) page->failure = why;
  return done ? TRUE : FALSE;
}


std::string FolderOf(const std::string &path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// What a run makes on the disk that goes when it fails, each by its
// destructor: the output's temporary, the pictures' folders, a temporary
// state root. Held apart from the job, on the thread that watches its
// drawing, so that a page that does not come back still has them removed.
struct RunFiles {
  explicit RunFiles(OutputWrite write) : output(write) {}
  tool::OutputFile output;
  PicturesFolder pictures;
  StateRoot root;
};

class Job {
 public:
  Job(const PrintRequest &request, RunFiles &files, std::ostream &out, std::ostream &err)
      : r_(request), out_(out), err_(err), output_(files.output), pictures_(files.pictures), root_(files.root) {}
  int go() {
    int code = tool::kExitFileError;
    try {
      code = run();
    } catch (const std::bad_alloc &) {
      // Outside a page: the run's step is named.
      if (host_ != nullptr) PlatHostClose(host_);
      host_ = nullptr;
      code = ran_out(0);
    }
    end_job();
    return code;
  }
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
  // The state root asked for: --root, else $MELVPLAT_ROOT as the other
  // tools take it (before the run sets it); none for a temporary one.
  void find_root();
  // The root the run used and where it came from, for the summary.
  std::string root_text() const;
  // What chose the job's resolution, for the summary.
  const char *resolution_source() const;
  // A call of the driver or the spooler that failed with `error`: exit 3
  // where a call on a file failed (the job cannot be written, as any
  // output), else 1.
  int failed_call(const std::string &what, DWORD error) {
    if (error == ERROR_NOT_ENOUGH_MEMORY) return ran_out(0);
    fail(WithReason(what, error));
    return tool::file_error_words(error).empty() ? tool::kExitFaults : tool::kExitFileError;
  }
  // Memory ran out on page `page`, or outside a page (0) in the run's step.
  int ran_out(int page) {
    NoteMemoryRanOut();
    fail(MemoryRanOutOn(page));
    return tool::kExitFileError;
  }
  // Page `page` ended for `failure` (0: the run's step outside a page, as a
  // signal met there): memory that ran out whatever else the page met, exit
  // 3 as a file the driver or the spooler could not write, else 1.
  int page_ended(int page, const std::string &failure) {
    if (MemoryRanOut()) return ran_out(page);
    const char *step = RunStep();
    fail((page != 0 ? "page " + std::to_string(page) : std::string(step != nullptr ? step : "the job")) + ": " +
         failure);
    return tool::file_error_words(page_error_).empty() ? tool::kExitFaults : tool::kExitFileError;
  }
  // The printer the job goes to, set up when it is melvprint's own and
  // missing; an exit code when there is none to print on.
  int choose_printer();
  // The job's device mode; an exit code after the messages of what stops it.
  int make_devmode(std::vector<uint8_t> &devmode);
  int open_driver(const std::vector<uint8_t> &devmode);
  int print_pages(const std::string &doc_name);
  int run();
  // The checks, pictures and summary of a printed job in the temporary.
  int finish(const std::string &output, const std::string &pictures);
  // The job is this run's to take out of the port folder (`collect`), or
  // taken: when the run is killed before it has delivered the job or
  // deleted it, the spooler's next start deletes it.
  void collect_job(bool collect);
  // A job delivered stays listed as printed; any other leaves the queue (a
  // signal, a failure, a cut reader), never listed as printed: nothing of
  // it stays in the port folder either way.
  void end_job();
  // The job's file in the printer's port folder once the job has ended.
  std::string job_file() const;
  // Checks and opens the output and the pictures' folder (`pictures`: its
  // name, empty for none); an exit code after the message of what stops it.
  int open_outputs(const std::string &output, std::string &pictures);
  // One page through the driver, raster or vector; its times; false with
  // the reason in `failure` (and the platform's error in page_error_ when
  // the driver or the spooler failed).
  bool print_page(int index, PageTimes &times, std::string &failure);
  // A page of a vector job: read first for what the vector route cannot
  // draw as the page shows it, then drawn through the route, or as the
  // raster route's images of it when the read found such a thing
  // (flattened_page.hpp).
  bool print_vector_page(int index, const Placement &placement, PageTimes &times, std::string &failure);
  // The reason of a page the driver or the spooler failed with `error`.
  std::string page_failed(DWORD error) {
    if (error == ERROR_NOT_ENOUGH_MEMORY) NoteMemoryRanOut();
    page_error_ = error;
    const std::string words = tool::file_error_words(error);
    return words.empty() ? "the driver failed the page (error " + std::to_string(error) + ")" : words;
  }

  const PrintRequest &r_;
  std::ostream &out_, &err_;
  std::unique_ptr<PdfDocument> pdf_;
  std::unique_ptr<VectorDocument> vector_;
  std::vector<std::pair<int, std::set<std::string>>> notDrawn_;  // what vector pages left out
  std::vector<std::pair<int, std::set<std::string>>> asImages_;  // vector pages drawn as images, and why
  tool::OutputFile &output_;
  PicturesFolder &pictures_;
  StateRoot &root_;
  std::string printer_;
  std::string jobFolder_;
  HPLATHOST host_ = nullptr;
  int dpi_ = 0;  // the job's resolution, once its settings are made
  std::string fitted_to_;  // the paper the printer fits the pages to, if any
  // The job's orientation is its first page's: a later page of the other
  // orientation is turned onto the sheet rather than shrunk.
  bool turnPages_ = false;
  std::string rootGiven_;           // empty: a temporary root
  const char *rootFrom_ = nullptr;  // the option or variable that named it
  Paper paper_;
  std::pair<int, Placement> shapeOf_{-1, {}};  // the page drawn last
  bool spooled_ = false;
  DWORD job_ = 0;
  bool delivered_ = false;  // the job's bytes are under the output's name
  DWORD page_error_ = 0;
  int bands_ = 0;
  double render_ = 0, driver_ = 0;
  std::vector<PageTimes> *times_ = nullptr;
  std::function<void()> ready_;
};

int Job::open_driver(const std::vector<uint8_t> &devmode) {
  const std::u16string name = spool::to_utf16(printer_);
  const auto *dm = reinterpret_cast<const DEVMODEW *>(devmode.data());
  // Played back as the spooler plays a spooled document unless the driver
  // keeps no journal (GCAPS_DONTJOURNAL); the host takes that only when it
  // opens, so the driver is opened as most ask, and again where it asks
  // otherwise (each opening loads it and makes its settings anew).
  host_ = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(name.c_str()), dm, PLATHOST_SPOOLED);
  if (host_ == nullptr) return failed_call("the driver cannot be opened", GetLastError());
  const GDIINFO &gdi = *PlatHostGdiInfo(host_);
  const DEVINFO &dev = *PlatHostDevInfo(host_);
  const ULONG wantBits = r_.colour == ColourMode::mono ? 1 : 24;
  const char *wantMode = r_.vector ? "vector" : "raster";
  if (gdi.ulLogPixelsX != ULONG(dpi_) || gdi.ulLogPixelsY != ULONG(dpi_) ||
      gdi.cBitsPixel * gdi.cPlanes != wantBits || PlatHostIsBanding(host_) == r_.vector)
    return fail("the driver reported " + std::to_string(gdi.ulLogPixelsX) + " x " + std::to_string(gdi.ulLogPixelsY) +
                " dpi, " + std::to_string(gdi.cBitsPixel * gdi.cPlanes) + "-bit, " +
                (PlatHostIsBanding(host_) ? "raster" : "vector") + " mode; asked for " + std::to_string(dpi_) +
                " dpi, " + std::to_string(wantBits) + "-bit, " + wantMode + " mode");
  spooled_ = (dev.flGraphicsCaps & GCAPS_DONTJOURNAL) == 0;
  if (!spooled_) {
    PlatHostClose(host_);
    host_ = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(name.c_str()), dm, 0);
    if (host_ == nullptr) return failed_call("the driver cannot be opened to print directly", GetLastError());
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
  // The page's clock and guard run from here: the driver's share counts.
  const PageScope scope(index + 1);
  double w = 0, h = 0;
  if (!(vector_ ? vector_->page_size(index, w, h) : pdf_->page_size(index, w, h))) {
    failure = "the renderer cannot read the page";
    return false;
  }
  const Placement placement = PlacePage(w, h, paper_, turnPages_);
  PageOfAnotherShape(index != shapeOf_.first && (placement.width != shapeOf_.second.width ||
                                                 placement.height != shapeOf_.second.height ||
                                                 placement.turn != shapeOf_.second.turn));
  shapeOf_ = {index, placement};
  if (vector_) return print_vector_page(index, placement, times, failure);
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
    failure = page.failure.empty() ? page_failed(error) : page.failure;
    return false;
  }
  times = PageTimes{page.bands, page.render, took - page.render};
  return true;
}

bool Job::print_vector_page(int index, const Placement &placement, PageTimes &times, std::string &failure) {
  // The driver's and the host's share: the page's start and end and the
  // host's calls; the rest is poppler's reading and drawing.
  const double start = CpuSeconds();
  VectorPageReport scan;
  if (!vector_->scan_page(index, placement, paper_, scan, failure, r_.vector_calls)) return false;
  const bool asImage = !scan.notDrawn.empty();
  VectorPageReport report;
  double driver = 0;
  bool hostFailed = false;
  const double starting = CpuSeconds();
  const bool begun = PlatHostStartPage(host_) != FALSE;
  driver += CpuSeconds() - starting;
  bool drawn = false;
  if (begun && asImage) {
    drawn = DrawPageAsImage(host_, *pdf_, index, placement, paper_, driver, hostFailed, failure);
  } else if (begun) {
    HostTarget target(host_);
    drawn = vector_->print_page(index, placement, paper_, target, report, failure, r_.vector_calls);
    driver += target.seconds;
  }
  const double ending = CpuSeconds();
  // A page not drawn whole is not ended: the job is aborted.
  const bool printed = drawn && PlatHostEndPage(host_) != FALSE;
  const double end = CpuSeconds();
  times.driver_seconds = driver + (end - ending);
  times.render_seconds = (end - start) - times.driver_seconds;
  if (!printed) {
    if (!begun || hostFailed || drawn) failure = page_failed(GetLastError());
    return false;
  }
  if (asImage) asImages_.push_back({index + 1, scan.notDrawn});
  if (report.refused > 0)
    report.notDrawn.insert(std::to_string(report.refused) + " calls the driver refused (last error " +
                           std::to_string(report.lastRefusal) + ")");
  if (!report.notDrawn.empty()) notDrawn_.push_back({index + 1, report.notDrawn});
  return true;
}

int Job::print_pages(const std::string &doc_name) {
  const std::u16string doc16 = spool::to_utf16(doc_name);
  SetRunStep("starting the job");
  if (!PlatHostStartDoc(host_, reinterpret_cast<LPCWSTR>(doc16.c_str())))
    return failed_call("the driver cannot start the document", GetLastError());
  job_ = PlatHostJobId(host_);
  collect_job(true);
  const std::string &port = jobFolder_;
  const int first = r_.first_page != 0 ? r_.first_page : 1;
  const int last = r_.last_page != 0 ? r_.last_page : pdf_->pages();
  const int count = last - first + 1;
  // A page's line waits until its bytes are all in the job's file.
  PageBytes inFile(port, static_cast<unsigned>(job_));
  std::vector<PageTimes> waiting;
  int reported = 0;
  const auto report = [&](bool ended) {
    inFile.read();
    for (; !waiting.empty(); waiting.erase(waiting.begin())) {
      const std::optional<uint64_t> bytes = inFile.page(reported + 1);
      if (!bytes && !ended) break;
      const PageTimes &page = waiting.front();
      err_ << "page " << ++reported << "/" << count << ": ";
      if (!r_.vector) err_ << page.bands << " bands, ";
      if (bytes) err_ << WithCommas(*bytes) << " bytes, ";
      err_ << (r_.vector ? "interpretation " : "render ") << Fixed(page.render_seconds, 2) << " s, driver "
           << Fixed(page.driver_seconds, 2) << " s\n";
    }
  };
  SetPageProgress([&](int number, double seconds) {
    err_ << "page " << (number - first + 1) << "/" << count << ": drawing, " << Fixed(seconds, 0)
         << " s of processor time so far\n";
  });
  const struct ProgressEnds {
    ~ProgressEnds() { SetPageProgress(nullptr); }
  } progressEnds;
  for (int number = first; number <= last; ++number) {
    PageTimes page;
    std::string failure = "interrupted";
    bool printed = false;
    try {
      printed = !Interrupted() && print_page(number - 1, page, failure);
    } catch (const std::bad_alloc &) {
      NoteMemoryRanOut();
    }
    if (!printed) {
      PlatHostAbortDoc(host_);
      return page_ended(number, failure);
    }
    bands_ += page.bands;
    render_ += page.render_seconds;
    driver_ += page.driver_seconds;
    if (times_ != nullptr) times_->push_back(page);
    waiting.push_back(page);
    report(false);
  }
  SetRunStep("ending the job");
  if (!PlatHostEndDoc(host_)) {
    const DWORD error = GetLastError();
    return failed_call(tool::file_error_words(error).empty() ? "the driver aborted the job" : "the job cannot be written",
                       error);
  }
  report(true);
  return tool::kExitDone;
}

void Job::find_root() {
  const char *variable = std::getenv("MELVPLAT_ROOT");
  if (!r_.root.empty()) {
    rootGiven_ = r_.root;
    rootFrom_ = "--root";
  } else if (variable != nullptr && *variable != '\0') {
    rootGiven_ = variable;
    rootFrom_ = "MELVPLAT_ROOT";
  }
}

std::string Job::root_text() const {
  return rootFrom_ == nullptr ? "a temporary one, removed" : tool::escaped(root_.path()) + " (" + rootFrom_ + ")";
}

const char *Job::resolution_source() const {
  if (r_.dpi != 0) return "--dpi";
  for (const jobsettings::Setting &s : r_.settings)
    if (const jobsettings::JobCommand *command = jobsettings::FindJobCommand(s.name);
        command != nullptr && std::string_view(command->name).find("RESOLUTION") != std::string_view::npos)
      return "-o";
  return "the printer's";
}

int Job::choose_printer() {
  std::string driver, why;
  printer_ = r_.printer.empty() ? kPrinterName : r_.printer;
  const tool::PrinterFound found = tool::find_printer(printer_, driver, true);
  if (found == tool::PrinterFound::ours) return tool::kExitDone;
  if (!r_.printer.empty() && found == tool::PrinterFound::missing) {
    // A printer of another root is no printer here: the root looked in is
    // named.
    err_ << kTool.name << ": " << tool::escaped(printer_) << ": no such printer in the state root "
         << (rootFrom_ == nullptr ? "(a temporary one, made for this run)" : tool::escaped(root_.path())) << '\n';
    return tool::kExitFileError;
  }
  // Its own printer is set up only where it never was: one whose record is
  // damaged or gone took the settings saved in it, and a printer set up
  // anew would print without them unseen.
  if (!r_.printer.empty() || found != tool::PrinterFound::missing || tool::had_own_printer(printer_))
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
  std::string note;
  const int code = InstallPrinter(root_, files, why, note);
  if (!note.empty()) err_ << kTool.name << ": note: " << tool::escaped(note) << '\n';
  if (code != 0) {
    fail("cannot install the printer: " + why);
    return code;
  }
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
  choices.vector = r_.vector;
  choices.text_bitmaps = r_.text_bitmaps;
  choices.items = r_.items;
  choices.texts = r_.texts;
  SetLastError(0);
  JobDevmode job = MakeJobDevmode(choices, width, height);
  const DWORD error = GetLastError();
  if (job.grey_only)
    err_ << kTool.name << ": --color: " << tool::escaped(printer_) << " prints in grey only; the job goes as 8-bit grey\n";
  for (const std::string &fault : job.faults) err_ << kTool.name << ": " << tool::escaped(fault) << '\n';
  if (!job.faults.empty()) return tool::kExitFaults;
  if (job.bytes.empty()) return error == ERROR_NOT_ENOUGH_MEMORY ? ran_out(0) : fail(job.failure);
  dpi_ = job.dpi;
  fitted_to_ = job.fitted_to;
  turnPages_ = job.orientation_from_page;
  for (const std::string &note : job.notes) err_ << kTool.name << ": " << tool::escaped(note) << '\n';
  devmode = std::move(job.bytes);
  return tool::kExitDone;
}

int Job::run() {
  QuietRenderer();
  const bool pages_only = times_ != nullptr;
  const std::string output = r_.output.empty() ? r_.input + ".melv" : r_.output;
  std::string pictures;
  // Every output is made, or refused, before the first page is rendered.
  if (!pages_only) {
    if (const int made = open_outputs(output, pictures); made != tool::kExitDone) return made;
  }
  SetRunStep("reading the document");
  std::optional<std::string> bytes =
      tool::read_input(kTool, err_, r_.input, std::cin, kLargestDocument, tool::InputKind::regular_file);
  if (!bytes) return tool::kExitFileError;
  if (Interrupted()) return page_ended(0, "interrupted");
  std::string why;
  if (r_.vector) {
    vector_ = VectorDocument::Load(*bytes, why);
    if (!vector_) return fail(tool::display_name(r_.input) + ": " + why);
  }
  pdf_ = r_.strip_bytes != 0 ? PdfDocument::Load(std::move(*bytes), why, r_.strip_bytes, r_.strip_bytes)
                             : PdfDocument::Load(std::move(*bytes), why);
  if (!pdf_) return fail(tool::display_name(r_.input) + ": " + why);
  if (pdf_->repaired())
    err_ << kTool.name << ": " << tool::display_name(r_.input)
         << ": note: the PDF library repaired the file's damaged cross-reference table to read it\n";
  if (r_.last_page > pdf_->pages())
    return tool::usage_error(kTool, err_, "--pages reaches page " + std::to_string(r_.last_page) + " of a " +
                                              std::to_string(pdf_->pages()) + "-page document");

  SetRunStep("setting up the printer");
  find_root();
  if (!root_.use(rootGiven_, why)) {
    err_ << kTool.name << ": " << tool::escaped(why) << '\n';
    return tool::kExitFileError;
  }
  // An add killed half-way through its renames is finished before the
  // driver is loaded: the job never mixes its new files with old ones.
  if (std::string unfinished; !spool::finish_interrupted_install(unfinished)) {
    fail(unfinished);
    return tool::kExitFileError;
  }
  if (const int chosen = choose_printer(); chosen != tool::kExitDone) return chosen;
  if (ready_) ready_();
  jobFolder_ = JobFolder(printer_, why);
  if (jobFolder_.empty()) return fail(tool::escaped(printer_) + ": " + why);
  // The spooler makes a missing port folder; one it cannot reach is named.
  if (const tool::BlockedWay way = tool::blocked_way(jobFolder_); !way.entry.empty()) {
    err_ << kTool.name << ": " << tool::escaped(printer_) << ": its port folder " << tool::escaped(jobFolder_)
         << " cannot be reached: " << tool::escaped(way.entry) << " is " << way.what
         << " in place of a folder: move it aside (" << tool::set_aside_command(way.entry)
         << ") and the next job makes the folder anew\n";
    return tool::kExitFileError;
  }
  // Another user who can write the port could swap the job for their own:
  // refused as a root others can write is.
  if (tool::others_can_write(jobFolder_)) {
    fail(tool::escaped(printer_) + ": its port folder " + jobFolder_ + " can be written by other users");
    return tool::kExitFileError;
  }
  std::vector<uint8_t> devmode;
  if (const int made = make_devmode(devmode); made != tool::kExitDone) return made;
  if (Interrupted()) return page_ended(0, "interrupted");
  if (r_.strip_bytes == 0) pdf_->set_small_strip_bytes(SmallStripBytesAt(dpi_));
  // Room for a small strip and the driver's bands, kept for the job; a
  // page's bitmap takes room of its own, kept once a page needs it.
  if (!r_.vector) KeepJobMemory(SmallStripBytesAt(dpi_) + (std::size_t{8} << 20));

  SetRunStep("opening the driver");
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
  SetRunStep("checking the stream");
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

void Job::collect_job(bool collect) {
  HANDLE printer = nullptr;
  const std::u16string name = spool::to_utf16(printer_);
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, nullptr)) return;
  PlatSpoolerCollectJob(printer, job_, collect ? TRUE : FALSE);
  ClosePrinter(printer);
}

void Job::end_job() {
  if (job_ == 0) return;
  if (delivered_) {
    collect_job(false);
  } else {
    HANDLE printer = nullptr;
    const std::u16string name = spool::to_utf16(printer_);
    if (OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, nullptr)) {
      SetJobW(printer, job_, 0, nullptr, JOB_CONTROL_DELETE);
      ClosePrinter(printer);
    }
  }
  ::unlink(job_file().c_str());  // a delivered job's was moved; another's, where the spooler could not delete it
  job_ = 0;
}

std::string Job::job_file() const {
  char job_name[32];
  std::snprintf(job_name, sizeof job_name, "/%05u.prn", static_cast<unsigned>(job_));
  return jobFolder_ + job_name;
}

int Job::finish(const std::string &output, const std::string &pictures) {
  if (const int error = output_.fill_from(job_file())) return tool::output_error(kTool, err_, output, error);
  if (Interrupted()) return page_ended(0, "interrupted");

  // melvdump's check, the summary's facts and the pictures in one pass
  // over the stream before it takes its name: problems are reported as
  // `melvdump --check` reports them, under the final name.
  StreamReport stream;
  int error = 0;
  const std::string drawn = pictures.empty() ? std::string() : pictures_.temporary();
  if (!CheckStream(output_.bytes_file(), tool::display_output_name(output), drawn, kPictureDpi, stream, error))
    return tool::file_error(kTool, err_, output_.bytes_file(), "read", error);
  if (!stream.stopped_why.empty()) return page_ended(stream.stopped_page, stream.stopped_why);
  if (Interrupted()) return page_ended(0, "interrupted");
  if (stream.summary.exit_code() != 0) {
    err_ << stream.problems;
    if (output_.written_into())
      return fail(tool::display_output_name(output) + ": melvdump --check rejects the stream; nothing was written");
    const std::string rejected = output_.file_name() + ".rejected";
    if (const int kept = output_.place_as(rejected)) return tool::output_error(kTool, err_, rejected, kept);
    return fail(tool::display_name(output) + ": melvdump --check rejects the stream; kept as " +
                tool::display_name(rejected));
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
  if (const int placed = output_.place()) {
    // A reader that left (a pipe, a FIFO) took what it wanted: the job is
    // cancelled, not an output the tool failed to write.
    if (placed == EPIPE) return fail(tool::display_output_name(output) + ": cannot write: " + std::strerror(EPIPE) +
                                     " (its reader left); the job is cancelled");
    return tool::output_error(kTool, err_, output, placed);
  }
  delivered_ = true;
  if (!pictures.empty()) {
    std::string why, note;
    if (!pictures_.place(why, note)) {
      err_ << kTool.name << ": " << tool::escaped(pictures) << ": cannot write: " << tool::escaped(why) << " ("
           << tool::display_output_name(output) << " is written, without its pictures)\n";
      return tool::kExitFileError;
    }
    if (!note.empty()) err_ << kTool.name << ": " << tool::escaped(pictures) << ": " << tool::escaped(note) << '\n';
  }
  for (dump::PagePicture &p : stream.pictures) p.path = final_name(p.path);
  // A stream written to the standard output leaves it to the stream alone.
  std::ostream &out = output_.descriptor() == 1 ? err_ : out_;
  const dump::Summary &summary = stream.summary;
  const std::vector<dump::PagePicture> &pages = stream.pictures;

  const double total = render_ + driver_;
  const auto mm = [&](LONG pixels) { return std::to_string(std::lround(pixels * kMmPerInch / paper_.dpi)); };
  out << "input:      " << tool::display_name(r_.input) << '\n'
       << "output:     " << tool::display_output_name(output) << " (" << WithCommas(stream.bytes) << " bytes)\n"
       << "printer:    " << tool::escaped(printer_) << '\n'
       << "root:       " << root_text() << '\n'
       << "pages:      " << summary.pages << '\n'
       << "resolution: " << paper_.dpi << " dpi (" << resolution_source() << "), " << (fitted_to_.empty() ? "sheet " : "page ") << mm(paper_.width) << " x "
       << mm(paper_.height) << " mm "
       << (paper_.width > paper_.height ? "landscape" : "portrait") << ", printable "
       << WithCommas(paper_.printableWidth) << " x " << WithCommas(paper_.printableHeight) << " dots"
       << (fitted_to_.empty() ? std::string() : ", fitted by the printer to " + fitted_to_) << '\n'
       << "images:     " << stream.format << ", "
       << (r_.vector ? std::string("vector mode") : WithCommas(static_cast<uint64_t>(bands_)) + " bands")
       << (spooled_ ? " (spooled playback)" : "") << '\n'
       << "job:        " << stream.job_name << '\n'
       << "speed:      " << Fixed(total > 0 ? 60.0 * summary.pages / total : 0, 1) << " pages per minute ("
       << (r_.vector ? "interpretation " : "render ") << Fixed(render_, 2) << " s, driver " << Fixed(driver_, 2)
       << " s)\n";
  for (const auto &[kind, count] : stream.kinds)
    out << "records:    " << std::setw(3) << kind.first << " " << kind.second << ": " << WithCommas(count) << '\n';
  for (const auto &[page, why] : asImages_) {
    std::string kinds;
    for (const std::string &kind : why) {
      if (!kinds.empty()) kinds += ", ";
      kinds += kind;
    }
    out << "            page " << page << " as an image of its raster drawing: " << kinds << '\n';
  }
  for (const auto &[page, what] : notDrawn_)
    for (const std::string &kind : what) out << "            page " << page << " not drawn: " << kind << '\n';
  for (const dump::PagePicture &p : pages) {
    out << "picture:    " << tool::display_name(p.path) << '\n';
    // What the picture cannot paint the printer prints: the picture's own limit.
    for (const std::string &kind : p.not_drawn)
      out << "            page " << p.page << ": the picture leaves out " << kind << '\n';
    if (const std::string boxes = dump::FontBoxesNote(p); !boxes.empty())
      out << "            page " << p.page << ": " << boxes << '\n';
  }
  // A picture that took more than a page's time was left out, with those
  // after it: the job printed within its limits all the same.
  if (const int from = stream.pictures_end_page; from != 0)
    out << "picture:    page " << from << (from < summary.pages ? " on" : "") << " not drawn: "
        << stream.pictures_end_why << '\n';
  out << "melvdump --check: OK\n";
  // What a page draws and the job left out fails the job, though the
  // stream is written: the paper lacks what the page shows.
  for (const auto &[page, what] : notDrawn_)
    for (const std::string &kind : what) fail("page " + std::to_string(page) + " not drawn: " + kind);
  return notDrawn_.empty() ? tool::kExitDone : tool::kExitFaults;
}

// The resolution of the settings against --dpi: a usage error when they
// disagree (the message), else empty. Without --dpi the job prints at the
// resolution the settings hold, the printer's or the one -o names.
std::string ResolutionConflict(const std::vector<jobsettings::Setting> &settings, int dpi) {
  for (const jobsettings::Setting &s : settings) {
    const jobsettings::JobCommand *command = jobsettings::FindJobCommand(s.name);
    const auto value = parse_number<int>(s.value);
    if (command == nullptr || std::string_view(command->name).find("RESOLUTION") == std::string_view::npos || !value)
      continue;
    if (dpi != 0 && *value != dpi)
      return "-o " + tool::escaped(jobsettings::Text(s)) + " disagrees with --dpi " + std::to_string(dpi);
  }
  return {};
}

// The orientation of the settings against --landscape or --portrait: a
// usage error when they disagree (the message), else empty.
std::string OrientationConflict(const std::vector<jobsettings::Setting> &settings, Orientation orientation) {
  if (orientation == Orientation::document) return {};
  const char *flag = orientation == Orientation::landscape ? "landscape" : "portrait";
  for (const jobsettings::Setting &s : settings) {
    const jobsettings::JobCommand *command = jobsettings::FindJobCommand(s.name);
    if (command != nullptr && std::string_view(command->name) == "APLPAGELAYOUT" &&
        strcasecmp(s.value.c_str(), flag) != 0)
      return "-o " + tool::escaped(jobsettings::Text(s)) + " disagrees with --" + flag;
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

// The run on the drawing thread, its files removed when it fails, and
// when a page of it does not come back.
int DrawRun(const PrintRequest &request, const std::function<int(RunFiles &)> &work) {
  std::optional<RunFiles> files(std::in_place, request.output_write);
  DrawInTheMainHeap();
  const int code = RunOnRenderThread([&] { return work(*files); }, [&] { files.reset(); });
  // The job's machine is gone with its root; a next job in this process
  // may be on another whose printer has the same name.
  jobsettings::ForgetPrinters();
  return code;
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
  if (const std::string conflict = ResolutionConflict(request.settings, request.dpi); !conflict.empty())
    return tool::usage_error(kTool, err, conflict);
  if (parsed.has("landscape")) request.orientation = Orientation::landscape;
  if (parsed.has("portrait")) request.orientation = Orientation::portrait;
  if (const std::string conflict = OrientationConflict(request.settings, request.orientation); !conflict.empty())
    return tool::usage_error(kTool, err, conflict);
  if (parsed.has("text-bitmaps") && !parsed.has("vector"))
    return tool::usage_error(kTool, err, "--text-bitmaps needs --vector");
  request.vector = parsed.has("vector");
  request.text_bitmaps = parsed.has("text-bitmaps");
  if (parsed.has("grey")) request.colour = ColourMode::grey;
  if (parsed.has("color")) request.colour = ColourMode::colour;
  if (const std::string *v = parsed.value("page-time")) {
    const auto seconds = parse_number<int>(*v, 1, kMostPageSeconds);
    if (!seconds)
      return tool::usage_error(kTool, err, "--page-time takes 1 to " + std::to_string(kMostPageSeconds) +
                                               " seconds, not '" + tool::escaped(tool::shortened(*v)) + "'");
    request.page_seconds = *seconds;
  }
  if (const std::string *v = parsed.value("pages"))
    if (!ParsePages(*v, request.first_page, request.last_page))
      return tool::usage_error(kTool, err,
                               "--pages needs A-B with 1 <= A <= B, not '" + tool::escaped(tool::shortened(*v)) + "'");
  return std::nullopt;
}

int Print(const PrintRequest &request, std::ostream &out, std::ostream &err) {
  const InterruptHandlers handlers;
  SetPageLimits({double(request.page_seconds), PageLimits{}.stateBytes});
  return DrawRun(request, [&](RunFiles &files) { return Job(request, files, out, err).go(); });
}

int PrintPagesOnly(const PrintRequest &request, std::ostream &err, const std::function<void()> &ready,
                   std::vector<PageTimes> &times) {
  std::ostream none(nullptr);
  const InterruptHandlers handlers;
  SetPageLimits({double(request.page_seconds), PageLimits{}.stateBytes});
  return DrawRun(request, [&](RunFiles &files) {
    Job job(request, files, none, err);
    job.pages_only(ready, times);
    return job.go();
  });
}

int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
  PrintRequest request;
  if (const auto done = ParseRequest(args, request, out, err)) return *done;
  return Print(request, out, err);
}

}  // namespace melv::print
