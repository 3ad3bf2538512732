// The facts the finishing-position items are derived from, in a header of
// their own so that the work area can keep one set for a rule pass.
#pragma once

#include <cstdint>

// Read once per request (or once per rule pass, while no item is written).
// The paper-list answers are bit sets indexed by PaperList.
struct FinishingInputs {
  uint16_t paper;         // effective output paper p
  bool landscape;         // L
  uint16_t feedFlags;     // FeedFlags of p for the source tray (H0 bit 0, H1 bit 1)
  bool sourceFeed[2];     // T0(p), T1(p)
  uint16_t stapleCode;    // item 121
  uint16_t punchCode;     // item 120 (8-bit)
  uint32_t options;       // FinisherOption bits that are set
  uint32_t inList;        // p in the base form of each list
  uint32_t inExtendedList;  // p in the extended form of each list
};
