// Conversion of the status monitor's records of kinds 'd', 'h' and 'i' into
// the strings and lists of a PrnInfoEx.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"

// Section flags of a 'd' record.
enum PatStatusSection : uint32_t {
  kPatReadStatusWord = 0x1,
  kPatReadEngineStatus = 0x2,
  kPatReadEmulations = 0x4,
  kPatReadFonts = 0x8,
};

// Section flags of an 'h' record.
enum PatConfigSection : uint32_t {
  kPatReadStrings = 0x1,
  kPatReadTrays = 0x2,
  kPatReadOutBins = 0x4,
  kPatReadOptions = 0x40,
  kPatReadBasicTrays = 0x400,
};

// Status appended when a record read with kPatReadEngineStatus has none.
constexpr int32_t kPatStatusReady = 10001;

// Each fills `info` from one record; 0, or the error that stopped it (8, or
// 87 in the tray steps); nodes added before the error stay.
uint32_t PatConvertStatusRecord(uint32_t device_type, const PMStatusRecord &record, uint32_t sections,
                                PrnInfoEx &info);
uint32_t PatConvertConfigRecord(const PMConfigRecord &record, uint32_t sections, PrnInfoEx &info);
uint32_t PatConvertMediaRecord(const PMMediaRecord &record, PrnInfoEx &info);
