// Flattening a PrnInfoEx into the fixed 2400-byte PrnInfo.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// Sections of PrnInfo, by the flags that ask for them.
enum PatPrnInfoSection : uint32_t {
  kPatSectionStatus = 0x2,          // ready, not ready, engine, no response
  kPatSectionMemory = 0x4,          // memory and firmware version
  kPatSectionTrays = 0x8,           // tray word and the three tray tables
  kPatSectionBins = 0x10,           // bin table and bin word
  kPatSectionEmulations = 0x100,    // program versions and emulations
  kPatSectionFonts = 0x200,         // font numbers
  kPatSectionModel = 0x400,         // model, maker, description, model id
  kPatSectionDuplex = 0x20000,      // duplex unit
  kPatSectionEngineStatus = 0x80000,  // engine status and error flag
};

// Status value written for any number of engine statuses but one.
constexpr uint32_t kPatManyStatuses = 107;

// Zeroes `flat`, sets its size and fills the sections `sections` asks for;
// option 3 (hard-disk board) is always written.
void PatFlattenInfo(const PrnInfoEx *record, PrnInfo *flat, uint32_t sections);
