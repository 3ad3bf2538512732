// The memory of a job kept for the job: the C library takes blocks up to
// its largest threshold from its heap and hands nothing back while the job
// runs, so a buffer freed and made again (a renderer's strip, an image's
// scaled rows, a band, the engine's scratch rows) reuses pages already
// there instead of faulting fresh ones in, a page at a time, each time.
// The heap is grown at once by room for the job's largest buffers, asked
// for in huge pages where the system grants them, but nothing is touched
// ahead: a page costs only when the job first uses it, so a one-page job
// pays for what it draws.
#pragma once

#include <cstddef>

namespace melv::print {

void KeepJobMemory(std::size_t bytes);

// Room for a page's bitmap and the scaled images drawn on it, larger than
// the C library takes from its heap: from here on every block comes from
// the heap, which grows by `bytes` asked for in huge pages (one fault a
// 2 MB instead of 512; a colour page's 139 MB otherwise costs more to
// fault in than to draw), untouched until used. Where the system grants no
// huge pages the room is kept all the same, in small ones.
void KeepPageMemory(std::size_t bytes);

// The next block of at most `bytes` taken from the heap (a strip's bitmap,
// about to be cleared whole) comes in huge pages where the system grants
// them: one fault a 2 MB instead of 512, each of which costs more than the
// drawing of a text page's strip. A block of `bytes` is taken, its whole
// huge pages asked for as such, and given back; the heap hands the same
// place to the next blocks that fit in it. Only pages the bitmap covers
// are asked for, so it holds no more memory than in small ones.
void AskForHugePagesNext(std::size_t bytes);

// Whether the page about to be drawn has another shape than the one
// before (its size or turn on the sheet): then what the heap holds free
// goes back to the system before its first bitmap is made.
void PageOfAnotherShape(bool another);

// The drawing thread takes its blocks from the main heap, the one the
// room above is kept in, rather than from a heap of its own. Called before
// the thread starts.
void DrawInTheMainHeap();

}  // namespace melv::print
