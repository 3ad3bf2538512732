// The two command tables of the numeric interface: one record per
// capability code (codes 1-127, 257-282 and the extra code 0x30000), with
// the handler that answers it, and one record per status code (codes 1-79
// and 257-269), with its record version and items. A code exists under an
// interface version when the version's counts include it
// (interface_version.hpp).
#pragma once

#include <cstdint>

#include "numeric/codes.hpp"

struct ApiSession;
struct ApiCall;

// The item of a record whose code concerns no one item.
inline constexpr uint16_t kNoItem = 0;

// Answers one capability code for a call (capability_dispatch.hpp).
using CapabilityHandler = int32_t (*)(ApiCall &call);

struct CapabilityCommand {
  CapabilityCode code;
  uint32_t supported;  // 0 for codes 58, 59 and 68, which have no handler
  uint32_t flag;       // 1 in every record
  uint32_t item;       // the item the answer concerns or whose availability the dispatch requires; 0 none
  CapabilityHandler handler;
  uint8_t reserved[40];
};
static_assert(sizeof(CapabilityCommand) == 64, "a capability record is 64 bytes");

// The status handlers; the engine that calls them is the status interface's.
using StatusSetHandler = int32_t (*)(ApiSession *session, StatusCode code, void *record, uint8_t *changed,
                                     uint32_t mode);
using StatusGetHandler = int32_t (*)(ApiSession *session, StatusCode code, void *record, uint32_t version);

inline constexpr int kStatusRelatedItems = 8;

struct StatusCommand {
  StatusCode code;
  int32_t supported;      // 0 for codes 37 and 44
  int32_t recordVersion;  // the newest layout of the code's value record: 1, 2 or 3
  int32_t primaryItem;    // the item whose rule state a set checks first; 0 none
  const void *capabilityHandler;  // always empty in the status table
  StatusSetHandler set;
  StatusSetHandler verify;
  StatusGetHandler get;
  uint16_t related[kStatusRelatedItems];  // the items the code stands for, 0 ends the list
};
static_assert(sizeof(StatusCommand) == 64, "a status record is 64 bytes");

// Codes of the tables' parts.
inline constexpr uint32_t kCapabilityFirstPart = 127;     // codes 1-127
inline constexpr uint32_t kCapabilitySecondFirst = 257;   // codes 257-282
inline constexpr uint32_t kCapabilitySecondLast = 282;
inline constexpr uint32_t kCapabilityMachineColor = CodeNumber(CapabilityCode::kMachineColor);
inline constexpr uint32_t kStatusFirstPart = 79;          // codes 1-79
inline constexpr uint32_t kStatusSecondFirst = 257;       // codes 257-269
inline constexpr uint32_t kStatusSecondLast = 269;
inline constexpr int kStatusRecords = 92;

// The records of a code, whatever the interface version; null for a code
// the table does not hold.
const CapabilityCommand *ApiCapabilityRecord(uint32_t code);
const StatusCommand *ApiStatusRecord(uint32_t code);
