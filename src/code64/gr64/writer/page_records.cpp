// Records 96 and 97 and the page's block sequence.
#include "gr64/writer/page_records.hpp"


#include "gr64/pdev_writer_state.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/record_writer.hpp"

namespace {

// Little-endian: the lowest byte is written first.
void PutU32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

int OutWritePageStart(RecordWriter *writer, uint32_t width, uint32_t length, uint16_t xResolution,
                      uint16_t yResolution) {
  // Layout: opcode, three zero bytes, width at 4, length at 8, x resolution at 12, y resolution at
  // 14.
  uint8_t *record = OutReserveRecord(writer, 16);
  if (record == nullptr) return 0;
  record[0] = kOpPageStart;
  record[1] = record[2] = record[3] = 0;
  PutU32(record + 4, width);
  PutU32(record + 8, length);
  PutU16(record + 12, xResolution);
  PutU16(record + 14, yResolution);
  return 1;
}

int OutWritePageEnd(RecordWriter *writer) {
  uint8_t *record = OutReserveRecord(writer, 4);
  if (record == nullptr) return 0;
  record[0] = kOpPageEnd;
  record[1] = record[2] = record[3] = 0;
  return 1;
}

int OutBeginPage(PdevWriterState *state, SettingsContext *context) {
  // When OutIsPassThroughPage reports a pass-through page, neither the header block nor record 96
  // is written.
  if (OutIsPassThroughPage(state)) return 1;
  if (OutWritePageHeader(&state->writer, context) == 0) return 0;
  // One resolution field is passed for both axes, so x and y always match here.
  return OutWritePageStart(&state->writer, state->printableWidthDots, state->printableLengthDots,
                           state->resolution, state->resolution);
}

int OutEndPage(PdevWriterState *state, SettingsContext *context) {
  // When this is false, no record 97 is written, yet the flush below still runs.
  const bool pageBlocks = OutIsPassThroughPage(state) == 0;
  if (pageBlocks && OutWritePageEnd(&state->writer) == 0) return 0;
  // The flush comes before the trailer, so every buffered record of the page precedes the 0xF1
  // block.
  if (OutFlush(&state->writer) == 0) return 0;
  return pageBlocks ? OutWritePageTrailer(&state->writer, context) : 1;
}
