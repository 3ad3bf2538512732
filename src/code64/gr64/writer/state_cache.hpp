// The drawing-state setters: each sends its record only when the state
// differs from what was last sent on the page, and changes its cache only
// after the record was written. They return 1, or 0 when the record could
// not be written or the input is missing (the cache is then as before).
// The page start clears every valid flag (OutClearDrawingState).
#pragma once

#include <cstdint>

struct ColorState;
struct LineState;
struct PdevWriterState;
struct RealizedBrush;

inline constexpr uint8_t kMixToRopEntries = 17;

// ROP3 bytes of the mixes 0 to 16 (R2 codes); mix 1 gives 0xFF, mix 16 0x00.
extern const uint8_t MixToRopTable[kMixToRopEntries];

// The ROP3 byte of a mix's low byte; 0xCC for a value past the table.
uint8_t OutMixToRop(uint32_t mix);

// Forgets what was sent, so the page's first use of every state sends it.
void OutClearDrawingState(PdevWriterState *state);

int OutSetRop(PdevWriterState *state, uint8_t rop);
int OutSetBackgroundMode(PdevWriterState *state, uint8_t mode);
// A pattern is sent at every use; a solid brush only when it follows a
// pattern. An origin change alone is kept without a record.
int OutSetPattern(PdevWriterState *state, const RealizedBrush *brush);
// Sent when the object kind, background mode, extra-colour flag, first or
// second colour, or (with the flag) the extra colour differs; a change of
// the host-matched flag alone sends nothing.
int OutSetColor(PdevWriterState *state, const ColorState *color);
// Records 51 to 54: all four on the page's first stroke, later only those
// whose values changed.
int OutWriteLineAttributes(PdevWriterState *state, const LineState *line);
