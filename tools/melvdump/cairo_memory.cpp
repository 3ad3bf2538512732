// Memory that runs out while cairo draws (see cairo_memory.hpp).
#include "cairo_memory.hpp"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace melv::dump {

namespace {

std::atomic<CairoMemoryEnd> g_memoryEnd{nullptr};
std::atomic<int> g_picturePage{0};
// Whether the thread is within one of cairo's drawing calls (CairoCall).
thread_local bool t_inCairoCall = false;

}  // namespace

void ThrowIfNoMemory(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
}

CairoCall::CairoCall() {
  errno = 0;
  t_inCairoCall = true;
}

CairoCall::~CairoCall() { t_inCairoCall = false; }

}  // namespace melv::dump

#if defined(__SANITIZE_ADDRESS__)
#define MELV_FAULTS_ARE_THE_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MELV_FAULTS_ARE_THE_SANITIZERS 1
#endif
#endif

#ifdef MELV_FAULTS_ARE_THE_SANITIZERS
#undef MELV_FAULTS_ARE_THE_SANITIZERS

void melv::dump::SetCairoMemoryEnd(CairoMemoryEnd end) { g_memoryEnd.store(end); }

void melv::dump::DrawingPicture(int page) { g_picturePage.store(page, std::memory_order_relaxed); }

#else

struct __jmp_buf_tag;

namespace melv::dump {

namespace {

using LongJump = void (*)(struct __jmp_buf_tag *, int);
std::atomic<LongJump> g_nextJump{nullptr};
// Where cairo's code is loaded.
std::atomic<void *> g_cairoBase{nullptr};
// The fault's handler while a picture is drawn, and the action it stands in
// for.
std::atomic<bool> g_handling{false};
struct sigaction g_faultBefore {};
// Enough for the end's message and clean-up.
constexpr size_t kFaultStackBytes = size_t{256} << 10;
thread_local bool t_faultStack = false;

// Looked up before a jump or fault needs them: the loader may not be asked
// then.
void LookUp() {
  if (g_nextJump.load() == nullptr)
    g_nextJump.store(reinterpret_cast<LongJump>(::dlsym(RTLD_NEXT, "__longjmp_chk")));
  Dl_info cairo{};
  if (g_cairoBase.load() == nullptr && ::dladdr(reinterpret_cast<void *>(&cairo_version), &cairo) != 0)
    g_cairoBase.store(cairo.dli_fbase);
}

bool MadeByCairo(void *code) {
  Dl_info found{};
  return code != nullptr && ::dladdr(code, &found) != 0 && found.dli_fbase == g_cairoBase.load();
}

void *FaultingCode(void *context) {
  const auto *machine = &static_cast<ucontext_t *>(context)->uc_mcontext;
#if defined(__x86_64__)
  return reinterpret_cast<void *>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void *>(machine->pc);
#else
  return nullptr;
#endif
}

// The fault's handler while a picture is drawn: memory's end, or the
// signal again with its default action.
extern "C" void CairoFaulted(int signal, siginfo_t *info, void *context) {
  const int error = errno;
  const CairoMemoryEnd end = g_memoryEnd.load();
  // A fault the system raised (si_code above 0; kill's and the like's are
  // not), in cairo's code, within a drawing call whose allocation failed.
  if (end != nullptr && info != nullptr && info->si_code > 0 && t_inCairoCall && error == ENOMEM &&
      MadeByCairo(FaultingCode(context)))
    end(g_picturePage.load(std::memory_order_relaxed));
  // Anything else ends the program by the signal: a fault comes again as
  // its instruction is made again, a signal sent is sent again, each now
  // with its default action.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

// The fault's handler put in force, or the action before it back.
void Handle(bool handle) {
  if (g_handling.exchange(handle) == handle) return;
  if (!handle) {
    sigaction(SIGSEGV, &g_faultBefore, nullptr);
    return;
  }
  struct sigaction taken {};
  taken.sa_sigaction = CairoFaulted;
  taken.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&taken.sa_mask);
  sigaction(SIGSEGV, &taken, &g_faultBefore);
}

}  // namespace

void SetCairoMemoryEnd(CairoMemoryEnd end) {
  LookUp();
  g_memoryEnd.store(end);
  if (end == nullptr) Handle(false);
}

void DrawingPicture(int page) {
  g_picturePage.store(page, std::memory_order_relaxed);
  Handle(page != 0 && g_memoryEnd.load() != nullptr);
  if (page == 0 || t_faultStack) return;
  // Kept for the thread's life: a signal may come on it at any time after.
  void *stack = ::mmap(nullptr, kFaultStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return;
  const stack_t own{stack, 0, kFaultStackBytes};
  if (::sigaltstack(&own, nullptr) == 0) t_faultStack = true;
  else ::munmap(stack, kFaultStackBytes);
}

}  // namespace melv::dump

// The C library's longjmp as the program's code and libraries call it.
extern "C" [[noreturn]] void __longjmp_chk(struct __jmp_buf_tag *env, int value) {
  using namespace melv::dump;
  const CairoMemoryEnd end = g_memoryEnd.load();
  if (end != nullptr && t_inCairoCall && value == CAIRO_STATUS_NO_MEMORY && MadeByCairo(__builtin_return_address(0)))
    end(g_picturePage.load(std::memory_order_relaxed));
  LookUp();
  g_nextJump.load()(env, value);
  __builtin_unreachable();
}

#endif
