// The records that open and close a page, and the page's blocks around
// them as the front end writes them at each page start and page end.
#pragma once

#include <cstdint>

struct PdevWriterState;
struct RecordWriter;
struct SettingsContext;

inline constexpr uint8_t kOpPageStart = 96;  // 16 bytes: width, height, x and y resolution
inline constexpr uint8_t kOpPageEnd = 97;    // 4 bytes

// Record 96 with the page's size in device pixels and its resolution.
int OutWritePageStart(RecordWriter *writer, uint32_t width, uint32_t length, uint16_t xResolution,
                      uint16_t yResolution);
// Record 97.
int OutWritePageEnd(RecordWriter *writer);

// Page start: the 0xF4 and 0xF0 blocks, then record 96 with the device's
// printable size and resolution; nothing on page 1 of a pass-through job.
int OutBeginPage(PdevWriterState *state, SettingsContext *context);
// Page end: record 97, the flush, then the 0xF1 block; on page 1 of a
// pass-through job only the flush (which drops the records). 1 when all
// of it was written.
int OutEndPage(PdevWriterState *state, SettingsContext *context);
