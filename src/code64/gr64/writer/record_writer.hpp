// The record buffer of a physical device and the output sink behind it.
//
// Display-list records are reserved in chunks: the first chunk, of 10240
// bytes, is part of the writer, so a page of simple content needs no
// allocation; a reservation that does not fit takes a pool chunk of 24 +
// 10240 x ceil(n / 10240) bytes that holds it whole. A flush writes every
// chunk as an 0xF5 block, in order, then frees the pool chunks. All output
// goes through OutWriteSink in pieces of at most 4096 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/types.h"

struct PdevWriterState;
struct SettingsContext;

inline constexpr uint32_t kChunkSpace = 10240;
inline constexpr uint32_t kEarlyFlushBytes = 0x100000;  // flush before growing past this
inline constexpr uint32_t kSinkPieceBytes = 4096;

// A chunk's header; its record space follows it.
struct RecordChunk {
  RecordChunk *next;
  uint8_t *position;  // where the next record goes
  uint8_t *end;       // end of the record space
};
static_assert(sizeof(RecordChunk) == 24);

struct EmbeddedChunk {
  RecordChunk header;
  uint8_t space[kChunkSpace];
};

// The output's write function: (sink handle, bytes, count, out written),
// non-zero on success (the output library's DrvSplWritePrinter or a filter
// plug-in's write slot).
using SinkWriteFunction = BOOL(WINAPI *)(HANDLE sink, LPVOID data, DWORD count, LPDWORD written);
// A filter plug-in's write slot takes the bytes as const.
using FilterWriteFunction = BOOL(WINAPI *)(HANDLE sink, LPCVOID data, DWORD count, LPDWORD written);

struct RecordWriter {
  PdevWriterState *device;  // the owner: its pool, flags and page state
  EmbeddedChunk first;
  RecordChunk *head;        // always &first.header
  RecordChunk *current;     // the last chunk of the list
  uint32_t bytesBuffered;   // all reservations since the last reset
  HANDLE printer;           // the printer handle of the device
  HMODULE sinkModule;       // the output library or filter plug-in; null: none bound
  HANDLE sinkHandle;        // the output's own handle of the document
  SinkWriteFunction sinkWrite;
  FilterWriteFunction filterWrite;  // set instead of sinkWrite for a filter
};

// Empties the buffer into its embedded chunk. Pool chunks still linked hold
// records that will never be sent; they go back to the pool here.
void OutResetWriter(RecordWriter *writer);

// n contiguous bytes for one record (the caller fills all of them), or null
// when the pool is exhausted, an early flush failed or n cannot be buffered.
uint8_t *OutReserveRecord(RecordWriter *writer, uint32_t n);

// A record of n bytes, zero-filled but for its opcode in byte 0; null as
// for OutReserveRecord.
uint8_t *OutNewRecord(RecordWriter *writer, uint8_t opcode, uint32_t n);

// Gives back the unused tail of the last reservation: the write position
// becomes `end` rounded up to a multiple of 4. Bytes buffered stay counted.
void OutTrimRecord(RecordWriter *writer, const uint8_t *end);

// Sends every chunk as an 0xF5 block, frees the pool chunks and empties the
// buffer; 1 when everything was written (or nothing was buffered), else 0.
// On page 1 of a pass-through job the records are dropped and 1 returned.
int OutFlush(RecordWriter *writer);
int OutFlushChunks(RecordWriter *writer);
void OutFreeChunks(RecordWriter *writer);

// Binds the output at document start and drops it at document end.
void OutBindSink(RecordWriter *writer, HMODULE module, HANDLE sink, SinkWriteFunction write);
void OutBindFilterSink(RecordWriter *writer, HMODULE module, HANDLE sink, FilterWriteFunction write);
void OutUnbindSink(RecordWriter *writer);

// Raw bytes to the output, in pieces of at most 4096 bytes. Without a bound
// output the bytes count as written. A refused or short piece sets the
// device's aborted flag and gives 0.
int OutWriteSink(RecordWriter *writer, const void *data, size_t count);
