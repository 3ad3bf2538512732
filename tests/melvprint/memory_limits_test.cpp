// A job whose memory runs out ends with exit 3 and one line naming the
// page, never by a signal, and leaves nothing behind, however it ran out
// (and a vector page's picture that takes longer than the page may is
// left out, the job standing):
// melvprint run as a program under address-space and data limits (prlimit,
// as a user's `ulimit -v` gives), in raster and in vector mode, melvdump
// drawing a vector page's picture under them, and the drawing thread's last
// resort where the PDF library gives up on memory and aborts. Address-space limits do not
// mix with the sanitizers, which reserve terabytes of it: under them the
// limits' test skips, and the optimised build runs it (label
// optimised_build).
#include <gtest/gtest.h>

#include <signal.h>
#include <cairo.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cairo_memory.hpp"
#include "child_process.hpp"
#include "fresh_root.hpp"
#include "hostile_pdfs.hpp"
#include "mini_pdf.hpp"
#include "page_guard.hpp"
#include "pdf_bands.hpp"
#include "print_support.hpp"
#include "render_thread.hpp"

namespace melv::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A page of fifty lines of text.
std::string TextPage() {
  std::string text = "BT /F1 11 Tf 14 TL 60 780 Td\n";
  for (int line = 0; line < 50; ++line) text += "(A line of the page's text, long enough to fill it.) '\n";
  return MiniPdf(text + "ET", "/Font << /F1 5 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// A colour picture of a megapixel over the page: its rows kept for the
// page's small strips. With content enough to make the page heavy (a
// comment that draws nothing), it is drawn on a bitmap of the whole page,
// 136 MB at 600 dpi.
std::string PhotoPage(bool heavy = false) {
  constexpr int kWidth = 1200, kHeight = 900;
  std::string pixels;
  pixels.reserve(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 3; ++x) pixels += static_cast<char>((x + y) & 0xFF);
  const std::string padding = heavy ? "%" + std::string(print::kHeavyContentBytes, 'x') + "\n" : "";
  return MiniPdf(padding + "q 555 0 0 802 20 20 cm /I Do Q", "/XObject << /I 5 0 R >>",
                 {StreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                                   std::to_string(kHeight) +
                                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                               hostile::Deflated(pixels))});
}

// 100,000 letters shown one by one, each moved, under a dash array of a
// thousand entries: as many changes of state, each of which once took a
// copy of the whole state, the dash with it.
std::string DashMovesPage() {
  std::string content = "[";
  for (int i = 0; i < 1000; ++i) content += i % 2 == 0 ? "3 " : "1 ";
  content += "] 0 d BT /F1 6 Tf 40 800 Td\n";
  for (int row = 0; row < 1000; ++row) {
    for (int k = 0; k < 100; ++k) content += "(a) Tj 5 0 Td ";
    content += "-500 -0.75 Td\n";
  }
  return MiniPdf(content + "ET", "/Font << /F1 5 0 R >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// Every entry of a folder, hidden ones too (none when it is missing).
std::vector<std::string> Entries(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(MemoryRunsOut, UnderAddressSpaceLimitsAJobPrintsOrSaysSoAndLeavesNothing) {
  if (kSanitized) GTEST_SKIP() << "address-space limits and the sanitizers' reservations do not mix";
  write_file("text.pdf", TextPage());
  write_file("photo.pdf", PhotoPage());
  write_file("heavy-photo.pdf", PhotoPage(true));
  write_file("dash-moves.pdf", DashMovesPage());
  const fs::path temporary = root() / "tmp", out = root() / "out";
  fs::create_directories(temporary);
  enum Outcome { prints, runs_out, either };
  const struct {
    const char *pdf;
    int megabytes;
    std::vector<std::string> more;
    Outcome outcome;
  } cases[] = {
      {"text.pdf", 300, {}, prints},
      {"dash-moves.pdf", 300, {}, prints},
      {"photo.pdf", 150, {}, prints},
      {"heavy-photo.pdf", 150, {}, runs_out},
      {"heavy-photo.pdf", 150, {"--dpi", "1200"}, runs_out},
      {"heavy-photo.pdf", 200, {}, either},
      {"photo.pdf", 250, {"--grey"}, either},
      {"photo.pdf", 300, {"--dpi", "1200"}, either},
      {"photo.pdf", 150, {"--vector"}, either},
      {"photo.pdf", 1000, {}, prints},
  };
  for (const auto &c : cases) {
    const std::string limit = std::to_string(c.megabytes) + " MB";
    SCOPED_TRACE(std::string(c.pdf) + " within " + limit);
    fs::remove_all(out);
    fs::create_directories(out);
    // A temporary state root, made in TMPDIR.
    std::vector<std::string> args = {"--as=" + std::to_string(c.megabytes) + "000000", "/usr/bin/env",
                                     "-u", "MELVPLAT_ROOT", "TMPDIR=" + temporary.string(), MELV_TOOL_MELVPRINT,
                                     "--dpi", "600", "--out", (out / "job.melv").string()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.push_back((root() / c.pdf).string());
    const Finished run = run_program("/usr/bin/prlimit", args);
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
    if (c.outcome != either) {
      EXPECT_EQ(run.code(), c.outcome == prints ? 0 : 3) << run.err;
    }
    if (run.code() != 0) {
      EXPECT_EQ(run.code(), 3) << run.err;
      EXPECT_EQ(ToolMessages(run.err), std::vector<std::string>{"melvprint: page 1: memory ran out"}) << run.err;
      EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "no output, pictures or temporary";
    } else {
      EXPECT_EQ(Entries(out).size(), 2u) << "the output and its pictures only";
    }
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
  }
}

// One path of 100,000 points wandering across the page, stroked: a vector
// job hands it to the driver whole, and its picture strokes it a piece at a
// time, each piece's edges for the graphics library, which runs out of
// memory in the middle of one under limits about the job's own size.
// A PNG file's pixels (its size first), as cairo reads them; empty when
// it reads none. The pictures are compared by what they show: the
// compressor may lay out the same rows apart.
std::string PixelsOf(const fs::path &png) {
  cairo_surface_t *surface = cairo_image_surface_create_from_png(png.c_str());
  std::string pixels;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto *data = reinterpret_cast<const char *>(cairo_image_surface_get_data(surface));
    pixels = std::to_string(width) + "x" + std::to_string(height) + ":";
    const int row = width * (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4);
    for (int y = 0; y < height; ++y) pixels.append(data + std::size_t(y) * std::size_t(stride), std::size_t(row));
  }
  cairo_surface_destroy(surface);
  return pixels;
}

std::string LongPathPage(double width = 0.5) {
  std::string content = std::to_string(width) + " w 1 j 1 J\n";
  unsigned seed = 1;
  double y = 400;
  char point[48];
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245u + 12345u;
    y = std::clamp(y + (double((seed >> 8) % 601) - 300) / 100, 100.0, 740.0);
    std::snprintf(point, sizeof point, "%.2f %.2f %c\n", 40 + 515.0 * i / 100000, y, i == 0 ? 'm' : 'l');
    content += point;
  }
  return MiniPdf(content + "S");
}

// A limit of `megabytes` of address space (prlimit --as) or of the data
// segment (--data) and whether it lets the run through.
struct Limit {
  const char *kind;
  int megabytes;
  enum Outcome { prints, runs_out, either } outcome;
};

std::string LimitArgument(const Limit &limit) {
  return std::string("--") + limit.kind + "=" + std::to_string(limit.megabytes) + "000000";
}

TEST(MemoryRunsOut, AVectorJobOfALongPathAndItsPicturesPrintWholeOrSaySo) {
  if (kSanitized) GTEST_SKIP() << "address-space limits and the sanitizers' reservations do not mix";
  write_file("path.pdf", LongPathPage());
  const fs::path temporary = root() / "tmp", out = root() / "out", reference = root() / "reference";
  fs::create_directories(temporary);
  fs::create_directories(reference);
  // The job in a temporary state root made in TMPDIR, within `limit` (none
  // when null).
  const auto melvprint = [&](const Limit *limit, const fs::path &into) {
    std::vector<std::string> args = {"-u", "MELVPLAT_ROOT", "TMPDIR=" + temporary.string(), MELV_TOOL_MELVPRINT,
                                     "--vector", "--dpi", "600", "--out", (into / "job.melv").string(),
                                     (root() / "path.pdf").string()};
    if (limit == nullptr) return run_program("/usr/bin/env", args);
    args.insert(args.begin(), {LimitArgument(*limit), "/usr/bin/env"});
    return run_program("/usr/bin/prlimit", args);
  };
  const Finished whole = melvprint(nullptr, reference);
  ASSERT_EQ(whole.code(), 0) << whole.err;
  const std::string stream = read_file(reference / "job.melv");
  const std::string picture = PixelsOf(reference / "job.melv.pages/page-1.png");
  ASSERT_FALSE(picture.empty());
  const Limit jobs[] = {{"as", 70, Limit::runs_out}, {"as", 80, Limit::either},   {"as", 110, Limit::either},
                        {"as", 120, Limit::either},
                        {"as", 400, Limit::prints},  {"data", 70, Limit::either}, {"data", 110, Limit::either},
                        {"data", 400, Limit::prints}};
  for (const Limit &limit : jobs) {
    SCOPED_TRACE(std::string("the job within --") + limit.kind + " " + std::to_string(limit.megabytes) + " MB");
    fs::remove_all(out);
    fs::create_directories(out);
    const Finished run = melvprint(&limit, out);
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
    if (limit.outcome != Limit::either) {
      EXPECT_EQ(run.code(), limit.outcome == Limit::prints ? 0 : 3) << run.err;
    }
    if (run.code() == 0) {
      EXPECT_EQ(read_file(out / "job.melv"), stream) << "the stream, whole";
      EXPECT_TRUE(PixelsOf(out / "job.melv.pages/page-1.png") == picture) << "the page's picture, whole";
    } else {
      EXPECT_EQ(run.code(), 3) << run.err;
      EXPECT_EQ(ToolMessages(run.err), std::vector<std::string>{"melvprint: page 1: memory ran out"}) << run.err;
      EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "no output, pictures or temporary";
    }
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
  }
  // The picture drawn by melvdump from the stream alone.
  const Limit pictures[] = {{"as", 30, Limit::runs_out}, {"as", 40, Limit::either}, {"as", 60, Limit::either},
                            {"as", 100, Limit::either}, {"as", 120, Limit::either},
                            {"as", 400, Limit::prints},  {"data", 60, Limit::either}, {"data", 100, Limit::either}};
  for (const Limit &limit : pictures) {
    SCOPED_TRACE(std::string("melvdump's picture within --") + limit.kind + " " + std::to_string(limit.megabytes) +
                 " MB");
    fs::remove_all(out);
    const Finished run = run_program("/usr/bin/prlimit", {LimitArgument(limit), MELV_TOOL_MELVDUMP, "--pictures",
                                                          out.string(), (reference / "job.melv").string()});
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
    if (limit.outcome != Limit::either) {
      EXPECT_EQ(run.code(), limit.outcome == Limit::prints ? 0 : 3) << run.err;
    }
    if (run.code() == 0) {
      EXPECT_TRUE(PixelsOf(out / "page-1.png") == picture) << "the page's picture, whole";
    } else {
      EXPECT_EQ(run.code(), 3) << run.err;
      EXPECT_EQ(run.err, "melvdump: " + (reference / "job.melv").string() + ": page 1: memory ran out\n");
      EXPECT_FALSE(fs::exists(out / "page-1.png"));
    }
  }
}

// How a run under a limit ended, its output folder `out` and `temporary`
// (the TMPDIR of its temporary root) looked at: as a run without one
// (exit 0, the output and its pictures only: true), or with exit 3, one
// line of memory that ran out and nothing in `out` (false); nothing left in
// `temporary` either way.
bool PrintedOrRanOut(const Finished &run, const fs::path &out, const fs::path &temporary) {
  EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
  if (run.code() == 0) {
    EXPECT_EQ(Entries(out).size(), 2u) << "the output and its pictures only";
    return true;
  }
  EXPECT_EQ(run.code(), 3) << run.err;
  const std::vector<std::string> lines = ToolMessages(run.err);
  EXPECT_EQ(lines.size(), 1u) << run.err;
  EXPECT_TRUE(!lines.empty() && lines.back().ends_with(": memory ran out")) << run.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "no output, pictures or temporary";
  return false;
}

// A speed benchmark's page (mksample --speed-page KIND) in `mode` under
// `limits`.
struct PageUnderLimits {
  const char *kind;
  std::vector<std::string> mode;
  std::vector<Limit> limits;
};

// Each run under a limit ends as the run without one (the same stream, the
// output and its pictures only) or with exit 3 and one line naming the page
// or the step, nothing left behind; never by a signal. The page of shadings,
// clipped shadings, a group of boxes and a soft mask, under limits that the
// group's, the soft mask's or a strip's bitmap does not fit, and pages each
// drawn its own way.
TEST(MemoryRunsOut, TheSpeedPagesUnderLimitsPrintWholeOrSaySo) {
  if (kSanitized) GTEST_SKIP() << "address-space limits and the sanitizers' reservations do not mix";
  const fs::path temporary = root() / "tmp", out = root() / "out", reference = root() / "reference";
  fs::create_directories(temporary);
  fs::create_directories(reference);
  const std::vector<std::string> grey = {"--grey"}, vector = {"--vector"};
  const PageUnderLimits pages[] = {
      {"soft-mask", {}, {{"as", 210, Limit::either}, {"data", 280, Limit::either}}},
      {"soft-mask", grey, {{"as", 310, Limit::either}, {"data", 180, Limit::either}}},
      {"soft-mask", vector, {{"as", 200, Limit::either}, {"data", 290, Limit::either}}},
      {"line-plot-1m", {}, {{"as", 100, Limit::either}, {"as", 120, Limit::either}}},
      {"tiling-pattern", {}, {{"as", 150, Limit::either}}},
      {"photo", grey, {{"data", 200, Limit::either}}},
      {"map", vector, {{"as", 150, Limit::either}}},
  };
  // The job of `kind` in `mode` into `into`, within `limit` (none when null).
  const auto melvprint = [&](const char *kind, const std::vector<std::string> &mode, const Limit *limit,
                             const fs::path &into) {
    std::vector<std::string> args = {"-u", "MELVPLAT_ROOT", "TMPDIR=" + temporary.string(), MELV_TOOL_MELVPRINT,
                                     "--dpi", "600", "--out", (into / "job.melv").string()};
    args.insert(args.end(), mode.begin(), mode.end());
    args.push_back((root() / (std::string(kind) + ".pdf")).string());
    if (limit == nullptr) return run_program("/usr/bin/env", args);
    args.insert(args.begin(), {LimitArgument(*limit), "/usr/bin/env"});
    return run_program("/usr/bin/prlimit", args);
  };
  std::map<std::string, std::string> streams;  // the runs without a limit, made when first needed
  for (const PageUnderLimits &page : pages) {
    if (!fs::exists(root() / (std::string(page.kind) + ".pdf"))) {
      const Finished made = run_program(MELV_TOOL_MKSAMPLE, {"--speed-page", page.kind,
                                                             (root() / (std::string(page.kind) + ".pdf")).string()});
      ASSERT_EQ(made.code(), 0) << made.err;
    }
    std::string name = page.kind;
    for (const std::string &flag : page.mode) name += " " + flag;
    for (const Limit &limit : page.limits) {
      SCOPED_TRACE(name + " within --" + limit.kind + " " + std::to_string(limit.megabytes) + " MB");
      fs::remove_all(out);
      fs::create_directories(out);
      const Finished run = melvprint(page.kind, page.mode, &limit, out);
      ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
      if (!PrintedOrRanOut(run, out, temporary)) continue;
      if (streams.count(name) == 0) {
        fs::remove_all(reference);
        fs::create_directories(reference);
        const Finished whole = melvprint(page.kind, page.mode, nullptr, reference);
        ASSERT_EQ(whole.code(), 0) << whole.err;
        streams[name] = read_file(reference / "job.melv");
      }
      EXPECT_TRUE(read_file(out / "job.melv") == streams[name]) << "the stream, whole";
    }
  }
}

// A job's steps before and after its pages (the printer's set-up, the
// document read, the driver opened, the stream checked) under limits that
// they do not fit: one line (the driver's set-up may fail for want of
// memory with another error of its own), and neither the output's nor the
// pictures' temporaries left beside them, nor a temporary root.
TEST(MemoryRunsOut, AJobsStepsUnderSmallLimitsLeaveNothing) {
  if (kSanitized) GTEST_SKIP() << "address-space limits and the sanitizers' reservations do not mix";
  write_file("text.pdf", TextPage());
  const fs::path temporary = root() / "tmp", out = root() / "out", cache = root() / "cache";
  fs::create_directories(temporary);
  for (const char *kind : {"as", "data"})
    for (int megabytes = 24; megabytes <= 64; megabytes += 2) {
      const Limit limit{kind, megabytes, Limit::either};
      SCOPED_TRACE(std::string("within --") + kind + " " + std::to_string(megabytes) + " MB");
      fs::remove_all(out);
      fs::create_directories(out);
      const Finished run = run_program(
          "/usr/bin/prlimit", {LimitArgument(limit), "/usr/bin/env", "-u", "MELVPLAT_ROOT",
                               "TMPDIR=" + temporary.string(), "XDG_CACHE_HOME=" + cache.string(),
                               MELV_TOOL_MELVPRINT, "--out", (out / "job.melv").string(), (root() / "text.pdf").string()});
      ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
      // The system's loader, before the program runs, may not find room for
      // a library: its own message and exit.
      if (run.code() == 127 && run.err.find("error while loading shared libraries") != std::string::npos) continue;
      EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
      if (run.code() == 0) {
        EXPECT_EQ(Entries(out).size(), 2u) << "the output and its pictures only";
        continue;
      }
      EXPECT_TRUE(run.code() == 3 || run.code() == 1) << run.err;
      EXPECT_EQ(ToolMessages(run.err).size(), 1u) << run.err;
      EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "no output, pictures or temporary";
    }
}

// melvpages, all 79 pages drawn into a folder it makes, under limits they
// do not fit: every one drawn, or exit 3 with one line and no folder, no
// temporary root; never an abort.
TEST(MemoryRunsOut, MelvpagesDrawsEveryPageOrSaysSoAndLeavesNothing) {
  if (kSanitized) GTEST_SKIP() << "address-space limits and the sanitizers' reservations do not mix";
  const fs::path temporary = root() / "tmp", pages = root() / "pages";
  fs::create_directories(temporary);
  for (const int megabytes : {34, 38, 42, 46, 60}) {
    const Limit limit{"as", megabytes, Limit::either};
    SCOPED_TRACE("within --as " + std::to_string(megabytes) + " MB");
    fs::remove_all(pages);
    const Finished run =
        run_program("/usr/bin/prlimit", {LimitArgument(limit), "/usr/bin/env", "-u", "MELVPLAT_ROOT",
                                         "TMPDIR=" + temporary.string(), MELV_TOOL_MELVPAGES, pages.string()});
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << run.err;
    if (run.code() == 0) {
      EXPECT_EQ(Entries(pages).size(), 81u) << "79 pictures, the index and the controls' table";
    } else {
      EXPECT_EQ(run.code(), 3) << run.err;
      EXPECT_EQ(run.err, "melvpages: memory ran out\n");
      EXPECT_FALSE(fs::exists(pages)) << "no folder, whole or in part";
    }
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{}) << "no temporary state root";
  }
}

// How a drawing run in a process of its own ended, what it said, and
// whether its file was removed.
struct Ended {
  int status = 0;
  std::string err;
  bool removed = false;
};

Ended RunInAChild(const std::function<int()> &work) {
  const fs::path file = root() / "run-file";
  write_file("run-file", "the run's");
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    const std::function<void()> abandoned = [&] { ::unlink(file.c_str()); };
    ::_exit(print::RunOnRenderThread(work, abandoned));
  }
  ::close(pipe_fds[1]);
  Ended ended;
  char chunk[512];
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) ended.err.append(chunk, size_t(got));
  ::close(pipe_fds[0]);
  ::waitpid(child, &ended.status, 0);
  ended.removed = !fs::exists(file);
  return ended;
}

