// The main job: a PDF through the driver host into a checked MELV file
// (see print_job.hpp).
#include "print_job.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <set>
#include <fcntl.h>
#include <sstream>

#include "cli.hpp"
#include "core/item_ids.hpp"
#include "job_memory.hpp"
#include "melv/parse_number.hpp"
#include "pdf_bands.hpp"
#include "plat/driver_host.h"
#include "plat/spooler.h"
#include "stream_check.hpp"
#include "tool_convention.hpp"
#include "values.hpp"
#include "vector_document.hpp"

namespace melv::print {

namespace fs = std::filesystem;
namespace item = melv::item;

namespace {

constexpr tool::Tool kTool{
    "melvprint",
    "usage: melvprint [--root DIR] [--out FILE] [--pictures DIR | --no-pictures] [--dpi N] [--grey | --color]\n"
    "                 [--pages A-B] [--vector [--text-bitmaps]] PDF\n"
    "Prints PDF through the driver (A4 portrait) into a MELV file, checks it with melvdump's\n"
    "checker and writes a picture of each page decoded from the stream.\n"
    "      --root DIR    the platform's state root (default: a temporary one, removed)\n"
    "      --out FILE    the MELV file (default: PDF.melv)\n"
    "      --pictures DIR  the pages' pictures (default: FILE.pages)\n"
    "      --no-pictures   no pictures\n"
    "      --dpi N       600 or 1200 (default 1200)\n"
    "      --grey        24-bit bands sent as 8-bit grey (default: one bit per pixel)\n"
    "      --color       24-bit colour bands\n"
    "      --pages A-B   pages A to B only (or one page A)\n"
    "      --vector      vector mode: paths, clips, images and text instead of page bands\n"
    "      --text-bitmaps  with --vector: text as downloaded glyph bitmaps\n"
    "Exit: 0 printed and checked, 1 printing or the check failed, 2 usage error,\n"
    "3 the input cannot be read or the output written.\n"};

constexpr tool::OptionRow kOptions[] = {{"root", 0, true}, {"out", 0, true},   {"pictures", 0, true},
                                        {"dpi", 0, true},  {"grey", 0, false}, {"color", 0, false},
                                        {"pages", 0, true}, {"vector", 0, false}, {"text-bitmaps", 0, false},
                                        {"no-pictures", 0, false}};

// The pages' pictures, as a person looks at them beside the document.
constexpr int kPictureDpi = 150;

constexpr uint64_t kPaperA4 = 9;
constexpr uint64_t kPortrait = 1;
// dmFields bits of what the job sets.
constexpr uint64_t kDmOrientation = 0x1, kDmPaperSize = 0x2, kDmPrintQuality = 0x400, kDmColor = 0x800;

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

// Moves a file, copying across file systems.
bool MoveFile(const std::string &from, const std::string &to, std::error_code &ec) {
  fs::rename(from, to, ec);
  if (!ec) return true;
  ec.clear();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::remove(from, ec);
  return true;
}

// Whether a file can be made at `path` (the run's output), tried with a
// scratch file beside it; false with the system's error.
bool Writable(const std::string &path, int &error) {
  const std::string probe = path + ".probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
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
  int fail(const std::string &what) {
    err_ << kTool.name << ": " << what << '\n';
    return tool::kExitFaults;
  }
  int open_driver(const std::vector<uint8_t> &devmode);
  int print_pages(const std::string &doc_name);
  // One page through the driver, raster or vector; its times; false with
  // the reason in `failure`.
  bool print_page(int index, PageTimes &times, std::string &failure);

  const PrintRequest &r_;
  std::ostream &out_, &err_;
  std::unique_ptr<PdfDocument> pdf_;
  std::unique_ptr<VectorDocument> vector_;
  std::vector<std::pair<int, std::set<std::string>>> notDrawn_;  // vector pages' reports
  StateRoot root_;
  HPLATHOST host_ = nullptr;
  Paper paper_;
  bool spooled_ = false;
  DWORD job_ = 0;
  int bands_ = 0;
  double render_ = 0, driver_ = 0;
  std::vector<PageTimes> *times_ = nullptr;
  std::function<void()> ready_;
};

int Job::open_driver(const std::vector<uint8_t> &devmode) {
  const std::u16string name = spool::to_utf16(kPrinterName);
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
  const std::string port = PortFolder(root_);
  const int first = r_.first_page != 0 ? r_.first_page : 1;
  const int last = r_.last_page != 0 ? r_.last_page : pdf_->pages();
  const int count = last - first + 1;
  uint64_t written = JobBytes(port, job_);
  for (int number = first; number <= last; ++number) {
    PageTimes page;
    std::string failure;
    if (!print_page(number - 1, page, failure)) {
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
  return tool::kExitDone;
}

int Job::go() {
  QuietRenderer();
  std::string bytes;
  int error = 0;
  if (!tool::read_file(r_.input, bytes, error)) return tool::file_error(kTool, err_, r_.input, "read", error);
  const std::string output = r_.output.empty() ? r_.input + ".melv" : r_.output;
  const std::string pictures = r_.no_pictures ? std::string() : r_.pictures.empty() ? output + ".pages" : r_.pictures;
  if (!Writable(output, error)) return tool::file_error(kTool, err_, output, "write", error);
  std::string why;
  if (r_.vector) {
    vector_ = VectorDocument::Load(bytes, why);
    if (!vector_) return fail(tool::display_name(r_.input) + ": " + why);
  }
  pdf_ = PdfDocument::Load(std::move(bytes), why);
  if (!pdf_) return fail(tool::display_name(r_.input) + ": " + why);
  // Room for the renderer's strip and the driver's bands, kept for the job.
  if (!r_.vector) KeepJobMemory(kStripBytes + (std::size_t{8} << 20));
  if (r_.last_page > pdf_->pages())
    return tool::usage_error(kTool, err_, "--pages reaches page " + std::to_string(r_.last_page) + " of a " +
                                              std::to_string(pdf_->pages()) + "-page document");

  if (!root_.use(r_.root, why)) {
    err_ << kTool.name << ": " << why << '\n';
    return tool::kExitFileError;
  }
  InstallFiles files = FindInstallFiles();
  if (!r_.description.empty()) files.description = r_.description;
  if (!InstallPrinter(root_, files, why)) return fail("cannot install the printer: " + why);
  if (ready_) ready_();
  std::vector<ItemSetting> items = {
      {item::dmPaperSize, kPaperA4},
      {item::dmOrientation, kPortrait},
      {item::dmPrintQuality, static_cast<uint64_t>(r_.dpi)},
      {item::dmColor, r_.colour == ColourMode::colour ? 2u : 1u},
      {item::kdmColorProcess, r_.colour == ColourMode::mono ? 1u : 0u},
      {item::kdmImagePrint, r_.vector ? 0u : 1u},
  };
  // The text-as-bitmap setting: item 167 where the model offers it (166),
  // else the hidden item 375 the driver reads then.
  if (r_.text_bitmaps) {
    items.push_back({item::kdmQualityFuncTextBitmapSupport, 1});
    items.push_back({item::kdmQualityFuncTextBitmap, 1});
    items.push_back({item::kdmHiddenFunc26, 1});
  }
  items.insert(items.end(), r_.items.begin(), r_.items.end());
  const std::vector<uint8_t> devmode = MakeDevmode(items, r_.texts, why);
  if (devmode.empty()) return fail(why);
  // The fields this job sets, added to what the merge marks.
  std::vector<uint8_t> dm = devmode;
  uint32_t fields = 0;
  std::memcpy(&fields, dm.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
  fields |= kDmOrientation | kDmPaperSize | kDmPrintQuality | kDmColor;
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);

  if (const int opened = open_driver(dm); opened != tool::kExitDone) {
    if (host_ != nullptr) PlatHostClose(host_);
    return opened;
  }
  const std::string doc_name = fs::path(r_.input).filename().string();
  const int printed = print_pages(doc_name);
  PlatHostClose(host_);
  host_ = nullptr;
  if (printed != tool::kExitDone || times_ != nullptr) return printed;

  char job_name[32];
  std::snprintf(job_name, sizeof job_name, "/%05u.prn", static_cast<unsigned>(job_));
  std::error_code ec;
  if (!MoveFile(PortFolder(root_) + job_name, output, ec))
    return tool::file_error(kTool, err_, output, "write", ec.value());

  StreamReport stream;
  if (!CheckStream(output, tool::display_name(output), pictures, kPictureDpi, stream, error))
    return tool::file_error(kTool, err_, output, "read", error);
  if (stream.summary.exit_code() != 0) {
    fs::rename(output, output + ".rejected", ec);
    err_ << stream.problems;
    return fail(tool::display_name(output) + ": melvdump --check rejects the stream; kept as " +
                tool::display_name(output + ".rejected"));
  }
  if (stream.pictures_result != dump::PicturesResult::written)
    return tool::file_error(kTool, err_, stream.pictures_why, "write", EIO);
  const dump::Summary &summary = stream.summary;
  const std::vector<dump::PagePicture> &pages = stream.pictures;

  const double total = render_ + driver_;
  out_ << "input:      " << tool::display_name(r_.input) << '\n'
       << "output:     " << tool::display_name(output) << " (" << Grouped(stream.bytes) << " bytes)\n"
       << "pages:      " << summary.pages << '\n'
       << "resolution: " << paper_.dpi << " dpi, A4 portrait, printable " << Grouped(paper_.printableWidth) << " x "
       << Grouped(paper_.printableHeight) << " dots\n"
       << "images:     " << stream.format << ", "
       << (r_.vector ? std::string("vector mode") : Grouped(static_cast<uint64_t>(bands_)) + " bands")
       << (spooled_ ? " (spooled playback)" : "") << '\n'
       << "job:        " << stream.job_name << '\n'
       << "speed:      " << Fixed(total > 0 ? 60.0 * summary.pages / total : 0, 1) << " pages per minute ("
       << (r_.vector ? "interpretation " : "render ") << Fixed(render_, 2) << " s, driver " << Fixed(driver_, 2)
       << " s)\n";
  for (const auto &[kind, count] : stream.kinds)
    out_ << "records:    " << std::setw(3) << kind.first << " " << kind.second << ": " << Grouped(count) << '\n';
  for (const auto &[page, what] : notDrawn_)
    for (const std::string &kind : what) out_ << "            page " << page << " not drawn: " << kind << '\n';
  for (const dump::PagePicture &p : pages) {
    out_ << "picture:    " << tool::display_name(p.path) << '\n';
    for (const std::string &kind : p.not_drawn) out_ << "            page " << p.page << " not drawn: " << kind << '\n';
  }
  out_ << "melvdump --check: OK\n";
  return tool::kExitDone;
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
  request.input = parsed.operands.front();
  if (const std::string *v = parsed.value("root")) request.root = *v;
  if (const std::string *v = parsed.value("out")) request.output = *v;
  if (parsed.has("pictures") && parsed.has("no-pictures"))
    return tool::usage_error(kTool, err, "--pictures and --no-pictures exclude each other");
  if (const std::string *v = parsed.value("pictures")) request.pictures = *v;
  request.no_pictures = parsed.has("no-pictures");
  if (const std::string *v = parsed.value("dpi")) {
    const auto dpi = parse_number<int>(*v, 1);
    if (!dpi || *dpi > 9600) return tool::usage_error(kTool, err, "--dpi needs a resolution, not '" + tool::escaped(*v) + "'");
    request.dpi = *dpi;
  }
  if (parsed.has("text-bitmaps") && !parsed.has("vector"))
    return tool::usage_error(kTool, err, "--text-bitmaps needs --vector");
  request.vector = parsed.has("vector");
  request.text_bitmaps = parsed.has("text-bitmaps");
  if (parsed.has("grey")) request.colour = ColourMode::grey;
  if (parsed.has("color")) request.colour = ColourMode::colour;
  if (const std::string *v = parsed.value("pages"))
    if (!ParsePages(*v, request.first_page, request.last_page))
      return tool::usage_error(kTool, err, "--pages needs A-B with 1 <= A <= B, not '" + tool::escaped(*v) + "'");
  return std::nullopt;
}

int Print(const PrintRequest &request, std::ostream &out, std::ostream &err) { return Job(request, out, err).go(); }

int PrintPagesOnly(const PrintRequest &request, std::ostream &err, const std::function<void()> &ready,
                   std::vector<PageTimes> &times) {
  std::ostream none(nullptr);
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
