// The fields of a physical device (DriverPdev) that the command-stream
// writer reads and writes, as one record. The physical device embeds it as
// it is, so the writer and its callers see the same fields before and after
// the rest of the device exists.
#pragma once

#include <cstdint>

#include "gr64/drawing_state.hpp"
#include "gr64/writer/record_writer.hpp"

struct AllocationPool;

// Flags of the physical device.
inline constexpr uint32_t kPdevDocumentOpen = 0x4;
inline constexpr uint32_t kPdevAborted = 0x8;             // a write to the output failed
inline constexpr uint32_t kPdevPageOpen = 0x8000;
inline constexpr uint32_t kPdevCarriedDocument = 0x100000;  // an open document survived a device reset

inline constexpr uint32_t kPrintMethodSingleImage = 5;  // item 209: images in one piece
inline constexpr uint32_t kPrintMethodHold = 7;

// What a document's start settles for the whole job: built once by
// DrvStartDoc from the rebuilt settings, read by the writers, changed by
// nothing until the next document starts.
struct JobSettings {
  uint32_t apiUse;     // item 243 kdmAPIUseFlag
  uint32_t judgeHook;  // computed item 1420: page 1 carries the device-mode block
};

struct PdevWriterState {
  AllocationPool *pool;       // owns every block of the device
  uint32_t flags;             // kPdev*
  int32_t pageCount;          // pages of the open document; 1 on the first
  int16_t passThrough;        // item 704 bit 0; 0 when the job is no pass-through job
  int16_t rasterMode;         // item 174 kdmImagePrint
  uint32_t machineTypeColor;  // item 234 kdmMachineTypeColor
  uint32_t color;             // item 15 dmColor
  uint32_t printMethod;       // item 209 kdmPrnMethod
  JobSettings job;            // the open document's; zero before the first
  uint32_t holdMethod;        // 1 when the print method is 7
  uint32_t pathLimitMode;     // item 458 kdmHidden2Func11: complex paths are limited
  uint32_t shrinkImages;      // the image writer may shrink sources itself
  uint32_t printableWidthDots;
  uint32_t printableLengthDots;
  uint16_t resolution;        // dots per inch
  DrawingStateCache drawing;
  RecordWriter writer;
};

// Readies a state for its device: zero fields, the pool, and a writer bound
// to the state with an empty buffer and no sink.
void GrInitWriterState(PdevWriterState *state, AllocationPool *pool);

// 1 while page 1 of a pass-through job is being written: no page blocks, no
// page records, and flushes drop what was buffered.
int OutIsPassThroughPage(const PdevWriterState *state);