// As poppler's allocator gives up (goo/gmem.h).
[[noreturn]] void LibraryGivesUp() {
  std::fputs("Out of memory\n", stderr);
  std::abort();
}

TEST(MemoryRunsOut, WhereTheLibraryGivesUpTheRunEndsWithExit3AndItsFilesGo) {
  const struct {
    const char *name;
    std::function<void()> drawing;
    bool memory;  // else the program's own fault, which stays a crash
  } cases[] = {
      {"the PDF library's allocator aborts", [] { LibraryGivesUp(); }, true},
      {"an exception of memory no catch reaches", [] { std::thread([] { throw std::bad_alloc(); }).join(); }, true},
      {"an abort of another fault", [] { std::abort(); }, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = RunInAChild([&] {
      const print::PageScope page(7);
      c.drawing();
      return 0;
    });
    if (c.memory) {
      EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 3) << ended.status << "\n" << ended.err;
      EXPECT_EQ(ended.err, "melvprint: page 7: memory ran out\n");
      EXPECT_TRUE(ended.removed) << "the run's files go";
    } else {
      EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGABRT) << ended.status << "\n" << ended.err;
    }
  }
}

// A vector page that prints well within its time but whose picture takes
// far longer (a long path stroked 300 points wide, round joins, which
// cairo's stroker makes costly: some 7 s on a machine where the job takes
// 0.2 s; at 40 points a fast machine drew it within the 1 s limit): the
// picture stops at the page's limit, the job
// stands with the stream checked whole, and the summary says which
// picture is not drawn and why.
TEST(PageLimits, AVectorPagesPictureLongerThanItsTimeIsLeftOutAndTheJobStands) {
  if (kSanitized) GTEST_SKIP() << "the optimised build's times";
  write_file("wide-path.pdf", LongPathPage(300));
  const fs::path out = root() / "out", reference = root() / "reference";
  fs::create_directories(out);
  fs::create_directories(reference);
  const auto melvprint = [&](const fs::path &into, std::vector<std::string> more) {
    std::vector<std::string> args = {"-u", "MELVPLAT_ROOT", MELV_TOOL_MELVPRINT, "--vector", "--dpi", "600",
                                     "--out", (into / "job.melv").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((root() / "wide-path.pdf").string());
    return run_program("/usr/bin/env", args);
  };
  const Finished whole = melvprint(reference, {"--no-pictures"});
  ASSERT_EQ(whole.code(), 0) << whole.err;
  const Finished run = melvprint(out, {"--page-time", "1"});
  ASSERT_EQ(run.code(), 0) << run.err << run.out;
  EXPECT_NE(run.out.find("picture:    page 1 not drawn: more than 1 s of processor time, the limit of a page\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("melvdump --check: OK\n"), std::string::npos) << run.out;
  EXPECT_TRUE(read_file(out / "job.melv") == read_file(reference / "job.melv")) << "the stream, whole";
  EXPECT_EQ(Entries(out / "job.melv.pages"), std::vector<std::string>{}) << "no picture of the page";
}

// A cairo context at an address nothing is mapped at: cairo's code faults
// on its first look at it.
cairo_t *Unmapped() {
  void *page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ::munmap(page, 4096);
  return static_cast<cairo_t *>(page);
}

// The program takes a fault as memory that ran out only where cairo's own
// drawing call faulted after an allocation of its failed, while a picture is
// drawn: any other fault, or a SIGSEGV sent by kill, ends it by the signal,
// whatever errno said before.
TEST(MemoryRunsOut, OnlyCairosFaultAfterItsAllocationFailedIsTakenForMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime takes every fault itself";
  const struct {
    const char *name;
    std::function<void()> drawing;
    bool memory;  // else it ends by the signal
  } cases[] = {
      {"a fault in cairo's drawing call after its allocation failed",
       [] {
         dump::CairoDraw([] {
           errno = ENOMEM;
           cairo_fill(Unmapped());
         });
       },
       true},
      {"a fault in cairo's drawing call, ENOMEM left from before it",
       [] {
         errno = ENOMEM;
         dump::CairoDraw([] { cairo_fill(Unmapped()); });
       },
       false},
      {"a fault in cairo's code outside a drawing call, errno ENOMEM",
       [] {
         errno = ENOMEM;
         cairo_fill(Unmapped());
       },
       false},
      {"a SIGSEGV sent by kill within a drawing call whose allocation failed",
       [] {
         dump::CairoDraw([] {
           errno = ENOMEM;
           ::kill(::getpid(), SIGSEGV);
         });
       },
       false},
  };
  for (const auto &c : cases) {
    for (const bool picture : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (picture ? ", a picture being drawn" : ", no picture being drawn"));
      const Ended ended = RunInAChild([&] {
        const print::PageScope page(4);
        if (picture) dump::DrawingPicture(4);
        c.drawing();
        return 0;
      });
      if (c.memory && picture) {
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 3) << ended.status << "\n" << ended.err;
        EXPECT_EQ(ended.err, "melvprint: page 4: memory ran out\n");
        EXPECT_TRUE(ended.removed) << "the run's files go";
      } else {
        EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGSEGV) << ended.status << "\n"
                                                                                    << ended.err;
      }
    }
  }
}

}  // namespace
}  // namespace melv::test
