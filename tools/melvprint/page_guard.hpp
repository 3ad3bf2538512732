// The page being drawn and what ends its drawing early: a signal
// (interrupts.hpp), memory that ran out where the PDF library copes with it
// (out_of_memory.hpp), the page's processor time past its limit, the graphics
// states it keeps at once past their memory limit, objects nested beyond
// what the renderer is let draw (nesting_check.hpp, and forms as they are
// drawn), or an error the PDF library reports while it reads the page (a
// stream it cannot decode, an operator it cannot read): such a page is
// never printed as if whole. The first reason is kept. Poppler hears of it through the abort check it polls
// between operators, and through the document's bytes (pdf_open.hpp), whose
// every read ends once the page is stopped, so that forms drawing forms, and
// patterns, end at once too.
//
// One page is drawn at a time, on one thread; another thread may only look
// at the page's clock (render_thread.hpp). A drawing is a scope: the first
// scope opened for a page begins it (its processor time counts from there,
// its reason and saved states start empty), scopes opened inside it for the
// same page go on with it, and the reason stays readable after the last one
// closes, until the next page begins.
#pragma once

#include <poppler/Error.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace melv::print {

struct PageLimits {
  // Processor time one page may take, the driver's share included.
  double seconds = 60;
  // Memory the graphics states a page keeps at once may take, as counted
  // by the devices that keep them (StateSaved).
  uint64_t stateBytes = uint64_t{128} << 20;
};

// A number as the messages show it: 1,234,567.
std::string WithCommas(uint64_t n);

// The limits of the pages drawn from now on.
void SetPageLimits(const PageLimits &limits);
PageLimits PageLimitsInForce();

// What is drawn of a page: the page itself, or its picture from the
// finished stream, whose drawing of one shape (a path of millions of
// points) cannot stop part way and leaves nothing of the job's to cancel
// but its files: a signal ends it at once (render_thread.hpp).
enum class PageDrawing : uint8_t { page, picture };

// A page's drawing while this lives (see above).
class PageScope {
 public:
  explicit PageScope(int number, PageDrawing drawing = PageDrawing::page);
  ~PageScope();
  PageScope(const PageScope &) = delete;
  PageScope &operator=(const PageScope &) = delete;

 private:
  bool began_;
};

// Whether the page being drawn is to stop: looks at signals and at memory,
// and every so often at its processor time (which may stop it, or report progress).
// False when no page is being drawn.
bool PageStopped();
// Stops the page being drawn for `why` (a first reason stays).
void StopPage(const std::string &why);
// Why the page last drawn stopped; empty when it did not.
std::string PageStopReason();
// Poppler's abort check (its data is not used).
bool PageAbortCheck(void *);
// Whether reads of the document's bytes end: while a stopped page is drawn.
// Looked at for every byte poppler reads, so kept where a read sees it.
inline std::atomic<bool> g_readsEnded{false};
inline bool PageReadsEnded() { return g_readsEnded.load(std::memory_order_relaxed); }

// A graphics state the page keeps (a save, or with `bitmap` a transparency
// group's bitmap, whose size follows the renderer's strip), of `bytes`, and
// its release, last first. A state past the page's limit stops the page.
void StateSaved(uint64_t bytes, bool bitmap = false);
void StateRestored();
// Whether the page stopped only for its states' memory while it kept group
// bitmaps, and so may be drawn again in smaller strips: then its stop is
// lifted (its states forgotten, its processor time running on) and true.
bool ResumeAfterStates();
// Whether the page stopped only for its processor time (no signal, no
// memory that ran out, nothing it met): then its stop is lifted and what
// is left of its drawing is not held to the limit (a stream's check going
// on without the picture that took the time), and true.
bool GoOnUntimed();

// A form the page draws by name, and its end. The library draws forms that
// name each other through their parents' resources no deeper than 100,
// silently dropping what lies below: a page whose forms nest deeper than
// `deepest` at once stops ("forms nest more than N deep"), as the check
// before drawing refuses forms nested through their own resources.
void FormBegun(int deepest);
void FormEnded();

// Poppler's error callback: silent (its messages would print outside text
// as it is). An error of the page's content stops the page being drawn;
// warnings and what poppler repairs itself do not.
void RendererError(ErrorCategory category, Goffset position, const char *message);

// Called on the drawing thread while a page runs long: first after
// kFirstProgressSeconds of processor time, then every kProgressSeconds.
using PageProgress = std::function<void(int page, double seconds)>;
inline constexpr double kFirstProgressSeconds = 2, kProgressSeconds = 10;
void SetPageProgress(PageProgress progress);

// For a watch from another thread: the page being drawn (0: none) and the
// processor time of the drawing thread when it began.
struct PageClock {
  int page = 0;
  double started = 0;
  PageDrawing drawing = PageDrawing::page;
  bool timed = true;  // held to the limit (GoOnUntimed)
};
PageClock PageClockNow();

}  // namespace melv::print
