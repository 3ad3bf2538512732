// Memory that runs out (see out_of_memory.hpp).
#include "out_of_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

namespace melv::print {

namespace {

// Room for the end of a run once memory ran out: its messages, the
// clean-up of its files and job, the driver's and poppler's destructors.
constexpr size_t kReserveBytes = size_t{8} << 20;

// What poppler's allocator prints before it gives up (goo/gmem.h).
constexpr std::string_view kLibraryNews = "Out of memory\n";

std::atomic<bool> g_ranOut{false};
std::atomic<const char *> g_step{nullptr};
std::atomic<void *> g_reserve{nullptr};

// The run's stderr: poppler's news taken, everything else written on.
ssize_t WriteOn(void *, const char *bytes, size_t size) {
  if (std::string_view(bytes, size) == kLibraryNews) {
    NoteMemoryRanOut();
    return static_cast<ssize_t>(size);
  }
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(STDERR_FILENO, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(wrote);
  }
  return static_cast<ssize_t>(size);
}

std::terminate_handler g_terminateBefore = nullptr;

// A bad_alloc that no catch reaches (thrown where no exception may pass)
// is memory running out all the same; the abort after it is the last
// resort's.
[[noreturn]] void Terminated() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc &) {
      NoteMemoryRanOut();
    } catch (...) {
    }
  }
  if (g_terminateBefore != nullptr && !MemoryRanOut()) g_terminateBefore();
  std::abort();
}

FILE *g_stream = nullptr;
FILE *g_stderrBefore = nullptr;

}  // namespace

MemoryWatch::MemoryWatch() {
  g_ranOut.store(false);
  // Writable, so that a limit of the data segment (`prlimit --data`)
  // counts it as an address-space limit does; never touched, so it takes
  // no memory.
  void *reserve = ::mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
  g_reserve.store(reserve == MAP_FAILED ? nullptr : reserve);
  g_stream = ::fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, WriteOn, nullptr, nullptr});
  if (g_stream != nullptr) {
    // Unbuffered: each message reaches the stream whole, in its place
    // among the run's own.
    std::setvbuf(g_stream, nullptr, _IONBF, 0);
    g_stderrBefore = stderr;
    stderr = g_stream;
  }
  g_terminateBefore = std::set_terminate(Terminated);
}

MemoryWatch::~MemoryWatch() {
  std::set_terminate(g_terminateBefore);
  if (g_stream != nullptr) {
    stderr = g_stderrBefore;
    std::fclose(g_stream);
    g_stream = nullptr;
  }
  if (void *reserve = g_reserve.exchange(nullptr)) ::munmap(reserve, kReserveBytes);
  // The news is the watched run's alone.
  g_ranOut.store(false);
  g_step.store(nullptr);
}

void NoteMemoryRanOut() {
  g_ranOut.store(true);
  if (void *reserve = g_reserve.exchange(nullptr)) ::munmap(reserve, kReserveBytes);
}

bool MemoryRanOut() { return g_ranOut.load(std::memory_order_relaxed); }

void SetRunStep(const char *step) { g_step.store(step); }

const char *RunStep() { return g_step.load(); }

std::string MemoryRanOutOn(int page) {
  const char *step = RunStep();
  return page != 0         ? "page " + std::to_string(page) + ": " + std::string(kNoMemory)
         : step != nullptr ? step + (": " + std::string(kNoMemory))
                           : std::string(kNoMemory);
}

}  // namespace melv::print
