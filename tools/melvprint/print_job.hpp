// melvprint: prints a PDF through the driver host and melvgr into a MELV
// file, checks it with melvdump's checker and writes a picture of each page
// decoded from the stream. In raster mode poppler renders page bands; with
// --vector melvgr's vector mode gets the pages' paths, clips, images and text
// (vector_document.hpp), and --text-bitmaps sends the text as downloaded
// glyphs (the text-as-bitmap setting); a page those calls cannot show as it
// is (translucent marks, soft masks, text as a clip or as outlines, more
// calls than a page may make) goes as images of its raster drawing
// (flattened_page.hpp), named in the summary. What a vector page still
// leaves out is named as "not drawn" in the summary and on the error
// stream, and the job exits 1.
//
//   melvprint [--root DIR] [--printer NAME] [-o NAME=VALUE]... [-n COPIES]
//             [--landscape | --portrait] [--out FILE]
//             [--pictures DIR | --no-pictures] [--dpi 600|1200]
//             [--grey | --color] [--pages A-B] [--vector [--text-bitmaps]]
//             [--page-time SECONDS] PDF
//
// It prints as an application does: with the printer's stored defaults (its
// resolution included), the settings given through the driver's
// command-string interface and the document's orientation and paper
// (job_devmode.hpp). One bit per pixel unless asked otherwise; output
// <PDF>.melv (PDF "-": the standard input, --out needed; --out -: the
// standard output), pictures in <output>.pages/ (job_output.hpp). The state
// root is --root, else $MELVPLAT_ROOT as for the other tools, else a fresh
// temporary folder removed at the end; a given root must be empty or a state
// root already, and its printer of this driver is used when melvprint's own
// is not there (printer_setup.hpp). SIGINT, SIGTERM and SIGHUP cancel the
// job: it leaves the spooler's queue and nothing of it is left (interrupts.hpp),
// mid-page too. A page the PDF library cannot read whole, whose objects nest
// too deep or whose drawing passes its limits (--page-time) ends the job as a
// failure, in either mode: nothing is written (page_guard.hpp); the run draws
// on a thread of its own (render_thread.hpp).
// Exit codes (the tools' convention): 0 every page printed and the check
// passed; 1 a setting refused, printing or the check failed (a rejected
// stream is kept only as <out>.rejected); 2 bad arguments (a pictures folder
// that is the output, the input or a file among them); 3 an unreadable input
// or an output that cannot be written (found before any page is rendered).
// Progress goes to the error stream, one line per page once the page's bytes
// are all in the job's file (with the next page's end, or the document's):
// the pages' bytes and the job's header and trailer add up to the output's
// size (page_bytes.hpp). The summary goes to the output stream (to the
// error stream when the stream itself goes to the standard output). Neither
// shows a PJL secret nor the device-mode block.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "job_devmode.hpp"
#include "job_output.hpp"
#include "vector_document.hpp"

namespace melv::print {

inline constexpr int kDefaultPageSeconds = 60, kMostPageSeconds = 86400;

struct PrintRequest {
  std::string input;     // "-": the standard input
  std::string output;    // empty: <input>.melv
  std::string pictures;  // empty: <output>.pages
  bool no_pictures = false;
  std::string root;      // empty: $MELVPLAT_ROOT, else a temporary state root
  std::string printer;   // empty: melvprint's own printer
  std::vector<jobsettings::Setting> settings;  // -o and -n, in order
  Orientation orientation = Orientation::document;
  int dpi = 0;  // --dpi; 0: the printer's resolution, or the one -o names
  ColourMode colour = ColourMode::mono;
  int first_page = 0, last_page = 0;  // 1-based; 0: the whole document
  bool vector = false;
  bool text_bitmaps = false;  // with vector
  int page_seconds = kDefaultPageSeconds;  // processor time of one page
  // For tests: another description file, device-mode items set beyond the
  // job's own (a model fact such as the colour machine, a PJL secret), and
  // the write(2) the output goes through.
  std::string description;
  std::vector<ItemSetting> items;
  std::vector<TextSetting> texts;
  OutputWrite output_write = nullptr;
  // For tests: the calls a vector page may make, and the renderer's bitmap
  // a page's drawing holds (0: the page budget, pdf_bands.hpp), a budget
  // for its small strips too.
  uint64_t vector_calls = kVectorCallLimit;
  uint64_t strip_bytes = 0;
};

// Parses the arguments (without the program's name); an exit code when the
// run ends here (help, version, usage error).
std::optional<int> ParseRequest(const std::vector<std::string> &args, PrintRequest &request, std::ostream &out,
                                std::ostream &err);

// The whole run; its exit code. A PDF "-" is read from std::cin.
int Print(const PrintRequest &request, std::ostream &out, std::ostream &err);

int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// For the benchmark: the run up to the document's end only (no output file,
// no check, no pictures); `ready` runs once the printer is installed (to put
// another output library in its driver folder). Each page's processor time:
// the renderer's share is the time in the band callback (in vector mode:
// everything but the driver host's calls, i.e. poppler's interpretation).
struct PageTimes {
  int bands = 0;
  double render_seconds = 0, driver_seconds = 0;
};
int PrintPagesOnly(const PrintRequest &request, std::ostream &err, const std::function<void()> &ready,
                   std::vector<PageTimes> &times);

}  // namespace melv::print
