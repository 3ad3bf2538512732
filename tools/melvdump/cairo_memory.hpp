// Memory that runs out while cairo draws a picture. cairo reports most of
// its failed allocations in the status of the context or surface it made,
// which the pictures turn into std::bad_alloc (ThrowIfNoMemory), so that a
// picture never leaves out what memory could not hold. Some it does not
// report as it should, and there nothing of cairo's can be trusted any
// more: its scan converter reports a failed allocation of a shape's edges
// by a longjmp through a jmp_buf it sets only later, when it draws, which
// lands anywhere; its stroker uses a block its allocator did not give,
// which faults; and it leaves part of a stroke out with no word but the C
// library's errno. So each of its drawing calls is made through CairoDraw,
// with errno cleared first: ENOMEM after it is that call's own failed
// allocation (std::bad_alloc), and the program takes only what comes of
// such a failure within the call. A longjmp made by cairo's code carrying
// its no-memory status, and a fault the system raised (not a signal sent
// by kill) in cairo's code while errno says that call's allocation failed,
// go to the end set here, which stops the program there without going back
// into cairo. The fault's handler is in force only while a picture is
// drawn; any other fault, or a SIGSEGV sent, ends the program by the
// signal with its default action, and any other jump goes on as the C
// library makes it. Under AddressSanitizer, whose runtime takes every
// longjmp and fault itself, both are left to it.
#pragma once

#include <cairo.h>

#include <cerrno>
#include <new>

namespace melv::dump {

// Throws std::bad_alloc when `status` says that memory ran out.
void ThrowIfNoMemory(cairo_status_t status);

// What ends the program when cairo fails for memory as above: handed the
// page whose picture was being drawn (0: none), it never returns. Null:
// none (the jump and the fault are the C library's and the system's).
using CairoMemoryEnd = void (*)(int page);
void SetCairoMemoryEnd(CairoMemoryEnd end);

// The page whose picture the calling thread begins to draw (0: it ends),
// for that end: while one is drawn the fault's handler is in force, and
// the thread is given a stack of its own for it, a fault being maybe its
// stack's own growth where memory ran out.
void DrawingPicture(int page);

// Marks the calling thread as within one of cairo's drawing calls while it
// lives, errno cleared.
class CairoCall {
 public:
  CairoCall();
  ~CairoCall();
  CairoCall(const CairoCall &) = delete;
  CairoCall &operator=(const CairoCall &) = delete;
};

// Makes one of cairo's drawing calls (`call()`: a fill, stroke, paint,
// mask or clip) as above: std::bad_alloc where it ran out of memory.
template <class Call>
void CairoDraw(const Call &call) {
  bool ran_out = false;
  {
    const CairoCall within;
    call();
    ran_out = errno == ENOMEM;
  }
  if (ran_out) throw std::bad_alloc();
}

}  // namespace melv::dump
