// Memory that runs out while cairo draws a picture. cairo reports most of
// its failed allocations in the status of the context or surface it made,
// which the pictures turn into std::bad_alloc (ThrowIfNoMemory), so that a
// picture never leaves out what memory could not hold. Some it does not
// report as it should, and there nothing of cairo's can be trusted any
// more: its scan converter reports a failed allocation of a shape's edges
// by a longjmp through a jmp_buf it sets only later, when it draws, which
// lands anywhere; and its stroker uses a block its allocator did not give
// (the C library's errno says ENOMEM), which faults. The program takes both
// itself: a longjmp made by cairo's code and carrying its no-memory status,
// and a fault of cairo's code while errno says memory ran out, go to the
// end set here, which stops the program there without going back into
// cairo; every other jump (a decoder's error of another library) goes on as
// the C library makes it, and every other fault as it would have. Under
// AddressSanitizer, whose runtime takes every longjmp and fault itself,
// both are left to it.
#pragma once

#include <cairo.h>

namespace melv::dump {

// Throws std::bad_alloc when `status` says that memory ran out.
void ThrowIfNoMemory(cairo_status_t status);

// What ends the program when cairo fails for memory as above: handed the
// page whose picture was being drawn (0: none), it never returns. Null:
// none (the jump and the fault are the C library's and the system's).
using CairoMemoryEnd = void (*)(int page);
void SetCairoMemoryEnd(CairoMemoryEnd end);

// The page whose picture the calling thread begins to draw (0: it ends),
// for that end; the thread is given a stack of its own for a fault, which
// may be its stack's own growth where memory ran out.
void DrawingPicture(int page);

}  // namespace melv::dump
